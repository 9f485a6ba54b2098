#include "controls/QXCheckBox.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vantor {

namespace {

struct TSizeRow {
  int UpTo;  // the row covers sizes up to this one
  int Value;
};

int Lookup(const TSizeRow* rows, int count, int pointSize, int above) {
  for (int i = 0; i < count; ++i)
    if (pointSize <= rows[i].UpTo) return rows[i].Value;
  return above;
}

// Corrections of the right edge and the top of a caption left of the box.
struct TCorrection {
  int Right;
  int Top;
};

TCorrection LeftJustifyCorrection(int pt) {
  if (pt == 12) return {14, -2};
  if (pt <= 15) return {0, 0};  // also 8 points and less: see LeftJustifiedRect
  if (pt <= 17) return {-10, -1};
  if (pt <= 23) return {0, -2};
  if (pt <= 29) return {-4, -4};
  if (pt <= 35) return {-6, -6};
  if (pt <= 41) return {-8, -8};
  if (pt <= 43) return {-10, -10};
  if (pt <= 60) return {-12, -12};
  if (pt <= 80) return {-20, -20};
  return {-25, -25};
}

}  // namespace

int QxBoxWidth(int pointSize) {
  static const TSizeRow rows[] = {{8, 17},  {15, 19}, {17, 20}, {23, 21}, {29, 23}, {35, 25},
                                  {41, 27}, {43, 29}, {60, 31}, {80, 39}};
  return Lookup(rows, int(std::size(rows)), pointSize, 44);
}

int QxPointSize(const QFont& font) {
  if (font.pointSize() > 0) return font.pointSize();
  return qRound(font.pixelSize() * 72.0 / 96.0);
}

int QxCaptionLength(const QString& caption) {
  int length = 0;
  for (const QChar c : caption) {
    if (c.isLowSurrogate()) continue;
    length += c.unicode() < 0x80 ? 1 : 2;
  }
  return length;
}

TQXCheckBox::TQXCheckBox(QWidget* parent) : QCheckBox(parent) { resize(97, 17); }

void TQXCheckBox::SetCaption(const QString& caption) {
  setText(caption);
  update();
}

void TQXCheckBox::SetAlignment(TLeftRight alignment) {
  alignment_ = alignment;
  update();
}

void TQXCheckBox::SetColor(int color) {
  color_ = color;
  update();
}

// The placement rule counts 6 pixels a character and has no row for fonts of
// 8 points and less, which would put the caption outside the control; those
// fonts take the small fonts' row and are kept inside the client area.
QRect TQXCheckBox::LeftJustifiedRect(int pt, int textWidth, int textHeight) const {
  const QRect client = rect();
  const TCorrection c = LeftJustifyCorrection(pt);
  int right = client.right() - (width() - 6 * QxCaptionLength(text())) + c.Right;
  int top = client.top() + (height() - 17) / 2 + 2 + c.Top;
  if (pt <= 8) {
    right = qBound(client.left() + textWidth - 1, right, client.right() - QxBoxWidth(pt));
    top = qBound(client.top(), top, qMax(client.top(), client.bottom() + 1 - textHeight));
  }
  return QRect(QPoint(right - textWidth + 1, top), QSize(textWidth, textHeight));
}

QRect TQXCheckBox::CaptionRect() const {
  const QFontMetrics fm(font());
  const QString shown = QString(text()).remove(QLatin1Char('&'));
  const int w = fm.horizontalAdvance(shown);
  const int h = fm.height();
  const int pt = QxPointSize(font());
  if (alignment_ == taLeftJustify) return LeftJustifiedRect(pt, w, h);
  const int top = pt == 9 ? 2 : 0;
  return QRect(rect().left() + QxBoxWidth(pt), top, w, h);
}

void TQXCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  if (alignment_ == taLeftJustify) option.direction = Qt::RightToLeft;
  painter.drawControl(QStyle::CE_CheckBox, option);
  const QRect caption = CaptionRect();
  painter.fillRect(CaptionBackRect(), ColorToQColor(color_, palette()));
  painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : ColorToQColor(clGrayText, palette()));
  painter.drawText(caption, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

void TQXCheckBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QCheckBox::changeEvent(event);
}

}  // namespace vantor
