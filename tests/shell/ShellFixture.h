// A suite folder with the demo company's database, as the suite builder lays
// it out, for tests that log in and run the real program module.
#pragma once

#include "appserver/ServerAuthority.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketServer.h"
#include "shell/ShellSession.h"
#include "util/TempSuite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace vantor::test {

class TDemoSuiteFixture : public ::testing::Test {
protected:
  void SetUp() override {
    QProcess mkdemo;
    mkdemo.start(QStringLiteral(VANTOR_BIN_DIR "/mkdemo"),
                 {QStringLiteral("--out"), suite_.FilePath(QStringLiteral("c_Data/DEMO.db")), QStringLiteral("--rows"),
                  QStringLiteral("20")});
    ASSERT_TRUE(mkdemo.waitForFinished(60000) && mkdemo.exitCode() == 0) << mkdemo.readAllStandardError().toStdString();
  }
  void TearDown() override { SetProcessCredential(QString()); }

  static QStringList Args(const char* password) {
    QStringList args{"vantor", "--user", "ADMIN", "--company", "DEMO", "--database", "DEMO"};
    if (password) args << "--password" << password;
    return args << "RTNI01";
  }
  // The program's window: the active one, else the last visible top level.
  static QWidget* ProgramWindow() {
    QWidget* window = QApplication::activeWindow();
    if (!window) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) window = w;
    }
    return window;
  }
  // Closes the program's window as the user would; answers whether the
  // session then ended.
  static bool CloseProgram(TShellSession& session) {
    QWidget* window = ProgramWindow();
    if (!window) return false;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return session.Finished();
  }

  // Points the client ini at a server of this machine on the port, by a
  // name that is not the in-process address.
  void PointClientAt(int port) {
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=936\nDBCodePage=936\n"
                                    "[Server Information]\nComputerName=localhost\nServerPort=%1\n")
                         .arg(port)
                         .toUtf8());
  }
  // Serves the suite's databases from this process on a free loopback port,
  // the client pointed at it.
  std::unique_ptr<TSocketServer> ServeOverTcp() {
    auto daemon = std::make_unique<TSocketServer>();
    daemon->SetConfig({TServerLimits(), std::make_shared<TServerAuthority>(TServerAuthority::LoadOrCreateKey(
                                            suite_.FilePath(QStringLiteral("session.key"))))});
    daemon->Listen(QHostAddress(QHostAddress::LocalHost), 0);
    PointClientAt(daemon->Port());
    return daemon;
  }

  TTempSuite suite_{QStringLiteral(VANTOR_BIN_DIR)};
};

}  // namespace vantor::test
