// The base-data limits that checks and lookups run under. The broker marks
// every call of a limited login with BaseLimited "Y"; such a call counts a
// code of a base table the user is limited on (suppliers, items, ...) only
// inside the user's ranges: a check of a code outside answers as when the
// code does not exist, and a lookup of the base table lists the permitted
// rows only. So a user learns at once that a code is not theirs, instead of
// at apply, where the server refuses the row all the same.
//
// Calls marked otherwise answer as before, and so do calls that name no
// user: the program module's own lookup combo works in process without one,
// and what it lets pass is still refused at apply.
//
// Who calls: a remote caller's session whatever the call claims; in process
// the user and company that the work centre set on the object, or that the
// lookup request names.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "appserver/BaseLimits.h"

namespace vantor {

class TCatalogue;
class TCompanyDb;
struct TLookupDef;

struct TCallLogin {
  QString User, Company;
  bool BaseLimited = false;
};

// The login of a call from what the object holds or the call names, the
// remote session taking precedence.
TCallLogin CallLoginOf(const QString& user, const QString& company, const QVariant& baseLimited);

// The limits of the call's login on a base table; Any() is false when none
// hold (also when the call is not marked or names no user).
TBaseLimits CallLimits(TCompanyDb& db, const TCallLogin& login, const QString& table);

// Whether a check may run: a check of a base table takes the code as its
// first parameter, as every seeded one does.
bool CheckPermitted(TCompanyDb& db, const TBaseLimits& limits, const QVariantList& params);

// The lookup kept to the permitted codes of its first key column (its first
// column when it names no key); params become the wrapped query's values.
TLookupDef LimitedLookup(TCatalogue& catalogue, TCompanyDb& db, const TLookupDef& lookup,
                         const TBaseLimits& limits, QVariantList& params);

}  // namespace vantor
