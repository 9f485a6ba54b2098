// The return program's data module against the real in-process application
// server on the demo database, through the real work centre. Besides the
// demo rows the fixture adds source lines of its own, so that quantities
// are known:
//   receipt ZZ01-WC0001-0001  item WCI1 (个, 箱 of 10), 100 个 / 10 箱, 20250110, lot LOT-A
//   receipt ZZ01-WC0001-0002  item WCW1 sold by fixed weight (公斤, 包 of 25), 500 公斤 / 20 包
//   receipt ZZ01-WC0001-0003  item WCI2 without a package unit, 30 个
//   arrival ZZ02-WC0001-0001  item WCI1, 60 个 / 6 箱, 20250115
// and suppliers WC02 (suspended) and WC03 (closed). The closed period
// SYS011 is January 2020.
#pragma once

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

#include "WorkCenterFixture.h"
#include "data/Brokers.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/Exceptions.h"
#include "program/Rtni01CD.h"
#include "util/ScriptedDialogHost.h"

namespace vantor::test {

// The return form's side of the module: records what the module tells it,
// and runs the module's checks before a post as the form does.
struct TReturnFormSide : TModuleFormSide, IRtni01Owner {
  bool UnitConvertOn() const override { return Convert; }
  void SetUnitConvertOn(bool on) override { Convert = on; }
  void SourceKindChanged(bool receipt) override { KindChanges << receipt; }
  void PackageEntryChanged(bool readOnly) override { PackageReadOnly = readOnly; }
  bool CheckRequired(TDataSet*) override { return Module ? Module->CheckBeforeSave() : true; }

  bool Convert = false;
  QList<bool> KindChanges;
  std::optional<bool> PackageReadOnly;
  TdmRtni01* Module = nullptr;
};

inline const char* const kReturnRows[] = {
    "UPDATE ADMSP SET SP003 = '202001' WHERE SP002 = 'SYS011'",
    "INSERT INTO PURMA (MA001, MA002, MA003, MA014) VALUES ('WC02', '暂停供应商', '暂停供应商有限公司', '2'), "
    "('WC03', '停止供应商', '停止供应商有限公司', '3')",
    "INSERT INTO INVMB (MB001, MB002, MB003, MB004, MB005, MB006) VALUES "
    "('WCW1', '测试钢丸', 'S230', '公斤', '包', 'Y'), ('WCI2', '测试垫片', 'M8', '个', '', 'N')",
    "INSERT INTO INVMD (MD001, MD002, MD003, MD004) VALUES ('WCW1', '包', 25, 1)",
    "INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010, TI013) VALUES "
    "('ZZ01', 'WC0001', '0001', 'WCI1', 'WC01', '20250110', 100, '个', 10, '箱', 'LOT-A'), "
    "('ZZ01', 'WC0001', '0002', 'WCW1', 'WC01', '20250110', 500, '公斤', 20, '包', ''), "
    "('ZZ01', 'WC0001', '0003', 'WCI2', 'WC01', '20250110', 30, '个', 0, '', '')",
    "INSERT INTO MOCCD (CD001, CD002, CD003, CD004, CD005, CD006, CD007, CD008, CD009, CD010) VALUES "
    "('ZZ02', 'WC0001', '0001', 'WCI1', 'WC01', '20250115', 60, '个', 6, '箱')",
};

// An earlier return of receipt line 0001: 40 个 / 4 箱 on 20250115.
inline const char* const kEarlierReturn =
    "INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, COMPANY, CREATOR, FLAG) "
    "VALUES ('WC01', 'ZZ01', 'WC0001', '0001', '20250115', 40, 4, '1', 'DEMO', 'ADMIN', 1)";

class ReturnModuleTest : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* sql : kReturnRows) Scalar(QString::fromUtf8(sql));
    LogIn(brokers_, manager_);
    if (HasFatalFailure()) return;
    dm_.Brokers = &brokers_;
    form_.Main = dm_.cdsMain;
    form_.Module = &dm_;
    ASSERT_TRUE(dm_.ConnectServer());
    // What the return form sets on its module.
    dm_.SetKeptFields(QStringLiteral("TJ005"));
    dm_.SetQuantityFields(QStringLiteral("cdsMain:TJ006,TJ008,TJ105C,TJ107C,TJ006C,TJ008C"));
    dm_.FillingSourceLine = false;
  }
  void TearDown() override {
    dialogs_.ExpectAllAnswered();
    WorkCenterTest::TearDown();
  }

  TField* F(const char* name) const { return dm_.cdsMain->FieldByName(QLatin1String(name)); }
  QString S(const char* name) const { return F(name)->AsString(); }
  double N(const char* name) const { return F(name)->AsFloat(); }

  // A new record, as the form's add command starts one.
  void Begin() {
    if (dm_.cdsMain->State() != dsBrowse) dm_.cdsMain->Cancel();
    form_.State = 2;
    dm_.RefreshServerDate();
    dm_.cdsMain->Append();
  }
  // Supplier WC01 and a source line typed field by field.
  void EnterLine(const char* kind, const char* type, const char* number, const char* line) {
    F("TJ001")->SetText(QStringLiteral("WC01"));
    if (S("TJ009") != QLatin1String(kind)) F("TJ009")->SetAsString(QLatin1String(kind));
    F("TJ002")->SetAsString(QLatin1String(type));
    F("TJ003")->SetAsString(QLatin1String(number));
    F("TJ004")->SetAsString(QLatin1String(line));
  }
  void EnterReceiptLine(const char* line = "0001") { EnterLine("1", "ZZ01", "WC0001", line); }
  // The next message is answered OK; its text is returned after the action.
  QString Refused(const std::function<void()>& action) {
    dialogs_.Expect(kMessageKind, mrOk);
    const qsizetype before = dialogs_.Records().size();
    EXPECT_THROW(action(), EAbort);
    return dialogs_.Records().size() > before ? dialogs_.Last().Text() : QString();
  }

  TScriptedDialogHost dialogs_;
  TReturnFormSide form_;
  QSharedPointer<TWorkCenterManager> manager_;
  TBrokers brokers_{nullptr, &form_};
  TdmRtni01 dm_{nullptr, &form_};
};

}  // namespace vantor::test
