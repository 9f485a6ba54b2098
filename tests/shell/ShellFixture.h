// A suite folder with the demo company's database, as the suite builder lays
// it out, for tests that log in and run the real program module.
#pragma once

#include "platform/remote/SessionLogin.h"
#include "shell/ShellSession.h"
#include "util/TempSuite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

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

  TTempSuite suite_{QStringLiteral(VANTOR_BIN_DIR)};
};

}  // namespace vantor::test
