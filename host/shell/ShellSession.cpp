// The shell's side of the controller contract, in the order modules rely on:
// HostObject and OnNotify, CreateForm, SetParams, SetRunMode, SetVisible or
// ShowFormModal; at the end the window is closed as a user closes it before
// the controller is freed.
#include "shell/ShellSession.h"

#include "platform/db/TextCollation.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/DialogHost.h"
#include "shell/LoginDialog.h"
#include "shell/ShellReport.h"
#include "shell/ShellSignals.h"
#include "shell/SuiteCheck.h"
#include "workcenter/WorkCenterManager.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace vantor {

TShellSession::TShellSession(TShellOptions options, TControllerFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)), showErrors_(DisplayIsUp()) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

TShellSession::~TShellSession() {
  // Still open here only when the start failed half-way or the loop was left
  // without a quit: the close query gets its say all the same.
  if (!closing_) CloseProgram();
  FreeController();
}

TDLLBaseController* TShellSession::Controller() const {
  if (own_) return own_.get();
  return host_ ? host_->Controller() : nullptr;
}

void TShellSession::FreeController() {
  own_.reset();
  host_.reset();
}

// A login given whole on the command line is checked without a window; a
// refusal then ends the shell with the server's reason. Otherwise the
// window asks until the server accepts or the user cancels.
bool TShellSession::Login() {
  TLoginRequest request{options_.User, options_.Company, options_.Database,
                        options_.Password.value_or(QString())};
  if (!options_.User.isEmpty() && options_.Password) {
    LogInToServer(layout_, request);
    return true;
  }
  TLoginDialog dialog(
      [this](const TLoginRequest& r) { LogInToServer(layout_, r); }, layout_.Language);
  dialog.SetRequest(request);
  loginWindowShown_ = true;
  // Only a login the server accepted closes the window with OK.
  if (ShowModal(&dialog, QStringLiteral("Login")) != mrOk || dialog.result() != QDialog::Accepted)
    return false;
  request = dialog.Request();
  options_.User = request.User;
  options_.Company = request.Company;
  options_.Database = request.Database;
  return true;
}

QVariant TShellSession::LoginArray() const {
  // [user, company, database, shell window, extra]
  return QVariantList{options_.User, options_.Company, options_.Database, 0, QString()};
}

TDLLBaseController* TShellSession::LoadController() {
  if (factory_) {
    own_ = factory_(options_.Program);
    if (!own_) throw Exception(QStringLiteral("program %1 gave no controller").arg(options_.Program));
    return own_.get();
  }
  FindProgramModule(options_.Program, layout_.PackageFolders);
  host_ = std::make_unique<TModuleHost>(layout_.PackageFolders);
  return host_->Load(options_.Program);
}

// Every service call of the work centre runs for this login, and its windows
// speak the suite's interface language.
void TShellSession::HandLoginToWorkCenter(TDLLBaseController* ctrl) const {
  auto* manager = dynamic_cast<TWorkCenterManager*>(VarToDispatch(ctrl->HostObject).data());
  if (!manager) throw Exception(QStringLiteral("the work-centre manager could not be created"));
  manager->SetLogin(
      TWorkCenterLogin{options_.User, options_.Company, options_.Database, layout_.Language});
}

void TShellSession::Drive(TDLLBaseController* ctrl) {
  const QString& program = options_.Program;
  if (ctrl->CreateForm(LoginArray()) != 0)
    throw Exception(QStringLiteral("program %1 could not be started").arg(program));
  if (options_.Param && ctrl->SetParams(QVariantList{QVariant(), *options_.Param}) != 0)
    throw Exception(QStringLiteral("program %1 did not take the start condition").arg(program));
  if (options_.WantsRunMode() &&
      ctrl->SetRunMode(options_.RunMode.value_or(0), options_.HostRights(), options_.ModeValue) != 0)
    throw Exception(QStringLiteral("program %1 did not take the run mode").arg(program));
  if (options_.Modal) {
    ctrl->ShowFormModal(modalResult_);
    finished_ = finished_ || ctrl->IsFormFreed();
  } else {
    ctrl->SetVisible(true);
  }
}

bool TShellSession::Start() {
  layout_ = LocateCheckedSuite();
  // Lists sort as a reader of the interface language expects, from the
  // first dataset a program opens.
  SetCollationLocale(CollationLocaleOfLanguage(layout_.Language));
  TWorkCenterManager::Register();
  if (!Login()) return false;

  TDLLBaseController* ctrl = LoadController();
  ctrl->HostObject = CreateOleObject(QString::fromLatin1(TWorkCenterManager::kProgId));
  HandLoginToWorkCenter(ctrl);
  ctrl->OnNotify = [this](int code, TDLLBaseController*) {
    notifications_.append(code);
    if (code == ncFormDestroy) {
      finished_ = true;
      // Leave the event loop once the destroy has fully unwound.
      QTimer::singleShot(0, this, &QCoreApplication::quit);
    }
  };
  Drive(ctrl);
  return true;
}

bool TShellSession::CloseProgram() {
  TDLLBaseController* ctrl = Controller();
  if (!ctrl || ctrl->IsFormFreed()) return true;
  // Never under a close query that is still asking: its answer decides.
  if (closing_) return false;
  QPointer<QWidget> form = QWidget::find(WId(ctrl->GetHandle()));
  if (!form) {
    // A form without a window of its own: the controller's close is all
    // there is.
    ctrl->FreeForm(0);
    return ctrl->IsFormFreed();
  }
  closing_ = true;
  // A program form carries out its close action itself and answers false
  // whatever the action was, so its answer says nothing; what is left on
  // the screen does.
  form->close();
  closing_ = false;
  // A form that frees itself on close goes at the next turn of the loop;
  // finish that now, so that the controller has let go of it.
  if (form) QCoreApplication::sendPostedEvents(form, QEvent::DeferredDelete);
  if (form && form->isVisible()) return false;  // the close query said no
  // One that only hid has run its close handlers already.
  if (!ctrl->IsFormFreed()) ctrl->FreeForm(1);
  return ctrl->IsFormFreed();
}

void TShellSession::RequestQuit() {
  if (closing_) {
    std::fprintf(stderr, "vantor: the program is still asking whether it may close\n");
    return;
  }
  if (CloseProgram()) {
    finished_ = true;
    QTimer::singleShot(0, this, &QCoreApplication::quit);
  } else {
    std::fprintf(stderr, "vantor: the program did not close; it keeps running\n");
  }
}

bool TShellSession::eventFilter(QObject* watched, QEvent* event) {
  // An application quit (the desktop's session end, say) closes the window
  // first; a refusal or a question still open cancels the quit.
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !finished_)
    return !CloseProgram();
  return false;
}

int TShellSession::Run() {
  TShellSignals watcher([this](int) { RequestQuit(); });
  try {
    if (!Start()) return 1;
    // exec() also ends when something calls exit() directly: the window is
    // then closed as on a quit, and the loop goes on when that is refused.
    while (!finished_) {
      QApplication::exec();
      if (!finished_ && CloseProgram()) break;
    }
    if (options_.Modal) {
      const QByteArray out = FormatReturnValue(modalResult_).toUtf8();
      std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
      std::fflush(stdout);
    }
    return 0;
  } catch (const std::exception& e) {
    ReportFailure(QString::fromUtf8(e.what()), showErrors_ || loginWindowShown_);
  }
  return 1;
}

}  // namespace vantor
