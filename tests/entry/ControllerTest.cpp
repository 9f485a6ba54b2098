// The controller's contract with the shell, driven with a probe form and a
// probe host object.
#include "ControllerFixture.h"

#include "entry/DLLFunc.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vantor;
using vantor::test::NoticeText;
using vantor::test::ProbeHostObject;
using vantor::test::TProbeForm;

namespace {

// kCheckFailed differs from kWorkCenterTooOld only in its final mark, so tests compare exact
// texts.
const QString kProgramTooOld = QStringLiteral("This program's version is too old, please update.");
const QString kWorkCenterTooOld = QStringLiteral("CorvaneWorkCenter version too old,please update.");
const QString kCheckFailed = QStringLiteral("CorvaneWorkCenter version too old,please update!");

// A five-element login: user, company, database, a 0 and an empty string.
const QVariantList kLogin{QStringLiteral("DS"), QStringLiteral("C01"), QStringLiteral("DEMO"), 0, QString()};

class Controller : public ::testing::Test {
protected:
  void SetUp() override {
    // The registered form class is global, so it is saved here and restored in TearDown.
    saved_ = frmRadicalClass;
    frmRadicalClass = TFormClass::Of<TProbeForm>();
    TProbeForm::NextInitResult = true;
    TProbeForm::Log = &log_;
  }
  void TearDown() override {
    ctrl_.reset();
    // Deferred deletes are delivered while the log is still set, so no form freed with deleteLater
    // survives into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TProbeForm::Log = nullptr;
    frmRadicalClass = saved_;
  }

  // A controller as the shell prepares it: host object stored, notifications
  // written into the log.
  TDLLMTCtrller& MakeController(std::optional<int> hostVersion = 8000) {
    ctrl_ = std::make_unique<TDLLMTCtrller>();
    ctrl_->HostObject = ProbeHostObject(hostVersion);
    // Each notice must come from this controller.
    ctrl_->OnNotify = [this, self = ctrl_.get()](int code, TDLLBaseController* sender) {
      EXPECT_EQ(sender, self);
      log_.append(NoticeText(code));
    };
    return *ctrl_;
  }
  // Null when the controller has no form or the form is not a probe.
  TProbeForm* Form() const { return qobject_cast<TProbeForm*>(ctrl_->Form.data()); }

  QStringList log_;
  std::unique_ptr<TDLLMTCtrller> ctrl_;

private:
  TFormClass saved_;
};

QStringList MessagesOf(const TScriptedDialogHost& dialogs) {
  QStringList texts;
  for (const TDialogRecord& r : dialogs.Records())
    if (r.Kind == kMessageKind) texts << r.Text();
  return texts;
}

}  // namespace

// --- the export ---------------------------------------------------------------

TEST(GetController, MakesANewControllerOfTheRegisteredClassEachCall) {
  std::unique_ptr<TDLLBaseController> a(GetController());
  std::unique_ptr<TDLLBaseController> b(GetController());
  ASSERT_NE(dynamic_cast<TDLLMTCtrller*>(a.get()), nullptr);
  EXPECT_NE(a.get(), b.get());
  // A new controller starts with no form.
  EXPECT_TRUE(a->IsFormFreed());
}

TEST(GetController, RefusesWithoutAControllerClass) {
  const TControllerClass saved = DLLControllerClass;
  DLLControllerClass = nullptr;
  try {
    delete GetController();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ZKM DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible"));
  }
  // The saved class is restored on both the exception path and the ADD_FAILURE path.
  DLLControllerClass = saved;
}

TEST_F(Controller, CreateFormRefusesWithoutAFormClass) {
  TDLLMTCtrller& ctrl = MakeController();
  frmRadicalClass = TFormClass();
  try {
    ctrl.CreateForm(kLogin);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ZKM DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible"));
  }
  EXPECT_TRUE(ctrl.IsFormFreed());
  EXPECT_TRUE(log_.isEmpty());
}

// --- the version check --------------------------------------------------------

