// Disabled glyphs: outline mask, then the embossed drawing on the face.
#include "platform/ui/DisabledGlyph.h"

#include <QPainter>
#include <QPalette>
#include <QVector>

namespace vantor {

namespace {

QRgb Rgb(QRgb pixel) { return pixel & 0x00FFFFFFu; }

bool IsDark(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 384; }

// The outline of the glyph: true for every pixel drawn black into the mask.
QVector<bool> OutlineMask(const QImage& image, QRgb transparent) {
  const int w = image.width();
  const int h = image.height();
  QVector<bool> mask(qsizetype(w) * h, false);
  auto isTransparent = [&](int x, int y) {
    return Rgb(image.pixel(qBound(0, x, w - 1), qBound(0, y, h - 1))) == transparent;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb pixel = Rgb(image.pixel(x, y));
      if (pixel == transparent)
        continue;
      const bool edge = isTransparent(x, y - 1) || isTransparent(x, y + 1) || isTransparent(x - 1, y) ||
                        isTransparent(x + 1, y);
      mask[qsizetype(y) * w + x] = IsDark(pixel) || edge;
    }
  }
  return mask;
}

}  // namespace

TGlyphColors TGlyphColors::FromPalette(const QPalette& palette) {
  return {palette.color(QPalette::Button), palette.color(QPalette::Light), palette.color(QPalette::Dark)};
}

QColor GlyphTransparentColor(const QImage& glyph) {
  if (glyph.isNull())
    return {};
  return QColor(Rgb(glyph.pixel(0, glyph.height() - 1)));
}

QImage DisabledGlyphImage(const QImage& glyph, const QColor& transparent, const TGlyphColors& colors) {
  if (glyph.isNull())
    return {};
  const QImage source = glyph.convertToFormat(QImage::Format_RGB32);
  const int w = source.width();
  const int h = source.height();
  const QVector<bool> mask = OutlineMask(source, Rgb(transparent.rgb()));
  QImage result(w, h, QImage::Format_RGB32);
  result.fill(colors.Face.rgb());
  // The highlight copy one pixel right and down first, then the shadow copy
  // in place over it: where both fall, the shadow wins.
  for (int y = 0; y + 1 < h; ++y)
    for (int x = 0; x + 1 < w; ++x)
      if (mask[qsizetype(y) * w + x])
        result.setPixel(x + 1, y + 1, colors.Highlight.rgb());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[qsizetype(y) * w + x])
        result.setPixel(x, y, colors.Shadow.rgb());
  return result;
}

QImage GlyphWithDisabledImage(const QImage& glyph, const QColor& transparent, const TGlyphColors& colors) {
  if (glyph.isNull())
    return {};
  QImage both(glyph.width() * 2, glyph.height(), QImage::Format_RGB32);
  both.fill(transparent.rgb());
  QPainter painter(&both);
  painter.drawImage(0, 0, glyph.convertToFormat(QImage::Format_RGB32));
  painter.drawImage(glyph.width(), 0, DisabledGlyphImage(glyph, transparent, colors));
  return both;
}

}  // namespace vantor
