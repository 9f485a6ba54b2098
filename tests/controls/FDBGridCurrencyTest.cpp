// The money rendering: what each digit box holds is read back from the
// painted image by matching the ink of every box against the glyphs drawn
// alone, so a value that drew as zeros or in the wrong boxes fails; the
// separator lines are read by their colour. Also the grid cell path with a
// display text carrying thousands separators, narrow columns, the names
// list and the accepted ranges.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "FDBGridTestUtil.h"
#include "controls/FDBGridCurrency.h"
#include "platform/db/FieldTypes.h"
#include "platform/ui/Colors.h"

namespace vantor::test {
namespace {

// Default paper colour for ReadBoxes; the reference glyphs are drawn on the same colour, so their
// cropped ink can equal the cell's.
const QColor kBackground(Qt::white);

// The pixels of an image that differ from the background, cut to their box.
QImage Ink(const QImage& image, const QColor& background) {
  // The bounds start inverted so the first ink pixel sets all four; right stays -1, giving a null
  // image, only when nothing counted as ink.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // A pixel is ink when its summed channel distance from the background is 90 or more: grey
      // 200,200,200 on white differs by 165 and counts, while faint antialiasing does not.
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
              qAbs(c.blue() - background.blue()) < 90)
        continue;
      left = qMin(left, x), top = qMin(top, y), right = qMax(right, x), bottom = qMax(bottom, y);
    }
  if (right < 0) return {};
  // Cropping makes the comparison independent of where a glyph sits inside its box.
  return image.copy(left, top, right - left + 1, bottom - top + 1);
}

// Reads the characters of every box of a cell painted at `cell`: " " for
// an empty box, "?" for ink that matches no glyph.
QString ReadBoxes(const QImage& shot, const QRect& cell, const TCurrencyStyle& style, bool negative,
                  const QColor& background = kBackground) {
  const TCurrencyStyle::TBoxLayout lay = style.Layout(cell.width(), negative);
  // The references use whichever font the style picks: the negative font only for a negative value
  // with ShowNegativeFont on.
  const QFont font = negative && style.ShowNegativeFont() ? style.NegativeFont() : style.CurrencyFont();
  const QFontMetrics fm(font);
  QHash<QString, QImage> glyphs;
  for (QChar ch : QStringLiteral("0123456789-#¥")) {
    // Each reference is drawn alone, in an image a box wide plus 4 pixels, on the baseline one
    // pixel below the ascent so it is not clipped.
    QImage g(lay.BoxWidth + 4, cell.height(), QImage::Format_RGB32);
    g.fill(background);
    QPainter p(&g);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(1, fm.ascent() + 1), QString(ch));
    p.end();
    glyphs.insert(QString(ch), Ink(g, background));
  }
  QString out;
  for (int i = 0; i < lay.Boxes; ++i) {
    // Each box is cut at the left edge Layout gives it, over the full cell height, and its ink
    // must equal a reference pixel for pixel.
    const QImage ink = Ink(shot.copy(lay.BoxLeft(cell.left(), i), cell.top(), lay.BoxWidth, cell.height()), background);
    if (ink.isNull()) {
      out += QLatin1Char(' ');
      continue;
    }
    QString found = QStringLiteral("?");
    for (auto it = glyphs.constBegin(); it != glyphs.constEnd(); ++it)
      if (it.value() == ink) found = it.key();
    out += found;
  }
  return out;
}

