// The work centre's own connection to the application server: the service
// object behind the validator and the counter ("Nexsrv01S.Service") and the
// lookup-data object ("PickWinS.Class1"). Where they live follows the
// client configuration the program modules read too: a configured host of
// 127.0.0.1 means the objects are created in this process; any other host
// is reached over a socket connection to its port, one connection per
// object, as the server keeps one session per connection.
//
// Each object is made on first use and kept. A server that cannot be
// reached raises ESocketConnectionError "cannot connect to HOST:PORT: ..."
// at that first use and is tried again at the next.
#pragma once

#include <QString>
#include <memory>

#include "platform/dispatch/Dispatch.h"

namespace vantor {

class TSocketConnection;

struct TServerAddress {
  QString Host = QStringLiteral("127.0.0.1");
  int Port = 211;
  bool InProcess() const { return Host.trimmed() == QLatin1String("127.0.0.1"); }
};

class TWorkCenterServer {
public:
  static QString ServiceProgId() { return QStringLiteral("Nexsrv01S.Service"); }
  static QString LookupProgId() { return QStringLiteral("PickWinS.Class1"); }

  // The server of the suite's client configuration (read now).
  static TServerAddress ConfiguredAddress();

  explicit TWorkCenterServer(TServerAddress address);
  // Objects made by the caller, used as they are (a test's counting proxy,
  // a shell that made them itself).
  TWorkCenterServer(TDispatchRef service, TDispatchRef lookupServer);
  ~TWorkCenterServer();

  const TServerAddress& Address() const { return address_; }
  TDispatchRef Service();
  TDispatchRef LookupServer();

private:
  struct TLink {
    TDispatchRef Object;
    std::unique_ptr<TSocketConnection> Connection;
  };
  TDispatchRef Open(TLink& link, const QString& progId);

  TServerAddress address_;
  TLink service_, lookup_;
};

}  // namespace vantor
