// The captioned edits, the glyph button, the lookup button and the docked
// label: labels and buttons following their control through a table of
// moves, resizes, parents, enabled and visible states; lookup requests
// reaching the form with their control; glyph numbers and strips; binding
// refusals; captions from a real dataset's display labels; the published
// names reached through the language files' property setter.
#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "controls/ZkmEdit.h"
#include "language/LangPropertyPath.h"
#include "platform/db/ClientDataSetFixture.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/Form.h"
#include "platform/ui/LookupRequest.h"
#include "platform/ui/VclProperties.h"
#include "ruvadu5/RuVadU5.h"
#include "util/ScriptedDialogHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vantor::test {
namespace {

// A caption wide enough that its label is clearly wider than a one-character one.
const QString kSupplier = QStringLiteral("委外供应商");

// A form that records the lookup requests it receives.
class TRecordingForm : public TForm {
public:
  using TForm::TForm;
  // A recorded request; the control is held by a QPointer, so it reads null once the control is
  // deleted.
  struct TRequest {
    int Message;
    QPointer<QWidget> Control;
  };
  QList<TRequest> Requests;

protected:
  // Collects each request instead of acting on it, so the tests can count them and check the
  // control.
  void LookupRequest(int message, QWidget* control) override { Requests.append({message, control}); }
};

// An active, shown form: controls can take the focus only in an active window.
class CaptionedLookupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Lookup requests go to the form that holds the control, so the tests' controls are placed on
    // this form.
    form = CreateForm<TRecordingForm>(nullptr);
    form->resize(480, 260);
    form->show();
    form->activateWindow();
    // Without an active window the clicked edit could not take the focus, and the lookup tests
    // would fail for that reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  }
  // The QPointer reads null if the form is already gone, and deleting null does nothing.
  void TearDown() override { delete form.data(); }
  // Requests are posted, not sent, so a test must deliver the form's posted events before reading
  // Requests.
  void Deliver() { QCoreApplication::sendPostedEvents(form, 0); }

  QPointer<TRecordingForm> form;
};

// --- captioned edits -------------------------------------------------------------------------

TEST(CaptionedEditTest, DefaultsAndSubControls) {
  // The label and button are made children of the edit's parent, not of the edit, so the host is
  // needed.
  QWidget host;
  TQxBtnDBEdit edit(&host);
  ASSERT_NE(edit.EditLabel(), nullptr);
  ASSERT_NE(edit.F2Button(), nullptr);
  EXPECT_EQ(edit.EditLabel()->objectName(), QStringLiteral("EditLabel"));
  EXPECT_EQ(edit.EditLabel()->buddy(), &edit);
  EXPECT_EQ(edit.EditLabel()->parentWidget(), &host);
  EXPECT_EQ(edit.F2Button()->objectName(), QStringLiteral("F2Button"));
  EXPECT_TRUE(edit.F2Button()->Flat());
  // The edit's GlyphIndex is the F2Button's: both start at 8.
  EXPECT_EQ(edit.F2Button()->GlyphIndex(), 8);
  EXPECT_EQ(edit.LabelPosition(), TLabelPositionEnum::lpLeft);
  EXPECT_EQ(edit.LabelSpacing(), 4);
  EXPECT_EQ(edit.ButtonSpacing(), 2);
  EXPECT_EQ(edit.GlyphIndex(), 8);
  // With no OnDialog handler, a click on the button posts a lookup request to the form.
  EXPECT_FALSE(edit.OnDialog.Assigned());
}

