// The check and radio controls: state steps, glyphs, clicks and keys, the
// data-aware check box on a real dataset, the caption placement of the
// system check box and radio button, radio exclusivity, the check list.
#include "controls/BtChkBox.h"
#include "controls/FDbChkBox.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "util/DbTestUtil.h"
#include "language/LangPropertyPath.h"

#include <QImage>
#include <QLineEdit>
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

// --- the data-aware check box -------------------------------------------------------------

// One row: a one-letter text, a Boolean flag, and a key.
class DbCheckBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::TMemoryTable table;
    auto field = [](const char* name, TFieldType type, int size, bool key = false) {
      TPacketFieldDef d;
      d.Name = QString::fromLatin1(name);
      d.DataType = type;
      d.Size = size;
      d.InKey = key;
      return d;
    };
    table.Fields = {field("ID", ftInteger, 0, true), field("YN", ftString, 5), field("OK", ftBoolean, 0)};
    table.Rows << QVariantList{1, QStringLiteral("Y"), true};
    server->AddProvider(QStringLiteral("pvdFlags"), table);
    cds.SetAppServer(test::AppServerVariant(server));
    cds.SetProviderName(QStringLiteral("pvdFlags"));
    cds.Open();
    cds.FieldByName(QStringLiteral("YN"))->SetDisplayLabel(QStringLiteral("委外"));
    source.SetDataSet(&cds);
    box = new TFDbCheckBox(&window);
    box->SetDataSource(&source);
    box->SetDataField(QStringLiteral("YN"));
  }
  TField* F(const char* name) { return cds.FieldByName(QString::fromLatin1(name)); }
  void Store(const char* name, const QVariant& value) {
    if (cds.State() == dsBrowse) cds.Edit();
    F(name)->SetValue(value);
  }

  QSharedPointer<test::TMemoryAppServer> server{new test::TMemoryAppServer};
  TClientDataSet cds;
  TDataSource source;
  QWidget window;
  TFDbCheckBox* box = nullptr;
};

TEST_F(DbCheckBoxTest, FieldValuesReadAsStates) {
  struct Case {
    const char* valueChecked;
    QVariant stored;
    S expected;
  };
  const Case cases[] = {
      {"Y", QStringLiteral("Y"), S::cbChecked},     {"Y", QStringLiteral("y"), S::cbChecked},
      {"Y", QStringLiteral("N"), S::cbUnchecked},   {"Y", QStringLiteral("n"), S::cbUnchecked},
      {"Y", QStringLiteral("X"), S::cbGrayed},      {"Y", QVariant(), S::cbUnchecked},
      {"Y;1", QStringLiteral("1"), S::cbChecked},   {"Y;1", QStringLiteral("y"), S::cbChecked},
      {"Y", QStringLiteral("1"), S::cbGrayed},      {"Y;1", QStringLiteral("Y;1"), S::cbGrayed},
  };
  for (const Case& c : cases) {
    box->SetValueChecked(QString::fromLatin1(c.valueChecked));
    Store("YN", c.stored.isValid() ? c.stored : Null());
    EXPECT_EQ(box->State(), c.expected) << c.valueChecked << " / " << c.stored.toString().toStdString();
  }
}

TEST_F(DbCheckBoxTest, ClicksWriteTheFirstAlternativeOrNull) {
  box->SetValueChecked(QStringLiteral("Y;1"));
  box->SetValueUnchecked(QStringLiteral("N;0"));
  box->SetAllowGrayed(true);
  struct Case {
    QVariant stored;
    QVariant written;  // invalid: Null
  };
  // A grayed box becomes checked; a checked one unchecked; an unchecked one
  // grayed (AllowGrayed), which clears the field.
  const Case cases[] = {{QStringLiteral("X"), QStringLiteral("Y")},
                        {QStringLiteral("1"), QStringLiteral("N")},
                        {QStringLiteral("0"), QVariant()}};
  for (const Case& c : cases) {
    Store("YN", c.stored);
    cds.Post();
    box->Click();
    EXPECT_TRUE(box->Modified());
    EXPECT_EQ(cds.State(), dsEdit);
    // The field hears of the change when the record is updated.
    EXPECT_EQ(F("YN")->AsString(), c.stored.toString());
    cds.Post();
    EXPECT_FALSE(box->Modified());
    if (c.written.isValid())
      EXPECT_EQ(F("YN")->AsString(), c.written.toString()) << c.stored.toString().toStdString();
    else
      EXPECT_TRUE(F("YN")->IsNull()) << c.stored.toString().toStdString();
  }
}

