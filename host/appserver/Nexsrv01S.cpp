// Members of Nexsrv01S.Class1: the login and its values, and the calls
// that need no provider.
#include "appserver/Nexsrv01S.h"

#include <QDate>

#include "appserver/Nexsrv01SSession.h"
#include "appserver/ServerArgs.h"
#include "appserver/ServerValues.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// A value ReadNumber cannot read raises EConvertError naming the member and the text received.
double Number(const QVariant& v, const char* member) {
  double d = 0;
  if (!ReadNumber(v, &d))
    throw EConvertError(
        QStringLiteral("%1: \"%2\" is not a number").arg(QLatin1String(member), VarToStr(v)));
  return d;
}

// Whole results stay integers, as the caller's variant was.
QVariant NumberVariant(double d) {
  // Values below 9e15 are exact in a double. So 2.0 becomes int 2, 5e9 becomes qint64, and 2.5
  // stays a double.
  if (d == double(qint64(d)) && qAbs(d) < 9.0e15)
    return qint64(d) == int(qint64(d)) ? QVariant(int(d)) : QVariant(qint64(d));
  return QVariant(d);
}

// This registers the ProgId with a factory that creates a new object for each creation request.
const TOleClassRegistrar registrar(TNexsrv01S::ProgId(),
                                   [] { return TDispatchRef(new TNexsrv01S); });

}  // namespace

QString TNexsrv01S::ProgId() { return QStringLiteral("Nexsrv01S.Class1"); }

// refusal_ is the text Session() raises on every call that needs a session until a Connect
// succeeds.
TNexsrv01S::TNexsrv01S()
    : refusal_(QStringLiteral("Not connected: call Connect with a login the server accepts "
                              "first")) {
  RegisterMembers();
  RegisterProviderProtocol();
  RegisterSchemeCalls();
}

TNexsrv01S::~TNexsrv01S() = default;

void TNexsrv01S::RegisterMembers() {
  Method(QStringLiteral("Whatis"),
         [this](QVariantList& args) { return Whatis(TServerArgs(args, "Whatis", 1).Text(0)); });
  Method(QStringLiteral("Echo"), [this](QVariantList& args) { return Echo(args); });
  Method(QStringLiteral("Increment"), [this](QVariantList& args) { return Increment(args); });
  Method(QStringLiteral("SetTopRow"), [this](QVariantList& args) {
    TServerArgs(args, "SetTopRow", 1);
    // SetTopRow truncates toward zero and turns negatives into 0; the TopRow property setter only
    // truncates.
    topRow_ = qMax(0, int(Number(args[0], "SetTopRow")));
    return QVariant();
  });
  Property(
      QStringLiteral("TopRow"), [this] { return QVariant(topRow_); },
      [this](const QVariant& v) { topRow_ = int(Number(v, "TopRow")); });
  Method(QStringLiteral("Connect"), [this](QVariantList& args) {
    TServerArgs(args, "Connect", 1);
    // An argument that is not an array becomes an empty list, which Connect refuses as malformed;
    // the answer is the TConnectResult as an int.
    return QVariant(int(Connect(VarIsArray(args[0]) ? args[0].toList() : QVariantList())));
  });
  Method(QStringLiteral("SvrData"), [this](QVariantList&) { return QVariant(SvrData()); });
  Method(QStringLiteral("GetRecCount"),
         [this](QVariantList&) { return QVariant(Session().Main->RecordCount()); });
  Method(QStringLiteral("GetBaseLimitedRecs"),
         [this](QVariantList& args) { return GetBaseLimitedRecs(args); });
  Method(QStringLiteral("GetFormat"), [this](QVariantList& args) {
    TServerArgs a(args, "GetFormat", 2);
    return QVariant(GetFormat(a.Text(0), a.Text(1)));
  });
}

QVariant TNexsrv01S::Whatis(const QString& item) const {
  const QString key = item.trimmed().toUpper();
  // TODAY answers the current date as yyyyMMdd and SQLTYPE answers 0; any other item raises.
  if (key == QLatin1String("TODAY"))
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  if (key == QLatin1String("SQLTYPE")) return 0;
  throw EOleError(QStringLiteral("Whatis: unknown item \"%1\"").arg(item));
}

QVariant TNexsrv01S::Echo(const QVariantList& args) const { return QVariant(args); }

// Increment(var value, step = 1): value := value + step; answers the new value.
QVariant TNexsrv01S::Increment(QVariantList& args) const {
  // Writing into args[0] hands the new value back through the caller's by-reference argument. For
  // example, 3 with step 2 gives int 5, and 1.5 with the default step gives 2.5.
  TServerArgs(args, "Increment", 1);
  const double value = Number(args[0], "Increment");
  const double step = args.size() > 1 ? Number(args.at(1), "Increment") : 1.0;
  args[0] = NumberVariant(value + step);
  return args[0];
}

