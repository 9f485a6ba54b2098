// Locating, opening and creating the company databases.
#include "appserver/AppDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>

#include "appserver/ServerConfig.h"
#include "appserver/SqlGuard.h"
#include "appserver/SqlText.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/os/Registry.h"
#include "platform/os/SuiteRegistry.h"
#include "platform/os/SysUtils.h"

namespace vantor {

namespace {

// Guards DataDirOverride: SetDataDir writes the override under this lock and DataDir reads it
// under the same lock; an empty string means no override is set.
QMutex dataDirLock;
QString& DataDirOverride() {
  static QString dir;
  return dir;
}

// Guards ServerChoice: an empty optional means no server has been chosen yet, so Server() fills it
// from the configuration file on its first use.
QMutex serverLock;
std::optional<TSqlConnectParams>& ServerChoice() {
  static std::optional<TSqlConnectParams> server;
  return server;
}

// Empty when the registry names no suite folder; DataDir then has no place left to look and
// raises.
QString SuiteDataDir() {
  const QString root = TAppDatabase::SuiteFolder();
  return root.isEmpty() ? QString() : root + QStringLiteral("c_Data/");
}

// A script missing from the ":/appserver/schema/" resources raises EDatabaseError instead of
// returning an empty text.
QString ReadResource(const QString& name) {
  QFile f(QStringLiteral(":/appserver/schema/") + name);
  if (!f.open(QIODevice::ReadOnly))
    throw EDatabaseError(
        QStringLiteral("The server's script %1 is missing from its library").arg(name));
  return QString::fromUtf8(f.readAll());
}

// Sets only Kind and Database; every other connection field keeps its default.
TSqlConnectParams FileParams(const QString& path) {
  TSqlConnectParams p;
  p.Kind = bkSqlite;
  p.Database = path;
  return p;
}

}  // namespace

QString TAppDatabase::SuiteFolder() {
  const QString root = SuiteServerPath().trimmed();
  return root.isEmpty() ? QString() : IncludeTrailingPathDelimiter(root);
}

// Stores the folder as an absolute path, so a later change of the working directory does not move
// it; "data" run in /srv becomes "/srv/data/". Empty clears the override.
void TAppDatabase::SetDataDir(const QString& dir) {
  QMutexLocker lock(&dataDirLock);
  DataDirOverride() =
      dir.isEmpty() ? QString() : IncludeTrailingPathDelimiter(QDir(dir).absolutePath());
}

// Search order is the override, then $VANTOR_DATA_DIR, then the suite's "c_Data/". The lock covers
// only the override, so the environment and the registry are read without holding it.
QString TAppDatabase::DataDir() {
  {
    QMutexLocker lock(&dataDirLock);
    if (!DataDirOverride().isEmpty()) return DataDirOverride();
  }
  // Unlike SetDataDir, the variable is only trimmed and given a trailing delimiter, never made
  // absolute.
  const QString env = qEnvironmentVariable("VANTOR_DATA_DIR").trimmed();
  if (!env.isEmpty()) return IncludeTrailingPathDelimiter(env);
  const QString suite = SuiteDataDir();
  if (!suite.isEmpty()) return suite;
  throw EDatabaseError(
      QStringLiteral("No data folder for the application server: start nexsrvd with --data DIR, "
                     "set VANTOR_DATA_DIR, "
                     "or give the suite folder as ServerPath in the registry file %1")
          .arg(TRegistry::FileName()));
}

// One to forty characters: a letter, digit or "_", then letters, digits, "_" or "-". "ACME-2"
// passes; "../x" and "a.b" fail, so no name can climb out of the data folder.
bool TAppDatabase::IsValidName(const QString& database) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_-]{0,39}$"));
  return plain.match(database).hasMatch();
}

// The name is checked before DataDir is asked, so a bad name is refused even when no data folder
// exists.
QString TAppDatabase::FileFor(const QString& database) {
  if (!IsValidName(database))
    throw EDatabaseError(
        QStringLiteral(
            "\"%1\" is not a valid company database name (letters, digits, \"_\" and \"-\" only)")
            .arg(database));
  return DataDir() + database + QStringLiteral(".db");
}

// The schema is cleared, so the stored choice is server-wide; SchemaParams adds each database's
// own schema later.
void TAppDatabase::SetServer(const TSqlConnectParams& server) {
  QMutexLocker lock(&serverLock);
  TSqlConnectParams p = server;
  p.Schema.clear();
  ServerChoice() = p;
}

void TAppDatabase::ResetServer() {
  QMutexLocker lock(&serverLock);
  ServerChoice().reset();
}

// The lock stays held while the configuration file is read, so callers racing on first use read it
// only once. Each caller gets a copy.
TSqlConnectParams TAppDatabase::Server() {
  QMutexLocker lock(&serverLock);
  if (!ServerChoice()) ServerChoice() = ReadServerConfig(DefaultServerConfigFile());
  return *ServerChoice();
}

