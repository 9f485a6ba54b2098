/*
 * Paints a check box from one bitmap strip per state plus a caption, and turns mouse clicks, the
 * space key and the caption's accelerator into state changes. SetGlyph fills each state's strip,
 * falling back to a built-in resource, and derives its glyph count; CurrentGlyph and GlyphRect cut
 * the painted part from that strip. paintEvent draws the background, the caption, the focus frame
 * and the glyph in that order. Mouse and space run Click inside RunGuarded, while the accelerator
 * runs only Toggle. The caption, state and alignment setters skip the repaint when the value is
 * unchanged.
 */
#include "controls/BtChkBox.h"

#include "platform/ui/EventGuard.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace vantor {

namespace {

// Indexed by TCheckBoxState, so the order must stay unchecked, checked, grayed.
const char* const kResourceNames[3] = {":/controls/UNCHECKED.png", ":/controls/CHECKED.png", ":/controls/GRAYED.png"};

// The gap between the glyph and a caption that follows it.
constexpr int kCaptionGap = 4;

}  // namespace

TBitCheckBox::TBitCheckBox(QWidget* parent) : QWidget(parent) {
  resize(97, 17);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // SetGlyph with a null pixmap gives each state its resource image and a glyph count taken from
  // that image's shape.
  for (int s = cbUnchecked; s <= cbGrayed; ++s) SetGlyph(TCheckBoxState(s), QPixmap());
}

TBitCheckBox::~TBitCheckBox() = default;

void TBitCheckBox::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  UpdateMnemonic();
  update();
}

void TBitCheckBox::SetState(TCheckBoxState state) {
  if (state == state_) return;
  state_ = state;
  update();
}

void TBitCheckBox::SetAlignment(TLeftRight alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  update();
}

void TBitCheckBox::SetColor(int color) {
  color_ = color;
  update();
}

void TBitCheckBox::SetCtl3D(bool on) {
  ctl3D_ = on;
  update();
}

// A bitmap whose width is a whole multiple of its height is a strip of
// square glyphs, so its count follows from its shape.
void TBitCheckBox::SetGlyph(TCheckBoxState state, const QPixmap& bitmap) {
  TGlyph& g = glyphs_[state];
  g.Bitmap = bitmap.isNull() ? QPixmap(QString::fromLatin1(kResourceNames[state])) : bitmap;
  const int w = g.Bitmap.width(), h = g.Bitmap.height();
  // Other shapes keep the earlier count; a 32x16 strip gives 2 glyphs, while a 20x16 bitmap keeps
  // its count (1 at first).
  if (h > 0 && w >= h && w % h == 0) g.NumGlyphs = w / h;
  update();
}

void TBitCheckBox::SetNumGlyphs(TCheckBoxState state, int n) {
  // Values below 1 become 1; a later SetGlyph whose bitmap fits the strip rule overwrites this
  // count.
  glyphs_[state].NumGlyphs = qMax(1, n);
  update();
}

