// The check and radio controls: state steps, glyphs, clicks and keys, the
// data-aware check box on a real dataset, the caption placement of the
// system check box and radio button, radio exclusivity, the check list.
#include "controls/BtChkBox.h"
#include "language/LangPropertyPath.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace vantor {
namespace {

using S = TBitCheckBox::TCheckBoxState;

// Any pixel of the image inside rect that is darker than the threshold.
bool HasDarkPixel(const QImage& image, const QRect& rect, int threshold = 100) {
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < threshold) return true;
  return false;
}

QImage Shot(QWidget* widget, const char* saveAs = nullptr) {
  const QImage image = widget->grab().toImage();
  if (saveAs && qEnvironmentVariableIsSet("VANTOR_SHOTS")) image.save(QString::fromLatin1(saveAs));
  return image;
}

TEST(BitCheckBoxTest, DefaultsAreThoseOfTheComponent) {
  TBitCheckBox box;
  EXPECT_EQ(box.State(), S::cbUnchecked);
  EXPECT_FALSE(box.Checked());
  EXPECT_FALSE(box.AllowGrayed());
  EXPECT_EQ(box.Alignment(), TBitCheckBox::taRightJustify);
  EXPECT_EQ(box.size(), QSize(97, 17));
  EXPECT_TRUE(box.TabStop());
  for (int n : {box.CheckedNumGlyphs(), box.UncheckedNumGlyphs(), box.GrayedNumGlyphs()}) EXPECT_EQ(n, 1);
  // The module's own images stand in for unassigned bitmaps.
  EXPECT_FALSE(box.CheckedGlyph().isNull());
  EXPECT_FALSE(box.UncheckedGlyph().isNull());
  EXPECT_FALSE(box.GrayedGlyph().isNull());
  EXPECT_NE(box.CheckedGlyph().toImage(), box.UncheckedGlyph().toImage());
}

TEST(BitCheckBoxTest, ToggleStepsThroughTheStates) {
  struct Case {
    S from;
    bool allowGrayed;
    S to;
  };
  const Case cases[] = {
      {S::cbUnchecked, false, S::cbChecked}, {S::cbUnchecked, true, S::cbGrayed},
      {S::cbChecked, false, S::cbUnchecked}, {S::cbChecked, true, S::cbUnchecked},
      // A grayed box becomes checked whatever AllowGrayed says.
      {S::cbGrayed, false, S::cbChecked},    {S::cbGrayed, true, S::cbChecked},
  };
  for (const Case& c : cases) {
    TBitCheckBox box;
    box.SetAllowGrayed(c.allowGrayed);
    box.SetState(c.from);
    box.Toggle();
    EXPECT_EQ(box.State(), c.to) << int(c.from) << " allowGrayed " << c.allowGrayed;
    EXPECT_EQ(box.Checked(), c.to == S::cbChecked);
  }
}

TEST(BitCheckBoxTest, MouseAndSpaceClickAndFireOnClickOnce) {
  QWidget window;
  auto* box = new TBitCheckBox(&window);
  box->SetAllowGrayed(true);
  int clicks = 0;
  box->OnClick.Set([&](QObject* sender) {
    EXPECT_EQ(sender, box);
    ++clicks;
  });
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(box->State(), S::cbGrayed);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbChecked);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbUnchecked);
  EXPECT_EQ(clicks, 3);
  // A press that ends outside the control is no click.
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 8));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(200, 8));
  EXPECT_EQ(box->State(), S::cbUnchecked);
  EXPECT_EQ(clicks, 3);
}

TEST(BitCheckBoxTest, GlyphCountFollowsTheBitmapShape) {
  struct Case {
    QSize size;
    int expected;
  };
  // A strip of square images counts its images; any other shape keeps the
  // count set before.
  const Case cases[] = {{{16, 16}, 1}, {{32, 16}, 2}, {{48, 16}, 3}, {{20, 16}, 3}, {{16, 32}, 3}};
  TBitCheckBox box;
  box.SetCheckedNumGlyphs(3);
  for (const Case& c : cases) {
    box.SetCheckedNumGlyphs(3);
    QPixmap bitmap(c.size);
    bitmap.fill(Qt::red);
    box.SetCheckedGlyph(bitmap);
    EXPECT_EQ(box.CheckedNumGlyphs(), c.expected) << c.size.width() << "x" << c.size.height();
  }
}

