// The glyph library: every number up to the highest loads a real picture of
// the right shape, the strip keeps its two images apart, and numbers without
// a picture give nothing and leave a caller's bitmap as it was.
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

#include "ruvadu5/RuVadU5.h"

namespace vantor::test {

namespace {

int OpaquePixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) ++n;
  return n;
}

// The most saturated opaque pixel of the area: a grey picture stays low.
int MaxSaturation(const QImage& image, const QRect& area) {
  int most = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = QColor::fromRgba(image.pixel(x, y));
      if (c.alpha() > 128) most = qMax(most, c.hsvSaturation());
    }
  return most;
}

}  // namespace

TEST(GlyphLibrary, EveryNumberUpToTheHighestIsADrawnPicture) {
  ASSERT_GE(GetMaxBmpID(), 61);
  for (int size : {16, 24}) {
    for (int id = 1; id <= GetMaxBmpID(); ++id) {
      SCOPED_TRACE(testing::Message() << "glyph " << id << " at " << size);
      const QImage image = LoadBmp(id, size);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.height(), size);
      EXPECT_EQ(image.width() % image.height(), 0);
      EXPECT_EQ(image.width(), id == 4 ? 2 * size : size);
      // Something is drawn, and not edge to edge: a button shows its face around it.
      const int opaque = OpaquePixels(image, QRect(0, 0, size, size));
      EXPECT_GT(opaque, size * size / 12);
      EXPECT_LT(opaque, size * size);
    }
  }
}

TEST(GlyphLibrary, NumbersTheFormsLoadHaveTheirOwnPictures) {
  // The lookup button, date picker, phrase picker, list tools and supplier
  // lookup must not share a drawing with each other or with any glyph.
  QSet<QByteArray> seen;
  for (int id = 1; id <= GetMaxBmpID(); ++id) {
    const QImage image = LoadBmp(id).convertToFormat(QImage::Format_ARGB32);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
        QCryptographicHash::Sha1);
    EXPECT_FALSE(seen.contains(digest)) << "glyph " << id << " repeats an earlier picture";
    seen.insert(digest);
  }
}

TEST(GlyphLibrary, TheStripHoldsAColouredAndAGreyImage) {
  const QImage strip = LoadBmp(4);
  ASSERT_EQ(strip.width(), 2 * strip.height());
  const int h = strip.height();
  const QRect normal(0, 0, h, h), disabled(h, 0, h, h);
  EXPECT_GT(OpaquePixels(strip, normal), 0);
  EXPECT_GT(OpaquePixels(strip, disabled), 0);
  EXPECT_GT(MaxSaturation(strip, normal), 100);
  EXPECT_LT(MaxSaturation(strip, disabled), 40);
}

TEST(GlyphLibrary, NumbersWithoutAPictureGiveNothing) {
  struct TCase {
    int Id;
    int Size;
  };
  const TCase cases[] = {{0, 16}, {-1, 16}, {GetMaxBmpID() + 1, 16}, {1000, 24}, {1, 0}, {8, -16}};
  const QImage before = LoadBmp(8);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "glyph " << c.Id << " at " << c.Size);
    EXPECT_TRUE(LoadBmp(c.Id, c.Size).isNull());
    QPixmap pixmap = QPixmap::fromImage(before);
    EXPECT_FALSE(LoadBmp(pixmap, c.Id, c.Size));
    EXPECT_EQ(pixmap.toImage().convertToFormat(before.format()), before);
    QImage image = before;
    EXPECT_FALSE(LoadBmp(image, c.Id, c.Size));
    EXPECT_EQ(image, before);
  }
}

TEST(GlyphLibrary, LoadingIntoABitmapReplacesItsPicture) {
  QPixmap pixmap(5, 7);
  pixmap.fill(Qt::red);
  ASSERT_TRUE(LoadBmp(pixmap, 61, 24));
  EXPECT_EQ(pixmap.size(), QSize(24, 24));
  EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
            LoadBmp(61, 24).convertToFormat(QImage::Format_ARGB32));
  QImage image;
  ASSERT_TRUE(LoadBmp(image, 4));
  EXPECT_EQ(image.size(), QSize(32, 16));
}

}  // namespace vantor::test
