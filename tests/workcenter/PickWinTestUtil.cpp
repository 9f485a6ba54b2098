/*
 * Builds the lookup service for tests on the in-process server fixture, and drives widgets with
 * synthetic keys. MakeService pairs a new TPickWinS, pointed at the FIX database, with the
 * fixture's Service() and a callback that returns the same ADMIN/C01/FIX login in the requested
 * language on every call. Call hands a member name and its arguments to that service's Invoke.
 * Type and Press send a press and then a release straight to the widget through
 * QApplication::sendEvent. Picture saves a screenshot only when PICKWIN_SHOTS is set.
 */
#include "PickWinTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "appserver/NexsrvService.h"
#include "appserver/PickWinS.h"

namespace vantor::test {

// The fixture's file brings the server tests' per-backend suite along;
// these tests run none of it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ServerTest);

std::unique_ptr<TPickWinService> PickWinTest::MakeService(const QString& language) {
  TDispatchRef lookups(new TPickWinS);
  lookups->SetProperty(QStringLiteral("DatabaseName"), QStringLiteral("FIX"));
  const TWorkCenterLogin login{QStringLiteral("ADMIN"), QStringLiteral("C01"),
                               QStringLiteral("FIX"), language};
  // The lambda captures the login by value, so the service can still ask for it after MakeService
  // has returned.
  return std::make_unique<TPickWinService>(lookups, Service(), [login] { return login; });
}

QVariant PickWinTest::Call(TPickWinService& s, const char* member, QVariantList args) {
  return s.Invoke(QString::fromLatin1(member), args);
}

void Type(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    // Key code 0 with the character as its text. Type(w, "ab") sends four events: press and
    // release of 'a', then press and release of 'b'.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  ASSERT_NE(w, nullptr);
  // The text a keyboard sends with the key, as the widgets read it.
  QString text;
  // While Ctrl is held the text stays empty, and so does the text of any key not listed below.
  if (!(modifiers & Qt::ControlModifier)) {
    switch (key) {
    case Qt::Key_Space:
      text = QStringLiteral(" ");
      break;
    case Qt::Key_Return:
      text = QStringLiteral("\r");
      break;
    case Qt::Key_Escape:
      text = QStringLiteral("\x1b");
      break;
    case Qt::Key_Backspace:
      text = QStringLiteral("\b");
      break;
    default:
      break;
    }
  }
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(w, &release);
}

void Picture(QWidget* window, const QString& name) {
  const QString dir = qEnvironmentVariable("PICKWIN_SHOTS");
  if (dir.isEmpty()) return;
  // mkpath creates any missing parent folders and also succeeds when the folder already exists.
  QDir().mkpath(dir);
  // The window is shown and pending events are processed so layout and painting have run before
  // grab(). It is hidden again after the picture is saved.
  window->show();
  QApplication::processEvents();
  window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
  window->hide();
}

}  // namespace vantor::test
