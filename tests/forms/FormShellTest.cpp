// The program form shell against the real in-process application server and
// work centre on the demo database: initialisation with a login (caption,
// broker context, rights the server computed), a handshake that fails, the
// function keys, the lookup protocol shared by the F2 key and the lookup
// combo, translation into English, and closing.
#include <gtest/gtest.h>

#include "FormShellSupport.h"
#include "WorkCenterFixture.h"
#include "cvpkg/InteraParam.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "language/CodeConverter.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/LookupRequest.h"
#include "platform/variant/Variants.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"
#include "util/TestFiles.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace vantor;
using vantor::test::TfrmShellProbe;
using vantor::test::WorkCenterTest;

namespace {

// SetUp runs each of these statements through Scalar before every FormShell test, so both users
// exist for each test. For FRM01, the MP003 to MP008 values are the
// "Y,Y,n,NYYNNNYRYNNN,YNNNNNN,NNNNNNY" that the initialisation test expects in Rights, and MP009
// is the "btnPrint=N" it expects in ExtraPower. The FRM02 row carries 'N' flags and empty rights
// fields.
const char* kShellRows[] = {
    // FRM01 holds the rights of the worked example; FRM02 may not run the program.
    "INSERT INTO ZKMMA (MA001, MA002, MA004, MA005) VALUES ('FRM01', '表单测试', 'G01', 'Y'), "
    "('FRM02', '无权测试', 'G01', 'Y')",
    "INSERT INTO ADMMP (MP001, MP002, MP003, MP004, MP005, MP006, MP007, MP008, MP009) VALUES "
    "('FRM01', 'RTNI01', 'Y', 'Y', 'n', 'NYYNNNYRYNNN', 'YNNNNNN', 'NNNNNNY', 'btnPrint=N'), "
    "('FRM02', 'RTNI01', 'N', 'N', 'N', '', '', '', '')",
};

// Tests RightBit(e) for every element from 0 to 63 in ascending order, so the result can be
// compared directly with a sorted QList. Elements at 64 or above are never reported.
QList<int> Elements(TRightSet set) {
  QList<int> out;
  for (int e = 0; e < 64; ++e)
    if (set & RightBit(e)) out.append(e);
  return out;
}

// Inclusive on both ends: Range(0, 14) yields 15 values. When first exceeds last, the list is
// empty.
QList<int> Range(int first, int last) {
  QList<int> out;
  for (int e = first; e <= last; ++e) out.append(e);
  return out;
}

// Adds to the work-centre fixture the form under test, the manager it talks to, and a scripted
// dialog host. Tests check the host's records to prove that no unexpected dialog was shown.
class FormShell : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    for (const char* sql : kShellRows) Scalar(QString::fromUtf8(sql));
  }
  void TearDown() override {
    // The form goes first so that it and its data module are destroyed while the base fixture's
    // server and database still exist.
    form_.reset();
    WorkCenterTest::TearDown();
  }

  // reset deletes any form a test built before. The module file name is what the program code
  // comes from: the names test maps RTNI01C.so to RTNI01, the ProgramID the initialisation test
  // expects.
  TfrmShellProbe* NewForm() {
    form_.reset(CreateForm<TfrmShellProbe>(nullptr));
    form_->SetModuleFileName(suite_.FilePath(QStringLiteral("C_PKG/RTNI01C.so")));
    return form_.get();
  }
  // A form initialised with the login of user, as the controller does it.
  TfrmShellProbe* OpenForm(const QString& user = QStringLiteral("FRM01")) {
    TfrmShellProbe* form = NewForm();
    manager_ = Manager(user);
    form->Brokers->WorkCenter = VarFromDispatch(manager_);
    form->InitForm(Login(user));
    return form;
  }
  // The five elements are read as user, ConfigDatabase, a second database entry, HostWindow and
  // ExtraLoginValue, as the initialisation test checks. One test drops the fifth element on
  // purpose.
  static QVariantList Login(const QString& user) {
    return {user, QStringLiteral("DEMO"), QStringLiteral("DEMO"), 4711, QStringLiteral("extra")};
  }

  TScriptedDialogHost dialogs_;
  QSharedPointer<TWorkCenterManager> manager_;
  std::unique_ptr<TfrmShellProbe> form_;
};

// --- initialisation ------------------------------------------------------------

