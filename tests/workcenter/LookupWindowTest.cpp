// The lookup window through the service, on the fixture's suppliers: typed
// filters, marking several rows, cancelling, the prefilled filter, the row
// limit's warning and the query it sends again; once as a shown window.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "PickWinTestUtil.h"
#include "appserver/PickWinS.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/PickWinLookup.h"

namespace vantor::test {

namespace {

// The 19-element request of a module: table, kind, params, ..., the
// caller's text at 4 and the database at 6.
QVariant Request(const char* table, const char* kind, QVariantList params,
                 const QString& text = QString()) {
  QVariantList r{QLatin1String(table),  QLatin1String(kind),  QVariant(params), false, text,
                 QStringLiteral("C01"), QStringLiteral("FIX")};
  while (r.size() < 19)
    r.append(QVariant());
  return QVariant(r);
}

// Column 0 of every answered row; "<none>" for Unassigned.
QStringList Keys(const QVariant& answer) {
  if (VarIsEmpty(answer)) return {QStringLiteral("<none>")};
  QStringList keys;
  for (const QVariant& row : answer.toList())
    keys.append(VarToStr(row.toList().value(0)));
  return keys;
}

// Null when the record's form is not a TLookupWindow.
TLookupWindow* Window(TDialogRecord& r) { return qobject_cast<TLookupWindow*>(r.Form.data()); }

// One scripted lookup on PURMA: the request's kind, params and caller text, the keys sent once the
// window is up, and the column-0 keys the call must answer.
struct TLookupCase {
  const char* Name;
  const char* Kind;  // of PURMA
  QVariantList Params;
  QString Caller;  // element 4
  std::function<void(TLookupWindow*)> Keys;
  QStringList Expected;
  int Shown = -1;  // rows shown when the keys are done; -1: not checked
};

// The expected keys assume that, for the S00 param under kind 61 and the empty param under kind
// 62, the window lists S001, S002 and S003 in that order, so "3" as Shown means no filter is
// narrowing the list.
QList<TLookupCase> LookupCases() {
  const QString s00 = QStringLiteral("S00");
  return {
      {"filter by a Chinese name, Enter",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) { Type(w->FilterEdit(), QStringLiteral("华东")); },
       {QStringLiteral("S001")},
       1},
      {"filter ignores case",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) { Type(w->FilterEdit(), QStringLiteral("s003")); },
       {QStringLiteral("S003")},
       1},
      {"Enter without a key answers the first row",
       "61",
       {s00},
       {},
       [](TLookupWindow*) {},
       {QStringLiteral("S001")},
       3},
      {"arrows move the current row",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // Starting on S001, three Downs would pass S003, but the current row stays on the last
         // row, so the Up lands on S002.
         Press(w->FilterEdit(), Qt::Key_Down);
         Press(w->FilterEdit(), Qt::Key_Down);
         Press(w->FilterEdit(), Qt::Key_Down);  // stops at the last row
         Press(w->FilterEdit(), Qt::Key_Up);
       },
       {QStringLiteral("S002")}},
      {"two marked rows in list order",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // Ctrl+End marks S003 first and Ctrl+Home then marks S001, yet the answer lists S001
         // before S003: marks are answered in list order, not in the order they were made.
         Press(w->FilterEdit(), Qt::Key_End, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Home, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
       },
       {QStringLiteral("S001"), QStringLiteral("S003")}},
      {"a mark taken back",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // Ctrl+Space marks S001, then S002; back on S001 a second Ctrl+Space takes its mark away,
         // so only S002 is answered.
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Down);
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Up);
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
       },
       {QStringLiteral("S002")}},
      {"Space in the list marks",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // In the table, Space marks without Ctrl, unlike in the filter line.
         Press(w->Table(), Qt::Key_Space);
         Press(w->Table(), Qt::Key_Down);
         Press(w->Table(), Qt::Key_Space);
       },
       {QStringLiteral("S001"), QStringLiteral("S002")}},
      {"typing in the list filters",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) { Type(w->Table(), QStringLiteral("3")); },
       {QStringLiteral("S003")},
       1},
      {"Ctrl+A marks the rows shown only",
       "62",
       {QString()},
       {},
       [](TLookupWindow* w) {
         // The filter S002 leaves one row, so Ctrl+A marks only that row; Backspace widens the
         // filter to "S00", showing 3 rows again while only S002 stays marked.
         Type(w->FilterEdit(), QStringLiteral("S002"));
         Press(w->FilterEdit(), Qt::Key_A, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Backspace);
       },
       {QStringLiteral("S002")},
       3},
      {"Ctrl+A marks every row shown",
       "62",
       {QString()},
       {},
       [](TLookupWindow* w) { Press(w->FilterEdit(), Qt::Key_A, Qt::ControlModifier); },
       {QStringLiteral("S001"), QStringLiteral("S002"), QStringLiteral("S003")}},
      {"Ctrl+A twice unmarks",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // The first Ctrl+A marks every row and the second unmarks them, so nothing is marked and
         // Enter answers the current row, S002.
         Press(w->FilterEdit(), Qt::Key_Down);
         Press(w->FilterEdit(), Qt::Key_A, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_A, Qt::ControlModifier);
       },
       {QStringLiteral("S002")}},
      {"marks survive a change of filter",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // S002 is marked under its own filter; Backspace and "3" turn the filter into "S003", and
         // the mark on the now hidden S002 is still answered next to S003.
         Type(w->FilterEdit(), QStringLiteral("S002"));
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Backspace);
         Type(w->FilterEdit(), QStringLiteral("3"));
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
       },
       {QStringLiteral("S002"), QStringLiteral("S003")}},
      {"the caller's text filters",
       "61",
       {s00},
       QStringLiteral("S002"),
       [](TLookupWindow*) {},
       {QStringLiteral("S002")},
       1},
      {"typing replaces the caller's text",
       "61",
       {s00},
       QStringLiteral("S002"),
       [](TLookupWindow* w) { Type(w->FilterEdit(), QStringLiteral("S003")); },
       {QStringLiteral("S003")},
       1},
      {"a filter nothing holds: Enter answers nothing yet",
       "61",
       {s00},
       {},
       [](TLookupWindow* w) {
         // With no row shown, Enter leaves the window open (mrNone); the two Backspaces remove
         // both typed characters, so all 3 rows return and the host's closing Enter answers S001.
         Type(w->FilterEdit(), QStringLiteral("没有"));
         Press(w->FilterEdit(), Qt::Key_Return);
         EXPECT_EQ(ModalResultOf(w), mrNone);
         for (int i = 0; i < 2; ++i)
           Press(w->FilterEdit(), Qt::Key_Backspace);
       },
       {QStringLiteral("S001")},
       3},
  };
}

}  // namespace

