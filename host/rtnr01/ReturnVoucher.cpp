// Reading one return and the rows around it for its voucher.
#include "rtnr01/ReturnVoucher.h"

#include <QDate>
#include <QLocale>

#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// The answer columns, in the order of the select list below. One list for
// both, so that the reader cannot drift from the query.
enum TColumn {
  // Each enumerator is its column's position in the answer row. kSelectList, the three parameter
  // columns VoucherQuery appends and the names in VoucherColumns must all keep this order, and
  // cColumnCount (28) is the row width VoucherFromAnswer requires.
  cSupplier, cSupplierName, cSupplierFull, cDocType, cDocNumber, cLine, cDate, cQuantity,
  cRemark, cPackages, cSourceKind, cItem, cItemName, cItemSpec, cUnit, cPackageUnit,
  cSourceDate, cSourceQuantity, cSourcePackages, cLot, cCreator, cCreatorName, cCreateStamp,
  cCompany, cCompanyName, cDefaultCompanyName, cDateSeparator, cDecimals, cColumnCount
};

// The last three entries are null because those columns are ParameterColumn subqueries, which
// VoucherQuery appends in the order ZKM002, SYS002, SYS068. The two joins are exclusive, so
// COALESCE merges each source field from whichever one matched.
const char* const kSelectList[cColumnCount] = {
    "J.TJ001", "P.MA002", "P.MA003", "J.TJ002", "J.TJ003", "J.TJ004", "J.TJ005", "J.TJ006",
    "J.TJ007", "J.TJ008", "J.TJ009", "COALESCE(I.TI004, D.CD004)", "M.MB002", "M.MB003",
    "COALESCE(I.TI008, D.CD008)", "COALESCE(I.TI010, D.CD010)", "COALESCE(I.TI006, D.CD006)",
    "COALESCE(I.TI007, D.CD007)", "COALESCE(I.TI009, D.CD009)", "COALESCE(I.TI013, D.CD013)",
    "J.CREATOR", "U.MA002", "J.CREATE_DATE", "J.COMPANY", "C.MB002", nullptr, nullptr, nullptr};

// A system parameter as the company sees it: its own row first, else the
// row for every company.
QString ParameterColumn(const char* name) {
  // The name goes into the statement as it stands, so only fixed names are passed. MAX makes each
  // subquery a single value, or NULL when no row exists, which lets COALESCE fall back from the
  // company's row to the row with empty SP001.
  const QString n = QLatin1String(name);
  return QStringLiteral(
             "COALESCE((SELECT MAX(SP003) FROM ADMSP WHERE SP001 = J.COMPANY AND J.COMPANY <> '' "
             "AND SP002 = '%1'), (SELECT MAX(SP003) FROM ADMSP WHERE SP001 = '' AND SP002 = '%1'))")
      .arg(n);
}

// value() gives an empty QVariant for an index out of range, but VoucherFromAnswer checks the row
// width first.
QString Text(const QVariantList& row, TColumn c) { return VarToStr(row.value(c)).trimmed(); }

// Blank and non-numeric values both read as 0, so a line with no matching source yields zero
// quantities rather than an error.
double Number(const QVariantList& row, TColumn c) {
  const QVariant v = row.value(c);
  if (VarIsBlank(v)) return 0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? d : 0;
}

}  // namespace

QString TReturnVoucher::SourceLine() const {
  return QStringList{DocType, DocNumber, LineNumber}.join(QLatin1Char('-'));
}

bool TReturnVoucher::HasPackages() const {
  return !PackageUnit.isEmpty() || Packages != 0 || SourcePackages != 0;
}

// Rejects a non-array or a matrix, a count other than four, and any nested array or dispatch
// object, naming the bad key's index; the result holds trimmed texts in key order.
QStringList VoucherKeys(const QVariant& keys) {
  if (!VarIsArray(keys) || VarIsMatrix(keys))
    throw EOleError(QStringLiteral(
        "RTNR01.Report: the keys must be an array [TJ002, TJ003, TJ004, TJ005]"));
  const QVariantList list = keys.toList();
  if (list.size() != 4)
    throw EOleError(QStringLiteral("RTNR01.Report: the keys must be four values "
                                   "[TJ002, TJ003, TJ004, TJ005], not %1")
                        .arg(list.size()));
  QStringList out;
  for (int i = 0; i < list.size(); ++i) {
    if (VarIsArray(list[i]) || VarIsDispatch(list[i]))
      throw EOleError(
          QStringLiteral("RTNR01.Report: key %1 must be a plain value").arg(i));
    out.append(VarToStr(list[i]).trimmed());
  }
  return out;
}

QString VoucherColumns() {
  return QStringLiteral(
      "TJ001,TJ001C,SUPPLIER,TJ002,TJ003,TJ004,TJ005,TJ006,TJ007,TJ008,TJ009,TJ101C,TJ102C,"
      "TJ103C,TJ106C,TJ108C,TJ104C,TJ105C,TJ107C,TJ009C,CREATOR,CREATOR_NAME,CREATE_DATE,"
      "COMPANY,COMPANY_NAME,ZKM002,SYS002,SYS068");
}