// Trimmed first, then held to both IsValidName and IsPlainIdentifier, so " Acme_1 " becomes
// "acme_1".
QString TAppDatabase::SchemaFor(const QString& database) {
  const QString name = database.trimmed();
  if (!IsValidName(name) || !IsPlainIdentifier(name))
    throw EDatabaseError(
        QStringLiteral("\"%1\" is not a valid company database name on PostgreSQL (a letter or "
                       "\"_\", then letters, digits and \"_\")")
            .arg(database));
  return name.toLower();
}

namespace {

TSqlConnectParams SchemaParams(const QString& database) {
  TSqlConnectParams p = TAppDatabase::Server();
  p.Schema = TAppDatabase::SchemaFor(database);
  return p;
}

// The schema name is passed as a bound value, never as part of the query text.
bool SchemaExists(TSqlBackend& db, const QString& schema) {
  QSqlQuery q = db.Exec(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"), {schema});
  return q.next();
}

// If the schema is missing, the exception leaves the open backend to be destroyed by its
// unique_ptr.
std::unique_ptr<TSqlBackend> OpenSchema(const QString& database) {
  auto backend = TSqlBackend::Create(SchemaParams(database));
  backend->Open();
  if (!SchemaExists(*backend, backend->Params().Schema))
    throw EDatabaseError(
        QStringLiteral("The company database \"%1\" does not exist (no schema %2 in %3)")
            .arg(database, backend->Params().Schema, backend->Params().Database));
  return backend;
}

std::unique_ptr<TSqlBackend> CreateSchema(const QString& database) {
  auto backend = TSqlBackend::Create(SchemaParams(database));
  backend->Open();
  const QString schema = backend->Params().Schema;
  if (SchemaExists(*backend, schema))
    throw EDatabaseError(QStringLiteral("Cannot create the company database %1: the schema %2 "
                                        "exists already in %3")
                             .arg(database, schema, backend->Params().Database));
  // The schema must exist before search_path names it, and the scripts run after that, so their
  // unqualified tables land in it.
  backend->Exec(QStringLiteral("CREATE SCHEMA ") + backend->QuoteIdentifier(schema));
  // The search path named a schema that did not exist yet.
  backend->Exec(QStringLiteral("SET search_path TO ") + backend->QuoteIdentifier(schema));
  TAppDatabase::RunScript(*backend, TAppDatabase::SchemaScript());
  TAppDatabase::RunScript(*backend, TAppDatabase::SeedScript());
  PrepareClientRole(*backend);
  return backend;
}

}  // namespace

// Any kind other than bkPostgres means one SQLite file per company.
std::unique_ptr<TSqlBackend> TAppDatabase::CreateCompany(const QString& database) {
  if (Server().Kind == bkPostgres) return CreateSchema(database);
  return CreateDatabase(FileFor(database));
}

std::unique_ptr<TSqlBackend> TAppDatabase::Open(const QString& database) {
  if (Server().Kind == bkPostgres) return OpenSchema(database);
  QString path = FileFor(database);
  // Database names are not case-sensitive; file names are.
  if (!QFileInfo::exists(path)) {
    // Looks for a file whose name matches case-insensitively; if several match, the last one
    // listed wins. For example, "acme" finds "ACME.db".
    const QStringList files = QDir(DataDir()).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& f : files)
      if (f.compare(database + QStringLiteral(".db"), Qt::CaseInsensitive) == 0)
        path = DataDir() + f;
  }
  // Checked again because the scan may have found nothing.
  if (!QFileInfo::exists(path))
    throw EDatabaseError(QStringLiteral("The company database \"%1\" does not exist (no file %2)")
                             .arg(database, path));
  return OpenFile(path);
}

std::unique_ptr<TSqlBackend> TAppDatabase::OpenFile(const QString& path) {
  auto backend = TSqlBackend::Create(FileParams(path));
  backend->Open();
  return backend;
}

// The folder is made first, so a data folder that does not exist yet is created. The two scripts
// commit in separate transactions.
std::unique_ptr<TSqlBackend> TAppDatabase::CreateDatabase(const QString& path) {
  if (QFileInfo::exists(path))
    throw EDatabaseError(
        QStringLiteral("Cannot create the database %1: the file exists already").arg(path));
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath()))
    throw EDatabaseError(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
  auto backend = OpenFile(path);
  RunScript(*backend, SchemaScript());
  RunScript(*backend, SeedScript());
  return backend;
}

QString TAppDatabase::SchemaScript() { return ReadResource(QStringLiteral("tables.sql")); }
QString TAppDatabase::SeedScript() { return ReadResource(QStringLiteral("seed.sql")); }

// An exception from any statement leaves Commit unreached, so a failed script commits none of its
// statements.
void TAppDatabase::RunScript(TSqlBackend& backend, const QString& script) {
  const QStringList statements = SplitStatements(script);
  TSqlTransaction transaction(backend);
  for (const QString& s : statements)
    backend.Exec(s);
  transaction.Commit();
}

}  // namespace vantor
