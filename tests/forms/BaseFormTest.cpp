// The entry-form base against the real in-process application server and
// work centre on the demo database's returns table: which commands the
// state, the rights and the host's rights allow, menu shortcuts before the
// form's keys, each record command with its refusal, Escape and the close
// question in every state, per-record rights, the status bar, and an open
// or a save the server refuses.
#include <gtest/gtest.h>

#include "BaseFormSupport.h"
#include "WorkCenterFixture.h"
#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "platform/db/DataSource.h"
#include "query/QxSearchForm.h"
#include "platform/db/Field.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/MainMenu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"
#include "util/TestFiles.h"

#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>

using namespace vantor;
using vantor::test::TfrmBaseProbe;
using vantor::test::WorkCenterTest;

namespace {

// SetUp runs these two statements in order before every test: the users first, then their rights
// on RTNI01. The rights strings are used as they stand, and the tests below name the characters
// they depend on.
const char* kUsers[] = {
    "INSERT INTO ZKMMA (MA001, MA002, MA004, MA005) VALUES ('FRM01', '表单测试', 'G01', 'Y'), "
    "('FRM03', '逐笔权限', 'G01', 'Y'), ('FRM04', '字段受限', 'G01', 'Y')",
    // FRM01: add, query, modify, delete, no print. FRM03: rights by record:
    // own records 38/39, the group's 47 only, everybody else's 55 only.
    "INSERT INTO ADMMP (MP001, MP002, MP003, MP004, MP005, MP006, MP007, MP008, MP009) VALUES "
    "('FRM01', 'RTNI01', 'Y', 'Y', 'n', 'NYYNNNYRYNNN', 'YNNNNNN', 'NNNNNNY', ''), "
    "('FRM03', 'RTNI01', 'Y', 'Y', 'Y', 'NYYNNNNNYNNN', 'NYNNNNN', 'NNYNNNN', ''), "
    // FRM04: the first governed list read-only, the second hidden.
    "('FRM04', 'RTNI01', 'Y', 'Y', 'n', 'NYYNNNRNYNNN', 'YNNNNNN', 'NNNNNNY', '')",
};

class BaseForm : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    // Each entry of kUsers is run through Scalar once per test.
    for (const char* sql : kUsers) Scalar(QString::fromUtf8(sql));
  }
  void TearDown() override {
    form_.reset();
    WorkCenterTest::TearDown();
  }

  // The form logged in as user with the returns open and shown.
  TfrmBaseProbe* OpenForm(const QString& user = QStringLiteral("FRM01"),
                          const std::function<void(TfrmBaseProbe*)>& beforeInit = {}) {
    // beforeInit runs on the new form before the module path, login and InitForm. Field lists,
    // extra controls and bindings set there are therefore in place when InitForm applies them.
    form_.reset(CreateForm<TfrmBaseProbe>(nullptr));
    if (beforeInit) beforeInit(form_.get());
    form_->SetModuleFileName(suite_.FilePath(QStringLiteral("C_PKG/RTNI01C.so")));
    manager_ = Manager(user);
    form_->Brokers->WorkCenter = VarFromDispatch(manager_);
    form_->InitForm(QVariantList{user, QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0, QStringLiteral("x")});
    EXPECT_TRUE(form_->Main()->Active());
    form_->Show();
    // Making the form the active window lets the key clicks below go through the form's shortcut
    // handling as they would for a user.
    QApplication::setActiveWindow(form_.get());
    return form_.get();
  }

  // The names of the record commands that are enabled, in a fixed order.
  QStringList Enabled() const {
    // Looks up each command by name and keeps those whose Enabled property is true. Unknown names
    // are skipped, and the fixed order matches kAll, so whole lists can be compared.
    QStringList out;
    for (const char* name : {"btnAdd", "miAdd", "btnQuery", "miQuery", "btnEdit", "miEdit", "btnDelete", "miDelete",
                             "btnPrint", "btnFirst", "miFirst", "btnPrior", "miPrior", "btnNext", "miNext", "btnLast",
                             "miLast", "miExit"}) {
      QObject* c = form_->FindComponent(QLatin1String(name));
      if (c && c->property("Enabled").toBool()) out << QLatin1String(name);
    }
    return out;
  }

  QString Db(const QString& sql) { return Scalar(sql).toString(); }
  int Rows() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt(); }
  QString Panel(int i) const { return form_->Status->PanelText(i); }
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Keys go to the focused widget when there is one and to the form otherwise.
    QWidget* target = form_->focusWidget() ? form_->focusWidget() : form_.get();
    QTest::keyClick(target, Qt::Key(qtKey), mods);
  }
  // Puts the current record in modify state with a new TJ007.
  void ModifyTJ007(const QString& text) {
    ASSERT_TRUE(form_->DoModify());
    form_->Main()->FieldByName(QStringLiteral("TJ007"))->SetAsString(text);
  }
  // Joins TJ002, TJ003 and TJ004 in the same order that Where concatenates with ||, so one string
  // selects the current row in SQL.
  QString CurrentKey() const {
    TDataSet* m = form_->Main();
    return m->FieldByName(QStringLiteral("TJ002"))->AsString() + m->FieldByName(QStringLiteral("TJ003"))->AsString() +
           m->FieldByName(QStringLiteral("TJ004"))->AsString();
  }
  QString Where(const QString& key) const { return QStringLiteral(" WHERE TJ002||TJ003||TJ004 = '%1'").arg(key); }

  TScriptedDialogHost dialogs_;
  QSharedPointer<TWorkCenterManager> manager_;
  std::unique_ptr<TfrmBaseProbe> form_;
};

// The full command list in the order Enabled uses. Every expected list in the tests is derived
// from it.
const QStringList kAll{"btnAdd",   "miAdd",    "btnQuery", "miQuery", "btnEdit", "miEdit",
                       "btnDelete", "miDelete", "btnPrint", "btnFirst", "miFirst", "btnPrior",
                       "miPrior",  "btnNext",  "miNext",   "btnLast", "miLast",  "miExit"};