void TBitCheckBox::Toggle() {
  switch (state_) {
    // Grayed is reached only from unchecked and only with AllowGrayed; from grayed the step always
    // goes on to checked.
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TBitCheckBox::Click() {
  Toggle();
  if (OnClick.Assigned()) OnClick.Handler()(this);
  // The focus comes after OnClick, so a handler that disables or hides the control keeps it from
  // taking the focus.
  if (isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
}

QPixmap TBitCheckBox::CurrentGlyph() const {
  const TGlyph& g = glyphs_[state_];
  if (g.Bitmap.isNull()) return QPixmap();
  const int n = qMax(1, g.NumGlyphs);
  const int partWidth = g.Bitmap.width() / n;
  // The second glyph is used only while disabled and only with exactly two; a disabled 32x16 strip
  // paints the part from x 16, 16 wide.
  const int part = (!isEnabled() && n == 2) ? 1 : 0;
  return g.Bitmap.copy(part * partWidth, 0, partWidth, g.Bitmap.height());
}

QRect TBitCheckBox::GlyphRect() const {
  const TGlyph& g = glyphs_[state_];
  const int w = g.Bitmap.width() / qMax(1, g.NumGlyphs);
  const int h = g.Bitmap.height();
  // Right-justify puts the glyph at the left edge with the caption after it; left-justify puts the
  // glyph against the right edge. A 13-high glyph in a 17-high control sits at y 2.
  const int x = alignment_ == taRightJustify ? 0 : width() - w;
  return QRect(x, (height() - h) / 2, w, h);
}

QRect TBitCheckBox::CaptionRect() const {
  const QFontMetrics fm(font());
  // Ampersands are removed before measuring because the drawn text shows the mnemonic as an
  // underline, not as a character.
  const int w = fm.horizontalAdvance(QString(caption_).remove(QLatin1Char('&')));
  const int h = fm.height();
  // With the glyph at the left, a 13-wide glyph ends at x 12, so the caption starts at 12 + 1 + 4
  // = 17.
  const int x = alignment_ == taRightJustify ? GlyphRect().right() + 1 + kCaptionGap : 1;
  return QRect(x, (height() - h) / 2, w, h);
}

void TBitCheckBox::PaintCaption(QPainter& painter, const QRect& rect) const {
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
  if (isEnabled()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect, flags, caption_);
    return;
  }
  // Under Ctl3D, disabled text is drawn twice: a highlight copy one pixel down and right, then the
  // gray text over it.
  if (ctl3D_) {
    painter.setPen(ColorToQColor(clBtnHighlight, palette()));
    painter.drawText(rect.translated(1, 1), flags, caption_);
  }
  painter.setPen(ColorToQColor(clGrayText, palette()));
  painter.drawText(rect, flags, caption_);
}

void TBitCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ColorToQColor(color_, palette()));
  const QRect caption = CaptionRect();
  PaintCaption(painter, caption);
  // A dotted frame of its own: styles may leave focus frames out until the
  // keyboard is used, but a check box shows whether it has the focus.
  if (hasFocus()) {
    QPen dotted(palette().color(QPalette::WindowText), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    // The frame surrounds only the caption, not the glyph.
    painter.drawRect(caption.adjusted(-1, 0, 0, -1));
  }
  painter.drawPixmap(GlyphRect().topLeft(), CurrentGlyph());
}

void TBitCheckBox::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms a click; a release then has to happen inside the widget.
  pressed_ = event->button() == Qt::LeftButton;
  QWidget::mousePressEvent(event);
}

void TBitCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the widget clears the press without clicking, so dragging off the control
  // cancels.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) RunGuarded([this] { Click(); });
  QWidget::mouseReleaseEvent(event);
}

void TBitCheckBox::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is ignored, so holding space down clicks once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    RunGuarded([this] { Click(); });
    return;
  }
  QWidget::keyPressEvent(event);
}

void TBitCheckBox::UpdateMnemonic() {
  // The old shortcut is released first, so changing the caption leaves no stale accelerator; a
  // caption without a mnemonic grabs none.
  if (shortcutId_) releaseShortcut(shortcutId_);
  shortcutId_ = 0;
  const QKeySequence key = QKeySequence::mnemonic(caption_);
  if (!key.isEmpty()) shortcutId_ = grabShortcut(key);
}

bool TBitCheckBox::event(QEvent* event) {
  // The control's own shortcut is consumed even while it is disabled or hidden, so the base class
  // never sees it.
  if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->shortcutId() == shortcutId_) {
    if (isEnabled() && isVisible()) {
      setFocus(Qt::ShortcutFocusReason);
      // Only Toggle runs here, so the accelerator raises no OnClick.
      RunGuarded([this] { Toggle(); });
    }
    return true;
  }
  return QWidget::event(event);
}

void TBitCheckBox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TBitCheckBox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TBitCheckBox::changeEvent(QEvent* event) {
  switch (event->type()) {
    // The caption colour and the glyph part both depend on the enabled state, so it repaints.
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
      update();
      break;
    default: break;
  }
  QWidget::changeEvent(event);
}

}  // namespace vantor