TEST_F(Controller, OnlyAHostAnsweringTheBuiltVersionPasses) {
  // calls is how often DependencyVersion was asked. An exact 8000 is asked twice and passes. 7999
  // is asked twice and shows two messages, and the error is the check-failed text followed by the
  // too-old text. 8001 is asked only once.
  struct Case {
    const char* name;
    std::optional<int> answer;  // none: the host lacks DependencyVersion
    bool emptyHost;
    QStringList messages;
    QString error;  // empty: CreateForm succeeds; else the exact text, or its start when it ends in "*"
    int calls;
  };
  const QList<Case> cases{
      {"exact", 8000, false, {}, {}, 2},
      {"one less", 7999, false, {kWorkCenterTooOld, kCheckFailed}, kCheckFailed + kWorkCenterTooOld, 2},
      {"one more", 8001, false, {kProgramTooOld, kCheckFailed}, kCheckFailed + kProgramTooOld, 1},
      {"no such member", std::nullopt, false, {kCheckFailed}, kCheckFailed + "*", 0},
      {"no host object", 8000, true, {kCheckFailed}, kCheckFailed + "*", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    TDLLMTCtrller& ctrl = MakeController(c.answer);
    // The pointer is taken before HostObject is emptied, and Calls is read only when the host
    // object was kept.
    auto* host = static_cast<test::TProbeHost*>(VarToDispatch(ctrl.HostObject).data());
    if (c.emptyHost) ctrl.HostObject = QVariant();
    TScriptedDialogHost dialogs;
    // One Ok is scripted for each message the case expects.
    for (qsizetype i = 0; i < c.messages.size(); ++i) dialogs.Expect(kMessageKind, mrOk);
    QString raised;
    // result starts at 1 so that a throwing call can never pass for the success value 0.
    int result = 1;
    try {
      result = ctrl.CreateForm(kLogin);
    } catch (const Exception& e) {
      raised = e.Message();
    }
    EXPECT_EQ(MessagesOf(dialogs), c.messages);
    if (!c.emptyHost) {
      EXPECT_EQ(host->Calls, c.calls);
    }
    ASSERT_NE(Form(), nullptr) << "the form stays with the controller either way";
    if (c.error.isEmpty()) {
      EXPECT_EQ(raised, QString());
      EXPECT_EQ(result, 0);
      EXPECT_EQ(log_, (QStringList{NoticeText(ncFormCreated), "form init"}));
      EXPECT_TRUE(VarIsDispatch(Form()->WorkCenter)) << "the broker gets the host object";
      EXPECT_FALSE(Form()->ModuleFileName.isEmpty());
    } else {
      // A trailing "*" means a prefix match that must be followed by more text.
      if (c.error.endsWith('*')) {
        const QString start = c.error.chopped(1);
        EXPECT_TRUE(raised.startsWith(start) && raised.size() > start.size()) << raised.toStdString();
      } else {
        EXPECT_EQ(raised, c.error);
      }
      EXPECT_TRUE(log_.isEmpty()) << "neither created notice nor initialisation: " << log_.join(", ").toStdString();
      EXPECT_FALSE(VarIsDispatch(Form()->WorkCenter));
    }
    dialogs.ExpectAllAnswered();
    // Each case frees its controller and form before the next case starts.
    ctrl_.reset();
  }
}

// --- the login array ----------------------------------------------------------

TEST_F(Controller, TheFormIsInitialisedOnlyWithUserCompanyAndDatabase) {
  // With three or more elements the form is initialised. With fewer elements, a null company, a
  // non-list or an unassigned login, CreateForm answers -1 and no init happens.
  struct Case {
    const char* name;
    QVariant login;
    bool initialised;
    int result;
  };
  const QList<Case> cases{
      {"five elements", kLogin, true, 0},
      // The form itself reports the missing fifth element and closes; the
      // controller still answers 0.
      {"four elements", QVariantList{"DS", "C01", "DEMO", 0}, true, 0},
      {"three elements", QVariantList{"DS", "C01", "DEMO"}, true, 0},
      {"no database", QVariantList{"DS", "C01"}, false, -1},
      {"user only", QVariantList{"DS"}, false, -1},
      {"empty array", QVariantList{}, false, -1},
      {"null company", QVariantList{"DS", Null(), "DEMO", 0, QString()}, false, -1},
      {"not an array", QStringLiteral("DS"), false, -1},
      {"unassigned", QVariant(), false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    TDLLMTCtrller& ctrl = MakeController();
    EXPECT_EQ(ctrl.CreateForm(c.login), c.result);
    ASSERT_NE(Form(), nullptr);
    // InitCalls holds the login exactly as it was passed in.
    EXPECT_EQ(Form()->InitCalls, c.initialised ? QVariantList{c.login} : QVariantList{});
    // Hooked either way: the shell can still show and free the form.
    EXPECT_EQ(Form()->OnShow.Name(), QStringLiteral("DoFormShow"));
    ctrl_.reset();
  }
}

TEST_F(Controller, AnInitialisationThatFailsAnswersMinusOne) {
  TProbeForm::NextInitResult = false;
  TDLLMTCtrller& ctrl = MakeController();
  // The form is kept even though CreateForm answers -1.
  EXPECT_EQ(ctrl.CreateForm(kLogin), -1);
  EXPECT_FALSE(ctrl.IsFormFreed());
}

// --- before CreateForm --------------------------------------------------------

TEST_F(Controller, EveryOperationBeforeCreateFormAnswersAsWithoutAForm) {
  TDLLMTCtrller& ctrl = MakeController();
  // No dialog is scripted, so any dialog shown before CreateForm fails the test.
  TScriptedDialogHost dialogs;  // any dialog fails the test
  struct Case {
    const char* name;
    std::function<bool()> answersAsWithoutForm;
  };
  // Each lambda checks that the out-parameter is untouched or that the call returns its no-form
  // value.
  const QList<Case> cases{
      {"GetVersion", [&] { QString v = "untouched"; ctrl.GetVersion(v); return v == "untouched"; }},
      {"GetVisible", [&] { return !ctrl.GetVisible(); }},
      {"SetVisible", [&] { ctrl.SetVisible(true); return !ctrl.GetVisible(); }},
      {"GetHandle", [&] { return ctrl.GetHandle() == 0; }},
      {"SetParams", [&] { return ctrl.SetParams(QVariantList{0, "TJ001='A'"}) == -1; }},
      {"SetRunMode", [&] { return ctrl.SetRunMode(1, 0xFF, QVariant()) == -1; }},
      {"ShowFormModal", [&] { QVariant r = "untouched"; ctrl.ShowFormModal(r); return r == QVariant("untouched"); }},
      {"FreeForm", [&] { ctrl.FreeForm(0); ctrl.FreeForm(1); return true; }},
      {"GetLoginInfo", [&] { QVariant i = "untouched"; return ctrl.GetLoginInfo(i) == -1 && i == QVariant("untouched"); }},
      {"IsFormFreed", [&] { return ctrl.IsFormFreed(); }},
  };
  // Every case is checked, rather than stopping at the first failure.
  for (const Case& c : cases) EXPECT_TRUE(c.answersAsWithoutForm()) << c.name;
  EXPECT_TRUE(log_.isEmpty()) << log_.join(", ").toStdString();
  EXPECT_TRUE(dialogs.Records().isEmpty());
}

TEST_F(Controller, AfterCreateFormTheFormAnswers) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  QString version;
  ctrl.GetVersion(version);
  EXPECT_EQ(version, QStringLiteral("880624-0.00.01"));
  // A real form has a nonzero handle.
  EXPECT_NE(ctrl.GetHandle(), 0u);
  QVariant info;
  ASSERT_EQ(ctrl.GetLoginInfo(info), 0);
  EXPECT_EQ(info.toList(), (QVariantList{"DS", "C01", "RTNI01", QStringLiteral("委外验退")}));
  ctrl.SetVisible(true);
  EXPECT_TRUE(ctrl.GetVisible());
  ctrl.SetVisible(false);
  EXPECT_FALSE(ctrl.GetVisible());
}

// --- run mode and rights ------------------------------------------------------

TEST_F(Controller, HostCodesTranslateIntoRunModes) {
  struct Case {
    int hostCode;
    int runMode;
    bool storesValue;
  };
  // Codes 1 to 5, 7 and 8 map to themselves, 10 to 9, 12 to 10 and 13 to 11. Every other code
  // gives 0, and only codes 7, 8 and 10 store the value.
  const QList<Case> cases{
      {1, 1, false},  {2, 2, false},  {3, 3, false},  {4, 4, false},   {5, 5, false},
      {7, 7, true},   {8, 8, true},   {10, 9, true},  {12, 10, false}, {13, 11, false},
      {0, 0, false},  {6, 0, false},  {9, 0, false},  {11, 0, false},  {14, 0, false},
      {-1, 0, false}, {255, 0, false},
  };
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostCode);
    // The markers are reset on every case so a value left by the previous case cannot pass.
    Form()->RunMode = 99;
    Form()->ModeValue = QStringLiteral("(none)");
    EXPECT_EQ(ctrl.SetRunMode(c.hostCode, 0xFF, QStringLiteral("value")), 0);
    EXPECT_EQ(Form()->RunMode, c.runMode);
    EXPECT_EQ(Form()->ModeValue.toString(), c.storesValue ? QStringLiteral("value") : QStringLiteral("(none)"));
  }
}

