// The single-table form driven the way a user drives it, with real key and
// mouse events on the article program: the page keys in browse and while
// editing, Enter through the fields to the save, the page rights, the
// calculator keys of a number field, the user-defined field, the status bar
// and the tool bar, the English and traditional-Chinese interfaces, and
// pictures of the pages for a reviewer.
#include <gtest/gtest.h>

#include "SingleFormSupport.h"
#include "WorkCenterFixture.h"
#include "controls/ExtPage.h"
#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "language/CodeConverter.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "util/ScriptedDialogHost.h"
#include "util/TestFiles.h"
#include "workcenter/PickWinCalc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

using namespace vantor;
using vantor::test::SingleForm;
using vantor::test::TfrmArticles;

namespace {

// The pages of the article form, in the page control's order.
enum TPage { kPage1 = 0, kPage2 = 1, kUdfPage = 2, kBrowsePage = 3 };

class SingleFormKeys : public SingleForm {
protected:
  // A key as the keyboard sends it, to the focused control (else the form).
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Falls back to the form when nothing has focus or the focus sits in another top-level window,
    // such as a dialog that has just closed; without this the key would reach a widget whose key
    // handling the form never sees.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form_) target = form_;
    QTest::keyClick(target, key, mods);
  }
  // Focuses the control first so the clicks reach its own key handling the way a user's typing
  // does; the text is read as Latin-1.
  void Type(QWidget* control, const char* text) {
    control->setFocus();
    QTest::keyClicks(control, QLatin1String(text));
  }
  // The index follows TPage, so it compares directly with kPage1 through kBrowsePage.
  int Page() const { return form_->pgHead->currentIndex(); }
  // Returns the first value of the query as text, so a count compares against a string such as
  // "0".
  QString Db(const QString& sql) { return Scalar(sql).toString(); }

  // Shows the browse page with the grid focused on its first row.
  void FocusGrid() {
    // The page is shown first and the grid focused before its current row is set, so row 0, column
    // 0 (the first record) becomes current in a visible, focused grid.
    form_->pgHead->setCurrentWidget(form_->tbsBrowse);
    form_->gdHead->setFocus();
    form_->gdHead->setCurrentIndex(form_->gdHead->model()->index(0, 0));
  }
};

// --- page keys ----------------------------------------------------------------------

TEST_F(SingleFormKeys, PageKeysWrapInBrowseAndNeverReachTheBrowsePageWhileEditing) {
  // The page control holds four pages in TPage order, with the user-defined page among them but
  // without a visible tab.
  TfrmArticles* form = OpenForm();
  ASSERT_EQ(form->pgHead->count(), 4);
  ASSERT_FALSE(form->pgHead->isTabVisible(kUdfPage)) << "the user-defined page is no tab of its own";

  // One key press and the page it must leave showing, so each sequence reads as a table of steps.
  struct TStep {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int Expected;
  };
  // Qt reports Shift+Tab as Key_Backtab, so the backward steps carry Shift along with Ctrl.
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, back = Qt::ControlModifier | Qt::ShiftModifier;
  // The browse steps start on the browse page, index 3, so the first Ctrl+Tab has to wrap round to
  // index 0.
  FocusGrid();
  // Trace of the indexes: 3 to 0, 0 to 1, 1 to 3 (index 2 is skipped because its tab is hidden), 3
  // to 1, 1 to 0, and 0 back round to 3.
  const QList<TStep> browse{
      {Qt::Key_Tab, ctrl, kPage1},  // from the browse page round to the first
      {Qt::Key_PageDown, ctrl, kPage2},
      {Qt::Key_Tab, ctrl, kBrowsePage},  // past the hidden user-defined page
      {Qt::Key_Backtab, back, kPage2},
      {Qt::Key_PageUp, ctrl, kPage1},
      {Qt::Key_PageUp, ctrl, kBrowsePage},  // backwards round to the last
  };
  for (const TStep& s : browse) {
    Key(s.Key, s.Mods);
    EXPECT_EQ(Page(), s.Expected) << "browse, key " << s.Key;
  }

  // F7 starts a modify and shows the first field page, which the two asserts check before the
  // pages are walked.
  Key(Qt::Key_F7);  // modify
  ASSERT_EQ(form->EditStateValue, esModify);
  ASSERT_EQ(Page(), kPage1);
  // While editing only indexes 0 and 1 take part: every step, forwards or backwards, flips between
  // them, so each wrap lands on the other field page.
  const QList<TStep> editing{
      {Qt::Key_Tab, ctrl, kPage2},
      {Qt::Key_Tab, ctrl, kPage1},  // the browse page is never next
      {Qt::Key_Backtab, back, kPage2},  // backwards from the first: the last field page
      {Qt::Key_PageUp, ctrl, kPage1},
      {Qt::Key_PageUp, ctrl, kPage2},
      {Qt::Key_PageDown, ctrl, kPage1},
  };
  for (const TStep& s : editing) {
    Key(s.Key, s.Mods);
    EXPECT_EQ(Page(), s.Expected) << "modify, key " << s.Key;
  }
  EXPECT_EQ(form->EditStateValue, esModify) << "page keys leave the record alone";
  // The browse tab is hidden during modify, which is why no key in the sequence above could land
  // on it.
  EXPECT_FALSE(form->pgHead->isTabVisible(kBrowsePage));
}