TEST_F(FormShell, InitFormTakesTheLoginTheProgramRowAndTheRightsTheServerComputed) {
  TfrmShellProbe* form = OpenForm();
  EXPECT_EQ(form->Brokers->ProgramID, "RTNI01");
  EXPECT_EQ(form->Brokers->UserID, "FRM01");
  EXPECT_EQ(form->ConfigDatabase, "DEMO");
  EXPECT_EQ(form->HostWindow, 4711);
  EXPECT_EQ(form->ExtraLoginValue.toString(), "extra");
  // The caption is the program name stored in ADMMB followed by the company suffix. The name must
  // be non-empty for the comparison to mean anything.
  const QString programName = Scalar(QStringLiteral("SELECT MB002 FROM ADMMB WHERE MB001 = 'RTNI01'")).toString();
  ASSERT_FALSE(programName.isEmpty());
  EXPECT_EQ(form->Caption(), programName + QStringLiteral("[示范公司]"));
  // DateKind 1 reaches both the form and its data module.
  EXPECT_EQ(form->DateKind, 1);
  EXPECT_EQ(form->DataModule->DateFormatKind, 1u);
  EXPECT_EQ(form->Brokers->UserGroup, "G01");
  EXPECT_EQ(form->ExtraPower, "btnPrint=N");
  EXPECT_TRUE(form->GroupList.contains(QStringLiteral("G01")));
  EXPECT_TRUE(form->DataModule->MIDAS->Connected());
  // Y,Y,n,NYYNNNYRYNNN,YNNNNNN,NNNNNNY as the server sent it.
  const QList<int> expected = Range(0, 14) + QList<int>{30, 32, 35, 36, 37, 38, 39, 46, 59};
  EXPECT_EQ(Elements(form->Rights), expected);
  EXPECT_FALSE(form->isVisible()) << "the controller shows the window, not InitForm";
  // A successful initialisation shows no dialog at all.
  EXPECT_TRUE(dialogs_.Records().isEmpty());
}

// Three ways for the handshake to fail: the server refuses the user, the user is unknown, or the
// server cannot be reached. Each must throw an Exception with a message and must drop elements 36,
// 38 and 39, which the failure message calls add, modify or delete.
TEST_F(FormShell, AFailedHandshakeFailsInitFormWithTheReasonAndLeavesNoCommandRights) {
  struct TCase {
    const char* name;
    QString user;
    QString ini;  // empty: the suite's own
  };
  const TCase cases[] = {
      {"a user the server refuses", QStringLiteral("FRM02"), QString()},
      {"an unknown user", QStringLiteral("NOBODY"), QString()},
      {"a server that cannot be reached", QStringLiteral("FRM01"),
       QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=936\nDBCodePage=936\n"
                      "[Server Information]\nComputerName=127.0.0.2\nServerPort=1\n")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.ini.isEmpty()) suite_.WriteFile(QStringLiteral("VantorC.ini"), c.ini.toUtf8());
    TfrmShellProbe* form = NewForm();
    manager_ = Manager(QStringLiteral("FRM01"));
    form->Brokers->WorkCenter = VarFromDispatch(manager_);
    QString reason;
    try {
      form->InitForm(Login(c.user));
    } catch (const Exception& e) {
      reason = e.Message();
    }
    // An empty reason means either that nothing was thrown or that the exception carried no
    // message; both count as failure.
    EXPECT_FALSE(reason.isEmpty()) << "InitForm must fail";
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->HasRight(36) || form->HasRight(38) || form->HasRight(39))
        << "add, modify or delete survived: " << reason.toStdString();
    // Restores the default ini after every case, so the next case and later tests start from the
    // suite's own settings.
    suite_.WriteFile(QStringLiteral("VantorC.ini"), vantor::test::TTempSuite::DefaultClientIni().toUtf8());
  }
}

// A data module whose server answers the handshake with a refusal instead of
// raising.
class TRefusingModule : public TdmRadical {
public:
  using TdmRadical::TdmRadical;
  // Answers the handshake with false instead of throwing. This tests the path where InitForm
  // itself must turn a refusal into an exception.
  bool ConnectServer() override { return false; }
};

TEST_F(FormShell, AHandshakeAnsweredFalseFailsInitFormToo) {
  TfrmShellProbe* form = NewForm();
  // The module made by NewForm is deleted and replaced before InitForm runs, so the handshake goes
  // through the refusing module.
  delete form->DataModule;
  form->DataModule = new TRefusingModule(form, form);
  manager_ = Manager(QStringLiteral("FRM01"));
  form->Brokers->WorkCenter = VarFromDispatch(manager_);
  try {
    form->InitForm(Login(QStringLiteral("FRM01")));
    ADD_FAILURE() << "InitForm must fail";
  } catch (const Exception& e) {
    // The message must contain both the word "refused" and the user id FRM01.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("refused"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FRM01"))) << e.Message().toStdString();
  }
  // After a refused handshake exactly elements 15..29 remain, the same set that empty power data
  // leaves.
  EXPECT_EQ(Elements(form->Rights), Range(15, 29));
}