TEST_F(Controller, TheRightsMaskOnlyRemovesHostRights) {
  struct Case {
    const char* name;
    quint16 before;
    QList<quint32> masks;  // applied in turn
    quint16 after;
  };
  // Bit 8 is always kept. For example, 0x1FF with mask 0x02 gives 0x108. In "never added back",
  // mask 0x01 leaves 0x101, and a later 0xFF does not restore the removed rights.
  const QList<Case> cases{
      {"everything granted", 0x1FF, {0xFF}, 0x1FF},
      {"mask 0 leaves element 8", 0x1FF, {0}, 0x100},
      {"add (bit 0) is element 0", 0x1FF, {0x01}, 0x101},
      {"delete (bit 1) is element 3", 0x1FF, {0x02}, 0x108},
      {"query (bit 2) is element 2", 0x1FF, {0x04}, 0x104},
      {"modify (bit 3) is element 1", 0x1FF, {0x08}, 0x102},
      {"print (bit 4) is element 4", 0x1FF, {0x10}, 0x110},
      {"bits 5 to 7 are elements 5 to 7", 0x1FF, {0xE0}, 0x1E0},
      {"bits above 7 grant nothing", 0x1FF, {0xFFFFFF00u}, 0x100},
      {"never added back", 0x1FF, {0x01, 0xFF}, 0x101},
      {"what the form lacks stays lacking", 0x000, {0xFF}, 0x000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDLLMTCtrller& ctrl = MakeController();
    ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
    Form()->HostRights = c.before;
    for (quint32 mask : c.masks) EXPECT_EQ(ctrl.SetRunMode(1, mask, QVariant()), 0);
    EXPECT_EQ(Form()->HostRights, c.after);
    // ApplyFormRights runs once for each SetRunMode call.
    EXPECT_EQ(Form()->ApplyRightsCalls, c.masks.size()) << "the commands follow at once";
    ctrl_.reset();
  }
}

// --- start parameters ---------------------------------------------------------

TEST_F(Controller, StartParametersReachTheForm) {
  struct Case {
    const char* name;
    QVariant start;
    int result;
    QString text;
    QVariant value;
  };
  const QString none = QStringLiteral("(none)");
  // Element 1 is either the condition text or a two-element list of condition and value. A
  // one-element list is refused with -1, and the form stays untouched.
  const QList<Case> cases{
      {"plain condition", QVariantList{0, "TJ001='A'"}, 0, "TJ001='A'", none},
      {"condition and value", QVariantList{0, QVariantList{"TJ001=:v", 42}}, 0, "TJ001=:v", 42},
      {"null condition", QVariantList{0, Null()}, 0, "", none},
      {"a pair of one", QVariantList{0, QVariantList{"TJ001=:v"}}, -1, none, none},
      {"no element 1", QVariantList{0}, -1, none, none},
      {"not an array", QStringLiteral("TJ001='A'"), -1, none, none},
      {"null", Null(), -1, none, none},
      {"unassigned", QVariant(), -1, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDLLMTCtrller& ctrl = MakeController();
    ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
    EXPECT_EQ(ctrl.SetParams(c.start), c.result);
    EXPECT_EQ(Form()->ParamText, c.text);
    EXPECT_EQ(Form()->ParamValue, c.value);
    ctrl_.reset();
  }
}

// --- notifications ------------------------------------------------------------

TEST_F(Controller, AModelessRunNotifiesAfterTheFormsOwnWork) {
  TDLLMTCtrller& ctrl = MakeController();
  qint32 codeAtDestroy = 0;
  QVariant valueAtDestroy;
  ctrl.OnNotify = [&](int code, TDLLBaseController*) {
    log_.append(NoticeText(code));
    // The values are captured at the destroy notice, which comes after the form's own destroy
    // handler.
    if (code == ncFormDestroy) {
      codeAtDestroy = ctrl.FormResultCode;
      valueAtDestroy = ctrl.FormReturnValue;
    }
  };
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  ctrl.SetVisible(true);
  ctrl.SetVisible(false);
  Form()->ResultCode = 2;
  Form()->ReturnValue = QStringLiteral("TJ001=R0001");
  ctrl.FreeForm(0);
  // Each pair lists the form's own handler first and the controller's notice after it.
  EXPECT_EQ(log_, (QStringList{NoticeText(ncFormCreated), "form init",          //
                               "form show", NoticeText(ncFormShow),             //
                               "form hide", NoticeText(ncFormHide),             //
                               "form close", NoticeText(ncFormClose),           //
                               "form destroy", NoticeText(ncFormDestroy)}));
  EXPECT_TRUE(ctrl.IsFormFreed());
  // Taken before the form's own destroy handler could change them.
  EXPECT_EQ(codeAtDestroy, 2);
  EXPECT_EQ(valueAtDestroy, QVariant(QStringLiteral("TJ001=R0001")));
  EXPECT_EQ(ctrl.FormResultCode, 2);
}

TEST_F(Controller, SilentFreeSkipsTheCloseHandlers) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  log_.clear();
  // A silent free skips close, so only destroy and its notice appear.
  ctrl.FreeForm(1);
  EXPECT_EQ(log_, (QStringList{"form destroy", NoticeText(ncFormDestroy)}));
}

TEST_F(Controller, ClosingIsNotifiedOnlyWhenTheFormReallyCloses) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  ctrl.SetVisible(true);
  log_.clear();
  // caNone makes the form refuse the close, so no close notice is sent and the form stays visible.
  Form()->OwnCloseAction = caNone;
  Form()->close();
  EXPECT_EQ(log_, QStringList{"form close"}) << "a refused close is no closing";
  EXPECT_TRUE(ctrl.GetVisible());

  // The user closes the form, which frees itself: the controller is back to
  // no form without the shell freeing it, and a later FreeForm does nothing.
  log_.clear();
  Form()->OwnCloseAction = caFree;
  Form()->close();
  // caFree defers the deletion, so deferred deletes are delivered before the log is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Hide entries are removed because closing may hide the form first, and the test does not assert
  // them.
  log_.removeAll(QStringLiteral("form hide"));
  log_.removeAll(NoticeText(ncFormHide));
  EXPECT_EQ(log_, (QStringList{"form close", NoticeText(ncFormClose), "form destroy", NoticeText(ncFormDestroy)}));
  EXPECT_TRUE(ctrl.IsFormFreed());
  log_.clear();
  ctrl.FreeForm(0);
  EXPECT_TRUE(log_.isEmpty());
}

