// Reading the database server's settings from VantorS.ini.
#include "appserver/ServerConfig.h"

#include <QFileInfo>

#include "appserver/AppDatabase.h"
#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "platform/os/PasswordScramble.h"

namespace vantor {

namespace {

// Compared trimmed and upper-cased, so "pgsql " also names PostgreSQL.
bool NamesPostgres(const QString& type) {
  const QString t = type.trimmed().toUpper();
  return t == QLatin1String("POSTGRESQL") || t == QLatin1String("PGSQL");
}

// The message reads "file [DBE Setting] key: reason", and the function never returns.
[[noreturn]] void Bad(const QString& file, const QString& key, const QString& why) {
  throw EDatabaseError(QStringLiteral("%1 [%2] %3: %4").arg(file, kServerIniSection, key, why));
}

void ReadHost(const TIniFile& ini, TSqlConnectParams& p) {
  const QString server =
      ini.ReadString(kServerIniSection, QStringLiteral("MainServerName"), {}).trimmed();
  if (server.isEmpty())
    Bad(ini.FileName(), QStringLiteral("MainServerName"), QStringLiteral("no server is named"));
  // The last colon splits the value: "db1:6543" gives host db1 and port 6543. Without a colon,
  // Port keeps the default of TSqlConnectParams. ":6543" (empty host) and "db1:" (no number) are
  // both refused.
  const int colon = server.lastIndexOf(QLatin1Char(':'));
  p.Host = colon < 0 ? server : server.left(colon);
  if (colon < 0) return;
  bool ok = false;
  p.Port = server.mid(colon + 1).toInt(&ok);
  if (!ok || p.Port < 1 || p.Port > 65535 || p.Host.isEmpty())
    Bad(ini.FileName(), QStringLiteral("MainServerName"),
        QStringLiteral("\"%1\" is not HOST or HOST:PORT").arg(server));
}

}  // namespace

TSqlConnectParams ReadServerConfig(const QString& iniFile) {
  TSqlConnectParams p;
  // A missing or unnamed file returns the default parameters unchanged.
  if (iniFile.isEmpty() || !QFileInfo(iniFile).isFile()) return p;
  const TIniFile ini(iniFile);
  // The default "MSSQL" makes an absent type key read as "not PostgreSQL", so the defaults are
  // returned.
  if (!NamesPostgres(
          ini.ReadString(kServerIniSection, QStringLiteral("MainDBType"), QStringLiteral("MSSQL"))))
    return p;
  p.Kind = bkPostgres;
  ReadHost(ini, p);
  p.Database = ini.ReadString(kServerIniSection, QStringLiteral("MainDBName"), {}).trimmed();
  if (p.Database.isEmpty())
    Bad(iniFile, QStringLiteral("MainDBName"), QStringLiteral("no database is named"));
  p.User = ini.ReadString(kServerIniSection, QStringLiteral("MainUserName"), QStringLiteral("sa"))
               .trimmed();
  const QString scrambled =
      ini.ReadString(kServerIniSection, QStringLiteral("XXXXXX"), {}).trimmed();
  // An empty value gives an empty password without error. A value that fails to unscramble (badAt
  // > 0) or has odd length raises instead of being used as it stands.
  int badAt = 0;
  p.Password = scrambled.isEmpty() ? QString() : UnscramblePassword(scrambled, &badAt);
  if (badAt > 0 || (!scrambled.isEmpty() && scrambled.size() % 2 != 0))
    Bad(iniFile, QStringLiteral("XXXXXX"),
        QStringLiteral("the password is not in its scrambled form"));
  return p;
}

QString DefaultServerConfigFile() {
  const QString folder = TAppDatabase::SuiteFolder();
  // The file name is appended with no separator of its own.
  return folder.isEmpty() ? QString() : folder + kServerIniName;
}

}  // namespace vantor