// A four-element login is reported as an error dialog but InitForm still returns true. The form
// then closes itself through a posted request, not synchronously.
TEST_F(FormShell, ALoginArrayWithoutItsFifthElementIsReportedAndTheFormAsksToClose) {
  TfrmShellProbe* form = NewForm();
  manager_ = Manager(QStringLiteral("FRM01"));
  form->Brokers->WorkCenter = VarFromDispatch(manager_);
  form->Show();
  // Scripts exactly one message dialog, answered with OK.
  dialogs_.Expect(kMessageKind, mrOk);
  QVariantList login = Login(QStringLiteral("FRM01"));
  login.removeLast();
  EXPECT_TRUE(form->InitForm(login)) << "initialisation goes on";
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
  // The form is shown again before the event loop runs, so it is hidden afterwards only because
  // the posted close request was delivered by processEvents.
  form->Show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isVisible()) << "the posted close request closed the form";
}

// OpenForm connects MIDAS. The lookup connection is opened here by hand, so that Close has two
// connections to drop.
TEST_F(FormShell, ClosingDisconnectsBothServerConnections) {
  TfrmShellProbe* form = OpenForm();
  ASSERT_TRUE(form->DataModule->MIDAS->Connected());
  form->DataModule->ConnectLookupServer();
  ASSERT_TRUE(form->DataModule->scLookUpData->Connected());
  form->Show();
  form->Close();
  EXPECT_FALSE(form->DataModule->MIDAS->Connected());
  EXPECT_FALSE(form->DataModule->scLookUpData->Connected());
}

// --- rights -------------------------------------------------------------------

TEST(FormShellRights, PowerDataGivesTheElementsOfItsFields) {
  // Every case is compared against 0..14 plus its extras.
  struct TCase {
    const char* power;
    QList<int> extra;  // besides 0..14
  };
  const TCase cases[] = {
      {"X,Y,n,NYYNNNYRYNNN,YNNNNNN,NNNNNNY", {30, 32, 35, 36, 37, 38, 39, 46, 59}},
      {"Y,y,y,NNNNNNRY", {30, 31, 33, 34, 37}},
      // Lower-case letters do not count inside the command fields.
      {"Y,N,N,nyyyyyyyyyyy,yyyyyyy,yyyyyyy", {37}},
      {"Y,N,N,NNNNNNNNNYYY,NYYNNNN,NNNNYYN", {37, 43, 44, 45, 47, 48, 57, 58}},
      // Missing fields and characters grant nothing.
      {"Y", {37}},
      {"Y,Y,Y,NYY", {30, 31, 37, 38, 39}},
  };
  TScriptedDialogHost dialogs;
  std::unique_ptr<TfrmRadical> form(CreateForm<TfrmRadical>(nullptr));
  // All cases share one form. The short cases following longer ones therefore also show that each
  // ParseRights call replaces the earlier set rather than adding to it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.power);
    form->ParseRights(QString::fromLatin1(c.power), QStringLiteral("'G01'"), QStringLiteral("btnAdd=N"));
    QList<int> expected = Range(0, 14) + c.extra;
    // Sorting keeps the expectation comparable with Elements' ascending order, whatever order the
    // extras are listed in.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Elements(form->Rights), expected);
  }
  // GroupList and ExtraPower keep the text they were given, quotes included.
  EXPECT_EQ(form->GroupList, "'G01'");
  EXPECT_EQ(form->ExtraPower, "btnAdd=N");
  EXPECT_TRUE(dialogs.Records().isEmpty());
}

// A new form starts with every command, element 36 included. Empty power data then brings one
// dialog and leaves only 15..29.
TEST(FormShellRights, EmptyPowerDataIsReportedAndGrantsNoCommand) {
  TScriptedDialogHost dialogs;
  std::unique_ptr<TfrmRadical> form(CreateForm<TfrmRadical>(nullptr));
  ASSERT_TRUE(form->HasRight(36)) << "a new form holds every command";
  dialogs.Expect(kMessageKind, mrOk);
  form->ParseRights(QString(), QString(), QString());
  EXPECT_EQ(Elements(form->Rights), Range(15, 29));
  EXPECT_EQ(dialogs.Records().size(), 1);
}

// --- program code and help ------------------------------------------------------

