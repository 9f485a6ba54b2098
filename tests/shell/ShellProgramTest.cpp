// The real program module run by the shell: its window opens connected, with
// the program's title, speaks the interface language, hands back a modal
// choice, and its connections to the application server end with it. Over
// TCP the server runs in this process, so the test can count its sessions;
// the last case runs the shell's own executable against it.
#include "ShellFixture.h"

#include "appserver/ServerAuthority.h"
#include "entry/DLLBaseCtrller.h"
#include "platform/remote/SocketServer.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <functional>
#include <memory>

using namespace vantor;
using vantor::test::TDemoSuiteFixture;

namespace {

class ProgramWindow : public TDemoSuiteFixture {
protected:
  // Lets the loop run until the condition holds or ten seconds pass.
  static bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return condition();
  }
  int Connections() const { return daemon_->ConnectionCount(); }

  std::unique_ptr<TSocketServer> daemon_;
};

}  // namespace

TEST_F(ProgramWindow, OpensConnectedWithTheProgramsTitleAndEndsWhenClosed) {
  TShellSession session(ParseShellOptions(Args("demo")));
  ASSERT_TRUE(session.Start());
  TDLLBaseController* ctrl = session.Controller();
  ASSERT_NE(ctrl, nullptr);
  ASSERT_TRUE(ctrl->GetVisible());
  QWidget* window = QWidget::find(WId(ctrl->GetHandle()));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("委外验退作业[示范公司]"));
  EXPECT_EQ(QString::fromLatin1(window->metaObject()->className()), QStringLiteral("vantor::TfrmRtni01"));
  QVariant info;
  ASSERT_EQ(ctrl->GetLoginInfo(info), 0);
  EXPECT_EQ(info.toList(), (QVariantList{"ADMIN", "DEMO", "RTNI01", QStringLiteral("委外验退作业")}));
  QString version;
  ctrl->GetVersion(version);
  EXPECT_EQ(version, QStringLiteral("880624-0.00.01"));

  ASSERT_TRUE(CloseProgram(session));
  EXPECT_TRUE(ctrl->IsFormFreed());
  // Freeing again after the user closed it does nothing.
  ctrl->FreeForm(0);
  EXPECT_EQ(session.Notifications(), (QList<int>{ncFormCreated, ncFormShow, ncFormClose, ncFormDestroy}));
}

TEST_F(ProgramWindow, SpeaksTheInterfaceLanguage) {
  const struct { const char *LangType, *CodePage, *Title; } cases[] = {
      {"CHS", "936", "委外验退作业[示范公司]"},
      // The name is the program row's as the company stored it; the
      // converter works on the window's own texts.
      {"CHT", "950", "委外验退作业[示范公司]"},
      {"ENG", "437", "Subcontract Inspection Returns[示范公司]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.LangType);
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=%1\n[CodePage]\nUICodePage=%2\nDBCodePage=936\n"
                                    "[Server Information]\nComputerName=127.0.0.1\n")
                         .arg(QLatin1String(c.LangType), QLatin1String(c.CodePage))
                         .toUtf8());
    TShellSession session(ParseShellOptions(Args("demo")));
    ASSERT_TRUE(session.Start());
    QWidget* window = QWidget::find(WId(session.Controller()->GetHandle()));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.Title));
    EXPECT_TRUE(CloseProgram(session));
  }
}

TEST_F(ProgramWindow, AModalRunHandsBackWhatTheWindowChose) {
  TScriptedDialogHost dialogs;
  bool shownItsForm = false;
  dialogs.Expect(QStringLiteral("TfrmRtni01"), [&](TDialogRecord& r) {
    shownItsForm = r.Form && r.Form->objectName() == QLatin1String("frmRtni01");
    if (r.Form) r.Form->setProperty("ReturnValue", QStringLiteral("chosen"));
    return mrOk;
  });
  QStringList args = Args("demo");
  args.insert(1, QStringLiteral("--modal"));
  TShellSession session(ParseShellOptions(args));
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(shownItsForm) << "the program's own form is the one shown";
  EXPECT_EQ(session.ModalResult().toString(), QStringLiteral("chosen"));
  EXPECT_EQ(session.Controller()->FormReturnValue.toString(), QStringLiteral("chosen")) << "kept when the form went";
  EXPECT_TRUE(session.Controller()->IsFormFreed()) << "a modal run frees its form";
  EXPECT_EQ(session.Notifications().last(), int(ncFormDestroy));
}

TEST_F(ProgramWindow, OverTheNetworkItsServerSessionsEndWithTheWindow) {
  daemon_ = ServeOverTcp();
  TShellSession session(ParseShellOptions(Args("demo")));
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.Controller()->GetVisible());
  const int withWindow = Connections();
  ASSERT_TRUE(CloseProgram(session));
  // The data and the lookup connection go with the window, while the shell
  // and its work centre still run.
  EXPECT_TRUE(WaitFor([&] { return Connections() == withWindow - 2; }))
      << Connections() << " connections left of " << withWindow;
}

TEST_F(ProgramWindow, TheShellsExecutableRunsTheProgramUntilTold) {
  daemon_ = ServeOverTcp();
  QProcess shell;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  shell.setProcessEnvironment(env);
  QStringList args = Args("demo");
  args.removeFirst();
  shell.start(QStringLiteral(VANTOR_BIN_DIR "/vantor"), args);
  ASSERT_TRUE(shell.waitForStarted(10000));
  // Connected: the work centre's connection and the window's two.
  EXPECT_TRUE(WaitFor([&] { return Connections() >= 3; })) << shell.readAllStandardError().toStdString();
  EXPECT_EQ(shell.state(), QProcess::Running);
  shell.terminate();  // as the desktop ends a session: the window is closed first
  ASSERT_TRUE(WaitFor([&] { return shell.state() == QProcess::NotRunning; }));
  EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
  const QByteArray errors = shell.readAllStandardError();
  EXPECT_EQ(shell.exitCode(), 0) << errors.toStdString();
  EXPECT_FALSE(errors.contains("did not close")) << errors.toStdString();
  EXPECT_TRUE(WaitFor([&] { return Connections() == 0; }));
}
