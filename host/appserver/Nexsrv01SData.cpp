// Nexsrv01S.Class1: opening a login, the provider protocol and the saved
// query schemes.
#include "appserver/Nexsrv01S.h"

#include "appserver/Nexsrv01SSession.h"
#include "appserver/ServerArgs.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/CodePages.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

// Checks the login in a fixed order (database, company, user, program, right to run) and stops at
// the first failure. Each failure writes the code and reason into refusal_ and leaves session_
// untouched. Only a login that passes every check builds the new session and replaces session_.
// Because the user is checked before the program, an unknown user with an unknown program answers
// crUnknownUser.
TConnectResult TNexsrv01S::OpenSession(const QString& program, const QString& user,
                                       const QString& company, const QString& database) {
  TCompanyDb* db = nullptr;
  // Records the reason and passes the code back. For example, a disabled user gives the text "Not
  // connected: Connect answered 4, the user "X" is unknown or disabled".
  const auto refuse = [&](TConnectResult r, const QString& why) {
    refusal_ = QStringLiteral("Not connected: Connect answered %1, %2").arg(int(r)).arg(why);
    return r;
  };
  try {
    // An EDatabaseError from opening or reusing the named database becomes crDatabaseUnavailable
    // with the exception's own message; any other exception leaves Connect.
    db = &pool_.Get(database);
  } catch (const EDatabaseError& e) {
    return refuse(crDatabaseUnavailable, QStringLiteral("the database \"%1\" cannot be opened (%2)")
                                             .arg(database, e.Message()));
  }
  // The company must have a row in ZKMMB for this database. The database name is compared without
  // regard to case, the company code exactly.
  if (VarIsBlank(db->SelectValue(
          QStringLiteral("SELECT 1 FROM ZKMMB WHERE MB001 = ?1 AND UPPER(MB003) = UPPER(?2)"),
          {company, database})))
    return refuse(crCompanyNotInDatabase,
                  QStringLiteral("the company \"%1\" does not work in the database \"%2\"")
                      .arg(company, database));
  // The session is built in a local first, so a refusal further down throws it away without
  // touching the current one.
  auto s = std::make_unique<TSession>();
  s->Rights = TUserRights::Load(*db, user, program);
  if (!s->Rights.Found())
    return refuse(crUnknownUser,
                  QStringLiteral("the user \"%1\" is unknown or disabled").arg(user));
  const QList<QVariantList> programs = db->Select(
      QStringLiteral("SELECT MB014, MB015, MB016 FROM ADMMB WHERE MB001 = ?1"), {program});
  if (programs.isEmpty())
    return refuse(crUnknownProgram, QStringLiteral("the program \"%1\" is unknown").arg(program));
  if (!s->Rights.CanRun())
    return refuse(crMayNotRun, QStringLiteral("the user \"%1\" may not run the program \"%2\"")
                                   .arg(user, program));
  s->Table = VarToStr(programs[0][0]).trimmed();
  // Empty parts are skipped, so "A,B," yields the two key fields A and B.
  s->KeyFields = VarToStr(programs[0][1]).split(QLatin1Char(','), Qt::SkipEmptyParts);
  s->Select = VarToStr(programs[0][2]).trimmed();
  s->MaxRecord = db->SysParam(company, QStringLiteral("MAX_RECORD"));
  // The company's MAX_RECORD system parameter is used when set, otherwise "40".
  if (s->MaxRecord.isEmpty()) s->MaxRecord = QStringLiteral("40");
  // A program with no main table gets no base-data limits and no main provider, so pvdMain and
  // pvdColor are then refused by ProviderByName.
  if (!s->Table.isEmpty())
    s->Limits = TBaseLimits::Load(*db, company, s->Table, user, s->Rights.Groups());
  // The login points at Rights and Limits inside the heap-held session, so moving the unique_ptr
  // into session_ keeps those pointers valid. topRow_ is read through the lambda at each call, so
  // later changes to it are seen.
  s->Login = {user, company, program, &s->Rights, db, [this] { return topRow_; }, &s->Limits};
  if (!s->Table.isEmpty()) s->Main = MakeMainProvider(s->Login, s->Table, s->KeyFields);
  // Unlike the main provider, the scheme provider is made for every accepted login.
  s->Schemes = std::make_shared<TSchemeProvider>(s->Login);
  session_ = std::move(s);
  return crAccepted;
}

