// The selection panel: its defaults and sub-controls, the pages each style
// shows and the check box switching them, refused style changes, the range
// put in order on leaving by each value type (with fractions, dates in
// every layout, empty mask texts and the discard value), the list's delete,
// clear, duplicate check and column sorting, lookup requests reaching the
// form, and the published names reached through the property setter.
#include "controls/SelectPnl.h"
#include "language/LangPropertyPath.h"
#include "platform/ui/Form.h"
#include "platform/ui/LookupRequest.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace vantor::test {
namespace {

using P = TSelectPanel;

QStringList Captions(const TYenListView* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out << list->topLevelItem(i)->text(0);
  return out;
}

// A panel built with no setup must already have this size, style, wording and layout, so every
// other test starts from these values.
TEST(SelectPanelTest, DefaultsAndSubControls) {
  TSelectPanel panel;
  EXPECT_EQ(panel.size(), QSize(353, 45));
  EXPECT_EQ(panel.Style(), P::sp_Range);
  EXPECT_TRUE(panel.UserChoice());
  EXPECT_EQ(panel.HintWord(), QStringLiteral("区间选择"));
  EXPECT_EQ(panel.CheckBox()->Caption(), QStringLiteral("区间选择"));
  EXPECT_EQ(panel.CheckBox()->x(), 16);
  EXPECT_EQ(panel.BeginWords(), (QStringList{QStringLiteral("起"), QStringLiteral("起")}));
  EXPECT_EQ(panel.FinalWords(), (QStringList{QStringLiteral("止"), QStringLiteral("止")}));
  EXPECT_EQ(panel.ValueType(), P::vt_String);
  EXPECT_EQ(panel.DateType(), P::dt_NoneCare);
  EXPECT_EQ(panel.DateSign(), QStringLiteral("/"));
  EXPECT_TRUE(panel.AutoChangeDateSite());
  EXPECT_FALSE(panel.UseDiscard());
  EXPECT_TRUE(panel.Discard().isEmpty());
  EXPECT_TRUE(panel.CanOpenWin());
  EXPECT_EQ(panel.GlyphIndex(), 8);
  EXPECT_EQ(panel.CheckDuplicate(), P::cd_None);
  EXPECT_FALSE(panel.SortListBox());
  EXPECT_FALSE(panel.UseVertical());
  EXPECT_EQ(panel.OtherWidth(), 200);
  EXPECT_EQ(panel.OtherHeight(), 105);
  EXPECT_EQ(panel.StartEdit()->height(), 24);

  // The nine hints are in the same order as the nine controls in owners below, and the loop pairs
  // them by index, so reordering one list without the other fails the test.
  const QStringList hints{"用户自定输入方式", "区间选择-起始信息", "区间选择-起始信息开窗", "区间选择-截止信息",
                          "区间选择-截止信息开窗", "多选-己选择的信息", "多选-信息开窗", "多选-删除一笔信息",
                          "多选-删除己选信息"};
  EXPECT_EQ(panel.ChildHints(), hints);
  const QWidget* owners[] = {panel.CheckBox(), panel.StartEdit(), panel.StartButton(),
                             panel.EndEdit(),  panel.EndButton(), panel.ListView(),
                             panel.ListButton(), panel.DeleteButton(), panel.ClearButton()};
  // The 9 is the length of both hints and owners.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(owners[i]->toolTip(), hints[i]) << i;

  EXPECT_EQ(panel.DeleteButton()->GlyphIndex(), 47);
  EXPECT_EQ(panel.ClearButton()->GlyphIndex(), 4);
  EXPECT_EQ(panel.ClearButton()->NumGlyphs(), 2);
  // The casts give the initializer list a single element type so the three different button
  // classes can share one loop.
  for (const QWidget* b : {static_cast<QWidget*>(panel.ListButton()), static_cast<QWidget*>(panel.DeleteButton()),
                           static_cast<QWidget*>(panel.ClearButton())})
    EXPECT_EQ(b->size(), QSize(23, 23));
  const TYenListView* list = panel.ListView();
  EXPECT_EQ(list->columnCount(), 1);
  // The list starts with one column captioned "Data" and no visible header. Rows are selected
  // whole, several at a time, and cannot be edited in place.
  EXPECT_EQ(list->ColumnCaptions(), QStringList{QStringLiteral("Data")});
  EXPECT_FALSE(list->ShowColumnHeader());
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(SelectPanelTest, EachStyleShowsItsPage) {
  TSelectPanel panel;
  panel.resize(353, 90);
  panel.show();  // a hidden widget hears of its new size only when it shows
  // Each step has a label, an action, and whether the check box and the range page should be
  // visible. The list page is always expected to be the opposite of the range page.
  struct TStep {
    const char* What;
    std::function<void()> Do;
    bool CheckBox;
    bool Range;
  };
  // The steps run in order on one panel, and each depends on the state the previous step left. For
  // example, "user choice, list" only hides the range page because the style is already
  // sp_UserChoice, and the click in the next step turns UserChoice back on.
  const TStep steps[] = {
      {"range", [] {}, false, true},
      {"discrete", [&] { panel.SetStyle(P::sp_Discrete); }, false, false},
      {"user choice, range", [&] { panel.SetStyle(P::sp_UserChoice); }, true, true},
      {"user choice, list", [&] { panel.SetUserChoice(false); }, true, false},
      {"clicked back to range", [&] { panel.CheckBox()->Click(); }, true, true},
      {"range again", [&] { panel.SetStyle(P::sp_Range); }, false, true},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    s.Do();
    // isHidden reads the widget's own hidden flag, so each page is checked by itself rather than
    // through its parents' visibility.
    EXPECT_EQ(!panel.CheckBox()->isHidden(), s.CheckBox);
    EXPECT_EQ(!panel.RangePage()->isHidden(), s.Range);
    EXPECT_EQ(!panel.ListPage()->isHidden(), !s.Range);
    // Both pages get the same rectangle, so switching between them moves nothing.
    EXPECT_EQ(panel.RangePage()->geometry(), panel.ListPage()->geometry()) << "the hidden page takes the same bounds";
    const QWidget* shown = s.Range ? panel.RangePage() : panel.ListPage();
    if (s.CheckBox)
      EXPECT_GE(shown->y(), panel.CheckBox()->y() + panel.CheckBox()->height()) << "below the check box";
    // With the panel resized to 90 high, the shown page must end at y = 88, 2 px above the panel's
    // bottom edge.
    EXPECT_EQ(shown->y() + shown->height(), panel.height() - 2) << "fills the box";
  }
}

TEST(SelectPanelTest, TheCheckBoxSetsUserChoiceAndTellsTheOwner) {
  TSelectPanel panel;
  int typeClicks = 0;
  // The handler counts a call only when the sender is the panel itself, so a call forwarded with
  // the check box as sender would not count.
  panel.OnTypeClick.Set([&](QObject* sender) { typeClicks += sender == &panel; });
  panel.CheckBox()->Click();  // not under sp_UserChoice: the box is no switch
  EXPECT_EQ(typeClicks, 0);
  panel.SetStyle(P::sp_UserChoice);
  // The box is checked first so that the click unchecks it, which turns UserChoice off and hides
  // the range page.
  panel.CheckBox()->SetChecked(true);
  panel.CheckBox()->Click();
  EXPECT_FALSE(panel.UserChoice());
  EXPECT_TRUE(panel.RangePage()->isHidden());
  EXPECT_EQ(typeClicks, 1);
}

TEST(SelectPanelTest, StyleChangesCanBeRefusedAndAreAnnouncedBeforeTheyAreStored) {
  TSelectPanel panel;
  QList<std::pair<int, int>> changes;
  P::TSelectStyle seenInHandler = P::sp_UserChoice;
  // This handler refuses only sp_Discrete and allows every other style.
  panel.OnStyleChanging.Set([](QObject*, P::TSelectStyle, bool& allow, P::TSelectStyle next) {
    allow = next != P::sp_Discrete;
  });
  // The handler records the old and new style and also reads Style() while it runs. The check at
  // the end shows the panel still reports the old style at that point.
  panel.OnStyleChange.Set([&](QObject*, P::TSelectStyle old, P::TSelectStyle next) {
    changes.append({old, next});
    seenInHandler = panel.Style();
  });
  // A refused change keeps the style and the range page as they were and fires no OnStyleChange at
  // all.
  panel.SetStyle(P::sp_Discrete);
  EXPECT_EQ(panel.Style(), P::sp_Range);
  EXPECT_FALSE(panel.RangePage()->isHidden());
  EXPECT_TRUE(changes.isEmpty());
  panel.SetStyle(P::sp_UserChoice);
  EXPECT_EQ(panel.Style(), P::sp_UserChoice);
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0], std::make_pair(int(P::sp_Range), int(P::sp_UserChoice)));
  EXPECT_EQ(seenInHandler, P::sp_Range);
}