// Enter on a grid row and a double click on a grid cell both show the first field page on that
// row's record without starting an edit.
TEST_F(SingleFormKeys, EnterAndADoubleClickOnTheGridShowTheRecordsFields) {
  TfrmArticles* form = OpenForm();
  FocusGrid();
  form->gdHead->setCurrentIndex(form->gdHead->model()->index(1, 0));
  // The key is read from the main dataset after only the grid's row was set, so the check relies
  // on the grid moving the dataset to the row it shows.
  const QString key = form->Main()->FieldByName(QStringLiteral("MA001"))->AsString();
  Key(Qt::Key_Return);
  EXPECT_EQ(Page(), kPage1);
  EXPECT_EQ(form->edMA001->text(), key) << "the page shows the record the grid was on";
  EXPECT_EQ(form->EditStateValue, esBrowse);

  FocusGrid();
  // Row 2 is the third record, which the check below expects to be A003.
  const QModelIndex row = form->gdHead->model()->index(2, 1);
  const QRect cell = form->gdHead->visualRect(row);
  ASSERT_TRUE(cell.isValid());
  // The single click selects the row and gives the viewport focus before the double click, as a
  // user's two clicks would.
  QTest::mouseClick(form->gdHead->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(form->gdHead->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Page(), kPage1);
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("MA001"))->AsString(), QStringLiteral("A003"));
  EXPECT_EQ(form->EditStateValue, esBrowse);
  // dialogs_ records each dialog the form opens, so an empty list means no message came up on the
  // way.
  EXPECT_TRUE(dialogs_.Records().isEmpty());
}

// --- Enter through the fields -------------------------------------------------------

TEST_F(SingleFormKeys, EnterWalksTheFieldsTurnsThePageAndSavesAtTheLastControl) {
  TfrmArticles* form = OpenForm();
  // PageEndControls names the last control of each field page; Enter on one of them turns the
  // page, while Enter on LastControl saves.
  EXPECT_EQ(form->PageEndControls, (QStringList{"edMA003", "edMA005"}));
  EXPECT_EQ(form->LastControl.data(), form->edMA005);

  // F5 starts an add, which puts the focus on the key field edMA001.
  Key(Qt::Key_F5);  // add
  ASSERT_EQ(form->EditStateValue, esAdd);
  ASSERT_EQ(QApplication::focusWidget(), form->edMA001);
  QTest::keyClicks(form->edMA001, QStringLiteral("A009"));
  Key(Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), form->edMA002) << "Enter goes to the next control";
  QTest::keyClicks(form->edMA002, QStringLiteral("WASHER"));
  Key(Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), form->edMA003);
  // Selecting the text first makes the typed 5 replace whatever the quantity edit shows instead of
  // being appended to it.
  form->edMA003->selectAll();
  QTest::keyClicks(form->edMA003, QStringLiteral("5"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Page(), kPage2) << "Enter on the last control of a page turns the page";
  EXPECT_EQ(QApplication::focusWidget(), form->edMA004) << "and typing goes on at the new page's first field";
  EXPECT_EQ(form->EditStateValue, esAdd);
  // Turning the page does not post: the record exists only in the dataset, so the table still has
  // no A009 row.
  EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM TSTMA WHERE MA001 = 'A009'")), QStringLiteral("0"));

  QTest::keyClicks(form->edMA004, QStringLiteral("SPARE"));
  Key(Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form->edMA005);
  EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM TSTMA WHERE MA001 = 'A009'")), QStringLiteral("0"))
      << "only the last control saves";
  Type(form->edMA005, "C9");
  Key(Qt::Key_Return);
  // Joining the three text columns checks every typed text in one query; MA003 is a number, so the
  // next line compares it as a double.
  EXPECT_EQ(Db(QStringLiteral("SELECT MA002 || '/' || MA004 || '/' || MA005 FROM TSTMA WHERE MA001 = 'A009'")),
            QStringLiteral("WASHER/SPARE/C9"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT MA003 FROM TSTMA WHERE MA001 = 'A009'")).toDouble(), 5.0);
  // On failure the message shows the text of the last dialog that came up.
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << dialogs_.Last().Text().toStdString();
  // Keep-on-add is on by default: the next record is started at once.
  EXPECT_EQ(form->EditStateValue, esAdd);
  EXPECT_EQ(Page(), kPage1);
  // The second page remembers where the last record left it; the next
  // record still goes on at its first field.
  ASSERT_EQ(QApplication::focusWidget(), form->edMA001);
  QTest::keyClicks(form->edMA001, QStringLiteral("A010"));
  // Three Enters take the focus from edMA001 through edMA002 and edMA003 to the page turn, the
  // same path as the first record.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Return);
  EXPECT_EQ(Page(), kPage2);
  EXPECT_EQ(QApplication::focusWidget(), form->edMA004) << "the second record's page turn";
  // Abandons the second, unsaved record; the assert requires DoCancel to report success.
  ASSERT_TRUE(form->DoCancel(false));

  // Enter while browsing changes nothing, wherever the focus is.
  FocusGrid();
  // From the grid, Enter shows the first field page in browse state; the three Enters that follow
  // then fall on that page.
  Key(Qt::Key_Return);
  ASSERT_EQ(Page(), kPage1);
  // The row count before the Enters; an equal count afterwards shows that none of them posted a
  // record.
  const QString before = Db(QStringLiteral("SELECT COUNT(*) FROM TSTMA"));
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Return);
  EXPECT_EQ(Page(), kPage1);
  EXPECT_EQ(form->EditStateValue, esBrowse);
  // Checking the dataset's own state as well shows that no insert or edit was opened underneath
  // the form.
  EXPECT_EQ(form->Main()->State(), dsBrowse);
  EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM TSTMA")), before);
  EXPECT_TRUE(dialogs_.Records().isEmpty());
}

TEST_F(SingleFormKeys, EnterOnTheLastControlSavesAModifiedRecord) {
  TfrmArticles* form = OpenForm();
  Key(Qt::Key_F7);
  ASSERT_EQ(form->EditStateValue, esModify);
  const QString key = form->Main()->FieldByName(QStringLiteral("MA001"))->AsString();
  // Ctrl+PageDown moves to the second page, where edMA005, the LastControl, lives.
  Key(Qt::Key_PageDown, Qt::ControlModifier);
  form->edMA005->setFocus();
  // Select all so that "Z7" replaces the old value instead of joining it.
  form->edMA005->selectAll();
  QTest::keyClicks(form->edMA005, QStringLiteral("Z7"));
  // Enter on the LastControl posts the change and brings the form back to browse.
  Key(Qt::Key_Return);
  EXPECT_EQ(form->EditStateValue, esBrowse);
  // The key read before the edit picks the row, because the key field edit is closed while
  // modifying.
  EXPECT_EQ(Db(QStringLiteral("SELECT MA005 FROM TSTMA WHERE MA001 = '%1'").arg(key)), QStringLiteral("Z7"));
}

// --- page rights ----------------------------------------------------------------------

TEST_F(SingleFormKeys, PageRightsRefuseAPageOrCloseItsControls) {
  TfrmArticles* form = OpenForm();
  // The full right set is kept so that each part changes one bit and can put the set back.
  const TRightSet full = form->Rights;
  ASSERT_FALSE(form->HasRightElement(16)) << "the user may enter the second page";
  ASSERT_TRUE(form->HasRightElement(1));

  // Element 15 + 1 refuses the second page: the keys stay on the first.
  form->Rights = full | RightBit(16);
  // Starting on the first page means any page move would show in the checks below.
  form->pgHead->setCurrentIndex(kPage1);
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Page(), kPage1) << "browse";
  Key(Qt::Key_F7);
  ASSERT_EQ(form->EditStateValue, esModify);
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Page(), kPage1) << "modify, forwards";
  Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Page(), kPage1) << "modify, backwards";
  ASSERT_TRUE(form->DoCancel(false));

  // Without element 1 the second page shows, its controls closed to input.
  form->Rights = full & ~RightBit(1);
  Key(Qt::Key_F7);
  ASSERT_EQ(form->EditStateValue, esModify);
  // The first page stays enabled, so only the second page's controls depend on this element.
  EXPECT_TRUE(form->tbsHead1->isEnabled());
  Key(Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_EQ(Page(), kPage2);
  EXPECT_FALSE(form->tbsHead2->isEnabled());
  EXPECT_FALSE(form->edMA004->isEnabled());
  const QString remark = form->Main()->FieldByName(QStringLiteral("MA004"))->AsString();
  // Keys sent to the disabled edit change nothing: the field keeps the remark read just before.
  QTest::keyClicks(form->edMA004, QStringLiteral("X"));
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("MA004"))->AsString(), remark);
  ASSERT_TRUE(form->DoCancel(false));
  // With the full set back, the next modify opens the second page's controls again.
  form->Rights = full;
  Key(Qt::Key_F7);
  EXPECT_TRUE(form->tbsHead2->isEnabled()) << "the page opens again with its element";
  ASSERT_TRUE(form->DoCancel(false));
}

