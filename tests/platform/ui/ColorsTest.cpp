// Colour values: BGR integers both ways, system colours through the palette
// given and through the fixed table where the palette has no role.
#include <gtest/gtest.h>

#include <QPalette>

#include "platform/ui/Colors.h"

namespace vantor::test {
namespace {

// Each integer packs blue in the high byte, green in the middle and red in the low byte: 15532027
// = 236*65536 + 255*256 + 251, which gives R 251, G 255, B 236. All three conversions must agree
// on that layout.
TEST(ColorsTest, PlainColoursAreBlueGreenRedIntegers) {
  struct TCase {
    TColor Color;
    int R, G, B;
  };
  const TCase cases[] = {
      {15532027, 251, 255, 236}, {15202766, 206, 249, 231}, {15916215, 183, 220, 242},
      {clRed, 255, 0, 0},        {clGreen, 0, 128, 0},      {clSilver, 192, 192, 192},
      {clBlack, 0, 0, 0},        {clWhite, 255, 255, 255},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Color);
    // An empty palette is enough here, because plain colours never consult it.
    const QColor q = ColorToQColor(c.Color, QPalette());
    EXPECT_EQ(q, QColor(c.R, c.G, c.B));
    // The way back must give the very same constant, so the conversion loses nothing for opaque
    // plain colours.
    EXPECT_EQ(QColorToColor(q), c.Color);
    EXPECT_EQ(RGBToColor(c.R, c.G, c.B), c.Color);
  }
}

TEST(ColorsTest, SystemColoursAreTheNegativeConstantsOfTheColourTable) {
  // System colours have the top bit set, so as a signed TColor they are below zero. clNone is
  // special too, but it is not counted as a system colour.
  EXPECT_EQ(quint32(clWindow), 0x80000005u);
  EXPECT_EQ(quint32(clBtnFace), 0x8000000Fu);
  EXPECT_EQ(quint32(clHighlight), 0x8000000Du);
  EXPECT_LT(clActiveCaption, 0);
  EXPECT_TRUE(IsSystemColor(clInfoBk));
  EXPECT_FALSE(IsSystemColor(clWhite));
  EXPECT_FALSE(IsSystemColor(clNone));
}

// Most roles are set in the Active group only. clGrayText is the exception: it is read from the
// Disabled group's Text role, so each constant picks its own group as well as its own role.
TEST(ColorsTest, SystemColoursFollowThePaletteRoles) {
  QPalette pal;
  pal.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
  pal.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
  pal.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
  pal.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 11, 12));
  pal.setColor(QPalette::Active, QPalette::HighlightedText, QColor(13, 14, 15));
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(16, 17, 18));
  pal.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(19, 20, 21));
  struct TCase {
    TColor Color;
    QColor Expected;
  };
  const TCase cases[] = {
      {clWindow, QColor(1, 2, 3)},         {clWindowText, QColor(4, 5, 6)},
      {clBtnFace, QColor(7, 8, 9)},        {clHighlight, QColor(10, 11, 12)},
      {clHighlightText, QColor(13, 14, 15)}, {clGrayText, QColor(16, 17, 18)},
      {clInfoBk, QColor(19, 20, 21)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(quint32(c.Color));
    EXPECT_EQ(ColorToQColor(c.Color, pal), c.Expected);
  }
  // ColorToRGB resolves a system colour to a plain integer through the palette and returns a plain
  // colour as it is.
  EXPECT_EQ(ColorToRGB(clWindow, pal), RGBToColor(1, 2, 3));
  EXPECT_EQ(ColorToRGB(clRed, pal), clRed);
}

// The two palettes are built from very different button colours. Equal results show that these
// constants never go through the palette.
TEST(ColorsTest, CaptionColoursComeFromTheFixedTableWhateverThePalette) {
  QPalette dark(QColor(20, 20, 20));
  QPalette light(QColor(240, 240, 240));
  for (TColor c : {clActiveCaption, clInactiveCaption, clCaptionText, clInactiveCaptionText,
                   clGradientActiveCaption}) {
    SCOPED_TRACE(quint32(c));
    EXPECT_EQ(ColorToQColor(c, dark), ColorToQColor(c, light));
  }
  // Active and inactive captions are told apart, and caption text reads on them.
  EXPECT_NE(ColorToQColor(clActiveCaption, dark), ColorToQColor(clInactiveCaption, dark));
  EXPECT_EQ(ColorToQColor(clCaptionText, dark), QColor(Qt::white));
}

// clNone becomes a fully transparent colour, and clDefault resolves to the Active Base role.
TEST(ColorsTest, NoneIsTransparentAndDefaultIsTheBase) {
  QPalette pal;
  pal.setColor(QPalette::Active, QPalette::Base, QColor(9, 9, 9));
  EXPECT_EQ(ColorToQColor(clNone, pal).alpha(), 0);
  EXPECT_EQ(ColorToQColor(clDefault, pal), QColor(9, 9, 9));
}

}  // namespace
}  // namespace vantor::test
