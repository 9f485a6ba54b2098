// Guarded conditions, the judging and stamping of changes on the stored
// row, and the scheme provider.
#include "appserver/ServerProviders.h"

#include "appserver/BaseLimits.h"
#include "appserver/CompanyDb.h"
#include "appserver/Rights.h"
#include "appserver/SqlGuard.h"
#include "appserver/SqlText.h"
#include "appserver/ServerValues.h"
#include "appserver/ServerMessages.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

#include <QRegularExpression>

namespace vantor {

namespace {

// The extra text of a request names the order the client would like; it
// may only hold column names, commas and ASC/DESC.
void CheckOrderText(const QString& extra) {
  // Spaces, commas, dots, quoted names and words not starting with '$' pass. Any other token, such
  // as a parenthesis, operator or string literal, refuses the whole text. Whether a word is a real
  // column is left to the probe query in BuildOrder.
  for (const TSqlToken& t : TokenizeSql(extra)) {
    if (t.Kind == TSqlToken::Space || t.IsSymbol(",") || t.IsSymbol(".") ||
        t.Kind == TSqlToken::QuotedName)
      continue;
    if (t.Kind == TSqlToken::Word && !t.Text.startsWith(QLatin1Char('$'))) continue;
    throw EDatabaseError(QStringLiteral("The server refuses the order \"%1\": only column names, "
                                        "commas, ASC and DESC may be given")
                             .arg(extra.left(100)));
  }
}

}  // namespace

TGuardedProvider::TGuardedProvider(QString name, TProviderDef def, const TProviderLogin& login)
    : TProvider(std::move(name), login.Db->Backend(), std::move(def)), login_(login) {
  TSqlBackend& b = login.Db->Backend();
  // On SQLite with separate reader and writer handles, the guard goes on the reader only.
  if (IsSqlite(b) && ReaderHandle(b) != WriterHandle(b)) InstallReadGuard(ReaderHandle(b));
}

// The table and alias are quoted; the join text is pasted as the definition gives it, and only
// when joins is true.
QString TGuardedProvider::FromClause(bool joins) const {
  const TProviderDef& d = Def();
  QString from = Backend().QuoteIdentifier(d.Table);
  if (!d.Alias.isEmpty()) from += QLatin1Char(' ') + Backend().QuoteIdentifier(d.Alias);
  if (joins && !d.Joins.trimmed().isEmpty()) from += QLatin1Char(' ') + d.Joins.trimmed();
  return from;
}

// A condition is pasted into the query between parentheses, with the
// base-data limits joined to it: one that closes more parentheses than it
// opens would reach out of them and could lift the limits.
QString TGuardedProvider::ClientCondition(const QString& text) {
  // Results are cached by the client's original text, so a repeated condition skips the rewrite
  // and the probe. The depth scan stops at the first ')' that takes it below zero: "A=1) OR (1=1"
  // stops there at depth -1 and is refused. The probe with LIMIT 0 lets the database reject
  // unknown columns or bad syntax before the condition is used. The cache is emptied once it holds
  // more than 64 entries.
  QString rewritten = tried_.value(text);
  if (!rewritten.isEmpty()) return rewritten;
  rewritten = RewriteClientSql(text, login_.Db->Dialect());
  int depth = 0;
  for (const TSqlToken& t : TokenizeSql(rewritten)) {
    if (t.IsSymbol("(")) ++depth;
    else if (t.IsSymbol(")") && --depth < 0) break;
  }
  if (depth != 0)
    throw EDatabaseError(QStringLiteral("The condition \"%1\" cannot be used: its parentheses "
                                        "do not pair")
                             .arg(text.left(200)));
  try {
    login_.Db->SelectOnce(
        QStringLiteral("SELECT 1 FROM %1 WHERE (%2) LIMIT 0").arg(FromClause(), rewritten));
  } catch (const EDatabaseError& e) {
    throw EDatabaseError(QStringLiteral("The condition \"%1\" cannot be used: %2")
                             .arg(text.left(200), e.Message()));
  }
  if (tried_.size() > 64) tried_.clear();
  tried_.insert(text, rewritten);
  return rewritten;
}

const TBaseLimits* TGuardedProvider::Limits() const {
  const TBaseLimits* l = login_.Limits;
  // Limits apply only when the login has some, Any() is true and their table is this provider's
  // table, compared case-insensitively.
  return l && l->Any() && l->Table().compare(Def().Table, Qt::CaseInsensitive) == 0 ? l : nullptr;
}

QString TGuardedProvider::LimitAlias() const {
  return Def().Alias.isEmpty() ? Def().Table : Def().Alias;
}

// The request is either a single condition or [condition, extra], and nested arrays are refused.
// An empty condition or "All" adds no client part, but the base-data limits are still ANDed in and
// fill params. lastWhere_ and lastParams_ are kept for RecordCount and for error texts, and
// requested_ tells GetRecords that a request ran.
void TGuardedProvider::BuildWhere(const QVariant& request, QString& where, QVariantList& params) {
  QVariant condition = request, extra;
  if (VarIsArray(request)) {
    const QVariantList list = request.toList();
    condition = list.value(0);
    extra = list.value(1);
  }
  if (VarIsArray(condition) || VarIsArray(extra))
    throw EDatabaseError(
        QStringLiteral("%1: the request must be [condition, extra] of two texts").arg(Name()));
  const QString text = VarToStr(condition).trimmed();
  QStringList parts;
  if (!text.isEmpty() && text.compare(QLatin1String("All"), Qt::CaseInsensitive) != 0)
    parts.append(QLatin1Char('(') + ClientCondition(text) + QLatin1Char(')'));
  if (const TBaseLimits* limits = Limits())
    parts.append(QLatin1Char('(') +
                 limits->Condition(LimitAlias(), !IsSqlite(Backend()), params) +
                 QLatin1Char(')'));
  where = parts.join(QStringLiteral(" AND "));
  lastWhere_ = where;
  lastParams_ = params;
  requested_ = true;
}

QList<QVariantList> TGuardedProvider::PermittedRows(const QString& condition,
                                                    const QStringList& columns) {
  // The call loads the field definitions that StoredIndex relies on.
  FieldDefs();  // the field indexes below
  QStringList select;
  // Each column must be a plain identifier naming a stored field. It is qualified with the limit
  // alias and reused as the sort order, so the answer comes sorted by the key columns.
  for (const QString& c : columns) {
    if (!IsPlainIdentifier(c) || StoredIndex(c.toLatin1().constData()) < 0)
      throw EDatabaseError(
          QStringLiteral("%1 has no column \"%2\" to answer keys with").arg(Def().Table, c));
    select.append(LimitAlias() + QLatin1Char('.') + c);
  }
  QString where;
  QVariantList params;
  const QString text = condition.trimmed();
  if (!text.isEmpty()) where = QLatin1Char('(') + ClientCondition(text) + QLatin1Char(')');
  if (const TBaseLimits* limits = Limits())
    where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + QLatin1Char('(') +
             limits->Condition(LimitAlias(), !IsSqlite(Backend()), params) + QLatin1Char(')');
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), FromClause());
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  sql += QStringLiteral(" ORDER BY ") + select.join(QStringLiteral(", "));
  return login_.Db->SelectOnce(sql, params);
}

