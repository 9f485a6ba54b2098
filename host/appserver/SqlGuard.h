// The guard under which SQL that came from a client runs: the SQLite
// authorizer is consulted while a statement is prepared and answers, for
// every table, column, function and action the statement would touch,
// whether it may. Client SQL may read the company's tables and nothing else:
// no writing, no schema change, no pragma, no attached database, no file
// functions, and not the users' password digests.
//
// The guard also bounds what such SQL may cost: no text, blob or row it
// makes or reads may be longer than a few megabytes, and no statement may
// run on past a time limit (TClientSqlLimits). Without the first, a few
// nested replace() in a condition build a string of hundreds of megabytes;
// without the second, an endless recursive query holds a core for good.
//
// On PostgreSQL the same calls give the same guard by the server's own
// means: client SQL runs in a read-only transaction (a savepoint inside the
// caller's transaction), under a role of the company's schema that may read
// its tables and no more (not the password column), with a statement
// time-out from the same limits. The words that would write, change the
// schema or reach the catalogue are refused before the SQL is sent, so that
// the refusal names what was refused; the role and the read-only
// transaction hold whatever those words miss. There is no length bound:
// PostgreSQL caps a value at 1 GB, and the time-out stops a statement long
// before it builds one.
//
// TReadGuard puts the authorizer and the bounds in force on a connection for
// its lifetime, and starts the time limit; InstallReadGuard leaves them
// installed for good, for a connection that only ever reads on behalf of
// clients, whose time limit TClientSqlClock starts. On the writing
// connection of a backend the authorizer, once given, stays and judges only
// what is prepared while a TReadGuard of that connection lives: giving a
// connection an authorizer makes SQLite prepare every statement kept on it
// again, which would undo the server's statement caches at every guard. Errors the guard causes
// come back as EDatabaseError "The server refuses this SQL: ..." naming what
// was refused.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

struct sqlite3;
class QSqlQuery;

namespace vantor {

class TSqlBackend;

// The tables hold short texts and documents of kilobytes (customisation
// documents, colour definitions, saved conditions), and a row of a main
// table is some ten kilobytes at most; 4 MB leaves every legitimate value
// room many times over, while a statement that goes beyond it is refused
// the moment it tries, before it has taken the memory. A condition or
// lookup that runs for seconds is already one no user waits for.
struct TClientSqlLimits {
  int MaxLength = 4 * 1024 * 1024;  // bytes of any text, blob or row
  int TimeLimitMs = 5000;           // of one guarded statement, or one packet of a guarded cursor
};

// Process-wide. A new length applies to connections guarded after the
// change, a new time to clocks started after it.
void SetClientSqlLimits(const TClientSqlLimits& limits);
TClientSqlLimits ClientSqlLimits();

// While it lives, statements on guarded connections of this thread stop once
// the time limit has passed since it started. A clock started while another
// runs on the thread keeps the first one's deadline.
class TClientSqlClock {
public:
  TClientSqlClock();
  ~TClientSqlClock();
  TClientSqlClock(const TClientSqlClock&) = delete;
  TClientSqlClock& operator=(const TClientSqlClock&) = delete;

private:
  bool started_ = false;
};

// The PostgreSQL half of TReadGuard: a read-only transaction, or a
// savepoint inside the caller's, with the client role and the time-out set
// for it alone; whatever the SQL did is rolled back at the end.
class TPgReadScope {
public:
  explicit TPgReadScope(TSqlBackend& backend);
  ~TPgReadScope();
  TPgReadScope(const TPgReadScope&) = delete;
  TPgReadScope& operator=(const TPgReadScope&) = delete;

private:
  void End() noexcept;
  TSqlBackend& backend_;
  bool savepoint_ = false;
};

class TReadGuard {
public:
  // The writing connection of a SQLite backend, or the PostgreSQL one.
  explicit TReadGuard(TSqlBackend& backend);
  explicit TReadGuard(sqlite3* db);
  ~TReadGuard();
  TReadGuard(const TReadGuard&) = delete;
  TReadGuard& operator=(const TReadGuard&) = delete;

private:
  void Install(sqlite3* db);
  sqlite3* db_ = nullptr;
  bool ownsAuthorizer_ = false;  // removed again at the end
  int savedLength_ = -1;
  TClientSqlClock clock_;  // before the scope, which reads the time left
  std::unique_ptr<TPgReadScope> pg_;
};

// Milliseconds left on this thread's clock (at least 1); the whole limit
// when no clock runs.
int ClientSqlTimeLeftMs();

// PostgreSQL: the role client SQL of the backend's schema runs under, and
// its making (idempotent) when a company schema is created: it may use the
// schema and read every table, of ZKMMA every column but MA003, and the
// connecting user may take it on.
QString ClientRoleFor(const TSqlBackend& backend);
void PrepareClientRole(TSqlBackend& backend);

// PostgreSQL: refuses, with the guard's message, the words of client SQL
// that would write, change the schema, control the transaction or the
// session, reach the catalogue or call a forbidden function.
void CheckPgClientSql(const QString& sql);
// What the PostgreSQL guard refused, from the error it caused (SQLSTATE
// and message); empty when the error was none of the guard's.
QString PgGuardDenial(const QString& state, const QString& message);

void InstallReadGuard(sqlite3* db);

// What the guard refused last on this thread (empty when nothing), cleared
// by reading it.
QString TakeGuardDenial();

// The writing connection of a backend (which must be SQLite), for guards;
// IsSqlite tells which kind a backend is.
bool IsSqlite(const TSqlBackend& backend);
sqlite3* WriterHandle(TSqlBackend& backend);
sqlite3* ReaderHandle(TSqlBackend& backend);

// Runs a read-only query under the guard on the writing connection (so that
// it sees the caller's own transaction) and answers its rows; values are
// bound in order. A refusal or SQL error raises EDatabaseError.
QList<QVariantList> GuardedSelect(TSqlBackend& backend, const QString& sql,
                                  const QVariantList& params = {});

// The rows of an executed query, NULL as Null() and whole numbers as int.
QList<QVariantList> ReadRows(QSqlQuery& q);
// The rows of a query with ?-placeholders on a SQLite backend's writing
// connection, through a statement kept on its handle, with values as
// ReadRows gives them; false, with nothing run, when the query must go
// through the driver (another database, a value the driver binds its own
// way). The caller's guard stays on around it.
bool ReadKept(TSqlBackend& backend, const QString& sql, const QVariantList& params,
              QList<QVariantList>& rows);

// Turns a database error raised while the guard was active into the
// guard's own message when the guard or its bounds caused it; rethrows
// otherwise. Call it from a catch block.
[[noreturn]] void RethrowGuarded(const QString& sql);

}  // namespace vantor
