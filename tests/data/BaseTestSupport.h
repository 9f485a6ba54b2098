// What the base data module's tests share: an entry table with audit
// columns, a server that adds the record count and the base-data rights to
// the handshake server, a work centre whose validator answers column sizes
// and whose counter service answers queries from functions the test sets,
// and the fixture that opens cdsMain over them.
#pragma once

#include <functional>

#include "RadicalTestSupport.h"
#include "data/BaseCD.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "util/TempSuite.h"

namespace vantor::test {

inline TPacketFieldDef BaseDef(const char* name, TFieldType type, int size = 0, bool key = false) {
  TPacketFieldDef d;
  d.Name = QLatin1String(name);
  d.DataType = type;
  d.Size = size;
  d.InKey = key;
  return d;
}

// ID 1..rows, CODE "C0001".., CUR "RMB", QTY id * 1.5, AMT, PRICE and FREE
// 0, the audit columns of a record saved once (FLAG 0).
inline TMemoryTable EntryTable(int rows) {
  TMemoryTable t;
  t.Fields = {BaseDef("ID", ftInteger, 0, true), BaseDef("CODE", ftString, 10), BaseDef("CUR", ftString, 3),
              BaseDef("QTY", ftFloat),  BaseDef("AMT", ftFloat),  BaseDef("PRICE", ftFloat),
              BaseDef("FREE", ftFloat), BaseDef("COMPANY", ftString, 10), BaseDef("CREATOR", ftString, 10),
              BaseDef("USR_GROUP", ftString, 10), BaseDef("CREATE_DATE", ftString, 17),
              BaseDef("MODIFIER", ftString, 10), BaseDef("MODI_DATE", ftString, 17), BaseDef("FLAG", ftInteger)};
  for (int id = 1; id <= rows; ++id)
    t.Rows << QVariantList{id,   QStringLiteral("C%1").arg(id, 4, 10, QLatin1Char('0')), QStringLiteral("RMB"),
                           id * 1.5, 0.0, 0.0, 0.0, QStringLiteral("DEMO"), QStringLiteral("OLD"),
                           QStringLiteral("G00"), QStringLiteral("20230101"), Null(), Null(), 0};
  return t;
}

// The handshake server plus GetRecCount and GetBaseLimitedRecs; a fetch
// can be made to fail.
class TBaseServer : public TRadicalServer {
public:
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    const QString member = name.toLower();
    if (member == QLatin1String("getreccount")) return RecCount;
    if (member == QLatin1String("getbaselimitedrecs")) {
      ++LimitedCalls;
      LimitedArgs = args;
      LimitedByRef = byRef;
      if (LimitedFails) throw EOleError(QStringLiteral("rights table unavailable"));
      return LimitedAnswer;
    }
    if (member == QLatin1String("as_getrecords") && FetchFails)
      throw EOleError(QStringLiteral("connection lost while fetching"));
    return TRadicalServer::Invoke(name, args, byRef);
  }
  int RecCount = 0;
  QVariant LimitedAnswer;
  QVariantList LimitedArgs;
  TByRefMask LimitedByRef = 0;
  int LimitedCalls = 0;
  bool LimitedFails = false;
  bool FetchFails = false;
};

// Messages read "<kind><code>:<first>|<second>"; QueryData answers from
// Query, GetCounter from Counter; both record what they were asked.
class TBaseWorkCenter {
public:
  TBaseWorkCenter() {
    auto *manager = new TScriptObject, *validator = new TScriptObject, *counter = new TScriptObject;
    manager_ = TDispatchRef(manager);
    validator_ = TDispatchRef(validator);
    counter_ = TDispatchRef(counter);
    manager->Method(QStringLiteral("GetMessage"), [](QVariantList& a) {
      return QVariant(VarToStr(a.value(0)) + VarToStr(a.value(1)) + QStringLiteral(":%s|%s"));
    });
    validator->Property(QStringLiteral("ProductID"), [] { return QVariant(0); }, [](const QVariant&) {});
    validator->Property(QStringLiteral("BaseLimited"), [] { return QVariant(); }, [](const QVariant&) {});
    validator->Method(QStringLiteral("QueryData"), [this](QVariantList& a) {
      QueryAsked << (VarToStr(a.value(0)) + QLatin1Char('|') + VarToStr(a.value(1)) + QLatin1Char('|') +
                     VarToStr(a.value(3).toList().value(0)));
      if (!Query) return QVariant(false);
      a[4] = Query(a.value(3).toList());
      return QVariant(!VarIsBlank(a[4]));
    });
    counter->Method(QStringLiteral("GETCOUNTER"), [this](QVariantList& a) {
      CounterAsked << VarToStr(a.value(0));
      CounterParams << QVariant(a.value(1));
      return Counter ? Counter(VarToStr(a.value(0)), a.value(1).toList()) : QVariant();
    });
  }
  void Attach(TBrokers& brokers) const {
    brokers.WorkCenter = VarFromDispatch(manager_);
    brokers.Validator = VarFromDispatch(validator_);
    brokers.CounterService = VarFromDispatch(counter_);
  }

  std::function<QVariant(const QVariantList&)> Query;
  std::function<QVariant(const QString&, const QVariantList&)> Counter;
  QStringList QueryAsked;
  QStringList CounterAsked;
  QVariantList CounterParams;

private:
  TDispatchRef manager_, validator_, counter_;
};

class TBaseModule : public TdmBase {
public:
  using TdmBase::TdmBase;
  void InitNewRecord() override { ++InitCalls; }
  int InitCalls = 0;
};

class BaseFixture : public ::testing::Test {
protected:
  BaseFixture()
      : suite_(QStringLiteral(VANTOR_BIN_DIR)),
        brokers_(nullptr, &form_),
        serverRef_(new TBaseServer),
        dm_(nullptr, &form_) {
    brokers_.ProgramID = QStringLiteral("RTNI01");
    brokers_.UserID = QStringLiteral("ADMIN");
    brokers_.UserGroup = QStringLiteral("G01");
    brokers_.CompanyID = QStringLiteral("DEMO");
    brokers_.DatabaseName = QStringLiteral("DEMO");
    workCenter_.Attach(brokers_);
    dm_.Brokers = &brokers_;
    dm_.ServerDate = QStringLiteral("20240315");
  }
  TBaseServer& Server() { return *serverRef_.staticCast<TBaseServer>(); }
  // cdsMain over `rows` entry rows with these server values.
  bool OpenMain(int rows, const QStringList& serverValues = {QStringLiteral("MAX_RECORD=40"),
                                                             QStringLiteral("M11_TABLE=MOCTJ"),
                                                             QStringLiteral("M11_KEY=ID")}) {
    Server().Tables().AddProvider(QStringLiteral("pvdMain"), EntryTable(rows));
    const QVariant app = VarFromDispatch(serverRef_);
    dm_.MIDAS->SetAppServer(app);
    dm_.AppServer = app;
    dm_.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    brokers_.ServerValues.SetLines(serverValues);
    return dm_.OpenMainData();
  }
  TField* Main(const char* name) { return dm_.cdsMain->FieldByName(QLatin1String(name)); }

  TTempSuite suite_;
  TTestFormSide form_;
  TBaseWorkCenter workCenter_;
  TBrokers brokers_;
  TDispatchRef serverRef_;
  TBaseModule dm_;
};

}  // namespace vantor::test