// Takes the list by value, removes every occurrence of each name in out, and returns the copy. For
// example, Without(kAll, {"btnPrint"}) leaves seventeen names.
QStringList Without(QStringList list, const QStringList& out) {
  for (const QString& s : out) list.removeAll(s);
  return list;
}

// --- command enabling -------------------------------------------------------------

TEST_F(BaseForm, CommandsFollowTheStateTheRightsAndTheHostRights) {
  // The local enumerator Rows hides the fixture's Rows() method inside this test.
  enum TState { Rows, Empty, Modify, Add };
  const QStringList nav{"btnFirst", "miFirst", "btnPrior", "miPrior", "btnNext", "miNext", "btnLast", "miLast"};
  const QStringList rowCommands = QStringList{"btnEdit", "miEdit", "btnDelete", "miDelete", "btnPrint"} + nav;
  struct TCase {
    const char* name;
    TState state;
    // The bits in removed are cleared from kCreationRights. Host element k is taken away by
    // clearing bit 1u << k from kAllHostRights.
    TRightSet removed;       // rights taken from the full set
    THostRightSet hostRemoved;
    QStringList expected;
  };
  const TCase cases[] = {
      {"every right, rows", Rows, 0, 0, kAll},
      {"host element 0 removed: no add whatever the user may", Rows, 0, 1u << 0, Without(kAll, {"btnAdd", "miAdd"})},
      {"host element 1 removed: no modify", Rows, 0, 1u << 1, Without(kAll, {"btnEdit", "miEdit"})},
      {"host element 2 removed: no query", Rows, 0, 1u << 2, Without(kAll, {"btnQuery", "miQuery"})},
      {"host element 3 removed: no delete", Rows, 0, 1u << 3, Without(kAll, {"btnDelete", "miDelete"})},
      {"host element 4 removed: no print", Rows, 0, 1u << 4, Without(kAll, {"btnPrint"})},
      {"no add right", Rows, RightBit(36), 0, Without(kAll, {"btnAdd", "miAdd"})},
      {"no query right", Rows, RightBit(37), 0, Without(kAll, {"btnQuery", "miQuery"})},
      {"no modify right", Rows, RightBit(38), 0, Without(kAll, {"btnEdit", "miEdit"})},
      {"no delete right", Rows, RightBit(39), 0, Without(kAll, {"btnDelete", "miDelete"})},
      {"no print right", Rows, RightBit(42), 0, Without(kAll, {"btnPrint"})},
      {"an empty dataset keeps add, query and exit", Empty, 0, 0, Without(kAll, rowCommands)},
      {"modify state: nothing", Modify, 0, 0, {}},
      {"add state: nothing", Add, 0, 0, {}},
  };
  // One form serves every case. Each case sets Rights, HostRights and the state afresh, and
  // DoCancel brings the form back to browse before the next case.
  TfrmBaseProbe* form = OpenForm(QStringLiteral("FRM01"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without element 31 modify and delete come from the user's rights, not the record's.
    form->Rights = TfrmRadical::kCreationRights & ~RightBit(31) & ~c.removed;
    form->HostRights = TfrmRadical::kAllHostRights & ~c.hostRemoved;
    switch (c.state) {
      // "1=1" opens every row and "1=2" opens none, which gives the Rows and Empty states.
      case Rows: ASSERT_TRUE(form->OpenWithCondition(form->Main(), QStringLiteral("1=1"), QString())); break;
      case Empty: ASSERT_TRUE(form->OpenWithCondition(form->Main(), QStringLiteral("1=2"), QString())); break;
      case Modify:
        ASSERT_TRUE(form->OpenWithCondition(form->Main(), QStringLiteral("1=1"), QString()));
        ASSERT_TRUE(form->DoModify());
        break;
      case Add: ASSERT_TRUE(form->DoAdd(true)); break;
    }
    // Called after the state is set up, so the enabling reflects the state, the rights and the
    // host rights together.
    form->LoadRightFlags();
    EXPECT_EQ(Enabled(), c.expected);
    form->DoCancel(false);
    // Even the add and modify cases must end in browse, or the next case would start in the wrong
    // state.
    EXPECT_EQ(form->EditState(), esBrowse);
  }
  // Back in browse state the rules allow everything again.
  form->Rights = TfrmRadical::kCreationRights;
  form->HostRights = TfrmRadical::kAllHostRights;
  ASSERT_TRUE(form->OpenWithCondition(form->Main(), QStringLiteral("1=1"), QString()));
  form->LoadRightFlags();
  EXPECT_EQ(Enabled(), kAll);
}

TEST_F(BaseForm, TheExtraPowerListSetsNamedCommandsAndIgnoresOtherNames) {
  TfrmBaseProbe* form = OpenForm();
  // Entries are name=value pairs separated by semicolons, and spaces around names and values are
  // tolerated. An unknown name and an entry without "=" are ignored. Status is not a command, but
  // it is disabled by a value other than Y.
  form->ExtraPower = QStringLiteral("btnPrint=Y;miAdd=N; btnQuery = N ;NoSuchThing=N;Status=x;broken");
  form->LoadRightFlags();
  const QStringList enabled = Enabled();
  // Y enables btnPrint even though FRM01's rights leave print out.
  EXPECT_TRUE(enabled.contains(QStringLiteral("btnPrint"))) << "Y enables even without the print right";
  EXPECT_FALSE(enabled.contains(QStringLiteral("miAdd")));
  // Only miAdd is named, so btnAdd keeps its own state.
  EXPECT_TRUE(enabled.contains(QStringLiteral("btnAdd")));
  EXPECT_FALSE(enabled.contains(QStringLiteral("btnQuery")));
  EXPECT_FALSE(form->Status->isEnabled()) << "anything but Y disables";
}

TEST_F(BaseForm, RightsOfTheLoggedInUserDecideAtLogin) {
  TfrmBaseProbe* form = OpenForm(QStringLiteral("FRM01"));
  // The flags come from FRM01's rights row, read at InitForm without any call to LoadRightFlags:
  // everything but print.
  EXPECT_TRUE(form->CanAdd && form->CanQuery && form->CanModify && form->CanDelete);
  EXPECT_FALSE(form->CanPrint);
  EXPECT_EQ(Enabled(), Without(kAll, {"btnPrint"}));
}

// --- per-record rights ------------------------------------------------------------

TEST_F(BaseForm, PerRecordRightsComeFromTheCreatorAndTheGroup) {
  // creator and group are written to every row, and groupList is the form's list of the user's
  // groups. Together they choose which record rights apply.
  struct TCase {
    const char* name;
    const char* creator;
    const char* group;
    const char* groupList;
    bool modify, remove;
  };
  const TCase cases[] = {
      {"own record: 38 and 39", "FRM03", "G09", "'G01'", true, true},
      {"no creator counts as own", "", "G09", "'G01'", true, true},
      {"a group in single quotes: 47 and 48", "ZHANGW", "G01", "'G00','G01'", true, false},
      {"a group in double quotes", "ZHANGW", "G01", "\"G01\"", true, false},
      {"a group name that is only part of another is no match", "ZHANGW", "G0", "'G01'", false, true},
      {"anybody else: 54 and 55", "ADMIN", "G00", "'G01'", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Updates every row, so whichever row the form lands on has this creator and group.
    Scalar(QStringLiteral("UPDATE MOCTJ SET CREATOR = '%1', USR_GROUP = '%2'")
               .arg(QLatin1String(c.creator), QLatin1String(c.group)));
    // Each case opens a new form, replacing the previous one held by form_.
    TfrmBaseProbe* form = OpenForm(QStringLiteral("FRM03"));
    // FRM03 holds element 31, so modify and delete are judged per record instead of coming from
    // the user's rights.
    ASSERT_TRUE(form->HasRightElement(31));
    form->GroupList = QString::fromUtf8(c.groupList);
    // Recomputes CanModify and CanDelete for the current row, and the edit and delete commands
    // follow those flags.
    form->AfterScrollRights(form->Main());
    EXPECT_EQ(form->CanModify, c.modify);
    EXPECT_EQ(form->CanDelete, c.remove);
    EXPECT_EQ(form->btnEdit->isEnabled(), c.modify);
    EXPECT_EQ(form->miDelete->isEnabled(), c.remove);
  }
}

// --- the status bar ---------------------------------------------------------------

TEST_F(BaseForm, TheStatusBarShowsTheStateTheRecordCounterAndTheServer) {
  TfrmBaseProbe* form = OpenForm();
  // Five panels with fixed widths: state, an unchecked panel, the counter label, position over
  // total, and the server.
  ASSERT_EQ(form->Status->Panels()->Count(), 5);
  const int widths[] = {40, 400, 50, 50, 60};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(form->Status->Panels()->Items(i)->Width(), widths[i]);
  EXPECT_EQ(Panel(0), QStringLiteral("浏览"));
  EXPECT_EQ(Panel(2), QStringLiteral("单据笔数"));
  // The count the server reports must equal the table's rows, so after one step panel 3 reads
  // "2/N" where N is that count.
  const int count = form->BaseModule()->ServerRecordCount;
  EXPECT_EQ(count, Rows());
  EXPECT_EQ(Panel(3), QStringLiteral("1/%1").arg(count));
  form->miNextClick(nullptr);
  EXPECT_EQ(Panel(3), QStringLiteral("2/%1").arg(count));
  // Panel 4 shows the connection's address and port joined by " - ".
  EXPECT_EQ(Panel(4), form->BaseModule()->MIDAS->Address() + QStringLiteral(" - ") +
                          QString::number(form->BaseModule()->MIDAS->Port()));
  ASSERT_TRUE(form->DoModify());
  EXPECT_EQ(Panel(0), QStringLiteral("更改"));
  form->DoCancel(false);
  EXPECT_EQ(Panel(0), QStringLiteral("浏览"));
  ASSERT_TRUE(form->DoAdd(true));
  EXPECT_EQ(Panel(0), QStringLiteral("新增"));
  EXPECT_EQ(form->Main()->State(), dsInsert);
}

// --- keys -------------------------------------------------------------------------

TEST_F(BaseForm, AnEnabledShortcutFiresBeforeTheFormsKeysAndADisabledOnePassesOn) {
  TfrmBaseProbe* form = OpenForm();
  form->edTJ007->setFocus();
  form->KeysSeen.clear();
  // F7 is enabled in browse state, so the menu takes it and FormKeyDown never sees it.
  Key(Qt::Key_F7);
  EXPECT_EQ(form->EditState(), esModify) << "F7 modifies";
  EXPECT_FALSE(form->KeysSeen.contains(VK_F7)) << "the menu took the key";
  // In modify state F5 (add) is disabled: the key goes on to the form.
  Key(Qt::Key_F5);
  EXPECT_EQ(form->EditState(), esModify);
  EXPECT_TRUE(form->KeysSeen.contains(VK_F5));
  // Starting to modify stamps the audit fields, so Escape asks first.
  dialogs_.Expect(kMessageKind, mrOk);
  Key(Qt::Key_Escape);
  EXPECT_EQ(form->EditState(), esBrowse);
  EXPECT_EQ(dialogs_.Records().size(), 1);

  // Ctrl+F only searches from a grid: the drop-down's handler disables it first.
  form->KeysSeen.clear();
  // With the focus in a line edit, the menu's handler disables the search item, so Ctrl+F passes
  // on to the form's keys.
  Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(form->mnSearch->isEnabled());
  EXPECT_TRUE(form->KeysSeen.contains(TKeyCode('F')));

  // Ctrl+S toggles the tool bar and its check mark.
  Key(Qt::Key_S, Qt::ControlModifier);
  // Two presses of Ctrl+S bring the tool bar and its check mark back to where they started.
  EXPECT_FALSE(form->miToolBar->Checked());
  EXPECT_TRUE(form->ToolBar1->isHidden());
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(form->miToolBar->Checked());
  EXPECT_FALSE(form->ToolBar1->isHidden());

  // Ctrl+M shows the audit fields and checks its item.
  Key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(form->miManager->Checked());
  EXPECT_TRUE(form->Main()->FieldByName(QStringLiteral("CREATOR"))->Visible());
}

TEST_F(BaseForm, NavigationKeysAndButtonsMoveThroughTheRows) {
  TfrmBaseProbe* form = OpenForm();
  TDataSet* main = form->Main();
  Key(Qt::Key_E, Qt::ControlModifier);
  // RecNo counts from 1, so the last row's number equals the table's row count.
  EXPECT_EQ(main->RecNo(), Rows()) << "Ctrl+E goes to the last row";
  form->btnPrior->click();
  EXPECT_EQ(main->RecNo(), Rows() - 1);
  Key(Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(main->RecNo(), 1) << "Ctrl+H goes to the first row";
  form->miPriorClick(nullptr);
  // miPriorClick on the first row stays there rather than wrapping round.
  EXPECT_EQ(main->RecNo(), 1) << "nothing before the first row";
  form->btnNext->click();
  EXPECT_EQ(main->RecNo(), 2);
}

// --- Escape and the close question ------------------------------------------------

TEST_F(BaseForm, EscapeClosesInBrowseStateAndAsksBeforeCancellingAChange) {
  TfrmBaseProbe* form = OpenForm();
  const QString key = CurrentKey();
  const QString stored = Db(QStringLiteral("SELECT TJ007 FROM MOCTJ") + Where(key));
  ModifyTJ007(QStringLiteral("改了"));
  form->edTJ007->setFocus();
  // Cancel to the discard question keeps modify state and the typed value.
  dialogs_.Expect(kMessageKind, mrCancel);
  Key(Qt::Key_Escape);
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_EQ(form->EditState(), esModify) << "the user kept the change";
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("TJ007"))->AsString(), QStringLiteral("改了"));
  // OK cancels the change and restores the stored value.
  dialogs_.Expect(kMessageKind, mrOk);
  Key(Qt::Key_Escape);
  EXPECT_EQ(form->EditState(), esBrowse);
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("TJ007"))->AsString(), stored);
  // In browse state Escape closes without a question, so the dialog count stays at 2.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible()) << "Escape in browse state closes";
  EXPECT_EQ(dialogs_.Records().size(), 2);
}

