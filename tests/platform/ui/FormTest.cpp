// The form base: creation in two phases, the events of showing, closing,
// freeing and modal runs in the library's order, handlers hooked and
// chained, owner and parent, components.
#include "platform/os/Exceptions.h"
#include "platform/ui/Form.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

// What the forms of a test did, in order.
QStringList gLog;

// A member whose end is logged, to see what still lives when OnDestroy runs.
class TMemberProbe {
public:
  // Clears the flag and logs, so a later "OnDestroy member" line shows whether the handler ran
  // before the members were destroyed.
  ~TMemberProbe() {
    alive_ = false;
    gLog << "member destroyed";
  }
  bool Alive() const { return alive_; }

private:
  bool alive_ = true;
};

// The first level binds its creation handler, which calls a virtual
// operation that the second level overrides.
class TLevelOneForm : public TForm {
  Q_OBJECT
public:
  // The handler is only bound here. It fires in the second phase of creation, once the whole
  // object is built, so the virtual AfterCreate reaches the most derived override.
  TLevelOneForm(QObject* owner, QWidget* parent) : TForm(owner, parent) {
    OnCreate.Set("FormCreate", [this](QObject*) { AfterCreate(); });
  }

protected:
  virtual void AfterCreate() { gLog << "LevelOne.AfterCreate"; }
};

class TLevelTwoForm : public TLevelOneForm {
  Q_OBJECT
public:
  // name_ is set in this level's constructor; seeing it in the log proves AfterCreate ran after
  // construction had finished.
  TLevelTwoForm(QObject* owner, QWidget* parent) : TLevelOneForm(owner, parent), name_("level two") {
    OnDestroy.Set("FormDestroy", [this](QObject*) {
      gLog << QStringLiteral("OnDestroy member %1").arg(probe_.Alive() ? "alive" : "dead");
    });
  }
  // BeforeDestruction comes first, so OnDestroy runs while probe_ and name_ still live. The
  // plain-delete case of OnDestroySeesTheMembersOfEveryLevel relies on this.
  ~TLevelTwoForm() override { BeforeDestruction(); }

protected:
  void AfterCreate() override { gLog << "LevelTwo.AfterCreate " + name_; }

private:
  QString name_;
  TMemberProbe probe_;
};

// Every event of the form logged; OnCloseQuery answers from a queue (true
// once it is empty) and OnClose sets the next action of another.
struct TLoggedForm {
  // A QPointer, so a case can see the form ended by caFree, Release or deleteLater.
  QPointer<TForm> Form;
  QList<bool> CloseAnswers;
  QList<TCloseAction> CloseActions;

  TLoggedForm() : Form(CreateForm<TForm>(nullptr)) {
    Form->resize(120, 80);
    Form->OnShow.Set("FormShow", [](QObject*) { gLog << "OnShow"; });
    Form->OnHide.Set("FormHide", [](QObject*) { gLog << "OnHide"; });
    Form->OnCloseQuery.Set("FormCloseQuery", [this](QObject*, bool& canClose) {
      // An empty queue answers yes, so a case lists only the refusals it needs.
      canClose = CloseAnswers.isEmpty() ? true : CloseAnswers.takeFirst();
      gLog << QStringLiteral("OnCloseQuery %1").arg(canClose ? "yes" : "no");
    });
    Form->OnClose.Set("FormClose", [this](QObject*, TCloseAction& action) {
      // Logs the action received — 1 by default, the hide action that CloseHidesByDefault shows —
      // then replaces it with the next queued one, if any.
      gLog << QStringLiteral("OnClose %1").arg(action);
      if (!CloseActions.isEmpty())
        action = CloseActions.takeFirst();
    });
    Form->OnDestroy.Set("FormDestroy", [](QObject*) { gLog << "OnDestroy"; });
  }
  // Deleting through a null QPointer does nothing, so a form that is already gone is no problem.
  ~TLoggedForm() { delete Form.data(); }
};

// Delivers only the DeferredDelete events posted so far, so Release, deleteLater and caFree
// complete without a full event loop.
void ProcessDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class FormTest : public ::testing::Test {
protected:
  // gLog is global, so each test starts it empty.
  void SetUp() override { gLog.clear(); }
};