TEST_F(Controller, AModalRunReturnsTheFormsValueAndFreesIt) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  log_.clear();
  TScriptedDialogHost dialogs;
  // As the real host does: shows the form, the user picks, the form hides.
  dialogs.Expect(QStringLiteral("TProbeForm"), [](TDialogRecord& r) {
    auto* form = qobject_cast<TProbeForm*>(r.Form.data());
    form->show();
    form->ReturnValue = QStringLiteral("chosen");
    form->hide();
    return mrOk;
  });
  QVariant result;
  ctrl.ShowFormModal(result);
  EXPECT_EQ(result, QVariant(QStringLiteral("chosen")));
  EXPECT_EQ(ctrl.FormReturnValue, QVariant(QStringLiteral("chosen")));
  EXPECT_TRUE(ctrl.IsFormFreed());
  EXPECT_EQ(log_, (QStringList{"form show", NoticeText(ncFormShow), "form hide", NoticeText(ncFormHide),
                               "form close", NoticeText(ncFormClose), "form destroy", NoticeText(ncFormDestroy)}));
}

// A host whose modal run ends with the form gone (freed by its own code while
// the run was on).
class TFreeingHost : public TDialogHost {
public:
  TModalResult MessageDlg(const TMessageRequest&) override { return mrOk; }
  // Frees the form from inside the modal run and answers Cancel, so the controller must take the
  // value before the form goes.
  TModalResult ShowModal(QWidget* form, const QString&) override {
    auto* probe = qobject_cast<TProbeForm*>(form);
    probe->ReturnValue = QStringLiteral("kept");
    probe->Free();
    return mrCancel;
  }
};