// --- the range put in order ------------------------------------------------------------------

struct TRangeCase {
  const char* What;
  P::TValueType Type;
  const char* Start;
  const char* End;
  bool Swapped;
  // The date type and sign have defaults, so cases that are not about dates list only the first
  // five fields.
  P::TDateType DateType = P::dt_NoneCare;
  const char* Sign = "/";
};

TEST(SelectPanelTest, LeavingPutsTheRangeInOrderByValueType) {
  // "a non-number reads as 0" swaps because 0 > -5. "times by text" swaps because "13:00" sorts
  // after "09:30" as text. "dates yy/mm/dd" expects 99/12/31 to come before 02/01/01. An
  // unreadable date, an empty end, or vt_OtherMask leaves the order as typed.
  const TRangeCase cases[] = {
      {"strings in order", P::vt_String, "A001", "B001", false},
      {"strings reversed", P::vt_String, "B001", "A001", true},
      {"strings trimmed first", P::vt_String, "  B ", " A", true},
      {"numbers by value", P::vt_Number, "100", "20", true},
      {"numbers in order", P::vt_Number, "20", "100", false},
      {"a non-number reads as 0", P::vt_Number, "abc", "-5", true},
      {"floats by their fraction", P::vt_Float, "1.75", "1.5", true},
      {"floats in order by fraction", P::vt_Float, "1.5", "1.75", false},
      {"floats, small fractions", P::vt_Float, "0.09", "0.1", false},
      {"floats, negative", P::vt_Float, "-0.5", "-0.25", false},
      {"floats with exponent", P::vt_Float, "2e3", "150.5", true},
      {"times by text", P::vt_Time, "13:00", "09:30", true},
      {"other masks never", P::vt_OtherMask, "Z", "A", false},
      {"dates as text", P::vt_Date, "2002/11/01", "2002/02/01", true},
      {"dates yyyy/mm/dd", P::vt_Date, "2002/11/01", "2003/02/01", false, P::dt_YYYYMMDD},
      {"dates mm/dd/yyyy", P::vt_Date, "11/01/2002", "02/01/2003", false, P::dt_MMDDYYYY},
      {"dates mm/dd/yyyy reversed", P::vt_Date, "02/01/2003", "11/01/2002", true, P::dt_MMDDYYYY},
      {"dates dd-mm-yyyy", P::vt_Date, "31-01-2003", "01-02-2003", false, P::dt_DDMMYYYY, "-"},
      {"dates dd-mm-yyyy reversed", P::vt_Date, "01-02-2003", "31-01-2003", true, P::dt_DDMMYYYY, "-"},
      {"dates yy/mm/dd across the century", P::vt_Date, "99/12/31", "02/01/01", false, P::dt_YYMMDD},
      {"dates yyy/mm/dd", P::vt_Date, "092/01/01", "091/12/31", true, P::dt_YYYMMDD},
      {"dates without a sign", P::vt_Date, "20030101", "20021231", true, P::dt_YYYYMMDD, ""},
      {"unreadable dates stay", P::vt_Date, "2003/13/01", "2002/01/01", false, P::dt_YYYYMMDD},
      {"an empty end stays", P::vt_Number, "5", "", false},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case gets a fresh panel, so no value type, date setting or handler carries over from
    // the case before.
    TSelectPanel panel;
    panel.SetValueType(c.Type);
    panel.SetDateType(c.DateType);
    panel.SetDateSign(QString::fromLatin1(c.Sign));
    int exits = 0;
    panel.OnExit.Set([&](QObject*) { ++exits; });
    // The expected texts are the trimmed inputs, so every case also checks that leaving trims both
    // edits, as when "  B " ends up as "B".
    const QString start = QString::fromUtf8(c.Start).trimmed(), end = QString::fromUtf8(c.End).trimmed();
    panel.StartEdit()->SetText(QString::fromUtf8(c.Start));
    panel.EndEdit()->SetText(QString::fromUtf8(c.End));
    // DoExit runs the leaving logic directly without moving focus. OnExit must fire exactly once
    // even when nothing is swapped.
    panel.DoExit();
    EXPECT_EQ(panel.StartEdit()->Text(), c.Swapped ? end : start);
    EXPECT_EQ(panel.EndEdit()->Text(), c.Swapped ? start : end);
    EXPECT_EQ(exits, 1);
  }
}