TEST_F(PickWinTest, LookupWindowAnswersTheRowsChosenWithKeys) {
  for (const TLookupCase& c : LookupCases()) {
    SCOPED_TRACE(c.Name);
    // A fresh service and dialog host for each case, so no window state or expectation carries
    // over from one case to the next.
    auto service = MakeService();
    TScriptedDialogHost dialogs;
    int shown = -1;
    // The script stands in for the window's modal loop: it sends the case's keys, reads the shown
    // count, presses Enter last, and its return value becomes the window's result.
    dialogs.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) -> TModalResult {
      TLookupWindow* w = Window(r);
      EXPECT_NE(w, nullptr);
      if (!w) return mrCancel;
      c.Keys(w);
      // Read before the closing Enter, so the count reflects the keys of the case alone.
      shown = w->ShownCount();
      Press(w->FilterEdit(), Qt::Key_Return);
      return ModalResultOf(w);
    });
    const QVariant answer =
        Call(*service, "F2GetData", {Request("PURMA", c.Kind, c.Params, c.Caller)});
    EXPECT_EQ(Keys(answer), c.Expected);
    // Cases that leave Shown at -1 do not check the count.
    if (c.Shown >= 0) EXPECT_EQ(shown, c.Shown);
    // Every row answers all its columns, as the catalogue lists them.
    for (const QVariant& row : answer.toList())
      EXPECT_EQ(row.toList().size(), 4);
  }
}

// Whether the window is ended with Esc after marking a row or closed by the host without keys, the
// call must answer Unassigned, not the marked rows.
TEST_F(PickWinTest, LookupWindowCancelAnswersNothing) {
  struct TCancel {
    const char* Name;
    std::function<TModalResult(TLookupWindow*)> Keys;
  };
  const QList<TCancel> cases{
      {"Esc",
       [](TLookupWindow* w) {
         Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
         Press(w->FilterEdit(), Qt::Key_Escape);
         // The dialog's own rejection is turned into the host's mrCancel; any other result is
         // reported as mrOk, which would make the emptiness check fail.
         return w->result() == QDialog::Rejected ? mrCancel : mrOk;
       }},
      {"closed by the host", [](TLookupWindow*) { return TModalResult(mrCancel); }},
  };
  for (const TCancel& c : cases) {
    SCOPED_TRACE(c.Name);
    auto service = MakeService();
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TLookupWindow"),
                   [&](TDialogRecord& r) { return c.Keys(Window(r)); });
    EXPECT_TRUE(
        VarIsEmpty(Call(*service, "F2GetData", {Request("PURMA", "61", {QStringLiteral("S")})})));
  }
}

