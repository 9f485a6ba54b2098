// The quick-locate search on a real client dataset shown in a data grid,
// driven through its window as the user drives it: each case types a text,
// picks a field and the options, presses Next and reads where the cursor
// went and which message came up.
#include "query/QxSearch.h"
#include "query/QxSearchForm.h"

#include "controls/FDBGrid.h"
#include "controls/QXCheckBox.h"
#include "controls/QxRadioButton.h"
#include "language/LanguageController.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vantor::test {
namespace {

// Tests the quick-locate search dialog and the lower-level grid search against a five-record
// client dataset bound to a grid. The fixture builds the dataset with labels, display formats and
// one hidden field, binds it through a data source to the grid and points the dialog at that grid.
// Each dialog test sets dialog properties, then calls Run with a script that fills the window's
// field and text and presses Next, and checks the cursor's record number and the message boxes the
// scripted dialog host recorded. Run queues one expectation for the search window plus one per
// expected message box. The later tests call GridSearch and SearchTextMatches directly to check
// disabled controls, posting of an edit, cursor restore on failure, hidden fields and mapped
// display text.
struct TRow {
  const char* Code;
  // "Banana   " carries trailing blanks for the whole-value case, and E005's empty name is the
  // only cell a blank whole-value search on NAME can match.
  const char* Name;
  // Shown through "#,##0.00", so 1.5 reads as "1.50" and 12345.6 gets a thousands separator; the
  // raw stored text is never matched.
  double Qty;
  QDate Day;  // invalid: no date
  // NOTE is hidden in SetUp, so record 1's "apple" here must never be found.
  const char* Note;
};

// Five records; NOTE is never shown, QTY and DAY show through display formats.
const TRow kRows[] = {
    {"A001", "Apple pie", 1.5, QDate(2002, 1, 5), "apple"},
    {"B002", "apple", 12345.6, QDate(2002, 3, 1), "x"},
    {"C003", "Banana   ", 120.25, QDate(2002, 1, 15), "x"},
    {"D004", "APPLE", 0, QDate(), "x"},
    {"E005", "", 1.5, QDate(2003, 12, 31), "x"},
};

// The fixture owns the dataset, data source, grid, dialog and scripted host; every test starts
// with the cursor on record 1.
class SearchTest : public ::testing::Test {
protected:
  // The field definition order CODE, NAME, QTY, DAY, NOTE is the field-number order that
  // sfSortByFieldNo lists.
  void SetUp() override {
    ds.setObjectName(QStringLiteral("cdsMain"));
    ds.FieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    ds.FieldDefs().Add(QStringLiteral("QTY"), ftFloat);
    ds.FieldDefs().Add(QStringLiteral("DAY"), ftDate);
    ds.FieldDefs().Add(QStringLiteral("NOTE"), ftString, 10);
    ds.CreateDataSet();
    // CODE is the one field whose label is not Latin text, and it sorts last when the window lists
    // fields by label.
    F("CODE")->SetDisplayLabel(QStringLiteral("编号"));
    F("NAME")->SetDisplayLabel(QStringLiteral("Name"));
    F("QTY")->SetDisplayLabel(QStringLiteral("Amount"));
    F("DAY")->SetDisplayLabel(QStringLiteral("Day"));
    // Hidden fields are left out of the window's field list and GridSearch refuses them.
    F("NOTE")->SetVisible(false);
    // The casts rely on ftFloat and ftDate creating numeric and date-time field objects; a wrong
    // class would give a null pointer here.
    qobject_cast<TNumericField*>(F("QTY"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    qobject_cast<TDateTimeField*>(F("DAY"))->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    for (const TRow& r : kRows) {
      ds.Append();
      F("CODE")->SetAsString(QString::fromUtf8(r.Code));
      F("NAME")->SetAsString(QString::fromUtf8(r.Name));
      F("QTY")->SetValue(r.Qty);
      // D004 has an invalid day, so its DAY stays null and shows as empty text.
      if (r.Day.isValid()) F("DAY")->SetAsDateTime(DateToDateTime(r.Day));
      F("NOTE")->SetAsString(QString::fromUtf8(r.Note));
      ds.Post();
    }
    // Posting leaves the cursor on the last appended record; First puts it on record 1, which many
    // tests rely on as the unchanged position.
    ds.First();
    source.SetDataSet(&ds);
    grid = std::make_unique<TFDBGrid>();
    grid->SetDataSource(&source);
    // The dialog finds its dataset only through this grid's data source.
    dialog.SearchGrid = grid.get();
  }

  // Looks the field up by its Latin-1 name; every caller passes a plain ASCII field name.
  TField* F(const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }

  // Runs the dialog: the window is shown (so its show handler runs), the
  // script acts on it and the window ends with whatever result it set.
  bool Run(const std::function<void(TfrmSearchDlg*)>& script, int messageBoxes = 0) {
    // The expectation answers the modal search window: its script runs while the window is shown,
    // and the window's own modal result becomes the answer.
    dialogs.Expect(QStringLiteral("TfrmSearchDlg"), [script](TDialogRecord& r) -> TModalResult {
      auto* form = qobject_cast<TfrmSearchDlg*>(r.Form);
      EXPECT_NE(form, nullptr);
      if (!form) return mrCancel;
      form->show();
      script(form);
      // Escape in the text box, for example, sets mrCancel; a script that leaves mrNone is mapped
      // to mrCancel so the window still closes.
      const TModalResult result = ModalResultOf(form);
      form->hide();
      return result == mrNone ? mrCancel : result;
    });
    // Each expected message box, such as a not-found or an error box, is answered with OK in the
    // order queued after the window.
    for (int i = 0; i < messageBoxes; ++i)
      dialogs.Expect(kMessageKind, mrOk);
    return dialog.Execute();
  }

  // The index into FieldNames is used as the combo index, which holds because the window lists
  // names and labels in the same order.
  static void Fill(TfrmSearchDlg* form, const QString& field, const QString& text) {
    const int item = int(form->FieldNames.indexOf(field));
    // An ASSERT here returns from Fill only; the script goes on and the test is already marked
    // failed.
    ASSERT_GE(item, 0) << field.toStdString();
    form->cbbFields->setCurrentIndex(item);
    form->cbbText->setEditText(text);
  }

  // Keeps only message-box records, skipping the record of the search window itself.
  QStringList MessageTexts() const {
    QStringList texts;
    for (const TDialogRecord& r : dialogs.Records())
      if (r.Kind == kMessageKind) texts << r.Text();
    return texts;
  }

  // Members are destroyed in reverse order, so the grid and dialog go before the data source and
  // dataset they point at.
  TClientDataSet ds;
  TDataSource source;
  std::unique_ptr<TFDBGrid> grid;
  TqxSearchDialog dialog;
  TScriptedDialogHost dialogs;
};

// --- one press of Next ------------------------------------------------------------

struct TSearchCase {
  const char* Title;
  // One-based record number the cursor is put on before the window opens.
  int StartRecNo;
  const char* Field;
  const char* Text;
  // Maps to soFromBeginning; otherwise soFromCursor.
  bool FromBeginning;
  bool Backward;
  bool WholeWords;
  bool CaseSensitive;
  int ExpectedRecNo;  // 0: not found, the cursor stays on StartRecNo
};

// Worked cases: starting on record 2 (apple) and pressing Next skips that record and lands on D004
// (APPLE) at 4 because case is ignored; backward from the beginning with whole value "1.50" starts
// at the last record and finds 5 before 1; "pie" is only part of "Apple pie", so whole value finds
// nothing.
const TSearchCase kCases[] = {
    {"contains, case ignored, after the cursor", 1, "NAME", "apple", false, false, false, false, 2},
    {"the current record itself is skipped", 2, "NAME", "apple", false, false, false, false, 4},
    {"case sensitive skips other spellings", 1, "NAME", "APPLE", false, false, false, true, 4},
    {"case sensitive finds nothing later", 4, "NAME", "apple", false, false, false, true, 0},
    {"whole value refuses a part", 1, "NAME", "pie", false, false, true, false, 0},
    {"whole value ignores trailing blanks of the cell", 1, "NAME", "banana", false, false, true,
     false, 3},
    {"whole value, case ignored, matches upper case", 2, "NAME", "apple", false, false, true, false,
     4},
    {"backward from the cursor", 5, "NAME", "apple", false, true, false, false, 4},
    {"backward stops at the beginning", 1, "NAME", "apple", false, true, false, false, 0},
    {"from the beginning finds the first record", 3, "NAME", "apple", true, false, false, false, 1},
    {"from the beginning backward starts at the last", 1, "QTY", "1.50", true, true, true, false,
     5},
    {"numbers by their shown text with separators", 1, "QTY", "12,345", false, false, false, false,
     2},
    {"numbers shown with two decimals", 2, "QTY", "1.50", false, false, true, false, 5},
    {"raw stored number text is not what is shown", 1, "QTY", "12345.6", false, false, false, false,
     0},
    {"dates by their shown text", 1, "DAY", "2002-03", false, false, false, false, 2},
    {"a date in the last record", 1, "DAY", "2003-12-31", false, false, true, false, 5},
    {"a field label of its own is searched by name", 1, "CODE", "c00", false, false, false, false,
     3},
    {"nothing after the last record", 5, "CODE", "A", false, false, false, false, 0},
};

// Combines the fixture with gtest's value parameter so each entry of kCases runs as its own test.
class SearchCaseTest : public SearchTest, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(SearchCaseTest, OnePressOfNext) {
  const TSearchCase& c = GetParam();
  dialog.CaseSensitive = c.CaseSensitive;
  dialog.WholeWordsOnly = c.WholeWords;
  dialog.Direction = c.Backward ? sdBackward : sdForward;
  dialog.Origin = c.FromBeginning ? soFromBeginning : soFromCursor;
  // Set before Run so the window starts on this record; the dialog searches from the dataset's
  // current position.
  ds.SetRecNo(c.StartRecNo);
  // A miss queues exactly one message box; a hit queues none, so an unexpected box shows up in
  // MessageTexts.
  Run(
      [&](TfrmSearchDlg* form) {
        Fill(form, QString::fromLatin1(c.Field), QString::fromLatin1(c.Text));
        form->btnNext->click();
      },
      c.ExpectedRecNo ? 0 : 1);
  // On a miss the cursor must end where it started, not on the last record scanned.
  EXPECT_EQ(ds.RecNo(), c.ExpectedRecNo ? c.ExpectedRecNo : c.StartRecNo);
  // The scan disables the dataset's controls; they must be enabled again whatever the outcome.
  EXPECT_FALSE(ds.ControlsDisabled());
  if (!c.ExpectedRecNo) {
    // The not-found box is taken to be the host's last record.
    const TDialogRecord& box = dialogs.Last();
    EXPECT_EQ(box.Message.Text,
              QStringLiteral("Search string \"%1\" not found").arg(QString::fromLatin1(c.Text)));
    EXPECT_EQ(box.Message.DlgType, mtInformation);
    EXPECT_EQ(box.Message.Buttons, TMsgDlgButtons{mbOK});
  } else {
    // The joined texts are printed only when some message appeared unexpectedly.
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(QLatin1Char('|')).toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TSearchCase>& info) {
                           // Titles become gtest names by turning every non-letter, non-digit into
                           // an underscore, so "contains, case ignored, after the cursor" becomes
                           // "contains__case_ignored__after_the_cursor".
                           QString name = QString::fromLatin1(info.param.Title);
                           for (QChar& ch : name)
                             if (!ch.isLetterOrNumber()) ch = u'_';
                           return name.toStdString();
                         });

// --- several presses ----------------------------------------------------------------

TEST_F(SearchTest, NextWalksThroughEveryMatchAndStaysOnTheLastAtTheEnd) {
  // Each Next starts from the cursor left by the previous press.
  QList<int> visited;
  Run(
      [&](TfrmSearchDlg* form) {
        Fill(form, QStringLiteral("NAME"), QStringLiteral("apple"));
        for (int press = 0; press < 4; ++press) {
          form->btnNext->click();
          visited << ds.RecNo();
        }
      },
      2);
  // Record 1 is skipped as the current record; after 4 there are no more matches, so presses three
  // and four each leave the cursor on 4 and show one not-found box.
  EXPECT_EQ(visited, (QList<int>{2, 4, 4, 4}));
  const QString miss = QStringLiteral("Search string \"apple\" not found");
  EXPECT_EQ(MessageTexts(), (QStringList{miss, miss}));
  // The grid follows the found record once the controls are back.
  EXPECT_EQ(grid->currentIndex().row(), 3);
}

// The first press ignores the cursor on 4 and finds record 1; the window then switches to From
// cursor, so the second press finds 2.
TEST_F(SearchTest, FromBeginningTurnsToFromCursorAfterThePress) {
  ds.SetRecNo(4);
  dialog.Origin = soFromBeginning;
  QList<int> visited;
  Run([&](TfrmSearchDlg* form) {
    EXPECT_TRUE(form->rbBeginning->Checked());
    Fill(form, QStringLiteral("NAME"), QStringLiteral("apple"));
    form->btnNext->click();
    visited << ds.RecNo();
    EXPECT_TRUE(form->rbCursor->Checked());
    EXPECT_FALSE(form->rbBeginning->Checked());
    form->btnNext->click();
    visited << ds.RecNo();
  });
  EXPECT_EQ(visited, (QList<int>{1, 2}));
}

// From the beginning without a match goes on from the cursor and reports
// the miss from there.
TEST_F(SearchTest, AMissFromBeginningSearchesFromTheCursorAndReportsOnce) {
  ds.SetRecNo(3);
  dialog.Origin = soFromBeginning;
  int afterSearch = 0;
  // AfterSearch must run once for the whole press, even though the search goes on from the cursor
  // after the from-beginning pass missed.
  dialog.AfterSearch.Set([&](QObject*, TfrmSearchDlg*, bool& found) {
    ++afterSearch;
    EXPECT_FALSE(found);
  });
  Run(
      [&](TfrmSearchDlg* form) {
        Fill(form, QStringLiteral("CODE"), QStringLiteral("Z"));
        form->btnNext->click();
        EXPECT_TRUE(form->rbCursor->Checked());
      },
      1);
  EXPECT_EQ(ds.RecNo(), 3);
  // One handler call and one box show that the miss is reported after both passes, not once per
  // pass.
  EXPECT_EQ(afterSearch, 1);
  EXPECT_EQ(MessageTexts().size(), 1);
}

// --- empty text and messages --------------------------------------------------------

TEST_F(SearchTest, BlankTextWithMessagesShowsTheErrorAndDoesNotSearch) {
  // Whole-words is checked too, so the blank text is refused before either matching mode is tried.
  int afterSearch = 0;
  dialog.AfterSearch.Set([&](QObject*, TfrmSearchDlg*, bool&) { ++afterSearch; });
  Run(
      [&](TfrmSearchDlg* form) {
        Fill(form, QStringLiteral("NAME"), QString());
        form->chkWholeWords->setChecked(true);
        form->btnNext->click();
      },
      1);
  EXPECT_EQ(dialogs.Last().Message.Text, QStringLiteral("The search string cannot be blank."));
  EXPECT_EQ(dialogs.Last().Message.DlgType, mtError);
  EXPECT_EQ(afterSearch, 0);
  // No search ran, so the cursor is still on record 1.
  EXPECT_EQ(ds.RecNo(), 1);
}

// With ShowMessages off a blank text is searched rather than refused, and misses are silent.
TEST_F(SearchTest, BlankTextWithoutMessagesMatchesOnlyEmptyCellsAsAWhole) {
  dialog.ShowMessages = false;
  QList<int> visited;
  Run([&](TfrmSearchDlg* form) {
    Fill(form, QStringLiteral("NAME"), QString());
    form->btnNext->click();
    // Contains with blank text finds nothing, so the cursor stays on 1 with no message.
    visited << ds.RecNo();
    form->chkWholeWords->setChecked(true);
    form->btnNext->click();
    visited << ds.RecNo();
    Fill(form, QStringLiteral("DAY"), QString());
    // Back to record 1 so the DAY search starts with the current record skipped; whole-words is
    // still checked from before.
    ds.First();
    form->btnNext->click();
    visited << ds.RecNo();
  });
  // Contains never finds an empty text; as a whole it finds the empty name
  // and the record without a date.
  EXPECT_EQ(visited, (QList<int>{1, 5, 4}));
  EXPECT_TRUE(MessageTexts().isEmpty());
}

TEST_F(SearchTest, UserMessagesReplaceTheBuiltInOnes) {
  // The user text's %s is filled with the searched text; the typed "50%" holds a percent sign and
  // must appear unchanged in the result.
  TQxUserIntl intl;
  intl.UserMessages()->SearchedTextNotFound = QStringLiteral("\"%s\"没有找到");
  dialog.UserIntl = &intl;
  Run(
      [&](TfrmSearchDlg* form) {
        Fill(form, QStringLiteral("CODE"), QStringLiteral("50%"));
        form->btnNext->click();
      },
      1);
  EXPECT_EQ(dialogs.Last().Message.Text, QStringLiteral("\"50%\"没有找到"));
}

TEST_F(SearchTest, AfterSearchMayTurnAMissIntoAFind) {
  // The handler may overwrite found; setting it true suppresses the not-found box while the cursor
  // stays on record 1.
  dialog.AfterSearch.Set([](QObject*, TfrmSearchDlg*, bool& found) { found = true; });
  Run([&](TfrmSearchDlg* form) {
    Fill(form, QStringLiteral("CODE"), QStringLiteral("Z"));
    form->btnNext->click();
  });
  EXPECT_TRUE(MessageTexts().isEmpty());
  EXPECT_EQ(ds.RecNo(), 1);
}

// The entry form stops a blank search with its own message and a silent abort.
TEST_F(SearchTest, AnAbortFromBeforeSearchEndsThePress) {
  // An EAbort thrown by BeforeSearch ends the press quietly: no scan, no AfterSearch, no message,
  // and Run still returns normally.
  dialog.BeforeSearch.Set(
      [](QObject*, TfrmSearchDlg*) { throw EAbort(QStringLiteral("Operation aborted")); });
  int afterSearch = 0;
  dialog.AfterSearch.Set([&](QObject*, TfrmSearchDlg*, bool&) { ++afterSearch; });
  Run([&](TfrmSearchDlg* form) {
    Fill(form, QStringLiteral("NAME"), QStringLiteral("apple"));
    form->btnNext->click();
  });
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(afterSearch, 0);
  EXPECT_TRUE(MessageTexts().isEmpty());
}

// --- the dataset during the scan ----------------------------------------------------

TEST_F(SearchTest, ControlsStayDisabledWhileTheCursorSteps) {
  int scrolls = 0;
  int scrollsWithControls = 0;
  // Counts every scroll during the scan and how many happened with controls enabled.
  ds.AfterScroll.Set([&](TDataSet* d) {
    ++scrolls;
    if (!d->ControlsDisabled()) ++scrollsWithControls;
  });
  TGridSearchOptions options;
  // Default options search forward from the cursor, so the scan steps from record 1 through to 5.
  EXPECT_TRUE(GridSearch(grid.get(), QStringLiteral("CODE"), QStringLiteral("E005"), options));
  EXPECT_EQ(ds.RecNo(), 5);
  EXPECT_GE(scrolls, 4);
  EXPECT_EQ(scrollsWithControls, 0);
  EXPECT_FALSE(ds.ControlsDisabled());
  // The grid's rows are zero-based, so row 4 is record 5; it follows once controls are enabled
  // again.
  EXPECT_EQ(grid->currentIndex().row(), 4);
}

TEST_F(SearchTest, AnEditIsPostedBeforeTheSearch) {
  // Record 1 is left in edit with an unposted change of its name.
  ds.Edit();
  F("NAME")->SetAsString(QStringLiteral("Pear"));
  TGridSearchOptions options;
  options.FromBeginning = true;
  // Finding "pear" on record 1 shows the edit was posted first and the new value searched.
  EXPECT_TRUE(GridSearch(grid.get(), QStringLiteral("NAME"), QStringLiteral("pear"), options));
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecNo(), 1);
}

// A handler of the dataset that fails half-way must not leave the grid
// frozen or the cursor on some record in between.
TEST_F(SearchTest, AFailingScrollHandlerPutsTheCursorBackAndTheControlsOn) {
  ds.SetRecNo(2);
  // Throws only while controls are disabled, that is during the scan, so moving the cursor back
  // afterwards does not throw again.
  ds.AfterScroll.Set([](TDataSet* d) {
    if (d->RecNo() == 4 && d->ControlsDisabled())
      throw EDatabaseError(QStringLiteral("record 4 is locked"));
  });
  TGridSearchOptions options;
  EXPECT_THROW(GridSearch(grid.get(), QStringLiteral("CODE"), QStringLiteral("E005"), options),
               EDatabaseError);
  // The exception reaches the caller, yet the cursor is back on record 2 and the controls are on.
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(SearchTest, HiddenOrUnknownFieldsAreNotSearched) {
  TGridSearchOptions options;
  options.FromBeginning = true;
  ds.SetRecNo(3);
  // NOTE is hidden, so its "apple" in record 1 is not found even from the beginning; an empty
  // field name fails too, and the cursor stays on 3.
  EXPECT_FALSE(GridSearch(grid.get(), QStringLiteral("NOTE"), QStringLiteral("apple"), options));
  EXPECT_FALSE(GridSearch(grid.get(), QString(), QStringLiteral("apple"), options));
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST_F(SearchTest, AnEmptyDatasetFindsNothing) {
  ds.First();
  // Deletes until empty; each delete leaves the cursor on a remaining record.
  while (!ds.IsEmpty())
    ds.Delete();
  TGridSearchOptions options;
  EXPECT_FALSE(GridSearch(grid.get(), QStringLiteral("CODE"), QStringLiteral("A"), options));
  options.FromBeginning = true;
  options.Backward = true;
  // Both a forward search from the cursor and a backward search from the beginning return false on
  // no rows.
  EXPECT_FALSE(GridSearch(grid.get(), QStringLiteral("CODE"), QStringLiteral("A"), options));
  EXPECT_FALSE(ds.ControlsDisabled());
}

// A column the grid shows through a mapping (a combo's display part) is
// searched by what the grid shows.
TEST_F(SearchTest, MappedColumnsAreSearchedByTheirShownText) {
  // The mapper changes only C003's shown text; every other code shows as stored.
  grid->GridModel()->SetDisplayMapper(QStringLiteral("CODE"), [](const QString& stored) {
    return stored == QStringLiteral("C003") ? QStringLiteral("香蕉") : stored;
  });
  TGridSearchOptions options;
  EXPECT_TRUE(GridSearch(grid.get(), QStringLiteral("CODE"), QStringLiteral("香蕉"), options));
  EXPECT_EQ(ds.RecNo(), 3);
  options.FromBeginning = true;
  // The stored value C003 is no longer what the cell shows, so even a search from the beginning
  // fails.
  EXPECT_FALSE(GridSearch(grid.get(), QStringLiteral("CODE"), QStringLiteral("C003"), options));
}

TEST(SearchTextMatchesTest, UpperCasesLettersBeyondAscii) {
  TGridSearchOptions options;
  // Both sides are upper-cased by Qt, which covers letters outside ASCII; in contains mode the
  // cell's trailing blanks do not matter.
  EXPECT_TRUE(SearchTextMatches(QStringLiteral("ÄPFEL  ").toUpper(),
                                QStringLiteral("äpfel").toUpper(), options));
  options.WholeWords = true;
  // With whole value, trailing whitespace of the cell, tab included, is ignored, but a leading
  // blank makes the value differ.
  EXPECT_TRUE(SearchTextMatches(QStringLiteral("Ä\t "), QStringLiteral("Ä"), options));
  EXPECT_FALSE(SearchTextMatches(QStringLiteral(" Ä"), QStringLiteral("Ä"), options));
}

// --- no dataset to search -------------------------------------------------------------

TEST_F(SearchTest, NoActiveDatasetRaisesAtExecuteAndAtNext) {
  // A dialog with no grid, and then one whose grid has no data source, both throw ESearchError
  // from Execute before any window opens.
  TqxSearchDialog noGrid;
  try {
    noGrid.Execute();
    ADD_FAILURE() << "no error";
  } catch (const ESearchError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("DataSource does not reference an active DataSet"));
  }
  TFDBGrid sourceless;
  noGrid.SearchGrid = &sourceless;
  EXPECT_THROW(noGrid.Execute(), ESearchError);

  // Closed while the window is up: the press reports the same error.
  Run(
      [&](TfrmSearchDlg* form) {
        Fill(form, QStringLiteral("NAME"), QStringLiteral("apple"));
        // Closing the dataset after the window opened makes the press show the same text in an
        // error box instead of throwing.
        ds.Close();
        form->btnNext->click();
      },
      1);
  EXPECT_EQ(dialogs.Last().Message.Text,
            QStringLiteral("DataSource does not reference an active DataSet"));
  EXPECT_EQ(dialogs.Last().Message.DlgType, mtError);
}

// --- the window -------------------------------------------------------------------------

TEST_F(SearchTest, TheWindowStartsFromTheDialogsProperties) {
  // Each dialog property feeds a control of the window when it opens; the origin is not set here
  // and shows as From cursor.
  dialog.Caption = QStringLiteral("快速定位");
  dialog.CaseSensitive = true;
  dialog.WholeWordsOnly = true;
  dialog.Direction = sdBackward;
  dialog.SetLastSearchText(QStringLiteral("last"));
  Run([&](TfrmSearchDlg* form) {
    EXPECT_EQ(form->Caption(), QStringLiteral("快速定位"));
    EXPECT_TRUE(form->chkCase->isChecked());
    EXPECT_TRUE(form->chkWholeWords->isChecked());
    EXPECT_TRUE(form->rbBackward->Checked());
    EXPECT_FALSE(form->rbForward->Checked());
    EXPECT_TRUE(form->rbCursor->Checked());
    EXPECT_EQ(form->cbbText->currentText(), QStringLiteral("last"));
    // SearchForm points at the window only while it is open and is null again after Execute
    // returns.
    EXPECT_EQ(dialog.SearchForm(), form);
    // Text left in the box when the window closes becomes LastSearchText.
    form->cbbText->setEditText(QStringLiteral("kept"));
  });
  EXPECT_EQ(dialog.LastSearchText(), QStringLiteral("kept"));
  EXPECT_EQ(dialog.SearchForm(), nullptr);
}

TEST_F(SearchTest, OnlyVisibleFieldsAreListedInTheChosenOrder) {
  QStringList labels;
  QStringList names;
  // Reads the listed labels and the parallel FieldNames list, and checks the first item is
  // selected on open.
  const auto read = [&](TfrmSearchDlg* form) {
    labels.clear();
    for (int i = 0; i < form->cbbFields->count(); ++i)
      labels << form->cbbFields->itemText(i);
    names = form->FieldNames;
    EXPECT_EQ(form->cbbFields->currentIndex(), 0);
  };
  Run(read);
  // By default fields are sorted by label; NOTE, being hidden, is absent.
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Amount"), QStringLiteral("Day"),
                                 QStringLiteral("Name"), QStringLiteral("编号")}));
  EXPECT_EQ(names, (QStringList{QStringLiteral("QTY"), QStringLiteral("DAY"),
                                QStringLiteral("NAME"), QStringLiteral("CODE")}));
  // Field-number order follows the dataset's field definitions instead of the labels.
  dialog.SortFields = sfSortByFieldNo;
  Run(read);
  EXPECT_EQ(names, (QStringList{QStringLiteral("CODE"), QStringLiteral("NAME"),
                                QStringLiteral("QTY"), QStringLiteral("DAY")}));
}