TEST(SelectPanelTest, EmptyMaskTextsAndTheDiscardValueAreNeverOrdered) {
  TSelectPanel panel;
  panel.SetValueType(P::vt_Date);
  panel.SetDateType(P::dt_NoneCare);
  // With this mask an edit that was never filled shows only the mask's blanks, and the panel must
  // not treat that text as a date to compare.
  panel.StartEdit()->SetEditMask(QStringLiteral("9999/99/99;1;_"));
  panel.EndEdit()->SetEditMask(QStringLiteral("9999/99/99;1;_"));
  panel.StartEdit()->SetText(QStringLiteral("2002/05/01"));
  panel.DoExit();
  EXPECT_EQ(panel.StartEdit()->Text(), QStringLiteral("2002/05/01")) << "an end left empty is no value";

  // With UseDiscard on, a start equal to Discard is left alone even though "9999/99/99" sorts
  // after the end "2002/05/01".
  panel.SetUseDiscard(true);
  panel.SetDiscard(QStringLiteral("9999/99/99"));
  panel.StartEdit()->SetText(QStringLiteral("9999/99/99"));
  panel.EndEdit()->SetText(QStringLiteral("2002/05/01"));
  panel.DoExit();
  EXPECT_EQ(panel.StartEdit()->Text(), QStringLiteral("9999/99/99"));

  // The same two texts, with the discard rule off, are swapped: the start becomes 2002/05/01 and
  // the end becomes 9999/99/99.
  panel.SetUseDiscard(false);
  panel.DoExit();
  EXPECT_EQ(panel.StartEdit()->Text(), QStringLiteral("2002/05/01")) << "without UseDiscard it is a date";

  // The end still holds 9999/99/99 from the swap above. The new start must stay as typed while
  // AutoChangeDateSite is off.
  panel.SetAutoChangeDateSite(false);
  panel.StartEdit()->SetText(QStringLiteral("2009/01/01"));
  panel.DoExit();
  EXPECT_EQ(panel.StartEdit()->Text(), QStringLiteral("2009/01/01"));
}

