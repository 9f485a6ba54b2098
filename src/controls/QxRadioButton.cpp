#include "controls/QxRadioButton.h"

#include "controls/QXCheckBox.h"
#include "platform/ui/EventGuard.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vantor {

TQxRadioButton::TQxRadioButton(QWidget* parent) : QRadioButton(parent) {
  // Exclusivity is ours: Qt's grouping would also clear buttons of other
  // classes and would not fire OnClick for the ones it clears.
  setAutoExclusive(false);
  // Only the checked button of a group is a tab stop; any takes a click.
  setFocusPolicy(Qt::ClickFocus);
  resize(113, 17);
}

void TQxRadioButton::SetCaption(const QString& caption) {
  setText(caption);
  update();
}

void TQxRadioButton::SetAlignment(TLeftRight alignment) {
  alignment_ = alignment;
  update();
}

void TQxRadioButton::SetColor(int color) {
  color_ = color;
  update();
}

void TQxRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
  settingSystem_ = true;
  QRadioButton::setChecked(checked);
  settingSystem_ = false;
  if (!checked) return;
  UncheckSiblings();
  emit Changed();
  if (!ClicksDisabled && OnClick.Assigned()) OnClick.Handler()(this);
}

void TQxRadioButton::UncheckSiblings() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  for (auto* other : parent->findChildren<TQxRadioButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (other != this) other->SetChecked(false);
}

// The user's click on the button: it becomes the checked one (a second
// click leaves it checked).
void TQxRadioButton::nextCheckState() {
  RunGuarded([this] { SetChecked(true); });
}

// Qt's own setChecked (a designer file, a generic property write) must keep
// the stored value and the siblings in step too.
void TQxRadioButton::checkStateSet() {
  if (settingSystem_ || isChecked() == checked_) return;
  const bool now = isChecked();
  RunGuarded([this, now] { SetChecked(now); });
}

void TQxRadioButton::mouseDoubleClickEvent(QMouseEvent* event) {
  QRadioButton::mouseDoubleClickEvent(event);
  if (OnDblClick.Assigned()) RunGuarded([this] { OnDblClick.Handler()(this); });
}

// The caption's accelerator only focuses the button.
bool TQxRadioButton::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    if (isEnabled()) setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  return QRadioButton::event(event);
}

QRect TQxRadioButton::CaptionRect() const {
  const QFontMetrics fm(font());
  const int w = fm.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
  const int h = fm.height();
  const int top = (height() - h) / 2;
  if (alignment_ == taLeftJustify) return QRect(1, top, w, h);
  return QRect(rect().left() + QxBoxWidth(QxPointSize(font())), top, w, h);
}

void TQxRadioButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  if (alignment_ == taLeftJustify) option.direction = Qt::RightToLeft;
  painter.drawControl(QStyle::CE_RadioButton, option);
  painter.fillRect(CaptionBackRect(), ColorToQColor(color_, palette()));
  painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : ColorToQColor(clGrayText, palette()));
  painter.drawText(CaptionRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

void TQxRadioButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QRadioButton::changeEvent(event);
}

}  // namespace vantor
