// TToolBar and TToolButton: the library's tool bar over a row of
// QToolButtons. A button is a component of its form under its own name and
// publishes Caption, Hint, Enabled, Visible, ImageIndex, Style (a separator
// is a button of style tbsSeparator), Down and its drop-down menu; OnClick
// runs under the event guard and only while the button is enabled.
//
// The bar lays its buttons out left to right at ButtonWidth x ButtonHeight;
// hidden buttons take no room. Images come from the bar's image list, given
// as a list of icons indexed like the library's.
#pragma once

#include "platform/db/DBEvents.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;

namespace vantor {

class TMenuItem;
class TToolBar;

enum TToolButtonStyle { tbsButton = 0, tbsCheck = 1, tbsDropDown = 2, tbsSeparator = 3, tbsDivider = 4 };

class TToolButton : public QToolButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(int Style READ Style WRITE SetStyle)
  Q_PROPERTY(bool Down READ Down WRITE SetDown)

public:
  explicit TToolButton(TToolBar* bar, const QString& name = QString(), int style = tbsButton);

  TEvent<void(QObject* sender)> OnClick{QStringLiteral("OnClick")};

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool enabled) { setEnabled(enabled); }
  // The button's own flag, not whether its window shows.
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int Style() const { return style_; }
  void SetStyle(int style);
  bool Down() const { return isChecked(); }
  void SetDown(bool down);
  // The menu the drop-down arrow opens (not owned).
  void SetDropdownMenu(TMenuItem* item);
  TMenuItem* DropdownMenu() const;

  bool IsSeparator() const { return style_ == tbsSeparator || style_ == tbsDivider; }
  // Runs OnClick under the guard; false when disabled, a separator, or it raised.
  bool Click();
  TToolBar* ToolBar() const { return bar_; }

private:
  TToolBar* bar_;
  QString caption_;
  int imageIndex_ = -1;
  int style_ = tbsButton;
  QPointer<TMenuItem> dropdown_;
};

class TToolBar : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
  Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
  Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
  explicit TToolBar(QWidget* parent = nullptr, const QString& name = QString());

  // Appends a button of the bar (the bar is its parent and it is laid out last).
  TToolButton* AddButton(const QString& name, const QString& hint, int imageIndex, int style = tbsButton);
  // Puts a new button at that place among the buttons (at the end when out of range).
  TToolButton* InsertButton(int index, const QString& name, const QString& hint, int imageIndex,
                            int style = tbsButton);
  int IndexOf(const TToolButton* button) const { return int(buttons_.indexOf(const_cast<TToolButton*>(button))); }
  int ButtonCount() const { return int(buttons_.size()); }
  TToolButton* Buttons(int index) const;

  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int width);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int height);
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }

  // The image list: icon n is image n.
  void SetImages(const QList<QIcon>& images);
  QIcon Image(int index) const { return index >= 0 && index < images_.size() ? images_.at(index) : QIcon(); }
  int ImageCount() const { return int(images_.size()); }
  QList<QIcon> Images() const { return images_; }
  QSize ImageSize() const { return imageSize_; }
  void SetImageSize(const QSize& size) { imageSize_ = size; }

private:
  void SizeButton(TToolButton* button) const;

  QHBoxLayout* layout_;
  QList<TToolButton*> buttons_;
  QList<QIcon> images_;
  QSize imageSize_{18, 18};
  bool flat_ = true;
  bool showHint_ = true;
  int buttonWidth_ = 25;
  int buttonHeight_ = 25;
};

}  // namespace vantor
