// The server's configuration file and the PostgreSQL side of the client's
// dialect: which database server a VantorS.ini names, with its password
// read only from the scrambled form, and the client's SQL as PostgreSQL
// reads it.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "appserver/ServerConfig.h"
#include "appserver/SqlText.h"
#include "platform/os/Exceptions.h"
#include "platform/os/PasswordScramble.h"
#include "util/TestFiles.h"

namespace vantor::test {

namespace {

// Writes the text as UTF-8 to VantorS.ini in the temporary folder and parses it. Each call
// overwrites the same file, so cases cannot see each other's settings.
TSqlConnectParams Read(const QTemporaryDir& dir, const QString& text) {
  const QString file = dir.filePath(QStringLiteral("VantorS.ini"));
  WriteFileBytes(file, text.toUtf8());
  return ReadServerConfig(file);
}

}  // namespace

TEST(ServerConfig, NamesTheDatabaseServer) {
  QTemporaryDir dir;
  // A missing file is not an error: the embedded SQLite database is used.
  EXPECT_EQ(ReadServerConfig(dir.filePath(QStringLiteral("none.ini"))).Kind, bkSqlite)
      << "no file: embedded";
  // A type other than PostgreSQL also falls back to SQLite instead of failing.
  EXPECT_EQ(Read(dir, "[DBE Setting]\nMainDBType=MSSQL\n").Kind, bkSqlite);
  // The password is written in scrambled form under the key XXXXXX and must be read back as the
  // plain text.
  const TSqlConnectParams pg =
      Read(dir, QStringLiteral("[DBE Setting]\nMainDBType=postgresql\nMainServerName=db1:5433\n"
                               "MainDBName=erp\nMainUserName=vantor\nXXXXXX=%1\n")
                    .arg(ScramblePassword(QStringLiteral("s3cret"))));
  EXPECT_EQ(pg.Kind, bkPostgres);
  // host:port is split at the colon, so db1:5433 gives host db1 and port 5433.
  EXPECT_EQ(pg.Host, QStringLiteral("db1"));
  EXPECT_EQ(pg.Port, 5433);
  EXPECT_EQ(pg.Database, QStringLiteral("erp"));
  EXPECT_EQ(pg.User, QStringLiteral("vantor"));
  EXPECT_EQ(pg.Password, QStringLiteral("s3cret"));
  // Without a port in MainServerName, the port is 5432; the type PGSQL is accepted like
  // postgresql.
  EXPECT_EQ(Read(dir, "[DBE Setting]\nMainDBType=PGSQL\nMainServerName=db1\nMainDBName=erp\n").Port,
            5432);
}

// Each file must be refused with EDatabaseError and a message naming the key at fault. A password
// not in scrambled form is refused, not used as it stands. Any other exception type escapes the
// try and fails the test.
TEST(ServerConfig, RefusesWhatCannotBeUsed) {
  QTemporaryDir dir;
  const struct {
    const char *Name, *Text, *Words;
  } cases[] = {
      {"plain password",
       "[DBE Setting]\nMainDBType=PGSQL\nMainServerName=db1\nMainDBName=erp\nXXXXXX=secret\n",
       "XXXXXX"},
      {"no server", "[DBE Setting]\nMainDBType=PGSQL\nMainDBName=erp\n", "MainServerName"},
      {"port no number", "[DBE Setting]\nMainDBType=PGSQL\nMainServerName=db1:x\nMainDBName=erp\n",
       "MainServerName"},
  };
  for (const auto& c : cases) {
    try {
      Read(dir, QString::fromUtf8(c.Text));
      ADD_FAILURE() << "accepted: " << c.Name;
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Words))) << c.Name << ": " << e.what();
    }
  }
}

// TextColumns names the columns known to hold text. Only between those is + rewritten to ||
// concatenation. The comparison uses simplified(), so only the words and their order count, not
// the spacing.
TEST(SqlDialect, RewritesTheClientsDialectForPostgres) {
  TDialectContext c;
  c.Database = QStringLiteral("FIX");
  c.Postgres = true;
  c.TextColumns = {QStringLiteral("TJ002"), QStringLiteral("TJ003")};
  const struct {
    const char *In, *Out;
  } cases[] = {
      {"select top 1 MF001 from $$CMSMF CMSMF where MF001='X'",
       "select MF001 from CMSMF CMSMF where MF001='X' LIMIT 1"},
      {"ISNULL(TJ007,'') <> '' AND LEN(TJ007) > 0",
       "COALESCE(TJ007,'') <> '' AND LENGTH(TJ007) > 0"},
      {"MOCTJ.TJ002 + MOCTJ.TJ003 = 'X'", "MOCTJ.TJ002 || MOCTJ.TJ003 = 'X'"},
      {"[TJ002] = 'A'", "\"tj002\" = 'A'"},
      {"FIX..MOCTJ.TJ002 = 'A'", "MOCTJ.TJ002 = 'A'"},
  };
  for (const auto& t : cases)
    EXPECT_EQ(RewriteClientSql(QString::fromUtf8(t.In), c).simplified(),
              QString::fromUtf8(t.Out).simplified())
        << t.In;
}

}  // namespace vantor::test
