// The lookup combo against the real lookup-data object on a demo company
// database: the owner is asked for the request before anything is read,
// the chosen rows come back as the server sent them, a cut list warns
// first, a cancelled list returns nothing, and failures reach the user.
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QToolButton>
#include <QUuid>
#include <gtest/gtest.h>

#include "appserver/PickWinS.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "cvpkg/QxLookupList.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"

namespace vantor::test {

namespace {

// This text is given to the combo as its top-rows warning, and the message dialog must show it
// word for word.
const QString kWarning = QStringLiteral(
    "此查询中数据过多，开窗限制了返回笔数，如没有找到你要的结果请开窗重新查询。");

// The open parameters a form prepares: table, kind, params, 1, text,
// database, product, three texts, BaseLimited, two empties, "9".
QVariant OpenParams(const QString& kind, const QVariantList& params) {
  // Only the kind and the params change between requests in these tests. The other twelve entries
  // stay fixed.
  return QVariantList{QStringLiteral("PURMA"), kind, QVariant(params), 1, QString(),
                      QStringLiteral("DEMO"), 3, QString(), QString(), QString(),
                      QStringLiteral("N"), QString(), QString(), QStringLiteral("9")};
}

// The result is null when the dialog form is not a lookup list.
TQxLookupList* ListOf(TDialogRecord& r) { return qobject_cast<TQxLookupList*>(r.Form.data()); }

class QxBtnDBComboTest : public ::testing::Test {
protected:
  QxBtnDBComboTest() : suite_(QStringLiteral(VANTOR_BIN_DIR)) {}

  void SetUp() override {
    QProcess mkdemo;
    // A new demo database is built in the temporary suite for every test, so no test sees rows
    // another test changed.
    mkdemo.start(QStringLiteral(VANTOR_BIN_DIR "/mkdemo"),
                 {QStringLiteral("--out"), suite_.FilePath(QStringLiteral("c_Data/DEMO.db")),
                  QStringLiteral("--rows"), QStringLiteral("20")});
    // mkdemo gets at most 60 seconds. If it fails, its stderr appears in the failure message.
    ASSERT_TRUE(mkdemo.waitForFinished(60000) && mkdemo.exitCode() == 0)
        << mkdemo.readAllStandardError().toStdString();
    // The lookup server object runs in the same process and sits behind the connection as its app
    // server.
    TDispatchRef lookups(new TPickWinS);
    lookups->SetProperty(QStringLiteral("DatabaseName"), QStringLiteral("DEMO"));
    lookups->SetProperty(QStringLiteral("UserID"), QStringLiteral("ADMIN"));
    lookups->SetProperty(QStringLiteral("CompanyID"), QStringLiteral("DEMO"));
    connection_.SetAppServer(VarFromDispatch(lookups));
    combo_.setObjectName(QStringLiteral("edTJ001"));
    combo_.SetRemoteServer(&connection_);
    combo_.SetProviderName(QStringLiteral("pvdF2Win"));
    combo_.SetTopRowsWarning(kWarning);
    // The owner hook logs "param", hands over request_, and then lets prepare_ change the
    // parameters further. A null request_ means the owner has no lookup to offer.
    combo_.OnGetBaseClassParam = [this](QObject* sender, TInteraParam* param) {
      EXPECT_EQ(sender, &combo_);
      events_.append(QStringLiteral("param"));
      param->OpenParams = request_;
      if (prepare_) prepare_(*param);
    };
    // The return hook logs "return" and keeps the rows and column names the combo delivered.
    combo_.OnSetReturn = [this](QObject* sender, TInteraReturn* result) {
      EXPECT_EQ(sender, &combo_);
      events_.append(QStringLiteral("return"));
      returned_ = result->Value;
      columns_ = result->Columns;
    };
  }

  // Column values of the demo database, by a direct query.
  QList<QVariantList> Select(const QString& sql) {
    // A unique connection name gives each call its own SQLite connection.
    const QString name = QUuid::createUuid().toString();
    QList<QVariantList> rows;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(suite_.FilePath(QStringLiteral("c_Data/DEMO.db")));
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
      while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.record().count(); ++c)
          row.append(q.value(c));
        rows.append(row);
      }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
  }
  QStringList Suppliers(const QString& where = QString()) {
    QStringList keys;
    // The keys come out in MA001 order, which the tests rely on when they pick rows by index.
    for (const QVariantList& r : Select(QStringLiteral("SELECT MA001 FROM PURMA %1 ORDER BY MA001").arg(where)))
      keys.append(r[0].toString());
    return keys;
  }
  static QStringList Keys(const QVariant& rows) {
    QStringList keys;
    for (const QVariant& row : rows.toList())
      keys.append(VarToStr(row.toList().value(0)));
    return keys;
  }