// With FocusPageOne set, a request to show the browse page while editing leaves the form on its
// field page; without it the page control switches.
TEST_F(SingleFormKeys, FocusPageOneKeepsTheBrowsePageAwayWhileEditing) {
  TfrmArticles* form = OpenForm();
  // Each pass starts on the first page with a fresh modify and ends with a cancel, so the two
  // settings are tested from the same state.
  for (const bool focusPageOne : {true, false}) {
    SCOPED_TRACE(focusPageOne ? "FocusPageOne" : "without FocusPageOne");
    form->FocusPageOne = focusPageOne;
    form->pgHead->setCurrentIndex(kPage1);
    Key(Qt::Key_F7);
    ASSERT_EQ(form->EditStateValue, esModify);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(Page(), kPage2);
    // The tab is hidden; a program (or a click that got there) asks for it.
    form->tbsBrowse->SetTabVisible(true);
    form->pgHead->setCurrentWidget(form->tbsBrowse);
    // Expected: with FocusPageOne the form stays on kPage2; without it the browse page is shown.
    EXPECT_EQ(Page(), focusPageOne ? kPage2 : kBrowsePage);
    ASSERT_TRUE(form->DoCancel(false));
  }
}

TEST_F(SingleFormKeys, KeyFieldControlsCloseInModifyStateOnly) {
  TfrmArticles* form = OpenForm();
  // MA001 is the only key field, so edMA001 is the only control expected to close in modify.
  ASSERT_EQ(form->Module()->KeyFields.trimmed(), QStringLiteral("MA001"));
  // isEnabledTo asks about the control's own enabled state up to its page, whether or not that
  // page is shown.
  const auto keyOpen = [&] { return form->edMA001->isEnabledTo(form->tbsHead1); };
  const auto nameOpen = [&] { return form->edMA002->isEnabledTo(form->tbsHead1); };
  EXPECT_TRUE(keyOpen()) << "browse";
  Key(Qt::Key_F7);
  EXPECT_FALSE(keyOpen()) << "modify";
  EXPECT_TRUE(nameOpen()) << "modify";
  EXPECT_EQ(QApplication::focusWidget(), form->edMA002) << "the first modify control takes the focus";
  // Escape in modify brings up a message; the scripted mrOk confirms giving up the change and
  // returns the form to browse.
  dialogs_.Expect(kMessageKind, mrOk);  // give up the change
  Key(Qt::Key_Escape);
  EXPECT_EQ(form->EditStateValue, esBrowse);
  EXPECT_TRUE(keyOpen()) << "browse again";
  Key(Qt::Key_F5);
  // A new record needs its key typed in, so the key field is open again in add state.
  EXPECT_TRUE(keyOpen()) << "add";
  EXPECT_EQ(QApplication::focusWidget(), form->edMA001) << "the first add control takes the focus";
  ASSERT_TRUE(form->DoCancel(false));
}

