// SQLite specifics: connection options, the reading connection, table columns
// from the table_info pragma, and the handles for the SQL guard.
#include "platform/provider/SqlBackendSqlite.h"

#include "platform/variant/Variants.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace vantor {

namespace {

// One queue per file, shared by every connection of the process to it.
std::shared_ptr<std::timed_mutex> WritersOf(const QString& file) {
  static std::mutex lock;
  static QHash<QString, std::weak_ptr<std::timed_mutex>> queues;
  const QFileInfo info(file);
  const QString key = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
  const std::lock_guard guard(lock);
  std::shared_ptr<std::timed_mutex> queue = queues.value(key).lock();
  if (!queue) {
    if (queues.size() > 64)  // forget the files no connection uses any more
      for (auto it = queues.begin(); it != queues.end();) it = it->expired() ? queues.erase(it) : std::next(it);
    queue = std::make_shared<std::timed_mutex>();
    queues.insert(key, queue);
  }
  return queue;
}

// As many as the backend keeps through the driver.
constexpr int kMaxKeptStatements = 64;

// The kinds the driver binds as NULL, integer, double, text or blob; any
// other it binds by rules of its own, so those statements stay with it.
bool BindsDirectly(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::Bool: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::Double: case QMetaType::QString: case QMetaType::QByteArray:
      return true;
    default: return VarIsBlank(v);
  }
}

// The UTF-8 of every text of one run, in one buffer that outlives the run:
// SQLite reads the texts in place instead of copying each.
qsizetype TextSpace(const QVariantList& params) {
  qsizetype space = 0;
  for (const QVariant& v : params)
    if (v.typeId() == QMetaType::QString) space += Held<QString>(v).size() * 3;
  return space;
}

// A null text or byte array is NULL to the driver, an empty one is not.
// Texts are encoded at the end of `texts`, which has room for all of them.
int BindValue(sqlite3_stmt* st, int at, const QVariant& v, QByteArray& texts,
              QStringEncoder& utf8) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::Bool: return sqlite3_bind_int(st, at, v.toInt());
    case QMetaType::UInt: case QMetaType::LongLong: return sqlite3_bind_int64(st, at, v.toLongLong());
    case QMetaType::Double: return sqlite3_bind_double(st, at, v.toDouble());
    case QMetaType::QString: {
      const QString& text = Held<QString>(v);
      if (text.isNull()) break;
      char* begin = texts.data() + texts.size();
      const char* end = utf8.appendToBuffer(begin, text);
      texts.resize(end - texts.constData());
      return sqlite3_bind_text(st, at, begin, int(end - begin), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
      const QByteArray& bytes = Held<QByteArray>(v);
      if (bytes.isNull()) break;
      return sqlite3_bind_blob(st, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: break;
  }
  return sqlite3_bind_null(st, at);
}

QVariant CellValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
      return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                 sqlite3_column_bytes(st, i)));
    default: {
      const auto* text = static_cast<const QChar*>(sqlite3_column_text16(st, i));
      return QVariant(QString(text, sqlite3_column_bytes16(st, i) / qsizetype(sizeof(QChar))));
    }
  }
}

sqlite3* HandleOf(const QSqlDatabase& db) {
  const QVariant h = db.driver()->handle();
  if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(h.constData());
}

}  // namespace

TSqliteBackend::TSqliteBackend(TSqlConnectParams params)
    : TSqlBackend(std::move(params)), readerName_(ConnectionName() + QStringLiteral(".read")) {}

TSqliteBackend::~TSqliteBackend() { CloseExtra(); }

bool TSqliteBackend::InMemory() const {
  return Params().Database.isEmpty() || Params().Database == QLatin1String(":memory:");
}

QString TSqliteBackend::DescribeTarget() const {
  return QStringLiteral("the SQLite database \"%1\"").arg(Params().Database);
}

void TSqliteBackend::SetUp(QSqlDatabase& db) const {
  db.setDatabaseName(Params().Database);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, Params().BusyTimeoutMs)));
}

void TSqliteBackend::AfterOpen() {
  if (!InMemory()) Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  // In WAL mode NORMAL loses no committed transaction on a crash of the
  // process, only on a power cut, and saves a sync per commit.
  Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  Exec(QStringLiteral("PRAGMA foreign_keys=ON"));
  if (!InMemory()) writers_ = WritersOf(Params().Database);
  writer_ = Handle();
}

void TSqliteBackend::BeforeBegin() {
  if (!writers_) return;
  writeTurn_ = std::unique_lock(*writers_, std::defer_lock);
  if (!writeTurn_.try_lock_for(std::chrono::milliseconds(qMax(0, Params().BusyTimeoutMs))))
    writeTurn_ = {};
}

void TSqliteBackend::AfterEnd() {
  if (writeTurn_.owns_lock()) writeTurn_.unlock();
}

void TSqliteBackend::CloseExtra() {
  FinalizeKept();  // the driver cannot close a connection that still has statements
  writer_ = nullptr;
  writerAuthorizer_ = false;
  AfterEnd();
  if (!readerOpen_) return;
  readerOpen_ = false;
  QSqlDatabase::database(readerName_, false).close();
  QSqlDatabase::removeDatabase(readerName_);
}

// --- changing statements on the handle ---------------------------------------------------

