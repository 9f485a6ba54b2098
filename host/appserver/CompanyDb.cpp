// Company database access shared by the server objects.
#include "appserver/CompanyDb.h"

#include <QSqlError>
#include <QSqlQuery>

#include "appserver/AppDatabase.h"
#include "appserver/SqlGuard.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

TCompanyDb::TCompanyDb(QString database, std::unique_ptr<TSqlBackend> backend)
    : name_(std::move(database)), backend_(std::move(backend)) {
  // Refusing a null backend here lets every other member dereference backend_ without checking it.
  if (!backend_)
    throw EDatabaseError(QStringLiteral("No connection for the database %1").arg(name_));
}

TCompanyDb::~TCompanyDb() { statements_.clear(); }

// Built on the first call and kept for the connection's life, so a table created after that call
// has no text columns in the context. Text columns are collected by upper-case column name only,
// without their table.
const TDialectContext& TCompanyDb::Dialect() {
  if (dialect_) return *dialect_;
  auto d = std::make_unique<TDialectContext>();
  d->Database = name_;
  d->Postgres = backend_->Kind() == bkPostgres;
  QSqlQuery tables =
      backend_->Exec(backend_->Kind() == bkSqlite
                         ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                         : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                          "WHERE table_schema = current_schema()"));
  // All table names are read before any column lookup runs on the same backend.
  QStringList names;
  while (tables.next())
    names.append(tables.value(0).toString());
  for (const QString& t : names)
    for (const TSqlColumn& c : backend_->TableColumns(t))
      if (c.Type.DataType == ftString || c.Type.DataType == ftMemo ||
          c.Type.DataType == ftFixedChar || c.Type.DataType == ftWideString)
        d->TextColumns.insert(c.Name.toUpper());
  dialect_ = std::move(d);
  return *dialect_;
}

QList<QVariantList> TCompanyDb::ClientSelect(const QString& sql) {
  // The rewritten text is run through SelectOnce, so it is guarded but never kept as a prepared
  // statement. A text that rewrites to nothing is refused.
  const QString rewritten = RewriteClientSql(sql, Dialect());
  if (rewritten.isEmpty())
    throw EDatabaseError(QStringLiteral("An empty query was sent to the server"));
  return SelectOnce(rewritten);
}

// A bound on what one connection keeps; the server's own SQL is a few dozen
// texts.
constexpr int kMaxKeptStatements = 256;

// Plans are keyed by the text exactly as written. When 256 are held, the whole cache is cleared
// rather than one plan evicted. A later insert or clear can invalidate the returned reference, so
// a caller keeping it must copy it, as Select does.
const TPlaceholderPlan& TCompanyDb::Plan(const QString& sql) {
  auto it = plans_.constFind(sql);
  if (it == plans_.constEnd()) {
    if (plans_.size() >= kMaxKeptStatements) plans_.clear();
    it = plans_.insert(sql, PlanPlaceholders(sql));
  }
  return *it;
}

QList<QVariantList> TCompanyDb::Select(const QString& sql, const QVariantList& params) {
  const TPlaceholderPlan plan = Plan(sql);
  const QVariantList bound = BindPlaceholders(plan, params);
  const QString& positional = plan.Positional;
  QList<QVariantList> rows;
  if (backend_->Kind() != bkSqlite) CheckPgClientSql(positional);
  // The guard stays on while the statement runs: SQLite prepares it again
  // when the schema changed, and the guard judges it again then.
  TReadGuard guard(*backend_);
  // On SQLite the statement is kept on the connection's own handle: the
  // driver's cache of every row and its conversions cost more than the read.
  try {
    // When ReadKept answers the rows, the Qt statement cache below is not used at all.
    if (ReadKept(*backend_, positional, bound, rows)) return rows;
  } catch (const EDatabaseError&) {
    RethrowGuarded(positional);
  }
  // The same cap applies here: with 256 kept texts, a new text clears them all and is then
  // prepared alone.
  if (!statements_.contains(positional) && statements_.size() >= kMaxKeptStatements)
    statements_.clear();
  // For a new text, operator[] inserts a null pointer, which is prepared just below.
  std::shared_ptr<QSqlQuery>& q = statements_[positional];
  try {
    if (!q) {
      auto prepared = std::make_shared<QSqlQuery>(backend_->Database());
      prepared->setForwardOnly(true);
      if (!prepared->prepare(positional))
        throw ESqlError(prepared->lastError().text(), prepared->lastError().nativeErrorCode());
      q = prepared;
    }
    backend_->Run(*q, bound);
    rows = ReadRows(*q);
  } catch (const EDatabaseError&) {
    // Dropping the entry means the next call prepares a fresh statement, and no null entry from
    // the insert above is left behind.
    statements_.remove(positional);
    RethrowGuarded(positional);
  }
  q->finish();  // an open statement would pin this connection's snapshot
  return rows;
}

