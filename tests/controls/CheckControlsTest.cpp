// The check and radio controls: state steps, glyphs, clicks and keys, the
// data-aware check box on a real dataset, the caption placement of the
// system check box and radio button, radio exclusivity, the check list.
#include "controls/BtChkBox.h"
#include "controls/ChkList.h"
#include "controls/FDbChkBox.h"
#include "controls/QXCheckBox.h"
#include "controls/QxRadioButton.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/os/Exceptions.h"
#include "util/DbTestUtil.h"
#include "util/ScriptedDialogHost.h"
#include "language/LangPropertyPath.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace vantor {
namespace {

using S = TBitCheckBox::TCheckBoxState;

// Any pixel of the image inside rect that is darker than the threshold.
bool HasDarkPixel(const QImage& image, const QRect& rect, int threshold = 100) {
  // Clips the rect to the image first, so a rect that runs past the widget's edge is only scanned
  // where pixels exist. The bounds are inclusive, and a pixel counts when its qGray luminance is
  // below the threshold. With the default of 100, a gray of 99 counts and a gray of 100 does not.
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < threshold) return true;
  return false;
}

// The widget is always rendered and returned. It is written to disk only when a file name is given
// and VANTOR_SHOTS is set, so normal runs leave no files behind.
QImage Shot(QWidget* widget, const char* saveAs = nullptr) {
  const QImage image = widget->grab().toImage();
  if (saveAs && qEnvironmentVariableIsSet("VANTOR_SHOTS")) image.save(QString::fromLatin1(saveAs));
  return image;
}

// A freshly built box is unchecked, 97x17 and reachable by Tab, and each glyph slot counts a
// single image. The last check shows that the default checked and unchecked images really differ.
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

// Each case builds a new box, so no state carries over from the case before. Unchecked goes to
// grayed only with AllowGrayed, and checked always goes to unchecked. Checked() is true only for
// cbChecked, so a grayed box reads as not checked.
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
  // The order is AllowGrayed, then the start state, then one Toggle, so the step taken depends
  // only on the case's values.
  for (const Case& c : cases) {
    TBitCheckBox box;
    box.SetAllowGrayed(c.allowGrayed);
    box.SetState(c.from);
    box.Toggle();
    EXPECT_EQ(box.State(), c.to) << int(c.from) << " allowGrayed " << c.allowGrayed;
    EXPECT_EQ(box.Checked(), c.to == S::cbChecked);
  }
}

// With AllowGrayed on, one mouse click and two space presses walk through the whole cycle:
// unchecked, grayed, checked, unchecked. The count of 3 shows OnClick fires exactly once per step,
// whether the step comes from the mouse or a key.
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
  // Focus and key events need an active window. ASSERT stops the test here rather than letting
  // later focus checks fail for an unrelated reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(box->State(), S::cbGrayed);
  EXPECT_EQ(clicks, 1);
  // The mouse click also gives the box keyboard focus, which the space presses below rely on.
  EXPECT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbChecked);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbUnchecked);
  EXPECT_EQ(clicks, 3);
  // The focus rectangle around the caption goes with the focus.
  box->SetCaption(QStringLiteral("委外"));
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  other->show();
  // The caption rect grown by 2 pixels sideways and 1 pixel vertically covers where the focus
  // rectangle is drawn.
  const QRect frame = box->CaptionRect().adjusted(-2, -1, 2, 1);
  // Reference image taken while the box still has focus.
  const QImage focused = box->grab().toImage().copy(frame);
  other->setFocus();
  // Processing events lets the focus change reach both widgets before the next grab.
  QApplication::processEvents();
  EXPECT_NE(box->grab().toImage().copy(frame), focused);
  box->setFocus();
  QApplication::processEvents();
  // Getting the same pixels back after refocusing shows the earlier difference came only from the
  // focus rectangle.
  EXPECT_EQ(box->grab().toImage().copy(frame), focused);
  // A press that ends outside the control is no click.
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 8));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(200, 8));
  EXPECT_EQ(box->State(), S::cbUnchecked);
  EXPECT_EQ(clicks, 3);
}

