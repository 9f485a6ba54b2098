// A message handler that writes each line to stderr and the log file.
#include "appserver/ServerLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

#include "appserver/AppDatabase.h"
#include "platform/os/Exceptions.h"

namespace vantor {

namespace {

struct TLogFile {
  QMutex Lock;
  QFile File;
};

TLogFile& Log() {
  static TLogFile log;
  return log;
}

const char* LevelName(QtMsgType type) {
  switch (type) {
  case QtDebugMsg:
    return "debug";
  case QtInfoMsg:
    return "info";
  case QtWarningMsg:
    return "warning";
  case QtCriticalMsg:
    return "error";
  case QtFatalMsg:
    return "fatal";
  }
  return "info";
}

// The file first, and stderr outside the lock: a terminal or pipe that
// nobody reads may stall the thread that writes to it, never the log file
// or the other sessions' lines.
void Write(const QByteArray& line) {
  {
    QMutexLocker guard(&Log().Lock);
    if (Log().File.isOpen()) {
      Log().File.write(line);
      Log().File.flush();
    }
  }
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}

void Handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  Write(QStringLiteral("%1 %2 %3\n").arg(stamp, QLatin1String(LevelName(type)), message).toUtf8());
}

}  // namespace

QString DefaultServerLogFile() {
  const QString suite = TAppDatabase::SuiteFolder();
  if (!suite.isEmpty()) return suite + QStringLiteral("Log/nexsrvd.log");
  return TAppDatabase::DataDir() + QStringLiteral("nexsrvd.log");
}

void StartServerLog(const QString& file) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  {
    QMutexLocker guard(&Log().Lock);
    Log().File.setFileName(file);
    if (!Log().File.open(QIODevice::Append | QIODevice::Text))
      throw EInOutError(
          QStringLiteral("cannot open the log file %1: %2").arg(file, Log().File.errorString()));
  }
  qInstallMessageHandler(Handler);
}

void ServerLogLine(const QString& line, QtMsgType level) {
  Handler(level, QMessageLogContext(), line);
}

}  // namespace vantor