// --- the calculator keys ----------------------------------------------------------------

TEST_F(SingleFormKeys, CalculatorKeysInANumberFieldOpenTheCalculatorAndWriteItsAnswer) {
  TfrmArticles* form = OpenForm();
  Key(Qt::Key_F7);
  ASSERT_EQ(form->EditStateValue, esModify);
  TField* quantity = form->Main()->FieldByName(QStringLiteral("MA003"));
  // The first record, A001, holds a quantity of 10, the value the calculator should start from.
  ASSERT_EQ(quantity->AsFloat(), 10.0);

  QString started;
  // The handler runs when a TCalculator dialog is shown; the value it returns becomes the dialog's
  // result.
  dialogs_.Expect(QStringLiteral("TCalculator"), [&](TDialogRecord& r) {
    auto* calculator = qobject_cast<TCalculator*>(r.Form.data());
    EXPECT_NE(calculator, nullptr);
    if (!calculator) return mrCancel;
    started = calculator->Expression()->text();
    // end(false) puts the cursor after the starting "10" without selecting, so "*3" is appended:
    // 10*3 = 30.
    calculator->Expression()->end(false);
    QTest::keyClicks(calculator->Expression(), QStringLiteral("*3"));
    QTest::keyClick(calculator->Expression(), Qt::Key_Return);
    return mrOk;
  });
  form->edMA003->setFocus();
  Key(Qt::Key_Plus);
  // Exactly one calculator came up for the one key press.
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_EQ(started, QStringLiteral("10")) << "the calculator starts from the field's value";
  EXPECT_EQ(quantity->AsFloat(), 30.0);
  EXPECT_EQ(form->edMA003->text(), QStringLiteral("30")) << "no plus sign is typed";

  // "*" and "/" open it too; a cancelled calculator leaves the field.
  for (const Qt::Key key : {Qt::Key_Asterisk, Qt::Key_Slash}) {
    // Each cancelled calculator is recorded as well: one from Plus and two here make the three
    // counted below.
    dialogs_.Expect(QStringLiteral("TCalculator"), mrCancel);
    Key(key);
    EXPECT_EQ(quantity->AsFloat(), 30.0) << key;
    EXPECT_EQ(form->edMA003->text(), QStringLiteral("30")) << key;
  }
  EXPECT_EQ(dialogs_.Records().size(), 3);

  // In a text field "+" is a character like any other.
  form->edMA002->setFocus();
  // The cursor goes to the end so that a typed plus sign would show as the last character.
  form->edMA002->end(false);
  Key(Qt::Key_Plus);
  EXPECT_TRUE(form->edMA002->text().endsWith(QLatin1Char('+'))) << form->edMA002->text().toStdString();
  EXPECT_EQ(dialogs_.Records().size(), 3) << "no calculator for a text field";

  // F12 saves the record, so the table then holds the calculated 30.
  Key(Qt::Key_F12);  // save
  EXPECT_EQ(form->EditStateValue, esBrowse);
  EXPECT_EQ(Db(QStringLiteral("SELECT MA003 FROM TSTMA WHERE MA001 = 'A001'")).toDouble(), 30.0);
}

TEST_F(SingleFormKeys, TheCalculatorButtonAndMenuItemWorkOnTheFocusedField) {
  TfrmArticles* form = OpenForm();
  Key(Qt::Key_F7);
  ASSERT_EQ(form->EditStateValue, esModify);
  TField* quantity = form->Main()->FieldByName(QStringLiteral("MA003"));
  // Builds a calculator handler that appends more to the starting expression, or with replace
  // clears it first so the answer comes from more alone.
  const auto add = [](const char* more, bool replace = false) {
    return [more, replace](TDialogRecord& r) {
      auto* calculator = qobject_cast<TCalculator*>(r.Form.data());
      EXPECT_NE(calculator, nullptr);
      if (!calculator) return mrCancel;
      if (replace) calculator->Expression()->clear();
      calculator->Expression()->end(false);
      QTest::keyClicks(calculator->Expression(), QLatin1String(more));
      QTest::keyClick(calculator->Expression(), Qt::Key_Return);
      return mrOk;
    };
  };
  form->edMA003->setFocus();
  // The button starts from 10: 10+5 = 15.
  dialogs_.Expect(QStringLiteral("TCalculator"), add("+5"));
  ASSERT_TRUE(form->CalcButton->Click());
  EXPECT_EQ(quantity->AsFloat(), 15.0);
  // The menu item starts from the 15 just written: 15/3 = 5.
  dialogs_.Expect(QStringLiteral("TCalculator"), add("/3"));
  ASSERT_TRUE(form->miCacl->Click());
  EXPECT_EQ(quantity->AsFloat(), 5.0);
  // On a text field the answer goes into the field's text as well; the
  // calculator starts from the remark, which the user types over.
  form->edMA004->setFocus();
  // edMA004 lies on the second page, so the page is turned and the edit focused again once it
  // shows.
  Key(Qt::Key_PageDown, Qt::ControlModifier);
  form->edMA004->setFocus();
  // Clearing the remark and typing 6*7 writes 42 into the text field.
  dialogs_.Expect(QStringLiteral("TCalculator"), add("6*7", true));
  ASSERT_TRUE(form->CalcButton->Click());
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("MA004"))->AsString(), QStringLiteral("42"));
  EXPECT_EQ(dialogs_.Records().size(), 3);
}

