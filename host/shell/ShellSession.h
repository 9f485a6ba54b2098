// One run of the shell: the chosen program, its module, its controller and
// the work-centre manager handed to it, from the login to the moment the
// program's window is gone and the controller may be freed.
#pragma once

#include "entry/DLLBaseCtrller.h"
#include "shell/ShellOptions.h"
#include "workcenter/ModuleHost.h"
#include "workcenter/SuiteLocator.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

namespace vantor {

class TShellSession : public QObject {
public:
  // Makes the controller of a program instead of loading its module (tests
  // drive a controller of their own this way).
  using TControllerFactory = std::function<std::unique_ptr<TDLLBaseController>(const QString&)>;

  explicit TShellSession(TShellOptions options, TControllerFactory factory = {});
  // Frees the controller only after its window was closed the way a user
  // closes it (see CloseProgram).
  ~TShellSession() override;

  // Logs in (asking when the command line named no password), loads the
  // module, creates the form and hands it parameters, run mode, rights and
  // mode value, then shows it (or runs it modally). False when the user
  // cancelled the login. Failures raise.
  bool Start();
  // Start, then the event loop until the program's window is gone, with
  // SIGTERM and SIGINT closing it as a user would. Failures are reported on
  // standard error and, where a person may be looking, in an error box; the
  // answer is the exit status. A modal run prints the form's return value.
  int Run();

  // Closes the program's window as the user would, so that its close query
  // may ask and refuse. True when no form is left; false when the close was
  // refused or a close query is still asking.
  bool CloseProgram();
  // The shell was told to end (signal, application quit): closes the window;
  // once the form is gone the event loop ends.
  void RequestQuit();

  // True once the program's window has been freed.
  bool Finished() const { return finished_; }
  TDLLBaseController* Controller() const;
  // Notification codes received, in order (for those who watch the session).
  const QList<int>& Notifications() const { return notifications_; }
  // What the form handed back from a modal run.
  const QVariant& ModalResult() const { return modalResult_; }
  // Whether failures go to an error box as well (default: when a display is
  // up; always once the login window was shown).
  void SetShowErrors(bool show) { showErrors_ = show; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool Login();
  QVariant LoginArray() const;
  TDLLBaseController* LoadController();
  void HandLoginToWorkCenter(TDLLBaseController* ctrl) const;
  void Drive(TDLLBaseController* ctrl);
  void FreeController();

  TShellOptions options_;
  TControllerFactory factory_;
  TSuiteLayout layout_;
  std::unique_ptr<TModuleHost> host_;
  std::unique_ptr<TDLLBaseController> own_;  // from the factory
  QList<int> notifications_;
  QVariant modalResult_;
  bool finished_ = false;
  bool closing_ = false;  // inside the form's close, which may be asking the user
  bool showErrors_;
  bool loginWindowShown_ = false;
};

}  // namespace vantor
