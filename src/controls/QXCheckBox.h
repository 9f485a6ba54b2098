// TQXCheckBox: the system check box with its caption painted by the control
// itself, in its own font, over a patch of the control's colour; so a
// caption in a large or foreign font sits where the dialog's designer put
// it whatever the style would do. The placement rules (box width by font
// size, and the corrections for a box at the right) are shared with the
// radio button.
#pragma once

#include "platform/ui/Colors.h"

#include <QCheckBox>
#include <QPoint>
#include <QRect>
#include <QString>

namespace vantor {

// The width the system's box takes before a caption, by font size in points.
int QxBoxWidth(int pointSize);
// The font's size in points, also for a font given in pixels.
int QxPointSize(const QFont& font);
// Caption length as the dialog's placement rule counts it: two for a
// character outside ASCII (a double-byte character of the code page).
int QxCaptionLength(const QString& caption);

class TQXCheckBox : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
  Q_PROPERTY(TCheckBoxState State READ State WRITE SetState)
  Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
  Q_PROPERTY(TLeftRight Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(int Color READ Color WRITE SetColor)

public:
  enum TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };
  Q_ENUM(TCheckBoxState)
  enum TLeftRight { taLeftJustify = 0, taRightJustify = 1 };
  Q_ENUM(TLeftRight)

  explicit TQXCheckBox(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  TCheckBoxState State() const { return TCheckBoxState(int(checkState())); }
  void SetState(TCheckBoxState state) { setCheckState(Qt::CheckState(int(state))); }
  bool AllowGrayed() const { return isTristate(); }
  void SetAllowGrayed(bool allow) { setTristate(allow); }
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight alignment);
  int Color() const { return color_; }
  void SetColor(int color);

  // Where the caption's text goes in the client area, and the patch of
  // control colour painted under it (4 pixels larger on every side).
  QRect CaptionRect() const;
  QRect CaptionBackRect() const { return CaptionRect().adjusted(-4, -4, 4, 4); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QRect LeftJustifiedRect(int pointSize, int textWidth, int textHeight) const;

  TLeftRight alignment_ = taRightJustify;
  int color_ = clBtnFace;
};

}  // namespace vantor