TEST_F(SingleFormKeys, WithoutTheLookupServiceTheCalculatorKeyAsksForAnUpdate) {
  TfrmArticles* form = OpenForm();
  Key(Qt::Key_F7);
  // An empty QVariant removes the lookup service, so the calculator key has nothing to open.
  form->Brokers->LookupService = QVariant();
  dialogs_.Expect(kMessageKind, mrOk);
  form->edMA003->setFocus();
  Key(Qt::Key_Plus);
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
  EXPECT_TRUE(dialogs_.Last().Text().contains(QStringLiteral("请更新PickWinC.dll"))) << dialogs_.Last().Text().toStdString();
  // The error leaves the quantity field and its edit at the starting 10.
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("MA003"))->AsFloat(), 10.0);
  EXPECT_EQ(form->edMA003->text(), QStringLiteral("10"));
}

// --- user-defined fields ---------------------------------------------------------------------

TEST_F(SingleFormKeys, TheUserDefinedFieldIsBoundHiddenFromTheGridAndCaptioned) {
  // One way the definition table and the settings document can describe UDF01, with the caption
  // and hint the edit should show for it.
  struct TCase {
    const char* Name;
    const char* Definition;  // an ADMMD row, or none
    const char* Settings;    // the edit's data source in the settings document, or none
    QString Caption;
    QString Hint;
  };
  // Only a TSTMA row sets the caption; a row of another table is ignored; an INVMB source turns
  // the hint into a lookup named after the caption, while "Custom" keeps the phrase hint.
  const TCase cases[] = {
      {"no definition", nullptr, nullptr, QStringLiteral("自定义项1"), QStringLiteral("[F2]常用语查询")},
      {"the company's definition", "('TSTMA', 'UDF01', '物品规格', 'Article size', '物品規格')", nullptr,
       QStringLiteral("物品规格"), QStringLiteral("[F2]常用语查询")},
      {"a definition of another table", "('MOCTX', 'UDF01', '别的表', 'Other', '別的表')", nullptr,
       QStringLiteral("自定义项1"), QStringLiteral("[F2]常用语查询")},
      {"a lookup source in the settings", "('TSTMA', 'UDF01', '物品规格', 'Article size', '物品規格')", "INVMB",
       QStringLiteral("物品规格"), QStringLiteral("[F2]物品规格查询")},
      {"phrases named in the settings", nullptr, "Custom", QStringLiteral("自定义项1"),
       QStringLiteral("[F2]常用语查询")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both definition tables are cleared before each case so no row from an earlier case is seen
    // by the next.
    Scalar(QStringLiteral("DELETE FROM ADMMD WHERE MD002 = 'UDF01' AND MD001 IN ('TSTMA', 'MOCTX')"));
    Scalar(QStringLiteral("DELETE FROM ADMFM WHERE FM002 = 'TSTI01'"));
    if (c.Definition)
      Scalar(QStringLiteral("INSERT INTO ADMMD (MD001, MD002, MD003, MD004, MD005) VALUES ") + QString::fromUtf8(c.Definition));
    if (c.Settings)
      Scalar(QStringLiteral("INSERT INTO ADMFM (FM001, FM002, FM003) VALUES ('DEMO', 'TSTI01', '<?xml version=\"1.0\"?>"
                            "<MT_User CompanyID=\"DEMO\" ProgID=\"TSTI01\"><Components><Component ID=\"edUDF01\">"
                            "<DataSource>%1</DataSource></Component></Components></MT_User>')")
                 .arg(QLatin1String(c.Settings)));
    // The form is deleted and opened again so that it reads the definitions the case has just
    // written.
    delete form_.data();
    TfrmArticles* form = OpenForm();
    auto* edit = qobject_cast<TQxBtnDBEdit*>(form->FindComponent(QStringLiteral("edUDF01")));
    ASSERT_NE(edit, nullptr);
    TField* field = form->Main()->FindField(QStringLiteral("UDF01"));
    ASSERT_NE(field, nullptr);
    // The edit is bound to the main data source even though the field is hidden from the grid.
    EXPECT_EQ(edit->DataSource(), form->Module()->dsMain);
    EXPECT_EQ(edit->DataField(), QStringLiteral("UDF01"));
    EXPECT_FALSE(field->Visible());
    EXPECT_EQ(form->gdHead->GridModel()->ColumnOf(QStringLiteral("UDF01")), -1) << "the grid leaves the field out";
    EXPECT_GE(form->gdHead->GridModel()->ColumnOf(QStringLiteral("MA002")), 0);
    EXPECT_EQ(edit->Caption(), c.Caption);
    EXPECT_EQ(field->DisplayLabel(), c.Caption);
    EXPECT_EQ(edit->Hint(), c.Hint);
    // A field the table does not have leaves its edit unbound.
    auto* spare = qobject_cast<TQxBtnDBEdit*>(form->FindComponent(QStringLiteral("edUDF02")));
    ASSERT_NE(spare, nullptr);
    EXPECT_TRUE(spare->DataField().isEmpty());
    EXPECT_EQ(spare->Caption(), QStringLiteral("自定义项2"));
  }
}

TEST_F(SingleFormKeys, TheUserDefinedFieldTakesInputAndSavesIt) {
  TfrmArticles* form = OpenForm();
  auto* edit = qobject_cast<TQxBtnDBEdit*>(form->FindComponent(QStringLiteral("edUDF01")));
  ASSERT_NE(edit, nullptr);
  Key(Qt::Key_F7);
  ASSERT_EQ(form->EditStateValue, esModify);
  // The user-defined page has no visible tab, so the test shows it as a program would.
  form->tbsUDF->SetTabVisible(true);  // a program that shows the page
  form->pgHead->setCurrentWidget(form->tbsUDF);
  // The edit is shown so that it can take the focus and the typed text.
  edit->show();
  ASSERT_TRUE(edit->isEnabled());
  Type(edit, "M8");
  // F2 on it asks for the user-defined-field lookup, a tool of the browse
  // level; until it is there the user is told so.
  dialogs_.Expect(kMessageKind, mrOk);
  Key(Qt::Key_F2);
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_TRUE(dialogs_.Last().Text().contains(QStringLiteral("UDF lookup"))) << dialogs_.Last().Text().toStdString();
  // After the message the focus is back on the edit, so typing can go on there.
  EXPECT_EQ(QApplication::focusWidget(), edit);
  Key(Qt::Key_F12);
  EXPECT_EQ(form->EditStateValue, esBrowse);
  EXPECT_EQ(Db(QStringLiteral("SELECT UDF01 FROM TSTMA WHERE MA001 = 'A001'")), QStringLiteral("M8"));
}

// --- status bar and tool bar -----------------------------------------------------------------

TEST_F(SingleFormKeys, TheRecordPanelFollowsTheFormsWidth) {
  TfrmArticles* form = OpenForm();
  // The widths grow and then end smaller than at the start, so the panel has to shrink as well as
  // grow.
  for (const int width : {760, 900, 1200, 640}) {
    form->resize(width, 520);
    // Lets the resize events reach the status bar's layout before the panel is measured.
    QApplication::processEvents();
    ASSERT_EQ(form->width(), width) << "the window takes the width it is given";
    // Panel 1 takes the width left after 290 pixels: 760 gives 470, 1200 gives 910, 640 gives 350.
    EXPECT_EQ(form->Status->Panels()->Items(1)->Width(), width - 290) << width;
    EXPECT_LE(form->Status->Panels()->Items(1)->Label()->geometry().right(), form->Status->width()) << width;
  }
}

TEST_F(SingleFormKeys, TheToolBarEndsWithColourCalculatorSaveAndCancel) {
  TfrmArticles* form = OpenForm();
  QStringList names;
  for (int i = 0; i < form->ToolBar1->ButtonCount(); ++i) names << form->ToolBar1->Buttons(i)->objectName();
  // ToolButton6 marks where the last group of buttons begins.
  const qsizetype six = names.indexOf(QStringLiteral("ToolButton6"));
  ASSERT_GE(six, 0);
  EXPECT_EQ(names.mid(six), (QStringList{"ToolButton6", "ColourButton", "CalcButton", "btnOK", "btnCancel"}));
  EXPECT_EQ(names.mid(0, 5), (QStringList{"btnAdd", "btnQuery", "btnEdit", "btnDelete", "btnPrint"}));

  EXPECT_FALSE(form->ColourButton->Visible()) << "no colour management for this user";
  EXPECT_TRUE(form->CalcButton->Visible());
  EXPECT_EQ(form->ColourButton->Hint(), QStringLiteral("颜色筛选"));
  EXPECT_EQ(form->CalcButton->Hint(), QStringLiteral("计算器"));
  EXPECT_EQ(form->btnOK->Hint(), QStringLiteral("保存"));
  EXPECT_EQ(form->btnCancel->Hint(), QStringLiteral("取消"));
  EXPECT_EQ(form->btnOK->ImageIndex(), 10);
  EXPECT_EQ(form->btnCancel->ImageIndex(), 11);
  // The colour button's picture is the one right after the calculator's in the image list.
  EXPECT_EQ(form->ColourButton->ImageIndex(), form->CalcButton->ImageIndex() + 1);
  // The buttons lie left to right in that order.
  QApplication::processEvents();
  EXPECT_LT(form->CalcButton->x(), form->btnOK->x());
  EXPECT_LT(form->btnOK->x(), form->btnCancel->x());
  EXPECT_LT(form->ToolBar1->Buttons(int(six))->x(), form->CalcButton->x());
}

// --- interface languages -----------------------------------------------------------------------

class SingleFormLanguage : public SingleFormKeys {
protected:
  // Writes the client settings file with the interface language and code page; only English also
  // copies its language files from the source tree.
  void UseInterface(const char* language, const char* uiCodePage) {
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=%1\n[CodePage]\nUICodePage=%2\nDBCodePage=936\n"
                                    "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n")
                         .arg(QLatin1String(language), QLatin1String(uiCodePage))
                         .toUtf8());
    // The Chinese interfaces get no language files: their texts come from the form itself or from
    // conversion.
    if (QLatin1String(language) != QLatin1String("ENG")) return;
    for (const char* name : {"TfrmBase.Lng", "TfrmSingle.Lng"}) {
      QFile shipped(QStringLiteral(VANTOR_SOURCE_DIR "/suite/MultiLanguage/ENG/") + QLatin1String(name));
      ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << name;
      suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/") + QLatin1String(name), shipped.readAll());
    }
  }
  // The texts of the form a user reads, by the component that shows them.
  struct TTexts {
    QString Page1, UdfPage, BrowsePage, Save, Export, ToExcel, Calculator, SaveHint, CalcHint, ColourHint,
        UdfCaption, UdfHint, State;
  };
  // A missing edUDF01 gives empty texts, which then fail the comparison instead of dereferencing a
  // null pointer.
  TTexts Read(TfrmArticles* form) {
    auto* udf = qobject_cast<TQxBtnDBEdit*>(form->FindComponent(QStringLiteral("edUDF01")));
    return {form->pgHead->tabText(kPage1), form->pgHead->tabText(kUdfPage), form->pgHead->tabText(kBrowsePage),
            form->miOK->Caption(),         form->miExport->Caption(),       form->miTable2Excel->Caption(),
            form->miCacl->Caption(),       form->btnOK->Hint(),             form->CalcButton->Hint(),
            form->ColourButton->Hint(),    udf ? udf->Caption() : QString(), udf ? udf->Hint() : QString(),
            form->Status->PanelText(0)};
  }
  // Compares field by field so that a failure names the one text that differs.
  void ExpectTexts(const TTexts& got, const TTexts& want) {
    EXPECT_EQ(got.Page1, want.Page1);
    EXPECT_EQ(got.UdfPage, want.UdfPage);
    EXPECT_EQ(got.BrowsePage, want.BrowsePage);
    EXPECT_EQ(got.Save, want.Save);
    EXPECT_EQ(got.Export, want.Export);
    EXPECT_EQ(got.ToExcel, want.ToExcel);
    EXPECT_EQ(got.Calculator, want.Calculator);
    EXPECT_EQ(got.SaveHint, want.SaveHint);
    EXPECT_EQ(got.CalcHint, want.CalcHint);
    EXPECT_EQ(got.ColourHint, want.ColourHint);
    EXPECT_EQ(got.UdfCaption, want.UdfCaption);
    EXPECT_EQ(got.UdfHint, want.UdfHint);
    EXPECT_EQ(got.State, want.State);
  }
  // The message of a missing lookup service, shown by the calculator key.
  QString MissingServiceText(TfrmArticles* form) {
    Key(Qt::Key_F7);
    EXPECT_EQ(form->EditStateValue, esModify);
    form->Brokers->LookupService = QVariant();
    dialogs_.Expect(kMessageKind, mrOk);
    form->edMA003->setFocus();
    Key(Qt::Key_Plus);
    EXPECT_TRUE(form->DoCancel(false));
    return dialogs_.Records().isEmpty() ? QString() : dialogs_.Last().Text();
  }
};

