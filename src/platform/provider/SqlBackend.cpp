// The part of the backend that both databases share: connections, statements,
// transactions, the reading of declared types and the mapping of values.
#include "platform/provider/SqlBackend.h"

#include "platform/provider/SqlBackendPostgres.h"
#include "platform/provider/SqlBackendSqlite.h"
#include "platform/variant/Variants.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTime>
#include <atomic>
#include <cmath>
#include <limits>

namespace vantor {

namespace {

// Enough for the statements of a provider's batches; a batch with more
// column combinations than this only prepares a few statements twice.
constexpr int kMaxCachedStatements = 64;

// Shared by every backend in the process; the atomic increment keeps names unique even across
// threads, which matters because QSqlDatabase registers connections by name in one registry.
std::atomic<quint64> connectionCounter{0};

QString NextConnectionName() {
  return QStringLiteral("vantor.sql.%1").arg(++connectionCounter);
}

// The numbers in "numeric(12, 3)" or "varchar(10)".
QList<int> TypeArguments(const QString& declared) {
  // Example: "numeric(12, 3)" gives [12, 3]. A part that is not a non-negative integer is skipped,
  // and a declaration with no closing bracket after the opening one gives an empty list.
  QList<int> args;
  const int open = declared.indexOf(QLatin1Char('('));
  const int close = declared.indexOf(QLatin1Char(')'), open + 1);
  if (open < 0 || close < 0) return args;
  for (const QString& part : declared.mid(open + 1, close - open - 1).split(QLatin1Char(','))) {
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (ok && n >= 0) args.append(n);
  }
  return args;
}

// Any type naming "var" varies in length: "varchar(10)" is ftString and "character(5)" is
// ftFixedChar.
TFieldType TextTypeOf(const QString& t) {
  if (t.contains(QLatin1String("var")) || t.contains(QLatin1String("varying")))
    return ftString;
  return ftFixedChar;
}

// The first matching entry wins, so order matters: "interval" precedes "int", "timestamp" and
// "datetime" precede "time" and "date", and "smallint", "bigint" and "int8" precede "int". Words
// of three letters match only as a prefix and longer words match anywhere, so "double precision"
// hits "doub", while "unsigned big int" falls through to the final "int" rule.
TFieldType BaseTypeOf(const QString& t) {
  static const QList<QPair<QString, TFieldType>> words = {
      {QStringLiteral("interval"), ftString},    {QStringLiteral("timestamp"), ftDateTime},
      {QStringLiteral("datetime"), ftDateTime},  {QStringLiteral("date"), ftDate},
      {QStringLiteral("time"), ftTime},          {QStringLiteral("bool"), ftBoolean},
      {QStringLiteral("bit"), ftBoolean},        {QStringLiteral("smallint"), ftSmallint},
      {QStringLiteral("int2"), ftSmallint},      {QStringLiteral("tinyint"), ftSmallint},
      {QStringLiteral("bigint"), ftLargeint},    {QStringLiteral("int8"), ftLargeint},
      {QStringLiteral("int"), ftInteger},        {QStringLiteral("money"), ftCurrency},
      {QStringLiteral("numeric"), ftBCD},        {QStringLiteral("decimal"), ftBCD},
      {QStringLiteral("real"), ftFloat},         {QStringLiteral("floa"), ftFloat},
      {QStringLiteral("doub"), ftFloat},         {QStringLiteral("blob"), ftBlob},
      {QStringLiteral("bytea"), ftBlob},         {QStringLiteral("binary"), ftBlob},
      {QStringLiteral("image"), ftBlob},         {QStringLiteral("text"), ftMemo},
      {QStringLiteral("clob"), ftMemo},          {QStringLiteral("char"), ftString},
  };
  for (const auto& [word, type] : words)
    if (t.startsWith(word) || (word.size() > 3 && t.contains(word))) return type;
  // The embedded database's own rule: any type naming "int" holds integers.
  if (t.contains(QLatin1String("int"))) return ftInteger;
  return ftUnknown;
}

// Marked noreturn so the converters below can call it on a bad value without a return statement
// after it.
[[noreturn]] void NotFit(const QVariant& v, const QString& what) {
  throw EDatabaseError(QStringLiteral("The value \"%1\" is not %2").arg(VarToStr(v), what));
}

// The field types whose values pass between the engine and the database as
// they are when they arrive as text, or as a finite double.
bool HoldsText(TFieldType t) {
  // ftMemo counts as text here, although FieldTypeOfDeclared gives it no size.
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo;
}
bool HoldsReal(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD; }

// A text for a text column, a finite number for a real one: what the
// column stores and what the driver gives back, so no conversion is needed.
bool IsStoredForm(const QVariant& v, TFieldType type) {
  if (v.typeId() == QMetaType::QString) return HoldsText(type);
  if (v.typeId() == QMetaType::Double) return HoldsReal(type) && std::isfinite(Held<double>(v));
  return false;
}

// Example: 7.0 gives 7 and 7.5 is refused; true gives 1; " 42 " is trimmed to 42; an unsigned
// 64-bit value above the signed maximum is refused before the cast. The result must then lie
// within min..max, or the message names that range.
qint64 ToInteger(const QVariant& v, qint64 min, qint64 max) {
  bool ok = false;
  qint64 n = 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    // A double must be finite, whole and below the bound before it is cast to qint64, because
    // casting an out-of-range double is undefined.
    ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
    n = qint64(d);
  } else if (v.typeId() == QMetaType::Bool) {
    ok = true;
    n = v.toBool() ? 1 : 0;
  } else if (VarIsNumeric(v)) {
    ok = v.typeId() != QMetaType::ULongLong || v.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    n = v.toLongLong();
  } else {
    n = v.toString().trimmed().toLongLong(&ok);
  }
  if (!ok) NotFit(v, QStringLiteral("an integer"));
  if (n < min || n > max) NotFit(v, QStringLiteral("within %1..%2").arg(min).arg(max));
  return n;
}

double ToDouble(const QVariant& v) {
  bool ok = false;
  // Text is trimmed first, so " 2.5 " reads as 2.5; other kinds use QVariant's own conversion.
  const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                    : v.toDouble(&ok);
  // Infinity and NaN are refused along with text that does not parse.
  if (!ok || !std::isfinite(d)) NotFit(v, QStringLiteral("a number"));
  return d;
}

bool ToBool(const QVariant& v) {
  // Text accepts t/true/1 and f/false/0 in any case and spacing, and any other text is refused.
  // Non-text values go through ToInteger, so 2 is true and 0.5 is refused as not an integer.
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1")) return true;
    if (s == QLatin1String("f") || s == QLatin1String("false") || s == QLatin1String("0")) return false;
    NotFit(v, QStringLiteral("a Boolean"));
  }
  return ToInteger(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) != 0;
}