// Alt+W, pressed while the line edit has focus, both focuses the check box and toggles it from
// unchecked to checked, since AllowGrayed is off by default.
TEST(BitCheckBoxTest, AcceleratorFocusesAndToggles) {
  QWidget window;
  auto* other = new QLineEdit(&window);
  other->move(0, 30);
  auto* box = new TBitCheckBox(&window);
  box->SetCaption(QStringLiteral("委外(&W)"));
  auto* radio = new TQxRadioButton(&window);
  radio->move(0, 60);
  radio->SetCaption(QStringLiteral("到货(&D)"));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  QTest::keyClick(other, Qt::Key_W, Qt::AltModifier);
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(box->State(), S::cbChecked);
  // The radio button's accelerator only focuses it.
  QTest::keyClick(box, Qt::Key_D, Qt::AltModifier);
  EXPECT_TRUE(radio->hasFocus());
  EXPECT_FALSE(radio->Checked());
  // The accelerator follows the caption.
  box->SetCaption(QStringLiteral("委外(&X)"));
  // After the caption changes to &X, Alt+W no longer reaches the box and the state stays checked.
  // Alt+X then toggles it to unchecked.
  other->setFocus();
  QTest::keyClick(other, Qt::Key_W, Qt::AltModifier);
  EXPECT_EQ(box->State(), S::cbChecked);
  QTest::keyClick(other, Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(box->State(), S::cbUnchecked);
}

// A square strip counts width divided by height images. For example, 48x16 gives 48/16 = 3, and
// 32x16 gives 2. A 20x16 image is not a whole number of squares, and a 16x32 image is taller than
// wide; both keep the earlier count of 3.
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
    // Resetting to 3 before each case makes the fallback value 3, instead of whatever the previous
    // case left behind.
    box.SetCheckedNumGlyphs(3);
    QPixmap bitmap(c.size);
    bitmap.fill(Qt::red);
    box.SetCheckedGlyph(bitmap);
    EXPECT_EQ(box.CheckedNumGlyphs(), c.expected) << c.size.width() << "x" << c.size.height();
  }
}

TEST(BitCheckBoxTest, DisabledControlPaintsTheSecondOfTwoGlyphs) {
  // A two-image strip: the left 16x16 is red and the right 16x16 is blue. The pixel at (8,8)
  // therefore tells which image is shown.
  QPixmap strip(32, 16);
  strip.fill(Qt::transparent);
  {
    // The painter lives in its own scope, so painting on the strip has ended before the strip is
    // handed to the box.
    QPainter p(&strip);
    p.fillRect(0, 0, 16, 16, Qt::red);
    p.fillRect(16, 0, 16, 16, Qt::blue);
  }
  TBitCheckBox box;
  box.SetChecked(true);
  box.SetCheckedGlyph(strip);
  EXPECT_EQ(box.CurrentGlyph().toImage().pixelColor(8, 8), QColor(Qt::red));
  box.setEnabled(false);
  // While disabled, the box shows the second image of a two-image strip.
  EXPECT_EQ(box.CurrentGlyph().toImage().pixelColor(8, 8), QColor(Qt::blue));
  // Three images: the first serves the disabled control too.
  QPixmap three(48, 16);
  three.fill(Qt::green);
  // The box is still disabled here. The 48-pixel strip splits into three 16-pixel images, and a
  // width of 16 shows that a single slice is drawn, not the whole strip.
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
  // By default (right-justified) the glyph sits at x=0. The caption starts 4 pixels past the
  // glyph's last column, so a glyph ending at x=15 would put the caption at x=20.
  const QRect glyph = box->GlyphRect();
  EXPECT_EQ(glyph.left(), 0);
  EXPECT_EQ(box->CaptionRect().left(), glyph.right() + 1 + 4);
  QImage image = Shot(box, "bitcheck-right.png");
  EXPECT_TRUE(HasDarkPixel(image, glyph));
  EXPECT_TRUE(HasDarkPixel(image, box->CaptionRect()));

  // Left-justified, the caption starts at x=1 and the glyph ends at the last column, 139 on this
  // 140-pixel control.
  box->SetAlignment(TBitCheckBox::taLeftJustify);
  EXPECT_EQ(box->CaptionRect().left(), 1);
  EXPECT_EQ(box->GlyphRect().right(), box->width() - 1);
  image = Shot(box, "bitcheck-left.png");
  EXPECT_TRUE(HasDarkPixel(image, box->GlyphRect()));
  EXPECT_TRUE(HasDarkPixel(image, box->CaptionRect()));
  // Glyph and caption never overlap on a control wide enough for both.
  EXPECT_FALSE(box->CaptionRect().intersects(box->GlyphRect()));

  // Disabled: the caption turns grey, no longer in the text colour.
  box->SetAlignment(TBitCheckBox::taRightJustify);
  box->SetState(S::cbGrayed);
  box->setEnabled(false);
  image = Shot(box, "bitcheck-grayed-disabled.png");
  // face is the grey level of the button face colour in the box's palette. The disabled caption
  // must have no pixel darker than 60, so no ordinary text-coloured ink, yet some pixel at least
  // 20 below the face, so grey text is actually drawn.
  const int face = qGray(ColorToQColor(clBtnFace, box->palette()).rgb());
  EXPECT_FALSE(HasDarkPixel(image, box->CaptionRect(), 60));
  EXPECT_TRUE(HasDarkPixel(image, box->CaptionRect(), face - 20)) << "the grey caption is drawn";
}