TEST(CaptionedEditTest, LabelAndButtonFollowATableOfMoves) {
  QWidget host;
  host.resize(500, 300);
  host.show();  // hidden widgets hear of moves only once they show
  TQxBtnDBEdit edit(&host);
  edit.SetCaption(kSupplier);
  edit.setGeometry(150, 60, 120, 22);
  edit.show();
  TBoundLabel* label = edit.EditLabel();
  TGSpeedButton* button = edit.F2Button();
  // The caption never changes after this, so the label's size stays w by h through every step.
  const int w = label->width(), h = label->height();
  ASSERT_GT(w, 0);

  using P = TLabelPositionEnum;
  struct TStep {
    const char* What;
    std::function<void()> Do;
    QPoint Label;       // expected label position
    QRect Button;       // expected button geometry
  };
  // The steps build on each other. The label is centred on the edit's height; the button sits
  // ButtonSpacing past the edit's right edge, square at the edit's height. First step: label x =
  // 150 - w - 4, button x = 150 + 120 + 2 = 272. After the resize to 80 by 30 the button is at 200
  // + 80 + 2 = 282, 30 by 30. Spacing 0 on the right puts the label at 200 + 80 = 280. Left set to
  // 10 by name gives label 10 + 80 = 90 and button 10 + 80 + 6 = 96.
  const TStep steps[] = {
      {"left, spacing 4", [] {}, {150 - w - 4, 60 + (22 - h) / 2}, {272, 60, 22, 22}},
      {"moved", [&] { edit.move(200, 100); }, {200 - w - 4, 100 + (22 - h) / 2}, {322, 100, 22, 22}},
      {"resized", [&] { edit.resize(80, 30); }, {200 - w - 4, 100 + (30 - h) / 2}, {282, 100, 30, 30}},
      {"above", [&] { edit.SetLabelPosition(P::lpAbove); }, {200, 100 - h - 4}, {282, 100, 30, 30}},
      {"below", [&] { edit.SetLabelPosition(P::lpBelow); }, {200, 100 + 30 + 4}, {282, 100, 30, 30}},
      {"right", [&] { edit.SetLabelPosition(P::lpRight); }, {200 + 80 + 4, 100 + (30 - h) / 2}, {282, 100, 30, 30}},
      {"spacing -1 ignored", [&] { edit.SetLabelSpacing(-1); }, {200 + 80 + 4, 100 + (30 - h) / 2}, {282, 100, 30, 30}},
      {"spacing 0 edge to edge", [&] { edit.SetLabelSpacing(0); }, {280, 100 + (30 - h) / 2}, {282, 100, 30, 30}},
      {"button spacing 6", [&] { edit.SetButtonSpacing(6); }, {280, 100 + (30 - h) / 2}, {286, 100, 30, 30}},
      {"geometry by name", [&] { SetPropertyByPath(&edit, QStringLiteral("Left"), QStringLiteral("10")); },
       {90, 100 + (30 - h) / 2}, {96, 100, 30, 30}},
  };
  // The order of the steps matters: each expectation assumes every earlier step has run.
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    s.Do();
    EXPECT_EQ(label->pos(), s.Label);
    EXPECT_EQ(button->geometry(), s.Button);
  }
}

// The geometry is set while the host is hidden; the parts are placed once it shows: 150 + 120 + 2
// = 272 for the button, and the label ends 4 px left of 150.
TEST(CaptionedEditTest, PartsOfAControlPlacedWhileHiddenFollowWhenItShows) {
  QWidget host;
  TQxBtnDBEdit edit(&host);
  edit.SetCaption(kSupplier);
  edit.setGeometry(150, 60, 120, 22);
  host.show();
  EXPECT_EQ(edit.F2Button()->geometry(), QRect(272, 60, 22, 22));
  EXPECT_EQ(edit.EditLabel()->x() + edit.EditLabel()->width() + 4, 150);
}

// A longer caption widens the label, which moves left so its right edge stays 4 px from the edit's
// x of 200.
TEST(CaptionedEditTest, ACaptionChangeResizesAndReplacesTheLabel) {
  QWidget host;
  TQxDBEdit edit(&host);
  edit.setGeometry(200, 50, 100, 20);
  edit.SetCaption(QStringLiteral("号"));
  const int narrow = edit.EditLabel()->width();
  edit.SetCaption(kSupplier);
  const QLabel* label = edit.EditLabel();
  EXPECT_GT(label->width(), narrow);
  EXPECT_EQ(label->x() + label->width() + 4, 200);
  EXPECT_EQ(label->text(), kSupplier);
}

