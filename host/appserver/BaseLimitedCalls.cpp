// Base-data limits on checks and lookups.
#include "appserver/BaseLimitedCalls.h"

#include "appserver/Catalogue.h"
#include "appserver/CompanyDb.h"
#include "appserver/Rights.h"
#include "appserver/SqlGuard.h"
#include "appserver/SqlText.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/variant/Variants.h"

namespace vantor {

// Marked only when the value, trimmed, is "Y" in either case: " y " marks the call, "YES" does
// not. A remote session replaces the user and company the call names, but the mark still comes
// from the call.
TCallLogin CallLoginOf(const QString& user, const QString& company, const QVariant& baseLimited) {
  const bool marked =
      VarToStr(baseLimited).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
  if (const TSessionIdentity* caller = RemoteCaller())
    return {caller->User, caller->Company, marked};
  return {user.trimmed(), company.trimmed(), marked};
}

// An unmarked call or one without a user gets an empty TBaseLimits, whose Any() is false.
TBaseLimits CallLimits(TCompanyDb& db, const TCallLogin& login, const QString& table) {
  if (!login.BaseLimited || login.User.isEmpty()) return {};
  return TBaseLimits::OfBaseTable(db, login.Company, table, login.User,
                                  TUserRights::GroupsOf(db, login.User));
}

// Only the first limit is tested, against the first parameter; a call without parameters tests the
// empty string.
bool CheckPermitted(TCompanyDb& db, const TBaseLimits& limits, const QVariantList& params) {
  if (!limits.Any()) return true;
  return limits.Permits(db, limits.Limits().first(), VarToStr(params.value(0)));
}

TLookupDef LimitedLookup(TCatalogue& catalogue, TCompanyDb& db, const TLookupDef& lookup,
                         const TBaseLimits& limits, QVariantList& params) {
  if (!limits.Any()) return lookup;
  const QString column =
      lookup.KeyColumns.isEmpty() ? lookup.Columns.value(0) : lookup.KeyColumns.first();
  // Refused rather than served unlimited: the column goes into the query.
  if (!IsPlainIdentifier(column))
    throw EDatabaseError(
        QStringLiteral("The lookup %1/%2 names no plain code column to keep to the user's ranges")
            .arg(lookup.Table, lookup.Kind));
  const bool postgres = !IsSqlite(db.Backend());
  // The callback numbers its placeholders from first on and prefixes the column with "BLQ.", so
  // the range test refers to that alias's code column.
  return catalogue.Narrowed(lookup, params, [&](int first, QVariantList& values) {
    return limits.CodeCondition(limits.Limits().first(), QStringLiteral("BLQ.") + column, postgres,
                                first, values);
  });
}

}  // namespace vantor