TEST_F(BaseForm, TheCloseQuestionInEachState) {
  struct TCase {
    const char* name;
    TEditState state;
    // Answers are consumed in order: first the close question, then any message the save shows.
    QList<TModalResult> answers;  // the question first, then what the save shows
    bool closes;
    int saves;    // DoSave calls
    bool stored;  // the change reached the database
  };
  const TCase cases[] = {
      {"browse closes without asking", esBrowse, {}, true, 0, false},
      {"modify, Cancel keeps the form", esModify, {mrCancel}, false, 0, false},
      {"modify, No cancels and closes", esModify, {mrNo}, true, 0, false},
      {"modify, Yes saves and closes", esModify, {mrYes}, true, 1, true},
      {"add, Cancel keeps the form", esAdd, {mrCancel}, false, 0, false},
      {"add, No cancels and closes", esAdd, {mrNo}, true, 0, false},
      {"add, Yes with a record its rules refuse stays open", esAdd, {mrYes, mrOk}, false, 1, false},
  };
  // n makes each case's text unique ("关前改1", "关前改2", ...), so a stored value can only come from
  // the current case.
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    const QString text = QStringLiteral("关前改%1").arg(++n);
    TfrmBaseProbe* form = OpenForm();
    const QString key = CurrentKey();
    const int rows = Rows();
    // FLAG is read before the change. It should rise by exactly one only when the change is
    // stored.
    const int flag = Scalar(QStringLiteral("SELECT FLAG FROM MOCTJ") + Where(key)).toInt();
    if (c.state == esModify) ModifyTJ007(text);
    if (c.state == esAdd) ASSERT_TRUE(form->DoAdd(true));
    // A case with no answers scripts nothing, so any dialog it shows makes the count check fail.
    for (TModalResult answer : c.answers) dialogs_.Expect(kMessageKind, answer);
    // As a click or a key would: under the guard of the event loop.
    RunGuarded([&] { form->Close(); });
    ASSERT_EQ(dialogs_.Records().size(), c.answers.size());
    if (!c.answers.isEmpty()) EXPECT_EQ(dialogs_.Records().first().Message.DlgType, mtWarning);
    EXPECT_EQ(form->isVisible(), !c.closes);
    EXPECT_EQ(form->Saves, c.saves);
    EXPECT_EQ(Db(QStringLiteral("SELECT TJ007 FROM MOCTJ") + Where(key)) == text, c.stored);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FLAG FROM MOCTJ") + Where(key)).toInt(), flag + (c.stored ? 1 : 0));
    // No case changes the row count, because the new record in the add cases is never stored.
    EXPECT_EQ(Rows(), rows);
    if (c.closes) EXPECT_EQ(form->EditState(), esBrowse);
    // Cases that closed end here. The rest check that the form they leave open can still be left.
    if (c.closes) continue;
    // What stays open can always be left: Escape cancels, then the form closes.
    EXPECT_EQ(form->EditState(), c.state);
    dialogs_.Clear();
    // A new record nobody typed into is dropped without a question.
    if (c.state == esModify) dialogs_.Expect(kMessageKind, mrOk);
    form->edTJ007->setFocus();
    Key(Qt::Key_Escape);
    EXPECT_EQ(form->EditState(), esBrowse);
    EXPECT_EQ(form->Main()->ChangeCount(), 0);
    // Nothing is pending any more, so Close goes through without asking.
    form->Close();
    EXPECT_FALSE(form->isVisible());
  }
}

