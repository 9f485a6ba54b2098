// The server daemon of a benchmark: nexsrvd beside the benchmark's own
// executable, on a free loopback port over a data folder, ended with the
// benchmark.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include "platform/os/Exceptions.h"

namespace vantor::bench {

class TServerDaemon {
public:
  // Starts it and waits until it says its port; raises when it does not.
  explicit TServerDaemon(const QString& dataDir) {
    process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/nexsrvd"),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("--data"), dataDir});
    if (!process_.waitForReadyRead(10000)) throw Exception(QStringLiteral("nexsrvd did not start"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(process_.readAllStandardOutput()));
    port_ = m.captured(1).toInt();
    if (port_ <= 0) throw Exception(QStringLiteral("nexsrvd did not say its port"));
  }
  ~TServerDaemon() {
    process_.terminate();
    process_.waitForFinished(10000);
  }
  TServerDaemon(const TServerDaemon&) = delete;
  TServerDaemon& operator=(const TServerDaemon&) = delete;
  int Port() const { return port_; }

private:
  QProcess process_;
  int port_ = 0;
};

}  // namespace vantor::bench
