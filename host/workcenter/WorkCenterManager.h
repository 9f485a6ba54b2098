// The shell's work-centre manager, the automation object the shell hands to
// every program module it runs. Modules reach it late-bound only:
//
//   DependencyVersion            -> 8000
//   Connect                      opens the server objects (stand-alone start)
//   ProductID                    -> the product kind
//   Com_Validator, Com_Counter   the services over the server's service object
//   Com_PickWin                  the lookup service (made on first read)
//   GetMessage(kind, code)       -> the message text, "" when it cannot be had
//   ExecWork(var request, var object, var params, var mode, var result)
//                                -> 0 or a negative code (ExecWork.h)
//   CallHelp([program prefix, topic])
//
// The manager holds its own connection to the application server (see
// WorkCenterServer.h) and runs every call for the login the shell set.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "platform/dispatch/Dispatch.h"
#include "workcenter/WorkCenterLogin.h"
#include "workcenter/WorkCenterServices.h"

namespace vantor {

class TExecWork;
class TWorkCenterServer;

class TWorkCenterManager : public TDispatchObject {
public:
  // The version modules of this release are built against.
  static constexpr int kDependencyVersion = 8000;
  static constexpr int kProductId = 1;

  // A manager held the way automation objects are held; the programs it
  // starts reach it through a reference that does not keep it alive.
  // server: made from the suite's client configuration when not given.
  static QSharedPointer<TWorkCenterManager> Create(
      std::unique_ptr<TWorkCenterServer> server = nullptr);
  ~TWorkCenterManager() override;

  // The login every later call runs for; the shell sets it before CreateForm.
  void SetLogin(const TWorkCenterLogin& login) { session_->SetLogin(login); }
  const TWorkCenterLogin& Login() const { return session_->Login(); }

  QString GetMessage(const QString& kind, const QString& code);
  void CallHelp(const QVariant& topic);
  TExecWork& Programs() { return *execWork_; }

  static constexpr const char* kProgId = "CorvaneWorkCenter.Manager";
  // Makes the class creatable by name in this process.
  static void Register();

private:
  explicit TWorkCenterManager(std::unique_ptr<TWorkCenterServer> server);
  void RegisterMembers();
  QVariant PickWin();

  QWeakPointer<TDispatch> self_;
  TWorkCenterSessionRef session_;
  TDispatchRef validator_, counter_, pickWin_;
  std::unique_ptr<TExecWork> execWork_;
};

}  // namespace vantor
