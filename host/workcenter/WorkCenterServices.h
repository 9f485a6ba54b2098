// The validator and counter services of the work centre (Com_Validator,
// Com_Counter) and the session they share with their manager: the server
// objects and the login the shell handed over.
//
// Both services forward to the server's service object, keeping the
// argument order and the by-reference arguments of the modules' calls:
//
//   Com_Validator
//     CheckValue(table, kind, var database, var params, var result) -> boolean
//     QueryData(table, kind, var database, var params, var result)  -> boolean
//     QueryMaxSeq(var table, var fields, var values, var date, var program,
//                 var database, var number)                          -> boolean
//     properties ProductID, BaseLimited
//   Com_Counter
//     GetSysInfo(var company [, database])             -> 2 x n array
//     GETCOUNTER(var name, var params [, [company, database]]) -> answer
//
// The broker sets ProductID and BaseLimited before every check. They are
// kept here and reach the server with the next check only when they differ
// from what the server object holds, so that a check costs one round trip
// and not three.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/dispatch/Dispatch.h"
#include "workcenter/WorkCenterLogin.h"

namespace vantor {

class TWorkCenterServer;

// What a manager and its services share; services handed to a module may
// outlive the manager, so they hold the session, not the manager.
class TWorkCenterSession {
public:
  // server: made on first need from the suite's client configuration when
  // none is given.
  explicit TWorkCenterSession(std::unique_ptr<TWorkCenterServer> server = nullptr);
  ~TWorkCenterSession();

  void SetLogin(const TWorkCenterLogin& login) { login_ = login; }
  const TWorkCenterLogin& Login() const { return login_; }

  // The service object with the login's user, company and database set on
  // it (sent again only after a change of login or of object).
  TDispatchRef Service();
  // The lookup-data object with the login's user, company and database set
  // on it.
  TDispatchRef LookupServer();
  TWorkCenterServer& Server();

private:
  struct TSent {
    QWeakPointer<TDispatch> Object;
    QString Company, Database, User;
  };
  void SendLogin(const TDispatchRef& object, TSent& sent);
  std::unique_ptr<TWorkCenterServer> server_;
  TWorkCenterLogin login_;
  TSent service_, lookup_;
};

using TWorkCenterSessionRef = QSharedPointer<TWorkCenterSession>;

class TValidatorService : public TDispatchObject {
public:
  explicit TValidatorService(TWorkCenterSessionRef session);

private:
  QVariant Forward(const QString& member, QVariantList& args, int count, TByRefMask byRef);
  // Puts ProductID and BaseLimited on the object when it holds others.
  void SendCheckContext(const TDispatchRef& service);

  TWorkCenterSessionRef session_;
  QVariant productId_, baseLimited_;
  QWeakPointer<TDispatch> sentTo_;
  QVariant sentProductId_, sentBaseLimited_;
};

class TCounterService : public TDispatchObject {
public:
  explicit TCounterService(TWorkCenterSessionRef session);

private:
  TWorkCenterSessionRef session_;
};

}  // namespace vantor
