// The embedded database: a SQLite file through Qt's SQLite driver, in WAL mode
// so that readers never wait for the writer. Cursors read on a second,
// read-only connection to the same file: a reader left open on the writing
// connection would pin an old snapshot and make the next write transaction
// fail as soon as another connection had committed.
//
// The file has one writer at a time. Transactions of the connections of this
// process to one file take turns in a queue before they begin: SQLite's own
// wait for the write lock polls in sleeps of up to 100 ms, so a crowd of
// writers would spend most of its time asleep while the lock lies free. A
// writer that has waited the busy time-out in the queue goes on to SQLite's
// wait, which decides as before (another process may hold the file).
//
// Changing statements with parameters run on the writing connection's own
// handle, prepared once per text and kept until the connection closes: going
// through the driver names every placeholder and converts every text to
// UTF-16 and back on each run, which costs more than SQLite's own insert.
// Values of a kind the driver binds in its own way (dates, unsigned, ...)
// still go through the driver, so that what is stored stays the same.
#pragma once

#include "platform/provider/SqlBackend.h"

#include <QHash>
#include <QStringEncoder>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor {

class TSqliteBackend : public TSqlBackend {
public:
  explicit TSqliteBackend(TSqlConnectParams params);
  ~TSqliteBackend() override;

  int ExecChange(const QString& sql, const QVariantList& params = {}) override;
  QSqlQuery PrepareCursor(const QString& sql) override;
  QList<TSqlColumn> TableColumns(const QString& table) override;
  QString QuoteIdentifier(const QString& name) const override;

  // Runs a query with parameters on the writing connection through a
  // statement kept for reads alone, appending its rows with values as the
  // driver would give them. False, with nothing run, when a value or the
  // text is one the driver must handle. A caller that guards its reads keeps
  // its guard on around this call: the statement is judged when prepared.
  bool SelectKept(const QString& sql, const QVariantList& params, QList<QVariantList>& rows);

  // The raw handles, for whoever installs an authorizer on them: the writing
  // connection, and the one that cursors read on (opened on first use).
  sqlite3* Handle() const;
  sqlite3* ReaderHandle();
  QSqlDatabase ReaderDatabase();

  // Whether the writing connection carries an authorizer for good. Giving a
  // connection an authorizer expires every statement prepared on it, so a
  // guard installs its own once and marks it here; a new connection starts
  // without one.
  bool WriterAuthorizerKept() const { return writerAuthorizer_; }
  void KeepWriterAuthorizer() { writerAuthorizer_ = true; }

  // Whether this connection's transaction holds the file's turn now.
  bool HoldsWriteTurn() const { return writeTurn_.owns_lock(); }

protected:
  QString DriverName() const override { return QStringLiteral("QSQLITE"); }
  void SetUp(QSqlDatabase& db) const override;
  void AfterOpen() override;
  QString BeginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
  void BeforeBegin() override;
  void AfterEnd() override;
  bool PreparesControlStatements() const override { return true; }
  QString DescribeTarget() const override;
  void CloseExtra() override;

private:
  bool InMemory() const;
  // The kept statement of a text; null when the text is not one statement.
  sqlite3_stmt* KeptStatement(const QString& sql, QHash<QString, sqlite3_stmt*>& kept);
  void FinalizeKept();
  struct TResetAfter {
    sqlite3_stmt* St;
    ~TResetAfter();
  };
  void BindAll(sqlite3_stmt* st, const QVariantList& params, const QString& sql);
  [[noreturn]] void RaiseDirect(int code, const QString& sql) const;
  sqlite3* writer_ = nullptr;  // the writing connection's handle while open
  QHash<QString, sqlite3_stmt*> kept_;       // changes
  // Queries apart from the changes: only their callers' guard judged them.
  QHash<QString, sqlite3_stmt*> keptReads_;
  QByteArray texts_;  // the texts bound to the running kept statement
  QStringEncoder utf8_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
  // The change statement run last, with the string of its text.
  struct TLastKept {
    QString Text;
    sqlite3_stmt* Statement = nullptr;
  } lastChange_;
  QString readerName_;
  bool readerOpen_ = false;
  bool writerAuthorizer_ = false;
  std::shared_ptr<std::timed_mutex> writers_;  // the file's queue; none in memory
  std::unique_lock<std::timed_mutex> writeTurn_;
};

}  // namespace vantor
