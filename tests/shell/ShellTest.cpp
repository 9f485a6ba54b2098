// The shell's side of the chain: command line, suite layout, loading the real
// program module and driving its controller.
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "workcenter/ModuleHost.h"
#include "shell/ShellOptions.h"
#include "shell/ShellSession.h"
#include "workcenter/SuiteLocator.h"
#include "platform/remote/SessionLogin.h"
#include "data/TestFormSide.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vantor;
using vantor::test::TTempSuite;

TEST(SuiteLocator, PackageFoldersFromTheClientIni) {
  // The test suite's own client ini gives the default folder, the suite path plus "C_PKG/";
  // suite.Path() therefore ends in "/".
  TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
  const QString ini = suite.FilePath(QStringLiteral("VantorC.ini"));
  EXPECT_EQ(PackageFoldersOf(suite.Path(), ini), QStringList{suite.Path() + "C_PKG/"});
  // A relative entry is resolved against the suite path, an absolute one is kept as it is, and an
  // empty entry such as C= is dropped. Folders keep the order of the ini.
  suite.WriteFile(QStringLiteral("VantorC.ini"), "[WorkDLLPath]\nA=pkg\nB=/opt/pkg/\nC=\n");
  EXPECT_EQ(PackageFoldersOf(suite.Path(), ini), (QStringList{suite.Path() + "pkg/", "/opt/pkg/"}));
  // A missing ini is no error: the default folder is used.
  EXPECT_EQ(PackageFoldersOf(suite.Path(), suite.FilePath("none.ini")), QStringList{suite.Path() + "C_PKG/"});
}

TEST(SuiteLocator, RegistryNamesTheSuite) {
  TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
  EXPECT_EQ(LocateSuite().InstallFolder, suite.Path());
  // A registry file that names only some other key makes LocateSuite throw; no fallback folder is
  // used.
  suite.WriteFile(QStringLiteral("vantor.reg"), "[HKEY_LOCAL_MACHINE\\Software\\ZKM\\Other]\nClientPath=/x\n");
  EXPECT_THROW(LocateSuite(), Exception);
}

TEST(ModuleHost, MissingModuleIsNamed) {
  TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
  TModuleHost host({suite.Path() + "C_PKG/"});
  try {
    // The module file is the given name with "C.so" appended, and that file name appears in the
    // error.
    host.Load(QStringLiteral("NOSUCH"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("NOSUCHC.so")));
  }
}

namespace {

// The shell's work centre as far as the version check asks it: the
// dependency version this module is built against.
QVariant VersionHost() {
  // The object answers DependencyVersion only, so any other service the form asks for is missing.
  // It is wrapped as a dispatch variant so it can be assigned to HostObject.
  auto* host = new vantor::test::TScriptObject;
  host->Method(QStringLiteral("DependencyVersion"), [](QVariantList&) { return QVariant(8000); });
  return VarFromDispatch(TDispatchRef(host));
}

}  // namespace

TEST(ModuleHost, LoadsTheModuleAndDrivesItsController) {
  // Declared before the host: the controller reports the form's end while
  // the host unloads it.
  QList<int> codes;
  TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
  TModuleHost host({suite.Path() + "C_PKG/"});
  // The module name is accepted in lower case.
  TDLLBaseController* ctrl = host.Load(QStringLiteral("rtni01"));
  ASSERT_NE(ctrl, nullptr);
  // The handler is installed before any form exists, so it records every notification, including
  // the one sent while the host unloads.
  ctrl->OnNotify = [&](int code, TDLLBaseController* sender) {
    EXPECT_EQ(sender, ctrl);
    codes.append(code);
  };
  // Before CreateForm every operation answers as if there were no form.
  QString version = QStringLiteral("untouched");
  ctrl->GetVersion(version);
  EXPECT_EQ(version, QStringLiteral("untouched"));
  EXPECT_EQ(ctrl->GetHandle(), 0u);
  QVariant info;
  EXPECT_EQ(ctrl->GetLoginInfo(info), -1);
  EXPECT_TRUE(ctrl->IsFormFreed());
  // FreeForm with no form must not throw.
  ctrl->FreeForm(0);

  // A host that answers the version but offers none of the work centre's
  // services: the program's form is made, says why it cannot work, and is
  // never shown.
  ctrl->HostObject = VersionHost();
  try {
    // CreateForm throws, but the form has already been made: the version is filled in afterwards,
    // and the notifications show a create without a show.
    ctrl->CreateForm(QVariantList{"DS", "C01", "DEMO", 0, QString()});
    FAIL() << "a form without the work centre's services started";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("work centre's services"))) << e.what();
  }
  EXPECT_FALSE(ctrl->GetVisible());
  ctrl->GetVersion(version);
  EXPECT_EQ(version, QStringLiteral("880624-0.00.01"));
  ctrl->FreeForm(0);
  EXPECT_TRUE(ctrl->IsFormFreed());
  // ncFormShow is absent because the failed form was never shown.
  EXPECT_EQ(codes, (QList<int>{ncFormCreated, ncFormClose, ncFormDestroy}));
}

using ShellSession = vantor::test::TDemoSuiteFixture;

TEST_F(ShellSession, AWrongPasswordOnTheCommandLineEndsTheShell) {
  // "Demo" differs from the fixture's password only in case, so the server refuses it and Start
  // throws.
  TShellSession session(ParseShellOptions(Args("Demo")));
  try {
    session.Start();
    FAIL() << "a wrong password was accepted";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QLatin1String("Login refused"))) << e.what();
  }
  EXPECT_EQ(session.Controller(), nullptr);
  // No controller is made, and no credential is left for the process after the refusal.
  EXPECT_TRUE(ProcessCredential().isEmpty());
}

