// A server in this process, guarded by the test authority: nothing is served
// before a login, a credential lets further connections in, the server
// objects learn who calls, and the deadlines and the connection cap close
// what would otherwise hold the server.
#include <QThread>
#include <gtest/gtest.h>

#include "RemoteTestSupport.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/RemoteChannel.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::test::TRawClient;
using vantor::test::TTestAuthority;

namespace {

// This name is registered in SetUp, so servers in these tests can create a TWho on request.
const QString WhoClass = QStringLiteral("LoginTest.Who");

// Answers the login of whoever calls it.
class TWho : public TDispatchObject {
public:
  TWho() {
    Method(QStringLiteral("Who"), [](QVariantList&) -> QVariant {
      // RemoteCaller gives the login of the connection the call came over; a call made within this
      // process has none.
      const TSessionIdentity* caller = RemoteCaller();
      return caller ? caller->User + QLatin1Char('/') + caller->Company : QStringLiteral("in process");
    });
    Method(QStringLiteral("ActFor"), [](QVariantList& a) {
      // The first argument names the login to act for. The tests show that "tester" is accepted
      // for the login TESTER of C in D, "ADMIN" is refused, and an in-process call is accepted
      // even for ADMIN.
      CheckRemoteCaller(QStringLiteral("ActFor"), VarToStr(a.value(0)), QStringLiteral("C"), QStringLiteral("D"));
      return QVariant(true);
    });
  }
};

class SessionLogin : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterOleClass(WhoClass, [] { return TDispatchRef(new TWho); });
    // Each test starts without a process credential, so no earlier login carries over; TearDown
    // clears it again.
    SetProcessCredential(QString());
  }
  void TearDown() override {
    // The server is stopped before the class is unregistered, so no session can still create a
    // TWho.
    server_.Stop();
    SetProcessCredential(QString());
    UnregisterOleClass(WhoClass);
  }
  void Start(TServerLimits limits = {}, bool withAuthority = true) {
    // Port 0 lets the system choose the port. Without an authority the server takes no password
    // logins.
    server_.SetConfig({limits, withAuthority ? std::make_shared<TTestAuthority>() : nullptr});
    server_.Listen(QHostAddress::LocalHost, 0);
  }
  QString LogIn(const QString& password) {
    return TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), server_.Port(), QStringLiteral("TESTER"),
                                    QStringLiteral("C"), QStringLiteral("D"), password, 5000);
  }
  // The class and message of what f raised, or "(nothing)".
  template <class F>
  static QString Raised(F&& f) {
    try {
      f();
    } catch (const Exception& e) {
      // This gives text such as "EOleError: Login refused". Only Exception and its subclasses are
      // caught, so anything else thrown ends the test.
      return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("(nothing)");
  }
  void Open(TSocketConnection& c) {
    c.SetAddress(QStringLiteral("127.0.0.1"));
    c.SetPort(server_.Port());
    c.SetServerName(WhoClass);
    c.Open();
  }
  // The farewell a closed connection got, after waiting for it.
  static QString Farewell(TRawClient& raw, int waitMs) {
    TRemoteReply reply;
    QString error;
    // A connection the server closes gets one last reply whose ErrorMessage gives the reason. If
    // no frame comes within the wait, or the frame is not a reply, the result is "(no farewell)"
    // with the decode error.
    if (!DecodeReply(raw.Receive(waitMs), &reply, &error))
      return QStringLiteral("(no farewell) ") + error;
    return reply.ErrorMessage;
  }

  TSocketServer server_;
};

TEST_F(SessionLogin, NothingIsServedBeforeALogin) {
  Start();
  TSocketConnection c;
  // SetUp cleared the credential, so opening sends none and the server refuses to create the
  // object.
  const QString refused = Raised([&] { Open(c); });
  EXPECT_TRUE(refused.contains(QLatin1String("cannot be created before a login"))) << refused.toStdString();
  EXPECT_FALSE(c.Connected());
}

TEST_F(SessionLogin, APasswordLoginLetsTheProcessIn) {
  Start();
  EXPECT_TRUE(Raised([&] { LogIn(QStringLiteral("wrong")); }).startsWith(QLatin1String("EOleError: Login refused")));
  // The credential from one successful login serves both connections below without a password of
  // their own.
  SetProcessCredential(LogIn(QStringLiteral("secret")));
  TSocketConnection a, b;
  Open(a);
  Open(b);
  EXPECT_EQ(DispCall(a.AppServer(), QStringLiteral("Who")).toString(), QStringLiteral("TESTER/C"));
  // Objects act for their connection's login only.
  EXPECT_TRUE(DispCall(b.AppServer(), QStringLiteral("ActFor"), {QStringLiteral("tester")}).toBool());
  const QString other = Raised([&] { DispCall(b.AppServer(), QStringLiteral("ActFor"), {QStringLiteral("ADMIN")}); });
  EXPECT_TRUE(other.contains(QLatin1String("may act for that login only"))) << other.toStdString();
}