TEST_F(SearchTest, ShowTakesTheUserTextsAndFiresInitDialog) {
  TQxUserIntl intl;
  // The user font, and every caption set here, replace the window's built-in ones; captions left
  // unset keep the built-in text.
  intl.SetDialogFont(QFont(QStringLiteral("宋体"), 14));
  intl.UserDialogInfo()->BtnNext = QStringLiteral("下一个(&N)");
  intl.UserDialogInfo()->GrpOrigin = QStringLiteral("区域");
  intl.UserDialogInfo()->RbFromBeginning = QStringLiteral("从头开始查找(&E)");
  dialog.UserIntl = &intl;
  TfrmSearchDlg* initialised = nullptr;
  // OnInitDialog gets the dialog as sender and the window about to be shown, with the user texts
  // already applied.
  dialog.OnInitDialog.Set([&](QObject* sender, TfrmSearchDlg* form) {
    EXPECT_EQ(sender, &dialog);
    initialised = form;
    // The handler sees the user texts already in place.
    EXPECT_EQ(form->btnNext->text(), QStringLiteral("下一个(&N)"));
  });
  TfrmSearchDlg* shown = nullptr;
  Run([&](TfrmSearchDlg* form) {
    shown = form;
    EXPECT_EQ(form->grpOrigin->title(), QStringLiteral("区域"));
    EXPECT_EQ(form->rbBeginning->Caption(), QStringLiteral("从头开始查找(&E)"));
    EXPECT_EQ(form->btnClose->text(), QStringLiteral("Cl&ose"));
    EXPECT_EQ(form->font().pointSize(), 14);
    // Field list items are two pixels taller than the combo font's line height.
    EXPECT_EQ(form->FieldItemHeight(), QFontMetrics(form->cbbFields->font()).height() + 2);
  });
  EXPECT_EQ(initialised, shown);
}

