// The SQLite authorizer behind TReadGuard, and the bounds on length and
// time that come with it (the PostgreSQL guard is in SqlGuardPg.cpp).
#include "appserver/SqlGuard.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <atomic>
#include <chrono>
#include <optional>
#include <sqlite3.h>

#include "appserver/SqlText.h"
#include "platform/provider/SqlBackendSqlite.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

thread_local QString lastDenial;

// The connections of this thread on which a TReadGuard lives now, innermost
// last. An authorizer whose argument is its connection judges only while
// that connection is here; one without an argument judges always.
thread_local QVarLengthArray<sqlite3*, 4> guardedNow;

bool Judging(void* connection) {
  return !connection || guardedNow.contains(static_cast<sqlite3*>(connection));
}

std::atomic<int> maxLength{TClientSqlLimits().MaxLength};
std::atomic<int> timeLimitMs{TClientSqlLimits().TimeLimitMs};

// A connection belongs to one thread, so the clock of the statements it runs
// is that thread's.
using TSteady = std::chrono::steady_clock;
thread_local std::optional<TSteady::time_point> deadline;
thread_local int clockLimitMs = 0;

// Statements look at the clock every so many virtual-machine steps: often
// enough to stop within a millisecond or so, rarely enough to cost nothing.
constexpr int kProgressSteps = 1000;

int Deny(const QString& why) {
  if (lastDenial.isEmpty()) lastDenial = why;
  return SQLITE_DENY;
}

bool Same(const char* a, const char* b) { return a && sqlite3_stricmp(a, b) == 0; }

int AuthorizeRead(const char* table, const char* column, const char* schema) {
  if (schema && !Same(schema, "main"))
    return Deny(QStringLiteral("reading from the database \"%1\"").arg(QString::fromUtf8(schema)));
  if (table && sqlite3_strnicmp(table, "sqlite_", 7) == 0)
    return Deny(
        QStringLiteral("reading the database's own table %1").arg(QString::fromUtf8(table)));
  if (Same(table, "ZKMMA") && Same(column, "MA003"))
    return Deny(QStringLiteral("reading the users' passwords"));
  return SQLITE_OK;
}

// printf and format are not in the client's dialect, and their "%.*c"
// repeats a character one append at a time inside the function call, where
// neither the length bound nor the clock can stop it: with the length bound
// a count of 900 million still holds a core for seconds, to answer NULL.
int AuthorizeFunction(const char* name) {
  static const char* forbidden[] = {
      "load_extension",           "readfile",   "writefile", "edit",   "fts3_tokenizer",
      "sqlite_compileoption_get", "randomblob", "zeroblob",  "printf", "format"};
  for (const char* f : forbidden)
    if (Same(name, f)) return Deny(QStringLiteral("the function %1").arg(QString::fromUtf8(name)));
  return SQLITE_OK;
}

QString ActionName(int action, const char* a) {
  const QString arg = a ? QString::fromUtf8(a) : QString();
  switch (action) {
  case SQLITE_INSERT:
    return QStringLiteral("writing into %1").arg(arg);
  case SQLITE_UPDATE:
    return QStringLiteral("changing %1").arg(arg);
  case SQLITE_DELETE:
    return QStringLiteral("deleting from %1").arg(arg);
  case SQLITE_PRAGMA:
    return QStringLiteral("the pragma %1").arg(arg);
  case SQLITE_ATTACH:
    return QStringLiteral("attaching a database");
  case SQLITE_TRANSACTION:
    return QStringLiteral("transaction control");
  default:
    return QStringLiteral("changing the database (action %1)").arg(action);
  }
}

int Authorize(void* connection, int action, const char* a, const char* b, const char* schema, const char*) {
  if (!Judging(connection)) return SQLITE_OK;  // the server's own statement
  switch (action) {
  case SQLITE_SELECT:
  case SQLITE_RECURSIVE:
    return SQLITE_OK;
  case SQLITE_READ:
    return AuthorizeRead(a, b, schema);
  case SQLITE_FUNCTION:
    return AuthorizeFunction(b);
  default:
    return Deny(ActionName(action, a));
  }
}

// Without a running clock a statement goes on: the server's own statements
// on a guarded connection are not the client's to bound.
int CheckClock(void*) {
  if (!deadline || TSteady::now() < *deadline) return 0;
  if (lastDenial.isEmpty())
    lastDenial = QStringLiteral("running longer than %1 s").arg(clockLimitMs / 1000.0);
  return 1;
}

}  // namespace

void SetClientSqlLimits(const TClientSqlLimits& limits) {
  maxLength = qMax(1, limits.MaxLength);
  timeLimitMs = qMax(1, limits.TimeLimitMs);
}

TClientSqlLimits ClientSqlLimits() { return {maxLength.load(), timeLimitMs.load()}; }

TClientSqlClock::TClientSqlClock() {
  if (deadline) return;
  lastDenial.clear();
  clockLimitMs = timeLimitMs.load();
  deadline = TSteady::now() + std::chrono::milliseconds(clockLimitMs);
  started_ = true;
}

TClientSqlClock::~TClientSqlClock() {
  if (started_) deadline.reset();
}

