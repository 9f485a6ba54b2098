/*
 * Wraps a QAction with the library's properties and a tree of items. Insert and Remove keep each
 * child's parent pointer and rebuild the parent's QMenu, created on first need, whose opening runs
 * the parent's OnClick. Triggering a leaf runs Click, which runs OnClick under the event guard.
 */
#include "platform/ui/MenuItem.h"

#include "platform/ui/EventGuard.h"

#include <QMenu>

namespace vantor {

TMenuItem::TMenuItem(QObject* owner, const QString& name, const QString& caption, TShortCut shortCut)
    : QAction(owner) {
  setObjectName(name);
  // Checked is the library's flag: a click leaves it to the handler.
  setCheckable(false);
  setShortcutContext(Qt::WidgetShortcut);
  SetCaption(caption);
  SetShortCut(shortCut);
  connect(this, &QAction::triggered, this, [this] { Triggered(); });
}

// Leaves the parent's list and clears the children's parent pointers so neither side keeps a
// pointer to this item; the parentless drop-down QMenu is freed here.
TMenuItem::~TMenuItem() {
  if (parent_) parent_->Remove(this);
  for (TMenuItem* item : items_) item->parent_ = nullptr;
  delete menu_;
}

void TMenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  setSeparator(IsLine());
  setText(IsLine() ? QString() : caption);
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  shortCut_ = shortCut;
  setShortcut(ShortCutToKeySequence(shortCut));
}

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  setCheckable(checked);
  setChecked(checked);
}

TMenuItem* TMenuItem::Items(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  // An item has one parent: moving it takes it out of the old drop-down first.
  if (item->parent_) item->parent_->Remove(item);
  items_.insert(qBound(0, index, Count()), item);
  item->parent_ = this;
  RebuildMenu();
}

void TMenuItem::Remove(TMenuItem* item) {
  if (!items_.removeOne(item)) return;
  item->parent_ = nullptr;
  RebuildMenu();
}

void TMenuItem::EnsureMenu() {
  if (menu_) return;
  menu_ = new QMenu();
  menu_->setObjectName(QString());
  // Opening the drop-down is the library's click on the item.
  connect(menu_, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { OnClick(this); }); });
  setMenu(menu_);
}

void TMenuItem::RebuildMenu() {
  // A leaf that never had items gets no QMenu; one that had them keeps an emptied QMenu.
  if (items_.isEmpty() && !menu_) return;
  EnsureMenu();
  menu_->clear();
  for (TMenuItem* item : items_) menu_->addAction(item);
}

bool TMenuItem::EnabledInChain() const {
  for (const TMenuItem* item = this; item; item = item->parent_)
    if (!item->isEnabled()) return false;
  return true;
}

bool TMenuItem::Click() {
  if (!isEnabled() || IsLine()) return false;
  return RunGuarded([this] { OnClick(this); });
}

void TMenuItem::Triggered() {
  // Qt would have flipped a checkable action; the handler decides.
  if (isCheckable() && isChecked() != checked_) setChecked(checked_);
  if (items_.isEmpty()) Click();
}

}  // namespace vantor
