// TMenuItem: a menu command of the component library over a QAction. The
// item is a component of its form (objectName is its name) and publishes the
// library's names, so language files and the rights lists reach it: Caption
// (with "&" before the access key; "-" makes a separator), ShortCut (the
// library's key code), Hint, Checked, Enabled, Visible and ImageIndex.
//
// An item with items of its own is a drop-down: it carries a QMenu that is
// filled from its items and rebuilt when items are added or removed at run
// time. Its OnClick runs when the drop-down opens, as the library's does, so
// a handler can enable the items just before they are seen.
//
// Shortcuts are not left to Qt's shortcut map, which would fire them before
// the form saw the key whatever the item's state: the form's TKeyRouter
// decides (see KeyRouter.h). The shortcut set on the action only shows in the
// menu.
#pragma once

#include "platform/db/DBEvents.h"
#include "platform/ui/ShortCut.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>

class QMenu;

namespace vantor {

using TMenuNotifyEvent = TEvent<void(QObject* sender)>;

class TMenuItem : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ShortCut READ ShortCutValue WRITE SetShortCutValue)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
  explicit TMenuItem(QObject* owner = nullptr, const QString& name = QString(), const QString& caption = QString(),
                     TShortCut shortCut = scNone);
  ~TMenuItem() override;

  TMenuNotifyEvent OnClick{QStringLiteral("OnClick")};

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  int ShortCutValue() const { return shortCut_; }
  void SetShortCutValue(int value) { SetShortCut(TShortCut(value)); }
  QString Hint() const { return statusTip(); }
  void SetHint(const QString& hint) { setStatusTip(hint); }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool enabled) { setEnabled(enabled); }
  bool Visible() const { return isVisible(); }
  void SetVisible(bool visible) { setVisible(visible); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index) { imageIndex_ = index; }
  bool IsLine() const { return caption_ == QLatin1String("-"); }

  // --- the items of a drop-down ---
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(int index, TMenuItem* item);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* item);
  int IndexOf(const TMenuItem* item) const { return int(items_.indexOf(const_cast<TMenuItem*>(item))); }
  QMenu* SubMenu() const { return menu_; }

  // Runs OnClick under the event guard; nothing when the item is disabled.
  // False when it did not run or raised.
  bool Click();
  // Enabled here and in every item above.
  bool EnabledInChain() const;

private:
  void EnsureMenu();
  void RebuildMenu();
  void Triggered();

  QString caption_;
  TShortCut shortCut_ = scNone;
  bool checked_ = false;
  int imageIndex_ = -1;
  QList<TMenuItem*> items_;
  QPointer<TMenuItem> parent_;
  QMenu* menu_ = nullptr;
};

}  // namespace vantor