TEST(BitCheckBoxTest, PublishedPropertiesAreReachableByName) {
  QWidget window;
  auto* box = new TBitCheckBox(&window);
  struct Case {
    const char* path;
    const char* text;
  };
  // Every value is text, and each path parses it into its typed property. Hint lands in toolTip.
  // Left, Top, Width and Height together form the geometry. Font.Size is a nested path into the
  // font.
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
  // Writing Checked by name after State was set to cbGrayed moves the state to cbChecked.
  EXPECT_TRUE(SetPropertyByPath(box, QStringLiteral("Checked"), QStringLiteral("True")));
  EXPECT_EQ(box->State(), S::cbChecked);
}

// --- the data-aware check box -------------------------------------------------------------

// One row: a one-letter text, a Boolean flag, and a key.
class DbCheckBoxTest : public ::testing::Test {
protected:
  // Builds a one-row in-memory table and serves it as provider pvdFlags, then opens the client
  // dataset through the app server. The fields exist only after Open, so the display label for YN
  // is set afterwards. The box is bound to YN through the data source.
  void SetUp() override {
    test::TMemoryTable table;
    // Builds one packet field definition. Size matters only for the string field, and only ID is
    // marked as a key.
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
  // Enters edit mode only from browse, so several Stores in a row stay in one edit. The box sees
  // each value through its data link.
  void Store(const char* name, const QVariant& value) {
    if (cds.State() == dsBrowse) cds.Edit();
    F(name)->SetValue(value);
  }

  QSharedPointer<test::TMemoryAppServer> server{new test::TMemoryAppServer};
  TClientDataSet cds;
  TDataSource source;
  // Members are destroyed in reverse order. The window goes first and takes the box, its child,
  // with it, before source and cds are destroyed.
  QWidget window;
  TFDbCheckBox* box = nullptr;
};

// ValueChecked may list alternatives separated by semicolons. A match is case-insensitive, so y
// counts as Y. Default N and n read as unchecked, null reads as unchecked, and any other text
// reads as grayed. The whole string Y;1 stored as a value matches no single alternative, so it
// reads as grayed.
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
    // The case with no stored value writes Null() into the field.
    Store("YN", c.stored.isValid() ? c.stored : Null());
    EXPECT_EQ(box->State(), c.expected) << c.valueChecked << " / " << c.stored.toString().toStdString();
  }
}

// Each click writes the first alternative of the target list. For example, 1 reads as checked; the
// click unchecks the box, and Post writes N, not 0. The 0 case reads as unchecked; with
// AllowGrayed it turns grayed, and the field is cleared.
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
    // Posting leaves the dataset in browse mode, so the edit state checked next must come from the
    // click itself.
    cds.Post();
    box->Click();
    EXPECT_TRUE(box->Modified());
    EXPECT_EQ(cds.State(), dsEdit);
    // The field hears of the change when the record is updated.
    EXPECT_EQ(F("YN")->AsString(), c.stored.toString());
    // Post carries the box's state into the field and clears Modified.
    cds.Post();
    EXPECT_FALSE(box->Modified());
    if (c.written.isValid())
      EXPECT_EQ(F("YN")->AsString(), c.written.toString()) << c.stored.toString().toStdString();
    else
      EXPECT_TRUE(F("YN")->IsNull()) << c.stored.toString().toStdString();
  }
}

