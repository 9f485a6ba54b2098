// No data without the handshake: until Connect has accepted a login, every
// member of Nexsrv01S.Class1 that reads or writes data refuses, saying why
// (the refusal of the last Connect, or that none was made), in process and
// over TCP, and an apply sent before it writes nothing.
#include <QHostAddress>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/Nexsrv01S.h"
#include "TcpSession.h"
#include "appserver/ServerAuthority.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

// One member name, with the arguments to pass to Invoke.
struct TMemberCall {
  const char* Member;
  QVariantList Args;
};

// Every data member, with arguments it would accept after Connect.
QList<TMemberCall> DataMembers() {
  // A scheme given as name, user and program; InsertConTable takes these with a date, a condition
  // and two more values.
  const QVariantList scheme{QStringLiteral("方案"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01")};
  // Values in the order of the seven TJ fields the delta declares below.
  const QVariantList row{QStringLiteral("S001"), QStringLiteral("5901"), QStringLiteral("20240101001"),
                         QStringLiteral("0002"), QStringLiteral("20240301"), 5, QStringLiteral("1")};
  // A one-row insert into pvdMain; the count of 2 checked at the end of the refusal test shows
  // that it was never written.
  TDelta delta;
  for (const char* f : {"TJ001", "TJ002", "TJ003", "TJ004", "TJ005", "TJ006", "TJ009"}) {
    TPacketFieldDef d;
    d.Name = QLatin1String(f);
    d.DataType = ftString;
    delta.Fields.append(d);
  }
  // An insert row carries no old values, only the new ones.
  delta.Rows.append({ukInsert, {}, row});
  return {
      {"SvrData", {}},
      {"GetRecCount", {}},
      {"GetBaseLimitedRecs", {QStringLiteral("H11"), QString(), 1}},
      {"GetFormat", {QStringLiteral("C01"), QStringLiteral("RTNI01")}},
      {"AS_DataRequest", {QStringLiteral("pvdMain"), QVariantList{QString(), QString()}}},
      {"AS_GetRecords", {QStringLiteral("pvdMain"), -1, int(poRestart)}},
      {"AS_GetRecords", {QStringLiteral("pvdColor"), -1, int(poRestart)}},
      {"AS_ApplyUpdates", {QStringLiteral("pvdMain"), DeltaToVariant(delta), 0}},
      {"LoadTable", {QVariantList{QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}}},
      {"InsertConTable", {QVariantList{scheme[0], scheme[1], QStringLiteral("20240101"), scheme[2],
                                       QStringLiteral("1=1"), 0, false}}},
      {"DeleteConTable", {QVariant(scheme)}},
      {"ChangeConName", {QVariant(scheme), QVariant(scheme)}},
  };
}

// Builds a six-element login: program, user, company and database, then two flags; the "malformed
// login" case instead passes only two elements.
QVariantList Login(const char* program, const char* user, const char* company, const char* database) {
  return {QLatin1String(program), QLatin1String(user), QLatin1String(company), QLatin1String(database), true, false};
}

}  // namespace

TEST_P(ServerTest, DataMembersRefuseWithConnectsReasonUntilALoginIsAccepted) {
  const struct {
    const char* Name;
    QVariantList Login;  // empty: Connect is not called
    // The code Connect must answer; -1 marks the case where Connect is never called, and also
    // skips the "Connect answered" check.
    int Code;
    const char* Reason;
  } cases[] = {
      {"no Connect", {}, -1, "Not connected: call Connect"},
      {"malformed login", {QStringLiteral("RTNI01"), QStringLiteral("ADMIN")}, crMalformedLogin, "the login is not"},
      {"foreign company", Login("RTNI01", "ADMIN", "C09", "FIX"), crCompanyNotInDatabase, "\"C09\" does not work"},
      {"no database", Login("RTNI01", "ADMIN", "C01", "NODB"), crDatabaseUnavailable, "\"NODB\" cannot be opened"},
      {"unknown user", Login("RTNI01", "NOBODY", "C01", "FIX"), crUnknownUser, "\"NOBODY\" is unknown"},
      {"unknown program", Login("RTNX99", "ADMIN", "C01", "FIX"), crUnknownProgram, "\"RTNX99\" is unknown"},
      {"no right to run", Login("RTNI01", "NORIGHT", "C01", "FIX"), crMayNotRun, "may not run the program \"RTNI01\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh server for each case, so a login from an earlier case cannot carry over.
    TDispatchRef server(new TNexsrv01S);
    if (!c.Login.isEmpty()) {
      QVariantList args{QVariant(c.Login)};
      // Connect's login slot is passed by reference.
      ASSERT_EQ(server->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt(), c.Code);
    }
    // Every data member must throw EOleError carrying the case's reason.
    for (TMemberCall call : DataMembers()) {
      try {
        server->Invoke(QLatin1String(call.Member), call.Args);
        ADD_FAILURE() << "answered " << call.Member;
      } catch (const EOleError& e) {
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Reason))) << call.Member << ": " << qPrintable(e.Message());
        // When Connect was called, the refusal also quotes the code it answered.
        if (c.Code >= 0)
          EXPECT_TRUE(e.Message().contains(QStringLiteral("Connect answered %1").arg(c.Code))) << qPrintable(e.Message());
      }
    }
  }
  // MOCTJ still has its 2 seeded rows and DOCUS has none, so neither the refused apply nor the
  // refused InsertConTable wrote anything.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt(), 2);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS")).toInt(), 0);
}