TConnectResult TNexsrv01S::Connect(const QVariantList& login) {
  // Any earlier session is dropped first, so a refused or failed Connect leaves the object
  // unconnected.
  session_.reset();
  // Only the first four entries are checked here; they must exist and be single values. Further
  // entries are not examined.
  bool malformed = login.size() < 4;
  for (int i = 0; i < 4 && !malformed; ++i)
    malformed = VarIsArray(login[i]) || VarIsDispatch(login[i]);
  if (malformed) {
    refusal_ = QStringLiteral("Not connected: Connect answered %1, the login is not [program, "
                              "user, company, database, flag, flag] of texts")
                   .arg(int(crMalformedLogin));
    return crMalformedLogin;
  }
  const QString user = VarToStr(login[1]).trimmed(), company = VarToStr(login[2]).trimmed(),
                database = VarToStr(login[3]).trimmed();
  // A remote client acts for the login its connection proved, nobody else.
  const TSessionIdentity* caller = RemoteCaller();
  // When the connection carries a proven identity, the login's user, company and database must
  // match it.
  if (caller && !caller->Matches(user, company, database)) {
    refusal_ = QStringLiteral("Not connected: Connect answered %1, this connection did not log "
                              "in as the user \"%2\" of the company \"%3\" in \"%4\"")
                   .arg(int(crNotThisConnectionsLogin))
                   .arg(user, company, database);
    return crNotThisConnectionsLogin;
  }
  try {
    return OpenSession(VarToStr(login[0]).trimmed().toUpper(), user, company, database);
  } catch (const Exception& e) {
    // The failure's message becomes the refusal text for later calls, and the exception is
    // rethrown to the caller.
    refusal_ = QStringLiteral("Not connected: Connect failed, %1").arg(e.Message());
    throw;
  }
}

TNexsrv01S::TSession& TNexsrv01S::Session() const {
  if (!session_) throw EOleError(refusal_);
  return *session_;
}

QString TNexsrv01S::SvrData() const {
  const TSession& s = Session();
  // The lines are NAME=value pairs joined by CRLF. M11_SELECT appears only for a non-empty
  // selection, and the H11 lines only when the login is limited.
  QStringList lines = {
      QStringLiteral("USER_GROUP=") + s.Rights.HomeGroup(),
      QStringLiteral("POWER_DATA=") + s.Rights.PowerData(),
      QStringLiteral("GROUP_LIST=") + s.Rights.GroupList(),
      QStringLiteral("EX_POWER=") + s.Rights.ExtraPower(),
      QStringLiteral("BaseLimited=") + QLatin1String(s.Limits.Any() ? "Y" : "N"),
      QStringLiteral("MAX_RECORD=") + s.MaxRecord,
      QStringLiteral("M11_TABLE=") + s.Table,
      QStringLiteral("M11_KEY=") + s.KeyFields.join(QLatin1Char(',')),
  };
  if (!s.Select.isEmpty()) lines.append(QStringLiteral("M11_SELECT=") + s.Select);
  // What GetBaseLimitedRecs answers keys of, and over which table.
  if (s.Limits.Any())
    lines << QStringLiteral("H11_TABLE=") + s.Table
          << QStringLiteral("H11_KEY=") + s.KeyFields.join(QLatin1Char(','));
  return lines.join(QStringLiteral("\r\n"));
}

// (prefix, condition, row count) -> [permitted count, permitted keys]. A
// key is the values of the key fields, each padded with blanks to the
// field's size, joined by "-", as the client builds the key of a row it
// holds. An unlimited login permits every row the client counted without
// reading them.
QVariant TNexsrv01S::GetBaseLimitedRecs(const QVariantList& args) const {
  TServerArgs a(args, "GetBaseLimitedRecs", 3);
  const TSession& s = Session();
  QString prefix = a.Text(0).trimmed().toUpper();
  // The prefix is normalised, so "m11" becomes "M11_".
  if (!prefix.endsWith(QLatin1Char('_'))) prefix += QLatin1Char('_');
  // Detail rights ("F..") would need a detail table, which no program here has.
  if (prefix.startsWith(QLatin1Char('F')) || !s.Main)
    throw EOleError(QStringLiteral("GetBaseLimitedRecs: the program %1 has no table for \"%2\"")
                        .arg(s.Login.Program, prefix));
  // An unlimited login answers the client's own row count and an empty key list, without reading
  // anything.
  if (!s.Limits.Any()) return QVariant(QVariantList{a.Int(2), QVariantList()});
  const QList<TPacketFieldDef> fields = s.Main->FieldDefs();
  QList<int> sizes;
  // Each key field takes the size of the field definition with the same name, ignoring case, with
  // the last match winning. A key without a definition gets size 0 and no padding.
  for (const QString& k : s.KeyFields) {
    int size = 0;
    for (const TPacketFieldDef& f : fields)
      if (f.Name.compare(k, Qt::CaseInsensitive) == 0) size = f.Size;
    sizes.append(size);
  }
  QVariantList keys;
  for (const QVariantList& row : s.Main->PermittedRows(a.Text(1), s.KeyFields)) {
    QStringList parts;
    for (qsizetype i = 0; i < row.size(); ++i)
      parts.append(VarToStr(row[i]).leftJustified(sizes.value(i), QLatin1Char(' ')));
    keys.append(parts.join(QLatin1Char('-')));
  }
  return QVariant(QVariantList{int(keys.size()), keys});
}

QString TNexsrv01S::GetFormat(const QString& company, const QString& program) const {
  const TSession& s = Session();
  // The remote caller is checked against the given company and the session's database, with no
  // user named.
  CheckRemoteCaller(QStringLiteral("GetFormat"), QString(), company, s.Login.Db->Name());
  // The format text is looked up by the trimmed company and the upper-case program; an unknown
  // pair answers an empty text.
  return VarToStr(Session().Login.Db->SelectValue(
      QStringLiteral("SELECT FM003 FROM ADMFM WHERE FM001 = ?1 AND FM002 = ?2"),
      {company.trimmed(), program.trimmed().toUpper()}));
}

}  // namespace vantor