// --- commands and their refusals ----------------------------------------------------

TEST_F(BaseForm, DeleteAsksAndRemovesTheRowOrKeepsItWhenRefused) {
  TfrmBaseProbe* form = OpenForm();
  const int rows = Rows();
  // Cancel to the delete question leaves the row in both the table and the dataset.
  dialogs_.Expect(kMessageKind, mrCancel);
  form->btnDelete->click();
  EXPECT_EQ(Rows(), rows) << "the user said no";
  EXPECT_EQ(form->Main()->RecordCount(), rows);

  // A row the database refuses to delete comes back and the state is browse.
  const QString key = CurrentKey();
  // The trigger aborts deleting this one row only, so the delete reaches the database and is
  // refused there.
  Scalar(QStringLiteral("CREATE TRIGGER keep_row BEFORE DELETE ON MOCTJ WHEN OLD.TJ002||OLD.TJ003||OLD.TJ004 = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'row is kept'); END")
             .arg(key));
  dialogs_.Clear();
  // Two OKs: one answers the delete question, the other the error raised by the trigger.
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  EXPECT_FALSE(form->DoDelete(true));
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(form->Main()->RecordCount(), rows);
  // The refused delete leaves nothing in the change log, and the row is back under the cursor.
  EXPECT_EQ(form->Main()->ChangeCount(), 0);
  EXPECT_EQ(form->EditState(), esBrowse);
  ASSERT_EQ(dialogs_.Records().size(), 2) << "the question and the failure";
  EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
  EXPECT_EQ(CurrentKey(), key) << "the cursor stays on the row that came back";

  Scalar(QStringLiteral("DROP TRIGGER keep_row"));
  dialogs_.Clear();
  dialogs_.Expect(kMessageKind, mrOk);
  // With the trigger dropped, F8 runs the same delete, and a single OK answers its question.
  Key(Qt::Key_F8);
  EXPECT_EQ(Rows(), rows - 1);
  EXPECT_EQ(Db(QStringLiteral("SELECT COUNT(*) FROM MOCTJ") + Where(key)), QStringLiteral("0"));
  EXPECT_EQ(form->EditState(), esBrowse);
}

