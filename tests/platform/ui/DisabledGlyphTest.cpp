// Disabled glyphs on small hand-drawn bitmaps, checked pixel by pixel.
#include "platform/ui/DisabledGlyph.h"

#include <QPalette>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

const QRgb kTransparent = qRgb(255, 0, 255);
const QRgb kLight = qRgb(200, 200, 200);
const QRgb kDark = qRgb(100, 100, 100);  // 300 < 384
const TGlyphColors kColors{QColor(192, 192, 192), QColor(255, 255, 255), QColor(128, 128, 128)};
const QRgb F = qRgb(192, 192, 192);  // face
const QRgb H = qRgb(255, 255, 255);  // highlight
const QRgb S = qRgb(128, 128, 128);  // shadow

QImage Image(int w, int h, QRgb fill) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

struct TPixel {
  int X, Y;
  QRgb Expected;
};

void ExpectPixels(const QImage& image, std::initializer_list<TPixel> pixels) {
  for (const TPixel& p : pixels)
    EXPECT_EQ(image.pixel(p.X, p.Y) & 0xFFFFFF, p.Expected & 0xFFFFFF) << "pixel " << p.X << "," << p.Y;
}

TEST(DisabledGlyphTest, OutlineEmbossedOnTheFace) {
  // A light 5x5 square at 1..5 with one dark pixel inside at (2,2); a light
  // pixel inside touches no transparent pixel and stays out of the outline.
  QImage glyph = Image(7, 7, kTransparent);
  for (int y = 1; y <= 5; ++y)
    for (int x = 1; x <= 5; ++x)
      glyph.setPixel(x, y, kLight);
  glyph.setPixel(2, 2, kDark);
  ASSERT_EQ(GlyphTransparentColor(glyph).rgb() & 0xFFFFFF, kTransparent & 0xFFFFFF);

  const QImage disabled = DisabledGlyphImage(glyph, QColor(kTransparent), kColors);
  ASSERT_EQ(disabled.size(), glyph.size());
  ExpectPixels(disabled, {
      {0, 0, F}, {6, 0, F}, {0, 6, F},  // transparent corners become face
      {1, 1, S}, {5, 1, S}, {1, 5, S},  // outline in shadow
      {5, 5, S}, {3, 1, S}, {1, 3, S},
      {2, 2, S},                        // dark pixel inside
      {3, 3, H},                        // highlight of (2,2), one pixel right and down
      {2, 3, H}, {3, 2, H},             // highlight of the outline's top and left edge
      {4, 4, F}, {3, 4, F}, {4, 3, F},  // light inside, no outline up and left of it
      {6, 6, H}, {6, 2, H}, {2, 6, H},  // highlight of the outline's right and bottom edge
      {6, 1, F}, {1, 6, F},             // beside the first row and column: no highlight
  });
}

TEST(DisabledGlyphTest, EdgesAreClampedNotTransparent) {
  // All light but the bottom-left pixel: only its two neighbours are
  // outline; a pixel at the image's border is no outline for that alone.
  QImage glyph = Image(3, 3, kLight);
  glyph.setPixel(0, 2, kTransparent);
  const QImage disabled = DisabledGlyphImage(glyph, GlyphTransparentColor(glyph), kColors);
  ExpectPixels(disabled, {
      {0, 0, F}, {1, 0, F}, {2, 0, F},
      {0, 1, S}, {1, 1, F}, {2, 1, F},
      {0, 2, F}, {1, 2, S}, {2, 2, F},  // the highlight of (0,1) falls under the shadow of (1,2)
  });
}

TEST(DisabledGlyphTest, AllTransparentGlyphGivesAllFace) {
  const QImage glyph = Image(4, 3, kTransparent);
  const QImage disabled = DisabledGlyphImage(glyph, GlyphTransparentColor(glyph), kColors);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(disabled.pixel(x, y) & 0xFFFFFF, F & 0xFFFFFF) << x << "," << y;
}

TEST(DisabledGlyphTest, TwoImageGlyphHoldsSourceThenDisabled) {
  QImage glyph = Image(3, 2, kTransparent);
  glyph.setPixel(1, 0, kDark);
  const QImage both = GlyphWithDisabledImage(glyph, QColor(kTransparent), kColors);
  const QImage disabled = DisabledGlyphImage(glyph, QColor(kTransparent), kColors);
  ASSERT_EQ(both.width(), 6);
  ASSERT_EQ(both.height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(both.pixel(x, y) & 0xFFFFFF, glyph.pixel(x, y) & 0xFFFFFF) << x << "," << y;
      EXPECT_EQ(both.pixel(x + 3, y) & 0xFFFFFF, disabled.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    }
  ExpectPixels(disabled, {{1, 0, S}, {2, 1, H}, {0, 0, F}});
  EXPECT_TRUE(GlyphWithDisabledImage(QImage(), QColor(kTransparent), kColors).isNull());
}

TEST(DisabledGlyphTest, PaletteColoursAreTheButtonColours) {
  QPalette palette;
  palette.setColor(QPalette::Button, QColor(1, 2, 3));
  palette.setColor(QPalette::Light, QColor(4, 5, 6));
  palette.setColor(QPalette::Dark, QColor(7, 8, 9));
  const TGlyphColors colors = TGlyphColors::FromPalette(palette);
  EXPECT_EQ(colors.Face, QColor(1, 2, 3));
  EXPECT_EQ(colors.Highlight, QColor(4, 5, 6));
  EXPECT_EQ(colors.Shadow, QColor(7, 8, 9));
}

}  // namespace
