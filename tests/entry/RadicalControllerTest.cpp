// The controller driving a real program form over the in-process application
// server and work centre: what the login array decides.
#include "WorkCenterFixture.h"

#include "entry/DLLMTCtrller.h"
#include "entry/RadicalFormLink.h"
#include "platform/dispatch/Dispatch.h"
#include "util/ScriptedDialogHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace vantor;

namespace {

// In a test executable the controller's code lies in the executable itself,
// which the form takes for a stand-alone start; this form is told it was
// loaded from the suite's program module, as in the shell.
class TProgramProbe : public TfrmRadical {
public:
  using TfrmRadical::TfrmRadical;
  // Records the module path the controller set before replacing it with the suite's program
  // module, so the test can tell whether the controller got as far as naming its own file, then
  // hands the login array on to the base.
  bool InitForm(const QVariant& loginArray) override {
    ControllerGave = ModuleFileName;
    SetModuleFileName(ModulePath);
    return TfrmRadical::InitForm(loginArray);
  }
  // Static and shared by every probe. SetUp assigns it before any form exists, so each case's form
  // is given the same module path.
  static inline QString ModulePath;
  QString ControllerGave;
};

class RadicalController : public vantor::test::WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    // The global form class is saved and replaced so the controller builds the probe instead.
    // TearDown puts the saved class back, otherwise later tests would keep creating probes.
    saved_ = frmRadicalClass;
    frmRadicalClass = TFormClass::Of<TControlledForm<TProgramProbe>>();
    TProgramProbe::ModulePath = suite_.FilePath(QStringLiteral("C_PKG/RTNI01C.so"));
  }
  void TearDown() override {
    // The controller is released first. Delivering the posted deferred deletes then removes the
    // form it let go before the work centre fixture is torn down.
    ctrl_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmRadicalClass = saved_;
    WorkCenterTest::TearDown();
  }

  TFormClass saved_;
  QSharedPointer<TWorkCenterManager> manager_;
  std::unique_ptr<TDLLMTCtrller> ctrl_;
};

}  // namespace

TEST_F(RadicalController, TheLoginArrayDecidesHowFarTheFormGets) {
  struct Case {
    const char* name;
    int elements;
    int result;
    bool reportsMissingElement;  // "000038", then the form asks to close
    bool loggedIn;
  };
  // Each row passes the first `elements` entries of the full array. With only two entries there is
  // no database, so CreateForm returns -1 and the broker stays empty. With four entries the login
  // works but the lack of the fifth is reported.
  const QList<Case> cases{
      {"complete", 5, 0, false, true},
      {"no fifth element", 4, 0, true, true},
      {"no database", 2, -1, false, false},
  };
  const QVariantList full{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0, QString()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedDialogHost dialogs;
    // Only the four-element case scripts an answer, to the error message. In every other case the
    // host has nothing to answer.
    if (c.reportsMissingElement) dialogs.Expect(kMessageKind, mrOk);
    manager_ = Manager(QStringLiteral("ADMIN"));
    ctrl_ = std::make_unique<TDLLMTCtrller>();
    ctrl_->HostObject = VarFromDispatch(manager_);
    QList<int> notices;
    ctrl_->OnNotify = [&](int code, TDLLBaseController*) { notices.append(code); };

    // first(n) keeps the leading n values. For example, first(4) drops the trailing empty string,
    // and first(2) keeps only the user and company.
    EXPECT_EQ(ctrl_->CreateForm(full.first(c.elements)), c.result);
    auto* form = dynamic_cast<TProgramProbe*>(ctrl_->Form.data());
    ASSERT_NE(form, nullptr);
    // The controller's own path reaches the form only when at least three elements arrive, so only
    // the two-element case leaves ControllerGave empty.
    EXPECT_EQ(form->ControllerGave.isEmpty(), c.elements < 3) << "the path of the code's own file";
    EXPECT_EQ(form->ClassName(), QStringLiteral("TfrmRadical")) << "the binding keeps the form's class name";
    EXPECT_EQ(dialogs.Records().size(), c.reportsMissingElement ? 1 : 0);
    if (c.reportsMissingElement && !dialogs.Records().isEmpty())
      EXPECT_EQ(dialogs.Last().Message.DlgType, mtError);
    QVariant info;
    // GetLoginInfo returns 0 and four values in every case. The branch below decides whether those
    // values describe a real login.
    ASSERT_EQ(ctrl_->GetLoginInfo(info), 0);
    const QVariantList values = info.toList();
    ASSERT_EQ(values.size(), 4);
    if (c.loggedIn) {
      EXPECT_EQ(values.mid(0, 3), (QVariantList{"ADMIN", "DEMO", "RTNI01"}));
      EXPECT_FALSE(values.at(3).toString().isEmpty()) << "the program's title from the server";
      EXPECT_EQ(form->Brokers->DatabaseName, QStringLiteral("DEMO"));
    } else {
      EXPECT_TRUE(form->Brokers->UserID.isEmpty() && form->Brokers->CompanyID.isEmpty() &&
                  form->Brokers->DatabaseName.isEmpty())
          << "no half login reaches the broker";
    }

    // Showing the form and running the event loop lets a posted close request arrive. Only the
    // case that reports the absent element should produce ncFormClose.
    ctrl_->SetVisible(true);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(notices.contains(ncFormClose), c.reportsMissingElement) << "the posted close request";
    // Reset inside the loop so each case gets a fresh controller and form. The deferred deletes
    // are flushed again before the next case starts.
    ctrl_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
