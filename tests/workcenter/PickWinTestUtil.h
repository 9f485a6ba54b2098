// What the lookup service's tests share: the service on a real in-process
// server, keys sent to a window, and pictures of the windows when asked for.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "appserver/AppServerFixture.h"
#include "workcenter/PickWinService.h"

namespace vantor::test {

class PickWinTest : public AppServerTest {
protected:
  // The service for a login of ADMIN in company C01 on FIX, in this language.
  std::unique_ptr<TPickWinService> MakeService(const QString& language = QStringLiteral("CHS"));
  QVariant Call(TPickWinService& s, const char* member, QVariantList args);
};

// Key presses to a widget as the user makes them: each character of text,
// then nothing else.
void Type(QWidget* w, const QString& text);
void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// With PICKWIN_SHOTS naming a folder, saves the laid-out window there as
// name.png, for a person to look at.
void Picture(QWidget* window, const QString& name);

}  // namespace vantor::test
