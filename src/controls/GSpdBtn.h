// TGSpeedButton: a flat-capable tool button whose picture is a numbered
// glyph of the suite's shared glyph library, so a form stores one number
// instead of a bitmap. While no picture is loaded the number itself shows as
// the caption, which makes a wrong number visible on the form.
//
// A picture may be a strip of square images side by side: the first is the
// normal image, the second the disabled one.
#pragma once

#include "platform/db/DBEvents.h"

#include <QPixmap>
#include <QString>
#include <QToolButton>

namespace vantor {

class TGSpeedButton : public QToolButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
  Q_PROPERTY(int HintIndex READ HintIndex WRITE SetHintIndex)
  Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
  Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)

public:
  explicit TGSpeedButton(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
  int GlyphIndex() const { return glyphIndex_; }
  // Loads glyph n of the library; 0 or a number beyond the library clears
  // the picture and leaves the number as the caption. A loader failure is
  // shown in an error box and leaves the picture as it was.
  void SetGlyphIndex(int index);
  // Kept for stored layouts; the button itself does nothing with it.
  int HintIndex() const { return hintIndex_; }
  void SetHintIndex(int index) { hintIndex_ = index; }
  QPixmap Glyph() const { return glyph_; }
  // A picture whose width is a whole multiple of its height is taken as a
  // strip of that many square images.
  void SetGlyph(const QPixmap& glyph);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  bool Flat() const { return autoRaise(); }
  void SetFlat(bool flat) { setAutoRaise(flat); }

  // Fires on a click, before anything a descendant does with it.
  TEvent<void(QObject* sender)> OnClick{QStringLiteral("OnClick")};

protected:
  // Loads library picture n into the glyph; false when the library has none.
  virtual bool LoadGlyphPicture(QPixmap& picture, int index);
  // A descendant's own reaction to a click, after OnClick.
  virtual void Click();
  void changeEvent(QEvent* event) override;

private:
  void ShowGlyph();
  void ClearGlyph();

  int glyphIndex_ = 0;
  int hintIndex_ = 0;
  int numGlyphs_ = 1;
  QPixmap glyph_;
};

// The error text shown when the glyph library fails.
inline const QString kBmpLoadError = QStringLiteral("读取 BMP 发生错误");

}  // namespace vantor
