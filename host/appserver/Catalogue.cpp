// Catalogue rows to queries.
#include "appserver/Catalogue.h"

#include <algorithm>

#include "appserver/CompanyDb.h"
#include "appserver/SqlText.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

QStringList SplitList(const QVariant& v) {
  QStringList out;
  for (const QString& s : VarToStr(v).split(QLatin1Char(','), Qt::SkipEmptyParts))
    out.append(s.trimmed());
  return out;
}

QString Norm(const QString& s) { return s.trimmed().toUpper(); }

}  // namespace

QVariantList CatalogueParams(const QVariant& params, const QString& call) {
  QVariantList in;
  if (VarIsMatrix(params))
    in = VarToMatrix(params).Cells();
  else if (VarIsArray(params))
    in = params.toList();
  else if (!VarIsBlank(params))
    in.append(params);
  QVariantList out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    const QVariant& v = in[i];
    if (VarIsArray(v) || VarIsDispatch(v))
      throw EDatabaseError(
          QStringLiteral("%1: parameter %2 must be a single value, not an array or object")
              .arg(call)
              .arg(i));
    // A null text would bind as NULL, and an empty field's text then matches nothing.
    const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
    out.append(VarIsBlank(v) || nullText ? QVariant(QStringLiteral("")) : v);
  }
  return out;
}

// Read at every call, through the connection's prepared statement: a row an
// administrator edits counts from the next call on, and the read costs a key
// lookup.
QList<QVariantList> TCatalogue::Row(const QString& sql, const QVariantList& params) {
  return db_.Select(sql, params);
}

TCheckDef TCatalogue::Check(const QString& table, const QString& kind) {
  const QList<QVariantList> rows =
      Row(QStringLiteral("SELECT CK001, CK002, CK003, CK004, CK005, CK006 FROM ADMCK WHERE CK001 = "
                         "?1 AND CK002 = ?2"),
          {Norm(table), kind.trimmed()});
  if (rows.isEmpty())
    throw EDatabaseError(
        QStringLiteral("The server has no check of kind \"%1\" on table \"%2\"").arg(kind, table));
  const QVariantList& r = rows.first();
  return {VarToStr(r[0]), VarToStr(r[1]),  VarToStr(r[2]),
          VarToStr(r[4]), SplitList(r[3]), r[5].toInt()};
}

QList<QVariantList> TCatalogue::RunCheck(const TCheckDef& check, const QVariantList& params) {
  const QString what = QStringLiteral("the check %1/%2").arg(check.Table, check.Kind);
  return db_.Select(check.Query, Bind(check.Query, params, check.ParamCount, what));
}

TLookupDef TCatalogue::Lookup(const QString& table, const QString& kind) {
  const QList<QVariantList> rows = Row(
      QStringLiteral(
          "SELECT LW001, LW002, LW003, LW004, LW005, LW006, LW007, LW008, LW009, LW010 FROM ADMLW "
          "WHERE LW001 = ?1 AND LW002 = ?2"),
      {Norm(table), kind.trimmed()});
  if (rows.isEmpty())
    throw EDatabaseError(
        QStringLiteral("The server has no lookup of kind \"%1\" on table \"%2\"").arg(kind, table));
  const QVariantList& r = rows.first();
  TLookupDef d;
  d.Table = VarToStr(r[0]);
  d.Kind = VarToStr(r[1]);
  d.Query = VarToStr(r[2]);
  d.Columns = SplitList(r[3]);
  d.Captions = SplitList(r[4]);
  d.CaptionsTraditional = SplitList(r[5]);
  d.CaptionsEnglish = SplitList(r[6]);
  d.KeyColumns = SplitList(r[7]);
  d.ParamCount = r[8].toInt();
  d.Title = VarToStr(r[9]);
  return d;
}

QList<QVariantList> TCatalogue::RunLookup(const TLookupDef& lookup, const QVariantList& params) {
  const QString what = QStringLiteral("the lookup %1/%2").arg(lookup.Table, lookup.Kind);
  // The catalogue's lookup queries end with their ORDER BY; the limit follows it.
  return db_.Select(QStringLiteral("%1 LIMIT %2").arg(lookup.Query.trimmed()).arg(MaxLookupRows),
                    Bind(lookup.Query, params, lookup.ParamCount, what));
}

QList<QVariantList> TCatalogue::RunLookup(const TLookupDef& lookup, const QVariantList& params,
                                         const QString& filter) {
  const QString needle = filter.trimmed();
  if (needle.isEmpty()) return RunLookup(lookup, params);
  const QString what = QStringLiteral("the lookup %1/%2").arg(lookup.Table, lookup.Kind);
  const QVariantList bound = Bind(lookup.Query, params, lookup.ParamCount, what);
  // The catalogue's queries are any SELECT, so their columns cannot be named
  // in a WHERE around them; the rows are read a page at a time instead.
  constexpr int kPage = 1000;
  QList<QVariantList> found;
  for (qsizetype offset = 0;; offset += kPage) {
    const QList<QVariantList> page = db_.Select(
        QStringLiteral("%1 LIMIT %2 OFFSET %3").arg(lookup.Query.trimmed()).arg(kPage).arg(offset),
        bound);
    for (const QVariantList& row : page) {
      const bool hit = std::any_of(row.begin(), row.end(), [&](const QVariant& v) {
        return VarToStr(v).contains(needle, Qt::CaseInsensitive);
      });
      if (hit) found.append(row);
      if (found.size() >= MaxLookupRows) return found;
    }
    if (page.size() < kPage) return found;
  }
}

TLookupDef TCatalogue::Narrowed(
    const TLookupDef& lookup, QVariantList& params,
    const std::function<QString(int first, QVariantList& values)>& condition) {
  const QString what = QStringLiteral("the lookup %1/%2").arg(lookup.Table, lookup.Kind);
  QVariantList values = Bind(lookup.Query, params, lookup.ParamCount, what);
  const QString test = condition(int(values.size()) + 1, values);
  TLookupDef d = lookup;
  // A FROM subquery keeps its ORDER BY for a plain filter on both backends,
  // and the LIMIT of RunLookup still follows the whole.
  d.Query = QStringLiteral("SELECT * FROM (%1) BLQ WHERE %2").arg(lookup.Query.trimmed(), test);
  d.ParamCount = int(values.size());
  params = values;
  return d;
}

TProcedureDef TCatalogue::Procedure(const QString& name) {
  const QList<QVariantList> rows =
      Row(QStringLiteral("SELECT PR001, PR002, PR003 FROM ADMPR WHERE PR001 = ?1"), {Norm(name)});
  if (rows.isEmpty())
    throw EDatabaseError(QStringLiteral("The server has no procedure named \"%1\"").arg(name));
  return {VarToStr(rows[0][0]), VarToStr(rows[0][1]), VarToStr(rows[0][2])};
}

// Binds exactly what the query asks for: a caller may send more values than
// a query uses (the program row check sends the database name too).
QVariantList TCatalogue::Bind(const QString& query, const QVariantList& params, int needed,
                              const QString& what) {
  if (params.size() < needed)
    throw EDatabaseError(QStringLiteral("%1 needs %2 parameter(s), got %3")
                             .arg(what)
                             .arg(needed)
                             .arg(params.size()));
  const int used = db_.Plan(query).Count;
  QVariantList bound = params.mid(0, used);
  while (bound.size() < used)
    bound.append(QStringLiteral(""));
  return bound;
}

}  // namespace vantor