// The login language picks the window title and the column captions: CHT changes the caption to
// traditional characters while the title stays the same as for CHS.
TEST_F(PickWinTest, LookupWindowSpeaksTheLoginsLanguage) {
  struct TLanguageCase {
    const char* Language;
    QString FirstCaption;
    QString Title;
  };
  const QList<TLanguageCase> cases{
      {"CHS", QStringLiteral("供应商"), QStringLiteral("供应商信息查询")},
      {"CHT", QStringLiteral("供應商"), QStringLiteral("供应商信息查询")},
      {"ENG", QStringLiteral("Supplier"), QStringLiteral("Lookup - Supplier")},
  };
  for (const TLanguageCase& c : cases) {
    SCOPED_TRACE(c.Language);
    auto service = MakeService(QLatin1String(c.Language));
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) -> TModalResult {
      TLookupWindow* w = Window(r);
      EXPECT_EQ(w->windowTitle(), c.Title);
      // Column 1 is the first captioned column; column 0 holds the key that answers are read from.
      EXPECT_EQ(w->Table()->model()->headerData(1, Qt::Horizontal).toString(), c.FirstCaption);
      Press(w->FilterEdit(), Qt::Key_Down);
      Press(w->FilterEdit(), Qt::Key_Space, Qt::ControlModifier);
      // The picture is taken after a row is marked, so the image shows the mark.
      Picture(w, QStringLiteral("lookup-%1").arg(QLatin1String(c.Language)));
      return TModalResult(mrCancel);
    });
    Call(*service, "F2GetData", {Request("PURMA", "62", {QString()})});
  }
}

TEST_F(PickWinTest, LookupWindowAnswersTheOpenParameters) {
  // The 14 elements a lookup combo asks with: the database at 5.
  QVariantList open{QStringLiteral("PURMA"),
                    QStringLiteral("61"),
                    QVariantList{QStringLiteral("S00")},
                    1,
                    QString(),
                    QStringLiteral("FIX")};
  // Elements 6 to 12 are padded with empty strings, and the append makes "9" the 14th element.
  while (open.size() < 13)
    open.append(QString());
  open.append(QStringLiteral("9"));
  auto service = MakeService();
  TScriptedDialogHost dialogs;
  dialogs.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) -> TModalResult {
    Type(Window(r)->FilterEdit(), QStringLiteral("S002"));
    Press(Window(r)->FilterEdit(), Qt::Key_Return);
    // This runs after Enter, so the result reflects whether that Enter ended the window.
    return ModalResultOf(r.Form);
  });
  EXPECT_EQ(Keys(Call(*service, "F2GetData", {QVariant(open)})),
            QStringList{QStringLiteral("S002")});
}

TEST_F(PickWinTest, LookupServerFiltersBeforeItsRowLimit) {
  // The recursive query adds 2100 suppliers whose keys are 'X' and the last four digits of the
  // zero-padded counter, e.g. i=7 gives X0007 and i=2100 gives X2100, all with MA014 set to '1'.
  Db().Exec(QStringLiteral(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
      "INSERT INTO PURMA (MA001, MA002, MA003, MA014) SELECT 'X' || substr('0000' || i, -4), "
      "'批量' || i, '批量供应商' || i, '1' FROM n"));
  TPickWinS lookups;
  lookups.SetProperty(QStringLiteral("DatabaseName"), QStringLiteral("FIX"));
  const int limit = lookups.GetProperty(QStringLiteral("MaxRows")).toInt();
  ASSERT_GT(limit, 0);
  // 2103 is the 2100 added rows plus the 3 listed suppliers, so an unfiltered query must reach the
  // limit.
  ASSERT_LT(limit, 2103);
  struct TFilterCase {
    QString Filter;
    int Rows;
  };
  // "x2100" in lower case still finds X2100; "批量供应商20" matches 20, 200 to 209 and 2000 to 2099,
  // which is 1 + 10 + 100 = 111 rows, while 2100 does not match; "X" and no filter both stop at
  // the limit.
  for (const TFilterCase& c : QList<TFilterCase>{{QString(), limit},
                                                 {QStringLiteral("x2100"), 1},
                                                 {QStringLiteral("批量供应商20"), 111},
                                                 {QStringLiteral("X"), limit},
                                                 {QStringLiteral("没有"), 0}}) {
    SCOPED_TRACE(c.Filter.toStdString());
    // The filter goes to the server with the query, so a row beyond the first limit rows can still
    // be found.
    const QVariant rows = lookups.F2GetData(Request("PURMA", "01", {}), c.Filter);
    EXPECT_EQ(rows.toList().size(), c.Rows);
    for (const QVariant& row : rows.toList())
      EXPECT_TRUE(LookupRowMatches(row.toList(), c.Filter));
  }
}