TEST_F(BaseForm, ARefusedOpenIsReportedAndKeepsTheRows) {
  TfrmBaseProbe* form = OpenForm();
  const int rows = form->Main()->RecordCount();
  // This open is accepted, and the LastCondition it records is the one the refused open must not
  // replace.
  ASSERT_TRUE(form->OpenWithCondition(form->Main(), QStringLiteral("TJ009 = '1'"), QString()));
  const QString condition = form->LastCondition;
  const int shown = form->Main()->RecordCount();
  dialogs_.Expect(kMessageKind, mrOk);
  // The server rejects the unknown column. One message is shown, and the earlier rows and
  // condition stay.
  EXPECT_FALSE(form->OpenWithCondition(form->Main(), QStringLiteral("NO_SUCH_COLUMN = 1"), QString()));
  EXPECT_EQ(dialogs_.Records().size(), 1) << "the refusal is shown";
  EXPECT_EQ(form->Main()->RecordCount(), shown) << "the rows stay";
  EXPECT_EQ(form->LastCondition, condition) << "the condition in force is the last accepted one";
  EXPECT_LE(shown, rows);
}

TEST_F(BaseForm, AddingWhenTheServerIsLostStaysInBrowseAndTheFormCanClose) {
  TfrmBaseProbe* form = OpenForm();
  const int rows = form->Main()->RecordCount();
  // Dropping the connection and clearing AppServer makes the F5 add fail. Two OKs are scripted,
  // but the test only requires at least one message.
  form->BaseModule()->MIDAS->SetConnected(false);
  form->BaseModule()->AppServer = QVariant();
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  form->edTJ007->setFocus();
  Key(Qt::Key_F5);
  EXPECT_GE(dialogs_.Records().size(), 1) << "the failure is shown";
  // After the failure the form is still in browse, with no inserted row and no change to the count
  // or the state word.
  EXPECT_EQ(form->EditState(), esBrowse);
  EXPECT_NE(form->Main()->State(), dsInsert);
  EXPECT_EQ(form->Main()->RecordCount(), rows);
  EXPECT_EQ(Panel(0), QStringLiteral("浏览"));
  dialogs_.Clear();
  form->Close();
  EXPECT_FALSE(form->isVisible()) << "nothing pending keeps the form open";
}

TEST_F(BaseForm, ARefusedSaveKeepsTheFlagSoOneChangeCountsOnce) {
  TfrmBaseProbe* form = OpenForm();
  const QString key = CurrentKey();
  const int flag = Scalar(QStringLiteral("SELECT FLAG FROM MOCTJ") + Where(key)).toInt();
  // The trigger aborts any update that sets TJ007 to '拒收', so the apply in DoSave is refused.
  Scalar(QStringLiteral("CREATE TRIGGER refuse_text BEFORE UPDATE ON MOCTJ WHEN NEW.TJ007 = '拒收' "
                        "BEGIN SELECT RAISE(ABORT, 'text refused'); END"));
  ModifyTJ007(QStringLiteral("拒收"));
  // The probe's DoSave posts the record, the refused apply sets ChangeFlag, and the form stays in
  // modify state with FLAG unchanged.
  EXPECT_FALSE(form->DoSave());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT FLAG FROM MOCTJ") + Where(key)).toInt(), flag);
  EXPECT_EQ(form->EditState(), esModify);
  // The user corrects the text and saves again: one change, one step.
  form->Main()->Edit();
  form->Main()->FieldByName(QStringLiteral("TJ007"))->SetAsString(QStringLiteral("改正"));
  EXPECT_TRUE(form->DoSave());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT FLAG FROM MOCTJ") + Where(key)).toInt(), flag + 1);
  EXPECT_EQ(Db(QStringLiteral("SELECT TJ007 FROM MOCTJ") + Where(key)), QStringLiteral("改正"));
}