TEST_F(FormTest, CreationHandlersReachTheMostDerivedLevel) {
  // A reference typed for TLevelOneForm but holding TLevelTwoForm; Create builds the most derived
  // class, and both phases run.
  const TFormClassOf<TLevelOneForm> reference = TFormClassOf<TLevelOneForm>::Of<TLevelTwoForm>();
  TLevelOneForm* form = reference.Create(nullptr);
  EXPECT_EQ(gLog, QStringList({"LevelTwo.AfterCreate level two"}));
  EXPECT_EQ(reference.ClassName(), "TLevelTwoForm");
  EXPECT_TRUE(reference.Untyped().InheritsFrom(&TLevelOneForm::staticMetaObject));
  // InheritsFrom goes one way only: the base class does not inherit from the derived one.
  EXPECT_FALSE(TFormClass::Of<TLevelOneForm>().InheritsFrom(&TLevelTwoForm::staticMetaObject));
  EXPECT_EQ(form->metaObject(), &TLevelTwoForm::staticMetaObject);
  EXPECT_EQ(form->ClassName(), "TLevelTwoForm");
  EXPECT_EQ(TFormClass::Of<TForm>().ClassName(), "TForm");  // declared inside the namespace
  form->Free();

  // A bare constructor is only the first phase: no handler has run.
  gLog.clear();
  // A bare constructor skips the second phase, so OnCreate never fires; delete still runs the
  // destructor path.
  delete new TLevelTwoForm(nullptr, nullptr);
  EXPECT_FALSE(gLog.contains("LevelTwo.AfterCreate level two"));
}

// A default reference is unassigned: Create throws EInvalidOperation, and ClassName is empty.
TEST_F(FormTest, EmptyClassReferenceRefusesToCreate) {
  const TFormClassOf<TLevelOneForm> empty;
  EXPECT_FALSE(empty.Assigned());
  EXPECT_THROW(empty.Create(nullptr), EInvalidOperation);
  EXPECT_TRUE(TFormClass().ClassName().isEmpty());
}

// An exception from OnCreate is shown as an mtError message through the dialog host, and
// CreateForm still returns the form, which stays usable.
TEST_F(FormTest, FailingCreationHandlerIsShownAndTheFormLives) {
  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  // The handler is bound by a level's constructor, like a designer binding.
  class TFailingForm : public TForm {
  public:
    TFailingForm(QObject* owner, QWidget* parent) : TForm(owner, parent) {
      OnCreate.Set([](QObject*) { throw EDatabaseError("no data module"); });
    }
  };
  TForm* form = CreateForm<TFailingForm>(nullptr);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(dialogs.Last().Message.Text, "no data module");
  EXPECT_EQ(dialogs.Last().Message.DlgType, mtError);
  form->Free();
}

// One sequence of calls on a logged form and what it must produce.
struct TOrderCase {
  const char* Name;
  QList<bool> CloseAnswers;
  QList<TCloseAction> CloseActions;
  std::function<void(TForm*)> Act;
  QStringList Expected;
  bool Alive;
  bool Visible;
};

void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.Name; }

// Key points: a refused close query stops before OnClose and the form stays visible. caNone runs
// OnClose but skips OnHide. caFree deletes only when deferred deletes are processed, after "after
// Close". Free of a visible form runs OnDestroy without any close or hide events.
const TOrderCase kOrderCases[] = {
    {"ShowThenHide", {}, {}, [](TForm* f) { f->Show(); f->Hide(); }, {"OnShow", "OnHide"}, true, false},
    {"HideOfHiddenFormFiresNothing", {}, {}, [](TForm* f) { f->Hide(); }, {}, true, false},
    {"CloseHidesByDefault", {}, {}, [](TForm* f) { f->Show(); f->Close(); },
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "OnHide"}, true, false},
    {"WindowCloseRequestTakesTheSamePath", {}, {}, [](TForm* f) { f->Show(); f->close(); },
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "OnHide"}, true, false},
    {"CloseQueryRefuses", {false}, {}, [](TForm* f) { f->Show(); f->Close(); },
     {"OnShow", "OnCloseQuery no"}, true, true},
    {"CloseActionNoneKeepsTheForm", {}, {caNone}, [](TForm* f) { f->Show(); f->Close(); },
     {"OnShow", "OnCloseQuery yes", "OnClose 1"}, true, true},
    {"CloseActionFreeDeletesLater", {}, {caFree},
     [](TForm* f) {
       f->Show();
       f->Close();
       gLog << "after Close";
       ProcessDeferredDeletes();
     },
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "after Close", "OnDestroy"}, false, false},
    {"FreeOfVisibleFormRunsOnlyOnDestroy", {}, {}, [](TForm* f) { f->Show(); f->Free(); },
     {"OnShow", "OnDestroy"}, false, false},
    {"ReleaseFreesOnceBackInTheLoop", {}, {},
     [](TForm* f) {
       f->Release();
       gLog << "after Release";
       ProcessDeferredDeletes();
     },
     {"after Release", "OnDestroy"}, false, false},
    {"DeleteLaterRunsOnDestroyToo", {}, {},
     [](TForm* f) {
       f->deleteLater();
       ProcessDeferredDeletes();
     },
     {"OnDestroy"}, false, false},
};

