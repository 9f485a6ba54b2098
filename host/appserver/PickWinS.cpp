// The lookup-data object.
#include "appserver/PickWinS.h"

#include "appserver/BaseLimitedCalls.h"
#include "appserver/Catalogue.h"
#include "appserver/ServerArgs.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// Registered when the library loads; each creation builds an instance with its own database pool,
// properties and record cursor.
const TOleClassRegistrar registrar(TPickWinS::ProgId(), [] { return TDispatchRef(new TPickWinS); });

// The only provider name the provider calls accept.
const QString kProvider = QStringLiteral("pvdF2Win");

void CheckProvider(const QString& name) {
  if (name.trimmed().compare(kProvider, Qt::CaseInsensitive) != 0)
    throw EDatabaseError(
        QStringLiteral("The lookup server has no provider named \"%1\"").arg(name));
}

QVariant TextList(const QStringList& l) {
  QVariantList out;
  for (const QString& s : l)
    out.append(s);
  return out;
}

// Numbers stay numbers; everything else travels as text.
TFieldType TypeOfColumn(const QList<QVariantList>& rows, int column) {
  // The first non-blank value in the column decides the type: [null, 3.5] gives ftFloat. A column
  // with only blanks is treated as text.
  for (const QVariantList& r : rows) {
    const QVariant& v = r.value(column);
    if (VarIsBlank(v)) continue;
    return VarIsNumeric(v) ? ftFloat : ftString;
  }
  return ftString;
}

}  // namespace

QString TPickWinS::ProgId() { return QStringLiteral("PickWinS.Class1"); }

TPickWinS::TPickWinS() {
  Method(QStringLiteral("F2GetData"), [this](QVariantList& args) {
    TServerArgs a(args, "F2GetData", 1);
    // The request array is passed on raw, with an optional filter text as the second argument.
    return F2GetData(args[0], a.OptionalText(1));
  });
  Method(QStringLiteral("F2Columns"), [this](QVariantList& args) {
    TServerArgs a(args, "F2Columns", 2);
    // Table and kind are required; the language and database are optional.
    return Describe(a.Text(0), a.Text(1), MessageLanguageOf(a.OptionalText(2)), a.OptionalText(3));
  });
  Method(QStringLiteral("AS_DataRequest"), [this](QVariantList& args) {
    TServerArgs a(args, "AS_DataRequest", 2);
    CheckProvider(a.Text(0));
    // Builds the packet that later AS_GetRecords calls page through.
    return DataRequest(args[1]);
  });
  Method(QStringLiteral("AS_GetRecords"), [this](QVariantList& args) {
    TServerArgs a(args, "AS_GetRecords", 3);
    CheckProvider(a.Text(0));
    return GetRecords(a.Int(1), a.Int(2));
  });
  // Every update is refused, so nothing is ever written through this object.
  Method(QStringLiteral("AS_ApplyUpdates"), [](QVariantList&) -> QVariant {
    throw EDatabaseError(QStringLiteral("The lookup provider pvdF2Win is read-only"));
  });
  // Read-only: it has no setter.
  Property(QStringLiteral("MaxRows"), [] { return QVariant(TCatalogue::MaxLookupRows); });
  Property(
      QStringLiteral("DatabaseName"), [this] { return QVariant(database_); },
      [this](const QVariant& v) { database_ = VarToStr(v).trimmed(); });
  Property(
      QStringLiteral("UserID"), [this] { return QVariant(user_); },
      [this](const QVariant& v) { user_ = VarToStr(v).trimmed(); });
  Property(
      QStringLiteral("CompanyID"), [this] { return QVariant(company_); },
      [this](const QVariant& v) { company_ = VarToStr(v).trimmed(); });
}

// Works like the service's database choice: an explicit name wins, a remote caller falls back to
// and is limited to its login, and the chosen name is remembered.
TCompanyDb& TPickWinS::Db(const QString& database) {
  QString name = database.trimmed().isEmpty() ? database_ : database.trimmed();
  // A remote client reaches the database of its login only.
  if (const TSessionIdentity* caller = RemoteCaller()) {
    if (name.isEmpty()) name = caller->Database;
    CheckRemoteCaller(QStringLiteral("PickWinS.Class1"), QString(), caller->Company, name);
  }
  if (name.isEmpty())
    throw EDatabaseError(QStringLiteral("The lookup request names no company database"));
  TCompanyDb& db = pool_.Get(name);
  database_ = name;
  return db;
}

