// nexsrvd: the application server's objects served over TCP.
//
//   nexsrvd [--port N] [--address A] [--data DIR] [--config FILE] [--key FILE]
//           [--log FILE] [--max-connections N] [--login-timeout S]
//           [--idle-timeout S] [--sql-time-limit S]
//
// Port 211 and every interface by default; port 0 picks a free port, which the
// start-up line names. DIR holds one SQLite file per company database
// (DIR/NAME.db); without --data the server looks where TAppDatabase says.
// The server's configuration (FILE, else VantorS.ini of the suite folder)
// may name a PostgreSQL server instead, one schema per company database
// (ServerConfig.h); the data folder then holds only the key and the log.
// Clients log in with a password and receive a credential signed with the
// key of FILE (default: session.key of the data folder, made when missing);
// servers that share a database share that file. One line is printed once
// the server listens; SIGTERM, SIGINT or SIGHUP stop it after the calls under
// way have been answered, and the log says so.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>

#include "appserver/AppDatabase.h"
#include "appserver/Nexsrv01S.h"
#include "appserver/ServerAuthority.h"
#include "appserver/ServerConfig.h"
#include "appserver/ServerLog.h"
#include "appserver/SqlGuard.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketServer.h"

using namespace vantor;

namespace {

struct TOptions {
  QHostAddress Address = QHostAddress(QHostAddress::Any);
  quint16 Port = 211;
  QString KeyFile, LogFile;
  TServerLimits Limits;
  int SqlTimeLimitSecs = 5;
};

[[noreturn]] void Bad(const QString& message) {
  std::fprintf(stderr, "nexsrvd: %s\n", qPrintable(message));
  std::exit(2);
}

int Number(const QCommandLineParser& parser, const QCommandLineOption& option, int low, int high) {
  bool ok = false;
  const int n = parser.value(option).toInt(&ok);
  if (!ok || n < low || n > high)
    Bad(QStringLiteral("--%1: \"%2\" is not a number from %3 to %4")
            .arg(option.names().first(), parser.value(option))
            .arg(low)
            .arg(high));
  return n;
}

QCommandLineOption Option(const char* name, const char* help, const char* value,
                          const QString& byDefault = {}) {
  return QCommandLineOption(QLatin1String(name), QLatin1String(help), QLatin1String(value),
                            byDefault);
}

// Exits with a message on stderr and code 2 for a bad command line.
TOptions ParseOptions(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Serves the application-server objects over TCP."));
  parser.addHelpOption();
  const auto port =
      Option("port", "TCP port (default 211, 0: any free port).", "N", QStringLiteral("211"));
  const auto address = Option("address", "Address to listen on (default: every interface).", "A");
  const auto data =
      Option("data", "Folder with one SQLite file per company database (NAME.db).", "DIR");
  const auto config =
      Option("config",
             "Server configuration naming the database server (default: VantorS.ini of the suite).",
             "FILE");
  const auto key = Option(
      "key", "File of the key that signs login credentials (default: DIR/session.key).", "FILE");
  const auto log =
      Option("log", "Log file (default: Log/nexsrvd.log of the suite folder).", "FILE");
  const auto cap = Option("max-connections", "Connections served at once (default 512).", "N",
                          QString::number(TServerLimits().MaxConnections));
  const auto login =
      Option("login-timeout", "Seconds a connection may stay without a login (default 60).", "S",
             QStringLiteral("60"));
  const auto idle =
      Option("idle-timeout", "Seconds a logged-in connection may idle (default 0: for ever).", "S",
             QStringLiteral("0"));
  const auto sqlTime =
      Option("sql-time-limit", "Seconds one statement of a client's SQL may run (default 5).", "S",
             QStringLiteral("5"));
  parser.addOptions({port, address, data, config, key, log, cap, login, idle, sqlTime});
  parser.process(app);

  TOptions o;
  o.Port = quint16(Number(parser, port, 0, 65535));
  if (parser.isSet(address) && !o.Address.setAddress(parser.value(address)))
    Bad(QStringLiteral("--address: \"%1\" is not an IP address").arg(parser.value(address)));
  if (parser.isSet(data)) {
    const QFileInfo dir(parser.value(data));
    if (!dir.isDir()) Bad(QStringLiteral("--data: \"%1\" is not a folder").arg(parser.value(data)));
    TAppDatabase::SetDataDir(dir.absoluteFilePath());
  }
  if (parser.isSet(config)) {
    const QString file = parser.value(config);
    if (!QFileInfo(file).isFile()) Bad(QStringLiteral("--config: \"%1\" is not a file").arg(file));
    try {
      TAppDatabase::SetServer(ReadServerConfig(file));
    } catch (const Exception& e) {
      Bad(QStringLiteral("--config: ") + e.Message());
    }
  }
  o.KeyFile = parser.value(key);
  o.LogFile = parser.value(log);
  o.Limits.MaxConnections = Number(parser, cap, 1, 100000);
  o.Limits.LoginTimeoutMs = Number(parser, login, 1, 86400) * 1000;
  o.Limits.IdleTimeoutMs = Number(parser, idle, 0, 10 * 86400) * 1000;
  o.SqlTimeLimitSecs = Number(parser, sqlTime, 1, 3600);
  return o;
}

// What the operator can do about a port that cannot be had.
QString ListenAdvice(const TOptions& o, const QString& error) {
  const bool refused =
      error.contains(QLatin1String("protected")) || error.contains(QLatin1String("ermission"));
  if (o.Port != 0 && o.Port < 1024 && refused)
    return QStringLiteral(
               "%1\nport %2 needs privileges; start nexsrvd with --port N (a port from 1024 up) "
               "and name "
               "that port as ServerPort in the clients' VantorC.ini")
        .arg(error)
        .arg(o.Port);
  return error;
}

TServerConfig Configure(const TOptions& o) {
  TServerConfig config;
  config.Limits = o.Limits;
  TClientSqlLimits sql = ClientSqlLimits();
  sql.TimeLimitMs = o.SqlTimeLimitSecs * 1000;
  SetClientSqlLimits(sql);
  const QString keyFile = o.KeyFile.isEmpty() ? TServerAuthority::DefaultKeyFile() : o.KeyFile;
  config.Authority = std::make_shared<TServerAuthority>(TServerAuthority::LoadOrCreateKey(keyFile));
  StartServerLog(o.LogFile.isEmpty() ? DefaultServerLogFile() : o.LogFile);
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  // Termination signals are blocked before any thread exists, so every thread
  // inherits the mask and the main thread alone takes them in sigwait.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int s : {SIGTERM, SIGINT, SIGHUP})
    sigaddset(&stopSignals, s);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("nexsrvd"));
  const TOptions options = ParseOptions(app);

  TSocketServer server;
  try {
    server.SetConfig(Configure(options));
  } catch (const Exception& e) {
    ServerLogLine(QStringLiteral("nexsrvd: ") + e.Message(), QtCriticalMsg);
    return 1;
  }
  try {
    server.Listen(options.Address, options.Port);
  } catch (const Exception& e) {
    ServerLogLine(QStringLiteral("nexsrvd: ") + ListenAdvice(options, e.Message()), QtCriticalMsg);
    return 1;
  }
  std::printf("nexsrvd: serving %s on %s port %u\n", qPrintable(TNexsrv01S::ProgId()),
              qPrintable(options.Address.toString()), unsigned(server.Port()));
  std::fflush(stdout);
  ServerLogLine(QStringLiteral("nexsrvd: started on %1 port %2, at most %3 connections")
                    .arg(options.Address.toString())
                    .arg(server.Port())
                    .arg(options.Limits.MaxConnections));

  int received = 0;
  sigwait(&stopSignals, &received);
  ServerLogLine(QStringLiteral("nexsrvd: %1 received; stopping after the calls under way")
                    .arg(QLatin1String(sigabbrev_np(received))));
  server.Stop();
  ServerLogLine(QStringLiteral("nexsrvd: stopped"));
  return 0;
}
