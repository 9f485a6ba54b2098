// The query form on the real in-process server and the demo database: the
// grid and the advanced page give conditions whose rows match a direct
// count, typed SQL never widens a query, a memo that writes or reads
// another company is refused by the server and reported, and schemes are
// saved, replaced, opened, renamed and deleted through the scheme calls
// with the scripted dialog host answering the dialogs.
#include "query/QxQBE.h"

#include "controls/ExtPage.h"
#include "controls/QxStringGrid.h"
#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "data/TestFormSide.h"
#include "language/LanguageController.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "query/DocuConditionCF.h"
#include "query/QBEOwner.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/WorkCenterFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace vantor::test {
namespace {

// cdsMain reads provider pvdMain through the module's MIDAS connection. The server name is set
// here, so it is in place before SetUp calls ConnectServer.
class TReturnsModule : public TdmRadical {
public:
  explicit TReturnsModule(IDataModuleOwner* form) : TdmRadical(nullptr, form), cdsMain(new TwwClientDataSet(this)) {
    MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    cdsMain->setObjectName(QStringLiteral("cdsMain"));
    cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    cdsMain->SetRemoteServer(MIDAS);
  }
  // Opens the main data with "1=1" as the first request item and an empty second item.
  bool OpenMainData() override {
    cdsMain->DataRequest(QVariantList{QStringLiteral("1=1"), QString()});
    cdsMain->Open();
    return true;
  }
  TwwClientDataSet* cdsMain;
};

// The entry form as far as the query form sees it.
class TEntryForm : public QWidget, public TTestFormSide, public IQBEOwner {
public:
  TEntryForm() { setWindowTitle(QStringLiteral("委外验退")); }
  TBrokers* Brokers = new TBrokers(this, this);
  // Returned as QBESqlType. At 0 it leaves stamp conditions in their SUBSTRING form, which the
  // grid test counts against the server.
  int Kind = 0;
  // Counts ReloadSchemeMenu calls; the first saved scheme must reload the menu exactly once.
  int MenuReloads = 0;
  QList<QPair<QString, QString>> Renames;
  QStringList Combo;  // the browse grid's combo for TJ009