// A Boolean field is checked when true. The click writes false, not null, and a null field reads
// as unchecked.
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
  // While ReadOnly, a click neither toggles the box nor starts an edit.
  box->SetReadOnly(true);
  box->Click();
  EXPECT_EQ(box->State(), S::cbChecked);
  EXPECT_EQ(cds.State(), dsBrowse);
  box->SetReadOnly(false);
  // With AutoEdit off, the browsing dataset stays as it is, so the click is ignored and nothing is
  // marked modified.
  source.SetAutoEdit(false);
  box->Click();
  EXPECT_EQ(box->State(), S::cbChecked);
  EXPECT_FALSE(box->Modified());
  // Without a field there is nothing to toggle either.
  TFDbCheckBox unbound;
  // An unbound box stays unchecked when clicked.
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
  // Backspace starts an edit without changing the shown state.
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(cds.State(), dsEdit);
  EXPECT_EQ(box->State(), S::cbChecked);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbUnchecked);
  // Escape restores the field's value, checked, and clears Modified.
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(box->State(), S::cbChecked);
  EXPECT_FALSE(box->Modified());
  QTest::keyClick(box, Qt::Key_Space);
  // The toggle stays in the box until focus leaves. Leaving then writes N, the default unchecked
  // value.
  EXPECT_EQ(F("YN")->AsString(), QStringLiteral("Y"));
  other->setFocus();
  EXPECT_EQ(F("YN")->AsString(), QStringLiteral("N"));
}

TEST_F(DbCheckBoxTest, ARefusedChangeKeepsTheFocusAndShowsTheError) {
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  // The validator rejects only N, so only unchecking is refused.
  F("YN")->OnValidate.Set([](TField* f) {
    if (f->AsString() == QLatin1String("N")) throw EDatabaseError(QStringLiteral("不可取消"));
  });
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->State(), S::cbUnchecked);
  // The host is set up before the focus change that raises the error, and answers the one expected
  // message with mrOk.
  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  other->setFocus();
  ASSERT_EQ(dialogs.Records().size(), 1);
  EXPECT_TRUE(dialogs.Last().Text().contains(QStringLiteral("不可取消")));
  // After the refused update, focus returns to the box. The field keeps Y and the box stays
  // modified, so the change is not lost.
  EXPECT_TRUE(box->hasFocus());
  EXPECT_EQ(F("YN")->AsString(), QStringLiteral("Y"));
  EXPECT_TRUE(box->Modified());
  // Once the rule lets it pass, leaving writes the change.
  F("YN")->OnValidate.Clear();
  other->setFocus();
  EXPECT_EQ(F("YN")->AsString(), QStringLiteral("N"));
}

TEST_F(DbCheckBoxTest, AutoCaptionTakesTheFieldsDisplayLabel) {
  // The caption comes from the display label that SetUp gave YN.
  EXPECT_EQ(box->Caption(), QStringLiteral("委外"));
  box->SetAutoCaption(false);
  box->SetCaption(QStringLiteral("own"));
  box->SetDataField(QStringLiteral("OK"));
  EXPECT_EQ(box->Caption(), QStringLiteral("own"));
  // OK has no display label of its own, so turning AutoCaption back on shows the field's name.
  box->SetAutoCaption(true);
  EXPECT_EQ(box->Caption(), QStringLiteral("OK"));
}

TEST_F(DbCheckBoxTest, PublishedPropertiesAreReachableByName) {
  TFDbCheckBox fresh;
  // A new box defaults to Y and N, AutoCaption on and ReadOnly off.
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
  // Read through the Qt property system, DataSource gives back the fixture's data source.
  EXPECT_EQ(box->property("DataSource").value<TDataSource*>(), &source);
}

// --- the system check box and radio button -----------------------------------------------

QFont PointFont(int pt) {
  // Starts from the application font, so only the point size differs from what the controls would
  // otherwise use.
  QFont f = QApplication::font();
  f.setPointSize(pt);
  return f;
}