  TTempSuite suite_;
  TSocketConnection connection_;
  TQxBtnDBCombo combo_;
  QVariant request_ = OpenParams(QStringLiteral("01"), {});
  std::function<void(TInteraParam&)> prepare_;
  QStringList events_;
  QVariant returned_;
  QStringList columns_;
};

TEST_F(QxBtnDBComboTest, AsksItsOwnerFirstAndReturnsTheChosenRowsAsTheServerSentThem) {
  const QStringList all = Suppliers();
  // At least four suppliers are needed so that rows 1 and 3 exist.
  ASSERT_GE(all.size(), 4);
  TScriptedDialogHost dialogs;
  dialogs.Expect(QStringLiteral("TQxLookupList"), [&](TDialogRecord& r) {
    // By the time the list shows, the owner has been asked and nothing returned yet.
    EXPECT_EQ(events_, QStringList{QStringLiteral("param")});
    TQxLookupList* list = ListOf(r);
    EXPECT_EQ(list->ShownCount(), all.size());
    list->ChooseRows({1, 3});
    return mrOk;
  });
  EXPECT_TRUE(combo_.OpenLookup());
  EXPECT_EQ(events_, (QStringList{QStringLiteral("param"), QStringLiteral("return")}));
  // Choosing rows 1 and 3 gives back all[1] and all[3], which shows the list is in the same MA001
  // order as the direct query.
  EXPECT_EQ(Keys(returned_), (QStringList{all[1], all[3]}));
  EXPECT_EQ(columns_, (QStringList{"MA001", "MA002", "MA003", "MA014"}));
  const QList<QVariantList> row = Select(QStringLiteral(
      "SELECT MA001, MA002, MA003, MA014 FROM PURMA WHERE MA001 = '%1'").arg(all[3]));
  ASSERT_EQ(row.size(), 1);
  // The third field of the second returned row must equal MA003 read straight from the database
  // for all[3].
  EXPECT_EQ(VarToStr(returned_.toList()[1].toList()[2]), row[0][2].toString());
}

