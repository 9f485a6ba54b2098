// The suite's alert log: one time-stamped line per event in a file of the
// suite folder's "Log" folder, named after the place that wrote it. The
// program module writes it from its catch-all handlers, and the outside
// pieces (the work centre, for one) from the failures they answer quietly,
// so that whoever looks into the folder finds both in the same form.
//
// Writing a log never raises: a folder or file that cannot be written
// gives false.
#pragma once

#include <QDate>
#include <QString>

namespace vantor {

// Appends "[YYYY/MM/DD hh:nn:ss:zzz] message" to
// <install folder>/Log/Alert_<name>_<stamp>[.log]; the stamp is YYYYMMDD for
// period "D" (and anything unknown), YYYYMM for "M", YYYY for "Y"; ".log" is
// added when the name has no dot. False when the folder or file cannot be
// written.
bool WriteAlertLog(const QString& name, const QString& message, const QString& period);
// The folder alert logs go to: the install folder, else the program's
// folder, with "Log" added.
QString AlertLogFolder();
// The file WriteAlertLog writes to on the given day.
QString AlertLogFileName(const QString& folder, const QString& name, const QString& period,
                         const QDate& day);
// Appends one line (UTF-8, "\n") in a single write; false on any failure.
bool AppendLogLine(const QString& fileName, const QString& line);

}  // namespace vantor