TEST(SelectPanelTest, OnlyAMaskFilledFromTheRightKeepsItsBlanks) {
  struct TCase {
    const char* Mask;
    const char* After;
  };
  // With the "!" mask, leaving keeps the leading blanks of "  ab". Without it, the same text ends
  // as "ab  ".
  const TCase cases[] = {{"!cccc;1;_", "  ab"}, {"cccc;1;_", "ab  "}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    TSelectPanel panel;
    panel.StartEdit()->SetEditMask(QString::fromLatin1(c.Mask));
    panel.StartEdit()->SetText(QStringLiteral("  ab"));
    // This first confirms the edit took the leading blanks, so a failure below points at DoExit
    // and not at the mask.
    ASSERT_EQ(panel.StartEdit()->Text(), QStringLiteral("  ab"));
    panel.DoExit();
    EXPECT_EQ(panel.StartEdit()->Text(), QString::fromLatin1(c.After));
  }
}

// --- the list --------------------------------------------------------------------------------

TEST(SelectPanelTest, DeleteRemovesTheSelectedValuesUnlessRefused) {
  TSelectPanel panel;
  // Rows 1 and 3 ("B" and "D") are selected before each click.
  panel.SetItems({"A", "B", "C", "D"});
  TYenListView* list = panel.ListView();
  list->topLevelItem(1)->setSelected(true);
  list->topLevelItem(3)->setSelected(true);
  bool allow = false;
  // The handler answers through its bool& argument. While allow is false the click deletes
  // nothing.
  panel.OnDeleteClick.Set([&](QObject*, bool& a) { a = allow; });
  panel.DeleteButton()->click();
  EXPECT_EQ(Captions(list), (QStringList{"A", "B", "C", "D"}));
  allow = true;
  panel.DeleteButton()->click();
  EXPECT_EQ(Captions(list), (QStringList{"A", "C"}));
  // With no handler set, the delete goes ahead. "A" is the only selected row left, so only "C"
  // remains.
  panel.OnDeleteClick.Clear();
  list->topLevelItem(0)->setSelected(true);
  panel.DeleteButton()->click();
  EXPECT_EQ(Captions(list), QStringList{"C"}) << "allowed when nobody answers";
}

