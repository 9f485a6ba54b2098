// Returns entered in the program's window the way a user enters them: a
// receipt return typed field by field, an arrival return whose supplier and
// source line are chosen in lookup windows, the date and remark picked with
// F2, Enter in the remark, every refusal with its coded message and nothing
// stored, one the server refuses, a modify that meets another user's change
// of the same return or a new return of its line, a delete that gives the
// source line its quantity back, and a query that narrows the browse rows.
#include "ReturnWindowFixture.h"

#include "workcenter/PickWinDate.h"
#include "workcenter/PickWinLookup.h"
#include "workcenter/PickWinPhrase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

using namespace vantor;
using vantor::test::ReturnWindowTest;
using vantor::test::Str;
using vantor::test::TypeText;

namespace {

class ReturnEntry : public ReturnWindowTest {
protected:
  // The query form answered with a condition typed into its free text page.
  void Query(const QString& condition) {
    dialogs_.Expect(QStringLiteral("TQBEForm"), [condition](TDialogRecord& r) -> TModalResult {
      QWidget* qbe = r.Form;
      auto* pages = qbe ? qbe->findChild<QTabWidget*>(QStringLiteral("ExtPageControl1")) : nullptr;
      auto* page = qbe ? qbe->findChild<QWidget*>(QStringLiteral("TabSheet2")) : nullptr;
      auto* memo = qbe ? qbe->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")) : nullptr;
      auto* ok = qbe ? qbe->findChild<QAbstractButton*>(QStringLiteral("BBOK")) : nullptr;
      if (!pages || !page || !memo || !ok) {
        ADD_FAILURE() << "the query form lacks its free condition page";
        return mrCancel;
      }
      pages->setCurrentWidget(page);
      memo->setFocus();
      memo->clear();
      vantor::test::TypeText(memo, condition);
      ok->click();
      return ModalResultOf(qbe);
    });
    Key(Qt::Key_F6);
  }
  // The digits a date control shows: "20250120" for 2025/01/20.
  QString DateDigits(const char* name) const {
    QString digits;
    for (QChar c : Shows(name))
      if (c.isDigit()) digits += c;
    return digits;
  }
};

}  // namespace