  TBrokers* QBEBrokers() const override { return Brokers; }
  int QBESqlType() const override { return Kind; }
  // Kind 1 with "/" means dates are typed year/month/day, which is how typedDate is built in the
  // grid test.
  int QBEDateKind() const override { return 1; }
  QString QBEDateSeparator() const override { return QStringLiteral("/"); }
  // Only TJ009 has combo items; InitQuery copies them into that field's PickList.
  QStringList GridComboItems(const QString& field) const override {
    return field == QLatin1String("TJ009") ? Combo : QStringList();
  }
  QString ControlType(const QString&, QString*, QString*) const override { return QString(); }
  void ReloadSchemeMenu() override { ++MenuReloads; }
  void RenameSchemeMenuItem(const QString& from, const QString& to) override { Renames.append({from, to}); }
};

class QBEFormTest : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    LogIn(*entry.Brokers, manager);
    // If logging in failed fatally, nothing below can reach the server, so SetUp stops and
    // TearDown finds a null form.
    if (HasFatalFailure()) return;
    // The module shares the entry form's broker, which must be assigned before ConnectServer.
    dm.Brokers = entry.Brokers;
    ASSERT_TRUE(dm.ConnectServer());
    // Set before InitQuery, which copies these pairs into TJ009's PickList, so "未验退" later stores
    // '2'.
    entry.Combo = {QStringLiteral("已验退\t1"), QStringLiteral("未验退\t2")};
    form = CreateForm<TQBEForm>(&entry);
    // The fourth argument gives alias expressions, and the last lists key fields. The keys become
    // one grid row each and the fallback ORDER BY. The third, false here, keeps the row-limit
    // panel visible; the RowLimit test passes true.
    form->InitQuery(dm.cdsMain, QStringLiteral("MOCTJ"), false, QStringLiteral("PURMA.MA002 TJ001C"),
                    QStringLiteral("TJ002,TJ003,TJ004,TJ005"));
  }
  void TearDown() override {
    if (form) form->Free();
  }

  // Rows reopens the module's dataset through the server with the form's WHERE. Count runs the
  // test's own SQL directly. Comparing both checks the form's text against an independent query.
  int Rows(const QString& where) {
    EXPECT_TRUE(dm.ReopenWithCondition(dm.cdsMain, where)) << where.toStdString();
    return dm.cdsMain->RecordCount();
  }
  int Count(const QString& where) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ WHERE ") + where).toInt(); }
  // The grid and FieldInfos address fields by the dataset's display label, so cells are filled
  // with these captions.
  QString Caption(const char* field) { return dm.cdsMain->FieldByName(QLatin1String(field))->DisplayLabel(); }
  // The grid is trimmed to one row, then each row is filled. FieldChanged runs after the field
  // cell and before the other three, so the case's operator, value and connector are what the row
  // ends up holding.
  void SetRows(const QList<TQBEGridRow>& rows) {
    while (form->sg1->rowCount() > 1) form->sg1->DeleteRow(form->sg1->rowCount() - 1);
    for (int r = 0; r < rows.size(); ++r) {
      if (r >= form->sg1->rowCount()) form->sg1->AppendRow();
      form->sg1->SetCells(0, r, rows[r].Field);
      form->LastFieldCaption.clear();
      form->FieldChanged(r);
      form->sg1->SetCells(1, r, rows[r].Operator);
      form->sg1->SetCells(2, r, rows[r].Value);
      form->sg1->SetCells(3, r, rows[r].Connector);
    }
  }
  QTreeWidgetItem* SchemeItem(const QString& name) {
    // Exact match on the scheme name; nullptr when absent, which callers assert.
    const auto found = form->lstCondition->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  void Select(const QString& name) {
    QTreeWidgetItem* item = SchemeItem(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    // Both the current item and the selection are set, so Open and Delete see the scheme however
    // they pick it.
    form->lstCondition->setCurrentItem(item);
    item->setSelected(true);
  }
  // Answers the name dialog with mrCancel when the dialog stayed open, e.g. after a refused name.
  static TDialogAnswer NameIt(const QString& name) {
    return [name](TDialogRecord& r) {
      auto* dialog = qobject_cast<TfrmDocuCondition*>(r.Form);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return mrCancel;
      dialog->edConName->setText(name);
      dialog->btnOk->click();
      return ModalResultOf(dialog) == mrOk ? mrOk : mrCancel;
    };
  }

  TEntryForm entry;
  QSharedPointer<TWorkCenterManager> manager;
  // Declared after entry, so entry exists when the module takes its address, and the module is
  // destroyed first.
  TReturnsModule dm{&entry};
  TQBEForm* form = nullptr;
  TScriptedDialogHost dialogs;
};

TEST_F(QBEFormTest, InitQueryOffersTheFieldsAndFillsTheKeyRows) {
  EXPECT_EQ(form->Caption(), QStringLiteral("设置查询条件"));
  EXPECT_EQ(form->TableName, QStringLiteral("MOCTJ"));
  ASSERT_NE(form->FieldInfos.FindByCaption(Caption("TJ006")), nullptr);
  // Plain fields are qualified with the table name.
  EXPECT_EQ(form->FieldInfos.FindByCaption(Caption("TJ006"))->SqlExpr, QStringLiteral("MOCTJ.TJ006"));
  EXPECT_EQ(form->FieldInfos.FindByName(QStringLiteral("TJ009"))->PickList, entry.Combo);
  const TRecordInfo* stamp = form->FieldInfos.FindByName(QStringLiteral("CREATE_DATE"));
  ASSERT_NE(stamp, nullptr);
  EXPECT_TRUE(stamp->DateStamp);
  // A stamp field takes the module's date edit mask.
  EXPECT_EQ(stamp->EditMask, dm.DateFieldEditMask());
  // One key row per key field, the operator and connector filled in.
  ASSERT_EQ(form->sg1->rowCount(), 4);
  EXPECT_EQ(form->sg1->Cells(0, 0), Caption("TJ002"));
  EXPECT_EQ(form->sg1->Cells(0, 3), Caption("TJ005"));
  EXPECT_EQ(form->sg1->Cells(1, 2), QStringLiteral("等于"));
  EXPECT_EQ(form->sg1->Cells(3, 2), QStringLiteral("AND"));
  // Key rows without values give no condition.
  ASSERT_TRUE(form->DoCondition());
  EXPECT_EQ(form->LastWhere, QString());
  // The advanced page lists main fields first and the audit fields last.
  ASSERT_GT(form->cboField->count(), 7);
  // The advanced page's field names end with the audit fields, FLAG last. Its combo texts read
  // "caption\tname", main fields first.
  EXPECT_EQ(form->FieldNames.last(), QStringLiteral("FLAG"));
  EXPECT_TRUE(form->cboField->itemText(0).endsWith(QStringLiteral("\tTJ001")));
}

TEST_F(QBEFormTest, GridConditionsFindTheRowsADirectCountFinds) {
  // The first 8 characters of a stored stamp are its date. typedDate rewrites it as year/month/day
  // for DateKind 1: "20040105" becomes "2004/01/05".
  const QString stampDate = Scalar(QStringLiteral("SELECT substr(CREATE_DATE,1,8) FROM MOCTJ LIMIT 1")).toString();
  const QString typedDate = stampDate.left(4) + QLatin1Char('/') + stampDate.mid(4, 2) + QLatin1Char('/') + stampDate.mid(6);
  // Values the demo rows hold, so that every case finds some rows but not all.
  const QString s1 = Scalar(QStringLiteral("SELECT MIN(TJ001) FROM MOCTJ")).toString();
  const QString s2 = Scalar(QStringLiteral("SELECT MAX(TJ001) FROM MOCTJ")).toString();
  const QString n1 = ShortestNumber(Scalar(QStringLiteral("SELECT MIN(TJ006) FROM MOCTJ")).toString());
  const QString n2 = ShortestNumber(Scalar(QStringLiteral("SELECT MAX(TJ006) FROM MOCTJ")).toString());
  // The first character of the largest number, for a "starts with" pattern on a numeric field.
  const QString digit = n2.left(1);
  ASSERT_NE(s1, s2);
  ASSERT_NE(n1, n2);
  struct TCase {
    const char* Name;
    QList<TQBEGridRow> Rows;
    QString Direct;
  };
  // Direct is the condition written by hand in the server's SQL, using substr and CAST AS TEXT.
  // "number range" types n1 with ".0" to check that both bounds still equal n1. "typed SQL in a
  // text" expects the whole text as one literal with its quotes doubled. "typed SQL as connector"
  // expects AND.
  const QList<TCase> cases = {
      {"text equal", {{Caption("TJ001"), QStringLiteral("等于"), s1, QStringLiteral("AND")}},
       QStringLiteral("TJ001 = '%1'").arg(s1)},
      {"number range", {{Caption("TJ006"), QStringLiteral("大于或等于"), n1, QStringLiteral("AND")},
                        {Caption("TJ006"), QStringLiteral("小于或等于"), n1 + QStringLiteral(".0"), QStringLiteral("AND")}},
       QStringLiteral("TJ006 >= %1 AND TJ006 <= %1").arg(n1)},
      {"contains", {{Caption("TJ007"), QStringLiteral("包含"), QStringLiteral("数量"), QStringLiteral("AND")}},
       QStringLiteral("TJ007 LIKE '%数量%'")},
      {"pattern on a number", {{Caption("TJ006"), QStringLiteral("起始于"), digit, QStringLiteral("AND")}},
       QStringLiteral("CAST(TJ006 AS TEXT) LIKE '%1%'").arg(digit)},
      {"in texts", {{Caption("TJ001"), QStringLiteral("存在于"), s1 + QStringLiteral(", ") + s2, QStringLiteral("AND")}},
       QStringLiteral("TJ001 IN ('%1','%2')").arg(s1, s2)},
      {"in numbers", {{Caption("TJ006"), QStringLiteral("存在于"), n1 + QLatin1Char(',') + n2, QStringLiteral("AND")}},
       QStringLiteral("TJ006 IN (%1,%2)").arg(n1, n2)},
      {"or joins", {{Caption("TJ001"), QStringLiteral("等于"), s1, QStringLiteral("OR")},
                    {Caption("TJ006"), QStringLiteral("大于或等于"), n2, QStringLiteral("AND")}},
       QStringLiteral("TJ001 = '%1' OR TJ006 >= %2").arg(s1, n2)},
      {"pick list", {{Caption("TJ009"), QStringLiteral("等于"), QStringLiteral("未验退"), QStringLiteral("AND")}},
       QStringLiteral("TJ009 = '2'")},
      {"stamp by its date", {{Caption("CREATE_DATE"), QStringLiteral("等于"), typedDate, QStringLiteral("AND")}},
       QStringLiteral("substr(CREATE_DATE,1,8) = '%1'").arg(stampDate)},
      {"typed SQL in a text", {{Caption("TJ001"), QStringLiteral("等于"), QStringLiteral("1') OR ('1'='1"), QStringLiteral("AND")}},
       QStringLiteral("TJ001 = '1'') OR (''1''=''1'")},
      {"typed SQL as connector", {{Caption("TJ001"), QStringLiteral("等于"), s1, QStringLiteral("1) OR (1=1")},
                                  {Caption("TJ006"), QStringLiteral("大于"), n1, QStringLiteral("AND")}},
       QStringLiteral("TJ001 = '%1' AND TJ006 > %2").arg(s1, n1)},
  };
  // Every case must find fewer rows than this, so no condition can quietly match the whole table.
  const int all = Count(QStringLiteral("1=1"));
  for (const TCase& c : cases) {
    SetRows(c.Rows);
    ASSERT_TRUE(form->DoCondition()) << c.Name;
    EXPECT_FALSE(form->LastWhere.isEmpty()) << c.Name;
    const int expected = Count(c.Direct);
    EXPECT_EQ(Rows(form->LastWhere), expected) << c.Name << ": " << form->LastWhere.toStdString();
    EXPECT_LT(expected, all) << c.Name;
  }
  // These direct counts must be positive, so matching row counts cannot both be zero by accident.
  EXPECT_GT(Count(QStringLiteral("TJ001 = '%1'").arg(s1)), 0);
  EXPECT_GT(Count(QStringLiteral("substr(CREATE_DATE,1,8) = '%1'").arg(stampDate)), 0);
  EXPECT_GT(Count(QStringLiteral("CAST(TJ006 AS TEXT) LIKE '%1%'").arg(digit)), 0);
}

TEST_F(QBEFormTest, RefusedCellsAreReportedAndNothingIsBuilt) {
  // The number list holds typed SQL. The refused item is named in the message, and LastWhere is
  // preset so the test can show that a refusal leaves it untouched.
  SetRows({{Caption("TJ006"), QStringLiteral("存在于"), QStringLiteral("1, 2) OR (1=1"), QStringLiteral("AND")}});
  form->LastWhere = QStringLiteral("unchanged");
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(form->DoCondition());
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("2) OR (1=1"))) << dialogs.Last().Message.Text.toStdString();
  EXPECT_EQ(form->LastWhere, QStringLiteral("unchanged"));
  // Typed SQL in a number cell is no number: refused, not dropped.
  SetRows({{Caption("TJ006"), QStringLiteral("等于"), QStringLiteral("1) OR (1=1"), QStringLiteral("AND")},
           {Caption("TJ001"), QStringLiteral("等于"), QStringLiteral("S"), QStringLiteral("AND")}});
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(form->DoCondition());
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("1) OR (1=1"))) << dialogs.Last().Message.Text.toStdString();
  EXPECT_EQ(form->LastWhere, QStringLiteral("unchanged"));
  // After a refused value, the grid's current column is the value column (2); after an unknown
  // operator, it is the operator column (1).
  EXPECT_EQ(form->sg1->currentColumn(), 2);
  SetRows({{Caption("TJ006"), QStringLiteral("= 1 OR 1 ="), QStringLiteral("1"), QStringLiteral("AND")}});
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(form->DoCondition());
  EXPECT_EQ(form->sg1->currentColumn(), 1);
}