TEST(SelectPanelTest, SelectingRowsTellsTheOwner) {
  TSelectPanel panel;
  panel.SetItems({"A", "B", "C"});
  QStringList seen;
  panel.OnItemSelect.Set([&](QObject* sender, QTreeWidgetItem* item, bool selected) {
    // Each selection change is logged as the row caption plus "+" or "-". The expected log has one
    // entry per setSelected call, in call order.
    if (sender == &panel) seen << item->text(0) + (selected ? "+" : "-");
  });
  TYenListView* list = panel.ListView();
  list->topLevelItem(2)->setSelected(true);
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(2)->setSelected(false);
  EXPECT_EQ(seen, (QStringList{"C+", "A+", "C-"}));
}

TEST(SelectPanelTest, ClearEmptiesTheListAndTellsTheOwner) {
  TSelectPanel panel;
  panel.SetItems({"A", "B"});
  int clears = 0;
  panel.OnClearClick.Set([&](QObject*) { ++clears; });
  panel.ClearButton()->click();
  EXPECT_EQ(panel.ListView()->topLevelItemCount(), 0);
  EXPECT_EQ(clears, 1);
}

TEST(SelectPanelTest, DuplicatesByTheCheckDuplicateRule) {
  struct TCase {
    P::TCheckDuplicate Rule;
    QStringList Expected;
  };
  // cd_None keeps all three values. cd_CheckCase drops only the exact repeat "abc".
  // cd_CaseInsensitive also drops "ABC", because it matches the first "abc".
  const TCase cases[] = {
      {P::cd_None, {"abc", "ABC", "abc"}},
      {P::cd_CheckCase, {"abc", "ABC"}},
      {P::cd_CaseInsensitive, {"abc"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Rule));
    TSelectPanel panel;
    panel.SetCheckDuplicate(c.Rule);
    // The values are added one at a time, and in each case the first occurrence is the one kept.
    for (const char* v : {"abc", "ABC", "abc"})
      panel.AddValue(QString::fromLatin1(v));
    EXPECT_EQ(Captions(panel.ListView()), c.Expected);
  }
}

TEST(SelectPanelTest, ColumnClicksSortAscendingThenReverse) {
  TSelectPanel panel;
  // The tab splits each value into the caption and the column-1 sub-item. Items() returns both
  // parts, while Captions shows only the caption.
  panel.SetItems({"b\tx", "A\ty", "c\tx", "a\tx"});
  TYenListView* list = panel.ListView();
  struct TStep {
    int Column;
    QStringList Expected;
  };
  const TStep steps[] = {
      {0, {"a\tx", "A\ty", "b\tx", "c\tx"}},  // ties on the caption by column 1
      {0, {"c\tx", "b\tx", "A\ty", "a\tx"}},
      {1, {"a\tx", "b\tx", "c\tx", "A\ty"}},  // ties by the caption
      {1, {"A\ty", "c\tx", "b\tx", "a\tx"}},
      {0, {"a\tx", "A\ty", "b\tx", "c\tx"}},  // another column starts ascending
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Column);
    // Clicking the same column again reverses the order. Clicking a different column starts over
    // with ascending order.
    list->ColumnClick(s.Column);
    EXPECT_EQ(list->Items(), s.Expected);
  }
  // CompareRows treats a row without a column-1 sub-item as having an empty one, so "" sorts
  // before "a".
  EXPECT_LT(TYenListView::CompareRows({"x"}, {"x", "a"}, 1), 0) << "a missing sub-item is empty";

  // With SortListBox on, AddValue puts the new row in sorted place, so "B" lands between "b" and
  // "c" instead of at the end.
  panel.SetSortListBox(true);
  panel.AddValue(QStringLiteral("B\tz"));
  EXPECT_EQ(Captions(list), (QStringList{"a", "A", "b", "B", "c"}));
}

