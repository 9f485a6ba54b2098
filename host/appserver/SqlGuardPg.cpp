// The guard of client SQL on PostgreSQL: the client role of a company
// schema, the read-only scope client SQL runs in, the words refused before
// it is sent, and the reading of the errors the guard causes.
#include "appserver/SqlGuard.h"

#include <QSqlQuery>
#include <QStringList>

#include "appserver/SqlText.h"
#include "platform/os/Exceptions.h"
#include "platform/provider/SqlBackend.h"

namespace vantor {

namespace {

const char* const kSavepoint = "vantor_client_sql";

[[noreturn]] void Refuse(const QString& what, const QString& sql) {
  throw EDatabaseError(
      QStringLiteral("The server refuses this SQL: %1 is not allowed. The SQL was: %2")
          .arg(what, sql.left(200)));
}

// Role names are the cluster's, not the database's: the database's name
// keeps two databases with a schema of the same name apart.
QString RoleName(const TSqlConnectParams& p) {
  return (p.Database + QLatin1Char('_') + p.Schema + QStringLiteral("_client")).toLower().left(63);
}

QString QuotedRole(const TSqlBackend& backend) {
  return QLatin1Char('"') + ClientRoleFor(backend) + QLatin1Char('"');
}

// The name a word of the statement refers to after it (INSERT INTO t, ...).
QString NameAfter(const QVector<TSqlToken>& t, int k, int skip) {
  for (int j = k + 1; j < t.size(); ++j) {
    if (t[j].Kind == TSqlToken::Space) continue;
    if (skip-- > 0) continue;
    return t[j].Text;
  }
  return QString();
}

// What a word that starts a change or a command does; empty for a word
// that reads.
QString ActionOf(const QVector<TSqlToken>& t, int k) {
  const TSqlToken& w = t[k];
  if (w.Is("INSERT")) return QStringLiteral("writing into %1").arg(NameAfter(t, k, 1));
  if (w.Is("UPDATE")) return QStringLiteral("changing %1").arg(NameAfter(t, k, 0));
  if (w.Is("DELETE")) return QStringLiteral("deleting from %1").arg(NameAfter(t, k, 1));
  if (w.Is("PRAGMA")) return QStringLiteral("the pragma %1").arg(NameAfter(t, k, 0));
  if (w.Is("ATTACH")) return QStringLiteral("attaching a database");
  static const char* control[] = {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE"};
  for (const char* c : control)
    if (w.Is(c)) return QStringLiteral("transaction control");
  static const char* changes[] = {
      "MERGE",   "CREATE",  "DROP",     "ALTER",   "TRUNCATE", "GRANT",   "REVOKE",
      "COPY",    "SET",     "RESET",    "LOCK",    "VACUUM",   "ANALYZE", "CLUSTER",
      "REINDEX", "LISTEN",  "NOTIFY",   "DO",      "CALL",     "PREPARE", "EXECUTE",
      "DISCARD", "COMMENT", "SECURITY", "REFRESH", "IMPORT",   "LOAD",    "CHECKPOINT"};
  for (const char* c : changes)
    if (w.Is(c))
      return QStringLiteral("changing the database (%1)").arg(QLatin1String(c).toString());
  return QString();
}

bool IsCatalogueName(const QString& name) {
  const QString n = name.toLower();
  return n.startsWith(QLatin1String("pg_")) || n == QLatin1String("information_schema");
}

// Functions that reach beyond the company's rows, change the session, run
// SQL of their own or repeat a character a billion times.
bool IsForbiddenFunction(const QString& name) {
  static const QStringList forbidden = {
      QStringLiteral("set_config"),    QStringLiteral("current_setting"),
      QStringLiteral("query_to_xml"),  QStringLiteral("query_to_xml_and_xmlschema"),
      QStringLiteral("dblink"),        QStringLiteral("printf"),
      QStringLiteral("format"),        QStringLiteral("nextval"),
      QStringLiteral("setval"),        QStringLiteral("txid_current"),
      QStringLiteral("load_extension")};
  const QString n = name.toLower();
  return forbidden.contains(n) || n.startsWith(QLatin1String("lo_")) ||
         n.startsWith(QLatin1String("dblink_"));
}

QString NameOf(const TSqlToken& t) {
  return t.Kind == TSqlToken::QuotedName ? t.Text.mid(1, t.Text.size() - 2) : t.Text;
}

bool OpensCall(const QVector<TSqlToken>& t, int k) {
  for (int j = k + 1; j < t.size(); ++j)
    if (t[j].Kind != TSqlToken::Space) return t[j].IsSymbol("(");
  return false;
}

}  // namespace

TPgReadScope::TPgReadScope(TSqlBackend& backend) : backend_(backend) {
  savepoint_ = backend_.InTransaction();
  if (savepoint_)
    backend_.Savepoint(QLatin1String(kSavepoint));
  else
    backend_.Exec(QStringLiteral("BEGIN TRANSACTION READ ONLY"));
  try {
    backend_.Exec(QStringLiteral("SET LOCAL ROLE ") + QuotedRole(backend_));
    backend_.Exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(ClientSqlTimeLeftMs()));
  } catch (...) {
    End();
    throw;
  }
}

TPgReadScope::~TPgReadScope() { End(); }

// Rolling back undoes the role and the time-out with whatever the SQL did;
// a connection that cannot even roll back is broken, and its next
// statement says so.
void TPgReadScope::End() noexcept {
  try {
    if (savepoint_) {
      backend_.RollbackToSavepoint(QLatin1String(kSavepoint));
      backend_.ReleaseSavepoint(QLatin1String(kSavepoint));
    } else {
      backend_.Exec(QStringLiteral("ROLLBACK"));
    }
  } catch (...) {}
}

QString ClientRoleFor(const TSqlBackend& backend) {
  const TSqlConnectParams& p = backend.Params();
  if (p.Schema.isEmpty() || !IsPlainIdentifier(p.Schema))
    throw EDatabaseError(
        QStringLiteral("Client SQL on PostgreSQL needs the connection of a company schema"));
  return RoleName(p);
}

void PrepareClientRole(TSqlBackend& backend) {
  const QString role = QuotedRole(backend);
  const QString schema = backend.QuoteIdentifier(backend.Params().Schema);
  QSqlQuery exists = backend.Exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"),
                                  {ClientRoleFor(backend)});
  if (!exists.next()) backend.Exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
  QStringList columns;
  for (const TSqlColumn& c : backend.TableColumns(QStringLiteral("ZKMMA")))
    if (c.Name.compare(QLatin1String("MA003"), Qt::CaseInsensitive) != 0)
      columns.append(backend.QuoteIdentifier(c.Name));
  const QString zkmma = schema + QStringLiteral(".zkmma");
  const QString readable = columns.join(QStringLiteral(", "));
  const QStringList grants = {
      QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role),
      QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role),
      QStringLiteral("REVOKE SELECT ON %1 FROM %2").arg(zkmma, role),
      QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(readable, zkmma, role),
      QStringLiteral("GRANT %1 TO CURRENT_USER").arg(role),
  };
  for (const QString& g : grants)
    backend.Exec(g);
}