TEST(FormShellNames, ProgramCodeAndHelpPrefixOfModuleFileNames) {
  // Traced through the table: the code is upper-cased ("rtni01c.dll" gives RTNI01) and a letter
  // after the digits is dropped (COPA03X gives COPA03). A name without a trailing letter keeps all
  // of it (INVM07). No digits gives an empty code. Where a help prefix exists, its last two
  // characters are the code's two digits (1412 for PURQ12); ACTB01 and AB1 get none.
  struct TCase {
    const char* file;
    const char* code;
    const char* help;
  };
  const TCase cases[] = {
      {"/suite/C_PKG/RTNI01C.so", "RTNI01", "1101"},
      {"rtni01c.dll", "RTNI01", "1101"},
      {"/x/PURQ12C.so", "PURQ12", "1412"},
      {"/x/COPA03X.so", "COPA03", "6403"},
      {"/x/INVM07.so", "INVM07", "8407"},
      {"/x/ACTB01C.so", "ACTB01", ""},
      {"/x/nodigits.so", "", ""},
      {"/x/AB1.so", "AB1", ""},
      {"", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const QString code = TfrmRadical::ProgramCodeOf(QString::fromLatin1(c.file));
    EXPECT_EQ(code, QLatin1String(c.code));
    EXPECT_EQ(TfrmRadical::HelpPrefix(code), QLatin1String(c.help));
  }
}

// A .so module is hosted, while an .EXE or the running application's own path is not. An empty
// module name counts as hosted and stays empty.
TEST(FormShellNames, AModuleIsHostedUnlessItIsTheExecutableOrTheStandAloneLauncherStartedIt) {
  TScriptedDialogHost dialogs;
  std::unique_ptr<TfrmRadical> form(CreateForm<TfrmRadical>(nullptr));
  struct TCase {
    QString module;
    bool hosted;
  };
  const TCase cases[] = {
      {QStringLiteral("/suite/C_PKG/RTNI01C.so"), true},
      {QStringLiteral("C:/CORVANE/RTNI01.EXE"), false},
      {QCoreApplication::applicationFilePath(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.module.toStdString());
    form->SetModuleFileName(c.module);
    EXPECT_EQ(form->IsHosted(), c.hosted);
  }
  form->SetModuleFileName(QString());
  EXPECT_TRUE(form->IsHosted()) << "a test executable hosts the module";
  EXPECT_TRUE(form->ModuleFileName.isEmpty());
  // With VANTOR_STANDALONE set for the rest of the test, the same empty name is no longer hosted,
  // and ModuleFileName becomes the application's path.
  TScopedEnv standAlone("VANTOR_STANDALONE", "1");
  EXPECT_FALSE(form->IsHosted());
  EXPECT_EQ(form->ModuleFileName, QCoreApplication::applicationFilePath());
}

// --- keys ---------------------------------------------------------------------

class FormShellKeys : public ::testing::Test {
protected:
  // No work centre and no InitForm here: only key routing is tested. The grid is named dbgMain and
  // the form is made active, so QTest key clicks reach the focused widget.
  void SetUp() override {
    form_.reset(CreateForm<TfrmShellProbe>(nullptr));
    grid_ = new QTableWidget(3, 2, form_.get());
    grid_->setObjectName(QStringLiteral("dbgMain"));
    grid_->setGeometry(10, 80, 300, 100);
    form_->resize(360, 200);
    form_->Show();
    QApplication::setActiveWindow(form_.get());
  }
  TScriptedDialogHost dialogs_;
  std::unique_ptr<TfrmShellProbe> form_;
  QTableWidget* grid_ = nullptr;
};

// Each key must produce exactly one recorded call, carrying the Windows key code, the focused edit
// and phase 0, which means the key did not come through the combo's protocol.
TEST_F(FormShellKeys, FunctionKeysRunTheirLookupForTheFocusedControlInPhaseZero) {
  struct TCase {
    Qt::Key key;
    TKeyCode code;
  };
  const TCase cases[] = {{Qt::Key_F2, VK_F2}, {Qt::Key_F3, VK_F3}, {Qt::Key_F4, VK_F4}, {Qt::Key_F11, VK_F11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.code));
    form_->Calls.clear();
    form_->edName->setFocus();
    QTest::keyClick(form_->edName, c.key);
    ASSERT_EQ(form_->Calls.size(), 1);
    EXPECT_EQ(form_->Calls[0].Key, c.code);
    EXPECT_EQ(form_->Calls[0].Control, form_->edName);
    EXPECT_EQ(form_->Calls[0].Phase, 0);
  }
}

// editItem opens a cell editor, which becomes the focus widget inside the grid. The lookup must
// see a control inside the grid, and the base F2Lookup must not move focus out of it.
TEST_F(FormShellKeys, F2InAGridCellEditorReachesTheLookupAndTheBaseLeavesFocusAlone) {
  grid_->setFocus();
  grid_->setCurrentCell(1, 1);
  grid_->setItem(1, 1, new QTableWidgetItem(QStringLiteral("WC01")));
  grid_->editItem(grid_->item(1, 1));
  QWidget* editor = QApplication::focusWidget();
  ASSERT_TRUE(editor && IsInGrid(editor));
  QTest::keyClick(editor, Qt::Key_F2);
  ASSERT_EQ(form_->Calls.size(), 1);
  EXPECT_TRUE(IsInGrid(form_->Calls[0].Control));
  EXPECT_TRUE(IsInGrid(QApplication::focusWidget())) << "focus stays in the grid";
}

// Return moves focus from edCode to the next edit, edName. Inside the grid it does not move focus.
TEST_F(FormShellKeys, EnterMovesToTheNextControlOutsideGridsOnly) {
  form_->edCode->setFocus();
  QTest::keyClick(form_->edCode, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form_->edName);
  grid_->setFocus();
  QTest::keyClick(grid_, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), grid_) << "a grid keeps Enter for itself";
}