TEST_F(BaseForm, AfterAFailedSaveInModifyStateRefusingTheDiscardStillCancels) {
  TfrmBaseProbe* form = OpenForm();
  const QString key = CurrentKey();
  const QString stored = Db(QStringLiteral("SELECT TJ007 FROM MOCTJ") + Where(key));
  Scalar(QStringLiteral("CREATE TRIGGER refuse_text BEFORE UPDATE ON MOCTJ WHEN NEW.TJ007 = '拒收' "
                        "BEGIN SELECT RAISE(ABORT, 'text refused'); END"));
  ModifyTJ007(QStringLiteral("拒收"));
  ASSERT_FALSE(form->DoSave());
  // ChangeFlag is set by the refused apply in the probe's DoSave.
  ASSERT_TRUE(form->ChangeFlag);
  dialogs_.Clear();
  // Cancel is the answer to the question Escape asks. The test expects the failed change to be
  // cancelled even so.
  dialogs_.Expect(kMessageKind, mrCancel);
  form->edTJ007->setFocus();
  Key(Qt::Key_Escape);
  EXPECT_EQ(dialogs_.Records().size(), 1) << "the question is asked";
  EXPECT_EQ(form->EditState(), esBrowse) << "and the failed change is cancelled anyway";
  EXPECT_EQ(form->Main()->ChangeCount(), 0);
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("TJ007"))->AsString(), stored);
}

// A query form as far as the entry form sees it.
class TQueryStub : public QObject, public IQueryForm {
public:
  QString Where, OrderBy;
  QString GetLastWhere() const override { return Where; }
  QString LastOrderBy() const override { return OrderBy; }
  QObject* QueryObject() override { return this; }
};

