// ExecWork of the work centre: runs another program of the suite for a
// module, in the two shapes modules ask for.
//
//   program:  request [user, company, program, window], object (a start
//             condition, or nothing), params [?, host run mode, mode value]
//             ([0, 4, Unassigned] when blank), mode 2.
//             Loads PROGRAM + "C.so" from the suite's package folders and
//             shows its form: CreateForm with [user, company, the login's
//             database, window, ""], SetParams [Unassigned, object] when an
//             object is given, SetRunMode(params[1], every right,
//             params[2]), SetVisible. The program runs on until its form is
//             freed.
//   report:   request [user, company, report program, window], Unassigned,
//             params [6, 0, [preview, keys]], mode 0.
//             Creates PROGRAM + ".Report" by class name and calls its
//             Run(counter, database, keys, preview).
//
// The answer: 0 (or the report's own non-negative answer) when done, else
//   -1 the program's file or class does not exist
//   -2 it exists but cannot be loaded
//   -4 the user's rights could not be read from the server
//   -5 the user has no right to run the program
//   -6 the program's form could not be created
//   -7 anything else
// and the same number is written into the by-reference result. Every
// failure is also written to the suite's alert log with its reason, since
// the module shows only the number.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch/Dispatch.h"
#include "workcenter/WorkCenterLogin.h"

namespace vantor {

class TModuleHost;
class TDLLBaseController;

enum TExecWorkResult : int {
  ewDone = 0,
  ewMissingFile = -1,
  ewLoadFailed = -2,
  ewRightsUnreadable = -4,
  ewNoRunRight = -5,
  ewCreateFailed = -6,
  ewUnforeseen = -7,
  // The report program's own answers, kept apart from the codes above (its
  // -1, -2 and -3 would read as a missing file, a failed load and nothing).
  ewReportCancelled = -8,  // the user cancelled its print dialog
  ewReportNotFound = -9,   // the record to print is not there
  ewReportFailed = -10,    // printing failed
};

// What ExecWork needs of its manager.
struct TExecWorkContext {
  std::function<TWorkCenterLogin()> Login;
  // The server's service object (rights; named procedures).
  std::function<TDispatchRef()> Service;
  // The object handed to a started program as its HostObject.
  std::function<QVariant()> HostObject;
  // The counter service handed to a report program.
  std::function<QVariant()> Counter;
  // Where program modules are looked for; the suite's when empty.
  std::function<QStringList()> PackageFolders;
};

class TExecWork {
public:
  explicit TExecWork(TExecWorkContext context);
  ~TExecWork();

  // args: var request, var object, var params, var mode, var result.
  int Run(QVariantList& args);

  // Programs started and not yet closed.
  int RunningCount() const { return int(running_.size()); }

  // Whether the user may run the program, as the server's rights tables
  // say: the user's own row, else the row of one of the user's groups.
  // Raises when the server cannot answer.
  static bool CanRun(const TDispatchRef& service, const QString& user, const QString& program);

private:
  int RunProgram(const QVariantList& request, const QVariant& object, const QVariant& params);
  int RunReport(const QVariantList& request, const QVariant& params);
  void Release(TDLLBaseController* controller);
  int Fail(int code, const QString& program, const QString& why) const;

  TExecWorkContext context_;
  std::vector<std::unique_ptr<TModuleHost>> running_;
  // Context of the deferred releases: gone with this object.
  std::unique_ptr<QObject> releases_;
};

}  // namespace vantor