TEST(SelectPanelTest, DisablingThePanelDisablesEveryControlInside) {
  TSelectPanel panel;
  panel.setEnabled(false);
  // findChildren also reaches controls nested inside the pages, so disabling the panel must reach
  // every level.
  for (const QWidget* w : panel.findChildren<QWidget*>())
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  panel.setEnabled(true);
  EXPECT_TRUE(panel.StartEdit()->isEnabled());
}

// --- lookups ---------------------------------------------------------------------------------

class TRecordingForm : public TForm {
public:
  using TForm::TForm;
  // QPointer entries become null if a control is destroyed, so the comparison below also shows
  // that each recorded control still exists.
  QList<QPointer<QWidget>> Controls;

protected:
  void LookupRequest(int message, QWidget* control) override {
    // Only this one message number is recorded, and every other message is ignored.
    if (message == WM_USER + 10) Controls << control;
  }
};

TEST(SelectPanelTest, LookupButtonsAskTheFormForTheirControl) {
  QPointer<TRecordingForm> form = CreateForm<TRecordingForm>(nullptr);
  form->resize(420, 200);
  auto* panel = new TSelectPanel(form);
  panel->setGeometry(10, 10, 380, 120);
  form->show();
  form->activateWindow();
  // The window must be active, or the focus changes further down would not take effect.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  QList<QWidget*> opened;
  panel->OnOpenWinClick.Set([&](QObject*, QWidget* control) { opened << control; });

  panel->StartButton()->click();
  panel->EndButton()->click();
  // The list button is used on the list page, so the style is switched to sp_Discrete before the
  // click.
  panel->SetStyle(P::sp_Discrete);
  panel->ListButton()->click();
  // This delivers the events posted to the form, so its LookupRequest has run for all three clicks
  // before Controls is checked.
  QCoreApplication::sendPostedEvents(form, 0);
  const QList<QWidget*> expected{panel->StartEdit(), panel->EndEdit(), panel->ListView()};
  EXPECT_EQ(opened, expected);
  ASSERT_EQ(form->Controls.size(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(form->Controls[i], expected[i]);
  // After the list's lookup, the focus is left on the list view.
  EXPECT_TRUE(panel->ListView()->hasFocus());

  // Focus leaving the panel puts the range in order.
  panel->SetStyle(P::sp_Range);
  // The texts are typed in reverse order. Moving the focus from the start edit to a widget outside
  // the panel must swap them, leaving "A" as the start.
  panel->StartEdit()->SetText(QStringLiteral("Z"));
  panel->EndEdit()->SetText(QStringLiteral("A"));
  panel->StartEdit()->setFocus();
  auto* outside = new QLineEdit(form);
  outside->show();
  outside->setFocus();
  EXPECT_EQ(panel->StartEdit()->Text(), QStringLiteral("A"));

  // A panel freed while its edit has the focus and a row is selected calls
  // none of its handlers on the way out.
  int calls = 0;
  panel->OnExit.Set([&](QObject*) { ++calls; });
  panel->OnItemSelect.Set([&](QObject*, QTreeWidgetItem*, bool) { ++calls; });
  panel->SetItems({QStringLiteral("A")});
  panel->ListView()->topLevelItem(0)->setSelected(true);
  // calls is reset after the setup, so the selection made above does not count. Only calls fired
  // while the panel is deleted do.
  calls = 0;
  panel->StartEdit()->setFocus();
  // The focus is confirmed inside the panel, so the deletion really destroys a focused edit.
  ASSERT_TRUE(panel->StartEdit()->hasFocus());
  delete panel;
  EXPECT_EQ(calls, 0);
  delete form.data();
}

TEST(SelectPanelTest, PublishedPropertiesAreReachedByName) {
  TSelectPanel panel;
  struct TCase {
    const char* Name;
    const char* Value;
    QVariant Expected;
  };
  const TCase cases[] = {
      {"Caption", "供应商", QStringLiteral("供应商")},
      {"Hint", "条件", QStringLiteral("条件")},
      {"Style", "sp_UserChoice", int(P::sp_UserChoice)},
      {"UserChoice", "False", false},
      {"HintWord", "区间", QStringLiteral("区间")},
      {"BeginWords", "自\n自", QStringList{QStringLiteral("自"), QStringLiteral("自")}},
      {"FinalWords", "至\n至", QStringList{QStringLiteral("至"), QStringLiteral("至")}},
      {"ValueType", "vt_Float", int(P::vt_Float)},
      {"DateType", "dt_YYYMMDD", int(P::dt_YYYMMDD)},
      {"DateSign", "-", QStringLiteral("-")},
      {"AutoChangeDateSite", "False", false},
      {"UseDiscard", "True", true},
      {"Discard", "*", QStringLiteral("*")},
      {"CanOpenWin", "False", false},
      {"GlyphIndex", "61", 61},
      {"CheckDuplicate", "cd_CaseInsensitive", int(P::cd_CaseInsensitive)},
      {"UseVertical", "True", true},
      {"OtherWidth", "250", 250},
      {"OtherHeight", "90", 90},
      {"ShowColumnHeader", "True", true},
      {"ColumnCaptions", "编号\n名称", QStringList{QStringLiteral("编号"), QStringLiteral("名称")}},
      {"Columns", "3", 3},
      {"ColumnsAutoSize", "True", true},
      {"HideSelection", "False", false},
      {"Items", "甲\n乙", QStringList{QStringLiteral("甲"), QStringLiteral("乙")}},
      {"SortListBox", "True", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every value is given as text. Enums are given by name, booleans as "True" or "False", and
    // string lists as lines separated by "\n".
    ASSERT_TRUE(SetPropertyByPath(&panel, QString::fromLatin1(c.Name), QString::fromUtf8(c.Value)));
    QVariant value = panel.property(c.Name);
    // Enum properties come back with their enum type, so they are turned into int to compare with
    // the int expectations.
    if (value.metaType().flags().testFlag(QMetaType::IsEnumeration))
      value = value.toInt();
    EXPECT_EQ(value, c.Expected);
  }
  // The check box shows the HintWord set above, not the Caption.
  EXPECT_EQ(panel.CheckBox()->Caption(), QStringLiteral("区间"));
  EXPECT_TRUE(panel.StartButton()->isHidden()) << "CanOpenWin off hides the lookup buttons";
  // Setting GlyphIndex on the panel also changes the glyph on the list button.
  EXPECT_EQ(panel.ListButton()->GlyphIndex(), 61);
}

TEST(SelectPanelTest, APanelOfEachStylePaints) {
  QWidget form;
  form.resize(380, 230);
  auto* range = new TSelectPanel(&form);
  range->setTitle(QStringLiteral("委外供应商"));
  range->setGeometry(10, 5, 353, 45);
  range->StartEdit()->SetText(QStringLiteral("S0001"));
  range->EndEdit()->SetText(QStringLiteral("S0099"));
  auto* choice = new TSelectPanel(&form);
  choice->setTitle(QStringLiteral("单据日期"));
  choice->setGeometry(10, 55, 353, 64);
  choice->SetStyle(P::sp_UserChoice);
  auto* list = new TSelectPanel(&form);
  list->setTitle(QStringLiteral("品号"));
  list->setGeometry(10, 125, 353, 100);
  list->SetStyle(P::sp_Discrete);
  list->SetItems({QStringLiteral("A001 螺丝"), QStringLiteral("B002 垫片")});
  form.show();
  const QImage shot = form.grab().toImage();
  // The grabbed image is saved only when VANTOR_SHOTS is set, for a person to look at.
  if (qEnvironmentVariableIsSet("VANTOR_SHOTS"))
    shot.save(QStringLiteral("select-panels.png"));
  // A widget counts as painted if any pixel inside its rectangle, clipped to the shot, has a gray
  // level below 100.
  auto inked = [&](const QWidget* w) {
    const QRect r = QRect(w->mapTo(&form, QPoint(0, 0)), w->size()).intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(shot.pixel(x, y)) < 100) return true;
    return false;
  };
  for (const QWidget* w : std::initializer_list<const QWidget*>{
           range->StartEdit(), range->StartButton(), choice->CheckBox(), list->ListView(), list->ClearButton()}) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(inked(w));
  }
}

}  // namespace
}  // namespace vantor::test
