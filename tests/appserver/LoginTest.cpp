// Logins of the application server: passwords against their digests, the
// credentials it signs, and what a remote client may reach with them (its
// own login, company and database, nothing else).
#include <QDateTime>
#include <QHostAddress>

#include "AppServerFixture.h"
#include "appserver/Nexsrv01S.h"
#include "appserver/ServerAuthority.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

// Runs f and returns the message of any Exception it raises, or "(accepted)" if nothing was
// thrown. Callers compare or search that text.
QString Refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("(accepted)");
}

TServerAuthority AuthorityOf(const QString& dir) {
  return TServerAuthority(TServerAuthority::LoadOrCreateKey(dir + QStringLiteral("/session.key")));
}

}  // namespace

// The database is given as "fix" yet the credential still matches "FIX", so case is ignored in the
// database name at login.
TEST_F(AppServerTest, PasswordsAreCheckedAgainstTheirDigests) {
  TServerAuthority authority = AuthorityOf(DataDir());
  // Setting MA005 to 'N' for WANGF is what makes the "disabled user" case below refused.
  Db().Exec(QStringLiteral("UPDATE ZKMMA SET MA005 = 'N' WHERE MA001 = 'WANGF'"));
  TSessionIdentity who;
  const QString credential = authority.Login("ADMIN", "C01", "fix", "demo", &who);
  EXPECT_EQ(who.User, QStringLiteral("ADMIN"));
  EXPECT_TRUE(authority.Verify(credential).Matches("ADMIN", "C01", "FIX"));
  // After the login, MA003 of ADMIN holds a digest starting with "$argon2id$", the PHC string form
  // of an Argon2id hash.
  EXPECT_TRUE(Scalar("SELECT MA003 FROM ZKMMA WHERE MA001 = 'ADMIN'").toString().startsWith("$argon2id$"));

  // Every case must give the same message, word for word, so a refused login never tells which
  // part was wrong. This includes "../FIX" as a database name.
  const struct { const char *Name, *User, *Company, *Database, *Password; } refused[] = {
      {"wrong password", "ADMIN", "C01", "FIX", "Demo"},
      {"empty password", "ADMIN", "C01", "FIX", ""},
      {"unknown user", "NOBODY", "C01", "FIX", "demo"},
      {"user without a password", "NORIGHT", "C01", "FIX", ""},
      {"disabled user", "WANGF", "C01", "FIX", "demo"},
      {"company not in the database", "ADMIN", "C02", "FIX", "demo"},
      {"no such database", "ADMIN", "C01", "NONE", "demo"},
      {"database name reaching out", "ADMIN", "C01", "../FIX", "demo"},
  };
  for (const auto& r : refused)
    EXPECT_EQ(Refusal([&] { authority.Login(r.User, r.Company, r.Database, r.Password, &who); }),
              QStringLiteral("Login refused: user, company, database or password is wrong"))
        << r.Name;
}