// Date values arrive as text, as a QDate/QDateTime, or as a TDateTime number.
QString ToDateText(const QVariant& v, TFieldType type) {
  QDateTime dt;
  switch (v.typeId()) {
    // Text is passed on unchanged, and its format is left to the database.
    case QMetaType::QString: return v.toString();
    case QMetaType::QDate: dt = QDateTime(v.toDate(), QTime(0, 0)); break;
    // A bare time is placed on a fixed date so that the QDateTime is valid; ftTime then uses only
    // its time part.
    case QMetaType::QTime: dt = QDateTime(QDate(1899, 12, 30), v.toTime()); break;
    case QMetaType::QDateTime: dt = v.toDateTime(); break;
    default:
      if (!VarIsNumeric(v)) NotFit(v, QStringLiteral("a date"));
      // Any other numeric value is read as a TDateTime number.
      dt = DateTimeToQDateTime(v.toDouble());
  }
  if (!dt.isValid()) NotFit(v, QStringLiteral("a date"));
  if (type == ftDate) return dt.date().toString(Qt::ISODate);
  // Milliseconds appear only when non-zero: 13:05:07.250 prints as "13:05:07.250" and 13:05:07 as
  // "13:05:07".
  const QString fmt = dt.time().msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss");
  const QString time = dt.time().toString(fmt);
  // ftDate gives the ISO date only, ftTime the time only, and any other type the date, a space,
  // then the time.
  return type == ftTime ? time : dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + time;
}