// Every step checks both parts against the edit's parent, visibility and enabled state. Visible
// and Enabled set by name must act like hide and setEnabled. Off any parent the parts have no
// parent and are hidden and disabled. Back on the host they show and are enabled again.
TEST(CaptionedEditTest, LabelAndButtonFollowParentEnabledAndVisibleState) {
  QWidget host;
  QWidget panel(&host);
  host.show();
  TQxBtnDBEdit edit(&host);
  edit.setGeometry(100, 20, 100, 20);
  edit.show();
  QWidget* parts[] = {edit.EditLabel(), edit.F2Button()};
  struct TStep {
    const char* What;
    std::function<void()> Do;
    QWidget* Parent;
    bool Visible;
    bool Enabled;
  };
  const TStep steps[] = {
      {"created", [] {}, &host, true, true},
      {"hidden", [&] { edit.hide(); }, &host, false, true},
      {"shown", [&] { edit.show(); }, &host, true, true},
      {"disabled", [&] { edit.setEnabled(false); }, &host, true, false},
      {"enabled", [&] { edit.setEnabled(true); }, &host, true, true},
      {"Visible by name", [&] { SetPropertyByPath(&edit, QStringLiteral("Visible"), QStringLiteral("False")); },
       &host, false, true},
      {"moved to the panel, shown", [&] { SetVclParent(&edit, &panel); edit.show(); }, &panel, true, true},
      {"Enabled by name", [&] { SetPropertyByPath(&edit, QStringLiteral("Enabled"), QStringLiteral("False")); },
       &panel, true, false},
      {"taken off any parent", [&] { edit.setParent(nullptr); }, nullptr, false, false},
      {"back on the host", [&] { edit.setParent(&host); edit.setEnabled(true); edit.show(); }, &host, true, true},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    s.Do();
    for (QWidget* part : parts) {
      EXPECT_EQ(part->parentWidget(), s.Parent);
      EXPECT_EQ(!part->isHidden(), s.Visible);
      EXPECT_EQ(part->isEnabled(), s.Enabled);
      // A part left without a parent would be a top-level window; it must never be visible as one.
      EXPECT_FALSE(part->isWindow() && part->isVisible()) << "a part must never show as a window";
    }
  }
  // The parts follow the edit's place on the new parent too.
  EXPECT_EQ(edit.F2Button()->x(), edit.x() + edit.width() + 2);
}

// An edit created without a parent keeps its parts unparented and hidden, even after a caption is
// set.
TEST(CaptionedEditTest, ControlsWithoutAParentKeepTheirPartsHidden) {
  TQxBtnDBEdit edit;
  edit.SetCaption(kSupplier);
  EXPECT_EQ(edit.EditLabel()->parentWidget(), nullptr);
  EXPECT_TRUE(edit.EditLabel()->isHidden());
  EXPECT_TRUE(edit.F2Button()->isHidden());
}

// The edit notices when its label and button are deleted elsewhere. Its accessors then answer
// null, and setters that would go to them change nothing. Caption and ButtonHint then read empty,
// and deleting the edit deletes nothing twice.
TEST(CaptionedEditTest, PartsFreedBySomeoneElseAreForgotten) {
  QWidget host;
  auto* edit = new TQxBtnDBEdit(&host);
  delete edit->EditLabel();
  delete edit->F2Button();
  EXPECT_EQ(edit->EditLabel(), nullptr);
  EXPECT_EQ(edit->F2Button(), nullptr);
  edit->SetCaption(kSupplier);
  edit->SetButtonHint(QStringLiteral("开窗"));
  edit->setGeometry(10, 10, 50, 20);
  EXPECT_EQ(edit->Caption(), QString());
  EXPECT_EQ(edit->ButtonHint(), QString());
  delete edit;
  // The host had only the edit and its two deleted parts, so no child may be left.
  EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty()) << "the edit frees the parts it still holds";
}

TEST(CaptionedEditTest, ComboBoxesCarryTheSameLabel) {
  QWidget host;
  TQxDBComboBox db(&host);
  TQxComboBox plain(&host);
  // Both combo kinds take Caption and LabelPosition through the language files' property setter.
  for (QWidget* combo : std::initializer_list<QWidget*>{&db, &plain}) {
    combo->setGeometry(150, 40, 100, 24);
    ASSERT_TRUE(SetPropertyByPath(combo, QStringLiteral("Caption"), kSupplier));
    ASSERT_TRUE(SetPropertyByPath(combo, QStringLiteral("LabelPosition"), QStringLiteral("lpAbove")));
  }
  for (TBoundLabel* label : {db.EditLabel(), plain.EditLabel()}) {
    EXPECT_EQ(label->text(), kSupplier);
    // With lpAbove the label's top is 40 - h - 4, its left the combo's left.
    EXPECT_EQ(label->pos(), QPoint(150, 40 - label->height() - 4));
  }
  // Hiding one combo hides only its own label.
  plain.hide();
  EXPECT_TRUE(plain.EditLabel()->isHidden());
  EXPECT_FALSE(db.EditLabel()->isHidden());
}

// --- lookup requests -------------------------------------------------------------------------

TEST_F(CaptionedLookupTest, TheEditsButtonPostsTheLookupRequestForTheEdit) {
  // A click on the edit's button moves the focus to the edit and posts a lookup request naming the
  // edit. The message number is WM_USER + 10.
  auto* edit = new TQxBtnDBEdit(form);
  edit->setGeometry(100, 20, 100, 22);
  edit->show();
  edit->F2Button()->click();
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_TRUE(form->Requests.isEmpty()) << "posted, not sent";
  Deliver();
  ASSERT_EQ(form->Requests.size(), 1);
  EXPECT_EQ(form->Requests[0].Message, WM_USER + 10);
  EXPECT_EQ(form->Requests[0].Control, edit);
}

