// The validator's and counter's server side.
#include "appserver/NexsrvService.h"

#include "appserver/BaseLimitedCalls.h"
#include "appserver/Catalogue.h"
#include "appserver/Procedures.h"
#include "appserver/ServerArgs.h"
#include "appserver/SqlText.h"
#include "appserver/ServerValues.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// Registered when the library loads; each creation by ProgId builds a fresh instance with its own
// database pool and properties.
const TOleClassRegistrar registrar(TNexsrvService::ProgId(),
                                   [] { return TDispatchRef(new TNexsrvService); });

}  // namespace

QString TNexsrvService::ProgId() { return QStringLiteral("Nexsrv01S.Service"); }

TNexsrvService::TNexsrvService() { RegisterMembers(); }

void TNexsrvService::RegisterMembers() {
  // Shared by CheckValue and QueryData. Both need five arguments, read the parameters from a[3] as
  // they stand, and write the answer into the by-reference a[4]. The call's own result is only
  // whether anything was found.
  const auto check = [this](QVariantList& a, bool rows) {
    TServerArgs args(a, rows ? "QueryData" : "CheckValue", 5);
    QVariant result;
    const bool found = rows ? QueryData(args.Text(0), args.Text(1), args.Text(2), a[3], result)
                            : CheckValue(args.Text(0), args.Text(1), args.Text(2), a[3], result);
    a[4] = result;
    return QVariant(found);
  };
  Method(QStringLiteral("CheckValue"), [check](QVariantList& a) { return check(a, false); });
  Method(QStringLiteral("QueryData"), [check](QVariantList& a) { return check(a, true); });
  // Needs seven arguments. The key values come from a[2], the database from a[5], and the new
  // number is written into a[6]; a[3] and a[4] are not read here.
  Method(QStringLiteral("QueryMaxSeq"), [this](QVariantList& a) {
    TServerArgs args(a, "QueryMaxSeq", 7);
    QString number;
    const bool ok = QueryMaxSeq(args.Text(0), args.Text(1), a[2], args.Text(5), number);
    a[6] = number;
    return QVariant(ok);
  });
  Method(QStringLiteral("GetSysInfo"), [this](QVariantList& a) {
    TServerArgs args(a, "GetSysInfo", 1);
    return GetSysInfo(args.Text(0), args.OptionalText(1));
  });
  Method(QStringLiteral("GETCOUNTER"), [this](QVariantList& a) {
    TServerArgs args(a, "GETCOUNTER", 2);
    // The context is optional; a.value(2) yields an invalid QVariant when the client sent only two
    // arguments.
    return GetCounter(args.Text(0), a[1], a.value(2));
  });
  Method(QStringLiteral("GetMessage"), [this](QVariantList& a) {
    TServerArgs args(a, "GetMessage", 2);
    return QVariant(
        GetMessage(args.Text(0), args.Text(1), args.OptionalText(2), args.OptionalText(3)));
  });
  // ProductID and BaseLimited are stored as given; the three login texts below are trimmed.
  Property(
      QStringLiteral("ProductID"), [this] { return productId_; },
      [this](const QVariant& v) { productId_ = v; });
  Property(
      QStringLiteral("BaseLimited"), [this] { return baseLimited_; },
      [this](const QVariant& v) { baseLimited_ = v; });
  Property(
      QStringLiteral("DatabaseName"), [this] { return QVariant(database_); },
      [this](const QVariant& v) { database_ = VarToStr(v).trimmed(); });
  Property(
      QStringLiteral("CompanyID"), [this] { return QVariant(company_); },
      [this](const QVariant& v) { company_ = VarToStr(v).trimmed(); });
  Property(
      QStringLiteral("UserID"), [this] { return QVariant(user_); },
      [this](const QVariant& v) { user_ = VarToStr(v).trimmed(); });
}

// A database named in the call wins over database_. A remote caller falls back to its login's
// database and is checked against its login company. Whatever name is used is remembered, so later
// calls that name none go to the same database.
TCompanyDb& TNexsrvService::Db(const QString& database) {
  QString name = database.trimmed().isEmpty() ? database_ : database.trimmed();
  // A remote client reaches the database of its login only.
  if (const TSessionIdentity* caller = RemoteCaller()) {
    if (name.isEmpty()) name = caller->Database;
    CheckRemoteCaller(QStringLiteral("Nexsrv01S.Service"), QString(), caller->Company, name);
  }
  if (name.isEmpty())
    throw EDatabaseError(
        QStringLiteral("No company database was named: set DatabaseName or pass the database"));
  TCompanyDb& db = pool_.Get(name);
  // Remembered only after the pool opened it, so a failed open leaves the previous database in
  // place.
  database_ = name;
  return db;
}