class FormOrderTest : public FormTest, public ::testing::WithParamInterface<TOrderCase> {};

// Visibility is checked only for a form that still exists.
TEST_P(FormOrderTest, EventsFireInOrder) {
  const TOrderCase& c = GetParam();
  TLoggedForm logged;
  logged.CloseAnswers = c.CloseAnswers;
  logged.CloseActions = c.CloseActions;
  c.Act(logged.Form);
  EXPECT_EQ(gLog, c.Expected);
  EXPECT_EQ(!logged.Form.isNull(), c.Alive);
  if (logged.Form)
    EXPECT_EQ(logged.Form->isVisible(), c.Visible);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Modal runs through the default host's own event loop: what the run does
// once the form is up is queued before it starts.
struct TModalCase {
  const char* Name;
  QList<bool> CloseAnswers;
  QList<TCloseAction> CloseActions;
  // Run one after another inside the modal loop.
  QList<std::function<void(TForm*)>> Steps;
  TModalResult Result;
  QStringList Expected;
  bool Alive;
};

void PrintTo(const TModalCase& c, std::ostream* os) { *os << c.Name; }

// Returns a step that sets the modal result, which ends the run when the close query allows it.
auto Ends(TModalResult r) { return [r](TForm* f) { f->SetModalResult(r); }; }

// Close inside a run returns mrCancel (2). A refused close query resets the result to 0 and the
// run goes on. caNone runs OnClose for each attempt, and the second result ends the run. With
// caFree, OnDestroy comes only after ShowModal returns and deferred deletes are processed.
const TModalCase kModalCases[] = {
    {"ResultEndsTheRun", {}, {}, {Ends(mrOk)}, mrOk,
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "OnHide", "returned 1"}, true},
    {"CloseEndsWithCancel", {}, {}, {[](TForm* f) { f->Close(); }}, mrCancel,
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "OnHide", "returned 2"}, true},
    {"RefusedCloseQueryKeepsTheRunGoing", {false}, {},
     {Ends(mrYes), [](TForm* f) { gLog << QStringLiteral("result now %1").arg(f->ModalResult()); }, Ends(mrNo)},
     mrNo,
     {"OnShow", "OnCloseQuery no", "result now 0", "OnCloseQuery yes", "OnClose 1", "OnHide", "returned 7"},
     true},
    {"CloseActionNoneKeepsTheRunGoing", {}, {caNone}, {Ends(mrOk), Ends(mrAbort)}, mrAbort,
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "OnCloseQuery yes", "OnClose 1", "OnHide", "returned 3"}, true},
    {"CloseActionFreeFreesAfterTheRun", {}, {caFree}, {Ends(mrOk)}, mrOk,
     {"OnShow", "OnCloseQuery yes", "OnClose 1", "OnHide", "returned 1", "OnDestroy"}, false},
};

class FormModalTest : public FormTest, public ::testing::WithParamInterface<TModalCase> {};