// Matches the trimmed name without regard to case. The error message quotes the name as the client
// sent it.
TProvider& TNexsrv01S::ProviderByName(const QString& name) {
  TSession& s = Session();
  const QString n = name.trimmed();
  if (n.compare(QLatin1String("pvdMain"), Qt::CaseInsensitive) == 0 && s.Main) return *s.Main;
  if (n.compare(QLatin1String("pvdConSave"), Qt::CaseInsensitive) == 0) return *s.Schemes;
  if (n.compare(QLatin1String("pvdColor"), Qt::CaseInsensitive) == 0 && s.Main) {
    // Built from the main provider's definition on first request and reused by every later call in
    // this session.
    if (!s.Colour) s.Colour = MakeColourProvider(s.Login, s.Main->Def(), s.KeyFields);
    return *s.Colour;
  }
  throw EDatabaseError(
      QStringLiteral("The application server has no provider named \"%1\"").arg(name));
}

void TNexsrv01S::RegisterProviderProtocol() {
  Method(QStringLiteral("AS_DataRequest"), [this](QVariantList& args) {
    TServerArgs a(args, "AS_DataRequest", 2);
    // The request payload in args[1] is handed to the provider as it came.
    return ProviderByName(a.Text(0)).DataRequest(args[1]);
  });
  Method(QStringLiteral("AS_GetRecords"), [this](QVariantList& args) {
    TServerArgs a(args, "AS_GetRecords", 3);
    return PacketToVariant(ProviderByName(a.Text(0)).GetRecords(a.Int(1), a.Int(2)));
  });
  Method(QStringLiteral("AS_ApplyUpdates"), [this](QVariantList& args) {
    TServerArgs a(args, "AS_ApplyUpdates", 3);
    TProvider& p = ProviderByName(a.Text(0));
    // Compares addresses, so only the session's colour provider is refused, and this happens
    // before any delta is decoded. If pvdColor was never built, Colour is null and never matches.
    if (session_->Colour.get() == &p)
      throw EDatabaseError(QStringLiteral("The provider pvdColor is read-only"));
    int errorCount = 0;
    const QVariant errors =
        ReconcileErrorsToVariant(p.ApplyUpdates(DeltaFromVariant(args[1]), a.Int(2), errorCount));
    // The error count is written back only when the client passed a fourth, by-reference argument.
    if (args.size() > 3) args[3] = errorCount;
    return errors;
  });
}

// --- saved query schemes ----------------------------------------------------------------------

void TNexsrv01S::RegisterSchemeCalls() {
  // Expects an array [user, program] and has the scheme provider select that user's schemes for
  // the program; it answers an empty variant.
  Method(QStringLiteral("LoadTable"), [this](QVariantList& args) {
    const QVariantList scheme = TServerArgs(args, "LoadTable", 1).Array(0);
    if (scheme.size() < 2) throw EOleError(QStringLiteral("LoadTable expects [user, program]"));
    Session().Schemes->Select(VarToStr(scheme[0]), VarToStr(scheme[1]));
    return QVariant();
  });
  Method(QStringLiteral("InsertConTable"), [this](QVariantList& args) {
    // The three scheme edits answer an empty string on success or a message saying why not; a
    // malformed array throws instead.
    return QVariant(InsertScheme(TServerArgs(args, "InsertConTable", 1).Array(0)));
  });
  Method(QStringLiteral("DeleteConTable"), [this](QVariantList& args) {
    return QVariant(DeleteScheme(TServerArgs(args, "DeleteConTable", 1).Array(0)));
  });
  Method(QStringLiteral("ChangeConName"), [this](QVariantList& args) {
    TServerArgs a(args, "ChangeConName", 2);
    return QVariant(RenameScheme(a.Array(0), a.Array(1)));
  });
}

namespace {

// Throws when the array has no element at userAt. Otherwise the trimmed user there must equal the
// login user exactly, case included, or a message naming that user is returned.
QString CheckOwner(const QVariantList& scheme, int userAt, const QString& login, const char* call) {
  if (scheme.size() <= userAt)
    throw EOleError(QStringLiteral("%1: the scheme array is too short").arg(QLatin1String(call)));
  const QString user = VarToStr(scheme[userAt]).trimmed();
  if (user != login) return QStringLiteral("只可维护自己的查询方案 (%1)").arg(user);
  return QString();
}

// NCONDITION holds 20 bytes of code page 936 on every backend: a longer
// name would be cut (or refused) differently by each database.
constexpr int kMaxSchemeNameBytes = 20;

// The limit is in code page 936 bytes, not characters: 10 double-byte characters (20 bytes) pass,
// while 11, or 21 ASCII characters, are refused.
QString CheckSchemeName(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("查询方案名称不可空白");
  if (AnsiByteLength(936, name) > kMaxSchemeNameBytes)
    return QStringLiteral("查询方案名称 [%1] 长度不可大于%2").arg(name).arg(kMaxSchemeNameBytes);
  return QString();
}

// A scheme is identified by the name, creator and program together.
bool SchemeExists(TCompanyDb& db, const QString& name, const QString& user,
                  const QString& program) {
  return !VarIsBlank(db.SelectValue(
      QStringLiteral(
          "SELECT 1 FROM DOCUS WHERE NCONDITION = ?1 AND CREATOR = ?2 AND PROGRAMME = ?3"),
      {name, user, program}));
}

}  // namespace

