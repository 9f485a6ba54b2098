// TFCheckListBox: a list with a check mark painted on every line. The state
// of a line lives in its TCheck object, made the first time the line's
// state is read or set. The marks are drawn as small pictures (a ticked and
// an empty box, or an up and a down arrow) in the colours CheckStyle picks.
// A left press on a line's mark or the space key on the current line flips
// it and fires OnCheck with the line's index.
#pragma once

#include "platform/ui/Colors.h"
#include "platform/db/DBEvents.h"

#include <QListWidget>
#include <QObject>
#include <QRect>
#include <QStringList>

namespace vantor {

class TCheck : public QObject {
  Q_OBJECT
public:
  explicit TCheck(QObject* parent = nullptr) : QObject(parent) {}
  bool Checked = false;
};

class TFCheckListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int BarColor READ BarColor WRITE SetBarColor)
  Q_PROPERTY(int BoxSize READ BoxSize WRITE SetBoxSize)
  Q_PROPERTY(int CheckStyle READ CheckStyle WRITE SetCheckStyle)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
  Q_PROPERTY(int Color READ Color WRITE SetColor)

public:
  // The mark pictures of CheckStyle: a ticked and an empty box, an up and a
  // down arrow.
  enum TCheckMark { cmTickedBox, cmEmptyBox, cmUpArrow, cmDownArrow };

  explicit TFCheckListBox(QWidget* parent = nullptr);
  ~TFCheckListBox() override;

  QStringList Items() const;
  void SetItems(const QStringList& lines);
  int BarColor() const { return barColor_; }
  void SetBarColor(int color);
  int BoxSize() const { return boxSize_; }
  // Never more than the item height.
  void SetBoxSize(int size);
  int CheckStyle() const { return checkStyle_; }
  void SetCheckStyle(int style);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  int Color() const { return color_; }
  void SetColor(int color);

  // The line's TCheck, made when the line has none yet; null for an index
  // out of range.
  TCheck* Objects(int index);
  // Whether the line holds its TCheck already.
  bool HasObject(int index) const;
  bool GetChecked(int index);
  void SetChecked(int index, bool checked);
  void ToggleCheck(int index);

  // The area of a line's check mark, in viewport coordinates.
  QRect CheckRect(int index) const;
  // The mark and its colour drawn for a state under the current CheckStyle.
  TCheckMark MarkOf(bool checked) const;
  TColor MarkColorOf(bool checked) const;

  TEvent<void(QObject* sender, int index)> OnCheck{QStringLiteral("OnCheck")};

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  class TDelegate;
  friend class TDelegate;
  void Flip(int index);

  int barColor_ = clActiveCaption;
  int boxSize_ = 18;
  int checkStyle_ = 1;
  int itemHeight_ = 24;
  int color_ = clWindow;
};

}  // namespace vantor