void TSqliteBackend::FinalizeKept() {
  for (auto* kept : {&kept_, &keptReads_}) {
    for (sqlite3_stmt* st : std::as_const(*kept)) sqlite3_finalize(st);
    kept->clear();
  }
  lastChange_ = {};
}

// The driver's error for the same failure: the database's message, its code.
void TSqliteBackend::RaiseDirect(int code, const QString& sql) const {
  const QString message = QString::fromUtf8(sqlite3_errmsg(writer_));
  RaiseSqlError(QSqlError(QStringLiteral("Unable to execute statement"), message,
                          QSqlError::StatementError, QString::number(code)),
                sql);
}

sqlite3_stmt* TSqliteBackend::KeptStatement(const QString& sql,
                                            QHash<QString, sqlite3_stmt*>& kept) {
  if (!writer_) Database();  // raises: the backend is closed
  // A batch runs one text row after row, and passes the same string each
  // time: holding that string keeps its characters from changing, so the
  // same characters are the same text, found without hashing it again.
  const bool changes = &kept == &kept_;
  if (changes && lastChange_.Statement && sql.constData() == lastChange_.Text.constData() &&
      sql.size() == lastChange_.Text.size())
    return lastChange_.Statement;
  if (sqlite3_stmt* st = kept.value(sql)) {
    if (changes) lastChange_ = {sql, st};
    return st;
  }
  if (kept.size() >= kMaxKeptStatements) FinalizeKept();
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(writer_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                    &st, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    RaiseDirect(rc, sql);
  }
  // More than one statement: the driver refuses it in words of its own.
  if (!st || !QByteArrayView(tail, text.constData() + text.size()).trimmed().isEmpty()) {
    sqlite3_finalize(st);
    return nullptr;
  }
  kept.insert(sql, st);
  if (changes) lastChange_ = {sql, st};
  return st;
}

// A statement that failed is reset like one that ran, and stays kept: a
// constraint or a busy file says nothing against the statement itself.
int TSqliteBackend::ExecChange(const QString& sql, const QVariantList& params) {
  if (params.isEmpty() || !std::all_of(params.begin(), params.end(), BindsDirectly))
    return TSqlBackend::ExecChange(sql, params);
  sqlite3_stmt* st = KeptStatement(sql, kept_);
  if (!st || sqlite3_bind_parameter_count(st) != params.size()) return TSqlBackend::ExecChange(sql, params);
  const TResetAfter resetAfter{st};
  BindAll(st, params, sql);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) RaiseDirect(rc, sql);
  return sqlite3_changes(writer_);
}

TSqliteBackend::TResetAfter::~TResetAfter() {
  sqlite3_reset(St);
  sqlite3_clear_bindings(St);
}

void TSqliteBackend::BindAll(sqlite3_stmt* st, const QVariantList& params, const QString& sql) {
  // Room for every text before the first is bound: the buffer must not move.
  texts_.resize(0);
  texts_.reserve(TextSpace(params) + 1);
  for (qsizetype i = 0; i < params.size(); ++i)
    if (const int rc = BindValue(st, int(i + 1), params[i], texts_, utf8_); rc != SQLITE_OK)
      RaiseDirect(rc, sql);
}

// Each value as the driver reads it from the same cell, so that callers see
// no difference: integers as 64 bits, reals as double, NULL as a null text.
bool TSqliteBackend::SelectKept(const QString& sql, const QVariantList& params,
                                QList<QVariantList>& rows) {
  if (!std::all_of(params.begin(), params.end(), BindsDirectly)) return false;
  sqlite3_stmt* st = KeptStatement(sql, keptReads_);
  if (!st || sqlite3_bind_parameter_count(st) != params.size()) return false;
  const TResetAfter resetAfter{st};
  BindAll(st, params, sql);
  const int columns = sqlite3_column_count(st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row.append(CellValue(st, i));
    rows.append(std::move(row));
  }
  if (rc != SQLITE_DONE) RaiseDirect(rc, sql);
  return true;
}

QSqlDatabase TSqliteBackend::ReaderDatabase() {
  if (InMemory()) return Database();  // a memory database cannot be shared
  Database();                          // raises when this backend is closed
  if (!readerOpen_) {
    OpenConnection(readerName_, true);
    readerOpen_ = true;
  }
  return QSqlDatabase::database(readerName_, false);
}

QSqlQuery TSqliteBackend::PrepareCursor(const QString& sql) {
  return PrepareOn(ReaderDatabase(), sql, true);
}

sqlite3* TSqliteBackend::Handle() const { return HandleOf(Database()); }
sqlite3* TSqliteBackend::ReaderHandle() { return HandleOf(ReaderDatabase()); }

QString TSqliteBackend::QuoteIdentifier(const QString& name) const {
  QStringList parts;
  for (const QString& part : name.split(QLatin1Char('.')))
    parts.append(QLatin1Char('"') + CheckedIdentifierPart(part, name) + QLatin1Char('"'));
  return parts.join(QLatin1Char('.'));
}

QList<TSqlColumn> TSqliteBackend::TableColumns(const QString& table) {
  QuoteIdentifier(table);  // refuses anything but a plain name
  QSqlQuery q = Exec(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"),
                     {table});
  return ColumnsOf(q, table);
}

}  // namespace vantor
