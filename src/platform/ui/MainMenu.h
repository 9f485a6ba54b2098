// TMainMenu: a form's menu bar over QMenuBar. Its items are the top-level
// TMenuItems (each a drop-down of its own); items may be added and removed
// at run time. OwnerDraw and Images are kept for the stored properties that
// name them; painting is Qt's.
#pragma once

#include "platform/ui/MenuItem.h"

#include <QList>
#include <QMenuBar>

namespace vantor {

class TMainMenu : public QMenuBar {
  Q_OBJECT
  Q_PROPERTY(bool OwnerDraw READ OwnerDraw WRITE SetOwnerDraw)

public:
  explicit TMainMenu(QWidget* parent = nullptr, const QString& name = QString());

  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return index >= 0 && index < items_.size() ? items_.at(index) : nullptr; }
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);
  // Every item of the menu, drop-downs before their items, in menu order.
  QList<TMenuItem*> AllItems() const;

  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool on) { ownerDraw_ = on; }

private:
  void Rebuild();

  QList<TMenuItem*> items_;
  bool ownerDraw_ = false;
};

}  // namespace vantor