// A credential verifies only with the key that issued it, and only within its lifetime. Each kind
// of refusal has its own message words.
TEST_F(AppServerTest, OnlyCredentialsOfThisKeyAndStillValidAreAccepted) {
  TServerAuthority authority = AuthorityOf(DataDir());
  const TSessionIdentity admin{"ADMIN", "C01", "FIX"};
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const QString good = authority.Issue(admin, now);
  // The same key file, read again (another server of the database).
  EXPECT_TRUE(AuthorityOf(DataDir()).Verify(good).Matches("ADMIN", "C01", "FIX"));

  QString tampered = good;
  // One character at index 5 is changed, to 'B' if it was 'A' and to 'A' otherwise, so the
  // tampered text always differs from the good one.
  tampered[5] = tampered[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  QTemporaryDir other;
  // A credential issued two default lifetimes in the past has certainly expired. Text that is no
  // credential at all, or empty, gets a different message from one with a wrong signature.
  const struct { const char* Name; QString Credential; const char* Words; } cases[] = {
      {"payload changed", tampered, "not issued by a server of this database"},
      {"another server's key", AuthorityOf(other.path()).Issue(admin, now), "not issued by a server of this database"},
      {"expired", authority.Issue(admin, now - 2 * TServerAuthority::DefaultLifetimeSecs), "has expired"},
      {"not a credential", QStringLiteral("ADMIN"), "not one this server issues"},
      {"empty", QString(), "not one this server issues"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(Refusal([&] { authority.Verify(c.Credential); }).contains(QLatin1String(c.Words))) << c.Name;
}

// A client of a TCP server of the fixture's database, logged in as ADMIN of
// C01, or presenting whatever credential the test gives it.
class RemoteLoginTest : public AppServerTest {
protected:
  // The server listens on the loopback address at port 0, so the system picks a free port, read
  // back with Port(). The ADMIN/C01/FIX login is then stored as the process credential, which
  // later connections present.
  void SetUp() override {
    AppServerTest::SetUp();
    server_.SetConfig({TServerLimits(), std::make_shared<TServerAuthority>(AuthorityOf(DataDir()))});
    server_.Listen(QHostAddress::LocalHost, 0);
    SetProcessCredential(TSocketConnection::LogIn("127.0.0.1", server_.Port(), "ADMIN", "C01", "FIX", "demo"));
  }
  // The server is stopped and the process credential cleared before the fixture's own teardown, so
  // the login cannot carry over to another test.
  void TearDown() override {
    server_.Stop();
    SetProcessCredential(QString());
    AppServerTest::TearDown();
  }
  // Each call opens a new connection and keeps it in connections_, so the returned object stays
  // usable for the rest of the test.
  QVariant Remote(const QString& progId) {
    connections_.push_back(std::make_unique<TSocketConnection>());
    TSocketConnection& c = *connections_.back();
    c.SetAddress(QStringLiteral("127.0.0.1"));
    c.SetPort(server_.Port());
    c.SetServerName(progId);
    c.Open();
    return c.AppServer();
  }
  // Calls Connect on a Class1 object with the program RTNI01, the given user and company, and FIX.
  // The answer is compared against the cr constants.
  static int Connect(const QVariant& server, const char* user, const char* company) {
    return DispCall(server, "Connect", {QVariantList{"RTNI01", user, company, "FIX", true, false}}).toInt();
  }

  TSocketServer server_;
  std::vector<std::unique_ptr<TSocketConnection>> connections_;
};

// The connection logged in as ADMIN of C01. Connect for ZHANGW is refused, and a service or lookup
// call naming another user or database is refused with "may act for that login only".
TEST_F(RemoteLoginTest, AConnectionActsForItsOwnLoginOnly) {
  EXPECT_EQ(Connect(Remote("Nexsrv01S.Class1"), "ZHANGW", "C01"), crNotThisConnectionsLogin);
  EXPECT_EQ(Connect(Remote("Nexsrv01S.Class1"), "ADMIN", "C01"), crAccepted);

  const QVariant service = Remote("Nexsrv01S.Service");
  const auto counter = [&](const char* user, const char* database) {
    return Refusal([&] {
      DispCall(service, "GETCOUNTER",
               {"SetUserDefine", QVariantList{"C01", user, "RTNI01", "InputSettings003/IsColorManage", "False"},
                QVariantList{"C01", database}});
    });
  };
  EXPECT_EQ(counter("ADMIN", "FIX"), QStringLiteral("(accepted)"));
  EXPECT_TRUE(counter("ZHANGW", "FIX").contains("may act for that login only"));
  EXPECT_TRUE(counter("ADMIN", "OTHER").contains("may act for that login only"));
  const QVariant lookups = Remote("PickWinS.Class1");
  EXPECT_EQ(Refusal([&] { DispCall(lookups, "F2Columns", {"PURMA", "01", "CHS", "FIX"}); }), "(accepted)");
  EXPECT_TRUE(Refusal([&] { DispCall(lookups, "F2Columns", {"PURMA", "01", "CHS", "OTHER"}); })
                  .contains("may act for that login only"));
}

// A valid credential for C02 cannot connect as C01. A forged credential fails when the object is
// created. With no credential, none of the three objects can be created.
TEST_F(RemoteLoginTest, ACredentialForAnotherCompanyReachesThatCompanyOnly) {
  SetProcessCredential(AuthorityOf(DataDir()).Issue({"ADMIN", "C02", "FIX"}, QDateTime::currentSecsSinceEpoch()));
  EXPECT_EQ(Connect(Remote("Nexsrv01S.Class1"), "ADMIN", "C01"), crNotThisConnectionsLogin);
  SetProcessCredential(QStringLiteral("v1.forged.credential"));
  EXPECT_TRUE(Refusal([&] { Remote("Nexsrv01S.Class1"); }).contains("cannot log in"));
  SetProcessCredential(QString());
  for (const char* progId : {"Nexsrv01S.Service", "PickWinS.Class1", "Nexsrv01S.Login"})
    EXPECT_TRUE(Refusal([&] { Remote(progId); }).contains("cannot be created before a login")) << progId;
}

}  // namespace vantor::test