// With OnDialog set, the click calls the handler with the edit as sender, and no lookup request
// reaches the form.
TEST_F(CaptionedLookupTest, OnDialogReplacesTheLookupRequest) {
  auto* edit = new TQxBtnDBEdit(form);
  edit->show();
  QList<QObject*> senders;
  edit->OnDialog.Set([&](QObject* sender) { senders << sender; });
  edit->F2Button()->click();
  Deliver();
  EXPECT_EQ(senders, QList<QObject*>{edit});
  EXPECT_TRUE(form->Requests.isEmpty());
}

// The button finds the form through the panel its control sits on. A click while the control is
// disabled posts nothing, and an unbound button posts nothing.
TEST_F(CaptionedLookupTest, TheLookupButtonPostsItsControlsRequestUnlessTheControlIsDisabled) {
  auto* panel = new QWidget(form);
  panel->setGeometry(0, 0, 400, 200);
  panel->show();
  auto* edit = new TQxDBEdit(panel);
  edit->show();
  auto* button = new TF2Button(panel);
  button->show();
  button->SetF2Control(edit);

  button->click();
  Deliver();
  ASSERT_EQ(form->Requests.size(), 1) << "the form of a control on a panel receives it";
  EXPECT_EQ(form->Requests[0].Control, edit);

  edit->setEnabled(false);
  button->click();
  Deliver();
  // Still one: the disabled control's click added no request.
  EXPECT_EQ(form->Requests.size(), 1);

  auto* unbound = new TF2Button(panel);
  unbound->click();
  Deliver();
  EXPECT_EQ(form->Requests.size(), 1);
}

// A label cannot take the focus, so a button bound to it posts no request.
TEST_F(CaptionedLookupTest, AControlThatCannotTakeTheFocusGetsNoRequest) {
  auto* label = new QLabel(kSupplier, form);
  label->show();
  TF2Button button(form);
  button.SetF2Control(label);
  button.click();
  Deliver();
  EXPECT_TRUE(form->Requests.isEmpty());
}

// --- the lookup button -----------------------------------------------------------------------

TEST(F2ButtonTest, DefaultsAndAlignment) {
  QWidget host;
  host.show();
  TF2Button button(&host);
  // AutoAlign on, gap 2, glyph 8 and flat are the defaults, and the glyph is loaded at once.
  EXPECT_TRUE(button.AutoAlign());
  EXPECT_EQ(button.Gap(), 2);
  EXPECT_EQ(button.GlyphIndex(), 8);
  EXPECT_TRUE(button.Flat());
  EXPECT_FALSE(button.Glyph().isNull());

  QLineEdit edit(&host);
  edit.setGeometry(40, 30, 100, 21);
  edit.show();
  button.SetF2Control(&edit);
  // Bound, the button sits Gap past the control's right edge, square at its height: 40 + 100 + 2 =
  // 142, 21 by 21.
  EXPECT_EQ(button.geometry(), QRect(142, 30, 21, 21));
  edit.setGeometry(60, 70, 90, 25);
  // After the control moves to 60, 70 at 90 by 25: 60 + 90 + 2 = 152, 25 by 25.
  EXPECT_EQ(button.geometry(), QRect(152, 70, 25, 25)) << "follows the control";
  button.SetGap(10);
  // Gap 10 moves the button to 60 + 90 + 10 = 160.
  EXPECT_EQ(button.geometry(), QRect(160, 70, 25, 25));
  button.SetGap(300);
  // The gap is capped at 255.
  EXPECT_EQ(button.Gap(), 255);
  button.SetGap(10);
  button.SetAutoAlign(false);
  edit.move(0, 0);
  // Without AutoAlign the button keeps its place when the control moves.
  EXPECT_EQ(button.geometry(), QRect(160, 70, 25, 25)) << "stays put without AutoAlign";
}

