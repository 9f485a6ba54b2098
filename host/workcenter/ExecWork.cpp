// Starting programs and reports for a module.
#include "workcenter/ExecWork.h"

#include <QTimer>
#include <algorithm>

#include "entry/DLLBaseCtrller.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/variant/Variants.h"
#include "workcenter/ModuleHost.h"
#include "workcenter/SuiteLocator.h"

namespace vantor {

namespace {

// A program started from a module may use every command; its own rights
// from the server narrow them further inside the program.
constexpr quint32 kAllHostRights = 0xFF;
// params[0] of a report request.
constexpr int kReportRequest = 6;
// The mode of RunProgram's request.
constexpr int kProgramMode = 2;

QVariantList RowsOf(const QVariant& answer) {
  // Any answer that is not an array, such as an empty one, counts as no rows.
  return VarIsArray(answer) ? answer.toList() : QVariantList();
}

}  // namespace

TExecWork::TExecWork(TExecWorkContext context)
    : context_(std::move(context)), releases_(std::make_unique<QObject>()) {}

// Programs still open close with the work centre that started them.
TExecWork::~TExecWork() {
  // The callbacks are cleared before the hosts are freed, so that a controller freed with its host
  // cannot schedule a Release on this object while it is being destroyed.
  for (const auto& host : running_)
    if (TDLLBaseController* ctrl = host->Controller()) ctrl->OnNotify = nullptr;
  running_.clear();
}

int TExecWork::Run(QVariantList& args) {
  while (args.size() < 5) args.append(QVariant());
  const QVariantList request = VarIsArray(args[0]) ? args[0].toList() : QVariantList();
  const QVariantList params = VarIsArray(args[2]) ? args[2].toList() : QVariantList();
  // Example: params [6, 0, [true, keys]] with mode 0 and an Unassigned object is a report; the
  // same request with mode 2, or with an object, starts a program.
  const bool report = args[3].toInt() != kProgramMode && !params.isEmpty() &&
                      params[0].toInt() == kReportRequest && VarIsEmpty(args[1]);
  int rc = ewUnforeseen;
  const QString program = VarToStr(request.value(2)).trimmed().toUpper();
  try {
    // Any exception from either path becomes -7 and is logged, so Run always answers with a code.
    rc = report ? RunReport(request, args[2]) : RunProgram(request, args[1], args[2]);
  } catch (const std::exception& e) {
    rc = Fail(ewUnforeseen, program, QString::fromUtf8(e.what()));
  } catch (...) {
    rc = Fail(ewUnforeseen, program, QStringLiteral("an unknown failure"));
  }
  args[4] = rc;
  return rc;
}

int TExecWork::Fail(int code, const QString& program, const QString& why) const {
  WriteAlertLog(QStringLiteral("WorkCenter"),
                QStringLiteral("ExecWork %1: %2 (%3)").arg(program, why).arg(code),
                QStringLiteral("D"));
  return code;
}

bool TExecWork::CanRun(const TDispatchRef& service, const QString& user,
                       const QString& program) {
  // As the server decides for its own connections: an active user, and the
  // rights row of the user, else of the first of the user's groups (the
  // home group among them) by name.
  const QString u = QuotedStr(user.trimmed()), p = QuotedStr(program.trimmed().toUpper());
  // Rights rows for the program whose owner is the user, a group that ZKMMG lists for the user, or
  // the user's MA004; all of them only while the user's MA005 is 'Y'.
  const QString sql =
      QStringLiteral(
          "SELECT MP001, MP003 FROM ADMMP WHERE MP002 = %2 AND "
          "EXISTS (SELECT MA001 FROM ZKMMA WHERE MA001 = %1 AND MA005 = 'Y') AND "
          "(MP001 = %1 OR MP001 IN (SELECT MG002 FROM ZKMMG WHERE MG001 = %1) OR "
          "MP001 IN (SELECT MA004 FROM ZKMMA WHERE MA001 = %1))")
          .arg(u, p);
  QVariantList args{QStringLiteral("SimpleSql"),
                    QVariantList{sql, QStringLiteral("MP001,MP003"), QVariant(), QStringLiteral("N")}};
  const QVariantList rows = RowsOf(service->Invoke(QStringLiteral("GETCOUNTER"), args));
  const QVariantList* chosen = nullptr;
  QVariantList own;
  QList<QVariantList> groups;
  for (const QVariant& r : rows) {
    const QVariantList row = r.toList();
    if (row.size() < 2) continue;
    // The user's own row takes precedence over group rows; if several own rows come back, the last
    // one is kept.
    if (VarToStr(row[0]).trimmed() == user.trimmed()) own = row;
    else groups.append(row);
  }
  // Group rows are sorted by name, so the first name decides. Example: SALES with N and ADMIN with
  // Y gives ADMIN, so the answer is true.
  std::sort(groups.begin(), groups.end(), [](const QVariantList& a, const QVariantList& b) {
    return VarToStr(a[0]) < VarToStr(b[0]);
  });
  if (!own.isEmpty()) chosen = &own;
  else if (!groups.isEmpty()) chosen = &groups.first();
  // With no row at all the answer is false; only a trimmed "Y" grants the right.
  return chosen && VarToStr((*chosen)[1]).trimmed() == QLatin1String("Y");
}

int TExecWork::RunProgram(const QVariantList& request, const QVariant& object,
                          const QVariant& params) {
  const QString user = VarToStr(request.value(0)).trimmed();
  const QString company = VarToStr(request.value(1)).trimmed();
  const QString program = VarToStr(request.value(2)).trimmed().toUpper();
  const QVariant window = request.value(3, 0);
  const QVariantList start =
      VarIsArray(params) ? params.toList() : QVariantList{0, 4, QVariant()};

  const QStringList folders =
      context_.PackageFolders ? context_.PackageFolders() : LocateSuite().PackageFolders;
  auto host = std::make_unique<TModuleHost>(folders);
  // The file is looked for before the rights are read, so a missing module answers -1 without
  // asking the server.
  if (program.isEmpty() || host->FindModule(program).isEmpty())
    return Fail(ewMissingFile, program,
                QStringLiteral("no %1C.so in %2").arg(program, folders.join(QStringLiteral(", "))));

  // The code of a program the user may not run is not even loaded.
  try {
    // A server that cannot answer gives -4, which is kept apart from a plain refusal (-5).
    if (!CanRun(context_.Service(), user, program))
      return Fail(ewNoRunRight, program, QStringLiteral("%1 has no right to run it").arg(user));
  } catch (const std::exception& e) {
    return Fail(ewRightsUnreadable, program, QString::fromUtf8(e.what()));
  }

  TDLLBaseController* ctrl = nullptr;
  try {
    ctrl = host->Load(program);
  } catch (const std::exception& e) {
    return Fail(ewLoadFailed, program, QString::fromUtf8(e.what()));
  }
  ctrl->HostObject = context_.HostObject();
  ctrl->OnNotify = [this](int code, TDLLBaseController* sender) {
    // The controller is still inside its form's destroy: let go of it once
    // that has unwound.
    if (code == ncFormDestroy)
      QTimer::singleShot(0, releases_.get(), [this, sender] { Release(sender); });
  };
  const TWorkCenterLogin login = context_.Login();
  const QVariantList loginArray{user, company, login.Database, window, QString()};
  int created = -1;
  QString why = QStringLiteral("CreateForm answered -1");
  try {
    created = ctrl->CreateForm(loginArray);
  } catch (const std::exception& e) {
    why = QString::fromUtf8(e.what());
  }
  // After a failed create, the callback is cleared and the module is unloaded; the host, still
  // held locally, is freed on return.
  if (created != 0) {
    ctrl->OnNotify = nullptr;
    host->Unload();
    return Fail(ewCreateFailed, program, why);
  }
  // The object is handed over only when it is a non-blank string or an array.
  if (!VarIsBlank(object) && (object.typeId() == QMetaType::QString || VarIsArray(object)))
    ctrl->SetParams(QVariantList{QVariant(), object});
  ctrl->SetRunMode(start.value(1).toInt(), kAllHostRights, start.value(2));
  // From here the host lives in running_ until Release matches its controller or this object is
  // destroyed.
  running_.push_back(std::move(host));
  ctrl->SetVisible(true);
  return ewDone;
}

void TExecWork::Release(TDLLBaseController* controller) {
  const auto it = std::find_if(running_.begin(), running_.end(), [controller](const auto& h) {
    return h->Controller() == controller;
  });
  // A controller that is not found, for example one already released, is ignored.
  if (it != running_.end()) running_.erase(it);
}

int TExecWork::RunReport(const QVariantList& request, const QVariant& params) {
  const QString program = VarToStr(request.value(2)).trimmed().toUpper();
  const QVariantList p = params.toList();
  const QVariantList what = VarIsArray(p.value(2)) ? p.value(2).toList() : QVariantList();
  // With no preview given, the report runs without preview, and keys stays Unassigned.
  const QVariant preview = what.value(0, false);
  const QVariant keys = what.value(1);
  if (program.isEmpty())
    return Fail(ewMissingFile, program, QStringLiteral("the request names no report program"));
  QVariant report;
  try {
    report = CreateOleObject(program + QStringLiteral(".Report"));
  } catch (const EOleError& e) {
    // Only this exact message maps to a missing file (-1); any other OLE error maps to a failed
    // load (-2).
    const bool unknown = e.Message() == QLatin1String("Invalid class string");
    return Fail(unknown ? ewMissingFile : ewLoadFailed, program, e.Message());
  }
  const QVariant answer = DispCall(
      report, QStringLiteral("Run"),
      {context_.Counter(), context_.Login().Database, keys, preview.toBool()});
  bool numeric = false;
  const int rc = answer.toInt(&numeric);
  if (!numeric) return Fail(ewUnforeseen, program, QStringLiteral("Run answered no number"));
  // A non-negative answer is passed back unchanged as the report's own result.
  if (rc >= 0) return rc;
  // The report's -1, -2 and -3 are moved to -9, -8 and -10; for example -2 becomes -8. Any other
  // negative answer becomes -7.
  const int code = rc == -1 ? ewReportNotFound : rc == -2 ? ewReportCancelled : rc == -3 ? ewReportFailed : ewUnforeseen;
  return Fail(code, program, QStringLiteral("the report program answered %1").arg(rc));
}

}  // namespace vantor