TEST_F(QBEFormTest, TheAdvancedPageBuildsLinesAndTheServerGuardsItsMemo) {
  form->ExtPageControl1->setCurrentWidget(form->TabSheet2);
  form->cboField->setCurrentIndex(int(form->FieldNames.indexOf(QStringLiteral("TJ006"))));
  // Index 1 is >= and index 6 is "starts with", matching BuildAdvancedCondition's numbering.
  // rgLogicOr makes the second line begin with OR.
  form->CbOperator->setCurrentIndex(1);
  form->cboValue->setCurrentText(QStringLiteral("60"));
  form->BbAssignClick();
  form->cboField->setCurrentIndex(int(form->FieldNames.indexOf(QStringLiteral("TJ006"))));
  form->CbOperator->setCurrentIndex(6);
  form->cboValue->setCurrentText(QStringLiteral("6"));
  form->rgLogicOr->setChecked(true);
  form->BbAssignClick();
  EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("(MOCTJ.TJ006 >= 60)\n  OR (MOCTJ.TJ006 like '6%')"));
  // Empty value: message line 0.
  form->cboValue->setCurrentText(QString());
  dialogs.Expect(kMessageKind, mrOk);
  form->BbAssignClick();
  EXPECT_EQ(dialogs.Last().Message.Text.trimmed(), form->MsgLine(0));
  form->ListBox1->item(0)->setSelected(true);
  // Copying the same item twice leaves one entry. Checking it marks it descending, so item 0,
  // TJ001, sorts as "MOCTJ.TJ001 desc".
  form->CopySortItems();
  form->CopySortItems();
  ASSERT_EQ(form->ListBox2->count(), 1);
  form->ListBox2->item(0)->setCheckState(Qt::Checked);
  ASSERT_TRUE(form->DoCondition());
  EXPECT_EQ(form->LastOrderBy, QStringLiteral("MOCTJ.TJ001 desc"));
  EXPECT_EQ(Rows(form->LastWhere), Count(QStringLiteral("TJ006 >= 60 OR CAST(TJ006 AS TEXT) LIKE '6%'")));

  // DoCondition passes memo text into LastWhere unchanged, so the server must refuse it on
  // reopening and report a message. An unchanged row count shows the DELETE never ran.
  const int before = Count(QStringLiteral("1=1"));
  for (const char* memo : {"1=1; DELETE FROM MOCTJ", "TJ001 IN (SELECT TJ001 FROM OTHER..MOCTJ)",
                           "1=1) OR (SELECT COUNT(*) FROM ZKMMA) > 0 OR (1=1"}) {
    form->Memo1->setPlainText(QString::fromUtf8(memo));
    ASSERT_TRUE(form->DoCondition());
    EXPECT_EQ(form->LastWhere, QString::fromUtf8(memo));
    dialogs.Expect(kMessageKind, mrOk);
    EXPECT_FALSE(dm.ReopenWithCondition(dm.cdsMain, form->LastWhere)) << memo;
    EXPECT_FALSE(dialogs.Last().Message.Text.isEmpty()) << memo;
  }
  EXPECT_EQ(Count(QStringLiteral("1=1")), before);
}