// Posted requests are delivered by processEvents. Each message must run only the lookup of its own
// key, with the control named in the request rather than the focused one.
TEST_F(FormShellKeys, LookupMessagesRunTheLookupOfTheirKeyForTheControlTheyName) {
  struct TCase {
    int message;
    TKeyCode code;
  };
  const TCase cases[] = {{WM_LOOKUP_F2, VK_F2}, {WM_LOOKUP_F3, VK_F3}, {WM_LOOKUP_F4, VK_F4}, {WM_LOOKUP_F11, VK_F11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    form_->Calls.clear();
    PostLookupRequest(form_.get(), c.message, form_->edCode);
    QCoreApplication::processEvents();
    ASSERT_EQ(form_->Calls.size(), 1);
    EXPECT_EQ(form_->Calls[0].Key, c.code);
    EXPECT_EQ(form_->Calls[0].Control, form_->edCode);
  }
}

// --- the lookup protocol --------------------------------------------------------

TEST_F(FormShell, TheComboGetsTheRequestOfTheF2RoutineAndTheFormsSettingsWithoutAWindow) {
  // GetBaseClassParam runs the F2 routine in phase 1 and collects its broker request without
  // opening a window. Entries 0 and 1 are the probe's "PURMA" and "01", and entry 5 is the login's
  // DEMO database. FieldRight1 and FieldRight2 follow elements 32 and 35, both of which FRM01
  // holds. FastInput is set just before so the copy is visible. With code page 936, ProgramToUI
  // passes Chinese text through unchanged. Afterwards the phase is back at 0.
  TfrmShellProbe* form = OpenForm();
  form->FastInput = true;
  TInteraParam param;
  form->GetBaseClassParam(form->edCode, &param);
  ASSERT_EQ(form->Calls.size(), 1);
  EXPECT_EQ(form->Calls[0].Phase, 1);
  EXPECT_EQ(form->Calls[0].Control, form->edCode);
  const QVariantList request = param.OpenParams.toList();
  ASSERT_EQ(request.size(), 14);
  EXPECT_EQ(request[0].toString(), "PURMA");
  EXPECT_EQ(request[1].toString(), "01");
  EXPECT_EQ(request[5].toString(), "DEMO");
  EXPECT_EQ(param.DateKind, 1);
  EXPECT_TRUE(param.FieldRight1) << "element 32";
  EXPECT_TRUE(param.FieldRight2) << "element 35";
  EXPECT_TRUE(param.FastInput);
  EXPECT_EQ(param.Caption, form->Caption());
  EXPECT_EQ(param.UICodePage, "936");
  ASSERT_TRUE(bool(param.ProgramToUI));
  EXPECT_EQ(param.ProgramToUI(QStringLiteral("供应商")).toString(), "供应商");
  EXPECT_EQ(form->F2Phase(), 0);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << "no lookup window opened";
}

// SetReturn reruns the F2 routine in phase 2, and the routine's LookupData call answers with the
// combo's choice unchanged. Both phase and return value are cleared afterwards.
TEST_F(FormShell, TheComboHandsItsChoiceToTheF2RoutineAsTheBrokersAnswer) {
  TfrmShellProbe* form = OpenForm();
  TInteraReturn choice;
  choice.Value = QVariantList{QVariant(QVariantList{QStringLiteral("WC01"), QStringLiteral("测试供应商")})};
  form->SetReturn(form->edCode, &choice);
  ASSERT_EQ(form->Calls.size(), 1);
  EXPECT_EQ(form->Calls[0].Phase, 2);
  EXPECT_EQ(form->Calls[0].Answer, choice.Value);
  EXPECT_EQ(form->F2Phase(), 0);
  EXPECT_FALSE(form->F2ReturnValue().isValid()) << "the choice is not kept for a later key";
}

TEST_F(FormShell, AnAbortInsideTheF2RoutineLeavesNoStalePhaseOrChoice) {
  TfrmShellProbe* form = OpenForm();
  // Phase 1 aborts through GetBaseClassParam and phase 2 through SetReturn. In both, the probe
  // records the call before Abort, EAbort reaches the caller, and phase and return value are still
  // reset.
  for (int phase : {1, 2}) {
    SCOPED_TRACE(phase);
    form->Calls.clear();
    form->AbortInPhase = phase;
    TInteraParam param;
    TInteraReturn choice;
    choice.Value = QVariantList{QVariant(QVariantList{QStringLiteral("WC01")})};
    EXPECT_THROW(phase == 1 ? form->GetBaseClassParam(form->edCode, &param) : form->SetReturn(form->edCode, &choice),
                 EAbort);
    ASSERT_EQ(form->Calls.size(), 1);
    EXPECT_EQ(form->Calls[0].Phase, phase);
    EXPECT_EQ(form->F2Phase(), 0);
    EXPECT_FALSE(form->F2ReturnValue().isValid());
  }
  // The next F2 key asks the lookup service for a window again.
  form->AbortInPhase = -1;
  form->Calls.clear();
  form->Show();
  form->edCode->setFocus();
  // Scripts the next dialog to be cancelled. Exactly one dialog afterwards proves the F2 key asked
  // for a lookup window again instead of reusing a stale choice.
  dialogs_.Answer(mrCancel);
  QTest::keyClick(form->edCode, Qt::Key_F2);
  ASSERT_EQ(form->Calls.size(), 1);
  EXPECT_EQ(form->Calls[0].Phase, 0);
  EXPECT_EQ(dialogs_.Records().size(), 1) << "the lookup window was asked for";
}

// --- translation ----------------------------------------------------------------

// With an English interface the form takes its level's package first and
// the program's own last, so the program's word wins where both speak.
TEST_F(FormShell, InitFormTranslatesTheFormIntoEnglishAncestorsFirst) {
  // English interface with UI code page 437. The database code page stays 936.
  suite_.WriteFile(QStringLiteral("VantorC.ini"),
                   QStringLiteral("[Client Components]\nLangType=ENG\n[CodePage]\nUICodePage=437\nDBCodePage=936\n"
                                  "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n")
                       .toUtf8());
  // Both packages name lblCode, and only the level package names lblName. Traced: lblCode ends as
  // "Supplier code" from the program's package, and lblName gets "Name" because only the level
  // package has it.
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TfrmRadical.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TfrmRadical>"
                   "<lblCode Caption=\"Code (shell)\"/><lblName Caption=\"Name\"/></TfrmRadical>\n");
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TfrmShellProbe.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TfrmShellProbe>"
                   "<lblCode Caption=\"Supplier code\"/></TfrmShellProbe>\n");
  TfrmShellProbe* form = NewForm();
  auto* lblCode = new QLabel(QStringLiteral("供应商编号"), form);
  lblCode->setObjectName(QStringLiteral("lblCode"));
  lblCode->setGeometry(10, 20, 88, 22);
  auto* lblName = new QLabel(QStringLiteral("供应商简称"), form);
  lblName->setObjectName(QStringLiteral("lblName"));
  lblName->setGeometry(10, 50, 88, 22);
  manager_ = Manager(QStringLiteral("FRM01"), QStringLiteral("ENG"));
  form->Brokers->WorkCenter = VarFromDispatch(manager_);
  // The UI code page is read from the ini before InitForm has run.
  EXPECT_EQ(form->UICodePage(), "437");
  form->InitForm(Login(QStringLiteral("FRM01")));
  EXPECT_EQ(lblCode->text(), "Supplier code");
  EXPECT_EQ(lblName->text(), "Name");
  EXPECT_FALSE(form->TranslateOnShow) << "a program form is translated once, by InitForm";

  // The window as the user sees it, when asked for (SNAPSHOT_DIR).
  const QString snapshots = qEnvironmentVariable("SNAPSHOT_DIR");
  // The snapshot is taken only when SNAPSHOT_DIR is set. Otherwise the form is never shown.
  if (!snapshots.isEmpty()) {
    form->Show();
    form->grab().save(QDir(snapshots).filePath(QStringLiteral("form-shell-eng.png")));
  }
}

