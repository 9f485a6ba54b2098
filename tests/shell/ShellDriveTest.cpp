// The shell driving a controller: what it hands over (login to the work
// centre, login array, start condition, run mode, rights, mode value, modal
// run), how it ends (the window closed as a user closes it, with its close
// query asked, before the controller is freed; a refusal keeps both), and the
// one-line errors of a start that fails.
#include "entry/DLLBaseCtrller.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/remote/SessionLogin.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "shell/ShellSession.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"
#include "workcenter/WorkCenterManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

using namespace vantor;
using vantor::test::TTempSuite;

namespace {

// A program window with pending changes: closing asks whether to drop them.
class TTestForm : public QWidget {
public:
  // Drives a TShellSession through a recording controller. The session parses the command line,
  // logs in, gets its controller from the factory it is given, and calls CreateForm, SetParams,
  // SetRunMode and then SetVisible or ShowFormModal; each call is appended to log_, so the tests
  // check order and arguments. TTestForm deletes itself when closed and, while Dirty, asks through
  // MessageDlg, which TScriptedDialogHost answers from its expectations; a No keeps the form, the
  // session and the controller. Each test gets a copy of a demo database that mkdemo builds once
  // per suite. Failed starts must report one line, both in an error box and on standard error.
  explicit TTestForm(QStringList* log) : log_(log) { setAttribute(Qt::WA_DeleteOnClose); }
  bool Dirty = true;

protected:
  // A clean form closes without asking. A dirty one logs CloseQuery and keeps the window unless
  // the answer is Yes. An accepted close deletes the form through WA_DeleteOnClose, which fires
  // destroyed.
  void closeEvent(QCloseEvent* e) override {
    if (!Dirty) return;
    log_->append(QStringLiteral("CloseQuery"));
    if (MessageDlg(QStringLiteral("Drop the changes?"), mtConfirmation, {mbYes, mbNo}) != mrYes)
      e->ignore();
  }

private:
  QStringList* log_;
};

// Renders the values the shell passes. A matrix becomes [row|row] with comma-separated cells, a
// list becomes (a,b), an invalid value becomes "-", and anything else uses VarToStr. For example,
// the mode value TJ003=A001;TJ010=3 arrives as a two-row matrix shown as [TJ003,TJ010|A001,3].
QString Describe(const QVariant& v) {
  if (VarIsMatrix(v)) {
    const TVarMatrix m = VarToMatrix(v);
    QStringList rows;
    for (int i = m.Low(1); i <= m.High(1); ++i) {
      QStringList cells;
      for (int j = m.Low(2); j <= m.High(2); ++j) cells << VarToStr(m(i, j));
      rows << cells.join(QLatin1Char(','));
    }
    return QStringLiteral("[%1]").arg(rows.join(QLatin1Char('|')));
  }
  if (v.typeId() == QMetaType::QVariantList) {
    QStringList items;
    for (const QVariant& e : v.toList()) items << Describe(e);
    return QStringLiteral("(%1)").arg(items.join(QLatin1Char(',')));
  }
  return v.isValid() ? VarToStr(v) : QStringLiteral("-");
}

// Records every call of the shell, and what the work centre had been told
// when the form was created.
class TRecordingController : public TDLLBaseController {
public:
  explicit TRecordingController(QStringList* log) : log_(log) {}
  // A form still open is freed with silent 0 before ~Controller is logged. This is why
  // FormDestroyed always comes before ~Controller in the log.
  ~TRecordingController() override {
    if (form_) FreeForm(0);
    log_->append(QStringLiteral("~Controller"));
  }
  void GetVersion(QString& version) override {
    if (form_) version = QStringLiteral("test");
  }
  bool GetVisible() override { return form_ && form_->isVisible(); }
  void SetVisible(bool flag) override {
    log_->append(QStringLiteral("SetVisible(%1)").arg(flag));
    if (form_) form_->setVisible(flag);
  }
  quintptr GetHandle() override { return form_ ? quintptr(form_->winId()) : 0; }
  // Logs the login that the work centre manager behind HostObject holds, then the login given to
  // the form. The destroyed connection logs FormDestroyed and calls DoFormDestroy, which is how
  // the session learns that the form has ended (ncFormDestroy).
  int CreateForm(const QVariant& login) override {
    const TWorkCenterLogin seen =
        dynamic_cast<TWorkCenterManager*>(VarToDispatch(HostObject).data())->Login();
    log_->append(QStringLiteral("WorkCenter(%1,%2,%3,%4)")
                     .arg(seen.User, seen.Company, seen.Database, seen.Language));
    log_->append(QStringLiteral("CreateForm%1").arg(Describe(login)));
    form_ = new TTestForm(log_);
    QObject::connect(form_, &QObject::destroyed, [this](QObject* sender) {
      log_->append(QStringLiteral("FormDestroyed"));
      DoFormDestroy(sender);
    });
    DoFormCreated();
    return 0;
  }
  int SetParams(const QVariant& start) override {
    log_->append(QStringLiteral("SetParams%1").arg(Describe(start)));
    // Without a form, both SetParams and SetRunMode report failure with -1.
    return form_ ? 0 : -1;
  }
  int SetRunMode(int mode, quint32 rights, const QVariant& value) override {
    // Rights are logged in hex. The tests expect 0xff when no --rights is given, and run mode 0
    // when only rights are given.
    log_->append(QStringLiteral("SetRunMode(%1,0x%2,%3)").arg(mode).arg(rights, 0, 16).arg(Describe(value)));
    return form_ ? 0 : -1;
  }
  void ShowFormModal(QVariant& result) override {
    log_->append(QStringLiteral("ShowFormModal"));
    if (!form_) return;
    // Shown under the name TestForm, which is what the scripted host's expectation matches. The
    // handler sets FormReturnValue before this returns, so the result picks it up.
    ShowModal(form_, QStringLiteral("TestForm"));
    result = FormReturnValue;
    FreeForm(0);
  }
  // With silent 0, DoFormClose runs before the form is deleted. The QPointer then clears, so
  // IsFormFreed turns true and a second call only logs.
  void FreeForm(quint32 silent) override {
    log_->append(QStringLiteral("FreeForm(%1)").arg(silent));
    if (!form_) return;
    if (silent == 0) {
      int action = 0;
      DoFormClose(form_, action);
    }
    delete form_.data();
  }
  int GetLoginInfo(QVariant&) override { return form_ ? 0 : -1; }
  bool IsFormFreed() override { return !form_; }