// A QDate gives the ISO date whatever the field type; times and timestamps are formatted by
// ToDateText, and other kinds, text included, are returned in their string form.
QString FromDateValue(const QVariant& v, TFieldType type) {
  switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
    case QMetaType::QDateTime: {
      const QDateTime dt = v.typeId() == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), v.toTime())
                                                          : v.toDateTime();
      return ToDateText(dt, type);
    }
    default: return v.toString();
  }
}

// Maps the type the driver reports for a result column; a text column carries its length only when
// the driver reports a positive one.
TSqlTypeInfo TypeOfMeta(const QSqlField& f) {
  switch (f.metaType().id()) {
    case QMetaType::Bool: return {ftBoolean, 0, 0};
    case QMetaType::Short: case QMetaType::UShort: return {ftSmallint, 0, 0};
    case QMetaType::Int: case QMetaType::UInt: return {ftInteger, 0, 0};
    case QMetaType::LongLong: case QMetaType::ULongLong: return {ftLargeint, 0, 0};
    case QMetaType::Double: case QMetaType::Float: return {ftFloat, 0, 0};
    case QMetaType::QDate: return {ftDate, 0, 0};
    case QMetaType::QTime: return {ftTime, 0, 0};
    case QMetaType::QDateTime: return {ftDateTime, 0, 0};
    case QMetaType::QByteArray: return {ftBlob, 0, 0};
    case QMetaType::QString: return {ftString, f.length() > 0 ? f.length() : 0, 0};
    default: return {ftUnknown, 0, 0};
  }
}

}  // namespace

// --- declared types -----------------------------------------------------------------

TSqlTypeInfo FieldTypeOfDeclared(const QString& declared) {
  // Case and surrounding spaces are ignored; an empty declaration returns the info as
  // default-constructed.
  const QString t = declared.trimmed().toLower();
  TSqlTypeInfo info;
  if (t.isEmpty()) return info;
  const QList<int> args = TypeArguments(t);
  info.DataType = BaseTypeOf(t);
  // "interval" stays ftString with no size and skips the text rules below.
  if (info.DataType == ftString && !t.startsWith(QLatin1String("interval"))) {
    info.DataType = TextTypeOf(t);
    if (args.isEmpty()) {
      // A text without a length: a bare "char" is one character, any other is
      // unbounded.
      if (info.DataType == ftFixedChar && !t.startsWith(QLatin1String("character varying")))
        info.Size = 1;
      else
        info.DataType = ftMemo;
    } else {
      info.Size = args[0];
    }
  } else if (info.DataType == ftBCD) {
    // A numeric without precision becomes a float: "numeric" gives ftFloat, "numeric(12,3)" gives
    // precision 12 with Size 3, and "numeric(8)" gives precision 8 with Size 0.
    if (args.isEmpty()) return {ftFloat, 0, 0};
    info.Precision = args[0];
    info.Size = args.size() > 1 ? args[1] : 0;
  } else if (info.DataType == ftBlob && (t.startsWith(QLatin1String("binary")) ||
                                         t.startsWith(QLatin1String("varbinary")))) {
    // Only binary and varbinary take a size; "blob", "bytea" and "image" keep Size 0.
    info.Size = args.isEmpty() ? 0 : args[0];
  }
  return info;
}

// --- connection ------------------------------------------------------------------------

std::unique_ptr<TSqlBackend> TSqlBackend::Create(const TSqlConnectParams& params) {
  // A Kind outside these cases falls out of the switch to the error below.
  switch (params.Kind) {
    case bkSqlite: return std::make_unique<TSqliteBackend>(params);
    case bkPostgres: return std::make_unique<TPostgresBackend>(params);
  }
  throw EDatabaseError(QStringLiteral("Unknown database kind %1").arg(int(params.Kind)));
}

