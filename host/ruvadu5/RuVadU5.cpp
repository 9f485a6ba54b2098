// Glyphs are drawn from their SVG source at the asked size, so one drawing
// serves small and large buttons alike.
#include "ruvadu5/RuVadU5.h"

#include <QPainter>
#include <QSvgRenderer>

#include "ruvadu5/GlyphCatalogue.h"

namespace vantor {

int GetMaxBmpID() { return GlyphCount(); }

QImage LoadBmp(int id, int size) {
  const TGlyphEntry entry = GlyphEntry(id);
  if (entry.Id == 0 || size < 1) return QImage();
  QSvgRenderer renderer(QStringLiteral(":/ruvadu5/glyphs/%1.svg").arg(entry.Name));
  if (!renderer.isValid()) return QImage();
  QImage image(size * entry.Images, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(image.rect()));
  return image;
}

bool LoadBmp(QImage& bitmap, int id, int size) {
  QImage image = LoadBmp(id, size);
  if (image.isNull()) return false;
  bitmap = std::move(image);
  return true;
}

bool LoadBmp(QPixmap& bitmap, int id, int size) {
  const QImage image = LoadBmp(id, size);
  if (image.isNull()) return false;
  bitmap = QPixmap::fromImage(image);
  return true;
}

}  // namespace vantor
