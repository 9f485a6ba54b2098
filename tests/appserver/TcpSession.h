// A server daemon in this process on a free loopback port, keyed from the
// fixture's data folder, and one connection to its data object for a user
// logged in with the demo password: how the tests reach the server over TCP.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QVariant>
#include <memory>

#include "appserver/ServerAuthority.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"

namespace vantor::test {

class TTcpSession {
public:
  TTcpSession(const QString& dataDir, const QString& user) {
    daemon_.SetConfig({TServerLimits(), std::make_shared<TServerAuthority>(TServerAuthority::LoadOrCreateKey(
                                            dataDir + QStringLiteral("/session.key")))});
    daemon_.Listen(QHostAddress(QHostAddress::LocalHost), 0);
    SetProcessCredential(TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), daemon_.Port(), user,
                                                  QStringLiteral("C01"), QStringLiteral("FIX"),
                                                  QStringLiteral("demo")));
    connection_.SetAddress(QStringLiteral("127.0.0.1"));
    connection_.SetPort(daemon_.Port());
    connection_.SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    connection_.Open();
    server_ = connection_.AppServer();
  }
  ~TTcpSession() { SetProcessCredential(QString()); }
  TTcpSession(const TTcpSession&) = delete;
  TTcpSession& operator=(const TTcpSession&) = delete;

  const QVariant& Server() const { return server_; }
  TSocketServer& Daemon() { return daemon_; }
  TSocketConnection& Connection() { return connection_; }

private:
  TSocketServer daemon_;
  TSocketConnection connection_;
  QVariant server_;
};

}  // namespace vantor::test
