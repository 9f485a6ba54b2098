/*
 * Keeps the top-level menu items in a list and mirrors it into the QMenuBar by clearing and
 * re-adding every action after each change.
 */
#include "platform/ui/MainMenu.h"

#include <functional>

namespace vantor {

TMainMenu::TMainMenu(QWidget* parent, const QString& name) : QMenuBar(parent) {
  setObjectName(name);
  // Inside the form on every desktop, where the stored layouts expect it.
  setNativeMenuBar(false);
}

void TMainMenu::Insert(int index, TMenuItem* item) {
  if (!item || items_.contains(item)) return;
  items_.insert(qBound(0, index, Count()), item);
  // A destroyed item is dropped from the list so later rebuilds and AllItems do not reach it.
  connect(item, &QObject::destroyed, this, [this, item] {
    items_.removeOne(item);
  });
  Rebuild();
}

void TMainMenu::Remove(TMenuItem* item) {
  if (items_.removeOne(item)) Rebuild();
}

void TMainMenu::Rebuild() {
  clear();
  for (TMenuItem* item : items_) addAction(item);
}

QList<TMenuItem*> TMainMenu::AllItems() const {
  QList<TMenuItem*> out;
  // Depth first: an item, then each of its items, recursively.
  std::function<void(TMenuItem*)> walk = [&](TMenuItem* item) {
    out.append(item);
    for (int i = 0; i < item->Count(); ++i) walk(item->Items(i));
  };
  for (TMenuItem* item : items_) walk(item);
  return out;
}

}  // namespace vantor