TEST_F(QxBtnDBComboTest, WithoutAChoiceNothingIsReturned) {
  struct TCase {
    const char* Name;
    bool Prepared;  // the owner prepared a request
    TModalResult Answer;
    QString Filter;  // typed into the list before answering
  };
  const TCase cases[] = {
      {"the owner has no lookup for the control", false, mrNone, {}},
      {"the list is cancelled", true, mrCancel, {}},
      {"Enter on a list the filter emptied", true, mrOk, QStringLiteral("no such supplier")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    events_.clear();
    // A null request means no list should appear, so no dialog is scripted for that case.
    request_ = c.Prepared ? OpenParams(QStringLiteral("01"), {}) : QVariant();
    TScriptedDialogHost dialogs;
    if (c.Prepared)
      dialogs.Expect(QStringLiteral("TQxLookupList"), [&](TDialogRecord& r) {
        ListOf(r)->SetFilter(c.Filter);
        return c.Answer;
      });
    // In every case the owner is asked, but OnSetReturn never runs and OpenLookup returns false.
    EXPECT_FALSE(combo_.OpenLookup());
    EXPECT_EQ(events_, QStringList{QStringLiteral("param")});
  }
}

TEST_F(QxBtnDBComboTest, ACutListWarnsBeforeItShows) {
  // prefixed counts the supplier keys starting with S000. A request of kind "61" with "S000" is
  // expected to list exactly those rows.
  const int prefixed = int(Suppliers(QStringLiteral("WHERE MA001 LIKE 'S000%'")).size());
  const int all = int(Suppliers().size());
  ASSERT_GT(all, prefixed);
  ASSERT_GT(prefixed, 2);
  struct TCase {
    const char* Name;
    QVariant Request;
    int TopRows;
    bool Warns;
    int Shown;
  };
  // Only a cap below the row count warns, for example 3 rows shown out of all. A cap equal to or
  // above the rows, or a cap of 0, shows every row without a warning.
  const TCase cases[] = {
      {"a cap below the rows", OpenParams(QStringLiteral("01"), {}), 3, true, 3},
      {"a cap the rows fill exactly", OpenParams(QStringLiteral("61"), {QStringLiteral("S000")}),
       prefixed, false, prefixed},
      {"a cap above the rows", OpenParams(QStringLiteral("61"), {QStringLiteral("S000")}),
       prefixed + 1, false, prefixed},
      {"no cap, fewer rows than the server's limit", OpenParams(QStringLiteral("01"), {}), 0, false,
       all},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    request_ = c.Request;
    combo_.SetTopRows(c.TopRows);
    TScriptedDialogHost dialogs;
    // The message is scripted before the list, so a warning that came after the list would not
    // match the script.
    if (c.Warns)
      dialogs.Expect(kMessageKind, [](TDialogRecord& r) {
        EXPECT_EQ(r.Message.Text, kWarning);
        return mrOk;
      });
    int shown = -1;
    dialogs.Expect(QStringLiteral("TQxLookupList"), [&](TDialogRecord& r) {
      shown = ListOf(r)->ShownCount();
      return mrCancel;
    });
    combo_.OpenLookup();
    EXPECT_EQ(shown, c.Shown);
  }
}

TEST_F(QxBtnDBComboTest, ShowsConvertedTextsAndReturnsTheServersValues) {
  prepare_ = [](TInteraParam& p) {
    // Header and title texts go through ProgramToUI, and cell texts go through DBToUI. The
    // returned key must still be the raw value, without any "D:" prefix.
    p.ProgramToUI = [](const QVariant& v) { return QVariant(QStringLiteral("P:") + v.toString()); };
    p.DBToUI = [](const QVariant& v) { return QVariant(QStringLiteral("D:") + v.toString()); };
  };
  const QString first = Suppliers().value(0);
  TScriptedDialogHost dialogs;
  dialogs.Expect(QStringLiteral("TQxLookupList"), [&](TDialogRecord& r) {
    QTableWidget* table = ListOf(r)->Table();
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("P:供应商"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("D:") + first);
    EXPECT_EQ(r.Form->windowTitle(), QStringLiteral("P:供应商信息查询"));
    ListOf(r)->ChooseRows({0});
    return mrOk;
  });
  ASSERT_TRUE(combo_.OpenLookup());
  EXPECT_EQ(Keys(returned_), QStringList{first});
}

TEST_F(QxBtnDBComboTest, FastInputStartsTheListAtTheTypedText) {
  const QStringList all = Suppliers();
  const QString typed = all.value(2);
  struct TCase {
    bool FastInput;
    int Shown;
  };
  // With fast input on, the list opens filtered to the typed key and shows 1 row. With it off, all
  // rows show and Enter returns the first.
  for (const TCase c : {TCase{true, 1}, TCase{false, int(all.size())}}) {
    SCOPED_TRACE(c.FastInput ? "fast input" : "no fast input");
    prepare_ = [&](TInteraParam& p) { p.FastInput = c.FastInput; };
    combo_.SetText(typed);
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("TQxLookupList"), [&](TDialogRecord& r) {
      EXPECT_EQ(ListOf(r)->ShownCount(), c.Shown);
      return mrOk;  // Enter: the current row
    });
    returned_ = QVariant();
    ASSERT_TRUE(combo_.OpenLookup());
    EXPECT_EQ(Keys(returned_), QStringList{c.FastInput ? typed : all.value(0)});
  }
}