TEST_F(ReturnEntry, AReceiptReturnTypedFieldByFieldIsStoredAndTheLineCountsIt) {
  ASSERT_TRUE(Start());
  const int before = Returns();
  ASSERT_EQ(GridRows(), before) << "the browse page lists the company's returns";

  Key(Qt::Key_F5);
  ASSERT_TRUE(Editing());
  EXPECT_EQ(QApplication::focusWidget(), Input("edTJ001")) << "a new return starts at the supplier";
  EXPECT_EQ(qobject_cast<QComboBox*>(Control("cboTJ009"))->currentText(), QStringLiteral("1.委外进货单"));
  Type("edTJ001", QStringLiteral("E2E1"));
  EXPECT_EQ(Shows("txtTJ001C"), QStringLiteral("测试供应商"));
  Type("edTJ002", QStringLiteral("ZZ01"));
  Type("edTJ003", QStringLiteral("E2E0001"));
  Type("edTJ004", QStringLiteral("0001"));
  // The source line fills the item and proposes what is open on it.
  EXPECT_EQ(Shows("edTJ101C"), QStringLiteral("E2I1"));
  EXPECT_EQ(Shows("edTJ102C"), QStringLiteral("测试螺丝"));
  EXPECT_EQ(Shows("edTJ106C"), QStringLiteral("个"));
  EXPECT_EQ(Shows("edTJ108C"), QStringLiteral("箱"));
  EXPECT_EQ(Shows("edTJ006").toDouble(), 100);
  EXPECT_EQ(Shows("edTJ008").toDouble(), 10);
  Type("edTJ005", QStringLiteral("20250120"));
  EXPECT_EQ(DateDigits("edTJ005"), QStringLiteral("20250120"));
  Type("edTJ006", QStringLiteral("30"));
  Type("edTJ008", QStringLiteral("3"));
  Type("edTJ007", QStringLiteral("外观不良"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());

  ASSERT_EQ(Returns(), before + 1);
  const auto stored = [&](const char* column) { return Return(column, "ZZ01", "E2E0001", "0001", "20250120"); };
  EXPECT_EQ(stored("TJ001").toString(), QStringLiteral("E2E1"));
  EXPECT_EQ(stored("TJ009").toString(), QStringLiteral("1"));
  EXPECT_EQ(stored("TJ006").toDouble(), 30);
  EXPECT_EQ(stored("TJ008").toDouble(), 3);
  EXPECT_EQ(stored("TJ007").toString(), QStringLiteral("外观不良"));
  EXPECT_EQ(stored("COMPANY").toString(), QStringLiteral("DEMO"));
  EXPECT_EQ(stored("CREATOR").toString(), QStringLiteral("ADMIN"));
  EXPECT_EQ(stored("FLAG").toInt(), 1);
  // The server settles the receipt line with the new return.
  EXPECT_EQ(Returned("TI011", "0001"), 30);
  EXPECT_EQ(Returned("TI012", "0001"), 3);
  EXPECT_EQ(Returned("TI011", "0002"), 20) << "the other line keeps its own";

  // Keep-on-add starts the next return at once, with the date kept.
  ASSERT_TRUE(Editing());
  EXPECT_EQ(Shows("edTJ001"), QString());
  EXPECT_EQ(DateDigits("edTJ005"), QStringLiteral("20250120"));
  DropEdit();
  EXPECT_EQ(Returns(), before + 1);
}

TEST_F(ReturnEntry, AnArrivalReturnTakesItsSourceLineFromTheLookupWindow) {
  ASSERT_TRUE(Start());
  const int before = Returns();
  Key(Qt::Key_F5);
  ASSERT_TRUE(Editing());
  ChooseSource("2");
  EXPECT_EQ(qobject_cast<QComboBox*>(Control("cboTJ009"))->currentText(), QStringLiteral("2.委外到货单"));
  EXPECT_EQ(Control("edTJ002")->property("Caption").toString(), QStringLiteral("原到货单"));
  EXPECT_EQ(Control("edTJ104C")->property("Caption").toString(), QStringLiteral("原到货日"));
  // The supplier and the source line are both chosen with F2.
  dialogs_.Expect(QStringLiteral("TLookupWindow"), [](TDialogRecord& r) -> TModalResult {
    auto* w = qobject_cast<TLookupWindow*>(r.Form.data());
    if (!w) return mrCancel;
    QTest::keyClicks(w->FilterEdit(), QStringLiteral("E2E1"));
    EXPECT_EQ(w->ShownCount(), 1);
    QTest::keyClick(w->FilterEdit(), Qt::Key_Return);
    return ModalResultOf(w);
  });
  Input("edTJ001")->setFocus();
  Key(Qt::Key_F2);
  ASSERT_EQ(dialogs_.Records().size(), 1) << "F2 in the supplier opens its lookup window";
  EXPECT_EQ(Shows("edTJ001"), QStringLiteral("E2E1"));
  EXPECT_EQ(Shows("txtTJ001C"), QStringLiteral("测试供应商"));

  int listed = -1, filtered = -1;
  dialogs_.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) -> TModalResult {
    auto* w = qobject_cast<TLookupWindow*>(r.Form.data());
    if (!w) return mrCancel;
    listed = w->ShownCount();
    QTest::keyClicks(w->FilterEdit(), QStringLiteral("E2E0001"));
    filtered = w->ShownCount();
    QTest::keyClick(w->FilterEdit(), Qt::Key_Return);
    return ModalResultOf(w);
  });
  Input("edTJ002")->setFocus();
  Key(Qt::Key_F2);
  ASSERT_EQ(dialogs_.Records().size(), 2) << "F2 in the source document opens its lookup window";
  EXPECT_EQ(listed, 2) << "the supplier's arrival lines with quantity open";
  EXPECT_EQ(filtered, 1);
  EXPECT_EQ(Shows("edTJ002"), QStringLiteral("ZZ02"));
  EXPECT_EQ(Shows("edTJ003"), QStringLiteral("E2E0001"));
  EXPECT_EQ(Shows("edTJ004"), QStringLiteral("0001"));
  EXPECT_EQ(Shows("edTJ101C"), QStringLiteral("E2I1"));
  EXPECT_EQ(Shows("edTJ006").toDouble(), 60);

  Type("edTJ005", QStringLiteral("20250120"));
  Type("edTJ006", QStringLiteral("12"));
  Type("edTJ008", QStringLiteral("1"));
  Type("edTJ007", QStringLiteral("尺寸不符"));
  Key(Qt::Key_F12);
  ASSERT_EQ(dialogs_.Records().size(), 2) << Str(Shown());
  ASSERT_EQ(Returns(), before + 1);
  EXPECT_EQ(Return("TJ009", "ZZ02", "E2E0001", "0001", "20250120").toString(), QStringLiteral("2"));
  EXPECT_EQ(Return("TJ006", "ZZ02", "E2E0001", "0001", "20250120").toDouble(), 12);
  EXPECT_EQ(Db(QStringLiteral("SELECT CD011 FROM MOCCD WHERE CD001 = 'ZZ02' AND CD002 = 'E2E0001' AND CD003 = '0001'"))
                .toDouble(),
            12);
  EXPECT_EQ(Db(QStringLiteral("SELECT CD012 FROM MOCCD WHERE CD001 = 'ZZ02' AND CD002 = 'E2E0001' AND CD003 = '0001'"))
                .toDouble(),
            1);
  EXPECT_EQ(Returned("TI011", "0001"), 0) << "a receipt line of the same number is no arrival line";
  DropEdit();
}

