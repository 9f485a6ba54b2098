// What the data module's tests share: the form side without a window, a
// work centre whose validator and lookup service answer from tables the
// test fills, and an application server over in-memory tables that also
// speaks the handshake (Connect, SvrData, Whatis) and can be told to refuse
// a condition.
#pragma once

#include <QHash>
#include <QSharedPointer>
#include <QStringList>
#include <memory>

#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "util/DbTestUtil.h"
#include "data/TestFormSide.h"

namespace vantor::test {

using TRadicalFormSide = TTestFormSide;

// The work centre: messages are "<kind><code>:" followed by "%s" so a test
// sees which code was shown and with what; checks answer from Answers keyed
// "TABLE|KIND|first parameter"; lookups from Lookups keyed "TABLE|KIND".
class TRadicalWorkCenter {
public:
  TRadicalWorkCenter() {
    auto* manager = new TScriptObject, *validator = new TScriptObject, *pickWin = new TScriptObject;
    manager_ = TDispatchRef(manager);
    validator_ = TDispatchRef(validator);
    pickWin_ = TDispatchRef(pickWin);
    manager->Method(QStringLiteral("GetMessage"), [](QVariantList& a) {
      return QVariant(VarToStr(a.value(0)) + VarToStr(a.value(1)) + QStringLiteral(":%s"));
    });
    validator->Property(QStringLiteral("ProductID"), [] { return QVariant(0); }, [](const QVariant&) {});
    validator->Property(QStringLiteral("BaseLimited"), [] { return QVariant(); }, [](const QVariant&) {});
    validator->Method(QStringLiteral("CheckValue"), [this](QVariantList& a) {
      ++CheckCalls;
      const QVariantList params = a.value(3).toList();
      const QString key = VarToStr(a.value(0)) + QLatin1Char('|') + VarToStr(a.value(1)) + QLatin1Char('|') +
                          VarToStr(params.value(0));
      LastCheckParams = params;
      if (!Answers.contains(key)) return QVariant(false);
      a[4] = Answers.value(key);
      return QVariant(true);
    });
    pickWin->Method(QStringLiteral("F2GetData"), [this](QVariantList& a) {
      const QVariantList request = a.value(0).toList();
      LastLookup = request;
      LookupLog.append(VarToStr(request.value(0)) + QLatin1Char('|') + VarToStr(request.value(1)));
      return Lookups.value(VarToStr(request.value(0)) + QLatin1Char('|') + VarToStr(request.value(1)));
    });
  }

  void Attach(TBrokers& brokers) const {
    brokers.WorkCenter = VarFromDispatch(manager_);
    brokers.Validator = VarFromDispatch(validator_);
    brokers.LookupService = VarFromDispatch(pickWin_);
  }

  QHash<QString, QVariant> Answers;
  QHash<QString, QVariant> Lookups;
  int CheckCalls = 0;
  QVariantList LastCheckParams;
  QVariantList LastLookup;
  QStringList LookupLog;  // "TABLE|KIND" of every lookup, in order

private:
  TDispatchRef manager_, validator_, pickWin_;
};

// The program's server object: the provider protocol of TMemoryAppServer
// plus the handshake. A condition holding "BAD" is refused.
class TRadicalServer : public TDispatch {
public:
  TRadicalServer() : inner_(new TMemoryAppServer) {}

  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    const QString member = name.toLower();
    if (member == QLatin1String("connect")) {
      ConnectArgs = args.value(0).toList();
      ConnectByRef = (byRef & ByRefArg(0)) != 0;
      connected_ = ConnectResult == 0;
      return ConnectResult;
    }
    if (member == QLatin1String("svrdata")) {
      ++SvrDataCalls;
      if (!connected_) throw EOleError(QStringLiteral("Not logged in"));
      return Values;
    }
    if (member == QLatin1String("whatis")) {
      if (WhatisFails) throw EOleError(QStringLiteral("server date unavailable"));
      return QStringLiteral("20240315");
    }
    if (member == QLatin1String("as_datarequest") && VarToStr(args.value(1).toList().value(0)).contains("BAD"))
      throw EOleError(QStringLiteral("condition refused: no such column BAD"));
    return inner_->Invoke(name, args, byRef);
  }
  QVariant GetProperty(const QString& name) override { return inner_->GetProperty(name); }
  void SetProperty(const QString& name, const QVariant& value) override { inner_->SetProperty(name, value); }
  bool HasMember(const QString& name) override { return inner_->HasMember(name); }

  TMemoryAppServer& Tables() { return *inner_; }

  int ConnectResult = 0;
  QString Values = QStringLiteral("USER_GROUP=G01\nPOWER_DATA=YYYY\nMAX_RECORD=100");  // SvrData's answer
  QVariantList ConnectArgs;
  bool ConnectByRef = false;
  int SvrDataCalls = 0;
  bool WhatisFails = false;

private:
  QSharedPointer<TMemoryAppServer> inner_;
  bool connected_ = false;
};

// Registers the two server classes for the lifetime of the scope; every
// creation answers the same objects, so the test sees what was asked.
class TServerClasses {
public:
  TServerClasses() : data_(new TRadicalServer), lookup_(new TScriptObject) {
    RegisterOleClass(QStringLiteral("NEXSRV01S.Class1"), [this] {
      ++DataCreated;
      return data_;
    });
    RegisterOleClass(QStringLiteral("PickWinS.Class1"), [this] {
      ++LookupCreated;
      return lookup_;
    });
  }
  ~TServerClasses() {
    UnregisterOleClass(QStringLiteral("NEXSRV01S.Class1"));
    UnregisterOleClass(QStringLiteral("PickWinS.Class1"));
  }
  TRadicalServer& Data() { return *data_.staticCast<TRadicalServer>(); }
  int DataCreated = 0;
  int LookupCreated = 0;

private:
  TDispatchRef data_, lookup_;
};

}  // namespace vantor::test
