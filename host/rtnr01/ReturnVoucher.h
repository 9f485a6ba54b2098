// What a return voucher shows, and how it is read: one "SimpleSql" query
// through the work centre's counter service joins the return with its
// supplier, its source line (a receipt line or an arrival line, by the
// return's source kind), the item of that line, the creator and the company,
// and takes the display parameters of the company along in the same row.
//
// The query travels as text, since the procedure accepts no parameters: the
// key values are written into it as SQL string literals with every quote
// doubled, so a key can only ever be compared, never change the statement.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace vantor {

struct TReturnVoucher {
  QString CompanyCode, CompanyName;
  QString SupplierCode, SupplierName, SupplierFullName;
  QString SourceKind;  // "1" receipt line, anything else arrival line
  QString DocType, DocNumber, LineNumber;
  QString ReturnDate;  // YYYYMMDD as stored
  double Quantity = 0, Packages = 0;
  QString Remark;
  QString ItemCode, ItemName, ItemSpec;
  QString Unit, PackageUnit, LotNumber;
  QString SourceDate;  // YYYYMMDD
  double SourceQuantity = 0, SourcePackages = 0;
  QString Creator, CreatorName, CreateStamp;
  QString DateSeparator = QStringLiteral("/");
  int QuantityDecimals = 3;

  bool FromArrival() const { return SourceKind.trimmed() != QLatin1String("1"); }
  // "5901-20240101001-0001": the source line as users name it.
  QString SourceLine() const;
  // Whether the voucher has anything to say about packages.
  bool HasPackages() const;
};

// The four key values [TJ002, TJ003, TJ004, TJ005] as texts; raises EOleError
// naming what is wrong when keys is not an array of four plain values.
QStringList VoucherKeys(const QVariant& keys);

// "'" + text with every quote doubled + "'".
QString SqlLiteral(const QString& text);

// The statement and the column list handed to "SimpleSql".
QString VoucherQuery(const QStringList& keys);
QString VoucherColumns();

// The voucher of the first row of a "SimpleSql" answer; none when the
// answer holds no row. Raises EOleError when a row is not shaped as the
// query's columns.
std::optional<TReturnVoucher> VoucherFromAnswer(const QVariant& answer);

// Display forms: "2024/01/10" from "20240110" (other text as it is), and
// quantities with the company's decimals and thousands separators.
QString VoucherDate(const QString& stored, const QString& separator);
QString VoucherNumber(double value, int decimals);

}  // namespace vantor