  TTestForm* Form() const { return form_; }

private:
  QStringList* log_;
  QPointer<TTestForm> form_;
};

class ShellDrive : public ::testing::Test {
protected:
  // One demo database for all the cases; each suite gets a copy.
  static void SetUpTestSuite() {
    // Builds the five-row demo database once and waits up to sixty seconds; a failure or a nonzero
    // exit stops the test with mkdemo's error output.
    data_ = new QTemporaryDir;
    QProcess mkdemo;
    mkdemo.start(QStringLiteral(VANTOR_BIN_DIR "/mkdemo"),
                 {QStringLiteral("--out"), data_->filePath(QStringLiteral("DEMO.db")),
                  QStringLiteral("--rows"), QStringLiteral("5")});
    ASSERT_TRUE(mkdemo.waitForFinished(60000) && mkdemo.exitCode() == 0)
        << mkdemo.readAllStandardError().toStdString();
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  void SetUp() override {
    // A fresh copy in each test's own suite, so no test sees another's changes to the data.
    ASSERT_TRUE(QFile::copy(data_->filePath(QStringLiteral("DEMO.db")),
                            suite_.FilePath(QStringLiteral("c_Data/DEMO.db"))));
  }
  // Clears the process credential after each test, so the next one starts without it.
  void TearDown() override { SetProcessCredential(QString()); }

  // Login options come first, then the extra options, and the program name always comes last.
  static QStringList Args(std::initializer_list<const char*> extra, const char* program = "RTNI01") {
    QStringList args{"vantor", "--user", "ADMIN", "--company", "DEMO", "--database", "DEMO",
                     "--password", "demo"};
    for (const char* a : extra) args << QString::fromUtf8(a);
    return args << QString::fromUtf8(program);
  }
  // A session whose controller records into log_.
  std::unique_ptr<TShellSession> Session(const QStringList& args) {
    // The factory ignores the program name and keeps a raw pointer in controller_, while the
    // session owns the controller.
    return std::make_unique<TShellSession>(ParseShellOptions(args), [this](const QString&) {
      auto ctrl = std::make_unique<TRecordingController>(&log_);
      controller_ = ctrl.get();
      return ctrl;
    });
  }
  qsizetype IndexOf(const char* call) const { return log_.indexOf(QString::fromUtf8(call)); }

  static QTemporaryDir* data_;
  TTempSuite suite_{QStringLiteral(VANTOR_BIN_DIR)};
  QStringList log_;
  TRecordingController* controller_ = nullptr;
};
QTemporaryDir* ShellDrive::data_ = nullptr;

}  // namespace

// A plain start only shows the window. A --param becomes SetParams, called before SetRunMode. A
// mode value of name=value pairs becomes a matrix, and any other text is passed as it is.
TEST_F(ShellDrive, HandsTheProgramWhatTheCommandLineSays) {
  const struct {
    std::initializer_list<const char*> Extra;
    QStringList Calls;  // after WorkCenter(...) and CreateForm(...)
  } cases[] = {
      {{}, {"SetVisible(1)"}},
      {{"--param", "TJ001='A'"}, {"SetParams(-,TJ001='A')", "SetVisible(1)"}},
      {{"--run-mode", "3"}, {"SetRunMode(3,0xff,-)", "SetVisible(1)"}},
      {{"--rights", "0x15"}, {"SetRunMode(0,0x15,-)", "SetVisible(1)"}},
      {{"--run-mode", "7", "--mode-value", "TJ003=A001;TJ010=3", "--rights", "5"},
       {"SetRunMode(7,0x5,[TJ003,TJ010|A001,3])", "SetVisible(1)"}},
      {{"--run-mode", "10", "--mode-value", "R-1", "--param", "x"},
       {"SetParams(-,x)", "SetRunMode(10,0xff,R-1)", "SetVisible(1)"}},
  };
  for (const auto& c : cases) {
    const QStringList args = Args(c.Extra);
    SCOPED_TRACE(args.join(' ').toStdString());
    log_.clear();
    {
      auto session = Session(args);
      ASSERT_TRUE(session->Start());
      EXPECT_EQ(log_.mid(0, 2), (QStringList{"WorkCenter(ADMIN,DEMO,DEMO,CHS)",
                                             "CreateForm(ADMIN,DEMO,DEMO,0,)"}));
      EXPECT_EQ(log_.mid(2), c.Calls);
      EXPECT_TRUE(controller_->GetVisible());
      // Marked clean so that ending the session closes the form without a question, since no
      // dialog host is set up here.
      controller_->Form()->Dirty = false;
    }
    // Leaving the block destroys the session and with it the controller, so its destructor writes
    // the last log entry.
    EXPECT_EQ(log_.last(), QStringLiteral("~Controller"));
  }
}

TEST_F(ShellDrive, TheWorkCenterSpeaksTheSuitesLanguage) {
  // LangType under [Client Components] becomes the work centre's language, and CHS is expected
  // otherwise.
  suite_.WriteFile(QStringLiteral("VantorC.ini"), "[Client Components]\nLangType=ENG\n");
  auto session = Session(Args({}));
  ASSERT_TRUE(session->Start());
  EXPECT_EQ(log_.value(0), QStringLiteral("WorkCenter(ADMIN,DEMO,DEMO,ENG)"));
  controller_->Form()->Dirty = false;
}

TEST_F(ShellDrive, AModalRunHandsBackTheFormsValue) {
  TScriptedDialogHost dialogs;
  dialogs.Expect(QStringLiteral("TestForm"), [&](TDialogRecord&) {
    controller_->FormReturnValue = QVariantList{QStringLiteral("R-0001"), 2};
    return mrOk;
  });
  auto session = Session(Args({"--modal", "--run-mode", "9"}));
  ASSERT_TRUE(session->Start());
  // In a modal run the run mode is set, the form is shown modally, freed with a close, and
  // destroyed, all within Start. The session is then finished and keeps the form's value.
  EXPECT_EQ(log_.mid(2), (QStringList{"SetRunMode(9,0xff,-)", "ShowFormModal", "FreeForm(0)",
                                      "FormDestroyed"}));
  EXPECT_TRUE(session->Finished());
  EXPECT_EQ(session->ModalResult(), (QVariant(QVariantList{QStringLiteral("R-0001"), 2})));
  EXPECT_EQ(IndexOf("SetVisible(1)"), -1) << "a modal run shows the window only modally";
}

TEST_F(ShellDrive, EndingClosesTheWindowAsAUserWouldAndARefusalKeepsIt) {
  TScriptedDialogHost dialogs;
  // The two answers are used in order: No for the first quit request and Yes for the second.
  dialogs.Expect(kMessageKind, mrNo).Expect(kMessageKind, mrYes);
  auto session = Session(Args({}));
  ASSERT_TRUE(session->Start());
  QPointer<QWidget> form = controller_->Form();

  session->RequestQuit();  // answered no
  EXPECT_EQ(log_.count(QStringLiteral("CloseQuery")), 1);
  EXPECT_TRUE(form) << "a refused close keeps the window";
  EXPECT_FALSE(session->Finished());
  EXPECT_EQ(session->Controller(), controller_);

  session->RequestQuit();  // answered yes
  // An accepted close deletes the form and finishes the session. The controller stays until the
  // session is reset, and its FreeForm then finds no form, so nothing is asked again.
  EXPECT_FALSE(form);
  EXPECT_TRUE(session->Finished());
  EXPECT_TRUE(session->Notifications().contains(ncFormDestroy));
  session.reset();
  EXPECT_LT(log_.lastIndexOf(QStringLiteral("CloseQuery")), IndexOf("FormDestroyed"));
  EXPECT_LT(IndexOf("FormDestroyed"), IndexOf("~Controller"));
  EXPECT_EQ(log_.count(QStringLiteral("CloseQuery")), 2) << "the controller's end asks nothing again";
}

// While the close question is open, another RequestQuit, an application Quit event and
// CloseProgram, which returns false, change nothing. The question is not asked twice, and the form
// and controller stay until it is answered.
TEST_F(ShellDrive, NothingIsFreedWhileTheCloseQueryIsStillAsking) {
  TScriptedDialogHost dialogs;
  std::unique_ptr<TShellSession> session;
  int askedBefore = -1;
  bool formAliveWhileAsking = false;
  dialogs.Expect(kMessageKind, [&](TDialogRecord&) {
    // Another request to end, and an application quit, while the question is open.
    askedBefore = int(log_.count(QStringLiteral("CloseQuery")));
    session->RequestQuit();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_FALSE(session->CloseProgram());
    formAliveWhileAsking = controller_->Form() != nullptr && session->Controller() == controller_;
    return mrYes;
  });
  session = Session(Args({}));
  ASSERT_TRUE(session->Start());
  session->RequestQuit();
  EXPECT_EQ(askedBefore, 1);
  EXPECT_TRUE(formAliveWhileAsking);
  EXPECT_EQ(log_.count(QStringLiteral("CloseQuery")), 1) << "the open question is not asked again";
  EXPECT_TRUE(session->Finished());
  EXPECT_EQ(IndexOf("~Controller"), -1) << "the controller lives until the session ends";
}

// SIGTERM, SIGINT and QCoreApplication::quit are each a request to end the run, honoured only
// through the close query. The first answer refuses, the loop goes on, and the request made from
// the timer is accepted, so Run returns 0.
TEST_F(ShellDrive, SignalsAndQuitEndTheRunOnlyWhenTheWindowMayClose) {
  const struct {
    const char* Name;
    std::function<void()> Ask;
  } ways[] = {
      {"SIGTERM", [] { std::raise(SIGTERM); }},
      {"SIGINT", [] { std::raise(SIGINT); }},
      {"quit", [] { QCoreApplication::quit(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    log_.clear();
    TScriptedDialogHost dialogs;
    bool keptAfterRefusal = false;
    // Refused first; the loop goes on and the next request is accepted.
    dialogs.Expect(kMessageKind, [&](TDialogRecord&) {
      // Deferred to the event loop, so the second request arrives after the refused close has
      // returned.
      QTimer::singleShot(0, qApp, [&] {
        keptAfterRefusal = controller_->Form() != nullptr;
        way.Ask();
      });
      return mrNo;
    });
    dialogs.Expect(kMessageKind, mrYes);
    auto session = Session(Args({}));
    // No error boxes, so only the two close questions reach the scripted host.
    session->SetShowErrors(false);
    QTimer::singleShot(0, qApp, way.Ask);
    EXPECT_EQ(session->Run(), 0);
    EXPECT_TRUE(keptAfterRefusal);
    EXPECT_EQ(log_.count(QStringLiteral("CloseQuery")), 2);
    EXPECT_EQ(IndexOf("~Controller"), -1);
    session.reset();
    EXPECT_LT(IndexOf("FormDestroyed"), IndexOf("~Controller"));
  }
}

// Each broken setup makes Run return 1. One mtError box appears, and its one-line text is repeated
// on standard error after "vantor: ". No controller is kept.
TEST_F(ShellDrive, AFailedStartSaysWhatIsWrongInOneLine) {
  // %S stands for the suite folder of the case.
  const struct {
    const char* Name;
    std::function<void(TTempSuite&)> Break;
    const char* Program;
    QStringList Needed;  // parts of the message
  } cases[] = {
      {"missing module", [](TTempSuite&) {}, "NOSUCH", {"NOSUCHC.so", "%SC_PKG/"}},
      {"missing package folder",
       [](TTempSuite& s) { s.WriteFile("VantorC.ini", "[WorkDLLPath]\nA=gone\n"); }, "RTNI01",
       {"RTNI01C.so", "%Sgone/ (missing)", "[WorkDLLPath]"}},
      {"missing suite folder",
       [](TTempSuite& s) {
         s.WriteFile("vantor.reg", "[HKEY_LOCAL_MACHINE\\Software\\ZKM\\Vantor]\n"
                                   "ClientPath=/nonexistent/suite\n");
       },
       "RTNI01", {"/nonexistent/suite", "does not exist", "%Svantor.reg", "VANTOR_REGISTRY"}},
      {"suite folder not named",
       [](TTempSuite& s) { s.WriteFile("vantor.reg", "[HKEY_LOCAL_MACHINE\\Software\\ZKM\\Vantor]\n"); },
       "RTNI01", {"names no suite folder", "ClientPath", "%Svantor.reg", "VANTOR_REGISTRY"}},
      {"no registry file", [](TTempSuite& s) { QFile::remove(s.FilePath("vantor.reg")); },
       "RTNI01", {"no registry file %Svantor.reg", "VANTOR_REGISTRY"}},
      {"bad server port",
       [](TTempSuite& s) {
         s.WriteFile("VantorC.ini",
                     "[Client Components]\nLangType=CHS\n\n[Server Information]\nServerPort=21x\n");
       },
       "RTNI01", {"%SVantorC.ini line 5", "ServerPort", "\"21x\""}},
      {"ini that is a folder",
       [](TTempSuite& s) {
         QFile::remove(s.FilePath("VantorC.ini"));
         QDir(s.Path()).mkdir("VantorC.ini");
       },
       "RTNI01", {"cannot read %SVantorC.ini"}},
      {"no ini", [](TTempSuite& s) { QFile::remove(s.FilePath("VantorC.ini")); }, "RTNI01",
       {"has no VantorC.ini: %SVantorC.ini does not exist"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own suite, because Break changes its files.
    TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
    ASSERT_TRUE(QFile::copy(data_->filePath(QStringLiteral("DEMO.db")),
                            suite.FilePath(QStringLiteral("c_Data/DEMO.db"))));
    c.Break(suite);
    TScriptedDialogHost dialogs;
    dialogs.Expect(kMessageKind, mrOk);
    TShellSession session(ParseShellOptions(Args({}, c.Program)));
    session.SetShowErrors(true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(session.Run(), 1);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(dialogs.Records().size(), 1);
    const QString shown = dialogs.Last().Text();
    EXPECT_EQ(err, QStringLiteral("vantor: ") + shown + QLatin1Char('\n'));
    EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << shown.toStdString();
    EXPECT_EQ(dialogs.Last().Message.DlgType, mtError);
    for (QString part : c.Needed) {
      part.replace(QStringLiteral("%S"), suite.Path());
      EXPECT_TRUE(shown.contains(part)) << shown.toStdString() << "\nlacks " << part.toStdString();
    }
    EXPECT_EQ(session.Controller(), nullptr);
    // Reset in each case, because the fixture's TearDown runs only once after the whole loop.
    SetProcessCredential(QString());
  }
}

// Without --password the login window appears. The handler fills in the password and clicks OK,
// after which the missing module is reported both in a box and on standard error.
TEST_F(ShellDrive, AFailureAfterTheLoginWindowIsShownInABox) {
  TScriptedDialogHost dialogs;
  dialogs.Expect(QStringLiteral("Login"), [](TDialogRecord& r) {
    r.Form->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("demo"));
    r.Form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return qobject_cast<QDialog*>(r.Form.data())->result() == QDialog::Accepted ? mrOk : mrCancel;
  });
  dialogs.Expect(kMessageKind, mrOk);
  // No display here, so only the login window tells the shell that a person is looking.
  TShellSession session(ParseShellOptions(
      {"vantor", "--user", "ADMIN", "--company", "DEMO", "--database", "DEMO", "NOSUCH"}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(session.Run(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(dialogs.Records().size(), 2);
  EXPECT_TRUE(dialogs.Last().Text().contains(QStringLiteral("NOSUCHC.so")));
  EXPECT_NE(err.find("NOSUCHC.so"), std::string::npos) << err;
}

// With error boxes off and no login window, the failure is written only to standard error, and its
// line starts with the program-not-found message.
TEST_F(ShellDrive, WithoutAPersonLookingAFailureGoesToStandardErrorOnly) {
  TScriptedDialogHost dialogs;  // any box would fail the test
  TShellSession session(ParseShellOptions(Args({}, "NOSUCH")));
  session.SetShowErrors(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(session.Run(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("vantor: program NOSUCH not found", 0), 0u) << err;
  EXPECT_TRUE(dialogs.Records().isEmpty());
}