int ClientSqlTimeLeftMs() {
  if (!deadline) return timeLimitMs.load();
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - TSteady::now()).count();
  return int(qBound(qint64(1), qint64(left), qint64(timeLimitMs.load())));
}

TReadGuard::TReadGuard(TSqlBackend& backend) {
  if (!IsSqlite(backend)) {
    pg_ = std::make_unique<TPgReadScope>(backend);
    return;
  }
  TSqliteBackend& sqlite = dynamic_cast<TSqliteBackend&>(backend);
  sqlite3* db = sqlite.Handle();
  if (db && !sqlite.WriterAuthorizerKept()) {
    sqlite3_set_authorizer(db, Authorize, db);
    sqlite.KeepWriterAuthorizer();
  }
  Install(db);
}

TReadGuard::TReadGuard(sqlite3* db) {
  if (db) sqlite3_set_authorizer(db, Authorize, db);
  ownsAuthorizer_ = true;
  Install(db);
}

void TReadGuard::Install(sqlite3* db) {
  db_ = db;
  if (!db_) throw EDatabaseError(QStringLiteral("The SQL guard needs an open SQLite connection"));
  lastDenial.clear();
  guardedNow.append(db_);
  savedLength_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, maxLength.load());
  sqlite3_progress_handler(db_, kProgressSteps, CheckClock, nullptr);
}

// The connection goes back to the server's own work unbounded.
TReadGuard::~TReadGuard() {
  if (!db_) return;
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, savedLength_);
  const qsizetype at = guardedNow.lastIndexOf(db_);
  if (at >= 0) guardedNow.remove(at);
  if (ownsAuthorizer_) sqlite3_set_authorizer(db_, nullptr, nullptr);
}

void InstallReadGuard(sqlite3* db) {
  if (!db) return;
  sqlite3_set_authorizer(db, Authorize, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, maxLength.load());
  sqlite3_progress_handler(db, kProgressSteps, CheckClock, nullptr);
}

QString TakeGuardDenial() {
  QString d = lastDenial;
  lastDenial.clear();
  return d;
}

namespace {

TSqliteBackend& Sqlite(TSqlBackend& backend) {
  auto* s = dynamic_cast<TSqliteBackend*>(&backend);
  if (!s)
    throw EDatabaseError(QStringLiteral("The SQL guard is only available on SQLite databases"));
  return *s;
}

QVariant AnswerValue(const QVariant& v) {
  if (v.isNull()) return Null();
  if (v.typeId() == QMetaType::LongLong) {
    const qint64 n = v.toLongLong();
    if (n == qint64(int(n))) return int(n);
  }
  return v;
}

}  // namespace

bool IsSqlite(const TSqlBackend& backend) { return backend.Kind() == bkSqlite; }

sqlite3* WriterHandle(TSqlBackend& backend) { return Sqlite(backend).Handle(); }
sqlite3* ReaderHandle(TSqlBackend& backend) { return Sqlite(backend).ReaderHandle(); }

void RethrowGuarded(const QString& sql) {
  QString denial = TakeGuardDenial();
  if (denial.isEmpty()) {
    try {
      throw;
    } catch (const ESqlError& e) {
      if (e.NativeCode() == QString::number(SQLITE_TOOBIG))
        denial = QStringLiteral("a text or value longer than %1 bytes").arg(maxLength.load());
      else if (e.NativeCode() == QLatin1String("57014"))
        denial = QStringLiteral("running longer than %1 s")
                     .arg((deadline ? clockLimitMs : timeLimitMs.load()) / 1000.0);
      else
        denial = PgGuardDenial(e.NativeCode(), e.Message());
      if (denial.isEmpty()) throw;
    }
  }
  throw EDatabaseError(
      QStringLiteral("The server refuses this SQL: %1 is not allowed. The SQL was: %2")
          .arg(denial, sql.left(200)));
}

QList<QVariantList> ReadRows(QSqlQuery& q) {
  QList<QVariantList> rows;
  const int columns = q.record().count();
  while (q.next()) {
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
      row.append(AnswerValue(q.value(i)));
    rows.append(row);
  }
  TSqlBackend::CheckCursor(q);
  return rows;
}

bool ReadKept(TSqlBackend& backend, const QString& sql, const QVariantList& params,
              QList<QVariantList>& rows) {
  auto* sqlite = dynamic_cast<TSqliteBackend*>(&backend);
  if (!sqlite || !sqlite->SelectKept(sql, params, rows)) return false;
  for (QVariantList& row : rows)
    for (QVariant& v : row) v = AnswerValue(v);
  return true;
}

QList<QVariantList> GuardedSelect(TSqlBackend& backend, const QString& sql,
                                  const QVariantList& params) {
  QList<QVariantList> rows;
  QVariantList bound;
  const QString positional = ExpandPlaceholders(sql, params, bound);
  if (!IsSqlite(backend)) CheckPgClientSql(positional);
  TReadGuard guard(backend);
  try {
    QSqlQuery q = backend.Exec(positional, bound);
    rows = ReadRows(q);
  } catch (const EDatabaseError&) {
    RethrowGuarded(sql);
  }
  return rows;
}

}  // namespace vantor
