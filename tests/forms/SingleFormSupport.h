// The single-table program of the form tests: a small article table TSTMA
// of its own (key MA001, a name, a quantity, a remark, a code on a second
// page and one user-defined field), the program TSTI01 that edits it, and a
// TfrmSingle over it with its fields on two pages, placed as a program
// places them.
#pragma once

#include "WorkCenterFixture.h"
#include "controls/ExtPage.h"
#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/remote/SocketConnection.h"
#include "util/ScriptedDialogHost.h"

#include <QApplication>
#include <QPointer>

namespace vantor::test {

// The table, the program, its rights (ADMIN: everything; group G01: by
// record) and three articles of the demo company.
inline const char* kSingleFixture[] = {
    "CREATE TABLE TSTMA (MA001 VARCHAR(10) NOT NULL, MA002 VARCHAR(20) NOT NULL DEFAULT '', "
    "MA003 DOUBLE PRECISION NOT NULL DEFAULT 0, MA004 VARCHAR(40) NOT NULL DEFAULT '', "
    "MA005 VARCHAR(8) NOT NULL DEFAULT '', UDF01 VARCHAR(40) NOT NULL DEFAULT '', "
    "COMPANY VARCHAR(10) NOT NULL DEFAULT '', CREATOR VARCHAR(10) NOT NULL DEFAULT '', "
    "USR_GROUP VARCHAR(10) NOT NULL DEFAULT '', CREATE_DATE VARCHAR(17) NOT NULL DEFAULT '', "
    "MODIFIER VARCHAR(10) NOT NULL DEFAULT '', MODI_DATE VARCHAR(17) NOT NULL DEFAULT '', "
    "FLAG DOUBLE PRECISION NOT NULL DEFAULT 0, PRIMARY KEY (MA001))",
    "INSERT INTO ADMMB (MB001, MB002, MB003, MB004, MB005, MB006, MB007, MB008, MB009, MB010, MB011, MB012, "
    "MB013, MB014, MB015, MB016, MB017, MB018) VALUES ('TSTI01', '测试物品作业', 'TSTR01', 'TST', 'I', '1.0', "
    "'TSTI01C.so', '', 'N', 'E', 'Test Articles', '測試物品作業', '', 'TSTMA', 'MA001', '', '', '')",
    "INSERT INTO ADMMP (MP001, MP002, MP003, MP004, MP005, MP006, MP007, MP008) VALUES "
    "('ADMIN', 'TSTI01', 'Y', 'Y', 'N', 'YYYYYYYYYYYY', 'YYYYYYY', 'YYYYYYY'), "
    "('G01', 'TSTI01', 'Y', 'Y', 'Y', 'YYYYYYYYYNNN', 'YYYNNNN', 'NNNNNNN')",
    "INSERT INTO TSTMA (MA001, MA002, MA003, MA004, MA005, COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES "
    "('A001', '螺丝', 10, '常用', 'C1', 'DEMO', 'ADMIN', 'G00', '20261201', 1), "
    "('A002', '螺母', 20, '', 'C2', 'DEMO', 'ZHANGW', 'G01', '20261202', 1), "
    "('A003', '垫片', 30, '', 'C3', 'DEMO', 'WANGF', 'G02', '20261203', 1)",
};

class TdmArticles : public TdmSingle {
public:
  using TdmSingle::TdmSingle;
  void AfterConnect() override { OpenMainData(); }
};

// The program form: name, code and quantity on the first page, remark and
// class on the second, which ends the field pages.
class TfrmArticles : public TfrmSingle {
  Q_OBJECT

public:
  explicit TfrmArticles(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmSingle(owner, parent) {
    tbsHead2 = new TTabSheet;
    tbsHead2->setObjectName(QStringLiteral("tbsHead2"));
    pgHead->insertTab(1, tbsHead2, QStringLiteral("其他字段"));
    edMA001 = Edit(tbsHead1, "edMA001", 10);
    edMA002 = Edit(tbsHead1, "edMA002", 40);
    edMA003 = Edit(tbsHead1, "edMA003", 70);
    edMA004 = Edit(tbsHead2, "edMA004", 10);
    edMA005 = Edit(tbsHead2, "edMA005", 40);
    ReportProgram = QStringLiteral("TSTR01");
    OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) {
      auto* dm = new TdmArticles(this, this);
      dm->MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
      dm->cdsMain->SetProviderName(QStringLiteral("pvdMain"));
      DataModule = dm;
      for (TQxDBEdit* e : {edMA001, edMA002, edMA003, edMA004, edMA005}) e->SetDataSource(dm->dsMain);
      FirstAddControl = edMA001;
      FirstModifyControl = edMA002;
      TfrmSingle::FormCreate(sender);
    });
  }

  TClientDataSet* Main() const { return MainDataSet(); }
  TdmSingle* Module() const { return SingleModule(); }

  TTabSheet* tbsHead2;
  TQxDBEdit *edMA001, *edMA002, *edMA003, *edMA004, *edMA005;

private:
  TQxDBEdit* Edit(QWidget* page, const char* name, int top) {
    auto* e = new TQxDBEdit(page);
    e->setObjectName(QLatin1String(name));
    e->SetDataField(QLatin1String(name + 2));
    e->setGeometry(120, top, 200, 22);
    return e;
  }
};

// The form tests' base: the fixture rows on the demo company, the article
// form opened for a user of them under a scripted dialog host.
class SingleForm : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    for (const char* sql : vantor::test::kSingleFixture) Scalar(QString::fromUtf8(sql));
  }
  void TearDown() override {
    delete form_.data();
    WorkCenterTest::TearDown();
  }

  TfrmArticles* OpenForm(const QString& user = QStringLiteral("ADMIN")) {
    form_ = CreateForm<TfrmArticles>(nullptr);
    form_->SetModuleFileName(suite_.FilePath(QStringLiteral("C_PKG/TSTI01C.so")));
    manager_ = Manager(user);
    form_->Brokers->WorkCenter = VarFromDispatch(manager_);
    form_->InitForm(QVariantList{user, QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0, QStringLiteral("x")});
    EXPECT_TRUE(form_->Main()->Active());
    form_->Show();
    QApplication::setActiveWindow(form_);
    return form_;
  }

  bool IsEnabled(const char* name) const {
    QObject* c = form_->FindComponent(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c && c->property("Enabled").toBool();
  }

  TScriptedDialogHost dialogs_;
  QSharedPointer<TWorkCenterManager> manager_;
  QPointer<TfrmArticles> form_;
};

}  // namespace vantor::test
