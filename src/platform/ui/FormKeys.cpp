// Key preview of TForm. Keys are caught by an application event filter,
// because Qt hands a key to the focused control first, while the form must
// see it before any control does (an item view would otherwise take F2 to
// start editing).
//
// Qt offers a key that a control ignores to each parent in turn, and the
// application filter sees every one of those offers. So the form never lets
// the original event travel on: it runs its handlers once, then delivers a
// copy - with the key or character a handler may have changed - to the
// control, and while that copy travels it stands aside.
#include "platform/ui/Form.h"

#include "platform/ui/EventGuard.h"

#include <QApplication>
#include <QKeyEvent>

namespace vantor {

namespace {

// Whether the key types a character, as the platform the handlers were
// written for would report one: not Tab (dialog navigation), not Delete, not
// an Alt combination (a menu key).
bool TypesCharacter(const QKeyEvent& e) {
  const QString text = e.text();
  if (text.size() != 1 || e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab || text.at(0) == QChar(0x7F))
    return false;
  const Qt::KeyboardModifiers mods = e.modifiers();
  return !(mods.testFlag(Qt::AltModifier) && !mods.testFlag(Qt::ControlModifier));
}

}  // namespace

bool TForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !keyPreview_ || resending_ || destroying_)
    return QWidget::eventFilter(watched, e);
  if (!watched->isWidgetType() || !IsOwnControl(watched))
    return false;
  return PreviewKey(watched, static_cast<QKeyEvent*>(e));
}

bool TForm::PreviewKey(QObject* receiver, QKeyEvent* e) {
  QPointer<TForm> self(this);
  QPointer<QObject> target(receiver);
  e->accept();  // the original goes no further, whatever happens below

  const TKeyCode original = VirtualKeyOf(*e);
  TKeyCode key = original;
  const bool keyRan = original == 0 || RunGuarded([&] { KeyDown(key, ShiftStateOf(*e)); });
  // A control that a handler destroyed gets no character either.
  if (!self || !keyRan || (original != 0 && key == 0) || !target)
    return true;

  QString text = e->text();
  if (TypesCharacter(*e)) {
    QChar typed = text.at(0);
    const bool pressRan = RunGuarded([&] { KeyPress(typed); });
    if (!self || !pressRan || typed.isNull())
      return true;
    text = QString(typed);
  }
  if (!target)
    return true;

  const int qtKey = key == original ? e->key() : QtKeyOfVirtualKey(key);
  QKeyEvent copy(e->type(), qtKey, e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(), e->nativeModifiers(),
                 text, e->isAutoRepeat(), quint16(e->count()), e->device());
  resending_ = true;
  QApplication::sendEvent(target, &copy);
  if (self)
    resending_ = false;
  return true;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  // With key preview the handlers have already run in the filter.
  if (keyPreview_ || resending_ || destroying_) {
    QWidget::keyPressEvent(e);
    return;
  }
  QPointer<TForm> self(this);
  TKeyCode key = VirtualKeyOf(*e);
  const TKeyCode original = key;
  if (original != 0 && (!RunGuarded([&] { KeyDown(key, ShiftStateOf(*e)); }) || !self || key == 0)) {
    e->accept();
    return;
  }
  if (TypesCharacter(*e)) {
    QChar typed = e->text().at(0);
    if (!RunGuarded([&] { KeyPress(typed); }) || !self || typed.isNull()) {
      e->accept();
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

}  // namespace vantor