// F2 in the return date opens the date picker, in the remark the common
// phrases; what is picked goes into the record.
TEST_F(ReturnEntry, TheDateAndTheRemarkArePickedWithF2) {
  ASSERT_TRUE(Start());
  Key(Qt::Key_F5);
  ASSERT_TRUE(Editing());
  Type("edTJ001", QStringLiteral("E2E1"));
  Type("edTJ002", QStringLiteral("ZZ01"));
  Type("edTJ003", QStringLiteral("E2E0001"));
  Type("edTJ004", QStringLiteral("0001"));

  dialogs_.Expect(QStringLiteral("TDatePicker"), [](TDialogRecord& r) -> TModalResult {
    auto* w = qobject_cast<TDatePicker*>(r.Form.data());
    if (!w) return mrCancel;
    w->Calendar()->setSelectedDate(QDate(2025, 1, 20));
    QWidget* calendar = w->Calendar()->focusWidget() ? w->Calendar()->focusWidget() : w->Calendar();
    QTest::keyClick(calendar, Qt::Key_Return);
    return w->result() == QDialog::Accepted ? mrOk : mrCancel;
  });
  Input("edTJ005")->setFocus();
  Key(Qt::Key_F2);
  EXPECT_EQ(DateDigits("edTJ005"), QStringLiteral("20250120"));

  int phrases = -1;
  dialogs_.Expect(QStringLiteral("TPhrasePicker"), [&phrases](TDialogRecord& r) -> TModalResult {
    auto* w = qobject_cast<TPhrasePicker*>(r.Form.data());
    if (!w) return mrCancel;
    phrases = w->ShownCount();
    TypeText(w->FilterEdit(), QStringLiteral("尺寸"));
    QTest::keyClick(w->FilterEdit(), Qt::Key_Return);
    return w->result() == QDialog::Accepted ? mrOk : mrCancel;
  });
  Input("edTJ007")->setFocus();
  Key(Qt::Key_F2);
  EXPECT_GT(phrases, 1) << "the company's phrases are offered";
  EXPECT_EQ(Shows("edTJ007"), QStringLiteral("尺寸不符"));
  ASSERT_EQ(dialogs_.Records().size(), 2) << Str(Shown());

  Type("edTJ006", QStringLiteral("5"));
  Type("edTJ008", QStringLiteral("1"));
  Key(Qt::Key_F12);
  EXPECT_EQ(dialogs_.Records().size(), 2) << Str(Shown());
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0001", "20250120").toDouble(), 5);
  EXPECT_EQ(Return("TJ007", "ZZ01", "E2E0001", "0001", "20250120").toString(), QStringLiteral("尺寸不符"));
  DropEdit();
}