// Each backend gets a fresh registry name, so two backends on the same database never share a Qt
// connection.
TSqlBackend::TSqlBackend(TSqlConnectParams params)
    : params_(std::move(params)), connectionName_(NextConnectionName()) {}

TSqlBackend::~TSqlBackend() {
  // Only the main connection is left here: a derived backend closes its own
  // connections in its destructor, which has already run.
  statements_.clear();
  // The cached queries are dropped first because removeDatabase expects no query still to use the
  // connection; database(name, false) fetches the handle without opening it.
  if (QSqlDatabase::contains(connectionName_)) {
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
  }
}

QSqlDatabase TSqlBackend::OpenConnection(const QString& name, bool readOnly) {
  // Checked first, so a missing driver gives a clear message rather than an invalid connection.
  if (!QSqlDatabase::isDriverAvailable(DriverName()))
    throw EDatabaseError(QStringLiteral("The database driver %1 is not installed").arg(DriverName()));
  QSqlDatabase db = QSqlDatabase::addDatabase(DriverName(), name);
  // The read-only option is appended after SetUp, so it adds to the options SetUp chose instead of
  // being overwritten by them.
  SetUp(db);
  if (readOnly)
    db.setConnectOptions(db.connectOptions() + QStringLiteral(";QSQLITE_OPEN_READONLY"));
  if (!db.open()) {
    const QString message = db.lastError().text();
    // The local handle is dropped before removeDatabase so that no copy still refers to the
    // connection being removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw ESqlError(QStringLiteral("Cannot open %1: %2").arg(DescribeTarget(), message), QString());
  }
  return db;
}

void TSqlBackend::Open() {
  // Opening a backend that is already open does nothing.
  if (open_) return;
  OpenConnection(connectionName_, false);
  // Marked open before AfterOpen, because Database() refuses a closed backend; if AfterOpen
  // throws, Close tears the connection down again.
  open_ = true;
  try {
    AfterOpen();
  } catch (...) {
    Close();
    throw;
  }
}

void TSqlBackend::Close() {
  statements_.clear();
  if (inTransaction_) AfterEnd();  // the database drops the transaction with the connection
  CloseExtra();
  if (QSqlDatabase::contains(connectionName_)) {
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
  }
  // The flags are reset even when no connection was registered, so Close can be called again.
  open_ = false;
  inTransaction_ = false;
}

QSqlDatabase TSqlBackend::Database() const {
  // Refuses a closed backend; with false as its second argument, database() hands back the
  // registered connection without opening it.
  if (!open_)
    throw EDatabaseError(QStringLiteral("The connection to %1 is not open").arg(DescribeTarget()));
  return QSqlDatabase::database(connectionName_, false);
}

// --- statements ---------------------------------------------------------------------------

// The PostgreSQL driver frames the server's text as "ERROR:  text\n(code)";
// the code travels apart, the severity says nothing here.
void TSqlBackend::RaiseSqlError(const QSqlError& e, const QString& sql) {
  QString message = e.databaseText().trimmed();
  const QString codeSuffix = QLatin1Char('(') + e.nativeErrorCode() + QLatin1Char(')');
  // Example: with code 42, the text "ERROR:  bad value (42)" loses "(42)", then "ERROR:", then its
  // spaces, leaving "bad value".
  if (!e.nativeErrorCode().isEmpty() && message.endsWith(codeSuffix)) message.chop(codeSuffix.size());
  if (message.startsWith(QLatin1String("ERROR:"))) message = message.mid(6);
  message = message.trimmed();
  // When the database gives no text, the driver's text is used, and failing that a message quoting
  // the statement.
  if (message.isEmpty()) message = e.driverText().trimmed();
  if (message.isEmpty()) message = QStringLiteral("The statement failed: %1").arg(sql);
  throw ESqlError(message, e.nativeErrorCode());
}

