// The base-data limits of a login on one table: which rows of the table the
// user may see, judged by the codes of base data (suppliers, items, ...)
// that the rows name. The rules are rows of the company database: ADMBK
// says which column of a table holds codes of which base table, ADMBL which
// ranges of codes a user or group of a company may see. A user's own ranges
// for a base table replace the groups'; without own ranges the user sees
// the union of the groups' ranges, and nothing is limited when one of the
// user's groups has no ranges for that base table at all.
//
// The limits are read once at login. The ranges themselves are read where
// they are used (the providers' queries and the apply check), so an edited
// range takes effect at the next query; a new or dropped holder (the user
// or group whose ranges count) at the next login.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vantor {

class TCompanyDb;

struct TBaseLimit {
  QString Column;     // of the limited table
  QString BaseTable;  // whose codes the column holds
  QString Caption;    // the base data's name in messages
  QStringList Holders;  // the user, or the user's groups, whose ranges count
};

class TBaseLimits {
public:
  // Raises EDatabaseError when a rule names no plain column.
  static TBaseLimits Load(TCompanyDb& db, const QString& company, const QString& table,
                          const QString& user, const QStringList& groups);
  // The user's limit on the codes of a base table itself, wherever they are
  // looked up or checked: one limit, without a column (callers name the
  // code), or none when the user sees every code of it.
  static TBaseLimits OfBaseTable(TCompanyDb& db, const QString& company, const QString& base,
                                 const QString& user, const QStringList& groups);

  bool Any() const { return !limits_.isEmpty(); }
  const QList<TBaseLimit>& Limits() const { return limits_; }
  const QString& Table() const { return table_; }

  // The condition that keeps the rows the user may see, over the table as
  // alias names it, with "?" placeholders whose values are appended to
  // params; empty when nothing is limited.
  QString Condition(const QString& alias, bool postgres, QVariantList& params) const;
  // One limit's condition over a code expression, with numbered
  // placeholders from ?first on, for queries that number theirs.
  QString CodeCondition(const TBaseLimit& limit, const QString& code, bool postgres, int first,
                        QVariantList& params) const;
  // Whether the code lies in the user's ranges for the limit's base table.
  bool Permits(TCompanyDb& db, const TBaseLimit& limit, const QString& code) const;

private:
  QString company_, table_;
  QList<TBaseLimit> limits_;
};

}  // namespace vantor
