// Glyph buttons over the shared glyph library.
#include "controls/GSpdBtn.h"

#include "platform/ui/DialogHost.h"
#include "platform/ui/EventGuard.h"
#include "ruvadu5/RuVadU5.h"

#include <QEvent>
#include <QIcon>

namespace vantor {

TGSpeedButton::TGSpeedButton(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus from the edit it serves
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  // OnClick runs before the virtual Click, both inside Guarded.
  connect(this, &QToolButton::clicked, this, Guarded([this](bool) {
            OnClick(this);
            Click();
          }));
}

void TGSpeedButton::SetCaption(const QString& caption) {
  // ShowGlyph reruns because the button style depends on whether the caption is empty.
  setText(caption);
  ShowGlyph();
}

void TGSpeedButton::SetGlyphIndex(int index) {
  if (index == glyphIndex_)
    return;
  glyphIndex_ = index;
  // The number shows as the caption until a picture replaces it.
  setText(QString::number(index));
  if (index <= 0 || index > GetMaxBmpID()) {
    ClearGlyph();
    return;
  }
  try {
    QPixmap picture;
    if (!LoadGlyphPicture(picture, index) || picture.isNull() || picture.height() == 0) {
      // A failed load keeps the old glyph, now shown beside the number as caption.
      ShowGlyph();
      return;
    }
    setText(QString());
    glyph_ = picture;
    // A 32x16 picture counts as two images; at least one always.
    numGlyphs_ = qMax(1, picture.width() / picture.height());
    ShowGlyph();
  } catch (...) {
    ShowGlyph();
    MessageDlg(kBmpLoadError, mtError, {mbOK});
  }
}

bool TGSpeedButton::LoadGlyphPicture(QPixmap& picture, int index) { return LoadBmp(picture, index); }

void TGSpeedButton::SetGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  // A width that is not a multiple of the height leaves NumGlyphs as it was; 48x16 gives three.
  if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0)
    numGlyphs_ = glyph.width() / glyph.height();
  ShowGlyph();
}

void TGSpeedButton::SetNumGlyphs(int count) {
  numGlyphs_ = qMax(1, count);
  ShowGlyph();
}

void TGSpeedButton::Click() {}

void TGSpeedButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // Repainting on an enable change makes the disabled image show at once.
  if (event->type() == QEvent::EnabledChange)
    update();
}

void TGSpeedButton::ClearGlyph() {
  glyph_ = QPixmap();
  numGlyphs_ = 1;
  ShowGlyph();
}

// The strip's first image is the face; a second one, when present, is what a
// disabled button shows (otherwise Qt greys the face itself).
void TGSpeedButton::ShowGlyph() {
  if (glyph_.isNull()) {
    setIcon(QIcon());
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    return;
  }
  // Each image is width / NumGlyphs wide: 32 / 2 gives 16.
  const int w = glyph_.width() / numGlyphs_;
  QIcon icon;
  icon.addPixmap(glyph_.copy(0, 0, w, glyph_.height()), QIcon::Normal);
  if (numGlyphs_ >= 2)
    icon.addPixmap(glyph_.copy(w, 0, w, glyph_.height()), QIcon::Disabled);
  setIcon(icon);
  setIconSize(QSize(w, glyph_.height()));
  // Icon only while the caption is empty, otherwise text beside the icon.
  setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

}  // namespace vantor
