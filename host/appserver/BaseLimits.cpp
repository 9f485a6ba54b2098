// Base-data limits from ADMBK and ADMBL.
#include "appserver/BaseLimits.h"

#include "appserver/CompanyDb.h"
#include "appserver/SqlText.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// "?, ?, ?" for n values; numbered "?4, ?5, ?6" from first on when first > 0.
QString Marks(qsizetype n, int first = 0) {
  QStringList marks;
  for (qsizetype i = 0; i < n; ++i)
    marks.append(first > 0 ? QStringLiteral("?%1").arg(first + i) : QStringLiteral("?"));
  return marks.join(QStringLiteral(", "));
}

// The test that a code lies in one of the holders' ranges; first as Marks.
QString RangeTest(const QString& code, qsizetype holders, bool postgres, int first) {
  const auto mark = [first](int i) {
    return first > 0 ? QStringLiteral("?%1").arg(first + i) : QStringLiteral("?");
  };
  return QStringLiteral("EXISTS (SELECT 1 FROM ADMBL WHERE BL001 = %1 AND BL003 = %2 AND "
                        "BL002 IN (%3) AND %4 BETWEEN BL004 AND BL005)")
      .arg(mark(0), mark(1), Marks(holders, first > 0 ? first + 2 : 0),
           code + (postgres ? QStringLiteral(" COLLATE \"C\"") : QString()));
}

bool HasRanges(TCompanyDb& db, const QString& company, const QString& holder,
               const QString& base) {
  return !VarIsBlank(db.SelectValue(
      QStringLiteral(
          "SELECT 1 FROM ADMBL WHERE BL001 = ?1 AND BL002 = ?2 AND BL003 = ?3 LIMIT 1"),
      {company, holder, base}));
}

// Whose ranges limit the user on a base table; empty: nobody's, so the
// user sees every code.
QStringList HoldersOf(TCompanyDb& db, const QString& company, const QString& user,
                      const QStringList& groups, const QString& base) {
  if (HasRanges(db, company, user, base)) return {user};
  if (groups.isEmpty()) return {};
  for (const QString& g : groups)
    if (!HasRanges(db, company, g, base)) return {};
  return groups;
}

}  // namespace

TBaseLimits TBaseLimits::Load(TCompanyDb& db, const QString& company, const QString& table,
                              const QString& user, const QStringList& groups) {
  TBaseLimits l;
  l.company_ = company;
  l.table_ = table;
  const QList<QVariantList> rules = db.Select(
      QStringLiteral(
          "SELECT BK002, BK003, BK004 FROM ADMBK WHERE UPPER(BK001) = UPPER(?1) ORDER BY BK002"),
      {table});
  for (const QVariantList& r : rules) {
    TBaseLimit limit{VarToStr(r[0]).trimmed(), VarToStr(r[1]).trimmed(), VarToStr(r[2]).trimmed(),
                     {}};
    // The column becomes part of every query of the table.
    if (!IsPlainIdentifier(limit.Column))
      throw EDatabaseError(
          QStringLiteral("The base-data rule of table %1 names \"%2\", which is no column name")
              .arg(table, limit.Column));
    limit.Holders = HoldersOf(db, company, user, groups, limit.BaseTable);
    if (!limit.Holders.isEmpty()) l.limits_.append(limit);
  }
  return l;
}

TBaseLimits TBaseLimits::OfBaseTable(TCompanyDb& db, const QString& company,
                                     const QString& base, const QString& user,
                                     const QStringList& groups) {
  TBaseLimits l;
  l.company_ = company;
  l.table_ = base.trimmed().toUpper();
  const QStringList holders = HoldersOf(db, company, user, groups, l.table_);
  if (!holders.isEmpty()) l.limits_.append(TBaseLimit{QString(), l.table_, l.table_, holders});
  return l;
}

// A NULL code lies in no range, so a row without one is not sent. PostgreSQL
// compares by character codes, as SQLite does, whatever the database's
// collation: codes such as "A-1" and "A1" must sort alike on both.
QString TBaseLimits::Condition(const QString& alias, bool postgres,
                               QVariantList& params) const {
  QStringList parts;
  for (const TBaseLimit& l : limits_) {
    parts.append(RangeTest(alias + QLatin1Char('.') + l.Column, l.Holders.size(), postgres, 0));
    params << company_ << l.BaseTable;
    for (const QString& h : l.Holders)
      params << h;
  }
  return parts.join(QStringLiteral(" AND "));
}

QString TBaseLimits::CodeCondition(const TBaseLimit& limit, const QString& code, bool postgres,
                                   int first, QVariantList& params) const {
  params << company_ << limit.BaseTable;
  for (const QString& h : limit.Holders)
    params << h;
  return RangeTest(code, limit.Holders.size(), postgres, qMax(first, 1));
}

// Compared here rather than in SQL, so that both backends order codes by
// their characters alike without a collation on a bound value.
bool TBaseLimits::Permits(TCompanyDb& db, const TBaseLimit& limit, const QString& code) const {
  if (limit.Holders.isEmpty()) return true;
  const QList<QVariantList> ranges = db.Select(
      QStringLiteral("SELECT BL004, BL005 FROM ADMBL WHERE BL001 = ? AND BL003 = ? AND BL002 IN "
                     "(%1)")
          .arg(Marks(limit.Holders.size())),
      QVariantList{company_, limit.BaseTable} + [&] {
        QVariantList h;
        for (const QString& s : limit.Holders)
          h.append(s);
        return h;
      }());
  for (const QVariantList& r : ranges)
    if (VarToStr(r[0]) <= code && code <= VarToStr(r[1])) return true;
  return false;
}

}  // namespace vantor
