// The providers of the application server objects.
//
// TGuardedProvider takes the client's [condition, extra] request: the
// condition (in the client's dialect, see SqlText.h) is rewritten, tried
// under the SQL guard against the provider's own tables and joins, and only
// then becomes the provider's WHERE; its cursor reads on a connection that
// holds the guard for good. Row limits come from the owner (SetTopRow).
//
// A change applied through a guarded provider is judged on the row as the
// table holds it, read inside the apply transaction, never on the old values
// the client sends: those of CREATOR, USR_GROUP and FLAG must be the stored
// ones (else the row is refused as changed by another user), the user's
// rights go by the stored creator and group, and the row must belong to the
// login's company. The audit fields are the server's: an insert gets COMPANY,
// CREATOR, USR_GROUP and CREATE_DATE from the login and FLAG 1; a
// modification gets MODIFIER, MODI_DATE and the next FLAG (wrapping from 999
// to 0, as the client counts), and may not change who made the record.
//
// The base-data limits of the login (BaseLimits.h) hold on every query of
// a guarded provider over the limited table, whatever the client asks
// (also when it asks for rows without a data request first), and on every
// change: a row the user may not see can be neither changed nor deleted,
// and no change may make a row one the user may not see.
//
// The return provider ("pvdMain" of RTNI01) serves MOCTJ with every
// computed field of the program joined in; it applies the stored columns
// only, refuses rows whose stored values changed since they were fetched,
// and checks inside the apply transaction that quantities are positive and
// that no source line is returned beyond what it brought in, keeping the
// source line's returned quantities in step. "pvdColor" gives one colour
// text per coloured element and main row, keyed like the main rows.
// "pvdConSave" holds the user's saved query schemes.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/provider/Provider.h"

namespace vantor {

class TBaseLimits;
class TCompanyDb;
class TUserRights;

// What a provider needs to know of its server object's login.
struct TProviderLogin {
  QString User, Company, Program;
  const TUserRights* Rights = nullptr;
  TCompanyDb* Db = nullptr;
  std::function<int()> TopRow;  // the current row limit, 0: none
  const TBaseLimits* Limits = nullptr;  // on the program's main table
};

class TGuardedProvider : public TProvider {
public:
  TGuardedProvider(QString name, TProviderDef def, const TProviderLogin& login);
  // Rows the last condition selects (at most the row limit).
  int RecordCount();
  // The cursor runs the client's condition: each packet is read under the
  // time limit of client SQL.
  TDataPacket GetRecords(int count, int options) override;
  // The columns of the rows that the client's condition selects and the
  // user may see (all rows for an empty condition), in key order.
  QList<QVariantList> PermittedRows(const QString& condition, const QStringList& columns);

protected:
  void BuildWhere(const QVariant& request, QString& where, QVariantList& params) override;
  void BuildOrder(const QVariant& request, QString& order) override;
  int RowLimit() const override;
  void BeforeUpdateRecord(TProviderChange& change) override { CheckChange(change); }
  // Judges the change on the stored row and writes the audit fields into
  // it, as described above; answers the stored row (empty for an insert).
  QVariantList CheckChange(TProviderChange& change);
  const TProviderLogin& Login() const { return login_; }
  // The index of a column of the table, -1 when the provider has none.
  int StoredIndex(const char* field) const;

private:
  void CheckUnchanged(const TProviderChange& change, const QVariantList& stored) const;
  void CheckRights(TUpdateKind kind, const QString& creator, const QString& group) const;
  void CheckCompany(const QString& company) const;
  void CheckLimits(const TProviderChange& change, const QVariantList& stored) const;
  // The client's condition rewritten and tried under the guard.
  QString ClientCondition(const QString& text);
  // The limits of the login when they concern this provider's table.
  const TBaseLimits* Limits() const;
  QString LimitAlias() const;
  void StampInsert(TProviderChange& change) const;
  void StampModify(TProviderChange& change, const QVariantList& stored) const;
  QString FromClause(bool joins = true) const;
  // Whether counting the rows of the last condition needs the joins: not
  // for lookup joins when the condition names none of their tables or columns.
  bool CountNeedsJoins();
  const TProviderLogin& login_;
  QSet<QString> joinedNames_;  // upper case: joined tables, aliases, columns; filled once
  QString lastWhere_;
  QVariantList lastParams_;
  bool requested_ = false;  // a data request has set the condition
  QHash<QString, QString> tried_;  // conditions already tried, rewritten
  QHash<QString, QString> triedOrders_;
};

// The main provider of a program: the return provider for RTNI01, a
// provider over the program's main table for any other.
std::shared_ptr<TGuardedProvider> MakeMainProvider(const TProviderLogin& login,
                                                   const QString& table,
                                                   const QStringList& keyFields);
// The colour provider for the program's colour definition (ADMNH).
std::shared_ptr<TGuardedProvider> MakeColourProvider(const TProviderLogin& login,
                                                     const TProviderDef& mainDef,
                                                     const QStringList& keyFields);

class TSchemeProvider : public TProvider {
public:
  explicit TSchemeProvider(const TProviderLogin& login);
  // The schemes of this user and program are what the provider serves.
  void Select(const QString& user, const QString& program);

protected:
  void BuildWhere(const QVariant& request, QString& where, QVariantList& params) override;
  // A scheme's row is found by its key, which holds its creator: old values
  // can name no one else's scheme.
  void BeforeUpdateRecord(TProviderChange& change) override;

private:
  const TProviderLogin& login_;
  QString user_, program_;
};

}  // namespace vantor