// Each refusal shows its coded message; the record stays open and nothing
// reaches the database, neither the return nor the source line's figures.
TEST_F(ReturnEntry, EveryRefusalShowsItsCodedMessageAndStoresNothing) {
  struct TEntry {
    const char* Control;
    const char* Text;
  };
  struct TCase {
    const char* Name;
    QList<TEntry> Entries;
    bool Save;  // F12 after the entries
    const char *Kind, *Code;
    QString Arg;
    const char* Control = nullptr;  // shows Text after the refusal
    const char* Text = nullptr;
  };
  const QList<TEntry> line1{{"edTJ001", "E2E1"}, {"edTJ002", "ZZ01"}, {"edTJ003", "E2E0001"}, {"edTJ004", "0001"}};
  const auto with = [](QList<TEntry> entries, std::initializer_list<TEntry> more) {
    for (const TEntry& e : more) entries.append(e);
    return entries;
  };
  const TCase cases[] = {
      // The company calls the supplier 加工厂商 and wants a reason (the
      // remark, 退回原因) for every return.
      {"unknown supplier", {{"edTJ001", "NOSUCH"}}, false, "E", "000001", QStringLiteral("加工厂商"), "edTJ001", ""},
      {"suspended supplier", {{"edTJ001", "E2E2"}}, false, "E", "200135", QString(), "edTJ001", ""},
      {"closed supplier", {{"edTJ001", "E2E3"}}, false, "E", "100174", QString(), "edTJ001", ""},
      {"unknown source line",
       {{"edTJ001", "E2E1"}, {"edTJ002", "ZZ01"}, {"edTJ003", "E2E0001"}, {"edTJ004", "0009"}},
       false, "E", "000001", QStringLiteral("单别+单号+序号"), "edTJ003", ""},
      {"quantity above what is open", with(line1, {{"edTJ006", "101"}}), false, "E", "100033", QString(), "edTJ006",
       "100"},
      {"package quantity above what is open", with(line1, {{"edTJ008", "11"}}), false, "E", "100397", QString(),
       "edTJ008", "10"},
      {"the same line and date again",
       {{"edTJ001", "E2E1"}, {"edTJ002", "ZZ01"}, {"edTJ003", "E2E0001"}, {"edTJ004", "0002"}, {"edTJ005", "20250301"},
        {"edTJ006", "5"}, {"edTJ007", "外观不良"}},
       true, "E", "000002", QStringLiteral("单别+单号+序号+验退日期")},
      {"no supplier",
       {{"edTJ002", "ZZ01"}, {"edTJ003", "E2E0001"}, {"edTJ004", "0001"}, {"edTJ007", "外观不良"}},
       true, "E", "000003", QStringLiteral("加工厂商")},
      {"no source line", {{"edTJ001", "E2E1"}, {"edTJ007", "外观不良"}}, true, "E", "000003", QStringLiteral("单别")},
      {"no reason", with(line1, {{"edTJ005", "20250120"}}), true, "E", "000003", QStringLiteral("退回原因")},
  };
  ASSERT_TRUE(Start());
  const int before = Returns();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    dialogs_.Clear();
    Key(Qt::Key_F5);
    ASSERT_TRUE(Editing());
    for (qsizetype i = 0; i < c.Entries.size(); ++i) {
      // The refused entry is the last one typed, or the save.
      if (!c.Save && i == c.Entries.size() - 1) dialogs_.Expect(kMessageKind, mrOk);
      Type(c.Entries[i].Control, QString::fromUtf8(c.Entries[i].Text));
    }
    if (c.Save) {
      dialogs_.Expect(kMessageKind, mrOk);
      Key(Qt::Key_F12);
    }
    EXPECT_EQ(Shown(), QStringList{Coded(c.Kind, c.Code, c.Arg)});
    if (!dialogs_.Records().isEmpty()) {
      EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
    }
    if (c.Control) {
      const QString text = QString::fromUtf8(c.Text);
      if (text.isEmpty()) {
        EXPECT_EQ(Shows(c.Control), QString()) << c.Control;
      } else {
        EXPECT_EQ(Shows(c.Control).toDouble(), text.toDouble()) << c.Control << " shows " << Shows(c.Control).toStdString();
      }
    }
    EXPECT_TRUE(Editing()) << "the record stays open for a correction";
    EXPECT_EQ(Returns(), before);
    EXPECT_EQ(Returned("TI011", "0001"), 0);
    EXPECT_EQ(Returned("TI011", "0002"), 20);
    EXPECT_EQ(Returned("TI012", "0002"), 2);
    dialogs_.Clear();
    DropEdit();
  }
}