TEST_F(ShellSession, TheLoginWindowAsksUntilTheServerAccepts) {
  TScriptedDialogHost dialogs;
  QString shownRefusal;
  dialogs.Expect(QStringLiteral("Login"), [&](TDialogRecord& r) {
    // The first click with a wrong password must show the refusal in lblError and clear the
    // password field. The second click, with the right password, must accept the dialog.
    auto* dialog = qobject_cast<QDialog*>(r.Form.data());
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"));
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Args(nullptr) gives user, company and database but no password, so the focus is expected on
    // edPassword.
    EXPECT_TRUE(password->hasFocus() || !dialog->isVisible()) << "typing starts at the first empty field";
    password->setText(QStringLiteral("guess"));
    ok->click();
    shownRefusal = dialog->findChild<QLabel*>(QStringLiteral("lblError"))->text();
    EXPECT_TRUE(password->text().isEmpty());
    password->setText(QStringLiteral("demo"));
    ok->click();
    return dialog->result() == QDialog::Accepted ? mrOk : mrCancel;
  });
  TShellSession session(ParseShellOptions(Args(nullptr)));
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(shownRefusal, QStringLiteral("登录失败：用户、公司、数据库或密码不正确。"));
  EXPECT_TRUE(CloseProgram(session));
}

TEST_F(ShellSession, TheLoginWindowSpeaksTheInterfaceLanguage) {
  const struct { const char *LangType, *Title, *Ok; } cases[] = {
      {"ENG", "Login", "OK"}, {"CHT", "登錄", "確定"}, {"CHS", "登录", "确定"}, {"XYZ", "登录", "确定"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LangType);
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=%1\n").arg(QLatin1String(c.LangType)).toUtf8());
    TScriptedDialogHost dialogs;
    QString title, ok;
    dialogs.Expect(QStringLiteral("Login"), [&](TDialogRecord& r) {
      title = r.Form->windowTitle();
      ok = r.Form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text();
      // Cancelling makes Start return false, which is why the loop can check the texts without
      // closing a program.
      return mrCancel;
    });
    // With no login options on the command line, the login window is the only way in, so it is
    // always shown.
    TShellSession session(ParseShellOptions({"vantor", "RTNI01"}));
    EXPECT_FALSE(session.Start());
    EXPECT_EQ(title, QString::fromUtf8(c.Title));
    EXPECT_EQ(ok, QString::fromUtf8(c.Ok));
  }
}

TEST_F(ShellSession, CancellingTheLoginWindowStartsNothing) {
  TScriptedDialogHost dialogs;
  dialogs.Expect(QStringLiteral("Login"), mrCancel);
  TShellSession session(ParseShellOptions({"vantor", "RTNI01"}));
  EXPECT_FALSE(session.Start());
  EXPECT_EQ(session.Controller(), nullptr);
}

TEST_F(ShellSession, TheLoginWindowSaysWhatIsWrong) {
  const struct {
    const char *LangType, *User, *Company, *Database, *Password;
    const char* Shown;
    const char* Focus;  // where typing goes on
  } cases[] = {
      {"CHS", "", "DEMO", "DEMO", "demo", "请输入用户。", "edUser"},
      {"CHS", "ADMIN", " ", "DEMO", "demo", "请输入公司。", "edCompany"},
      {"CHT", "ADMIN", "DEMO", "", "demo", "請輸入資料庫。", "edDatabase"},
      {"ENG", "ADMIN", "DEMO", "", "demo", "Enter the database.", "edDatabase"},
      {"CHS", "NOBODY", "DEMO", "DEMO", "demo", "登录失败：用户、公司、数据库或密码不正确。", "edPassword"},
      {"CHT", "ADMIN", "NOSUCH", "DEMO", "demo", "登錄失敗：用戶、公司、資料庫或密碼不正確。", "edPassword"},
      {"ENG", "ADMIN", "DEMO", "NOSUCH", "demo",
       "Login failed: the user, company, database or password is wrong.", "edPassword"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.LangType) + " " + c.User + "/" + c.Company + "/" + c.Database);
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=%1\n").arg(QLatin1String(c.LangType)).toUtf8());
    TScriptedDialogHost dialogs;
    QString shown, focused, password;
    dialogs.Expect(QStringLiteral("Login"), [&](TDialogRecord& r) {
      auto* dialog = qobject_cast<QDialog*>(r.Form.data());
      // The dialog is shown before the fields are filled, so the focus check below sees a visible
      // window.
      dialog->show();
      const struct { const char* Name; const char* Text; } fields[] = {
          {"edUser", c.User}, {"edCompany", c.Company}, {"edDatabase", c.Database}, {"edPassword", c.Password}};
      for (const auto& f : fields)
        dialog->findChild<QLineEdit*>(QLatin1String(f.Name))->setText(QString::fromUtf8(f.Text));
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      shown = dialog->findChild<QLabel*>(QStringLiteral("lblError"))->text();
      focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
      password = dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))->text();
      // A refused click leaves the dialog open, so its result is not Accepted and the callback
      // cancels it.
      EXPECT_NE(dialog->result(), int(QDialog::Accepted));
      return mrCancel;
    });
    TShellSession session(ParseShellOptions({"vantor", "RTNI01"}));
    EXPECT_FALSE(session.Start());
    EXPECT_EQ(shown, QString::fromUtf8(c.Shown));
    EXPECT_EQ(focused, QLatin1String(c.Focus));
    // A refused password is not kept for another try; a missing field keeps it.
    EXPECT_EQ(password.isEmpty(), QByteArray(c.Focus) == "edPassword");
    // No credential is kept for the process after any refused or incomplete login.
    EXPECT_TRUE(ProcessCredential().isEmpty());
  }
}