// [name, user, date, program, text, page, replace] -> "" or why not.
QString TNexsrv01S::InsertScheme(const QVariantList& s) {
  // Session() comes first, so a call without an accepted Connect is refused before the array is
  // looked at.
  TSession& session = Session();
  if (s.size() < 7)
    throw EOleError(
        QStringLiteral("InsertConTable expects [name, user, date, program, text, page, replace]"));
  // Ownership is checked before the name, so a scheme of another user is answered with the owner
  // message even when its name is also bad.
  if (QString e = CheckOwner(s, 1, session.Login.User, "InsertConTable"); !e.isEmpty()) return e;
  const QString name = VarToStr(s[0]).trimmed(), user = VarToStr(s[1]).trimmed(),
                program = VarToStr(s[3]).trimmed().toUpper();
  if (QString e = CheckSchemeName(name); !e.isEmpty()) return e;
  const bool replace = s[6].toBool();
  TSqlBackend& b = session.Login.Db->Backend();
  // The existence check, the replacing delete and the insert share one transaction; the early
  // return for an existing scheme comes before Commit.
  TSqlTransaction transaction(b);
  if (SchemeExists(*session.Login.Db, name, user, program)) {
    if (!replace) return QStringLiteral("查询方案 [%1] 已存在").arg(name);
    b.ExecChange(
        QStringLiteral("DELETE FROM DOCUS WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"),
        {name, user, program});
  }
  b.ExecChange(
      QStringLiteral(
          "INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, VCONDITION, ActivePage) "
          "VALUES (?, ?, ?, ?, ?, ?)"),
      {name, user, program, VarToStr(s[2]).left(8), VarToStr(s[4]), s[5].toInt()});
  transaction.Commit();
  return QString();
}

// [name, user, program] -> "" or why not.
QString TNexsrv01S::DeleteScheme(const QVariantList& s) {
  TSession& session = Session();
  // Runs before the size check, so an array of one element throws from CheckOwner. An array of two
  // elements with the right user throws the size message below.
  if (QString e = CheckOwner(s, 1, session.Login.User, "DeleteConTable"); !e.isEmpty()) return e;
  if (s.size() < 3) throw EOleError(QStringLiteral("DeleteConTable expects [name, user, program]"));
  // A single statement with no explicit transaction. The affected-row count tells whether the
  // scheme existed.
  const int n = session.Login.Db->Backend().ExecChange(
      QStringLiteral("DELETE FROM DOCUS WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"),
      {VarToStr(s[0]).trimmed(), VarToStr(s[1]).trimmed(), VarToStr(s[2]).trimmed().toUpper()});
  return n > 0 ? QString() : QStringLiteral("查询方案 [%1] 不存在").arg(VarToStr(s[0]).trimmed());
}

QString TNexsrv01S::RenameScheme(const QVariantList& from, const QVariantList& to) {
  TSession& session = Session();
  // Both arrays must be well formed and belong to the login user. The user and program of the
  // update are then taken from the first array only.
  for (const QVariantList* s : {&from, &to}) {
    if (s->size() < 3)
      throw EOleError(QStringLiteral("ChangeConName expects [name, user, program] twice"));
    if (QString e = CheckOwner(*s, 1, session.Login.User, "ChangeConName"); !e.isEmpty()) return e;
  }
  const QString oldName = VarToStr(from[0]).trimmed(), newName = VarToStr(to[0]).trimmed();
  const QString user = VarToStr(from[1]).trimmed(), program = VarToStr(from[2]).trimmed().toUpper();
  if (QString e = CheckSchemeName(newName); !e.isEmpty()) return e;
  TSqlBackend& b = session.Login.Db->Backend();
  TSqlTransaction transaction(b);
  // Checked before the update, so renaming a scheme to its own name answers that the name already
  // exists.
  if (SchemeExists(*session.Login.Db, newName, user, program))
    return QStringLiteral("查询方案 [%1] 已存在").arg(newName);
  const int n = b.ExecChange(
      QStringLiteral(
          "UPDATE DOCUS SET NCONDITION = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?"),
      {newName, oldName, user, program});
  // When no row matched the old name, the call returns before Commit.
  if (n == 0) return QStringLiteral("查询方案 [%1] 不存在").arg(oldName);
  transaction.Commit();
  return QString();
}

}  // namespace vantor