TEST_P(FormModalTest, ModalRunEventsAndResult) {
  const TModalCase& c = GetParam();
  TLoggedForm logged;
  logged.CloseAnswers = c.CloseAnswers;
  logged.CloseActions = c.CloseActions;
  TForm* form = logged.Form;
  // Zero-delay timers fire in the order they were queued, once the modal loop is running, so each
  // step gets its own turn.
  for (const auto& step : c.Steps)
    QTimer::singleShot(0, form, [form, step] { step(form); });
  // Ends a run that the steps failed to end, so that the test fails instead
  // of hanging.
  QTimer::singleShot(20000, form, [form] { form->hide(); });
  // Blocks in its own loop until a result is allowed to end the run.
  const TModalResult result = form->ShowModal();
  gLog << QStringLiteral("returned %1").arg(result);
  // Modal is false again once the run has returned, whatever the result.
  EXPECT_FALSE(form->Modal());
  // Here the caFree case's form is actually deleted, which logs OnDestroy after "returned".
  ProcessDeferredDeletes();
  EXPECT_EQ(result, c.Result);
  EXPECT_EQ(gLog, c.Expected);
  EXPECT_EQ(!logged.Form.isNull(), c.Alive);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormModalTest, ::testing::ValuesIn(kModalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ShowModal throws for a visible form and for a disabled one, and Modal stays false.
TEST_F(FormTest, ShowModalRefusesVisibleOrDisabledForm) {
  TLoggedForm logged;
  logged.Form->Show();
  EXPECT_THROW(logged.Form->ShowModal(), EInvalidOperation);
  logged.Form->Hide();
  logged.Form->setEnabled(false);
  EXPECT_THROW(logged.Form->ShowModal(), EInvalidOperation);
  EXPECT_FALSE(logged.Form->Modal());
}

// With a scripted dialog host, the modal run goes through it. The answer queued for class "TForm"
// becomes the result, and Last().Form records which form ran.
TEST_F(FormTest, ModalRunGoesThroughTheDialogHost) {
  TScriptedDialogHost dialogs;
  dialogs.Expect("TForm", mrRetry);
  TLoggedForm logged;
  EXPECT_EQ(logged.Form->ShowModal(), mrRetry);
  EXPECT_EQ(dialogs.Last().Form, logged.Form);
}

// A level that does not start its destructor with BeforeDestruction: every
// end but a plain delete must still run OnDestroy before its members go.
class TProbeForm : public TForm {
public:
  // Unlike TLevelTwoForm, this level does not call BeforeDestruction in its destructor.
  TProbeForm(QObject* owner, QWidget* parent) : TForm(owner, parent) {
    OnDestroy.Set([this](QObject*) { gLog << QStringLiteral("OnDestroy member %1").arg(probe_.Alive() ? "alive" : "dead"); });
  }

private:
  TMemberProbe probe_;
};

// Every end path must log "OnDestroy member alive" before the member's own destructor logs, so
// OnDestroy runs before any member is destroyed. The paths are Free, Release, caFree, the owner's
// deletion, the parent's deletion, the deletion of a parent set later, and a plain delete.
TEST_F(FormTest, OnDestroySeesTheMembersOfEveryLevel) {
  struct TEnd {
    const char* Name;
    // Makes the form (owner, parent) and ends it.
    std::function<QPointer<TForm>(QObject*, QWidget*)> Make;
    std::function<void(TForm*, QObject* owner, QWidget* parent)> End;
  };
  // The probe form serves every path except the plain delete, which only the level that calls
  // BeforeDestruction first is expected to handle.
  const auto probe = [](QObject* o, QWidget* p) { return QPointer<TForm>(CreateForm<TProbeForm>(o, p)); };
  const auto levels = [](QObject* o, QWidget* p) {
    return QPointer<TForm>(TFormClassOf<TLevelOneForm>::Of<TLevelTwoForm>().Create(o, p));
  };
  const TEnd ends[] = {
      {"Free", probe, [](TForm* f, QObject*, QWidget*) { f->Free(); }},
      {"Release", probe, [](TForm* f, QObject*, QWidget*) { f->Release(); ProcessDeferredDeletes(); }},
      {"close action free", probe,
       [](TForm* f, QObject*, QWidget*) {
         f->OnClose.Set([](QObject*, TCloseAction& a) { a = caFree; });
         f->Close();
         ProcessDeferredDeletes();
       }},
      {"owner's end", probe, [](TForm*, QObject* owner, QWidget*) { delete owner; }},
      {"widget parent's end", probe, [](TForm*, QObject*, QWidget* parent) { delete parent; }},
      {"end of a parent given later", probe,
       [](TForm* f, QObject*, QWidget*) {
         auto* later = new QWidget;
         f->setParent(later);
         delete later;
       }},
      {"plain delete of a level that asks first", levels, [](TForm* f, QObject*, QWidget*) { delete f; }},
  };
  for (const TEnd& end : ends) {
    SCOPED_TRACE(end.Name);
    auto* owner = new QObject;
    auto* parent = new QWidget;
    // Guards the owner and parent: when an end has already deleted one of them, the final delete
    // sees null and does nothing.
    QPointer<QObject> ownerAlive(owner);
    QPointer<QWidget> parentAlive(parent);
    QPointer<TForm> form = end.Make(owner, parent);
    // Cleared after creation, so only the end's events are compared.
    gLog.clear();
    end.End(form, owner, parent);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(gLog, QStringList({"OnDestroy member alive", "member destroyed"}));
    delete ownerAlive.data();
    delete parentAlive.data();
  }
}

// OnDestroy ends the form a second time, both after Free and after a plain delete. OnClose is set
// to caFree so that Close also tries to free. The second end must be ignored and OnDestroy must
// count exactly one run.
TEST_F(FormTest, DestroyHandlerThatEndsTheFormAgainIsHarmless) {
  using TAgain = std::function<void(TForm*)>;
  const std::pair<const char*, TAgain> agains[] = {
      {"Free", [](TForm* f) { f->Free(); }},
      {"Release", [](TForm* f) { f->Release(); }},
      {"Close with free", [](TForm* f) { f->Close(); }},
  };
  for (const auto& [name, again] : agains) {
    SCOPED_TRACE(name);
    for (bool plainDelete : {false, true}) {
      QPointer<TForm> form = CreateForm<TForm>(nullptr);
      form->OnClose.Set([](QObject*, TCloseAction& a) { a = caFree; });
      int destroys = 0;
      // The sender is the form itself, so the handler can act on it again.
      form->OnDestroy.Set([&destroys, again](QObject* sender) {
        ++destroys;
        again(static_cast<TForm*>(sender));
      });
      if (plainDelete)
        delete form.data();
      else
        form->Free();
      // Flushes any deferred delete that the second Release or Close may have posted; it must not
      // run OnDestroy again.
      ProcessDeferredDeletes();
      EXPECT_TRUE(form.isNull());
      EXPECT_EQ(destroys, 1);
    }
  }
}

TEST_F(FormTest, HookChainsToTheHandlerItReplaced) {
  TLoggedForm logged;
  TForm* form = logged.Form;
  // A hook as the controller installs it: save, replace, chain, then act.
  const TFormNotifyEvent::Function savedShow = form->OnShow.Handler();
  form->OnShow.Set("DoFormShow", [savedShow](QObject* sender) {
    if (savedShow) savedShow(sender);
    gLog << "hook show";
  });
  const TFormCloseEvent::Function savedClose = form->OnClose.Handler();
  // The close function takes the action as int&. Setting caNone after chaining keeps the form
  // open, which is why it is still visible.
  form->OnClose.Set("DoFormClose", [savedClose](QObject* sender, int& action) {
    if (savedClose) savedClose(sender, action);
    gLog << QStringLiteral("hook close %1").arg(action);
    action = caNone;
  });
  form->Show();
  form->Close();
  // The original handler runs before the hook, and "hook close 1" shows the action before the hook
  // overrides it.
  EXPECT_EQ(gLog, QStringList({"OnShow", "hook show", "OnCloseQuery yes", "OnClose 1", "hook close 1"}));
  EXPECT_TRUE(form->isVisible());

  // By name, without regard to case: saved, cleared and put back.
  TEventBase* onShow = form->Events().Find("onshow");
  ASSERT_NE(onShow, nullptr);
  EXPECT_EQ(onShow->Name(), "DoFormShow");
  // Clear silences the hook and the handler it chains to; Restore brings both back.
  const TEventHandler kept = onShow->Save();
  onShow->Clear();
  // Each Show starts from a hidden form so that OnShow can fire again.
  form->Hide();
  gLog.clear();
  form->Show();
  EXPECT_TRUE(gLog.isEmpty());
  onShow->Restore(kept);
  form->Hide();
  gLog.clear();
  form->Show();
  EXPECT_EQ(gLog, QStringList({"OnShow", "hook show"}));
  // Names returns the events in declaration order, OnKeyDown and OnKeyPress included.
  EXPECT_EQ(form->Events().Names(),
            QStringList({"OnCreate", "OnShow", "OnHide", "OnCloseQuery", "OnClose", "OnDestroy", "OnKeyDown",
                         "OnKeyPress"}));
}

// The parented form is a child widget, not a window. The window form has no parent widget and is
// not among the owner's QObject children, yet deleting the owner destroys both, each running
// OnDestroy once.
TEST_F(FormTest, OwnerDecidesLifetimeAndParentDecidesPlace) {
  auto* owner = new QObject;
  QWidget host;
  QPointer<TForm> parented = CreateForm<TForm>(owner, &host);
  QPointer<TForm> window = CreateForm<TForm>(owner);
  parented->OnDestroy.Set([](QObject*) { gLog << "parented destroyed"; });
  window->OnDestroy.Set([](QObject*) { gLog << "window destroyed"; });

  EXPECT_EQ(parented->Owner(), owner);
  EXPECT_EQ(parented->parentWidget(), &host);
  EXPECT_FALSE(parented->isWindow());
  EXPECT_EQ(window->Owner(), owner);
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(owner->children().contains(window.data()));

  delete owner;
  EXPECT_TRUE(parented.isNull());
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(gLog.size(), 2);
  EXPECT_TRUE(gLog.contains("parented destroyed"));
  EXPECT_TRUE(gLog.contains("window destroyed"));
}

// With no owner, the form outlives unrelated objects and ends only when freed.
TEST_F(FormTest, FormWithoutOwnerOutlivesItsCreatorsObjects) {
  QPointer<TForm> form = CreateForm<TForm>(nullptr);
  EXPECT_EQ(form->Owner(), nullptr);
  {
    QObject unrelated;
  }
  EXPECT_FALSE(form.isNull());
  form->Free();
  EXPECT_TRUE(form.isNull());
}

// Components are the named objects the form owns, including ones deeper in the widget tree such as
// edTJ001 inside the panel, and forms it owns such as frmDialog. Left out are unnamed objects, the
// contents of owned forms, and forms shown inside this one but owned elsewhere. The list is sorted
// because its order is not part of the contract.
TEST_F(FormTest, ComponentsAreTheNamedObjectsTheFormOwns) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* panel = new QWidget(form);
  panel->setObjectName("pnlTop");
  auto* edit = new QLineEdit(panel);
  edit->setObjectName("edTJ001");
  new QLabel(panel);  // unnamed: no component
  auto* grid = new QTableView(form);
  grid->setObjectName("grdMain");
  auto* dataModule = new QObject(form);
  dataModule->setObjectName("dmMain");
  // A form inside this one but owned elsewhere keeps its own components.
  QObject otherOwner;
  TForm* embedded = CreateForm<TForm>(&otherOwner, form);
  embedded->setObjectName("frmEmbedded");
  (new QLineEdit(embedded))->setObjectName("edInner");
  // A form this one owns, shown as a window of its own.
  TForm* dialog = CreateForm<TForm>(form);
  dialog->setObjectName("frmDialog");
  (new QLineEdit(dialog))->setObjectName("edDialog");

  QStringList names;
  for (QObject* c : form->Components())
    names << c->objectName();
  names.sort();
  EXPECT_EQ(names, QStringList({"dmMain", "edTJ001", "frmDialog", "grdMain", "pnlTop"}));
  EXPECT_EQ(form->ComponentCount(), 5);

  struct TFind {
    const char* Name;
    QObject* Expected;
  };
  // Lookup ignores case. An empty name and Qt's internal object names give nullptr, as do controls
  // inside embedded or owned forms.
  const TFind finds[] = {{"edTJ001", edit},      {"EDtj001", edit},  {"dmmain", dataModule},
                         {"frmDialog", dialog},  {"edInner", nullptr}, {"edDialog", nullptr},
                         {"", nullptr},          {"qt_scrollarea_viewport", nullptr}};
  for (const TFind& f : finds)
    EXPECT_EQ(form->FindComponent(f.Name), f.Expected) << f.Name;
  // The embedded form still finds its own components.
  EXPECT_EQ(embedded->FindComponent("edInner")->objectName(), "edInner");

  // Freeing the form also frees the dialog it owns.
  QPointer<TForm> owned(dialog);
  form->Free();
  EXPECT_TRUE(owned.isNull());
}

TEST_F(FormTest, ActiveControlIsTheFocusedControlOfThisForm) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* edit = new QLineEdit(form);
  form->Show();
  QApplication::setActiveWindow(form);
  edit->setFocus();
  QCoreApplication::processEvents();
  // Some platforms never give the window focus, and then the check means nothing, so the test is
  // skipped.
  if (QApplication::focusWidget() != edit)
    GTEST_SKIP() << "the platform gives no focus to the window";
  EXPECT_EQ(form->ActiveControl(), edit);
  TForm* other = CreateForm<TForm>(nullptr);
  // A form none of whose controls has focus reports no active control.
  EXPECT_EQ(other->ActiveControl(), nullptr);
  other->Free();
  form->Free();
}

}  // namespace

#include "FormTest.moc"