TEST_F(SingleFormLanguage, TheEnglishPackageReachesPagesMenusHintsAndMessages) {
  UseInterface("ENG", "437");
  TfrmArticles* form = OpenForm();
  ExpectTexts(Read(form), {QStringLiteral("Details"), QStringLiteral("User-defined"), QStringLiteral("Browse"),
                           QStringLiteral("Save"), QStringLiteral("&Export"),
                           QStringLiteral("Data to Excel (with formats)"), QStringLiteral("Calculator"),
                           QStringLiteral("Save"), QStringLiteral("Calculator"), QStringLiteral("Colour filter"),
                           QStringLiteral("User field 1"), QStringLiteral("[F2]Look up phrases"),
                           QStringLiteral("Browse")});
  EXPECT_EQ(form->miPrint->Caption(), QStringLiteral("Prin&t"));
  EXPECT_EQ(form->P1->Caption(), QStringLiteral("&Batch"));
  // The shortcut stays F12 under the English texts.
  EXPECT_EQ(form->miOK->ShortCut(), TShortCut(VK_F12)) << "the shortcut is no text of the file";

  // F2 on the user-defined field: the tool is missing, said in English.
  dialogs_.Expect(kMessageKind, mrOk);
  // F2Lookup takes the key by reference, so it needs a variable; it is called directly with the
  // user-defined edit as the control.
  TKeyCode f2 = VK_F2;
  form->F2Lookup(f2, form->findChild<QWidget*>(QStringLiteral("edUDF01")));
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_TRUE(dialogs_.Last().Text().startsWith(QStringLiteral("This tool is not available in this program")))
      << dialogs_.Last().Text().toStdString();

  const QString missing = MissingServiceText(form);
  EXPECT_TRUE(missing.contains(QStringLiteral("Please update PickWinC.dll"))) << missing.toStdString();
}