QSqlQuery TSqlBackend::PrepareOn(const QSqlDatabase& db, const QString& sql, bool forwardOnly) {
  QSqlQuery q(db);
  // Forward-only is set before prepare, since Qt needs it set before the query runs.
  q.setForwardOnly(forwardOnly);
  if (!q.prepare(sql)) RaiseSqlError(q.lastError(), sql);
  return q;
}

void TSqlBackend::Run(QSqlQuery& q, const QVariantList& params) {
  // Values are bound by position, matching the ? placeholders in order.
  for (qsizetype i = 0; i < params.size(); ++i) {
    // A typed null: some drivers format an untyped one badly.
    const QVariant& v = params[i];
    q.bindValue(int(i), VarIsBlank(v) ? QVariant(QMetaType(QMetaType::QString)) : v);
  }
  if (!q.exec()) RaiseSqlError(q.lastError(), q.lastQuery());
}

QSqlQuery TSqlBackend::OpenCursor(const QString& sql, const QVariantList& params) {
  QSqlQuery q = PrepareCursor(sql);
  Run(q, params);
  return q;
}

// Statements without parameters run unprepared: PostgreSQL cannot prepare
// transaction control or session settings.
QSqlQuery TSqlBackend::Exec(const QString& sql, const QVariantList& params) {
  QSqlQuery q(Database());
  q.setForwardOnly(true);
  if (params.isEmpty()) {
    if (!q.exec(sql)) RaiseSqlError(q.lastError(), sql);
    return q;
  }
  if (!q.prepare(sql)) RaiseSqlError(q.lastError(), sql);
  Run(q, params);
  return q;
}

std::shared_ptr<QSqlQuery> TSqlBackend::CachedStatement(const QString& sql) {
  // Keyed by the exact SQL text, so two texts that differ only in spacing are prepared separately.
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    // When the cache is full, all of it is dropped rather than one entry; a query a caller still
    // holds through its shared pointer lives on, detached from the cache.
    if (statements_.size() >= kMaxCachedStatements) statements_.clear();
    it = statements_.insert(sql, std::make_shared<QSqlQuery>(PrepareOn(Database(), sql, true)));
  }
  return *it;
}

int TSqlBackend::ExecChange(const QString& sql, const QVariantList& params) {
  // Without parameters the statement runs unprepared and is not cached.
  if (params.isEmpty()) return Exec(sql).numRowsAffected();
  QSqlQuery& q = *CachedStatement(sql);
  Run(q, params);
  // The count is read before finish(), which releases the result so that the cached statement can
  // run again.
  const int affected = q.numRowsAffected();
  q.finish();
  return affected;
}

std::shared_ptr<QSqlQuery> TSqlBackend::ExecKept(const QString& sql, const QVariantList& params) {
  // Returned still holding its result for the caller to read. Because it is the cached query,
  // running the same text again through the cache reruns this same object.
  std::shared_ptr<QSqlQuery> q = CachedStatement(sql);
  Run(*q, params);
  return q;
}

// Savepoints come and go with every row of a batch: prepared once where the
// database allows it.
void TSqlBackend::ExecControl(const QString& sql) {
  // PreparesControlStatements decides per database whether transaction statements may be prepared;
  // otherwise they run unprepared through Exec.
  if (!PreparesControlStatements()) {
    Exec(sql);
    return;
  }
  QSqlQuery& q = *CachedStatement(sql);
  Run(q, {});
  q.finish();
}

void TSqlBackend::CheckCursor(const QSqlQuery& q) {
  // A cursor that stops yielding rows may have stopped on an error; this raises the error instead
  // of treating it as the end.
  if (q.lastError().isValid()) RaiseSqlError(q.lastError(), q.lastQuery());
}

QList<TSqlTypeInfo> TSqlBackend::ResultTypes(const QString& sql, const QVariantList& params) {
  // The statement is actually run to obtain its record, and the types come from what the driver
  // reports for each column, not from declarations.
  QSqlQuery q = Exec(sql, params);
  const QSqlRecord rec = q.record();
  QList<TSqlTypeInfo> types;
  for (int i = 0; i < rec.count(); ++i) types.append(TypeOfMeta(rec.field(i)));
  return types;
}