TEST(QxCaptionTest, BoxWidthFollowsTheFontSize) {
  // The pairs mark the ends of each step. For example, 9 and 15 both give 19, 16 gives 20, and 61
  // through 80 give 39. The function returns a value for every size listed up to 120.
  const std::pair<int, int> cases[] = {{6, 17},  {8, 17},  {9, 19},  {15, 19}, {16, 20}, {17, 20},
                                       {18, 21}, {23, 21}, {24, 23}, {29, 23}, {30, 25}, {35, 25},
                                       {36, 27}, {41, 27}, {42, 29}, {43, 29}, {44, 31}, {60, 31},
                                       {61, 39}, {80, 39}, {81, 44}, {120, 44}};
  for (auto [pt, width] : cases) EXPECT_EQ(QxBoxWidth(pt), width) << pt;
  // A caption of two CJK and two Latin characters counts 6, and an empty caption counts 0.
  EXPECT_EQ(QxCaptionLength(QStringLiteral("委外AB")), 6);
  EXPECT_EQ(QxCaptionLength(QString()), 0);
}

TEST(QxCaptionTest, RightJustifiedCaptionFollowsTheBox) {
  TQXCheckBox box;
  box.SetCaption(QStringLiteral("委外供应商"));
  EXPECT_EQ(box.size(), QSize(97, 17));
  EXPECT_EQ(box.Alignment(), TQXCheckBox::taRightJustify);
  struct Case {
    int pt, left, top;
  };
  // Right-justified, the caption's left edge equals QxBoxWidth for the font size, for example 17
  // at 8 pt and 23 at 24 pt. The top is 0 except at 9 pt, where it is 2.
  const Case cases[] = {{8, 17, 0}, {9, 19, 2}, {10, 19, 0}, {16, 20, 0}, {24, 23, 0}};
  for (const Case& c : cases) {
    box.setFont(PointFont(c.pt));
    EXPECT_EQ(box.CaptionRect().topLeft(), QPoint(c.left, c.top)) << c.pt;
    // The backing rect is the caption grown by 4 pixels on every side.
    EXPECT_EQ(box.CaptionBackRect(), box.CaptionRect().adjusted(-4, -4, 4, 4));
  }
}

TEST(QxCaptionTest, LeftJustifiedCaptionEndsByTheRule) {
  TQXCheckBox box;
  box.resize(97, 17);
  box.SetAlignment(TQXCheckBox::taLeftJustify);
  box.SetCaption(QStringLiteral("ABCD"));  // 24 pixels by the rule's count
  struct Case {
    int pt, right, top;
  };
  // right = 96 - (97 - 24) + correction, top = 0 + 0 + 2 + correction.
  const Case cases[] = {{9, 23, 2}, {12, 37, 0}, {14, 23, 2}, {16, 13, 1}, {20, 23, 0}, {24, 19, -2}};
  for (const Case& c : cases) {
    box.setFont(PointFont(c.pt));
    EXPECT_EQ(box.CaptionRect().right(), c.right) << c.pt;
    EXPECT_EQ(box.CaptionRect().top(), c.top) << c.pt;
  }
}

TEST(QxCaptionTest, SmallFontsKeepALeftJustifiedCaptionInside) {
  QWidget window;
  auto* box = new TQXCheckBox(&window);
  box->SetAlignment(TQXCheckBox::taLeftJustify);
  box->SetCaption(QStringLiteral("委外供应商"));
  box->setChecked(true);
  window.resize(120, 30);
  window.show();
  // The box keeps its default 97-pixel width. At 8 pt the caption must end at or before 96 - 17 =
  // 79.
  for (int pt : {6, 7, 8}) {
    box->setFont(PointFont(pt));
    const QRect caption = box->CaptionRect();
    EXPECT_TRUE(box->rect().contains(caption)) << pt << ": " << caption.x() << "," << caption.y();
    // and clear of the box at the right
    EXPECT_LE(caption.right(), box->width() - 1 - QxBoxWidth(pt)) << pt;
    // All three sizes save to the same file name, so only the 8 pt image remains.
    EXPECT_TRUE(HasDarkPixel(Shot(box, "qxcheck-left-8pt.png"), caption)) << pt;
  }
}