TEST_F(BaseForm, TheQueryCommandAndTheQueryFormsCondition) {
  TfrmBaseProbe* form = OpenForm();
  Key(Qt::Key_F6);
  EXPECT_EQ(form->Queries, 1);
  // Without a query form ApplyQuery says so instead of crashing.
  EXPECT_THROW(form->ApplyQuery(), EInvalidOperation);

  auto* query = new TQueryStub;
  // The QPointer becomes null once the stub is destroyed, which shows whether Close freed it.
  QPointer<QObject> alive(query);
  query->Where = QStringLiteral("TJ009 = '1'");
  form->QueryForm = query;
  // With ownership handed over, Close must delete the stub and clear QueryForm.
  form->OwnsQueryForm = true;
  form->ApplyQuery();
  // ApplyQuery reopens the main dataset with the stub's WHERE and records it as LastCondition.
  EXPECT_EQ(form->LastCondition, query->Where);
  EXPECT_EQ(form->Main()->RecordCount(), Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ WHERE TJ009 = '1'")).toInt());
  form->Close();
  EXPECT_TRUE(alive.isNull()) << "the form frees the query form it owns when it closes";
  EXPECT_EQ(form->QueryForm, nullptr);
}


// --- field access, required fields, lookups ---------------------------------------

TEST_F(BaseForm, TheRightsOnTheGovernedFieldListsDecideTheirAccess) {
  struct TCase {
    const char* user;
    bool aReadOnly, aHidden, bReadOnly, bHidden;
  };
  // FRM01: character 7 "Y" (full), character 8 "R" (read-only);
  // FRM04: character 7 "R", character 8 "N" (hidden).
  const TCase cases[] = {{"FRM01", false, false, true, false}, {"FRM04", true, false, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.user);
    QLineEdit* edTJ008 = nullptr;
    // The lists and bindings are set before InitForm applies the rights. edTJ007 is bound as
    // "tj007" to show that matching ignores case, and list B has spaces around TJ008 plus a second
    // entry for cdsNone.
    TfrmBaseProbe* form = OpenForm(QLatin1String(c.user), [&](TfrmBaseProbe* f) {
      f->RightFieldsA = QStringLiteral("cdsMain:TJ007");
      f->RightFieldsB = QStringLiteral("cdsMain: TJ008 ;cdsNone:TJ001");
      f->edTJ007->setProperty("DataField", QStringLiteral("tj007"));
      edTJ008 = new QLineEdit(f);
      edTJ008->setObjectName(QStringLiteral("edTJ008"));
      edTJ008->setProperty("DataField", QStringLiteral("TJ008"));
    });
    TField* a = form->Main()->FieldByName(QStringLiteral("TJ007"));
    TField* b = form->Main()->FieldByName(QStringLiteral("TJ008"));
    EXPECT_EQ(a->ReadOnly(), c.aReadOnly);
    EXPECT_EQ(form->edTJ007->isReadOnly(), c.aReadOnly) << "the control bound by name, case ignored";
    EXPECT_EQ(!a->Visible(), c.aHidden);
    EXPECT_EQ(b->ReadOnly(), c.bReadOnly);
    EXPECT_EQ(edTJ008->isReadOnly(), c.bReadOnly);
    EXPECT_EQ(!b->Visible(), c.bHidden);
    EXPECT_EQ(!edTJ008->isEnabled(), c.bHidden);
    // A hidden field's control is also disabled, and its DataField is cleared.
    EXPECT_EQ(edTJ008->property("DataField").toString().isEmpty(), c.bHidden) << "a hidden field's control is unbound";
  }
}

TEST_F(BaseForm, AnEmptyRequiredFieldIsNamedAndItsControlFocusedOnItsPage) {
  QTabWidget* pages = nullptr;
  QLineEdit* edTJ005 = nullptr;
  // The required control sits on the second page while the first page is current, so the check has
  // to switch pages.
  TfrmBaseProbe* form = OpenForm(QStringLiteral("FRM01"), [&](TfrmBaseProbe* f) {
    pages = new QTabWidget(f);
    pages->setGeometry(10, 60, 400, 150);
    pages->addTab(new QWidget, QStringLiteral("一"));
    auto* second = new QWidget;
    pages->addTab(second, QStringLiteral("二"));
    edTJ005 = new QLineEdit(second);
    edTJ005->setObjectName(QStringLiteral("edTJ005"));
    edTJ005->setProperty("DataField", QStringLiteral("TJ005"));
  });
  // Bound after InitForm, since dsMain belongs to the data module that only exists once the form
  // has been created.
  edTJ005->setProperty("DataSource", QVariant::fromValue<QObject*>(form->BaseModule()->dsMain));
  form->RequiredFields = QStringLiteral("cdsMain:TJ005");
  // In browse state CheckRequired returns true without looking at the fields.
  EXPECT_TRUE(form->CheckRequired(form->Main())) << "browse state checks nothing";
  ASSERT_TRUE(form->DoModify());
  form->Main()->FieldByName(QStringLiteral("TJ005"))->SetAsString(QString());
  dialogs_.Expect(kMessageKind, mrOk);
  // The empty TJ005 is reported with its display label as an error. The second page is shown, and
  // the control gets the focus.
  EXPECT_FALSE(form->CheckRequired(form->Main()));
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
  EXPECT_TRUE(dialogs_.Last().Text().contains(form->Main()->FieldByName(QStringLiteral("TJ005"))->DisplayLabel()));
  EXPECT_EQ(pages->currentIndex(), 1) << "the page holding the control is shown";
  EXPECT_EQ(QApplication::focusWidget(), edTJ005);
  // Once the field has a value the same check passes.
  form->Main()->FieldByName(QStringLiteral("TJ005"))->SetAsString(QStringLiteral("20260101"));
  EXPECT_TRUE(form->CheckRequired(form->Main()));
}

TEST_F(BaseForm, F2OnAReadOnlyControlOpensNothing) {
  TfrmBaseProbe* form = OpenForm();
  form->edTJ007->setFocus();
  // On an editable control the base lets F2 through and the probe records a lookup. On a read-only
  // control the base clears the key, so nothing is recorded and no dialog appears.
  Key(Qt::Key_F2);
  EXPECT_EQ(form->LookupsOpened.size(), 1);
  form->edTJ007->setReadOnly(true);
  Key(Qt::Key_F2);
  EXPECT_EQ(form->LookupsOpened.size(), 1);
  EXPECT_TRUE(dialogs_.Records().isEmpty());
}


// --- quick locate -----------------------------------------------------------------

TEST_F(BaseForm, QuickLocateSearchesTheFocusedGridWithFetchingOnScrollOff) {
  TfrmBaseProbe* form = OpenForm();
  // The grid is added after the form opens and is bound to dsMain. Its current cell is put in
  // column TJ003, which the search dialog should preselect.
  auto* grid = new TFDBGrid(form);
  grid->setObjectName(QStringLiteral("grdMain"));
  grid->setGeometry(10, 60, 600, 150);
  grid->SetDataSource(form->BaseModule()->dsMain);
  grid->show();
  const int column = grid->GridModel()->ColumnOf(QStringLiteral("TJ003"));
  ASSERT_GE(column, 0);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, column));
  // The sought value is TJ003 of the last row, so the search has to move the cursor from the first
  // row.
  form->Main()->Last();
  const QString wanted = form->Main()->FieldByName(QStringLiteral("TJ003"))->AsString();
  form->Main()->First();

  bool fetchWhileShown = true;
  QString preselected;
  QStringList messages;
  // The handler runs while the dialog is open: it samples FetchOnScroll and the preselected field,
  // then searches a blank value, an absent value and the wanted value.
  dialogs_.Expect(QStringLiteral("TfrmSearchDlg"), [&](TDialogRecord& r) -> TModalResult {
    auto* dlg = qobject_cast<TfrmSearchDlg*>(r.Form);
    if (!dlg) return mrCancel;
    dlg->show();
    fetchWhileShown = form->BaseModule()->FetchOnScroll;
    preselected = dlg->FieldNames.value(dlg->cbbFields->currentIndex());
    dlg->cbbText->setEditText(QString());
    dlg->btnNext->click();  // blank: refused with the form's message
    dlg->cbbText->setEditText(QStringLiteral("没有这个"));
    dlg->btnNext->click();  // not found
    dlg->cbbText->setEditText(wanted);
    dlg->btnNext->click();  // found
    dlg->hide();
    return mrCancel;
  });
  // The two OKs answer the blank-value error and the not-found message. Record 0 is the search
  // dialog itself, record 1 the error and record 2 the not-found message.
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(dialogs_.Records().size(), 3);
  EXPECT_FALSE(fetchWhileShown) << "no packet is fetched while the dialog scrolls";
  EXPECT_TRUE(form->BaseModule()->FetchOnScroll) << "and fetching comes back afterwards";
  EXPECT_EQ(preselected, QStringLiteral("TJ003")) << "the grid's column is preselected";
  EXPECT_EQ(dialogs_.Records().at(1).Message.DlgType, mtError);
  EXPECT_TRUE(dialogs_.Records().at(2).Text().contains(QStringLiteral("没有这个"))) << dialogs_.Records().at(2).Text().toStdString();
  EXPECT_EQ(form->Main()->FieldByName(QStringLiteral("TJ003"))->AsString(), wanted);
}


// --- the customisation document ---------------------------------------------------