// --- transactions ---------------------------------------------------------------------------

void TSqlBackend::BeginTransaction() {
  // Nested transactions are refused; savepoints serve inside one.
  if (inTransaction_) throw EDatabaseError(QStringLiteral("A transaction is already running"));
  // BeforeBegin and AfterEnd bracket each transaction: a failed BEGIN still calls AfterEnd so the
  // pair stays balanced, and inTransaction_ is set only once BEGIN has succeeded.
  BeforeBegin();
  try {
    ExecControl(BeginStatement());
  } catch (...) {
    AfterEnd();
    throw;
  }
  inTransaction_ = true;
}

// A failed COMMIT leaves the transaction open for a rollback.
void TSqlBackend::Commit() {
  if (!inTransaction_) throw EDatabaseError(QStringLiteral("No transaction to commit"));
  ExecControl(QStringLiteral("COMMIT"));
  // Cleared only after COMMIT has returned, and AfterEnd runs only then; a COMMIT that throws
  // skips both.
  inTransaction_ = false;
  AfterEnd();
}

void TSqlBackend::Rollback() {
  // Rolling back with no transaction does nothing, so cleanup paths may call it unconditionally.
  if (!inTransaction_) return;
  // The flag is cleared before ROLLBACK runs, so a failing ROLLBACK still leaves the backend
  // outside its transaction; AfterEnd runs on both paths.
  inTransaction_ = false;
  try {
    ExecControl(QStringLiteral("ROLLBACK"));
  } catch (...) {
    AfterEnd();
    throw;
  }
  AfterEnd();
}

void TSqlBackend::Savepoint(const QString& name) {
  // The name goes through the dialect's QuoteIdentifier; a fixed name keeps each savepoint text
  // identical, so ExecControl can cache it once.
  ExecControl(QStringLiteral("SAVEPOINT ") + QuoteIdentifier(name));
}

void TSqlBackend::ReleaseSavepoint(const QString& name) {
  ExecControl(QStringLiteral("RELEASE SAVEPOINT ") + QuoteIdentifier(name));
}

void TSqlBackend::RollbackToSavepoint(const QString& name) {
  ExecControl(QStringLiteral("ROLLBACK TO SAVEPOINT ") + QuoteIdentifier(name));
}

TSqlTransaction::~TSqlTransaction() {
  // A transaction neither committed nor rolled back explicitly is rolled back when it leaves
  // scope, as when an exception leaves the block.
  if (done_) return;
  try {
    backend_.Rollback();
  } catch (const Exception&) {
    // The connection is gone or broken; the database drops the transaction itself.
  }
}

void TSqlTransaction::Commit() {
  // done_ is set before committing, so the destructor never rolls back a second time after a
  // failed commit; the rollback is tried here instead.
  done_ = true;
  try {
    backend_.Commit();
  } catch (...) {
    // Errors from this rollback are swallowed so that the commit's own error is the one rethrown.
    try { backend_.Rollback(); } catch (const Exception&) {}
    throw;
  }
}

void TSqlTransaction::Rollback() {
  done_ = true;
  backend_.Rollback();
}

// --- dialect --------------------------------------------------------------------------------

QString TSqlBackend::CheckedIdentifierPart(const QString& part, const QString& whole) {
  // Example: "order_2" and "_x$" pass, while "2nd", "a-b" and "a b" are refused; the message
  // quotes the whole name the part came from.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
  if (!plain.match(part).hasMatch())
    throw EDatabaseError(QStringLiteral("\"%1\" is not a valid table or column name").arg(whole));
  return part;
}

QString TSqlBackend::LimitClause(int rows) const {
  // A count of zero or less means no limit: 50 gives " LIMIT 50" and 0 gives an empty text.
  return rows > 0 ? QStringLiteral(" LIMIT %1").arg(rows) : QString();
}

// --- values ----------------------------------------------------------------------------------