TEST_F(Controller, AFormFreedDuringItsModalRunStillHandsBackItsValue) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  log_.clear();
  TFreeingHost host;
  TDialogHostScope scope(&host);
  QVariant result;
  ctrl.ShowFormModal(result);
  EXPECT_EQ(result, QVariant(QStringLiteral("kept")));
  EXPECT_TRUE(ctrl.IsFormFreed());
  // Only destroy and its notice appear, since the form never showed or closed through the
  // controller.
  EXPECT_EQ(log_, (QStringList{"form destroy", NoticeText(ncFormDestroy)}));
}

// --- faults -------------------------------------------------------------------

TEST_F(Controller, ASecondCreateFormDoesNotHookTheControllerIntoItself) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  TProbeForm* first = Form();
  // The second call reuses the existing form and initialises it again.
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  EXPECT_EQ(Form(), first) << "the form that exists is kept";
  EXPECT_EQ(first->InitCalls.size(), 2);
  log_.clear();
  // With the controller's handlers saved as the form's own, each of these
  // would call itself until the stack ran out.
  ctrl.SetVisible(true);
  ctrl.SetVisible(false);
  ctrl.FreeForm(0);
  EXPECT_EQ(log_, (QStringList{"form show", NoticeText(ncFormShow), "form hide", NoticeText(ncFormHide),
                               "form close", NoticeText(ncFormClose), "form destroy", NoticeText(ncFormDestroy)}));
}