// The suite's default ini keeps the Chinese interface. An English package for this very form is on
// disk, yet lblCode must keep its Chinese text.
TEST_F(FormShell, TheChineseWindowKeepsItsTexts) {
  TfrmShellProbe* form = NewForm();
  auto* lblCode = new QLabel(QStringLiteral("供应商编号"), form);
  lblCode->setObjectName(QStringLiteral("lblCode"));
  lblCode->setGeometry(10, 20, 88, 22);
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TfrmShellProbe.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TfrmShellProbe>"
                   "<lblCode Caption=\"Supplier code\"/></TfrmShellProbe>\n");
  manager_ = Manager(QStringLiteral("FRM01"));
  form->Brokers->WorkCenter = VarFromDispatch(manager_);
  form->InitForm(Login(QStringLiteral("FRM01")));
  EXPECT_EQ(lblCode->text(), "供应商编号") << "an English package must not reach a Chinese interface";
  const QString snapshots = qEnvironmentVariable("SNAPSHOT_DIR");
  if (!snapshots.isEmpty()) {
    form->Show();
    form->grab().save(QDir(snapshots).filePath(QStringLiteral("form-shell-chs.png")));
  }
}

// --- stand-alone start ----------------------------------------------------------

TEST_F(FormShell, AFailedStandAloneStartShowsTheReasonAndClosesOnTheFirstPaint) {
  // In stand-alone mode, creating the form itself logs in through the registered work-centre
  // class. The error dialog therefore appears during CreateForm.
  TScopedEnv standAlone("VANTOR_STANDALONE", "1");
  QSharedPointer<TWorkCenterManager> manager = Manager(QStringLiteral("QX"));
  // The factory captures the shared manager, so each creation returns the same object. It is
  // unregistered right after the form exists, so no later test can find it.
  RegisterOleClass(QStringLiteral("CorvaneWorkCenter.Manager"), [manager] { return TDispatchRef(manager); });
  dialogs_.Expect(kMessageKind, mrOk);
  std::unique_ptr<TfrmShellProbe> form(CreateForm<TfrmShellProbe>(nullptr));
  UnregisterOleClass(QStringLiteral("CorvaneWorkCenter.Manager"));
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_EQ(dialogs_.Last().Message.Caption, "Error!!");
  EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
  EXPECT_FALSE(dialogs_.Last().Message.Text.isEmpty());
  // Instead of closing at once, the form marks itself to close when first painted.
  EXPECT_TRUE(form->CloseOnPaint);
  EXPECT_FALSE(form->HasRight(36)) << "the refused login left no add right";
  form->Show();
  // grab() renders the form, which triggers the close-on-paint; processEvents then lets the close
  // complete.
  form->grab();  // paints the form
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
}