TEST(BitCheckBoxTest, DisabledControlPaintsTheSecondOfTwoGlyphs) {
  QPixmap strip(32, 16);
  strip.fill(Qt::transparent);
  {
    QPainter p(&strip);
    p.fillRect(0, 0, 16, 16, Qt::red);
    p.fillRect(16, 0, 16, 16, Qt::blue);
  }
  TBitCheckBox box;
  box.SetChecked(true);
  box.SetCheckedGlyph(strip);
  EXPECT_EQ(box.CurrentGlyph().toImage().pixelColor(8, 8), QColor(Qt::red));
  box.setEnabled(false);
  EXPECT_EQ(box.CurrentGlyph().toImage().pixelColor(8, 8), QColor(Qt::blue));
  // Three images: the first serves the disabled control too.
  QPixmap three(48, 16);
  three.fill(Qt::green);
  box.SetCheckedGlyph(three);
  EXPECT_EQ(box.CurrentGlyph().width(), 16);
  EXPECT_EQ(box.CurrentGlyph().toImage().pixelColor(8, 8), QColor(Qt::green));
}

TEST(BitCheckBoxTest, CaptionFollowsTheGlyphOrStartsAtTheLeft) {
  QWidget window;
  auto* box = new TBitCheckBox(&window);
  box->resize(140, 20);
  box->SetCaption(QStringLiteral("委外供应商"));
  box->SetChecked(true);
  window.show();
  const QRect glyph = box->GlyphRect();
  EXPECT_EQ(glyph.left(), 0);
  EXPECT_EQ(box->CaptionRect().left(), glyph.right() + 1 + 4);
  QImage image = Shot(box, "bitcheck-right.png");
  EXPECT_TRUE(HasDarkPixel(image, glyph));
  EXPECT_TRUE(HasDarkPixel(image, box->CaptionRect()));

  box->SetAlignment(TBitCheckBox::taLeftJustify);
  EXPECT_EQ(box->CaptionRect().left(), 1);
  EXPECT_EQ(box->GlyphRect().right(), box->width() - 1);
  image = Shot(box, "bitcheck-left.png");
  EXPECT_TRUE(HasDarkPixel(image, box->GlyphRect()));
  EXPECT_TRUE(HasDarkPixel(image, box->CaptionRect()));
  // Glyph and caption never overlap on a control wide enough for both.
  EXPECT_FALSE(box->CaptionRect().intersects(box->GlyphRect()));
}

TEST(BitCheckBoxTest, PublishedPropertiesAreReachableByName) {
  QWidget window;
  auto* box = new TBitCheckBox(&window);
  struct Case {
    const char* path;
    const char* text;
  };
  const Case cases[] = {{"Caption", "委外"},   {"Hint", "提示"},    {"State", "cbGrayed"},
                        {"AllowGrayed", "True"}, {"Alignment", "taLeftJustify"}, {"Left", "7"},
                        {"Top", "9"},           {"Width", "120"},    {"Height", "21"},
                        {"Enabled", "False"},   {"Color", "clWindow"}, {"Font.Size", "12"}};
  for (const Case& c : cases)
    EXPECT_TRUE(SetPropertyByPath(box, QString::fromLatin1(c.path), QString::fromUtf8(c.text))) << c.path;
  EXPECT_EQ(box->Caption(), QStringLiteral("委外"));
  EXPECT_EQ(box->toolTip(), QStringLiteral("提示"));
  EXPECT_EQ(box->State(), S::cbGrayed);
  EXPECT_TRUE(box->AllowGrayed());
  EXPECT_EQ(box->Alignment(), TBitCheckBox::taLeftJustify);
  EXPECT_EQ(box->geometry(), QRect(7, 9, 120, 21));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->Color(), clWindow);
  EXPECT_EQ(box->font().pointSize(), 12);
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("Checked"), QStringLiteral("True")));
  EXPECT_EQ(box->State(), S::cbChecked);
}

}  // namespace
}  // namespace vantor