TEST_F(Controller, FreeingAFormThatIsBeingDestroyedDoesNothing) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  // A destroy handler (a shell reacting to the notice, say) frees again.
  int nested = 0;
  // FreeForm is called again from inside the close and destroy notices. Each nested call must do
  // nothing, so every event still appears once.
  ctrl.OnNotify = [&](int code, TDLLBaseController*) {
    log_.append(NoticeText(code));
    if (code == ncFormClose || code == ncFormDestroy) {
      ++nested;
      ctrl.FreeForm(0);
    }
  };
  log_.clear();
  ctrl.FreeForm(0);
  EXPECT_EQ(log_, (QStringList{"form close", NoticeText(ncFormClose), "form destroy", NoticeText(ncFormDestroy)}));
  EXPECT_EQ(nested, 2);
  EXPECT_TRUE(ctrl.IsFormFreed());
}

TEST_F(Controller, FreeingTheControllerFreesItsForm) {
  TDLLMTCtrller& ctrl = MakeController();
  ASSERT_EQ(ctrl.CreateForm(kLogin), 0);
  QPointer<TForm> form = ctrl.Form;
  log_.clear();
  // Destroying the controller closes and frees its form, with both notices sent.
  ctrl_.reset();
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(log_, (QStringList{"form close", NoticeText(ncFormClose), "form destroy", NoticeText(ncFormDestroy)}));
}