TBaseLimits TNexsrvService::LimitsOn(TCompanyDb& db, const QString& table) const {
  return CallLimits(db, CallLoginOf(user_, company_, baseLimited_), table);
}

// The result is cleared before the permission check, so both a refused check and an empty answer
// give false with an empty result.
bool TNexsrvService::CheckValue(const QString& table, const QString& kind, const QString& database,
                                const QVariant& params, QVariant& result) {
  TCompanyDb& db = Db(database);
  TCatalogue catalogue(db);
  const TCheckDef check = catalogue.Check(table, kind);
  const QVariantList values = CatalogueParams(params, QStringLiteral("CheckValue"));
  result = QVariant();
  // The base-data limits of the checked table are applied before the check query runs, so values
  // outside the user's ranges count as not found.
  if (!CheckPermitted(db, LimitsOn(db, check.Table), values)) return false;
  const QList<QVariantList> rows = catalogue.RunCheck(check, values);
  // Only the first row's columns are returned, while QueryData below returns every row.
  if (!rows.isEmpty()) result = QVariant(rows.first());
  return !rows.isEmpty();
}

bool TNexsrvService::QueryData(const QString& table, const QString& kind, const QString& database,
                               const QVariant& params, QVariant& result) {
  TCompanyDb& db = Db(database);
  TCatalogue catalogue(db);
  const TCheckDef check = catalogue.Check(table, kind);
  const QVariantList values = CatalogueParams(params, QStringLiteral("QueryData"));
  result = QVariant();
  if (!CheckPermitted(db, LimitsOn(db, check.Table), values)) return false;
  const QList<QVariantList> rows = catalogue.RunCheck(check, values);
  if (!rows.isEmpty()) result = QVariant(RowsToVariant(rows));
  return !rows.isEmpty();
}

