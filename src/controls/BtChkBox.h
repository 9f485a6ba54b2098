// TBitCheckBox: a check box painted from bitmaps, one per state (checked,
// unchecked, grayed). A bitmap may hold several glyphs side by side; the
// first is the normal one and, when there are exactly two, the second is
// used while the control is disabled. A control given no bitmap for a state
// paints the module's own image of that state.
//
// Clicking, the space key and the caption's accelerator all go through
// Click (toggle, click event, focus), and toggling through the virtual
// Toggle, so a data-aware descendant can refuse the step.
#pragma once

#include "platform/ui/Colors.h"
#include "platform/db/DBEvents.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace vantor {

class TBitCheckBox : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(TCheckBoxState State READ State WRITE SetState)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
  Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
  Q_PROPERTY(TLeftRight Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(QPixmap CheckedGlyph READ CheckedGlyph WRITE SetCheckedGlyph)
  Q_PROPERTY(QPixmap UncheckedGlyph READ UncheckedGlyph WRITE SetUncheckedGlyph)
  Q_PROPERTY(QPixmap GrayedGlyph READ GrayedGlyph WRITE SetGrayedGlyph)
  Q_PROPERTY(int CheckedNumGlyphs READ CheckedNumGlyphs WRITE SetCheckedNumGlyphs)
  Q_PROPERTY(int UncheckedNumGlyphs READ UncheckedNumGlyphs WRITE SetUncheckedNumGlyphs)
  Q_PROPERTY(int GrayedNumGlyphs READ GrayedNumGlyphs WRITE SetGrayedNumGlyphs)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
  Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

public:
  enum TCheckBoxState { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };
  Q_ENUM(TCheckBoxState)
  enum TLeftRight { taLeftJustify = 0, taRightJustify = 1 };
  Q_ENUM(TLeftRight)

  explicit TBitCheckBox(QWidget* parent = nullptr);
  ~TBitCheckBox() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState state);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool allow) { allowGrayed_ = allow; }
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight alignment);
  int Color() const { return color_; }
  void SetColor(int color);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool on);
  bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
  void SetTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus); }

  // The bitmaps; a null pixmap puts back the module's image of the state.
  QPixmap CheckedGlyph() const { return glyphs_[cbChecked].Bitmap; }
  void SetCheckedGlyph(const QPixmap& bitmap) { SetGlyph(cbChecked, bitmap); }
  QPixmap UncheckedGlyph() const { return glyphs_[cbUnchecked].Bitmap; }
  void SetUncheckedGlyph(const QPixmap& bitmap) { SetGlyph(cbUnchecked, bitmap); }
  QPixmap GrayedGlyph() const { return glyphs_[cbGrayed].Bitmap; }
  void SetGrayedGlyph(const QPixmap& bitmap) { SetGlyph(cbGrayed, bitmap); }
  int CheckedNumGlyphs() const { return glyphs_[cbChecked].NumGlyphs; }
  void SetCheckedNumGlyphs(int n) { SetNumGlyphs(cbChecked, n); }
  int UncheckedNumGlyphs() const { return glyphs_[cbUnchecked].NumGlyphs; }
  void SetUncheckedNumGlyphs(int n) { SetNumGlyphs(cbUnchecked, n); }
  int GrayedNumGlyphs() const { return glyphs_[cbGrayed].NumGlyphs; }
  void SetGrayedNumGlyphs(int n) { SetNumGlyphs(cbGrayed, n); }

  // The state step: unchecked -> grayed (AllowGrayed) or checked,
  // checked -> unchecked, grayed -> checked.
  virtual void Toggle();
  // Toggle, then OnClick, then the focus when the control can take it.
  virtual void Click();

  // The part of the state's bitmap painted now (normal or disabled glyph).
  QPixmap CurrentGlyph() const;
  // Where the glyph and the caption are painted in the client area.
  QRect GlyphRect() const;
  QRect CaptionRect() const;

  TEvent<void(QObject* sender)> OnClick{QStringLiteral("OnClick")};

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The focus rectangle comes and goes with the focus.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  QSize sizeHint() const override { return QSize(97, 17); }

private:
  struct TGlyph {
    QPixmap Bitmap;
    int NumGlyphs = 1;
  };
  void SetGlyph(TCheckBoxState state, const QPixmap& bitmap);
  void SetNumGlyphs(TCheckBoxState state, int n);
  void UpdateMnemonic();
  void PaintCaption(class QPainter& painter, const QRect& rect) const;

  QString caption_;
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TLeftRight alignment_ = taRightJustify;
  int color_ = clBtnFace;
  bool ctl3D_ = true;
  bool pressed_ = false;
  int shortcutId_ = 0;
  TGlyph glyphs_[3];
};

}  // namespace vantor
