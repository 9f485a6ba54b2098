/*
 * Lays tool buttons out in a row before a closing stretch, with buttons_ in layout order. The bar
 * holds the shared size, flatness and images and re-applies them to every button when one changes;
 * a button's click goes through Click, which runs OnClick under the event guard.
 */
#include "platform/ui/ToolBar.h"

#include "platform/ui/EventGuard.h"
#include "platform/ui/MenuItem.h"

#include <QHBoxLayout>
#include <QMenu>

namespace vantor {

namespace {
constexpr int kSeparatorWidth = 8;
}

TToolButton::TToolButton(TToolBar* bar, const QString& name, int style) : QToolButton(bar), bar_(bar) {
  setObjectName(name);
  // Buttons never take focus, so clicking one leaves focus on the form's control.
  setFocusPolicy(Qt::NoFocus);
  SetStyle(style);
  connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TToolButton::SetImageIndex(int index) {
  imageIndex_ = index;
  if (bar_) {
    setIcon(bar_->Image(index));
    setIconSize(bar_->ImageSize());
  }
}

void TToolButton::SetStyle(int style) {
  style_ = style;
  setCheckable(style == tbsCheck);
  // A separator is always disabled; other styles keep their enabled state.
  setEnabled(!IsSeparator() && isEnabled());
  setAutoRaise(true);
}

void TToolButton::SetDown(bool down) {
  // setChecked only holds on a checkable button, so it is made checkable first; afterwards it
  // stays checkable only for the check style or while down.
  setCheckable(true);
  setChecked(down);
  setCheckable(style_ == tbsCheck || down);
}

void TToolButton::SetDropdownMenu(TMenuItem* item) {
  dropdown_ = item;
  setMenu(item ? item->SubMenu() : nullptr);
  // MenuButtonPopup opens the item's drop-down from the arrow; otherwise the menu opens only after
  // a press is held.
  setPopupMode(item && style_ == tbsDropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

TMenuItem* TToolButton::DropdownMenu() const { return dropdown_; }

bool TToolButton::Click() {
  if (!isEnabled() || IsSeparator()) return false;
  return RunGuarded([this] { OnClick(this); });
}

TToolBar::TToolBar(QWidget* parent, const QString& name) : QWidget(parent), layout_(new QHBoxLayout(this)) {
  setObjectName(name);
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(0);
  layout_->addStretch(1);
  setFixedHeight(buttonHeight_ + 4);
}

TToolButton* TToolBar::AddButton(const QString& name, const QString& hint, int imageIndex, int style) {
  return InsertButton(ButtonCount(), name, hint, imageIndex, style);
}

TToolButton* TToolBar::InsertButton(int index, const QString& name, const QString& hint, int imageIndex, int style) {
  // A negative or too-large index appends.
  const int at = index < 0 || index > ButtonCount() ? ButtonCount() : index;
  auto* button = new TToolButton(this, name, style);
  button->SetHint(hint);
  button->SetImageIndex(imageIndex);
  SizeButton(button);
  // The buttons come first in the layout, the closing stretch last.
  layout_->insertWidget(at, button);
  buttons_.insert(at, button);
  return button;
}

TToolButton* TToolBar::Buttons(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

void TToolBar::SizeButton(TToolButton* button) const {
  button->setFixedSize(button->IsSeparator() ? kSeparatorWidth : buttonWidth_, buttonHeight_);
  // Flatness decides autoRaise here, over the value SetStyle set.
  button->setAutoRaise(flat_);
}

void TToolBar::SetFlat(bool flat) {
  flat_ = flat;
  for (TToolButton* b : buttons_) SizeButton(b);
}

void TToolBar::SetButtonWidth(int width) {
  buttonWidth_ = width;
  for (TToolButton* b : buttons_) SizeButton(b);
}

void TToolBar::SetButtonHeight(int height) {
  buttonHeight_ = height;
  setFixedHeight(height + 4);
  for (TToolButton* b : buttons_) SizeButton(b);
}

void TToolBar::SetImages(const QList<QIcon>& images) {
  images_ = images;
  // Re-applying each button's own index picks up the new icon list.
  for (TToolButton* b : buttons_) b->SetImageIndex(b->ImageIndex());
}

}  // namespace vantor