// Another user changes the return between this user's read and save: the
// save is refused and the user told, his entry stays in the window and the
// other change in the database; after reading the return again his change
// goes in beside the other one.
TEST_F(ReturnEntry, AModifyAfterAnotherUsersChangeLosesNeitherChange) {
  ASSERT_TRUE(Start({QStringLiteral("--param"), QStringLiteral("TJ003 = 'E2E0001'")}));
  ASSERT_EQ(GridRows(), 1);
  Key(Qt::Key_F7);
  ASSERT_TRUE(Editing());
  EXPECT_FALSE(Input("edTJ002")->isEnabled()) << "the key of a stored return is not modified";
  EXPECT_EQ(Shows("edTJ006").toDouble(), 20);
  Type("edTJ006", QStringLiteral("25"));

  Exec(QStringLiteral("UPDATE MOCTJ SET TJ007 = '他人备注', MODIFIER = 'LIN', FLAG = 2 "
                      "WHERE TJ002 = 'ZZ01' AND TJ003 = 'E2E0001' AND TJ004 = '0002' AND TJ005 = '20250301'"));
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  Key(Qt::Key_F12);
  const QStringList told = Shown();
  ASSERT_EQ(told.size(), 2) << Str(told);
  EXPECT_EQ(dialogs_.Records().first().Message.DlgType, mtError) << "the server's reason";
  EXPECT_FALSE(told.first().isEmpty());
  EXPECT_EQ(told.last(), Coded("E", "000008"));
  EXPECT_TRUE(Editing()) << "the record stays open";
  EXPECT_EQ(Shows("edTJ006").toDouble(), 25) << "the user's entry is still there";
  const auto stored = [&](const char* column) { return Return(column, "ZZ01", "E2E0001", "0002", "20250301"); };
  EXPECT_EQ(stored("TJ007").toString(), QStringLiteral("他人备注")) << "the other change stays";
  EXPECT_EQ(stored("TJ006").toDouble(), 20);
  EXPECT_EQ(stored("FLAG").toInt(), 2);
  EXPECT_EQ(Returned("TI011", "0002"), 20);

  // The user drops his copy, reads the return again and makes his change.
  dialogs_.Clear();
  DropEdit();
  dialogs_.Clear();
  Query(QStringLiteral("TJ003 = 'E2E0001'"));
  ASSERT_EQ(GridRows(), 1);
  Key(Qt::Key_F7);
  ASSERT_TRUE(Editing());
  EXPECT_EQ(Shows("edTJ007"), QStringLiteral("他人备注"));
  Type("edTJ006", QStringLiteral("25"));
  Key(Qt::Key_F12);
  EXPECT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
  EXPECT_FALSE(Editing());
  EXPECT_EQ(stored("TJ006").toDouble(), 25);
  EXPECT_EQ(stored("TJ007").toString(), QStringLiteral("他人备注"));
  EXPECT_EQ(stored("MODIFIER").toString(), QStringLiteral("ADMIN"));
  EXPECT_EQ(stored("FLAG").toInt(), 3);
  EXPECT_EQ(Returned("TI011", "0002"), 25);
}