void CheckPgClientSql(const QString& sql) {
  const QVector<TSqlToken> t = TokenizeSql(sql);
  for (int k = 0; k < t.size(); ++k) {
    if (t[k].Kind != TSqlToken::Word && t[k].Kind != TSqlToken::QuotedName) continue;
    const QString name = NameOf(t[k]);
    if (IsCatalogueName(name))
      Refuse(QStringLiteral("reading the database's own table %1").arg(name), sql);
    if (OpensCall(t, k) && IsForbiddenFunction(name))
      Refuse(QStringLiteral("the function %1").arg(name), sql);
    if (t[k].Kind != TSqlToken::Word) continue;
    const QString action = ActionOf(t, k);
    if (!action.isEmpty()) Refuse(action, sql);
  }
}

QString PgGuardDenial(const QString& state, const QString& message) {
  if (state == QLatin1String("42501"))
    return message.contains(QLatin1String("zkmma"), Qt::CaseInsensitive)
               ? QStringLiteral("reading the users' passwords")
               : QStringLiteral("what the client's role may not do (%1)")
                     .arg(message.section(QLatin1Char('\n'), 0, 0).trimmed());
  if (state == QLatin1String("25006")) return QStringLiteral("changing the database");
  if (state == QLatin1String("54000") || state == QLatin1String("53200"))
    return QStringLiteral("a text or value longer than the database allows");
  return QString();
}

}  // namespace vantor