TEST_F(DbCheckBoxTest, BooleanFieldIsReadAndWrittenAsAFlag) {
  box->SetDataField(QStringLiteral("OK"));
  EXPECT_EQ(box->State(), S::cbChecked);
  box->Click();
  box->UpdateRecord();
  EXPECT_FALSE(F("OK")->AsBoolean());
  EXPECT_FALSE(F("OK")->IsNull());
  Store("OK", Null());
  EXPECT_EQ(box->State(), S::cbUnchecked);
}

TEST_F(DbCheckBoxTest, NothingChangesWhenTheDatasetCannotBeEdited) {
  box->SetReadOnly(true);
  box->Click();
  EXPECT_EQ(box->State(), S::cbChecked);
  EXPECT_EQ(cds.State(), dsBrowse);
  box->SetReadOnly(false);
  source.SetAutoEdit(false);
  box->Click();
  EXPECT_EQ(box->State(), S::cbChecked);
  EXPECT_FALSE(box->Modified());
  // Without a field there is nothing to toggle either.
  TFDbCheckBox unbound;
  unbound.Click();
  EXPECT_EQ(unbound.State(), S::cbUnchecked);
}

TEST_F(DbCheckBoxTest, KeysEditResetAndLeavingUpdatesTheRecord) {
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(box->State(), S::cbChecked);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbUnchecked);
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(box->State(), S::cbChecked);
  EXPECT_FALSE(box->Modified());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(F("YN")->AsString(), QStringLiteral("Y"));
  other->setFocus();
  EXPECT_EQ(F("YN")->AsString(), QStringLiteral("N"));
}

TEST_F(DbCheckBoxTest, AutoCaptionTakesTheFieldsDisplayLabel) {
  EXPECT_EQ(box->Caption(), QStringLiteral("委外"));
  box->SetAutoCaption(false);
  box->SetCaption(QStringLiteral("own"));
  box->SetDataField(QStringLiteral("OK"));
  EXPECT_EQ(box->Caption(), QStringLiteral("own"));
  box->SetAutoCaption(true);
  EXPECT_EQ(box->Caption(), QStringLiteral("OK"));
}

TEST_F(DbCheckBoxTest, PublishedPropertiesAreReachableByName) {
  TFDbCheckBox fresh;
  EXPECT_EQ(fresh.ValueChecked(), QStringLiteral("Y"));
  EXPECT_EQ(fresh.ValueUnchecked(), QStringLiteral("N"));
  EXPECT_TRUE(fresh.AutoCaption());
  EXPECT_FALSE(fresh.ReadOnly());
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("ValueChecked"), QStringLiteral("T;1")));
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("ValueUnchecked"), QStringLiteral("F;0")));
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("ReadOnly"), QStringLiteral("True")));
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("AutoCaption"), QStringLiteral("False")));
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("DataField"), QStringLiteral("OK")));
  EXPECT_EQ(box->ValueChecked(), QStringLiteral("T;1"));
  EXPECT_EQ(box->ValueUnchecked(), QStringLiteral("F;0"));
  EXPECT_TRUE(box->ReadOnly());
  EXPECT_FALSE(box->AutoCaption());
  EXPECT_EQ(box->DataField(), QStringLiteral("OK"));
  EXPECT_EQ(box->property("DataSource").value<TDataSource*>(), &source);
}

}  // namespace
}  // namespace vantor