TEST_F(QxBtnDBComboTest, FailuresReachTheUserAndReturnNothing) {
  struct TCase {
    const char* Name;
    std::function<void(TQxBtnDBCombo&, TSocketConnection&)> Break;
    QString Message;  // contained in the error shown
  };
  const TCase cases[] = {
      {"no connection", [](TQxBtnDBCombo& c, TSocketConnection&) { c.SetRemoteServer(nullptr); },
       QStringLiteral("no lookup connection")},
      {"a provider the server lacks",
       [](TQxBtnDBCombo& c, TSocketConnection&) { c.SetProviderName(QStringLiteral("pvdNone")); },
       QStringLiteral("pvdNone")},
      {"no provider named", [](TQxBtnDBCombo& c, TSocketConnection&) { c.SetProviderName({}); },
       QStringLiteral("no lookup provider")},
      {"a lookup the catalogue lacks", [this](TQxBtnDBCombo&, TSocketConnection&) {
         request_ = OpenParams(QStringLiteral("99"), {});
       }, QStringLiteral("99")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case builds its own connection and combo on the same server, so breaking them leaves
    // the fixture's combo untouched.
    TSocketConnection connection;
    connection.SetAppServer(connection_.AppServer());
    TQxBtnDBCombo combo;
    combo.SetRemoteServer(&connection);
    combo.SetProviderName(QStringLiteral("pvdF2Win"));
    combo.OnGetBaseClassParam = [this](QObject*, TInteraParam* p) { p->OpenParams = request_; };
    // Any returned rows fail the test.
    combo.OnSetReturn = [&](QObject*, TInteraReturn*) { ADD_FAILURE() << "returned rows"; };
    request_ = OpenParams(QStringLiteral("01"), {});
    c.Break(combo, connection);
    TScriptedDialogHost dialogs;
    dialogs.Expect(kMessageKind, [&](TDialogRecord& r) {
      EXPECT_TRUE(r.Message.Text.contains(c.Message)) << r.Message.Text.toStdString();
      EXPECT_EQ(r.Message.DlgType, mtError);
      return mrOk;
    });
    // The case clicks the button instead of calling OpenLookup, so the error must reach the user
    // as an mtError message containing the expected text.
    combo.Button()->click();
  }
}

TEST_F(QxBtnDBComboTest, TheButtonShowsItsGlyphByNumber) {
  struct TCase {
    int Index;
    int NumGlyphs;
    QString ButtonText;
  };
  // Indexes 0 and 9999 get no glyph: the button shows the number as text and has a null icon. The
  // last case puts back the default of 8.
  const TCase cases[] = {{61, 1, {}}, {4, 2, {}}, {0, 0, QStringLiteral("0")}, {9999, 0, QStringLiteral("9999")}, {8, 1, {}}};
  EXPECT_EQ(combo_.GlyphIndex(), 8);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    combo_.SetGlyphIndex(c.Index);
    EXPECT_EQ(combo_.NumGlyphs(), c.NumGlyphs);
    EXPECT_EQ(combo_.Button()->text(), c.ButtonText);
    EXPECT_EQ(combo_.Button()->icon().isNull(), c.NumGlyphs == 0);
  }
}

TEST(QxBtnDBComboLabel, TheCaptionFollowsTheCombo) {
  QWidget form;
  form.resize(400, 200);
  auto* combo = new TQxBtnDBCombo(&form);
  combo->SetCaption(QStringLiteral("委外供应商"));
  QLabel* label = combo->EditLabel();
  ASSERT_NE(label, nullptr);
  // The label's parent is the form rather than the combo, so it can sit outside the combo's own
  // area.
  EXPECT_EQ(label->parentWidget(), &form);
  form.show();
  struct TCase {
    QRect Bounds;
    int Spacing;  // assigned; negative is ignored
    int Expected; // spacing in force
  };
  // In the third case the negative spacing is ignored, so the spacing in force stays at 0 from the
  // case before.
  const TCase cases[] = {{{150, 20, 121, 21}, 4, 4}, {{200, 60, 100, 30}, 0, 0}, {{180, 90, 121, 21}, -1, 0}};
  for (const TCase& c : cases) {
    combo->setGeometry(c.Bounds);
    combo->SetLabelSpacing(c.Spacing);
    EXPECT_EQ(combo->LabelSpacing(), c.Expected);
    // The label ends spacing pixels left of the combo. In the first case its x is 150 - width - 4.
    EXPECT_EQ(label->x(), c.Bounds.left() - label->width() - c.Expected);
    // The label is centered vertically on the combo's bounds.
    EXPECT_EQ(label->y(), c.Bounds.top() + (c.Bounds.height() - label->height()) / 2);
  }
  EXPECT_TRUE(label->isVisible());
  // Hiding the combo also hides the label. Disabling the combo leaves the label visible but
  // disables it.
  combo->hide();
  EXPECT_FALSE(label->isVisible());
  combo->show();
  combo->setEnabled(false);
  EXPECT_TRUE(label->isVisible());
  EXPECT_FALSE(label->isEnabled());
}

}  // namespace

}  // namespace vantor::test
