// The controller keeps the shell informed by chaining itself into the form's
// own event handlers rather than owning the form's event loop: the user may
// close the form at any time, and the controller must then notice and drop
// its reference on its own.
#include "entry/DLLMTCtrller.h"

#include "entry/ControlledForm.h"
#include "entry/DLLFunc.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"

#include <array>

namespace vantor {

TFormClass frmRadicalClass;

namespace {

// The controller unit's initialisation: runs when the library is loaded.
const bool kControllerClassSet = [] {
  DLLControllerClass = [] { return static_cast<TDLLBaseController*>(new TDLLMTCtrller); };
  return true;
}();

const QString kInternalError = QStringLiteral("ZKM DLL Internal Error :\r");
const QString kProgramTooOld = QStringLiteral("This program's version is too old, please update.");
const QString kWorkCenterTooOld = QStringLiteral("CorvaneWorkCenter version too old,please update.");
const QString kVersionCheckFailed = QStringLiteral("CorvaneWorkCenter version too old,please update!");

// The login array must at least name the user, the company and the database:
// without them the form would connect with half a login.
bool HasLoginContext(const QVariant& login) {
  if (!login.canConvert<QVariantList>() || !VarIsArray(login) || VarIsMatrix(login)) return false;
  const QVariantList items = login.toList();
  if (items.size() < 3) return false;
  for (int i = 0; i < 3; ++i)
    if (VarIsBlank(items.at(i))) return false;
  return true;
}

}  // namespace

TDLLMTCtrller::~TDLLMTCtrller() {
  if (Form) FreeForm(0);
  // A form that is already on its way out must not call back into a
  // controller that is gone.
  if (Form) UnhookFormEvents();
}

IControlledForm* TDLLMTCtrller::Controlled() const { return dynamic_cast<IControlledForm*>(Form.data()); }

void TDLLMTCtrller::GetVersion(QString& version) {
  if (auto* form = Controlled()) version = form->FormVersion();
}

bool TDLLMTCtrller::GetVisible() { return Form && Form->isVisible(); }

void TDLLMTCtrller::SetVisible(bool flag) {
  if (!Form) return;
  Form->setVisible(flag);
  if (flag && Form) {
    if (Form->isMinimized()) Form->showNormal();
    Form->raise();
    Form->activateWindow();
  }
}

quintptr TDLLMTCtrller::GetHandle() { return Form ? quintptr(Form->winId()) : 0; }

int TDLLMTCtrller::CreateForm(const QVariant& loginArray) {
  const QVariant login = loginArray;
  int result = -1;
  if (!Form) {
    if (!frmRadicalClass.Assigned())
      throw Exception(kInternalError + QStringLiteral("Not Assign \"frmRadicalClass\" varible"));
    TForm* form = frmRadicalClass.Create(nullptr);
    if (!dynamic_cast<IControlledForm*>(form)) {
      const QString name = form->ClassName();
      form->Free();
      throw Exception(kInternalError + QStringLiteral("\"%1\" cannot be driven by the controller").arg(name));
    }
    Form = form;
    Controlled()->SetFormModuleFileName(ModuleFileNameOf(reinterpret_cast<const void*>(&frmRadicalClass)));
    CheckDependencyVersion();
    Controlled()->SetFormWorkCenter(HostObject);
    DoFormCreated();
  }
  if (!Form) return result;  // freed by a handler of the creation notice
  HookFormEvents();
  if (!HasLoginContext(login)) return result;
  if (Controlled()->InitFormFromLogin(login)) result = 0;
  return result;
}

// Only a host that answers exactly the version this module was built against
// passes. Whatever goes wrong is reported as the work centre being too old,
// with the reason appended.
void TDLLMTCtrller::CheckDependencyVersion() {
  try {
    if (kDependencyVersion < DispCall(HostObject, QStringLiteral("DependencyVersion")).toInt()) {
      ShowMessage(kProgramTooOld);
      throw Exception(kProgramTooOld);
    }
    if (kDependencyVersion > DispCall(HostObject, QStringLiteral("DependencyVersion")).toInt()) {
      ShowMessage(kWorkCenterTooOld);
      throw Exception(kWorkCenterTooOld);
    }
  } catch (const Exception& e) {
    ShowMessage(kVersionCheckFailed);
    throw Exception(kVersionCheckFailed + e.Message());
  } catch (const std::exception& e) {
    ShowMessage(kVersionCheckFailed);
    throw Exception(kVersionCheckFailed + QString::fromUtf8(e.what()));
  }
}

// Saves the form's own handlers and puts the controller's in their place.
// Done once per form: hooking again would save the controller's own handlers
// as the form's and make each of them call itself.
void TDLLMTCtrller::HookFormEvents() {
  if (!Form || hookedForm_ == Form) return;
  hookedForm_ = Form;
  SavedOnShow = Form->OnShow.Handler();
  Form->OnShow.Set(QStringLiteral("DoFormShow"), [this](QObject* sender) { DoFormShow(sender); });
  SavedOnHide = Form->OnHide.Handler();
  Form->OnHide.Set(QStringLiteral("DoFormHide"), [this](QObject* sender) { DoFormHide(sender); });
  SavedOnDestroy = Form->OnDestroy.Handler();
  Form->OnDestroy.Set(QStringLiteral("DoFormDestroy"), [this](QObject* sender) { DoFormDestroy(sender); });
  SavedOnClose = Form->OnClose.Handler();
  Form->OnClose.Set(QStringLiteral("DoFormClose"),
                    [this](QObject* sender, TCloseAction& action) { DoFormClose(sender, action); });
}

void TDLLMTCtrller::UnhookFormEvents() {
  if (!hookedForm_) return;
  hookedForm_->OnShow.Set(SavedOnShow);
  hookedForm_->OnHide.Set(SavedOnHide);
  hookedForm_->OnDestroy.Set(SavedOnDestroy);
  hookedForm_->OnClose.Set(SavedOnClose);
  hookedForm_ = nullptr;
}

int TDLLMTCtrller::SetParams(const QVariant& start) {
  auto* form = Controlled();
  if (!form || VarIsBlank(start) || !VarIsArray(start) || VarIsMatrix(start)) return -1;
  try {
    const QVariantList items = start.toList();
    if (items.size() < 2) return -1;
    const QVariant condition = items.at(1);
    if (VarIsArray(condition) && !VarIsMatrix(condition)) {
      const QVariantList pair = condition.toList();
      // Both parts or neither: a one-element pair changes nothing.
      if (pair.size() < 2) return -1;
      form->SetFormParamText(VarToStr(pair.at(0)));
      form->SetFormParamValue(pair.at(1));
    } else {
      form->SetFormParamText(VarToStr(condition));
    }
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

quint16 TDLLMTCtrller::MaskHostRights(quint16 hostRights, quint32 mask) {
  // Mask bit i governs this element: add, modify, query and delete are not
  // in the order of their elements.
  static constexpr std::array<int, 8> kElementOfBit{0, 3, 2, 1, 4, 5, 6, 7};
  for (int bit = 0; bit < int(kElementOfBit.size()); ++bit)
    if (!(mask & (1u << bit))) hostRights &= quint16(~(1u << kElementOfBit[bit]));
  return hostRights;
}

TDLLMTCtrller::TRunModeEntry TDLLMTCtrller::RunModeOf(int hostCode) {
  switch (hostCode) {
    case 1: case 2: case 3: case 4: case 5: return {quint8(hostCode), false};
    case 7: case 8: return {quint8(hostCode), true};
    case 10: return {9, true};
    case 12: return {10, false};
    case 13: return {11, false};
    default: return {0, false};
  }
}

int TDLLMTCtrller::SetRunMode(int mode, quint32 rights, const QVariant& value) {
  auto* form = Controlled();
  if (!form) return -1;
  form->SetFormHostRights(MaskHostRights(form->FormHostRights(), rights));
  form->ApplyFormRights();
  const TRunModeEntry entry = RunModeOf(mode);
  form->SetFormRunMode(entry.RunMode);
  if (entry.StoresValue) form->SetFormModeValue(value);
  return 0;
}

void TDLLMTCtrller::ShowFormModal(QVariant& result) {
  if (!Form) return;
  Form->ShowModal();
  // A form that freed itself during its run left its value behind in
  // FormReturnValue on the way out.
  if (auto* form = Controlled())
    result = form->FormReturnValue();
  else
    result = FormReturnValue;
  FreeForm(0);
}

// Nothing while a free is already under way: a close or destroy handler that
// frees the form again (the shell reacting to a notice, say) would otherwise
// run the close handlers without end or delete the form twice.
void TDLLMTCtrller::FreeForm(quint32 silent) {
  if (!Form || Form->Destroying() || freeing_) return;
  freeing_ = true;
  try {
    if (silent == 0) {
      TCloseAction action = caFree;
      RunCloseChain(Form, action, true);
    }
    if (Form && !Form->Destroying()) Form->Free();
  } catch (...) {
    freeing_ = false;
    throw;
  }
  freeing_ = false;
  Form = nullptr;
}

int TDLLMTCtrller::GetLoginInfo(QVariant& info) {
  auto* form = Controlled();
  if (!form) return -1;
  QVariantList values = form->FormLoginInfo();
  values.resize(4);
  info = values;
  return 0;
}

bool TDLLMTCtrller::IsFormFreed() { return !Form; }

void TDLLMTCtrller::DoFormShow(QObject* sender) {
  if (SavedOnShow) SavedOnShow(sender);
  TDLLBaseController::DoFormShow(sender);
}

void TDLLMTCtrller::DoFormHide(QObject* sender) {
  if (SavedOnHide) SavedOnHide(sender);
  TDLLBaseController::DoFormHide(sender);
}

void TDLLMTCtrller::DoFormDestroy(QObject* sender) {
  if (auto* form = Controlled()) {
    FormResultCode = form->FormResultCode();
    FormReturnValue = form->FormReturnValue();
    if (SavedOnDestroy) SavedOnDestroy(sender);
    TDLLBaseController::DoFormDestroy(sender);
  }
  Form = nullptr;
  hookedForm_ = nullptr;
}

// A handler that refuses the close (caNone) leaves the form open, so the shell
// is not told it is closing.
void TDLLMTCtrller::DoFormClose(QObject* sender, int& action) { RunCloseChain(sender, action, false); }

void TDLLMTCtrller::RunCloseChain(QObject* sender, int& action, bool forced) {
  if (SavedOnClose) SavedOnClose(sender, action);
  if (forced || action != caNone) TDLLBaseController::DoFormClose(sender, action);
}

}  // namespace vantor