QString VoucherQuery(const QStringList& keys) {
  // Q_ASSERT checks only in debug builds; callers pass the output of VoucherKeys. Each key goes
  // through QuotedStr before it is written into the WHERE clause.
  Q_ASSERT(keys.size() == 4);
  QStringList select;
  for (int c = 0; c < cColumnCount; ++c)
    if (kSelectList[c]) select.append(QLatin1String(kSelectList[c]));
  select << ParameterColumn("ZKM002") << ParameterColumn("SYS002") << ParameterColumn("SYS068");
  // The source line is a receipt line for kind "1" and an arrival line
  // otherwise; joining both under that condition keeps it one statement.
  return QStringLiteral(
             "SELECT %1 FROM MOCTJ J "
             "LEFT JOIN PURMA P ON P.MA001 = J.TJ001 "
             "LEFT JOIN MOCTI I ON J.TJ009 = '1' AND I.TI001 = J.TJ002 AND I.TI002 = J.TJ003 "
             "AND I.TI003 = J.TJ004 "
             "LEFT JOIN MOCCD D ON J.TJ009 <> '1' AND D.CD001 = J.TJ002 AND D.CD002 = J.TJ003 "
             "AND D.CD003 = J.TJ004 "
             "LEFT JOIN INVMB M ON M.MB001 = COALESCE(I.TI004, D.CD004) "
             "LEFT JOIN ZKMMA U ON U.MA001 = J.CREATOR "
             "LEFT JOIN ZKMMB C ON C.MB001 = J.COMPANY "
             "WHERE J.TJ002 = %2 AND J.TJ003 = %3 AND J.TJ004 = %4 AND J.TJ005 = %5")
      .arg(select.join(QStringLiteral(", ")), QuotedStr(keys[0]), QuotedStr(keys[1]),
           QuotedStr(keys[2]), QuotedStr(keys[3]));
}

std::optional<TReturnVoucher> VoucherFromAnswer(const QVariant& answer) {
  // A blank or empty answer means no such return; when several rows match, only the first is read.
  if (VarIsBlank(answer)) return std::nullopt;
  if (!VarIsArray(answer) || VarIsMatrix(answer))
    throw EOleError(QStringLiteral("RTNR01.Report: SimpleSql answered no rows but \"%1\"")
                        .arg(VarToStr(answer)));
  const QVariantList rows = answer.toList();
  if (rows.isEmpty()) return std::nullopt;
  // A row must be an array at least cColumnCount wide; a single non-array value is reported as one
  // column.
  if (!VarIsArray(rows.first()) || rows.first().toList().size() < cColumnCount)
    throw EOleError(QStringLiteral("RTNR01.Report: SimpleSql answered a row of %1 columns, "
                                   "the voucher needs %2")
                        .arg(VarIsArray(rows.first()) ? rows.first().toList().size() : 1)
                        .arg(int(cColumnCount)));
  const QVariantList r = rows.first().toList();
  TReturnVoucher v;
  v.SupplierCode = Text(r, cSupplier);
  v.SupplierName = Text(r, cSupplierName);
  v.SupplierFullName = Text(r, cSupplierFull);
  v.DocType = Text(r, cDocType);
  v.DocNumber = Text(r, cDocNumber);
  v.LineNumber = Text(r, cLine);
  v.ReturnDate = Text(r, cDate);
  v.Quantity = Number(r, cQuantity);
  v.Remark = VarToStr(r.value(cRemark)).trimmed();
  v.Packages = Number(r, cPackages);
  v.SourceKind = Text(r, cSourceKind);
  v.ItemCode = Text(r, cItem);
  v.ItemName = Text(r, cItemName);
  v.ItemSpec = Text(r, cItemSpec);
  v.Unit = Text(r, cUnit);
  v.PackageUnit = Text(r, cPackageUnit);
  v.SourceDate = Text(r, cSourceDate);
  v.SourceQuantity = Number(r, cSourceQuantity);
  v.SourcePackages = Number(r, cSourcePackages);
  v.LotNumber = Text(r, cLot);
  v.Creator = Text(r, cCreator);
  v.CreatorName = Text(r, cCreatorName);
  v.CreateStamp = Text(r, cCreateStamp);
  v.CompanyCode = Text(r, cCompany);
  v.CompanyName = Text(r, cCompanyName);
  // When the company has no name of its own, the ZKM002 parameter stands in.
  if (v.CompanyName.isEmpty()) v.CompanyName = Text(r, cDefaultCompanyName);
  const QString separator = Text(r, cDateSeparator);
  // Only a one-character separator replaces the default '/'; decimals that are non-numeric or
  // outside 0 to 6 leave the default of 3.
  if (separator.size() == 1) v.DateSeparator = separator;
  bool ok = false;
  const int decimals = Text(r, cDecimals).toInt(&ok);
  if (ok && decimals >= 0 && decimals <= 6) v.QuantityDecimals = decimals;
  return v;
}

QString VoucherDate(const QString& stored, const QString& separator) {
  const QString s = stored.trimmed();
  // Only eight characters that parse as a real yyyyMMdd day are split; anything else, such as a
  // blank or a thirteenth month, comes back trimmed and unchanged.
  if (s.size() != 8 || !QDate::fromString(s, QStringLiteral("yyyyMMdd")).isValid()) return s;
  return QStringList{s.left(4), s.mid(4, 2), s.right(2)}.join(separator);
}

QString VoucherNumber(double value, int decimals) {
  // A fixed English (US) locale makes the output independent of the system locale: 1234.5 with 2
  // decimals gives 1,234.50.
  QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale.toString(value, 'f', decimals);
}

}  // namespace vantor