TEST(QxCaptionTest, CaptionIsPaintedByTheControl) {
  QWidget window;
  window.resize(260, 60);
  auto* box = new TQXCheckBox(&window);
  box->resize(140, 17);
  box->SetCaption(QStringLiteral("委外供应商"));
  box->setChecked(true);
  auto* radio = new TQxRadioButton(&window);
  radio->setGeometry(0, 30, 140, 17);
  radio->SetCaption(QStringLiteral("到货单"));
  radio->SetChecked(true);
  window.show();
  EXPECT_TRUE(HasDarkPixel(Shot(box, "qxcheck-right.png"), box->CaptionRect()));
  EXPECT_TRUE(HasDarkPixel(Shot(radio, "qxradio.png"), radio->CaptionRect()));
  // The radio button centres its caption vertically.
  EXPECT_EQ(radio->CaptionRect().top(), (17 - QFontMetrics(radio->font()).height()) / 2);
  // Right-justified, the radio caption starts where its box ends, at the box width for its point
  // size.
  EXPECT_EQ(radio->CaptionRect().left(), QxBoxWidth(QxPointSize(radio->font())));
  Shot(&window, "qx-both.png");
}

// Exclusivity covers only siblings under the same parent. The radio under right and the check box
// sharing left are untouched. OnClick fires for each programmatic SetChecked that changes the
// value.
TEST(QxRadioButtonTest, CheckingOneClearsTheOthersOfItsParentOnly) {
  QWidget window;
  auto* left = new QWidget(&window);
  auto* right = new QWidget(&window);
  TQxRadioButton* a[3];
  for (auto*& r : a) r = new TQxRadioButton(left);
  auto* other = new TQxRadioButton(right);
  auto* plainCheck = new TQXCheckBox(left);
  plainCheck->setChecked(true);
  other->SetChecked(true);
  QStringList clicks;
  // i is captured by value, so each handler records its own index.
  for (int i = 0; i < 3; ++i) a[i]->OnClick.Set([&clicks, i](QObject*) { clicks << QString::number(i); });
  a[0]->SetChecked(true);
  a[1]->SetChecked(true);
  EXPECT_FALSE(a[0]->Checked());
  EXPECT_TRUE(a[1]->Checked());
  EXPECT_FALSE(a[2]->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_TRUE(plainCheck->isChecked());
  EXPECT_EQ(clicks, QStringList({"0", "1"}));
  // The system's check mark and the tab stop follow the value.
  EXPECT_TRUE(a[1]->isChecked());
  EXPECT_FALSE(a[0]->isChecked());
  // Only the checked button keeps tab focus, so Tab lands on the group's current choice.
  EXPECT_EQ(a[1]->focusPolicy(), Qt::StrongFocus);
  EXPECT_NE(a[0]->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  // Setting it again changes nothing and fires nothing.
  a[1]->SetChecked(true);
  EXPECT_EQ(clicks.size(), 2);
  // ClicksDisabled silences OnClick, but exclusivity still applies.
  a[2]->ClicksDisabled = true;
  a[2]->SetChecked(true);
  EXPECT_TRUE(a[2]->Checked());
  EXPECT_FALSE(a[1]->Checked());
  EXPECT_EQ(clicks.size(), 2);
}

TEST(QxRadioButtonTest, UserClicksAndGenericWritesKeepTheGroupInStep) {
  QWidget window;
  auto* a = new TQxRadioButton(&window);
  auto* b = new TQxRadioButton(&window);
  b->move(0, 20);
  // A new radio button is 113x17 and right-justified.
  EXPECT_EQ(a->size(), QSize(113, 17));
  EXPECT_EQ(a->Alignment(), TQxRadioButton::taRightJustify);
  int doubleClicks = 0;
  b->OnDblClick.Set([&](QObject*) { ++doubleClicks; });
  window.show();
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(a->Checked());
  // Clicking a checked radio button does not uncheck it.
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(a->Checked()) << "a second click leaves the button checked";
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(doubleClicks, 1);
  // A write by name goes through the same rule.
  EXPECT_TRUE(SetPropertyByPath(a, QStringLiteral("Checked"), QStringLiteral("True")));
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_TRUE(SetPropertyByPath(a, QStringLiteral("Caption"), QStringLiteral("委外")));
  EXPECT_TRUE(SetPropertyByPath(a, QStringLiteral("Alignment"), QStringLiteral("taLeftJustify")));
  EXPECT_EQ(a->Caption(), QStringLiteral("委外"));
  EXPECT_EQ(a->Alignment(), TQxRadioButton::taLeftJustify);
  TQXCheckBox check;
  // State and Caption on the system check box map onto its own check mark and text().
  EXPECT_TRUE(SetPropertyByPath(&check, QStringLiteral("State"), QStringLiteral("cbChecked")));
  EXPECT_TRUE(SetPropertyByPath(&check, QStringLiteral("Caption"), QStringLiteral("委外")));
  EXPECT_TRUE(check.isChecked());
  EXPECT_EQ(check.text(), QStringLiteral("委外"));
}

// --- the check list ------------------------------------------------------------------------

class CheckListTest : public ::testing::Test {
protected:
  // Three items are created before OnCheck is set. Every checked index is collected in order, for
  // the tests to compare.
  void SetUp() override {
    list = new TFCheckListBox(&window);
    list->setGeometry(0, 0, 220, 140);
    list->SetItems({QStringLiteral("委外供应商"), QStringLiteral("到货日期"), QStringLiteral("数量")});
    list->OnCheck.Set([this](QObject* sender, int index) {
      EXPECT_EQ(sender, list);
      checked << index;
    });
    window.resize(240, 160);
  }
  // The centre of the row's check rect, in viewport coordinates.
  QPoint InBox(int row) const { return list->CheckRect(row).center(); }

  QWidget window;
  TFCheckListBox* list = nullptr;
  QList<int> checked;
};

TEST_F(CheckListTest, DefaultsAndTheBoxLimit) {
  // These are the defaults before any change: a box size of 18, style 1 and an item height of 24.
  EXPECT_EQ(list->BarColor(), clActiveCaption);
  EXPECT_EQ(list->BoxSize(), 18);
  EXPECT_EQ(list->CheckStyle(), 1);
  EXPECT_EQ(list->ItemHeight(), 24);
  EXPECT_EQ(list->font().family(), QStringLiteral("宋体"));
  EXPECT_EQ(list->font().pointSize(), 11);
  // The box size is capped at the item height, so 30 becomes 24. Lowering the item height to 16
  // pulls the box size down to 16 as well.
  list->SetBoxSize(30);
  EXPECT_EQ(list->BoxSize(), 24);
  list->SetItemHeight(16);
  EXPECT_EQ(list->BoxSize(), 16);
  window.show();
  // The rows actually laid out take the new height of 16.
  EXPECT_EQ(list->visualItemRect(list->item(1)).height(), 16);
}

TEST_F(CheckListTest, ALineGetsItsCheckObjectWhenFirstRead) {
  // Reading row 1 creates its object. Row 2 gets one only when it is set.
  EXPECT_FALSE(list->HasObject(1));
  EXPECT_FALSE(list->GetChecked(1));
  EXPECT_TRUE(list->HasObject(1));
  EXPECT_FALSE(list->HasObject(2));
  list->SetChecked(2, true);
  EXPECT_TRUE(list->GetChecked(2));
  list->ToggleCheck(2);
  EXPECT_FALSE(list->GetChecked(2));
  // An index outside the list, whether row 7 or row -1, yields no object and reads as unchecked.
  EXPECT_EQ(list->Objects(7), nullptr);
  EXPECT_FALSE(list->GetChecked(-1));
  // A removed line takes its object with it.
  QPointer<TCheck> object = list->Objects(0);
  delete list->takeItem(0);
  EXPECT_TRUE(object.isNull());
  object = list->Objects(0);
  list->SetItems({QStringLiteral("x")});
  EXPECT_TRUE(object.isNull());
  EXPECT_FALSE(list->HasObject(0));
}

TEST_F(CheckListTest, PressOnTheMarkOrSpaceFlipsTheLine) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // A click at the box centre flips row 1 and reports index 1 through OnCheck.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, InBox(1));
  EXPECT_TRUE(list->GetChecked(1));
  EXPECT_EQ(checked, QList<int>({1}));
  // A press on the text selects the line but leaves its mark.
  const QRect text = list->visualItemRect(list->item(2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(120, text.center().y()));
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_FALSE(list->GetChecked(2));
  // Space flips the current row, row 2, each time, so the reported indices become 1, 2, 2.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(list->GetChecked(2));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_FALSE(list->GetChecked(2));
  EXPECT_EQ(checked, QList<int>({1, 2, 2}));
  // Below the box of a short mark is outside it.
  list->SetBoxSize(10);
  const QRect box = list->CheckRect(0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.center().x(), box.bottom() + 3));
  EXPECT_FALSE(list->GetChecked(0));
  list->setCurrentRow(0);
  list->SetChecked(1, false);
  Shot(&window, "checklist.png");
}

TEST_F(CheckListTest, StylesPickMarksAndColours) {
  using M = TFCheckListBox::TCheckMark;
  struct Case {
    int style;
    M checkedMark, uncheckedMark;
    TColor checkedColor, uncheckedColor;
  };
  // Styles 2 and 4 swap the marks and colours of styles 1 and 3, so the checked state shows what
  // the unchecked state shows in the other style.
  const Case cases[] = {{1, M::cmTickedBox, M::cmEmptyBox, clRed, clBlack},
                        {2, M::cmEmptyBox, M::cmTickedBox, clBlack, clRed},
                        {3, M::cmUpArrow, M::cmDownArrow, clRed, clBlack},
                        {4, M::cmDownArrow, M::cmUpArrow, clBlack, clRed}};
  for (const Case& c : cases) {
    list->SetCheckStyle(c.style);
    EXPECT_EQ(list->MarkOf(true), c.checkedMark) << c.style;
    EXPECT_EQ(list->MarkOf(false), c.uncheckedMark) << c.style;
    EXPECT_EQ(list->MarkColorOf(true), c.checkedColor) << c.style;
    EXPECT_EQ(list->MarkColorOf(false), c.uncheckedColor) << c.style;
  }
  // Painted: a checked mark of style 1 shows red inside its box on a line
  // that is not selected.
  list->SetCheckStyle(1);
  list->SetChecked(0, true);
  list->SetChecked(2, true);
  // Making row 2 current leaves row 0 unselected, so its mark is drawn without the selection bar.
  list->setCurrentRow(2);
  window.show();
  const QImage image = Shot(list->viewport(), "checklist-marks.png");
  bool red = false;
  const QRect box = list->CheckRect(0);
  for (int y = box.top(); y <= box.bottom() && !red; ++y)
    for (int x = box.left(); x <= box.right() && !red; ++x) {
      const QColor px = image.pixelColor(x, y);
      // Reddish means red above 180 with green and blue both below 90. The scan stops at the first
      // such pixel.
      red = px.red() > 180 && px.green() < 90 && px.blue() < 90;
    }
  EXPECT_TRUE(red);
  // Style 0: no mark, the text at 8 pixels.
  list->SetCheckStyle(0);
  // With style 0, a click where a box would be does not flip the line.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, InBox(1));
  EXPECT_FALSE(list->GetChecked(1));
}

TEST_F(CheckListTest, PublishedPropertiesAreReachableByName) {
  // Items splits the text on newlines. BoxSize 40 is capped to 24 by the default item height, and
  // the hint lands in toolTip.
  EXPECT_TRUE(SetPropertyByPath(list, QStringLiteral("Items"), QStringLiteral("甲\n乙")));
  EXPECT_TRUE(SetPropertyByPath(list, QStringLiteral("BarColor"), QStringLiteral("clRed")));
  EXPECT_TRUE(SetPropertyByPath(list, QStringLiteral("BoxSize"), QStringLiteral("40")));
  EXPECT_TRUE(SetPropertyByPath(list, QStringLiteral("CheckStyle"), QStringLiteral("3")));
  EXPECT_TRUE(SetPropertyByPath(list, QStringLiteral("Hint"), QStringLiteral("提示")));
  EXPECT_EQ(list->Items(), QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
  EXPECT_EQ(list->BarColor(), clRed);
  EXPECT_EQ(list->BoxSize(), 24);
  EXPECT_EQ(list->CheckStyle(), 3);
  EXPECT_EQ(list->toolTip(), QStringLiteral("提示"));
}

}  // namespace
}  // namespace vantor