TEST_F(SessionLogin, AForgedCredentialOrNoAuthorityIsRefused) {
  Start();
  // This has the form of a credential but differs from TTestAuthority::Credential(), so Verify
  // refuses it.
  SetProcessCredential(QStringLiteral("ok|ADMIN|C|D"));
  TSocketConnection c;
  const QString forged = Raised([&] { Open(c); });
  EXPECT_TRUE(forged.startsWith(QStringLiteral("ESocketConnectionError: cannot log in to 127.0.0.1:%1: Login refused")
                                    .arg(server_.Port())))
      << forged.toStdString();
  server_.Stop();
  // On a fresh server without an authority, the same correct password is now refused.
  Start({}, false);
  EXPECT_TRUE(Raised([&] { LogIn(QStringLiteral("secret")); }).contains(QLatin1String("accepts no logins")));
}

TEST_F(SessionLogin, InProcessCallersAreTrusted) {
  // No server is involved: the object is made and called directly, so it has no remote caller.
  const TDispatchRef who = VarToDispatch(CreateOleObject(WhoClass));
  QVariantList none, admin{QStringLiteral("ADMIN")};
  EXPECT_EQ(who->Invoke(QStringLiteral("Who"), none).toString(), QStringLiteral("in process"));
  EXPECT_TRUE(who->Invoke(QStringLiteral("ActFor"), admin).toBool());
}

TEST_F(SessionLogin, RepeatedFailedLoginsCloseTheConnection) {
  TServerLimits limits;
  limits.MaxFailedLogins = 3;
  Start(limits);
  auto channel = QSharedPointer<TRemoteChannel>::create(QStringLiteral("127.0.0.1"), server_.Port(), 5000);
  channel->Open();
  // The first two wrong passwords are refused while the connection stays open.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(Raised([&] { channel->LogIn("TESTER", "C", "D", "guess"); }).startsWith(QLatin1String("EOleError")));
  // The third refusal still reaches the client; the connection then goes.
  EXPECT_TRUE(Raised([&] { channel->LogIn("TESTER", "C", "D", "guess"); }).startsWith(QLatin1String("EOleError")));
  // After 3 failures the limit is reached, so even the right password meets a closed connection
  // and fails at the socket.
  const QString closed = Raised([&] { channel->LogIn("TESTER", "C", "D", "secret"); });
  EXPECT_TRUE(closed.startsWith(QLatin1String("ESocketConnectionError"))) << closed.toStdString();
}

TEST_F(SessionLogin, DeadlinesCloseSilentAndStalledConnections) {
  TServerLimits limits;
  limits.LoginTimeoutMs = 600;
  limits.FrameStallMs = 400;
  Start(limits);
  TRawClient silent(server_.Port());
  // The 600 ms limit is written as 0.6 s. The silent client sends nothing, so its farewell comes
  // after about 0.6 s.
  EXPECT_TRUE(Farewell(silent, 5000).contains(QLatin1String("no login within 0.6 s")));
  EXPECT_TRUE(silent.WaitClosed());

  // Logged in, a connection may idle past the login deadline; a frame that
  // stops half-way is cut after the stall deadline.
  SetProcessCredential(TTestAuthority::Credential());
  TRawClient stalled(server_.Port());
  ASSERT_TRUE(stalled.LogIn());
  TSocketConnection idle;
  Open(idle);
  // 900 ms is past the 600 ms login deadline, so both logged-in connections show that they are not
  // closed for idling.
  QThread::msleep(900);
  // The header announces 100 bytes but only 10 follow; after 400 ms with no further byte, the
  // server cuts the frame.
  stalled.SendBytes(test::BigEndianSize(100) + QByteArray(10, 'a'));
  EXPECT_TRUE(Farewell(stalled, 5000).contains(QLatin1String("a frame stalled: no byte of it for 0.4 s")));
  EXPECT_EQ(DispCall(idle.AppServer(), QStringLiteral("Who")).toString(), QStringLiteral("TESTER/C"));
}

TEST_F(SessionLogin, ConnectionsBeyondTheCapAreRefusedAtOnce) {
  TServerLimits limits;
  limits.MaxConnections = 2;
  Start(limits);
  TRawClient first(server_.Port()), second(server_.Port());
  // The server counts a connection only once it handles it, so this polls for up to 100 × 20 ms =
  // 2 s until both are counted.
  for (int i = 0; i < 100 && server_.ConnectionCount() < 2; ++i)
    QThread::msleep(20);
  ASSERT_EQ(server_.ConnectionCount(), 2);
  TRawClient third(server_.Port());
  // The third connection is over the cap of 2, so it gets a farewell and is closed without any
  // login.
  EXPECT_TRUE(Farewell(third, 5000).contains(QLatin1String("the server is busy: it serves 2 connections")));
  EXPECT_TRUE(third.WaitClosed());
  first.Disconnect();
  // Waits up to 2 s for the server to notice the abort, which frees a place under the cap.
  for (int i = 0; i < 100 && server_.ConnectionCount() > 1; ++i)
    QThread::msleep(20);
  SetProcessCredential(TTestAuthority::Credential());
  TSocketConnection later;
  Open(later);
  EXPECT_EQ(DispCall(later.AppServer(), QStringLiteral("Who")).toString(), QStringLiteral("TESTER/C"));
}

}  // namespace