// The next value of the last field of the list among the rows whose
// earlier fields equal the values given: the highest one plus one, in the
// same width; "1" padded to the column's width when there is none.
bool TNexsrvService::QueryMaxSeq(const QString& table, const QString& fields,
                                 const QVariant& values, const QString& database, QString& number) {
  // Every field named but the last must equal the matching given value; the last field is the one
  // counted. For example, with "TYPE,NO" and the values [A], the call looks for MAX(NO) among the
  // rows where TYPE = A.
  TCompanyDb& db = Db(database);
  const QStringList names = fields.split(QLatin1Char(','), Qt::SkipEmptyParts);
  // The table name is spliced into the SQL, so it must be a plain identifier. The field names
  // spliced in come from the table's own column list, not from the request.
  if (!IsPlainIdentifier(table.trimmed()) || names.isEmpty())
    throw EDatabaseError(
        QStringLiteral("QueryMaxSeq: \"%1\" / \"%2\" is not a table and its key fields")
            .arg(table, fields));
  const QList<TSqlColumn> columns = db.Backend().TableColumns(table.trimmed());
  const QVariantList given = CatalogueParams(values, QStringLiteral("QueryMaxSeq"));
  QStringList where;
  QVariantList bound;
  int width = 0;
  for (int i = 0; i < names.size(); ++i) {
    const QString n = names[i].trimmed();
    // Fields are matched without regard to case; the schema's spelling is then used in the SQL.
    const auto col = std::find_if(columns.begin(), columns.end(), [&n](const TSqlColumn& c) {
      return c.Name.compare(n, Qt::CaseInsensitive) == 0;
    });
    if (col == columns.end())
      throw EDatabaseError(
          QStringLiteral("QueryMaxSeq: the table %1 has no field %2").arg(table, n));
    // The last field only supplies its column width and adds no condition.
    if (i + 1 == names.size()) {
      width = col->Type.Size;
      break;
    }
    where.append(QStringLiteral("%1 = ?%2").arg(col->Name).arg(i + 1));
    // A missing value is bound as an empty string rather than NULL.
    bound.append(given.value(i, QStringLiteral("")));
  }
  const QString last = names.last().trimmed();
  const QString sql =
      QStringLiteral("SELECT MAX(%1) FROM %2%3")
          .arg(last, table.trimmed(),
               where.isEmpty() ? QString()
                               : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
  const QList<QVariantList> found = db.SelectOnce(sql, bound);
  // An empty set gives a blank MAX, which counts as 0 below.
  const QString highest = found.isEmpty() ? QString() : VarToStr(found.first().value(0)).trimmed();
  bool numeric = false;
  const qint64 n = highest.isEmpty() ? 0 : highest.toLongLong(&numeric);
  // A highest value that is not a whole number answers false and leaves number as it was.
  if (!highest.isEmpty() && !numeric) return false;
  // The number is as wide as the current highest, or at least the column width capped at 4 (4 when
  // the width is unknown). For example, "0042" gives "0043"; no rows with width 10 gives "0001";
  // width 3 gives "001"; "9999" gives "10000", since padding never cuts.
  const int digits = qMax(int(highest.size()), width > 0 ? qMin(width, 4) : 4);
  number = QString::number(n + 1).rightJustified(digits, QLatin1Char('0'));
  return true;
}

QVariant TNexsrvService::GetSysInfo(const QString& company, const QString& database) {
  // Only in process, with no database named anywhere, the company text is used as the database
  // name.
  TCompanyDb& db =
      Db(database.isEmpty() && database_.isEmpty() && !RemoteCaller() ? company : database);
  CheckRemoteCaller(QStringLiteral("GetSysInfo"), QString(), company, db.Name());
  // Global parameters (empty SP001) that the company does not override, plus the company's own,
  // ordered by name. With an empty company only the global rows are returned.
  const QList<QVariantList> rows = db.Select(
      QStringLiteral(
          "SELECT SP002, SP003 FROM ADMSP WHERE SP001 = '' AND SP002 NOT IN "
          "(SELECT SP002 FROM ADMSP WHERE SP001 = ?1 AND ?1 <> '') "
          "UNION ALL SELECT SP002, SP003 FROM ADMSP WHERE SP001 = ?1 AND ?1 <> '' ORDER BY 1"),
      {company.trimmed()});
  if (rows.isEmpty()) return QVariant();
  // A 2 x n matrix: column i holds the name at [0, i] and the value at [1, i].
  TVarMatrix m(0, 1, 0, int(rows.size()) - 1);
  for (int i = 0; i < rows.size(); ++i) {
    m.Set(0, i, rows[i][0]);
    m.Set(1, i, rows[i][1]);
  }
  return QVariant::fromValue(m);
}

QVariant TNexsrvService::GetCounter(const QString& name, const QVariant& params,
                                    const QVariant& context) {
  // The company comes from the CompanyID property unless context[0] is a non-empty text. The
  // database comes from context[1] when it is present.
  QString company = company_, database;
  if (VarIsArray(context)) {
    const QVariantList c = context.toList();
    if (!c.isEmpty() && !VarToStr(c[0]).isEmpty()) company = VarToStr(c[0]).trimmed();
    if (c.size() > 1) database = VarToStr(c[1]).trimmed();
  }
  if (const TSessionIdentity* caller = RemoteCaller()) {
    // A remote caller without a company falls back to its login company and must be allowed that
    // company in the chosen database.
    if (company.isEmpty()) company = caller->Company;
    CheckRemoteCaller(QStringLiteral("GETCOUNTER"), QString(), company, Db(database).Name());
  }
  TProcedures procedures(Db(database), company);
  return procedures.Run(name.trimmed(), params);
}

QString TNexsrvService::GetMessage(const QString& kind, const QString& code,
                                   const QString& language, const QString& database) {
  // Kind "T", in any case and with spaces trimmed, reads the "E" texts; any other kind is passed
  // on untrimmed.
  const QString k = kind.trimmed().toUpper() == QLatin1String("T") ? QStringLiteral("E") : kind;
  const QString text = Db(database).MessageText(k, code, MessageLanguageOf(language));
  // When there is no text, the answer is "(kind/code)" so the caller still gets something to show.
  return text.isEmpty() ? QStringLiteral("(%1/%2)").arg(kind.trimmed(), code.trimmed()) : text;
}

}  // namespace vantor