TEST_F(BaseForm, TheCompanysSettingsApplyWhenShownAndMarkRequiredFields) {
  struct TCase {
    const char* name;
    QString document;
    QString required;
    int left;
  };
  // The first document moves edTJ007 to 222, and its Required -1 adds TJ007 to cdsMain's group. An
  // unreadable document or no document leaves the constructor's left of 100 and the required list
  // unchanged.
  const TCase cases[] = {
      {"settings move a control and mark it required",
       QStringLiteral("<?xml version=\"1.0\"?><MT_User CompanyID=\"DEMO\" ProgID=\"RTNI01\"><Components>"
                      "<Component ID=\"edTJ007\"><Left>222</Left><Required>-1</Required></Component>"
                      "</Components></MT_User>"),
       QStringLiteral("cdsMain:TJ005,TJ007"), 222},
      {"a document that cannot be read changes nothing", QStringLiteral("<MT_User><Components>"),
       QStringLiteral("cdsMain:TJ005"), 100},
      {"no document at all", QString(), QStringLiteral("cdsMain:TJ005"), 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Any earlier ADMFM row for RTNI01 is removed, so each case sees only its own document.
    Scalar(QStringLiteral("DELETE FROM ADMFM WHERE FM002 = 'RTNI01'"));
    if (!c.document.isNull())
      Scalar(QStringLiteral("INSERT INTO ADMFM (FM001, FM002, FM003) VALUES ('DEMO', 'RTNI01', '%1')").arg(c.document));
    // RequiredFields is set before InitForm, so the document's required marks are merged into it.
    TfrmBaseProbe* form = OpenForm(QStringLiteral("FRM01"), [](TfrmBaseProbe* f) {
      f->RequiredFields = QStringLiteral("cdsMain:TJ005");
    });
    EXPECT_EQ(form->RequiredFields, c.required);
    EXPECT_EQ(form->edTJ007->x(), c.left);
  }
}


TEST_F(BaseForm, UserSettingsAreReadFromTheServerWithTheirDefaults) {
  TfrmBaseProbe* form = OpenForm();
  EXPECT_TRUE(form->KeepOnAdd);
  EXPECT_TRUE(form->FocusPageOne);
  const auto set = [&](const QString& key, const QString& value) {
    EXPECT_TRUE(form->Brokers
                    ->GetCounter(QStringLiteral("SetUserDefine"), QVariantList{QStringLiteral("DEMO"), QStringLiteral("FRM01"),
                                                                              QStringLiteral("RTNI01"), key, value})
                    .toBool());
  };
  struct TCase {
    const char* value;  // null: not set
    bool defaultValue, expected;
  };
  // An unset key returns the default. A set value reads true only when it is exactly "True", so
  // "true" and "" both give false.
  const TCase cases[] = {{nullptr, true, true},   {nullptr, false, false}, {"True", false, true},
                         {"False", true, false},  {"true", true, false},   {"", true, false}};
  int n = 0;
  for (const TCase& c : cases) {
    // A new key per case keeps earlier values from leaking into later cases.
    const QString key = QStringLiteral("Probe%1").arg(++n);
    SCOPED_TRACE(key.toStdString());
    if (c.value) set(QStringLiteral("TestSettings/") + key, QLatin1String(c.value));
    EXPECT_EQ(form->GetUserSetting(QStringLiteral("TestSettings"), key, c.defaultValue), c.expected);
  }
  set(QStringLiteral("InputSettings002/IsKeepOnAdd"), QStringLiteral("False"));
  // KeepOnAdd is read at InitForm, so only the reopened form sees False. OpenForm replaces form_,
  // and FocusPageOne is checked on the new form.
  EXPECT_FALSE(OpenForm()->KeepOnAdd) << "read when the form is initialised";
  EXPECT_TRUE(form_->FocusPageOne);
}


TEST_F(BaseForm, SavedGridViewsComeBackWhenTheFormIsShownAgain) {
  TfrmBaseProbe* form = OpenForm();
  TField* field = form->Main()->FieldByName(QStringLiteral("TJ007"));
  // The TJ007 column is widened by 7. NG->Click saves the grid view to the user's .ugs file, and a
  // newly opened form must come back with that width.
  const int width = field->DisplayWidth() + 7;
  field->SetDisplayWidth(width);
  EXPECT_TRUE(form->NG->Click());
  const QString file = suite_.FilePath(QStringLiteral("c_Data/FRM01/RTNI01C.ugs"));
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(OpenForm()->Main()->FieldByName(QStringLiteral("TJ007"))->DisplayWidth(), width);
}

// --- merging required fields ------------------------------------------------------

TEST(BaseFormRequired, MergeKeepsOneGroupPerDataSetAtItsLastPlace) {
  struct TCase {
    const char* start;
    const char* merged;
    const char* expected;
  };
  // Spaces and empty items are trimmed, and duplicate fields are dropped. Dataset names match
  // without regard to case, and a repeated group moves to its last place, taking the last
  // spelling. Empty field lists and empty dataset names are dropped, e.g.
  // "cdsMain:A;cdsBody:B;CDSMAIN:C" gives "cdsBody:B;CDSMAIN:A,C".
  const TCase cases[] = {
      {"", "cdsMain:TJ001,TJ002", "cdsMain:TJ001,TJ002"},
      {"", " cdsMain: TJ001 , ,TJ001,TJ002 ", "cdsMain:TJ001,TJ002"},
      {"", "cdsMain:A;cdsBody:B;CDSMAIN:C", "cdsBody:B;CDSMAIN:A,C"},
      {"", "cdsMain:;:A;cdsBody:B", "cdsBody:B"},
      {"cdsMain:A", "cdsMain:A", "cdsMain:A"},
      {"", "cdsMain:A,B;cdsMain:B,C", "cdsMain:A,B,C"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.merged);
    // No fixture and no login: merging works on the RequiredFields string alone, so a bare form is
    // enough.
    std::unique_ptr<TfrmBaseProbe> form(CreateForm<TfrmBaseProbe>(nullptr));
    form->RequiredFields = QString::fromUtf8(c.start);
    form->MergeRequiredFields(QString::fromUtf8(c.merged));
    EXPECT_EQ(form->RequiredFields, QString::fromUtf8(c.expected));
  }
}

}  // namespace