// Only one lookup button may be bound to a control. Binding the same button again is quiet. A
// second button is refused with an error message and stays unbound. Once the first lets go, the
// second can bind.
TEST(F2ButtonTest, ASecondButtonForOneControlIsRefused) {
  TScriptedDialogHost dialogs;
  QWidget host;
  QLineEdit edit(&host);
  TF2Button first(&host), second(&host);
  first.SetF2Control(&edit);
  first.SetF2Control(&edit);  // the same binding again shows nothing
  EXPECT_TRUE(dialogs.Records().isEmpty());

  dialogs.Expect(kMessageKind, mrOk);
  second.SetF2Control(&edit);
  EXPECT_EQ(second.F2Control(), nullptr);
  ASSERT_EQ(dialogs.Records().size(), 1);
  EXPECT_EQ(dialogs.Last().Message.Text, QStringLiteral("不能同时有两个 F2Button 指到同一个 Edit."));
  EXPECT_EQ(dialogs.Last().Message.DlgType, mtError);
  EXPECT_EQ(dialogs.Last().Message.Buttons, TMsgDlgButtons{mbOK});

  first.SetF2Control(nullptr);
  second.SetF2Control(&edit);
  EXPECT_EQ(second.F2Control(), &edit) << "free again once the first lets go";
}

// --- glyph buttons ---------------------------------------------------------------------------

// A button whose loader hands out a picture of the test's choosing or fails.
class TTestGlyphButton : public TGSpeedButton {
public:
  // The picture handed out by the loader, and whether the loader throws instead.
  QPixmap Picture;
  bool Fail = false;

protected:
  // Stands in for loading a numbered picture, so that the glyph size and a failure can be chosen
  // per test.
  bool LoadGlyphPicture(QPixmap& picture, int) override {
    if (Fail) throw EInvalidOperation(QStringLiteral("broken picture"));
    picture = Picture;
    return true;
  }
};

