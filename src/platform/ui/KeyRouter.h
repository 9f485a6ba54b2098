// TKeyRouter: the one place where a form's menu shortcuts are decided. The
// form asks it with every key before its own key handler runs: the key
// belongs to a menu item whose shortcut it is, when that item and every item
// above it are enabled; the item is clicked and the key is used up. A key
// whose item is disabled goes on to the form's handler and the controls, as
// it would with no menu at all.
//
// As in the library, the drop-downs above a matching item are clicked first
// (their OnClick, the handler that runs when the menu opens), so a handler
// that enables items just before they are seen decides for the key too.
#pragma once

#include "platform/ui/KeyCodes.h"
#include "platform/ui/ShortCut.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vantor {

class TMenuItem;

class TKeyRouter : public QObject {
  Q_OBJECT

public:
  // The form whose menu items (its descendants) are routed.
  explicit TKeyRouter(QWidget* form);

  // True when a menu item took the key (and clicked).
  bool Route(TKeyCode key, TShiftState shift);
  // The item whose shortcut it is, enabled or not; null when none.
  TMenuItem* FindItem(TShortCut shortCut) const;

private:
  QPointer<QWidget> form_;
};

}  // namespace vantor