TEST_F(SearchTest, KeysInTheTextSearchAndClose) {
  Run([&](TfrmSearchDlg* form) {
    Fill(form, QStringLiteral("NAME"), QStringLiteral("apple"));
    form->cbbText->setFocus();
    // Return in the text box presses Next and leaves the window open with mrNone.
    QTest::keyClick(form->cbbText, Qt::Key_Return);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ModalResultOf(form), mrNone);
    // Escape sets mrCancel, which closes the window; the record found by Return remains current.
    QTest::keyClick(form->cbbText, Qt::Key_Escape);
    EXPECT_EQ(ModalResultOf(form), mrCancel);
  });
  EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(SearchTest, FieldChoiceAndOriginClicks) {
  QStringList selected;
  dialog.SortFields = sfSortByFieldNo;
  // Each field choice reports the field's name and its label.
  dialog.OnSelectField.Set(
      [&](QObject*, TfrmSearchDlg*, const QString& name, const QString& label) {
        selected << name + QLatin1Char('=') + label;
      });
  Run([&](TfrmSearchDlg* form) {
    // In field-number order, index 2 is QTY.
    form->cbbFields->setCurrentIndex(2);
    EXPECT_EQ(form->SelectedFieldName(), QStringLiteral("QTY"));
    // Clicking From beginning while it is not left selected falls back to From cursor.
    form->rbBeginning->SetChecked(false);
    // Calling the click handler with the button unchecked falls back to From cursor.
    form->rbBeginningClick();
    EXPECT_TRUE(form->rbCursor->Checked());
    form->rbBeginning->click();
    EXPECT_TRUE(form->rbBeginning->Checked());
    EXPECT_FALSE(form->rbCursor->Checked());
  });
  // Only the last report is checked, since opening the window or earlier changes may also fire the
  // handler.
  EXPECT_EQ(selected.value(selected.size() - 1), QStringLiteral("QTY=Amount"));
}

