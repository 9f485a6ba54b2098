// Which database server the application server keeps its company databases
// on, as the server's configuration file VantorS.ini (in the suite's server
// folder, or the file nexsrvd --config names) says in its section
// "DBE Setting":
//
//   MainDBType      POSTGRESQL or PGSQL: a PostgreSQL server; anything else,
//                   or no file at all, keeps the embedded SQLite files
//   MainServerName  host, or host:port (port 5432 when none is given)
//   MainDBName      the PostgreSQL database that holds one schema per
//                   company database
//   MainUserName    default "sa"
//   XXXXXX          the password, scrambled (PasswordScramble.h)
//
// The password is only ever stored scrambled: a value that does not
// unscramble is refused rather than sent to the server as it stands.
#pragma once

#include <QString>

#include "platform/provider/SqlBackend.h"

namespace vantor {

inline const QString kServerIniName = QStringLiteral("VantorS.ini");
inline const QString kServerIniSection = QStringLiteral("DBE Setting");

// The connection the file describes, without a schema. Kind bkSqlite when
// the file is missing or names no PostgreSQL server. Raises EDatabaseError,
// naming the file and key, for a PostgreSQL setting that cannot be used.
TSqlConnectParams ReadServerConfig(const QString& iniFile);

// The suite folder's VantorS.ini; empty when the registry names no folder.
QString DefaultServerConfigFile();

}  // namespace vantor