TEST_F(QBEFormTest, ExecuteReturnsTheTextsAndFallsBackToTheKeys) {
  // One grid row with an empty connector. With no sort items, Execute returns the key field list
  // as the order.
  SetRows({{Caption("TJ001"), QStringLiteral("等于"), QStringLiteral("S0163"), QStringLiteral("")}});
  dialogs.Expect(QStringLiteral("TQBEForm"), [](TDialogRecord& r) {
    auto* f = qobject_cast<TQBEForm*>(r.Form);
    f->BBOK->click();
    return ModalResultOf(f);
  });
  QString where, orderBy;
  ASSERT_TRUE(form->Execute(where, orderBy));
  EXPECT_EQ(where, QStringLiteral(" (MOCTJ.TJ001 = 'S0163' ) "));
  EXPECT_EQ(orderBy, QStringLiteral("TJ002,TJ003,TJ004,TJ005"));
  // Cancelling the form makes Execute return false.
  dialogs.Expect(QStringLiteral("TQBEForm"), mrCancel);
  EXPECT_FALSE(form->Execute(where, orderBy));
}

TEST_F(QBEFormTest, GridKeysAddRemoveAndClearRows) {
  SetRows({{Caption("TJ001"), QStringLiteral("等于"), QStringLiteral("a"), QStringLiteral("AND")}});
  // NewRowPosition is 1 because the last row has a field. Down in the value column appends a row
  // with the default operator and AND.
  EXPECT_EQ(form->NewRowPosition(), 1);
  form->sg1->setCurrentCell(0, 2);
  EXPECT_TRUE(form->GridKey(Qt::Key_Down, Qt::NoModifier));
  ASSERT_EQ(form->sg1->rowCount(), 2);
  EXPECT_EQ(form->sg1->Cells(1, 1), QStringLiteral("等于"));
  EXPECT_EQ(form->sg1->Cells(3, 1), QStringLiteral("AND"));
  // A row without a field allows no further row, and Up removes it.
  EXPECT_EQ(form->NewRowPosition(), -1);
  EXPECT_TRUE(form->GridKey(Qt::Key_Up, Qt::NoModifier));
  EXPECT_EQ(form->sg1->rowCount(), 1);
  EXPECT_FALSE(form->GridKey(Qt::Key_Up, Qt::NoModifier));
  // Enter in the connector column of the last row continues in a new row.
  form->sg1->setCurrentCell(0, 3);
  // Enter in the last row's connector column appends a row and moves to its field column.
  EXPECT_TRUE(form->GridKey(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(form->sg1->rowCount(), 2);
  EXPECT_EQ(form->sg1->currentRow(), 1);
  EXPECT_EQ(form->sg1->currentColumn(), 0);
  // Ctrl+Delete deletes a row while more than one is left, then clears it.
  EXPECT_TRUE(form->GridKey(Qt::Key_Delete, Qt::ControlModifier));
  EXPECT_EQ(form->sg1->rowCount(), 1);
  form->sg1->setCurrentCell(0, 0);
  EXPECT_TRUE(form->GridKey(Qt::Key_Delete, Qt::ControlModifier));
  EXPECT_EQ(form->sg1->rowCount(), 1);
  EXPECT_EQ(form->sg1->Cells(0, 0), QString());
  EXPECT_EQ(form->NewRowPosition(), -1);
}

TEST_F(QBEFormTest, RowLimitAndItsPanel) {
  // A limit not in the list becomes item 0, while 100 is already listed at index 3. Text that is
  // no number reads back as 500.
  form->SetRowLimit(750);
  EXPECT_EQ(form->cbTopRow->itemText(0), QStringLiteral("750"));
  EXPECT_EQ(form->GetRowLimit(), 750);
  form->SetRowLimit(100);
  EXPECT_EQ(form->cbTopRow->findText(QStringLiteral("100")), 3);
  form->cbTopRow->SetText(QStringLiteral("abc"));
  EXPECT_EQ(form->GetRowLimit(), 500);
  auto* hidden = CreateForm<TQBEForm>(&entry);
  const int height = hidden->height();
  // Passing true hides Panel2 and shrinks the form by 33 pixels.
  hidden->InitQuery(dm.cdsMain, QStringLiteral("MOCTJ"), true, QString(), QStringLiteral("TJ002"));
  EXPECT_TRUE(hidden->Panel2->isHidden());
  EXPECT_EQ(hidden->height(), height - 33);
  hidden->Free();
}

TEST_F(QBEFormTest, SchemesAreSavedReplacedOpenedRenamedAndDeleted) {
  // Counts the logged-in ADMIN's schemes only.
  const auto schemes = [&] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS WHERE CREATOR = 'ADMIN'")).toInt(); };
  const int start = schemes();
  SetRows({{Caption("TJ001"), QStringLiteral("等于"), QStringLiteral("S0163"), QStringLiteral("AND")},
           {Caption("TJ006"), QStringLiteral("大于"), QStringLiteral("5"), QStringLiteral("OR")}});
  form->SetRowLimit(200);
  dialogs.Expect(QStringLiteral("TfrmDocuCondition"), NameIt(QStringLiteral("常用条件")));
  form->btnInsertClick();
  EXPECT_EQ(schemes(), start + 1);
  EXPECT_EQ(entry.MenuReloads, 1);
  ASSERT_NE(SchemeItem(QStringLiteral("常用条件")), nullptr);
  const QString stored = Scalar(QStringLiteral("SELECT VCONDITION FROM DOCUS WHERE NCONDITION = '常用条件'")).toString();
  // A grid scheme stores the row limit, then \x07. Each row follows as its four cells joined by
  // \r\n and ended by \x08.
  EXPECT_EQ(stored, QStringLiteral("200\x07") + Caption("TJ001") + QStringLiteral("\r\n等于\r\nS0163\r\nAND\x08") +
                        Caption("TJ006") + QStringLiteral("\r\n大于\r\n5\r\nOR\x08"));
  // The same name again: the dialog asks, the answer OK replaces it.
  SetRows({{Caption("TJ001"), QStringLiteral("等于"), QStringLiteral("S0018"), QStringLiteral("AND")}});
  // The same name again: the dialog asks for confirmation, and OK replaces the stored text without
  // adding a scheme.
  dialogs.Expect(QStringLiteral("TfrmDocuCondition"), NameIt(QStringLiteral("常用条件")));
  dialogs.Expect(kMessageKind, mrOk);  // replace the saved one
  form->btnInsertClick();
  EXPECT_EQ(schemes(), start + 1);
  EXPECT_TRUE(Scalar(QStringLiteral("SELECT VCONDITION FROM DOCUS WHERE NCONDITION = '常用条件'")).toString().contains(QStringLiteral("S0018")));

  // Open brings the grid back; with nothing selected, Open and Delete do nothing.
  SetRows({{QString(), QString(), QString(), QString()}});
  form->lstCondition->clearSelection();
  form->lstCondition->setCurrentItem(nullptr);
  form->btnOpenClick();
  form->btnDeleteClick();
  EXPECT_EQ(form->sg1->Cells(0, 0), QString());
  Select(QStringLiteral("常用条件"));
  form->btnOpenClick();
  EXPECT_EQ(form->sg1->Cells(0, 0), Caption("TJ001"));
  EXPECT_EQ(form->sg1->Cells(2, 0), QStringLiteral("S0018"));
  ASSERT_TRUE(form->DoCondition());
  EXPECT_EQ(form->LastWhere, QStringLiteral(" (MOCTJ.TJ001 = 'S0018' ) "));

  // Renames: refused blank, too long and taken names; then a good one.
  dialogs.Expect(QStringLiteral("TfrmDocuCondition"), NameIt(QStringLiteral("另一个")));
  form->btnInsertClick();
  QTreeWidgetItem* item = SchemeItem(QStringLiteral("常用条件"));
  ASSERT_NE(item, nullptr);
  const struct {
    QString Name;
    int Line;
  } refused[] = {{QStringLiteral("  "), 8}, {QStringLiteral("一二三四五六七八九十A"), 9}, {QStringLiteral("另一个"), 10}};
  for (const auto& r : refused) {
    dialogs.Expect(kMessageKind, mrOk);
    EXPECT_FALSE(form->lstConditionEdited(item, r.Name));
    EXPECT_EQ(dialogs.Last().Message.Text.trimmed(), form->MsgLine(r.Line));
    EXPECT_EQ(item->text(0), QStringLiteral("常用条件"));
  }
  // Exactly twenty bytes is accepted. The scheme is renamed in DOCUS, and the entry form is told
  // once.
  EXPECT_TRUE(form->lstConditionEdited(item, QStringLiteral("一二三四五六七八九十")));  // 20 bytes
  EXPECT_EQ(item->text(0), QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS WHERE NCONDITION = '一二三四五六七八九十'")).toInt(), 1);
  ASSERT_EQ(entry.Renames.size(), 1);
  EXPECT_EQ(entry.Renames[0].second, QStringLiteral("一二三四五六七八九十"));
  Select(QStringLiteral("一二三四五六七八九十"));
  form->btnOpenClick();  // found under its new name
  EXPECT_EQ(form->sg1->Cells(2, 0), QStringLiteral("S0018"));

  // Delete asks; No keeps it, Yes removes it.
  dialogs.Expect(kMessageKind, mrNo);
  form->btnDeleteClick();
  EXPECT_EQ(dialogs.Last().Message.Text.trimmed(), form->MsgLine(5) + QStringLiteral("一二三四五六七八九十"));
  EXPECT_EQ(schemes(), start + 2);
  dialogs.Expect(kMessageKind, mrYes);
  form->btnDeleteClick();
  EXPECT_EQ(schemes(), start + 1);
  EXPECT_EQ(SchemeItem(QStringLiteral("一二三四五六七八九十")), nullptr);
}

TEST_F(QBEFormTest, AnAdvancedSchemeKeepsItsMemoAndSortList) {
  form->ExtPageControl1->setCurrentWidget(form->TabSheet2);
  // An advanced scheme keeps the memo, the sort list and the row limit. The memo's "\n" breaks
  // come back as "\r\n" in the decoded text.
  form->Memo1->setPlainText(QStringLiteral("(MOCTJ.TJ006 > 5)\n  AND (MOCTJ.TJ001 like 'S0%')"));
  form->ListBox1->item(1)->setSelected(true);
  form->CopySortItems();
  form->ListBox2->item(0)->setCheckState(Qt::Checked);
  form->cbTopRow->SetText(QStringLiteral("100"));
  const QString text = form->SchemeText();
  const TQBEScheme s = DecodeScheme(1, text);
  EXPECT_EQ(s.RowLimit, QStringLiteral("100"));
  EXPECT_EQ(s.Memo, QStringLiteral("(MOCTJ.TJ006 > 5)\r\n  AND (MOCTJ.TJ001 like 'S0%')"));
  ASSERT_EQ(s.Sort.size(), 1);
  EXPECT_TRUE(s.Sort[0].Descending);
  form->Memo1->clear();
  form->ListBox2->clear();
  form->ExtPageControl1->setCurrentWidget(form->TabSheet1);
  // Loading switches to the advanced page and restores the memo and the checked sort item.
  ASSERT_TRUE(form->LoadScheme(1, text));
  EXPECT_EQ(form->ExtPageControl1->currentWidget(), form->TabSheet2);
  EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("(MOCTJ.TJ006 > 5)\n  AND (MOCTJ.TJ001 like 'S0%')"));
  ASSERT_EQ(form->ListBox2->count(), 1);
  EXPECT_EQ(form->ListBox2->item(0)->checkState(), Qt::Checked);
  QString where, orderBy;
  // A loaded advanced scheme gives the memo as WHERE and BuildSortText as ORDER BY.
  form->GetSchemeCondition(where, orderBy);
  EXPECT_EQ(orderBy, form->BuildSortText());
  EXPECT_FALSE(orderBy.isEmpty());
  EXPECT_EQ(Rows(where), Count(QStringLiteral("TJ006 > 5 AND TJ001 LIKE 'S0%'")));
  // Texts that are no scheme fail to load.
  EXPECT_FALSE(form->LoadScheme(1, QStringLiteral("no limit mark")));
  EXPECT_FALSE(form->LoadScheme(1, QStringLiteral("500\x07memo only")));
  EXPECT_FALSE(form->LoadScheme(7, QStringLiteral("500\x07")));
}

// The English package names only components the form has, and its grid
// headings and operators reach the grid.
TEST_F(QBEFormTest, TheEnglishPackageTranslatesTheForm) {
  // The package is found relative to this source file.
  const QString file = QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(
      QStringLiteral("../../suite/MultiLanguage/ENG/TQBEForm.Lng"));
  ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  const bool shots = qEnvironmentVariableIsSet("VANTOR_SHOTS");
  if (shots) {
    form->show();
    form->grab().save(QStringLiteral("qbe-general-chs.png"));
    form->ExtPageControl1->setCurrentWidget(form->TabSheet2);
    form->grab().save(QStringLiteral("qbe-advanced-chs.png"));
    form->ExtPageControl1->setCurrentWidget(form->TabSheet1);
  }
  TLanguageController controller;
  controller.SetFileName(file);
  controller.SetActive(true);
  QFile lng(file);
  ASSERT_TRUE(lng.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(lng.readAll());
  // Every element with a Caption attribute names a component, and each one except the form itself
  // must exist as a child.
  const QRegularExpression element(QStringLiteral("<(\\w+) Caption="));
  for (auto it = element.globalMatch(text); it.hasNext();) {
    const QString name = it.next().captured(1);
    if (name == QLatin1String("TQBEForm")) continue;
    EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name.toStdString();
  }
  // An English interface: the form's own texts (grid headings, operators)
  // come from the suite's English package too.
  QFile::copy(file, suite_.FilePath(QStringLiteral("MultiLanguage/ENG/TQBEForm.Lng")));
  QFile ini(suite_.FilePath(QStringLiteral("VantorC.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  QByteArray settings = ini.readAll();
  ini.close();
  suite_.WriteFile(QStringLiteral("VantorC.ini"),
                   settings.replace("LangType=CHS", "LangType=ENG").replace("UICodePage=936", "UICodePage=437"));
  auto* english = CreateForm<TQBEForm>(&entry);
  // Captions are applied before InitQuery, which then fills the key rows with the English operator
  // "Equal".
  controller.GetReader()->LoadComponent(english);
  EXPECT_EQ(english->BBOK->text(), QStringLiteral("&OK"));
  EXPECT_EQ(english->Caption(), QStringLiteral("Query conditions"));
  EXPECT_EQ(english->TabSheet2->Caption(), QStringLiteral("Advanced"));
  english->InitQuery(dm.cdsMain, QStringLiteral("MOCTJ"), false, QStringLiteral("PURMA.MA002 TJ001C"),
                     QStringLiteral("TJ002,TJ003"));
  const QAbstractItemModel* grid = english->sg1->model();
  EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Field"));
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Operator"));
  EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Condition"));
  EXPECT_EQ(english->sg1->Cells(1, 0), QStringLiteral("Equal"));
  if (shots) {
    english->show();
    english->grab().save(QStringLiteral("qbe-general-eng.png"));
    english->ExtPageControl1->setCurrentWidget(english->TabSheet2);
    english->grab().save(QStringLiteral("qbe-advanced-eng.png"));
  }
  english->Free();
}

}  // namespace
}  // namespace vantor::test