// A standalone style with a 14-pixel font and FixColWidth off, so the box count stays at
// DigitalNumber whatever the cell width.
class FDBGridCurrencyTest : public ::testing::Test {
protected:
  FDBGridCurrencyTest() {
    QFont f;
    f.setPixelSize(14);
    style.SetCurrencyFont(f);
    style.SetEnabled(true);
    style.SetFixColWidth(false);
    style.SetColorUseGridCellColor(false);
    // Entries split on ';' with an optional '=decimals'; PRICE's 'x' is no number.
    style.SetCurrencyNames(QStringLiteral("AMOUNT;QTY=0;PRICE=x"));
  }
  // Paints a value into a cell of `boxes` boxes of 12 pixels and one-pixel lines.
  QImage Paint(double value, int decimals = 2, int boxes = 10) {
    // Ten 12-pixel boxes and nine one-pixel lines make a cell 129 pixels wide.
    cell = QRect(0, 0, boxes * 12 + (boxes - 1), 22);
    QImage img(cell.width(), cell.height(), QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    p.setPen(Qt::black);
    style.DrawCurrency(&p, cell, false, 0, decimals, value, QColor());
    return img;
  }
  // Samples the line to the left of `box` at mid-height, using the layout for the width alone.
  QColor LineBefore(const QImage& img, int box) const {
    const TCurrencyStyle::TBoxLayout lay = style.Layout(cell.width());
    return img.pixelColor(lay.LineLeft(cell.left(), box), cell.height() / 2);
  }

  TCurrencyStyle style;
  QRect cell;
};

TEST_F(FDBGridCurrencyTest, DigitsFillTheBoxesFromTheRightWithTheDecimalsLast) {
  struct TCase {
    double Value;
    int Decimals;
    const char* Boxes;
  };
  // 12345678901.00 needs 13 boxes but there are 10, so all show '#'; 0.125 at one decimal reads
  // 01.
  const TCase cases[] = {
      {1234567.89, 2, " 123456789"},
      {1234.5, 2, "    123450"},
      {0, 2, "       000"},
      {-42.07, 2, "     -4207"},
      {987654321, 0, " 987654321"},
      {12345678901.0, 2, "##########"},   // too long: every box "#"
      {0.125, 1, "        01"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    const QImage img = Paint(c.Value, c.Decimals);
    EXPECT_EQ(ReadBoxes(img, cell, style, c.Value < 0), QString::fromLatin1(c.Boxes));
  }
}

// For 1234567.89 the decimals start at box 8, and the groups 1|234|567 begin at boxes 2 and 5;
// every other line has the plain grid colour. The three colours equal the defaults
// DecimalSeparatorColor 255, KilobitSeparatorColor 32768 and GridLineColor 12632256 checked in the
// grid tests.
TEST_F(FDBGridCurrencyTest, LinesMarkTheDecimalPointInRedAndTheThousandsInGreen) {
  const QImage img = Paint(1234567.89);
  // Box 0 has no line before it.
  for (int box = 1; box < 10; ++box) {
    SCOPED_TRACE(box);
    const QColor expected = box == 8 ? QColor(Qt::red) : (box == 2 || box == 5) ? QColor(0, 128, 0) : QColor(192, 192, 192);
    EXPECT_EQ(LineBefore(img, box), expected);
  }
}

// With the sign hidden, -5 reads 500 with no '-' box, and the negative colour fills the cell, so
// the boxes are read against red.
TEST_F(FDBGridCurrencyTest, NegativeValuesWithoutTheSignOnTheNegativeColour) {
  style.SetShowNegativeSign(false);
  style.SetShowNegativeColor(true);
  const QImage img = Paint(-5);
  const QColor red(Qt::red);
  EXPECT_EQ(ReadBoxes(img, cell, style, true, red), QStringLiteral("       500"));
  EXPECT_EQ(img.pixelColor(3, 3), red);
}

TEST_F(FDBGridCurrencyTest, ZeroEmptyLeavesTheBoxesBlankButKeepsTheLines) {
  style.SetZeroEmpty(true);
  const QImage img = Paint(0);
  EXPECT_EQ(ReadBoxes(img, cell, style, false), QStringLiteral("          "));
  EXPECT_EQ(LineBefore(img, 8), QColor(Qt::red));
}

TEST_F(FDBGridCurrencyTest, TheSymbolSitsBeforeTheFirstDigitOrInTheFirstBox) {
  // The symbol is centred in its box rather than placed as a digit, so it
  // reads as ink that is no digit: "?".
  style.SetCurrencySymbol(QStringLiteral("¥"));
  // 1234.5 fills boxes 4 to 9, so the unaligned symbol takes box 3; aligned, it takes box 0.
  EXPECT_EQ(ReadBoxes(Paint(1234.5), cell, style, false), QStringLiteral("   ?123450"));
  style.SetCurrencySymbolAligned(true);
  EXPECT_EQ(ReadBoxes(Paint(1234.5), cell, style, false), QStringLiteral("?   123450"));
  style.SetCurrencySymbolAligned(false);
  // 123456789.5 overflows: the symbol keeps box 0 and the other nine boxes show '#'.
  EXPECT_EQ(ReadBoxes(Paint(123456789.5), cell, style, false), QStringLiteral("?#########"));
  // BoxTexts yields each box's text without painting.
  const QStringList texts = style.BoxTexts(10, 2, 1234.5);
  EXPECT_EQ(texts.at(3), QStringLiteral("¥"));
}

// With FixColWidth on, widths of 0, 1 and 3 pixels hold no box, and the cell only gets the passed
// background, checked where it has any width.
TEST_F(FDBGridCurrencyTest, ACellTooNarrowForOneBoxIsOnlyItsBackground) {
  style.SetFixColWidth(true);
  for (int width : {0, 1, 3}) {
    SCOPED_TRACE(width);
    QImage img(8, 20, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    style.DrawCurrency(&p, QRect(0, 0, width, 20), false, 0, 2, 1234.5, QColor(Qt::white));
    p.end();
    EXPECT_EQ(style.Layout(width).Boxes, 0);
    if (width > 0) EXPECT_EQ(img.pixelColor(0, 10), QColor(Qt::white));
  }
  style.SetFixColWidth(false);
  QImage img(8, 20, QImage::Format_RGB32);
  QPainter p(&img);
  // Painting into a layout of no boxes must still return normally.
  style.DrawCurrency(&p, QRect(0, 0, 5, 20), false, 0, 2, 1234.5, QColor(Qt::white));
  EXPECT_EQ(style.Layout(5).Boxes, 0) << "ten boxes do not fit in five pixels";
}

TEST_F(FDBGridCurrencyTest, BoxesFollowEachCellWidthWithoutChangingTheStyle) {
  style.SetFixColWidth(true);
  // A box is the advance of '0' plus one pixel and brings one line, so n times (box + 1) holds
  // exactly n boxes.
  const int box = QFontMetrics(style.CurrencyFont()).horizontalAdvance(QLatin1Char('0')) + 1;
  EXPECT_EQ(style.Layout(12 * (box + 1)).Boxes, 12);
  EXPECT_EQ(style.Layout(5 * (box + 1)).Boxes, 5);
  QImage img(400, 20, QImage::Format_RGB32);
  QPainter p(&img);
  // The per-width layout of this paint leaves DigitalNumber at 10.
  style.DrawCurrency(&p, QRect(0, 0, 300, 20), false, 0, 2, 1.0, QColor(Qt::white));
  EXPECT_EQ(style.DigitalNumber(), 10);
}

TEST_F(FDBGridCurrencyTest, NamesListTheMoneyFieldsWithTheirDecimals) {
  // Lookup ignores case; a name without a usable number takes 2 decimals, and an unlisted name
  // gives -1.
  EXPECT_EQ(style.DecimalsOf(QStringLiteral("AMOUNT")), 2);
  EXPECT_EQ(style.DecimalsOf(QStringLiteral("amount")), 2);
  EXPECT_EQ(style.DecimalsOf(QStringLiteral("QTY")), 0);
  EXPECT_EQ(style.DecimalsOf(QStringLiteral("PRICE")), 2) << "not a number: the default";
  EXPECT_EQ(style.DecimalsOf(QStringLiteral("NAME")), -1);
  QImage img(200, 20, QImage::Format_RGB32);
  img.fill(Qt::gray);
  QPainter p(&img);
  // The return value tells whether the style drew the cell: false, with the cell still grey, for
  // NAME, and true for QTY.
  EXPECT_FALSE(style.DrawCurrencyCell(&p, QRect(0, 0, 200, 20), QStringLiteral("NAME"), 5));
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::gray)) << "an unlisted field is left to the grid";
  EXPECT_TRUE(style.DrawCurrencyCell(&p, QRect(0, 0, 200, 20), QStringLiteral("QTY"), 5));
}

// A refused value leaves the old one in place: 19 boxes and 10 decimals are refused and 9 decimals
// are taken, after which 8 boxes can no longer hold the decimals.
TEST_F(FDBGridCurrencyTest, OutOfRangeSettingsAreIgnored) {
  style.SetDigitalNumber(19);
  EXPECT_EQ(style.DigitalNumber(), 10);
  style.SetDecimalNumber(10);
  EXPECT_EQ(style.DecimalNumber(), 2);
  style.SetDecimalNumber(9);
  EXPECT_EQ(style.DecimalNumber(), 9);
  style.SetDigitalNumber(8);
  EXPECT_EQ(style.DigitalNumber(), 10) << "fewer boxes than decimals";
  style.SetMaxLength(19);
  EXPECT_EQ(style.MaxLength(), 18);
}

TEST_F(FDBGridCurrencyTest, ChangesThatShowAreAnnounced) {
  // Each announced change fires OnChange once; settings that leave the drawing alone stay silent.
  int changes = 0;
  style.OnChange.Set([&](QObject*) { ++changes; });
  style.SetGridLineColor(clBlue);
  EXPECT_EQ(changes, 1);
  style.SetColor(clYellow);
  style.SetMaxLength(5);
  EXPECT_EQ(changes, 1) << "Color and MaxLength change silently";
  style.SetNegativeColor(clLime);
  EXPECT_EQ(changes, 1) << "negative settings show only for a negative value";
  // The value change may announce by itself, so the count is taken again after it.
  style.SetValue(-3);
  const int afterValue = changes;
  style.SetNegativeColor(clRed);
  EXPECT_EQ(changes, afterValue + 1);
  QFont bold = style.CurrencyFont();
  bold.setBold(true);
  style.SetCurrencyFont(bold);
  EXPECT_FALSE(style.CurrencyFont().bold()) << "the font is copied without styles";
}

class FDBGridMoneyCellTest : public TGridFixture {};

// Record 1 gets 1234567.5 under a separator format, and the cursor moves to record 3, so row 0 is
// painted in its band colour rather than the focus colour.
TEST_F(FDBGridMoneyCellTest, AmountsWithThousandsSeparatorsDrawTheirValue) {
  Open(3);
  auto* amount = qobject_cast<TFloatField*>(F("AMOUNT"));
  ASSERT_NE(amount, nullptr);
  amount->SetDisplayFormat(QStringLiteral("#,##0.00"));
  cds->SetRecNo(1);
  cds->Edit();
  amount->SetAsFloat(1234567.5);
  cds->Post();
  cds->SetRecNo(3);
  // The grid's text carries separators, but the cell must still draw bare digits.
  ASSERT_EQ(grid->GridModel()->CellText(0, grid->GridModel()->ColumnOf("AMOUNT")), QStringLiteral("1,234,567.50"));
  TCurrencyStyle* money = grid->CHNCurrencyFields();
  QFont f;
  f.setPixelSize(13);
  money->SetCurrencyFont(f);
  money->SetCurrencyNames(QStringLiteral("AMOUNT"));
  money->SetEnabled(true);
  const int column = grid->GridModel()->ColumnOf("AMOUNT");
  // The grid's style keeps FixColWidth on by default, so the boxes follow this width and only the
  // end of each reading is compared.
  grid->setColumnWidth(column, 160);
  const QImage shot = grid->grab().toImage();
  const QRect rect = CellRect(0, column);
  const QRect inShot(ViewportPoint(rect.left(), rect.top()), rect.size());
  // Each cell is read against its row's band colour, since the grid's style keeps
  // ColorUseGridCellColor on by default.
  const QColor band = ColorToQColor(grid->RowColor(0), grid->palette());
  const QString boxes = ReadBoxes(shot, inShot, *money, false, band);
  EXPECT_TRUE(boxes.endsWith(QStringLiteral("123456750"))) << boxes.toStdString();
  EXPECT_FALSE(boxes.contains(QLatin1Char('?'))) << boxes.toStdString();
  // Row 2 holds 74.25.
  const QRect rect2 = CellRect(1, column);
  const QString boxes2 =
      ReadBoxes(shot, QRect(ViewportPoint(rect2.left(), rect2.top()), rect2.size()), *money, false,
                ColorToQColor(grid->RowColor(1), grid->palette()));
  // 74.25 reads 7425 with an empty box before it.
  EXPECT_TRUE(boxes2.endsWith(QStringLiteral(" 7425"))) << boxes2.toStdString();
  EXPECT_EQ(money->DigitalNumber(), 10) << "drawing leaves the published box count alone";
}

}  // namespace
}  // namespace vantor::test