// A return entered elsewhere since the window read the rows takes its share
// of the line: modifying asks the server what is open now, before the user
// types the quantity.
TEST_F(ReturnEntry, AModifyChecksTheQuantityAgainstWhatIsOpenNow) {
  ASSERT_TRUE(Start({QStringLiteral("--param"), QStringLiteral("TJ003 = 'E2E0001'")}));
  ASSERT_EQ(GridRows(), 1);
  Exec(QStringLiteral("INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ007, TJ008, TJ009, COMPANY, "
                      "CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('E2E1', 'ZZ01', 'E2E0001', '0002', '20250210', "
                      "25, '他人新增', 0, '1', 'DEMO', 'LIN', 'G01', '20250210093000000', 1)"));
  Key(Qt::Key_F7);
  ASSERT_TRUE(Editing());
  // The source kind goes with the source key: changing it would clear the
  // key that modify keeps closed, leaving a record that could only be cancelled.
  for (const char* name : {"cboTJ009", "edTJ002", "edTJ003", "edTJ004"})
    EXPECT_FALSE(Enabled(name)) << name << " is closed in modify";
  dialogs_.Expect(kMessageKind, mrOk);
  Type("edTJ006", QStringLiteral("26"));
  EXPECT_EQ(Shown(), QStringList{Coded("E", "100033")}) << "50 received, 25 returned before this date";
  EXPECT_EQ(Shows("edTJ006").toDouble(), 20);
  dialogs_.Clear();
  Type("edTJ006", QStringLiteral("25"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0002", "20250301").toDouble(), 25);
  EXPECT_EQ(Returned("TI011", "0002"), 50);
}

// What is open is reckoned at the return date, from the returns dated
// before it; a return dated before an existing one passes the window's
// check, and the server, which counts every return of the line, refuses it.
TEST_F(ReturnEntry, AnEarlierDatedReturnThatWouldOverReturnTheLineIsRefusedByTheServer) {
  ASSERT_TRUE(Start());
  const int before = Returns();
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  AddReceiptReturn("0002", "20250201", "40", "4", QStringLiteral("外观不良"));
  const QStringList told = Shown();
  ASSERT_EQ(told.size(), 2) << Str(told);
  EXPECT_TRUE(told.first().contains(QStringLiteral("ZZ01-E2E0001-0002"))) << Str(told);
  EXPECT_EQ(told.last(), Coded("E", "000008"));
  EXPECT_TRUE(Editing()) << "the return stays open for a correction";
  EXPECT_EQ(Returns(), before);
  EXPECT_EQ(Returned("TI011", "0002"), 20);
  EXPECT_EQ(Returned("TI012", "0002"), 2);

  // Within what the line brought in, the same return goes in.
  dialogs_.Clear();
  Type("edTJ006", QStringLiteral("30"));
  Type("edTJ008", QStringLiteral("3"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_EQ(Returns(), before + 1);
  EXPECT_EQ(Returned("TI011", "0002"), 50);
  EXPECT_EQ(Returned("TI012", "0002"), 5);
  DropEdit();
}

// The company counts packages: Enter in the remark goes on to the package
// quantity while the item has a package unit, and saves when it has none.
TEST_F(ReturnEntry, EnterInTheRemarkSavesUnlessAPackageQuantityIsStillToCome) {
  ASSERT_TRUE(Start());
  const int before = Returns();
  const auto enterLine = [&](const char* line) {
    Key(Qt::Key_F5);
    ASSERT_TRUE(Editing());
    Type("edTJ001", QStringLiteral("E2E1"));
    Type("edTJ002", QStringLiteral("ZZ01"));
    Type("edTJ003", QStringLiteral("E2E0001"));
    Type("edTJ004", QLatin1String(line));
    Type("edTJ005", QStringLiteral("20250120"));
    Type("edTJ006", QStringLiteral("10"));
    QLineEdit* remark = Input("edTJ007");
    remark->setFocus();
    TypeText(remark, QStringLiteral("包装破损"));
    QTest::keyClick(remark, Qt::Key_Return);
  };

  enterLine("0001");
  EXPECT_TRUE(Editing()) << "not saved yet";
  EXPECT_EQ(Returns(), before);
  EXPECT_EQ(QApplication::focusWidget(), Input("edTJ008")) << "on to the package quantity";
  DropEdit();
  dialogs_.Clear();

  enterLine("0003");
  EXPECT_TRUE(Input("edTJ008")->isReadOnly()) << "no package unit, no package quantity";
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  ASSERT_EQ(Returns(), before + 1) << "Enter in the remark saved";
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0003", "20250120").toDouble(), 10);
  EXPECT_EQ(Return("TJ007", "ZZ01", "E2E0001", "0003", "20250120").toString(), QStringLiteral("包装破损"));
  EXPECT_EQ(Returned("TI011", "0003"), 10);
  DropEdit();
}

// A company that does not count packages (SYS024 other than "3") sees no
// package fields, and Enter in the remark saves even for an item that has
// a package unit.
TEST_F(ReturnEntry, WithoutPackageCountingThePackageFieldsGoAndEnterInTheRemarkSaves) {
  Exec(QStringLiteral("UPDATE ADMSP SET SP003 = '1' WHERE SP002 = 'SYS024'"));
  ASSERT_TRUE(Start());
  const int before = Returns();
  for (const char* name : {"edTJ008", "edTJ107C", "edTJ108C"}) EXPECT_FALSE(Control(name)->isVisible()) << name;
  Key(Qt::Key_F5);
  ASSERT_TRUE(Editing());
  Type("edTJ001", QStringLiteral("E2E1"));
  Type("edTJ002", QStringLiteral("ZZ01"));
  Type("edTJ003", QStringLiteral("E2E0001"));
  Type("edTJ004", QStringLiteral("0001"));
  Type("edTJ005", QStringLiteral("20250120"));
  Type("edTJ006", QStringLiteral("10"));
  QLineEdit* remark = Input("edTJ007");
  remark->setFocus();
  TypeText(remark, QStringLiteral("包装破损"));
  QTest::keyClick(remark, Qt::Key_Return);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  ASSERT_EQ(Returns(), before + 1) << "line 0001 has a package unit, yet Enter in the remark saved";
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0001", "20250120").toDouble(), 10);
  DropEdit();
}

TEST_F(ReturnEntry, ADeleteGivesTheSourceLineItsQuantityBack) {
  ASSERT_TRUE(Start({QStringLiteral("--param"), QStringLiteral("TJ003 = 'E2E0001'")}));
  ASSERT_EQ(GridRows(), 1);
  ASSERT_TRUE(Enabled("btnDelete"));

  // Answered no: nothing goes.
  dialogs_.Expect(kMessageKind, mrNo);
  Key(Qt::Key_F8);
  EXPECT_EQ(Shown(), QStringList{Coded("C", "000001")});
  EXPECT_EQ(Returns(QStringLiteral("TJ003 = 'E2E0001'")), 1);
  EXPECT_EQ(GridRows(), 1);

  dialogs_.Clear();
  dialogs_.Expect(kMessageKind, Agree());
  Key(Qt::Key_F8);
  EXPECT_EQ(Shown(), QStringList{Coded("C", "000001")});
  EXPECT_EQ(Returns(QStringLiteral("TJ003 = 'E2E0001'")), 0);
  EXPECT_EQ(Returned("TI011", "0002"), 0);
  EXPECT_EQ(Returned("TI012", "0002"), 0);
  EXPECT_EQ(GridRows(), 0);
  EXPECT_FALSE(Editing());
  EXPECT_FALSE(Enabled("btnDelete")) << "nothing is left to delete";
}

TEST_F(ReturnEntry, AQueryNarrowsTheBrowseRows) {
  ASSERT_TRUE(Start());
  const int all = Returns();
  ASSERT_GT(all, 1);
  ASSERT_EQ(GridRows(), all);
  Query(QStringLiteral("TJ001 = 'E2E1'"));
  EXPECT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
  EXPECT_EQ(GridRows(), 1);
  EXPECT_EQ(Control("tbsBrowse")->isVisible(), true) << "the rows are shown";

  Query(QStringLiteral("TJ009 = '1' AND TJ006 >= 20"));
  EXPECT_EQ(GridRows(), Returns(QStringLiteral("TJ009 = '1' AND TJ006 >= 20")));
  EXPECT_LT(GridRows(), all);
}
