// The members of the work-centre manager.
#include "workcenter/WorkCenterManager.h"

#include <QFileInfo>

#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SuiteRegistry.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "workcenter/ExecWork.h"
#include "workcenter/PickWinService.h"
#include "workcenter/WorkCenterServer.h"

namespace vantor {

namespace {

// What a program started by the work centre holds as its host: the
// manager while it lives. A program that outlives its manager gets a
// clear error instead of a dangling object.
class TManagerRef : public TDispatch {
public:
  explicit TManagerRef(QWeakPointer<TDispatch> manager) : manager_(std::move(manager)) {}
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    return Manager()->Invoke(name, args, byRef);
  }
  QVariant GetProperty(const QString& name) override { return Manager()->GetProperty(name); }
  void SetProperty(const QString& name, const QVariant& value) override {
    Manager()->SetProperty(name, value);
  }
  bool HasMember(const QString& name) override {
    const TDispatchRef m = manager_.toStrongRef();
    return m && m->HasMember(name);
  }

private:
  TDispatchRef Manager() const {
    const TDispatchRef m = manager_.toStrongRef();
    if (!m) throw EOleError(QStringLiteral("the work centre that started this program has closed"));
    return m;
  }
  QWeakPointer<TDispatch> manager_;
};

// A help topic names a file of the suite's Help folder; nothing in it may
// lead out of that folder.
bool IsPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

QString NoHelpText(const QString& language, const QString& topic, const QString& file) {
  if (language.compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("No help is installed for %1 (%2 is missing).").arg(topic, file);
  if (language.compare(QLatin1String("CHT"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("尚未安裝「%1」的說明（找不到 %2）。").arg(topic, file);
  return QStringLiteral("尚未安装“%1”的说明（找不到 %2）。").arg(topic, file);
}

QString NoOpenerText(const QString& language, const QString& file) {
  if (language.compare(QLatin1String("ENG"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("The desktop could not open the help file %1.").arg(file);
  if (language.compare(QLatin1String("CHT"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("桌面無法開啟說明文件 %1。").arg(file);
  return QStringLiteral("桌面无法打开说明文件 %1。").arg(file);
}

}  // namespace

QSharedPointer<TWorkCenterManager> TWorkCenterManager::Create(
    std::unique_ptr<TWorkCenterServer> server) {
  QSharedPointer<TWorkCenterManager> manager(new TWorkCenterManager(std::move(server)));
  manager->self_ = manager.staticCast<TDispatch>().toWeakRef();
  return manager;
}

TWorkCenterManager::TWorkCenterManager(std::unique_ptr<TWorkCenterServer> server)
    : session_(TWorkCenterSessionRef::create(std::move(server))) {
  validator_ = TDispatchRef(new TValidatorService(session_));
  counter_ = TDispatchRef(new TCounterService(session_));
  TExecWorkContext context;
  context.Login = [this] { return session_->Login(); };
  context.Service = [this] { return session_->Service(); };
  context.HostObject = [this] { return VarFromDispatch(TDispatchRef(new TManagerRef(self_))); };
  context.Counter = [this] { return VarFromDispatch(counter_); };
  execWork_ = std::make_unique<TExecWork>(std::move(context));
  RegisterMembers();
}

TWorkCenterManager::~TWorkCenterManager() = default;

void TWorkCenterManager::RegisterMembers() {
  Method(QStringLiteral("DependencyVersion"),
         [](QVariantList&) { return QVariant(kDependencyVersion); });
  // A stand-alone start connects before use: a server that cannot be
  // reached is said now, with its address.
  Method(QStringLiteral("Connect"), [this](QVariantList&) {
    session_->Service();
    session_->LookupServer();
    return QVariant();
  });
  Property(QStringLiteral("ProductID"), [] { return QVariant(kProductId); });
  Property(QStringLiteral("Com_Validator"), [this] { return VarFromDispatch(validator_); });
  Property(QStringLiteral("Com_Counter"), [this] { return VarFromDispatch(counter_); });
  Property(QStringLiteral("Com_PickWin"), [this] { return PickWin(); });
  Method(QStringLiteral("GetMessage"), [this](QVariantList& a) {
    return QVariant(GetMessage(VarToStr(a.value(0)), VarToStr(a.value(1))));
  });
  Method(QStringLiteral("ExecWork"), [this](QVariantList& a) { return QVariant(execWork_->Run(a)); });
  Method(QStringLiteral("CallHelp"), [this](QVariantList& a) {
    CallHelp(a.size() == 1 ? a[0] : QVariant(a));
    return QVariant();
  });
}

// The lookup service needs both server objects; a module that never opens
// a lookup does not pay for the second connection.
QVariant TWorkCenterManager::PickWin() {
  if (!pickWin_) {
    TWorkCenterSessionRef session = session_;
    pickWin_ = TDispatchRef(new TPickWinService(session->LookupServer(), session->Service(),
                                                [session] { return session->Login(); }));
  }
  return VarFromDispatch(pickWin_);
}

// Modules show the text they get and carry on without one; a failure to
// get it must not become a second error on top of the one being reported.
QString TWorkCenterManager::GetMessage(const QString& kind, const QString& code) {
  try {
    const TWorkCenterLogin& login = session_->Login();
    QVariantList args{kind, code, login.Language, login.Database};
    return VarToStr(session_->Service()->Invoke(QStringLiteral("GetMessage"), args));
  } catch (const std::exception& e) {
    WriteAlertLog(QStringLiteral("WorkCenter"),
                  QStringLiteral("GetMessage %1/%2: %3").arg(kind, code, QString::fromUtf8(e.what())),
                  QStringLiteral("D"));
  } catch (...) {
    WriteAlertLog(QStringLiteral("WorkCenter"),
                  QStringLiteral("GetMessage %1/%2: an unknown failure").arg(kind, code),
                  QStringLiteral("D"));
  }
  return QString();
}

// The suite folder's Help/<prefix>/<topic>.html, opened with the desktop's
// program for it.
void TWorkCenterManager::CallHelp(const QVariant& topic) {
  const QVariantList parts = VarIsArray(topic) ? topic.toList() : QVariantList{topic};
  const QString prefix = VarToStr(parts.value(0)).trimmed();
  const QString name = VarToStr(parts.value(1)).trimmed();
  const QString language = session_->Login().Language;
  const QString shown = name.isEmpty() ? prefix : prefix + QLatin1Char('/') + name;
  QString file;
  if (IsPlainName(prefix) && (name.isEmpty() || IsPlainName(name))) {
    const QString folder = IncludeTrailingPathDelimiter(SuiteClientPath()) + QStringLiteral("Help/");
    file = folder + prefix + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("index") : name) +
           QStringLiteral(".html");
  }
  if (file.isEmpty() || SuiteClientPath().isEmpty() || !QFileInfo(file).isFile()) {
    MessageDlg(NoHelpText(language, shown, file.isEmpty() ? shown : file), mtInformation, {mbOK});
    return;
  }
  if (!ShellExecute(file)) MessageDlg(NoOpenerText(language, file), mtWarning, {mbOK});
}

void TWorkCenterManager::Register() {
  RegisterOleClass(QString::fromLatin1(kProgId), [] { return TDispatchRef(Create()); });
}

}  // namespace vantor
