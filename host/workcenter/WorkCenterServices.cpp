// The validator and the counter: forwarding with the login of the session.
#include "workcenter/WorkCenterServices.h"

#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "workcenter/WorkCenterServer.h"

namespace vantor {

namespace {

// Every argument from first to last by reference.
constexpr TByRefMask ByRefRange(int first, int last) {
  // Sets one bit per argument, first and last included; ByRefRange(2, 4) marks arguments 2, 3 and
  // 4, the three var parameters of CheckValue and QueryData.
  TByRefMask mask = NoByRef;
  for (int i = first; i <= last; ++i) mask |= ByRefArg(i);
  return mask;
}

// Only too few arguments are refused; extra ones are passed on to the server unchanged.
void NeedArgs(const QString& member, const QVariantList& args, int count) {
  if (args.size() < count)
    throw EOleError(QStringLiteral("%1 expects %2 arguments, got %3")
                        .arg(member)
                        .arg(count)
                        .arg(args.size()));
}

// A sent object that has since been destroyed yields null and so never matches a live object,
// which makes the caller send everything again.
bool SameObject(const QWeakPointer<TDispatch>& sent, const TDispatchRef& now) {
  return sent.toStrongRef().data() == now.data();
}

}  // namespace

// --- session -------------------------------------------------------------------------

TWorkCenterSession::TWorkCenterSession(std::unique_ptr<TWorkCenterServer> server)
    : server_(std::move(server)) {}

TWorkCenterSession::~TWorkCenterSession() = default;

// The server is built lazily, so a session made without one reads the configuration only when an
// object is first needed.
TWorkCenterServer& TWorkCenterSession::Server() {
  if (!server_)
    server_ = std::make_unique<TWorkCenterServer>(TWorkCenterServer::ConfiguredAddress());
  return *server_;
}

// The user and company whose base-data limits the object's checks and
// lookups keep to, and the company of calls that name none.
void TWorkCenterSession::SendLogin(const TDispatchRef& object, TSent& sent) {
  // Each property is sent when the object is new to this record or its value changed, so an
  // unchanged login on the same object costs no call.
  const bool same = SameObject(sent.Object, object);
  if (!same || sent.Company != login_.Company) {
    object->SetProperty(QStringLiteral("CompanyID"), login_.Company);
    sent.Company = login_.Company;
  }
  if (!same || sent.User != login_.User) {
    object->SetProperty(QStringLiteral("UserID"), login_.User);
    sent.User = login_.User;
  }
}

// Calls that name no database or company run for the login; the server
// object holds them as its defaults.
TDispatchRef TWorkCenterSession::Service() {
  TDispatchRef service = Server().Service();
  SendLogin(service, service_);
  // A blank database name is not sent but is still recorded, so the object keeps its own default
  // until a non-blank name arrives.
  if (!SameObject(service_.Object, service) || service_.Database != login_.Database) {
    if (!login_.Database.trimmed().isEmpty())
      service->SetProperty(QStringLiteral("DatabaseName"), login_.Database);
    service_.Database = login_.Database;
  }
  // Stored after every call so that the next call can tell whether Server returned the same object
  // or a reopened one.
  service_.Object = service;
  return service;
}

TDispatchRef TWorkCenterSession::LookupServer() {
  TDispatchRef lookup = Server().LookupServer();
  SendLogin(lookup, lookup_);
  if (!SameObject(lookup_.Object, lookup) || lookup_.Database != login_.Database) {
    if (!login_.Database.trimmed().isEmpty())
      lookup->SetProperty(QStringLiteral("DatabaseName"), login_.Database);
    lookup_.Database = login_.Database;
  }
  lookup_.Object = lookup;
  return lookup;
}

// --- validator -----------------------------------------------------------------------

TValidatorService::TValidatorService(TWorkCenterSessionRef session) : session_(std::move(session)) {
  // The first two arguments go by value and the last three by reference.
  Method(QStringLiteral("CheckValue"), [this](QVariantList& a) {
    return Forward(QStringLiteral("CheckValue"), a, 5, ByRefRange(2, 4));
  });
  Method(QStringLiteral("QueryData"), [this](QVariantList& a) {
    return Forward(QStringLiteral("QueryData"), a, 5, ByRefRange(2, 4));
  });
  Method(QStringLiteral("QueryMaxSeq"), [this](QVariantList& a) {
    // All seven arguments of QueryMaxSeq go by reference (bits 0 to 6).
    return Forward(QStringLiteral("QueryMaxSeq"), a, 7, ByRefRange(0, 6));
  });
  // The setters only store the value; SendCheckContext carries it to the server with the next
  // check.
  Property(
      QStringLiteral("ProductID"), [this] { return productId_; },
      [this](const QVariant& v) { productId_ = v; });
  Property(
      QStringLiteral("BaseLimited"), [this] { return baseLimited_; },
      [this](const QVariant& v) { baseLimited_ = v; });
}

QVariant TValidatorService::Forward(const QString& member, QVariantList& args, int count,
                                    TByRefMask byRef) {
  // Checked before the session is asked for the object, so a call with too few arguments never
  // opens a connection.
  NeedArgs(member, args, count);
  const TDispatchRef service = session_->Service();
  SendCheckContext(service);
  return service->Invoke(member, args, byRef);
}

void TValidatorService::SendCheckContext(const TDispatchRef& service) {
  const bool sameObject = SameObject(sentTo_, service);
  // A new or reopened object holds none of the values sent earlier, so the record of what was sent
  // is cleared.
  if (!sameObject) {
    sentProductId_ = QVariant();
    sentBaseLimited_ = QVariant();
  }
  // Unassigned is what a fresh server object holds already.
  if (sentProductId_ != productId_ || (!sameObject && !VarIsEmpty(productId_))) {
    service->SetProperty(QStringLiteral("ProductID"), productId_);
    sentProductId_ = productId_;
  }
  if (sentBaseLimited_ != baseLimited_ || (!sameObject && !VarIsEmpty(baseLimited_))) {
    service->SetProperty(QStringLiteral("BaseLimited"), baseLimited_);
    sentBaseLimited_ = baseLimited_;
  }
  // Held weakly, so a released object is detected as missing rather than compared through a
  // dangling pointer.
  sentTo_ = service;
}

// --- counter -------------------------------------------------------------------------

TCounterService::TCounterService(TWorkCenterSessionRef session) : session_(std::move(session)) {
  Method(QStringLiteral("GetSysInfo"), [this](QVariantList& a) {
    NeedArgs(QStringLiteral("GetSysInfo"), a, 1);
    // Only the company argument comes back by reference; a database argument, when given, goes by
    // value.
    return session_->Service()->Invoke(QStringLiteral("GetSysInfo"), a, ByRefArg(0));
  });
  Method(QStringLiteral("GETCOUNTER"), [this](QVariantList& a) {
    NeedArgs(QStringLiteral("GETCOUNTER"), a, 2);
    // A module names its company and database; a caller that does not runs
    // for the login.
    QVariantList args = a;
    // A missing or blank third argument becomes the login's pair, so GETCOUNTER(name, params) is
    // sent as GETCOUNTER(name, params, [login company, login database]).
    if (args.size() < 3 || VarIsBlank(args[2])) {
      const TWorkCenterLogin& login = session_->Login();
      if (args.size() < 3) args.append(QVariant());
      args[2] = QVariantList{login.Company, login.Database};
    }
    const QVariant answer =
        session_->Service()->Invoke(QStringLiteral("GETCOUNTER"), args, ByRefArg(0) | ByRefArg(1));
    a[0] = args[0];
    a[1] = args[1];
    return answer;
  });
}

}  // namespace vantor
