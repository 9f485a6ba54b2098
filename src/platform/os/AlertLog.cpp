// The alert-log writer.
#include "platform/os/AlertLog.h"

#include "platform/os/SuiteRegistry.h"
#include "platform/os/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace vantor {

namespace {

QString ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // Without a QCoreApplication, the folder comes from the /proc/self/exe link to the running
  // program, which Linux provides.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// A name is part of a file name; a "/" in it would lead out of the log folder.
QString SafeFileNamePart(QString name) {
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  // NUL characters are replaced as well.
  name.replace(QChar(u'\0'), QLatin1Char('_'));
  return name;
}

}  // namespace

QString AlertLogFolder() {
  QString folder = SuiteClientPath();
  if (folder.isEmpty()) folder = ProgramFolder();
  return IncludeTrailingPathDelimiter(folder) + QStringLiteral("Log");
}

QString AlertLogFileName(const QString& folder, const QString& name, const QString& period,
                         const QDate& day) {
  QString stamp;
  // The period is compared exactly, so a lowercase "m" or "y" gets the daily stamp.
  if (period == QLatin1String("M"))
    stamp = day.toString(QStringLiteral("yyyyMM"));
  else if (period == QLatin1String("Y"))
    stamp = day.toString(QStringLiteral("yyyy"));
  else
    stamp = day.toString(QStringLiteral("yyyyMMdd"));
  const QString safeName = SafeFileNamePart(name);
  QString fileName = IncludeTrailingPathDelimiter(folder) + QStringLiteral("Alert_") + safeName +
                     QLatin1Char('_') + stamp;
  // A name that has a dot keeps it as its own extension: name "Work.txt" gives
  // "Alert_Work.txt_<stamp>" with no ".log".
  if (!safeName.contains(QLatin1Char('.'))) fileName += QStringLiteral(".log");
  return fileName;
}

bool AppendLogLine(const QString& fileName, const QString& line) {
  try {
    QFile file(fileName);
    // Unbuffered, so the whole line goes to the file in one write call instead of waiting in Qt's
    // buffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // Closing flushes the file, so checking the error after close also catches a failure there,
    // along with a short write.
    return written && file.error() == QFileDevice::NoError;
  } catch (const std::exception&) {
    return false;
  }
}

bool WriteAlertLog(const QString& name, const QString& message, const QString& period) {
  try {
    const QString folder = AlertLogFolder();
    // A log folder that cannot be made gives false before any file is opened.
    if (!ForceDirectories(folder)) return false;
    // The one timestamp gives both the line's stamp and the file's day, so a line written across
    // midnight goes into the file of the day it shows.
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = QLatin1Char('[') +
                         now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss:zzz")) +
                         QStringLiteral("] ") + message;
    return AppendLogLine(AlertLogFileName(folder, name, period, now.date()), line);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vantor