TEST(QxUserIntlTest, AssignCopiesFontMessagesAndCaptions) {
  // Only the font, two messages and one caption are set on the source; the rest keep their
  // defaults.
  TQxUserIntl source;
  source.SetDialogFont(QFont(QStringLiteral("宋体"), 10));
  source.UserMessages()->SearchedTextBlank = QStringLiteral("查找的值不可为空。");
  source.UserMessages()->NoActiveDataSet = QStringLiteral("none");
  source.UserDialogInfo()->RbForward = QStringLiteral("向下(&D)");
  TQxUserIntl target;
  EXPECT_EQ(target.DialogFont().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(target.UserDialogInfo()->ChkCaseSentitive, QStringLiteral("&Case sentitive"));
  // After Assign the target holds the source's values, and an unset caption such as RbBackward
  // stays at its default.
  target.Assign(source);
  EXPECT_EQ(target.DialogFont().pointSize(), 10);
  EXPECT_EQ(target.UserMessages()->SearchedTextBlank, QStringLiteral("查找的值不可为空。"));
  EXPECT_EQ(target.UserMessages()->NoActiveDataSet, QStringLiteral("none"));
  EXPECT_EQ(target.UserDialogInfo()->RbForward, QStringLiteral("向下(&D)"));
  EXPECT_EQ(target.UserDialogInfo()->RbBackward, QStringLiteral("&Backward"));
}

// The English package of the window names only components the window has.
TEST(SearchLanguageTest, TheEnglishPackageTranslatesTheWindow) {
  // The language file is found relative to this source file's own directory, so the test does not
  // depend on the working directory.
  const QString file =
      QFileInfo(QStringLiteral(__FILE__))
          .dir()
          .absoluteFilePath(QStringLiteral("../../suite/MultiLanguage/ENG/TfrmSearchDlg.Lng"));
  ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  TLanguageController controller;
  controller.SetFileName(file);
  controller.SetActive(true);
  auto* form = CreateForm<TfrmSearchDlg>(nullptr);
  // Captions are first set to other texts, so loading must overwrite them rather than leave the
  // designed ones.
  form->btnNext->setText(QStringLiteral("下一个(&N)"));
  form->grpOrigin->setTitle(QStringLiteral("区域"));
  controller.GetReader()->LoadComponent(form);
  EXPECT_EQ(form->btnNext->text(), QStringLiteral("&Next"));
  EXPECT_EQ(form->grpOrigin->title(), QStringLiteral("Origin"));
  EXPECT_EQ(form->chkCase->Caption(), QStringLiteral("&Case sensitive"));
  EXPECT_EQ(form->Caption(), QStringLiteral("Quick locate"));
  // The form was created with no owner, so the test frees it itself.
  form->Free();
}

}  // namespace
}  // namespace vantor::test
