// Rights from the administration tables.
#include "appserver/Rights.h"

#include "appserver/CompanyDb.h"
#include "platform/variant/Variants.h"

namespace vantor {

// Load gives a result with Found() false when ReadGroups refuses the user (unknown, or MA005 not
// 'Y'), and one with no fields when ADMMP has no row for the program. Candidate rows belong to the
// user itself, to any of its ZKMMG groups or to its home group. The CASE sorts the user's own row
// first and the rest by MP001, and LIMIT 1 keeps one. For example, with rows only for G05 and G02,
// G02 wins.
TUserRights TUserRights::Load(TCompanyDb& db, const QString& user, const QString& program) {
  TUserRights r;
  r.user_ = user;
  if (!ReadGroups(db, user, r.homeGroup_, r.groups_)) return r;
  r.found_ = true;
  // The user's own row wins; else the first of the user's groups that has one.
  const QList<QVariantList> rights =
      db.Select(QStringLiteral("SELECT MP003, MP004, MP005, MP006, MP007, MP008, MP009 FROM ADMMP "
                               "WHERE MP002 = ?2 AND (MP001 = ?1 OR MP001 IN (SELECT MG002 FROM "
                               "ZKMMG WHERE MG001 = ?1) OR MP001 = ?3) "
                               "ORDER BY CASE WHEN MP001 = ?1 THEN 0 ELSE 1 END, MP001 LIMIT 1"),
                {user, program, r.homeGroup_});
  if (rights.isEmpty()) return r;
  const QVariantList& row = rights.first();
  // MP003 to MP008 become F0 to F5, trimmed, which PowerData joins with commas. MP009 is kept
  // untrimmed as the extra power.
  for (int i = 0; i < 6; ++i)
    r.fields_.append(VarToStr(row[i]).trimmed());
  r.extraPower_ = VarToStr(row[6]);
  return r;
}

// The home group is MA004 of the first matching user row, and the listed groups come sorted by
// MG002. A home group not among them is put in front: home G09 with groups G01 and G03 gives G09,
// G01, G03. An empty home group adds nothing.
bool TUserRights::ReadGroups(TCompanyDb& db, const QString& user, QString& home,
                             QStringList& groups) {
  const QList<QVariantList> users =
      db.Select(QStringLiteral("SELECT MA004 FROM ZKMMA WHERE MA001 = ?1 AND MA005 = 'Y'"), {user});
  if (users.isEmpty()) return false;
  home = VarToStr(users.first().first());
  for (const QVariantList& g :
       db.Select(QStringLiteral("SELECT MG002 FROM ZKMMG WHERE MG001 = ?1 ORDER BY MG002"), {user}))
    groups.append(VarToStr(g.first()));
  if (!home.isEmpty() && !groups.contains(home)) groups.prepend(home);
  return true;
}

QStringList TUserRights::GroupsOf(TCompanyDb& db, const QString& user) {
  QString home;
  QStringList groups;
  // The false result needs no handling: for an unknown user ReadGroups returns before reading any
  // group, so the list stays empty.
  ReadGroups(db, user, home, groups);
  return groups;
}

// F0 must be exactly "Y" (it was trimmed on load), and HasProgramRights guards the index when no
// row was found.
bool TUserRights::CanRun() const { return HasProgramRights() && fields_[0] == QLatin1String("Y"); }

QString TUserRights::GroupList() const {
  QStringList quoted;
  for (const QString& g : groups_)
    quoted.append(QLatin1Char('\'') + g + QLatin1Char('\''));
  return quoted.join(QLatin1Char(','));
}

// A field index past the loaded fields, a position below 1 or one beyond the field's length all
// read as no right. Position 9 looks at character index 8.
bool TUserRights::Flag(int field, int position) const {
  if (field >= fields_.size()) return false;
  const QString& f = fields_[field];
  return position >= 1 && position <= f.size() && f[position - 1] == QLatin1Char('Y');
}

bool TUserRights::CanAdd() const { return CanRun() && Flag(3, 9); }

// Own-record rights (F3) apply when F2 is not "Y" in any case, when the creator is blank, or when
// the creator is the user. Otherwise F4 applies for a group of the user and F5 for anything else.
// For example, with F2 "Y", creator ANN, user BOB and group G01 among BOB's groups, modifying
// checks Flag(4, 2).
bool TUserRights::Allowed(const QString& creator, const QString& group, int position) const {
  if (!CanRun()) return false;
  const bool perRecord =
      fields_.size() > 2 && fields_[2].compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
  if (!perRecord || creator.trimmed().isEmpty() || creator.trimmed() == user_)
    return Flag(3, position);
  if (groups_.contains(group.trimmed())) return Flag(4, position);
  return Flag(5, position);
}

}  // namespace vantor