TEST_F(SingleFormLanguage, TheEnglishPackageNamesOnlyComponentsTheFormHas) {
  // The Chinese interface loads no English file, so the check is of the names in the file against
  // the components the form builds.
  UseInterface("CHS", "936");
  TfrmArticles* form = OpenForm();
  QFile file(QStringLiteral(VANTOR_SOURCE_DIR "/suite/MultiLanguage/ENG/TfrmSingle.Lng"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // Matches each element name followed by a Caption or Hint attribute; group 1 is the component
  // name.
  const QRegularExpression element(QStringLiteral("<(\\w+) (Caption|Hint)="));
  int named = 0;
  // named grows once per match, as the loop steps.
  for (auto it = element.globalMatch(text); it.hasNext(); ++named) {
    const QString name = it.next().captured(1);
    EXPECT_NE(form->FindComponent(name), nullptr) << name.toStdString();
  }
  // More than ten matches shows that the pattern read the file and the loop did not pass
  // vacuously.
  EXPECT_GT(named, 10);
}

TEST_F(SingleFormLanguage, TraditionalChineseComesFromConversionAlone) {
  // Sets the code page for the scope of the test; together with the 950 interface the form's
  // converter is expected to hold a translator.
  TScopedEnv codePage("VANTOR_CODEPAGE", QByteArray("936"));
  UseInterface("CHT", "950");
  TfrmArticles* form = OpenForm();
  ASSERT_TRUE(form->QxConverter->HasTranslator());
  ExpectTexts(Read(form), {QStringLiteral("詳細字段"), QStringLiteral("自定義信息"), QStringLiteral("信息瀏覽"),
                           QStringLiteral("確定"), QStringLiteral("匯出(&E)"), QStringLiteral("資料轉Excel(含格式)"),
                           QStringLiteral("計算器"), QStringLiteral("保存"), QStringLiteral("計算器"),
                           QStringLiteral("顏色篩選"), QStringLiteral("自定義項1"), QStringLiteral("[F2]常用語查詢"),
                           QStringLiteral("瀏覽")});
  EXPECT_EQ(form->P1->Caption(), QStringLiteral("整批處理(&P)"));
  EXPECT_EQ(form->miLast->Caption(), QStringLiteral("最後一個(&L)"));
  EXPECT_EQ(form->miBBUnSelectAll->Caption(), QStringLiteral("全不選"));
  const QString missing = MissingServiceText(form);
  EXPECT_TRUE(missing.contains(QStringLiteral("請更新PickWinC.dll"))) << missing.toStdString();
}

TEST_F(SingleFormLanguage, TheUserDefinedLabelFollowsTheInterface) {
  TScopedEnv codePage("VANTOR_CODEPAGE", QByteArray("936"));
  // One TSTMA definition carries a label for each interface; the form should pick the one matching
  // the language set up below.
  Scalar(QStringLiteral("INSERT INTO ADMMD (MD001, MD002, MD003, MD004, MD005) VALUES "
                        "('TSTMA', 'UDF01', '物品规格', 'Article size', '物品規格')"));
  struct TCase {
    const char* Language;
    const char* CodePage;
    QString Caption;
  };
  const TCase cases[] = {
      {"CHS", "936", QStringLiteral("物品规格")},
      {"ENG", "437", QStringLiteral("Article size")},
      {"CHT", "950", QStringLiteral("物品規格")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Language);
    UseInterface(c.Language, c.CodePage);
    // Each language needs a new form, because the texts are read when the form is opened.
    delete form_.data();
    TfrmArticles* form = OpenForm();
    auto* edit = qobject_cast<TQxBtnDBEdit*>(form->FindComponent(QStringLiteral("edUDF01")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Caption(), c.Caption);
    EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("UDF01"))->DisplayLabel(), c.Caption);
  }
}

// --- pictures ------------------------------------------------------------------------------------

// The menu, the tool bar and the pages lie one below the other; with
// VANTOR_SHOTS naming a folder, pictures of the browse page and the field
// pages in add state are saved there for a reviewer.
TEST_F(SingleFormLanguage, PagesLieBelowTheToolBarAndArePictured) {
  // With no folder set the pictures are still taken and their size checked, but nothing is saved.
  const QString folder = qEnvironmentVariable("VANTOR_SHOTS");
  if (!folder.isEmpty()) ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* language : {"CHS", "ENG"}) {
    SCOPED_TRACE(language);
    const bool english = QLatin1String(language) == QLatin1String("ENG");
    UseInterface(language, english ? "437" : "936");
    delete form_.data();
    TfrmArticles* form = OpenForm();
    // Maps both widgets into form coordinates so that widgets with different parents can be
    // compared.
    const auto below = [&](QWidget* upper, QWidget* lower) {
      const QRect u(upper->mapTo(form, QPoint(0, 0)), upper->size());
      const QRect l(lower->mapTo(form, QPoint(0, 0)), lower->size());
      EXPECT_LE(u.bottom(), l.top()) << upper->objectName().toStdString() << " over "
                                     << lower->objectName().toStdString();
    };
    below(form->ToolBar1, form->pgHead);
    below(form->pgHead, form->Status);
    // A tool bar starting below y = 0 leaves room for the menu above it.
    EXPECT_GT(form->ToolBar1->mapTo(form, QPoint(0, 0)).y(), 0) << "the menu is above the tool bar";
    const auto shot = [&](const char* page) {
      QApplication::processEvents();
      const QImage image = form->grab().toImage();
      // The grabbed image is measured in device pixels, so its size is the form's size times the
      // pixel ratio.
      EXPECT_EQ(image.size(), form->size() * form->devicePixelRatio());
      if (folder.isEmpty()) return;
      // Builds names such as single-add-page1-eng.png from the page and the lowered language code.
      const QString file = QDir(folder).filePath(QStringLiteral("single-%1-%2.png")
                                                     .arg(QLatin1String(page), QString::fromLatin1(language).toLower()));
      EXPECT_TRUE(image.save(file)) << file.toStdString();
    };
    FocusGrid();
    shot("browse");
    Key(Qt::Key_F5);
    ASSERT_EQ(form->EditStateValue, esAdd);
    shot("add-page1");
    Key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(Page(), kPage2);
    shot("add-page2");
    ASSERT_TRUE(form->DoCancel(false));
  }
}

}  // namespace