QVariant TSqlBackend::ToSql(const QVariant& v, TFieldType type) const {
  // A value already of the kind its column stores is bound as it is: the
  // conversions below would give it back unchanged (every row of a batch
  // passes here, most of them with such values).
  if (IsStoredForm(v, type)) return v;
  // An int bound for an integer column skips ToInteger, which would return it unchanged.
  if (v.typeId() == QMetaType::Int && (type == ftInteger || type == ftAutoInc)) return v;
  // Unassigned and null both become an invalid QVariant, which Run binds as a typed null.
  if (VarIsBlank(v)) return QVariant();
  // Arrays are refused before the switch, since no column type takes one.
  if (VarIsArray(v)) NotFit(v, QStringLiteral("a single value"));
  switch (type) {
    // Example: 40000 for ftSmallint is refused as outside -32768..32767, while 40000.0 for
    // ftInteger becomes 40000.
    case ftSmallint: return int(ToInteger(v, -32768, 32767));
    case ftWord: return int(ToInteger(v, 0, 65535));
    case ftInteger: case ftAutoInc:
      return int(ToInteger(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    case ftLargeint:
      return ToInteger(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case ftFloat: case ftCurrency: case ftBCD: return ToDouble(v);
    case ftBoolean: return ToBool(v);
    case ftDate: case ftTime: case ftDateTime: return ToDateText(v, type);
    case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic: case ftTypedBinary:
      // Text for a binary column is stored as its UTF-8 bytes.
      return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    default:
      // Any other type is bound as text.
      return v.typeId() == QMetaType::QString ? v : QVariant(VarToStr(v));
  }
}

QVariant TSqlBackend::FromSql(const QVariant& v, TFieldType type) const {
  // Both an invalid and a null driver value become Null().
  if (!v.isValid() || v.isNull()) return Null();
  // What the drivers give most cells as, already the value the field takes
  // (every cell of a fetch passes here).
  if (IsStoredForm(v, type)) return v;
  // A 64-bit integer for any int-sized kind is narrowed to int when it fits; ftSmallint and ftWord
  // are not held to their narrower ranges here. Outside the int range it goes on to ToInteger,
  // which raises the error.
  if (v.typeId() == QMetaType::LongLong &&
      (type == ftSmallint || type == ftWord || type == ftInteger || type == ftAutoInc)) {
    const qint64 n = Held<qlonglong>(v);
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return int(n);
  }
  switch (type) {
    case ftSmallint: case ftWord: case ftInteger: case ftAutoInc:
      return int(ToInteger(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    case ftLargeint:
      return ToInteger(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case ftFloat: case ftCurrency: case ftBCD: return ToDouble(v);
    case ftBoolean: return ToBool(v);
    case ftDate: case ftTime: case ftDateTime: return FromDateValue(v, type);
    case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic: case ftTypedBinary:
      return v.toByteArray();
    // An unknown type keeps the driver's value as it came.
    case ftUnknown: return v;
    default: return v.toString();
  }
}

// Expects each row of the query to give, in order, the column name, its declared type, a not-null
// flag and a key position; the declared type is mapped through FieldTypeOfDeclared.
QList<TSqlColumn> TSqlBackend::ColumnsOf(QSqlQuery& q, const QString& table) const {
  QList<TSqlColumn> columns;
  while (q.next()) {
    TSqlColumn c;
    c.Name = q.value(0).toString();
    c.DeclaredType = q.value(1).toString();
    c.Type = FieldTypeOfDeclared(c.DeclaredType);
    c.NotNull = q.value(2).toBool();
    c.KeyPosition = q.value(3).toInt();
    columns.append(c);
  }
  // Checked after the loop, so a read error is not taken for the end of the list.
  CheckCursor(q);
  // A query that yields no columns is taken to mean the table does not exist.
  if (columns.isEmpty())
    throw EDatabaseError(QStringLiteral("The table %1 does not exist in %2").arg(table, DescribeTarget()));
  return columns;
}

}  // namespace vantor