// The extra text of the request is the order the user chose, as a list of
// columns with ASC or DESC ("ORDER BY" in front is tolerated).
void TGuardedProvider::BuildOrder(const QVariant& request, QString& order) {
  // Only the second element of an array request is read as the order. A leading "ORDER BY" is
  // stripped, the text is cached by the stripped form, and it is token-checked and probed with
  // LIMIT 0 before use, with the same 64-entry clearing as conditions.
  QString text = VarIsArray(request) ? VarToStr(request.toList().value(1)).trimmed() : QString();
  static const QRegularExpression kOrderBy(QStringLiteral("^ORDER\\s+BY\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
  text.remove(kOrderBy);
  if (text.isEmpty()) return;
  QString rewritten = triedOrders_.value(text);
  if (rewritten.isEmpty()) {
    CheckOrderText(text);
    rewritten = RewriteClientSql(text, login_.Db->Dialect());
    try {
      login_.Db->SelectOnce(
          QStringLiteral("SELECT 1 FROM %1 ORDER BY %2 LIMIT 0").arg(FromClause(), rewritten));
    } catch (const EDatabaseError& e) {
      throw EDatabaseError(
          QStringLiteral("The order \"%1\" cannot be used: %2").arg(text.left(200), e.Message()));
    }
    if (triedOrders_.size() > 64) triedOrders_.clear();
    triedOrders_.insert(text, rewritten);
  }
  order = rewritten;
}

// Without a TopRow callback, or with a negative answer, the limit is 0, which means no limit.
int TGuardedProvider::RowLimit() const { return login_.TopRow ? qMax(0, login_.TopRow()) : 0; }

// On PostgreSQL the whole result of the cursor arrives at its first
// packet, so the read-only scope need only last for the call.
TDataPacket TGuardedProvider::GetRecords(int count, int options) {
  // Rows asked for without a request come under the limits all the same.
  if (!requested_) DataRequest(QVariant());
  const TClientSqlClock clock;
  try {
    // SQLite returns without a read scope here: its reader handle was guarded in the constructor.
    // Other backends fetch inside a TReadGuard scope. A database error is rethrown through
    // RethrowGuarded with the last where clause, or the table name when there was none.
    if (IsSqlite(Backend())) return TProvider::GetRecords(count, options);
    const TReadGuard guard(Backend());
    return TProvider::GetRecords(count, options);
  } catch (const EDatabaseError&) {
    RethrowGuarded(lastWhere_.isEmpty() ? Def().Table : lastWhere_);
  }
}

// No joins needs no joins. Joins not marked as lookups are always kept. Lookup joins are kept only
// when the last where clause names a joined table, its alias or one of its columns, compared
// upper-cased and without quotes. After each JOIN, the first name is the table and the next name
// other than AS is the alias; ON or any non-name token ends the reading. "LEFT JOIN CMSMV MV ON
// ..." yields CMSMV, MV and the columns of CMSMV. The names are gathered once into joinedNames_.
bool TGuardedProvider::CountNeedsJoins() {
  const TProviderDef& d = Def();
  if (d.Joins.trimmed().isEmpty()) return false;
  if (!d.LookupJoins) return true;
  if (lastWhere_.isEmpty()) return false;
  const auto name = [](const TSqlToken& t) {
    QString text = t.Text;
    if (t.Kind == TSqlToken::QuotedName) text = text.mid(1, text.size() - 2);
    return text.toUpper();
  };
  if (joinedNames_.isEmpty()) {
    const QVector<TSqlToken> tokens = TokenizeSql(d.Joins);
    for (int i = 0; i < tokens.size(); ++i) {
      if (!tokens[i].Is("JOIN")) continue;
      QStringList names;  // the table, then its alias when one follows
      for (int j = i + 1; j < tokens.size() && names.size() < 2; ++j) {
        if (tokens[j].Kind == TSqlToken::Space) continue;
        if (tokens[j].Is("ON") || (tokens[j].Kind != TSqlToken::Word && tokens[j].Kind != TSqlToken::QuotedName))
          break;
        if (!tokens[j].Is("AS")) names.append(name(tokens[j]));
      }
      // A JOIN with no name after it cannot be read, so every join is kept.
      if (names.isEmpty()) return true;  // a join this reading does not follow: keep them all
      joinedNames_.unite(QSet<QString>(names.cbegin(), names.cend()));
      for (const TSqlColumn& c : Backend().TableColumns(names.first())) joinedNames_.insert(c.Name.toUpper());
    }
  }
  for (const TSqlToken& t : TokenizeSql(lastWhere_))
    if ((t.Kind == TSqlToken::Word || t.Kind == TSqlToken::QuotedName) && joinedNames_.contains(name(t))) return true;
  return false;
}

// The row limit goes inside the counted query, so the count never passes TopRow: with TopRow 100
// and 250 matching rows, the answer is 100. Joins are added only when CountNeedsJoins says the
// where clause needs them.
int TGuardedProvider::RecordCount() {
  if (!requested_) DataRequest(QVariant());
  QString sql = QStringLiteral("SELECT 1 FROM %1").arg(FromClause(CountNeedsJoins()));
  if (!lastWhere_.isEmpty()) sql += QStringLiteral(" WHERE ") + lastWhere_;
  if (RowLimit() > 0) sql += QStringLiteral(" LIMIT %1").arg(RowLimit());
  return login_.Db->SelectValue(QStringLiteral("SELECT COUNT(*) FROM (%1) T").arg(sql), lastParams_)
      .toInt();
}

// --- changes, judged on the stored row -------------------------------------------------------

namespace {

QString Text(const QVariant& v) { return VarToStr(v).trimmed(); }

// Whether a value the client sent is the stored one: numbers by value,
// anything else as text without surrounding blanks.
bool SameValue(const QVariant& sent, const QVariant& stored) {
  // A numeric stored value is compared exactly with the sent value read as a number; a sent value
  // that cannot be read as one never matches. Other values compare as trimmed text, so "ABC "
  // equals "ABC".
  if (VarIsNumeric(stored)) {
    double d = 0;
    return ReadNumber(sent, &d) && d == stored.toDouble();
  }
  return Text(sent) == Text(stored);
}

// The client counts FLAG up by one per applied change, wrapping from 999 to 0.
int NextFlag(const QVariant& stored) {
  // A blank value counts as 0, so the next flag is 1. The absolute value is rounded: 999 wraps to
  // 0, -3 gives 4, and 2.6 gives 4.
  const qint64 n = VarIsBlank(stored) ? 0 : qAbs(qRound64(stored.toDouble()));
  return int((n + 1) % 1000);
}

const char* const kChanged = "Record not found or changed by another user";

}  // namespace

int TGuardedProvider::StoredIndex(const char* field) const {
  // The result is -1 both for an unknown field and for one the provider does not store.
  const int i = FieldIndex(QLatin1String(field));
  return IsStoredField(i) ? i : -1;
}

QVariantList TGuardedProvider::CheckChange(TProviderChange& change) {
  // An insert has no stored row: its limits are checked on the new values, then the add right,
  // then the server stamps; the empty list tells the caller there was no stored row.
  if (change.Kind == ukInsert) {
    CheckLimits(change, {});
    CheckRights(ukInsert, QString(), QString());
    StampInsert(change);
    return {};
  }
  // A modify or delete is judged on the row as stored, not as sent. The guard fields are compared
  // first, so a stale client gets the changed-record error rather than a refusal. Rights use the
  // stored creator and group, which the client cannot forge. The stored row is returned to the
  // caller.
  const QVariantList stored = StoredRow(change);
  if (stored.isEmpty()) throw ERecordChanged(QLatin1String(kChanged));
  CheckUnchanged(change, stored);
  const int company = StoredIndex("COMPANY"), creator = StoredIndex("CREATOR"),
            group = StoredIndex("USR_GROUP");
  if (company >= 0) CheckCompany(Text(stored[company]));
  CheckLimits(change, stored);
  CheckRights(change.Kind, creator < 0 ? QString() : Text(stored[creator]),
              group < 0 ? QString() : Text(stored[group]));
  if (change.Kind == ukModify) StampModify(change, stored);
  return stored;
}

// The rights and the lost-update guard rest on these fields; a client that
// leaves them out or sends others has not fetched the row as it stands.
void TGuardedProvider::CheckUnchanged(const TProviderChange& change,
                                      const QVariantList& stored) const {
  // Each guard field the provider stores must be present among the old values and equal to the
  // stored one; an absent old value means the client did not fetch the row as it stands.
  for (const char* f : {"CREATOR", "USR_GROUP", "FLAG"}) {
    const int i = StoredIndex(f);
    if (i < 0) continue;
    const QVariant sent = change.OldValues.value(i);
    if (VarIsEmpty(sent))
      throw ERecordChanged(
          QStringLiteral("The change cannot be checked: the record's original %1 was not sent")
              .arg(QLatin1String(f)));
    if (!SameValue(sent, stored[i]))
      throw ERecordChanged(
          QStringLiteral("%1: its %2 is now \"%3\", not \"%4\" as fetched")
              .arg(QLatin1String(kChanged), QLatin1String(f), Text(stored[i]), Text(sent)));
  }
}

void TGuardedProvider::CheckRights(TUpdateKind kind, const QString& creator,
                                   const QString& group) const {
  // An insert needs CanAdd; a modify or delete is judged by the stored creator and group. A
  // refusal carries the program name in the server message.
  const TUserRights& r = *login_.Rights;
  const bool allowed = kind == ukInsert   ? r.CanAdd()
                       : kind == ukModify ? r.CanModify(creator, group)
                                          : r.CanDelete(creator, group);
  if (allowed) return;
  const char* code = kind == ukInsert   ? kMsgNoRightToAdd
                     : kind == ukModify ? kMsgNoRightToChange
                                        : kMsgNoRightToDelete;
  throw EDatabaseError(login_.Db->ServerMessage(QLatin1String(code), {login_.Program}));
}

void TGuardedProvider::CheckCompany(const QString& company) const {
  // A blank company passes; any other must equal the login's company exactly.
  if (!company.isEmpty() && company != login_.Company)
    throw EDatabaseError(login_.Db->ServerMessage(QLatin1String(kMsgOtherCompany), {company}));
}

// The stored row must be one the user may see, and so must the row the
// change leaves: a limited code may be neither touched nor brought in.
void TGuardedProvider::CheckLimits(const TProviderChange& change,
                                   const QVariantList& stored) const {
  // A limit column the provider does not store is a configuration error, raised whatever the
  // change. A modify or delete checks the stored code, and an insert, or a modify that sends the
  // column, also checks the new code. Changing a code from A to B needs both A and B permitted.
  const TBaseLimits* limits = Limits();
  if (!limits) return;
  for (const TBaseLimit& l : limits->Limits()) {
    const int i = FieldIndex(l.Column);
    if (i < 0 || !IsStoredField(i))
      throw EDatabaseError(QStringLiteral("The base-data rule of %1 names %2, which the provider "
                                          "does not store")
                               .arg(Def().Table, l.Column));
    QStringList codes;
    if (change.Kind != ukInsert) codes.append(Text(stored.value(i)));
    if (change.Kind == ukInsert ||
        (change.Kind == ukModify && !VarIsEmpty(change.NewValues.value(i))))
      codes.append(Text(change.NewValues.value(i)));
    for (const QString& code : codes)
      if (!limits->Permits(*login_.Db, l, code))
        throw EDatabaseError(
            login_.Db->ServerMessage(QLatin1String(kMsgOutsideBaseLimits), {l.Caption, code}));
  }
}

// A company the client names must be the login's; the rest is the login's
// whatever was sent.
void TGuardedProvider::StampInsert(TProviderChange& change) const {
  // Any company the client sent is checked before being overwritten. The stamps then replace
  // whatever the client sent for every field the provider stores: the creator is the login user,
  // the group the home group, and FLAG starts at 1.
  const QList<QPair<const char*, QVariant>> stamps = {{"COMPANY", login_.Company},
                                                      {"CREATOR", login_.User},
                                                      {"USR_GROUP", login_.Rights->HomeGroup()},
                                                      {"CREATE_DATE", ServerStamp()},
                                                      {"MODIFIER", QStringLiteral("")},
                                                      {"MODI_DATE", QStringLiteral("")},
                                                      {"FLAG", 1}};
  if (const int i = StoredIndex("COMPANY"); i >= 0) CheckCompany(Text(change.NewValues.value(i)));
  for (const auto& [field, value] : stamps)
    if (const int i = StoredIndex(field); i >= 0) change.NewValues[i] = value;
}

// Who made the record, and when, stays as stored. A modification that
// writes nothing stamps nothing.
void TGuardedProvider::StampModify(TProviderChange& change, const QVariantList& stored) const {
  // Audit fields the client sends must equal the stored value, and are then cleared so they are
  // not rewritten; a different value raises the fixed-field message.
  for (const char* f : {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE"}) {
    const int i = StoredIndex(f);
    if (i < 0 || VarIsEmpty(change.NewValues.value(i))) continue;
    if (!SameValue(change.NewValues[i], stored[i]))
      throw EDatabaseError(
          login_.Db->ServerMessage(QLatin1String(kMsgAuditFieldFixed),
                                   {QLatin1String(f), Text(stored[i]), Text(change.NewValues[i])}));
    change.NewValues[i] = QVariant();  // the same value: nothing to write
  }
  // Cleared audit fields no longer count as writes, so a change sending only an unchanged CREATOR
  // stamps nothing. Otherwise the modifier, date and FLAG are set, for example stored FLAG 41
  // becomes 42.
  bool writes = false;
  for (qsizetype i = 0; i < change.NewValues.size() && !writes; ++i)
    writes = IsStoredField(int(i)) && !VarIsEmpty(change.NewValues[i]);
  if (!writes) return;
  if (const int i = StoredIndex("MODIFIER"); i >= 0) change.NewValues[i] = login_.User;
  if (const int i = StoredIndex("MODI_DATE"); i >= 0) change.NewValues[i] = ServerStamp();
  if (const int i = StoredIndex("FLAG"); i >= 0) change.NewValues[i] = NextFlag(stored[i]);
}

// --- query schemes ---------------------------------------------------------------------------

namespace {

TProviderDef SchemeDef() {
  TProviderDef d;
  d.Table = QStringLiteral("DOCUS");
  d.KeyFields = {QStringLiteral("NCONDITION"), QStringLiteral("CREATOR"),
                 QStringLiteral("PROGRAMME")};
  d.UpdateWhere = QStringList{};
  return d;
}

}  // namespace

// Until Select is called, the schemes of the login's own user and program are read.
TSchemeProvider::TSchemeProvider(const TProviderLogin& login)
    : TProvider(QStringLiteral("pvdConSave"), login.Db->Backend(), SchemeDef()),
      login_(login),
      user_(login.User),
      program_(login.Program) {}

// Only the login's own user is accepted, compared trimmed. The program is upper-cased, and
// DataRequest reruns the query with the new scope.
void TSchemeProvider::Select(const QString& user, const QString& program) {
  if (user.trimmed() != login_.User)
    throw EDatabaseError(
        QStringLiteral("The query schemes of user %1 are not yours (%2)").arg(user, login_.User));
  user_ = user.trimmed();
  program_ = program.trimmed().toUpper();
  DataRequest(QVariant());
}

// The request is ignored: the rows are always those of the selected user and program, passed as
// parameters.
void TSchemeProvider::BuildWhere(const QVariant&, QString& where, QVariantList& params) {
  where = QStringLiteral("CREATOR = ? AND PROGRAMME = ?");
  params = {user_, program_};
}

// For an insert, or a modify that sends CREATOR, the new creator is judged; otherwise the old one.
// It must be the login user after trimming. A modify or delete also needs the stored old creator
// to equal the login user exactly, untrimmed. A sent creator is then rewritten to the login's
// exact name.
void TSchemeProvider::BeforeUpdateRecord(TProviderChange& change) {
  const int i = FieldIndex(QStringLiteral("CREATOR"));
  const QVariant creator = change.Kind == ukInsert || !VarIsEmpty(change.NewValues.value(i))
                               ? change.NewValues.value(i)
                               : change.OldValues.value(i);
  if (VarToStr(creator).trimmed() != login_.User ||
      (change.Kind != ukInsert && VarToStr(change.OldValues.value(i)) != login_.User))
    throw EDatabaseError(QStringLiteral("Only your own query schemes can be changed"));
  // Stored under the login's name exactly, so that the user finds it again.
  if (change.Kind != ukDelete && !VarIsEmpty(change.NewValues.value(i)))
    change.NewValues[i] = login_.User;
}

}  // namespace vantor