// A session that was already serving data loses it after a refused Connect, and gets it back only
// when a later Connect is accepted.
TEST_P(ServerTest, AFailedConnectEndsTheSessionBefore) {
  const TDispatchRef server = Server();
  EXPECT_EQ(Open(server, QString()).Rows.size(), 2);
  QVariantList args{QVariant(Login("RTNI01", "NOBODY", "C01", "FIX"))};
  EXPECT_EQ(server->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt(), int(crUnknownUser));
  QVariantList get{QStringLiteral("pvdMain"), -1, int(poRestart)};
  // The refused Connect ended the earlier login, so data is refused now.
  EXPECT_THROW(server->Invoke(QStringLiteral("AS_GetRecords"), get), EOleError);
  args = {QVariant(Login("RTNI01", "WANGF", "C01", "FIX"))};
  // 0 means the login was accepted.
  EXPECT_EQ(server->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt(), 0);
  EXPECT_EQ(Open(server, QString()).Rows.size(), 2);
}

TEST_P(ServerTest, OverTcpTheRefusalReachesTheClient) {
  // A TCP session whose connection is logged in as ZHANGW.
  TTcpSession tcp(DataDir(), QStringLiteral("ZHANGW"));
  const QVariant server = tcp.Server();
  // Returns the message of the Exception the call throws, or an empty string when the call is
  // answered.
  const auto refusal = [&](const char* member, const QVariantList& args) {
    try {
      DispCall(server, QLatin1String(member), args);
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  };
  const QVariantList get{QStringLiteral("pvdMain"), -1, int(poRestart)};
  EXPECT_TRUE(refusal("AS_GetRecords", get).startsWith(QStringLiteral("Not connected: call Connect")));
  // The connection proved ZHANGW; a Connect as ADMIN is refused, and says so.
  EXPECT_EQ(DispCall(server, QStringLiteral("Connect"), {QVariant(Login("RTNI01", "ADMIN", "C01", "FIX"))}).toInt(),
            int(crNotThisConnectionsLogin));
  // The refusal reaches the client with the code of the last Connect.
  EXPECT_TRUE(refusal("SvrData", {}).contains(QStringLiteral("Connect answered %1").arg(int(crNotThisConnectionsLogin))));
  EXPECT_EQ(DispCall(server, QStringLiteral("Connect"), {QVariant(Login("RTNI01", "ZHANGW", "C01", "FIX"))}).toInt(), 0);
  // An empty string means the call was answered.
  EXPECT_EQ(refusal("AS_GetRecords", get), QString());
  // The client connection is closed before the daemon is stopped.
  tcp.Connection().Close();
  tcp.Daemon().Stop();
}

}  // namespace vantor::test