// The request needs at least three elements, and its table and kind must not be arrays. A text
// slot that is missing or holds an array reads as empty.
TPickWinS::TRequest TPickWinS::ParseRequest(const QVariant& request) const {
  if (!VarIsArray(request) || request.toList().size() < 3)
    throw EDatabaseError(
        QStringLiteral("A lookup request must be an array [table, kind, parameters, ...]"));
  const QVariantList r = request.toList();
  for (int i : {0, 1})
    if (VarIsArray(r[i]))
      throw EDatabaseError(QStringLiteral("The lookup request's table and kind must be texts"));
  const auto text = [&r](int at) {
    return at >= 0 && at < r.size() && !VarIsArray(r[at]) ? VarToStr(r[at]).trimmed() : QString();
  };
  // The full request carries the database at 6, its company at 5, the
  // BaseLimited mark at 14 and the user at 18; the open parameters the
  // database at 5 and the mark at 10.
  const bool full = r.size() >= 19, open = !full && r.size() >= 14;
  TRequest out{VarToStr(r[0]), VarToStr(r[1]), text(full ? 6 : open ? 5 : -1),
               text(full ? 18 : -1), text(full ? 5 : -1), r[2], QVariant()};
  if (full || open) out.BaseLimited = text(full ? 14 : 10);
  // An empty user or company in the request falls back to the object's properties.
  if (out.User.isEmpty()) out.User = user_;
  if (out.Company.isEmpty()) out.Company = company_;
  return out;
}

TLookupDef TPickWinS::LookupOf(TCatalogue& catalogue, TCompanyDb& db, const TRequest& r,
                               QVariantList& params) const {
  const TLookupDef d = catalogue.Lookup(r.Table, r.Kind);
  // The limits come from the request's user, company and mark, on the lookup's own table.
  // LimitedLookup receives params by reference and may change them.
  const TBaseLimits limits = CallLimits(db, CallLoginOf(r.User, r.Company, r.BaseLimited), d.Table);
  return LimitedLookup(catalogue, db, d, limits, params);
}

QVariant TPickWinS::F2GetData(const QVariant& request, const QString& filter) {
  const TRequest r = ParseRequest(request);
  TCompanyDb& db = Db(r.Database);
  TCatalogue catalogue(db);
  QVariantList params = CatalogueParams(r.Params, QStringLiteral("F2GetData"));
  const TLookupDef d = LookupOf(catalogue, db, r, params);
  QVariantList rows;
  for (const QVariantList& row : catalogue.RunLookup(d, params, filter))
    rows.append(QVariant(row));
  return rows;
}

QVariant TPickWinS::Description(const TLookupDef& d, TMessageLanguage language) {
  // Any language but English or Traditional uses the simplified captions.
  const QStringList& captions = language == mlEnglish       ? d.CaptionsEnglish
                                : language == mlTraditional ? d.CaptionsTraditional
                                                            : d.Captions;
  // The description is [columns, captions, key columns, title].
  return QVariantList{TextList(d.Columns), TextList(captions), TextList(d.KeyColumns), d.Title};
}

QVariant TPickWinS::Describe(const QString& table, const QString& kind, TMessageLanguage language,
                             const QString& database) {
  return Description(TCatalogue(Db(database)).Lookup(table, kind), language);
}

QVariant TPickWinS::DataRequest(const QVariant& request) {
  const TRequest r = ParseRequest(request);
  TCompanyDb& db = Db(r.Database);
  TCatalogue catalogue(db);
  QVariantList params = CatalogueParams(r.Params, QStringLiteral("pvdF2Win"));
  const TLookupDef d = LookupOf(catalogue, db, r, params);
  const QList<QVariantList> rows = catalogue.RunLookup(d, params);
  // Each DataRequest replaces the previous packet. Every field is read-only; text fields get size
  // 255 and numbers 0.
  rows_ = TDataPacket();
  for (int i = 0; i < d.Columns.size(); ++i) {
    TPacketFieldDef f;
    f.Name = d.Columns[i];
    f.DataType = TypeOfColumn(rows, i);
    f.Size = f.DataType == ftString ? 255 : 0;
    f.ReadOnly = true;
    f.InKey = d.KeyColumns.contains(f.Name);
    rows_.Fields.append(f);
  }
  // Rows are padded with nulls or cut to the column count: with 3 columns, a row of 2 gains one
  // null and a row of 5 keeps its first 3.
  for (QVariantList row : rows) {
    while (row.size() < d.Columns.size())
      row.append(Null());
    rows_.Rows.append(row.mid(0, d.Columns.size()));
  }
  // The cursor restarts. The answer is the description, while the rows come through AS_GetRecords.
  next_ = 0;
  return Description(d, mlSimplified);
}

// A count of -1 fetches the rest. poRestart rewinds the cursor and adds the field definitions;
// without it the packet has rows only. For example, with 10 rows, next_ at 8 and a count of 5, two
// rows come back and Eof is true. Before any DataRequest, the answer is empty with Eof set.
QVariant TPickWinS::GetRecords(int count, int options) {
  if (count < -1)
    throw EDatabaseError(QStringLiteral("AS_GetRecords: the record count must be -1 or more"));
  TDataPacket p;
  if (options & poRestart) {
    next_ = 0;
    p.Fields = rows_.Fields;
  }
  const qsizetype n =
      count < 0 ? rows_.Rows.size() - next_ : qMin<qsizetype>(count, rows_.Rows.size() - next_);
  p.Rows = rows_.Rows.mid(next_, n);
  next_ += n;
  p.Eof = next_ >= rows_.Rows.size();
  return PacketToVariant(p);
}

}  // namespace vantor