// The cases run in order on one button. A number with no picture (0, negative, or past the last)
// clears the glyph and shows the number itself as the caption; a null Caption means that number. A
// number with a picture gets an empty caption. The icon is null exactly when there is no glyph.
TEST(GSpeedButtonTest, GlyphNumbersLoadClearAndKeepTheirCaption) {
  TGSpeedButton button;
  EXPECT_EQ(button.GlyphIndex(), 0);
  EXPECT_EQ(button.HintIndex(), 0);
  // At least eight pictures are needed so that numbers 4 and 8 have one.
  ASSERT_GE(GetMaxBmpID(), 8);

  struct TCase {
    int Index;
    bool HasGlyph;
    const char* Caption;
    int NumGlyphs;
  };
  const TCase cases[] = {
      {8, true, "", 1},
      {4, true, "", 2},  // the clear-list picture holds its disabled image
      {0, false, "0", 1},
      {GetMaxBmpID() + 1, false, nullptr, 1},
      {-3, false, "-3", 1},
      {GetMaxBmpID(), true, "", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    button.SetGlyphIndex(c.Index);
    EXPECT_EQ(button.GlyphIndex(), c.Index);
    EXPECT_EQ(!button.Glyph().isNull(), c.HasGlyph);
    EXPECT_EQ(button.Caption(), c.Caption ? QString::fromUtf8(c.Caption) : QString::number(c.Index));
    EXPECT_EQ(button.NumGlyphs(), c.NumGlyphs);
    EXPECT_EQ(button.icon().isNull(), !c.HasGlyph);
  }
  // The current number again changes nothing, not even a caption set since.
  button.SetCaption(QStringLiteral("查"));
  // Setting the current number again returns before touching the caption set since.
  button.SetGlyphIndex(GetMaxBmpID());
  EXPECT_EQ(button.Caption(), QStringLiteral("查"));
}

// The glyph count is the strip's width divided by its height: 64/16 = 4, 32/16 = 2, 48/24 = 2.
// Only one square image shows, the height on each side. A glyph assigned directly is counted the
// same way.
TEST(GSpeedButtonTest, AStripOfSquareImagesCountsItsImages) {
  struct TCase {
    QSize Size;
    int NumGlyphs;
  };
  const TCase cases[] = {{{64, 16}, 4}, {{32, 16}, 2}, {{16, 16}, 1}, {{48, 24}, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size.width());
    TTestGlyphButton loaded;
    loaded.Picture = QPixmap(c.Size);
    loaded.Picture.fill(Qt::blue);
    loaded.SetGlyphIndex(3);
    EXPECT_EQ(loaded.NumGlyphs(), c.NumGlyphs);
    EXPECT_EQ(loaded.iconSize(), QSize(c.Size.height(), c.Size.height())) << "one square image shows";

    TGSpeedButton assigned;
    assigned.SetGlyph(loaded.Picture);
    EXPECT_EQ(assigned.NumGlyphs(), c.NumGlyphs);
  }
}

// A loader failure shows one error message with an OK button. The glyph loaded before stays: same
// cache key, and still two images from the 32 by 16 strip.
TEST(GSpeedButtonTest, ALoaderFailureShowsTheErrorAndKeepsTheGlyph) {
  TScriptedDialogHost dialogs;
  TTestGlyphButton button;
  button.Picture = QPixmap(32, 16);
  button.Picture.fill(Qt::red);
  button.SetGlyphIndex(4);
  const qint64 key = button.Glyph().cacheKey();
  button.Fail = true;
  dialogs.Expect(kMessageKind, mrOk);
  button.SetGlyphIndex(5);
  ASSERT_EQ(dialogs.Records().size(), 1);
  EXPECT_EQ(dialogs.Last().Message.Text, QStringLiteral("读取 BMP 发生错误"));
  EXPECT_EQ(dialogs.Last().Message.Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(button.Glyph().cacheKey(), key);
  EXPECT_EQ(button.NumGlyphs(), 2);
}

// --- docked labels and captions from fields --------------------------------------------------

class TFieldCaptionTest : public TItemsTest {
protected:
  void SetUp() override {
    // One record, so the edit shows that record's NAME.
    OpenItems(1);
    source.SetDataSet(cds.get());
    F("NAME")->SetDisplayLabel(QStringLiteral("品名"));
    F("CODE")->SetDisplayLabel(kSupplier);
  }
  TDataSource source;
};

// A docked label starts with its own caption. Bound to a control with a field, it takes that
// field's display label and docks 4 px to its left. A missing field leaves the caption as it was.
// With AutoCaption off a field change is not followed; turning it on takes the current field's
// label at once. A control without a field leaves the default caption.
TEST_F(TFieldCaptionTest, DockedLabelTakesTheDisplayLabelOfTheControlsField) {
  QWidget host;
  TQxDBEdit edit(&host);
  edit.setGeometry(100, 40, 120, 21);
  edit.SetDataSource(&source);
  edit.SetDataField(QStringLiteral("NAME"));
  EXPECT_EQ(edit.text(), QStringLiteral("Name 1")) << "the edit shows its field";

  TDBLabel label(&host);
  EXPECT_EQ(label.Caption(), QStringLiteral("挂靠标签"));
  label.SetFocusControl(&edit);
  EXPECT_EQ(label.Caption(), QStringLiteral("品名"));
  // Docked left with gap 4: the label's right edge plus 4 reaches the edit's x of 100.
  EXPECT_EQ(label.x() + label.width() + 4, 100);

  edit.SetDataField(QStringLiteral("NOSUCH"));
  label.SetGap(6);
  EXPECT_EQ(label.Caption(), QStringLiteral("品名")) << "a missing field leaves the caption";
  label.SetAutoCaption(false);
  edit.SetDataField(QStringLiteral("CODE"));
  label.SetAutoCaption(false);
  EXPECT_EQ(label.Caption(), QStringLiteral("品名"));
  label.SetAutoCaption(true);
  EXPECT_EQ(label.Caption(), kSupplier);

  QLineEdit plain(&host);
  TDBLabel other(&host);
  other.SetFocusControl(&plain);
  EXPECT_EQ(other.Caption(), QStringLiteral("挂靠标签")) << "a control without a field";
}

// A caption already set is not replaced when a field is bound; CaptionFromField takes the field's
// display label on request. For a field that does not exist it leaves the caption.
TEST_F(TFieldCaptionTest, EditsTakeTheirCaptionFromTheFieldWhenAsked) {
  QWidget host;
  TQxDBEdit edit(&host);
  edit.SetCaption(QStringLiteral("旧"));
  edit.SetDataSource(&source);
  edit.SetDataField(QStringLiteral("NAME"));
  EXPECT_EQ(edit.Caption(), QStringLiteral("旧")) << "a stored caption is not replaced on its own";
  edit.CaptionFromField();
  EXPECT_EQ(edit.Caption(), QStringLiteral("品名"));

  TQxDBComboBox combo(&host);
  combo.SetDataSource(&source);
  combo.SetDataField(QStringLiteral("CODE"));
  combo.CaptionFromField();
  EXPECT_EQ(combo.Caption(), kSupplier);
  combo.SetDataField(QStringLiteral("NOSUCH"));
  combo.CaptionFromField();
  EXPECT_EQ(combo.Caption(), kSupplier);
}

// The label is placed around its control by Pos and Gap, centred on the control's height for left
// and right, and is never put past the parent's top or left edge. psTop over a control at y 5
// would go negative, so it is held at 0. psBottom gives 60 + 20 + 4 = 84. psRight with gap 2 gives
// 100 + 80 + 2 = 182. psLeft from x 5 would go negative and is held at 0. A control 4 px high
// centres the label above y 0, so it too is held at 0.
TEST(DBLabelTest, PlacementByPosAndGap) {
  QWidget host;
  QLineEdit control(&host);
  TDBLabel label(&host);
  label.SetCaption(QStringLiteral("数量"));
  const int w = label.width(), h = label.height();
  ASSERT_NE(h, 13);
  using P = TDBLabel;
  struct TCase {
    QRect Control;
    P::TPos Pos;
    int Gap;
    QPoint Expected;
  };
  const TCase cases[] = {
      {{100, 5, 80, 13}, P::psTop, 4, {100, 0}},  // would be above the parent's top
      {{100, 60, 80, 20}, P::psTop, 4, {100, 60 - h - 4}},
      {{100, 60, 80, 20}, P::psBottom, 4, {100, 84}},
      {{100, 60, 80, 20}, P::psLeft, 4, {100 - w - 4, 60 + (20 - h) / 2}},
      {{100, 60, 80, h}, P::psLeft, 4, {100 - w - 4, 60}},
      {{100, 60, 80, 20}, P::psRight, 2, {182, 60 + (20 - h) / 2}},
      {{5, 60, 80, 20}, P::psLeft, 4, {0, 60 + (20 - h) / 2}},
      {{100, 0, 80, 4}, P::psRight, 0, {180, 0}},
  };
  label.SetFocusControl(&control);
  for (const TCase& c : cases) {
    // Pos times 100 plus the control's y tells the cases apart in the trace.
    SCOPED_TRACE(int(c.Pos) * 100 + c.Control.y());
    control.setGeometry(c.Control);
    label.SetPos(c.Pos);
    label.SetGap(c.Gap);
    EXPECT_EQ(label.pos(), c.Expected);
  }
}

// As with the lookup button: a second label for one control is refused with an error message and
// stays unbound; binding the same label again shows nothing.
TEST(DBLabelTest, ASecondLabelForOneControlIsRefused) {
  TScriptedDialogHost dialogs;
  QWidget host;
  QLineEdit edit(&host);
  TDBLabel first(&host), second(&host);
  first.SetFocusControl(&edit);
  first.SetFocusControl(&edit);
  EXPECT_TRUE(dialogs.Records().isEmpty());
  dialogs.Expect(kMessageKind, mrOk);
  second.SetFocusControl(&edit);
  EXPECT_EQ(second.FocusControl(), nullptr);
  ASSERT_EQ(dialogs.Records().size(), 1);
  EXPECT_EQ(dialogs.Last().Message.Text, QStringLiteral("不能同时有两个 DBLabel 指到同一个 Control."));
}

// --- published names -------------------------------------------------------------------------

TEST(CaptionedEditTest, PublishedPropertiesAreReachedByName) {
  QWidget host;
  TQxBtnDBEdit edit(&host);
  TQxDBComboBox dbCombo(&host);
  TQxComboBox combo(&host);
  TGSpeedButton speed(&host);
  TF2Button f2(&host);
  TDBLabel label(&host);
  struct TCase {
    QObject* Object;
    const char* Path;
    const char* Value;
    QVariant Expected;
  };
  // Each case is an object, a property path as the language files write it, the text value, and
  // the value to read back afterwards.
  const TCase cases[] = {
      {&edit, "Caption", "委外供应商", kSupplier},
      {&edit, "EditLabel.Caption", "供应商", QStringLiteral("供应商")},
      {&edit, "Hint", "提示", QStringLiteral("提示")},
      {&edit, "LabelPosition", "lpBelow", int(TLabelPositionEnum::lpBelow)},
      {&edit, "LabelSpacing", "7", 7},
      {&edit, "ButtonSpacing", "3", 3},
      {&edit, "ButtonHint", "开窗", QStringLiteral("开窗")},
      {&edit, "GlyphIndex", "9", 9},
      {&edit, "DataField", "NAME", QStringLiteral("NAME")},
      {&edit, "Width", "140", 140},
      {&dbCombo, "Caption", "类别", QStringLiteral("类别")},
      {&dbCombo, "DataField", "FLAG", QStringLiteral("FLAG")},
      {&dbCombo, "Items", "1.甲\t1\n2.乙\t2", QStringList{QStringLiteral("1.甲\t1"), QStringLiteral("2.乙\t2")}},
      {&dbCombo, "LabelPosition", "lpRight", int(TLabelPositionEnum::lpRight)},
      {&combo, "Items", "甲\n乙", QStringList{QStringLiteral("甲"), QStringLiteral("乙")}},
      {&combo, "ItemIndex", "1", 1},
      {&combo, "Caption", "方式", QStringLiteral("方式")},
      {&speed, "Caption", "查", QStringLiteral("查")},
      {&speed, "Hint", "查询", QStringLiteral("查询")},
      {&speed, "GlyphIndex", "2", 2},
      {&speed, "HintIndex", "12", 12},
      {&speed, "Flat", "True", true},
      {&f2, "Gap", "5", 5},
      {&f2, "AutoAlign", "False", false},
      {&label, "Caption", "数量", QStringLiteral("数量")},
      {&label, "Pos", "psBottom", int(TDBLabel::psBottom)},
      {&label, "Gap", "8", 8},
      {&label, "AutoCaption", "False", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    ASSERT_TRUE(SetPropertyByPath(c.Object, QString::fromLatin1(c.Path), QString::fromUtf8(c.Value)));
    QObject* target = c.Object;
    QString name = QString::fromLatin1(c.Path);
    // For a dotted path the first part names a property holding an object, and the rest names a
    // property of that object. For example EditLabel.Caption reads the EditLabel property, then
    // Caption on it.
    if (name.contains(QLatin1Char('.'))) {
      target = target->property(name.section(QLatin1Char('.'), 0, 0).toLatin1()).value<QObject*>();
      name = name.section(QLatin1Char('.'), 1);
    }
    QVariant value = target->property(name.toLatin1());
    // Width is not read back as a property here, so it is read from the widget.
    if (!value.isValid() && name == QLatin1String("Width"))
      value = qobject_cast<QWidget*>(target)->width();
    // Enumerations come back as their enum type; they are compared as int with the expected
    // number.
    if (c.Expected.typeId() == QMetaType::Int && value.metaType().flags().testFlag(QMetaType::IsEnumeration))
      value = value.toInt();
    EXPECT_EQ(value, c.Expected);
  }
  // Values set through the edit reach its parts: the label's text, the button's hint and glyph.
  EXPECT_EQ(edit.EditLabel()->text(), QStringLiteral("供应商"));
  EXPECT_EQ(edit.F2Button()->Hint(), QStringLiteral("开窗"));
  EXPECT_EQ(edit.F2Button()->GlyphIndex(), 9);
}

// --- how they look ---------------------------------------------------------------------------

TEST(CaptionedEditTest, AFormOfCaptionedControlsPaintsItsCaptions) {
  QWidget form;
  form.resize(420, 190);
  auto* edit = new TQxBtnDBEdit(&form);
  edit->setGeometry(110, 15, 150, 22);
  edit->SetCaption(kSupplier);
  edit->setText(QStringLiteral("S0001"));
  auto* combo = new TQxComboBox(&form);
  combo->setGeometry(110, 50, 150, 24);
  combo->SetCaption(QStringLiteral("单据类别"));
  combo->SetItems({QStringLiteral("1.委外进货单"), QStringLiteral("2.委外到货单")});
  auto* dbCombo = new TQxDBComboBox(&form);
  dbCombo->setGeometry(110, 105, 150, 24);
  dbCombo->SetLabelPosition(TLabelPositionEnum::lpAbove);
  dbCombo->SetCaption(QStringLiteral("退货原因"));
  auto* plain = new QLineEdit(&form);
  plain->setGeometry(110, 145, 100, 22);
  auto* f2 = new TF2Button(&form);
  f2->SetF2Control(plain);
  auto* dbLabel = new TDBLabel(&form);
  dbLabel->SetCaption(QStringLiteral("仓库"));
  dbLabel->SetFocusControl(plain);
  form.show();
  const QImage shot = form.grab().toImage();
  // Setting VANTOR_SHOTS saves the picture for viewing; the test does not depend on it.
  if (qEnvironmentVariableIsSet("VANTOR_SHOTS"))
    shot.save(QStringLiteral("captioned-edits.png"));
  // Each caption and the lookup glyph leave dark pixels where they sit.
  auto inked = [&](const QWidget* w) {
    // Each part is a direct child of the form, so its geometry is already in the grabbed image's
    // coordinates. Any pixel darker than grey 128 inside it counts as ink.
    const QRect r = w->geometry().intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 128) return true;
    return false;
  };
  for (const QWidget* part : std::initializer_list<const QWidget*>{
           edit->EditLabel(), edit->F2Button(), combo->EditLabel(), dbCombo->EditLabel(), f2, dbLabel}) {
    SCOPED_TRACE(part->objectName().toStdString() + " " + part->metaObject()->className());
    // Each part must show after the form is shown, and draw something where it sits.
    EXPECT_TRUE(part->isVisible());
    EXPECT_TRUE(inked(part));
  }
}

}  // namespace
}  // namespace vantor::test