// --- glyphs ---------------------------------------------------------------------

TEST(FormShellGlyphs, ALookupCombosOneImageGlyphGetsItsDisabledImageOnCreation) {
  TScriptedDialogHost dialogs;
  // A bare TfrmRadical with a single lookup combo and no work centre, so creation alone is under
  // test.
  struct TfrmWithCombo : TfrmRadical {
    explicit TfrmWithCombo(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmRadical(owner, parent) {
      combo = new TQxBtnDBCombo(this);
      combo->setObjectName(QStringLiteral("cbSupplier"));
    }
    TQxBtnDBCombo* combo;
  };
  std::unique_ptr<TfrmWithCombo> form(CreateForm<TfrmWithCombo>(nullptr));
  EXPECT_EQ(form->combo->NumGlyphs(), 2);
  const QImage strip = form->combo->Glyph().toImage();
  // After creation the glyph is a strip of two square images side by side. The test compares the
  // normal half with the disabled half.
  const int h = strip.height();
  EXPECT_EQ(strip.width(), 2 * h);
  EXPECT_NE(strip.copy(0, 0, h, h), strip.copy(h, 0, h, h)) << "the disabled image differs from the normal one";
}

// --- fields filled from lookups, help --------------------------------------------

namespace fill {

// The returns of the demo database through the form's own connection,
// opened empty, with the first of them being appended.
class FormShellFill : public FormShell {
protected:
  // Uses the form's own MIDAS connection and provider pvdMain. The "1=0" request makes the open
  // return no rows, and Append leaves one new record in insert mode.
  void SetUp() override {
    FormShell::SetUp();
    form_ = OpenForm();
    returns_ = new TwwClientDataSet(form_);
    returns_->SetProviderName(QStringLiteral("pvdMain"));
    returns_->SetRemoteServer(form_->DataModule->MIDAS);
    returns_->DataRequest(QVariantList{QStringLiteral("1=0"), QString()});
    returns_->Open();
    // The rows stay on the client: only the filling is under test.
    for (TField* field : returns_->Fields()) field->SetRequired(false);
    returns_->Append();
  }
  // What the lookup combo hands back is what the broker answers.
  void Choose(const QVariantList& rows) {
    form_->F2PhaseValue = 2;
    form_->F2ReturnValueData = rows;
  }
  // Walks every record from First to Eof. It is called after Cancel, so only posted records count.
  QStringList Column(const char* name) {
    QStringList values;
    for (returns_->First(); !returns_->Eof(); returns_->Next())
      values.append(returns_->FieldByName(QLatin1String(name))->AsString());
    return values;
  }
  TfrmShellProbe* form_ = nullptr;
  TwwClientDataSet* returns_ = nullptr;
};

// Three rows give three posted records, plus a fourth record being inserted. "UDF01,UDF02" maps
// each row's values by position: A1 goes to UDF01 and 甲 to UDF02. Cancel drops the open fourth
// record before the columns are read.
TEST_F(FormShellFill, ThreeChosenRowsLeaveThreeFilledRecordsAndANewOneBeingInserted) {
  Choose({QVariantList{QStringLiteral("A1"), QStringLiteral("甲")}, QVariantList{QStringLiteral("B2"), QStringLiteral("乙")},
          QVariantList{QStringLiteral("C3"), QStringLiteral("丙")}});
  form_->FillFromLookup(returns_->FieldByName(QStringLiteral("UDF01")), QStringLiteral("UDF01,UDF02"), false, true,
                        QVariant(), QStringLiteral("01"), QStringLiteral("PURMA"));
  EXPECT_EQ(returns_->State(), dsInsert);
  EXPECT_EQ(returns_->RecordCount(), 3);
  returns_->Cancel();
  EXPECT_EQ(Column("UDF01"), (QStringList{"A1", "B2", "C3"}));
  EXPECT_EQ(Column("UDF02"), (QStringList{"甲", "乙", "丙"}));
}

// A single row is written into the current record without a post, so RecordCount stays 0. The
// unknown NOSUCH column is skipped without an error, and the focused edit shows and selects the
// first value, A1.
TEST_F(FormShellFill, OneChosenRowStaysInTheEditWithoutAPostAndColumnsWithoutAFieldAreSkipped) {
  form_->Show();
  QApplication::setActiveWindow(form_);
  form_->edCode->setFocus();
  form_->edCode->setText(QStringLiteral("A"));
  // One row: a list whose only element is the row (not the row itself).
  Choose(QVariantList{QVariant(QVariantList{QStringLiteral("A1"), QStringLiteral("甲")})});
  form_->FillFromLookup(returns_->FieldByName(QStringLiteral("UDF01")), QStringLiteral("UDF01,NOSUCH"), false, true,
                        QVariant(), QStringLiteral("01"), QStringLiteral("PURMA"));
  EXPECT_EQ(returns_->State(), dsInsert);
  EXPECT_EQ(returns_->RecordCount(), 0) << "nothing was posted";
  EXPECT_EQ(returns_->FieldByName(QStringLiteral("UDF01"))->AsString(), "A1");
  EXPECT_EQ(form_->edCode->text(), "A1") << "the focused edit shows the first value";
  EXPECT_EQ(form_->edCode->selectedText(), "A1");
}

// A stored yyyymmdd text is offered as that day; an empty or unparseable text offers today. OK
// writes the picked 2024-02-29 as "20240229", while Cancel leaves the stored text.
TEST_F(FormShellFill, PickDateOffersTheFieldsDateOrTodayAndWritesThePickedDay) {
  struct TCase {
    const char* name;
    QString stored;
    QDate offered;
    TModalResult answer;
    QString written;
  };
  const TCase cases[] = {
      {"the field's day", QStringLiteral("20240131"), QDate(2024, 1, 31), mrOk, QStringLiteral("20240229")},
      {"an empty field: today", QString(), QDate::currentDate(), mrOk, QStringLiteral("20240229")},
      {"not a day: today", QStringLiteral("2024x"), QDate::currentDate(), mrOk, QStringLiteral("20240229")},
      {"cancelled: the field keeps its text", QStringLiteral("20240131"), QDate(2024, 1, 31), mrCancel,
       QStringLiteral("20240131")},
  };
  TField* field = returns_->FieldByName(QStringLiteral("UDF03"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    field->SetAsString(c.stored);
    QDate offered;
    // The handler records the calendar's offered day, then selects 29 February and returns the
    // case's answer. Without a calendar it cancels, and offered stays invalid, so the check fails.
    dialogs_.Expect(QStringLiteral("TDatePicker"), [&](TDialogRecord& r) {
      auto* calendar = r.Form->findChild<QCalendarWidget*>();
      if (!calendar) return TModalResult(mrCancel);
      offered = calendar->selectedDate();
      calendar->setSelectedDate(QDate(2024, 2, 29));
      return c.answer;
    });
    form_->PickDate(field);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(field->AsString(), c.written);
  }
}

// The suite has no help files, so F1 ends in a message dialog. Its text names the topic: the
// prefix 1101 derived from RTNI01, followed by 0000.
TEST_F(FormShellFill, F1OpensTheHelpTopicOfTheProgramsHelpPrefix) {
  dialogs_.Expect(kMessageKind, mrOk);  // the suite has no help files
  form_->Show();
  QApplication::setActiveWindow(form_);
  form_->edCode->setFocus();
  QTest::keyClick(form_->edCode, Qt::Key_F1);
  ASSERT_EQ(dialogs_.Records().size(), 1);
  EXPECT_TRUE(dialogs_.Last().Text().contains(QStringLiteral("RTN/11010000"))) << dialogs_.Last().Text().toStdString();
}

}  // namespace fill

}  // namespace
