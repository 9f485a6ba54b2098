// The free-standing lookup button and the lookup request every lookup
// button of the controls sends.
#include "controls/F2Button.h"

#include "platform/ui/DialogHost.h"
#include "platform/ui/Form.h"
#include "platform/ui/LookupRequest.h"

#include <QEvent>

namespace vantor {

// Walks up the parents to the nearest TForm, so a control inside nested panels still reports to
// its form. The top-level window is only the fallback.
QWidget* LookupOwnerWindow(QWidget* control) {
  if (!control)
    return nullptr;
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<TForm*>(w))
      return w;
  return control->window();
}

bool RequestLookup(QWidget* control) {
  if (!control || !control->isEnabled())
    return false;
  // setFocus is only tried when the focus policy allows it. The hasFocus test then sends the
  // request only if the focus actually arrived, not, for example, for a hidden control.
  if (control->focusPolicy() != Qt::NoFocus)
    control->setFocus(Qt::OtherFocusReason);
  if (!control->hasFocus())
    return false;
  PostLookupRequest(LookupOwnerWindow(control), WM_LOOKUP_F2, control);
  return true;
}

TF2Button::TF2Button(QWidget* parent) : TGSpeedButton(parent) {
  SetGlyphIndex(8);
  SetFlat(true);
}

void TF2Button::SetAutoAlign(bool on) {
  autoAlign_ = on;
  Align();
}

void TF2Button::SetGap(int gap) {
  // Clamped to a byte's range: 300 becomes 255 and -3 becomes 0.
  gap_ = qBound(0, gap, 255);
  Align();
}

void TF2Button::SetF2Control(QWidget* control) {
  if (control == control_)
    return;
  if (control) {
    // A button without a parent has no form to search, so the duplicate check is skipped.
    const QWidget* form = parentWidget() ? LookupOwnerWindow(this) : nullptr;
    for (const TF2Button* other : form ? form->findChildren<TF2Button*>() : QList<TF2Button*>())
      if (other != this && other->F2Control() == control) {
        MessageDlg(kDuplicateF2Button, mtError, {mbOK});
        return;
      }
  }
  // The filter moves with the binding, so only the bound control's moves and resizes reach
  // eventFilter.
  if (control_)
    control_->removeEventFilter(this);
  control_ = control;
  if (control_)
    control_->installEventFilter(this);
  Align();
}

void TF2Button::Align() {
  if (!control_ || !autoAlign_)
    return;
  const QRect r = control_->geometry();
  // The button is square at the control's height, top-aligned and gap_ px right of the control. A
  // control at (10,20) that is 100 by 22, with gap 2, puts the button at (112,20), 22 by 22.
  setGeometry(r.x() + r.width() + gap_, r.y(), r.height(), r.height());
}

// Does nothing when unbound, since RequestLookup refuses a null control.
void TF2Button::Click() { RequestLookup(control_); }

// Forms here have no design mode, so the button follows its control's moves
// and sizes whenever it is aligned automatically.
bool TF2Button::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    Align();
  return TGSpeedButton::eventFilter(watched, event);
}

}  // namespace vantor