TEST_F(PickWinTest, LookupWindowWarnsOfTheRowLimitAndAsksAgainOnEnter) {
  Db().Exec(QStringLiteral(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
      "INSERT INTO PURMA (MA001, MA002, MA003, MA014) SELECT 'X' || substr('0000' || i, -4), "
      "'批量' || i, '批量供应商' || i, '1' FROM n"));
  // The limit is read from a default TPickWinS, with no database set.
  const int limit = TPickWinS().GetProperty(QStringLiteral("MaxRows")).toInt();
  for (const char* language : {"CHS", "ENG"}) {
    SCOPED_TRACE(language);
    auto service = MakeService(QLatin1String(language));
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) -> TModalResult {
      TLookupWindow* w = Window(r);
      // With no filter, the first answer is cut at the limit, and the warning names the limit and
      // tells the user to press Enter.
      EXPECT_TRUE(w->Truncated());
      EXPECT_EQ(w->TotalCount(), limit);
      EXPECT_TRUE(w->WarningText().contains(QString::number(limit)))
          << qPrintable(w->WarningText());
      EXPECT_TRUE(w->WarningText().contains(QStringLiteral("Enter")));
      Picture(w, QStringLiteral("lookup-limit-%1").arg(QLatin1String(language)));
      // X2100 lies beyond the rows the first answer held.
      Type(w->FilterEdit(), QStringLiteral("X2100"));
      // The typed filter only narrows the rows already loaded, none of which is X2100.
      EXPECT_EQ(w->ShownCount(), 0);
      // While the list is truncated, Enter with no row shown does not close the window but asks
      // the server again with the filter, which then answers the single row and clears the warning
      // while keeping the filter text.
      Press(w->FilterEdit(), Qt::Key_Return);
      EXPECT_EQ(ModalResultOf(w), mrNone);
      EXPECT_EQ(w->TotalCount(), 1);
      EXPECT_EQ(w->ShownCount(), 1);
      EXPECT_FALSE(w->Truncated());
      EXPECT_TRUE(w->WarningText().isEmpty());
      EXPECT_EQ(w->FilterEdit()->text(), QStringLiteral("X2100"));
      Press(w->FilterEdit(), Qt::Key_Return);
      return ModalResultOf(w);
    });
    EXPECT_EQ(Keys(Call(*service, "F2GetData", {Request("PURMA", "01", {})})),
              QStringList{QStringLiteral("X2100")});
  }
}

TEST_F(PickWinTest, LookupWindowAsShownTakesRealKeys) {
  auto service = MakeService();
  QString title;
  // The default host runs the window's own event loop; the keys go to
  // whatever has the focus once it is up.
  QTimer driver;
  int step = 0;
  // The timer ticks every 20 ms and does nothing until a modal window with a focused widget is up;
  // on the first tick the keys filter to S00, move to S002 and S003 and mark both, and on the next
  // tick Return ends the window and the timer is stopped.
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* focus = QApplication::focusWidget();
    if (!modal || !focus) return;
    title = modal->windowTitle();
    if (step == 0) {
      EXPECT_TRUE(qobject_cast<QLineEdit*>(focus)) << "the filter line has the focus";
      QTest::keyClicks(focus, "S00");
      QTest::keyClick(focus, Qt::Key_Down);
      QTest::keyClick(focus, Qt::Key_Space, Qt::ControlModifier);
      QTest::keyClick(focus, Qt::Key_Down);
      QTest::keyClick(focus, Qt::Key_Space, Qt::ControlModifier);
      ++step;
    } else {
      QTest::keyClick(focus, Qt::Key_Return);
      driver.stop();
    }
  });
  driver.start(20);
  // The call blocks in the window's event loop while the timer drives it.
  const QVariant answer = Call(*service, "F2GetData", {Request("PURMA", "62", {QString()})});
  // The default service speaks CHS, as the title here shows.
  EXPECT_EQ(title, QStringLiteral("供应商信息查询"));
  EXPECT_EQ(Keys(answer), (QStringList{QStringLiteral("S002"), QStringLiteral("S003")}));
}

}  // namespace vantor::test
