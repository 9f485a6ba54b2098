// Making the server objects of the work centre.
#include "workcenter/WorkCenterServer.h"

#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "workcenter/SuiteLocator.h"

namespace vantor {

// Calls LocateSuite on every call and copies only host and port, so a change of configuration
// reaches only servers built afterwards.
TServerAddress TWorkCenterServer::ConfiguredAddress() {
  const TSuiteLayout layout = LocateSuite();
  TServerAddress address;
  address.Host = layout.ServerHost;
  address.Port = layout.ServerPort;
  return address;
}

TWorkCenterServer::TWorkCenterServer(TServerAddress address) : address_(std::move(address)) {}

// The address keeps its defaults, which are in-process; the given objects have no connection, so
// Open hands them back unchanged, and an object passed as null is created in this process at first
// use.
TWorkCenterServer::TWorkCenterServer(TDispatchRef service, TDispatchRef lookupServer) {
  service_.Object = std::move(service);
  lookup_.Object = std::move(lookupServer);
}

TWorkCenterServer::~TWorkCenterServer() = default;

TDispatchRef TWorkCenterServer::Service() { return Open(service_, ServiceProgId()); }

TDispatchRef TWorkCenterServer::LookupServer() { return Open(lookup_, LookupProgId()); }

// A kept object is returned while it has no connection (in-process or caller-made) or its
// connection is still up; otherwise the object and the connection are both dropped and a new one
// is made.
TDispatchRef TWorkCenterServer::Open(TLink& link, const QString& progId) {
  // A connection that broke stays broken for its proxy; open a fresh one.
  if (link.Object && (!link.Connection || link.Connection->Connected())) return link.Object;
  link.Object.reset();
  link.Connection.reset();
  if (address_.InProcess()) {
    link.Object = VarToDispatch(CreateOleObject(progId));
    return link.Object;
  }
  // The connection is stored in the link only after Open and AppServer return, so if either throws
  // the link stays empty and the next call tries again.
  auto connection = std::make_unique<TSocketConnection>();
  connection->SetAddress(address_.Host.trimmed());
  connection->SetPort(address_.Port);
  connection->SetServerName(progId);
  connection->Open();
  link.Object = VarToDispatch(connection->AppServer());
  link.Connection = std::move(connection);
  return link.Object;
}

}  // namespace vantor
