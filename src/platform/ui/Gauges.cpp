/*
 * Every setter keeps MinValue <= Progress <= MaxValue and then calls Changed, which only asks for
 * a repaint through update(). paintEvent fills the background, then the done share of the inner
 * rectangle, then a frame in the palette's shadow colour and, when ShowText is on, the percentage
 * in two colours split at the edge of the fill.
 */
#include "platform/ui/Gauges.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>

namespace vantor {

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

// Raising the minimum past the maximum drags the maximum along: with 0..100, SetMinValue(150)
// becomes SetRange(150, 150) and Progress is clamped to 150.
void TGauge::SetMinValue(int value) { SetRange(value, std::max(value, max_)); }

void TGauge::SetMaxValue(int value) { SetRange(std::min(value, min_), value); }

void TGauge::SetRange(int minValue, int maxValue) {
  // SetRange asks for a repaint even when nothing changed; SetProgress does not.
  if (maxValue < minValue) maxValue = minValue;
  min_ = minValue;
  max_ = maxValue;
  progress_ = std::clamp(progress_, min_, max_);
  Changed();
}

void TGauge::SetProgress(int value) {
  const int clamped = std::clamp(value, min_, max_);
  // An unchanged value asks for no repaint.
  if (clamped == progress_) return;
  progress_ = clamped;
  Changed();
}

void TGauge::AddProgress(int delta) {
  // Summed in 64 bits so a step near the end of the int range cannot wrap.
  SetProgress(int(std::clamp<qint64>(qint64(progress_) + delta, min_, max_)));
}

void TGauge::SetForeColor(const QColor& color) {
  foreColor_ = color;
  Changed();
}

void TGauge::SetBackColor(const QColor& color) {
  backColor_ = color;
  Changed();
}

void TGauge::SetShowText(bool on) {
  showText_ = on;
  Changed();
}

// The result is truncated: with range 10..60 and Progress 35, (35 - 10) * 100 / 50 = 50. The
// 64-bit arithmetic keeps a span across the whole int range from overflowing.
int TGauge::PercentDone() const {
  const qint64 span = qint64(max_) - min_;
  if (span <= 0) return 0;
  return int((qint64(progress_) - min_) * 100 / span);
}

void TGauge::Changed() { update(); }

void TGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect();
  painter.fillRect(frame, backColor_);
  const qint64 span = qint64(max_) - min_;
  const QRect inner = frame.adjusted(1, 1, -1, -1);
  if (span > 0 && progress_ > min_) {
    // With an inner width of 98, a range of 0..100 and Progress 50, this gives 98 * 50 / 100 = 49
    // filled pixels.
    const int filled = int(qint64(inner.width()) * (qint64(progress_) - min_) / span);
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), foreColor_);
  }
  painter.setPen(palette().color(QPalette::Shadow));
  // The frame is drawn after the fill, so the fill never covers it.
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  if (!showText_) return;
  const QString text = QString::number(PercentDone()) + QLatin1Char('%');
  // The text is drawn twice, clipped to each part of the bar, so it stays
  // readable where it crosses from the filled part into the empty one.
  const int split = span > 0 ? inner.left() + int(qint64(inner.width()) * (qint64(progress_) - min_) / span) : inner.left();
  painter.save();
  painter.setClipRect(QRect(inner.left(), inner.top(), split - inner.left(), inner.height()));
  painter.setPen(backColor_);
  painter.drawText(frame, Qt::AlignCenter, text);
  painter.restore();
  painter.setClipRect(QRect(split, inner.top(), inner.right() - split + 1, inner.height()));
  painter.setPen(foreColor_);
  painter.drawText(frame, Qt::AlignCenter, text);
}

}  // namespace vantor