QList<QVariantList> TCompanyDb::SelectOnce(const QString& sql, const QVariantList& params) {
  return GuardedSelect(*backend_, sql, params);
}

QVariant TCompanyDb::SelectValue(const QString& sql, const QVariantList& params) {
  const QList<QVariantList> rows = Select(sql, params);
  // The first column of the first row; no rows or no columns give an invalid QVariant.
  return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

QString TCompanyDb::SysParam(const QString& company, const QString& name) {
  // The name is matched regardless of case. Descending order puts the company's own row before the
  // row with the empty company code, and LIMIT 1 keeps only that first row.
  return VarToStr(SelectValue(
      QStringLiteral(
          "SELECT SP003 FROM ADMSP WHERE UPPER(SP002) = UPPER(?1) AND (SP001 = ?2 OR SP001 = '') "
          "ORDER BY SP001 DESC LIMIT 1"),
      {name, company}));
}

QString TCompanyDb::MessageText(const QString& kind, const QString& code,
                                TMessageLanguage language) {
  // Any language other than Traditional or English reads the Simplified column.
  const char* column = language == mlTraditional ? "MG004"
                       : language == mlEnglish   ? "MG005"
                                                 : "MG003";
  return VarToStr(SelectValue(QStringLiteral("SELECT %1 FROM ADMMG WHERE MG001 = ?1 AND MG002 = ?2")
                                  .arg(QLatin1String(column)),
                              {kind.trimmed().toUpper(), code.trimmed()}));
}

QString TCompanyDb::ServerMessage(const QString& code, const QStringList& args) {
  QString text = MessageText(QStringLiteral("S"), code);
  // For an unknown code with args ["x"], the text becomes "(CODE) x", so the first argument still
  // shows.
  if (text.isEmpty()) text = QStringLiteral("(%1) %s").arg(code);
  // Each argument fills the leftmost "%s" still present; once none is left, the remaining
  // arguments are dropped.
  for (const QString& a : args) {
    const int at = text.indexOf(QLatin1String("%s"));
    if (at < 0) break;
    text.replace(at, 2, a);
  }
  return text;
}

TCompanyDb& TCompanyDbPool::Get(const QString& database) {
  // Trimmed upper-case keys make "abc " and "ABC" one entry. The database is opened under the
  // trimmed name as given. The object lives on the heap, so the returned reference outlives
  // rehashing until Clear.
  const QString key = database.trimmed().toUpper();
  auto it = dbs_.find(key);
  if (it == dbs_.end())
    it = dbs_.insert(key, std::make_shared<TCompanyDb>(database.trimmed(),
                                                       TAppDatabase::Open(database.trimmed())));
  return *it.value();
}

void TCompanyDbPool::Adopt(const QString& database, std::unique_ptr<TSqlBackend> backend) {
  // This replaces any database already held under the same name.
  dbs_.insert(database.trimmed().toUpper(),
              std::make_shared<TCompanyDb>(database.trimmed(), std::move(backend)));
}

TMessageLanguage MessageLanguageOf(const QString& text) {
  // CHT, 950 or BIG5 give Traditional; ENG, 437 or EN give English; anything else, including CHS,
  // 936 and empty, gives Simplified.
  const QString t = text.trimmed().toUpper();
  if (t == QLatin1String("CHT") || t == QLatin1String("950") || t == QLatin1String("BIG5"))
    return mlTraditional;
  if (t == QLatin1String("ENG") || t == QLatin1String("437") || t == QLatin1String("EN"))
    return mlEnglish;
  return mlSimplified;
}

}  // namespace vantor
