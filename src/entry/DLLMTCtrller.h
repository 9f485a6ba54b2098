// The module's controller: creates the program's form, checks the host's
// version, hooks the form's show, hide, close and destroy events and tells
// the shell about them, and passes the shell's parameters, run mode and
// rights on to the form.
#pragma once

#include "entry/DLLBaseCtrller.h"
#include "platform/ui/Form.h"

#include <QPointer>

namespace vantor {

class IControlledForm;

// The program's main form class; its class must also implement
// IControlledForm. Set once by the library's main block.
extern TFormClass frmRadicalClass;

// The version of the work centre this module was built against.
inline constexpr int kDependencyVersion = 8000;

class TDLLMTCtrller : public TDLLBaseController {
public:
  TDLLMTCtrller() = default;
  ~TDLLMTCtrller() override;
  TDLLMTCtrller(const TDLLMTCtrller&) = delete;
  TDLLMTCtrller& operator=(const TDLLMTCtrller&) = delete;

  void GetVersion(QString& version) override;
  bool GetVisible() override;
  void SetVisible(bool flag) override;
  quintptr GetHandle() override;
  int CreateForm(const QVariant& loginArray) override;
  int SetParams(const QVariant& start) override;
  int SetRunMode(int mode, quint32 rights, const QVariant& value) override;
  void ShowFormModal(QVariant& result) override;
  void FreeForm(quint32 silent) override;
  int GetLoginInfo(QVariant& info) override;
  bool IsFormFreed() override;

  void DoFormShow(QObject* sender) override;
  void DoFormHide(QObject* sender) override;
  void DoFormDestroy(QObject* sender) override;
  void DoFormClose(QObject* sender, int& action) override;

  QPointer<TForm> Form;
  quint32 Reserved3 = 0;
  TFormNotifyEvent::Function SavedOnShow;
  TFormNotifyEvent::Function SavedOnHide;
  TFormNotifyEvent::Function SavedOnDestroy;
  TFormCloseEvent::Function SavedOnClose;

  // The host code's run mode and whether the mode value goes with it.
  struct TRunModeEntry {
    quint8 RunMode;
    bool StoresValue;
  };
  static TRunModeEntry RunModeOf(int hostCode);
  // The host rights left after removing every element whose bit is absent
  // from the host's mask; element 8 is never touched.
  static quint16 MaskHostRights(quint16 hostRights, quint32 mask);

private:
  IControlledForm* Controlled() const;
  void CheckDependencyVersion();
  void HookFormEvents();
  void UnhookFormEvents();
  // The form's own close handlers, then the notification when the form
  // really goes (always when forced, as before freeing it).
  void RunCloseChain(QObject* sender, int& action, bool forced);

  // The form whose events carry this controller's handlers.
  QPointer<TForm> hookedForm_;
  bool freeing_ = false;
};

}  // namespace vantor
