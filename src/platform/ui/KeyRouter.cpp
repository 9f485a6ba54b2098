/*
 * Finds the form's menu item for a key, runs the OnClick of each drop-down above it from the top,
 * then clicks the item if the whole chain is still enabled.
 */
#include "platform/ui/KeyRouter.h"

#include "platform/ui/EventGuard.h"
#include "platform/ui/MenuItem.h"

#include <QList>
#include <QWidget>

namespace vantor {

TKeyRouter::TKeyRouter(QWidget* form) : QObject(form), form_(form) { setObjectName(QString()); }

// Searches every descendant menu item of the form; the first non-separator with this shortcut
// wins, enabled or not.
TMenuItem* TKeyRouter::FindItem(TShortCut shortCut) const {
  if (!form_ || shortCut == scNone) return nullptr;
  for (TMenuItem* item : form_->findChildren<TMenuItem*>())
    if (item->ShortCut() == shortCut && !item->IsLine()) return item;
  return nullptr;
}

bool TKeyRouter::Route(TKeyCode key, TShiftState shift) {
  QPointer<TMenuItem> item = FindItem(ShortCut(key, shift));
  if (!item) return false;
  QList<QPointer<TMenuItem>> above;
  // Prepending puts the outermost drop-down first, so its handler runs before those nested in it.
  for (TMenuItem* p = item->Parent(); p; p = p->Parent()) above.prepend(p);
  for (const QPointer<TMenuItem>& p : above)
    if (p) RunGuarded([&] { p->OnClick(p.data()); });
  // A parent's handler may have deleted or disabled the item; the guarded pointer turns deletion
  // into null.
  if (!item || !item->EnabledInChain()) return false;
  item->Click();
  return true;
}

}  // namespace vantor
