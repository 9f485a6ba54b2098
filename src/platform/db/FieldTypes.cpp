// Conversions of the field classes: text to stored value with a message a
// user can act on, stored value to text by the field's pictures.
#include "platform/db/FieldTypes.h"

#include "platform/db/DateTimeText.h"
#include "platform/db/FormatFloat.h"
#include "platform/os/Exceptions.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace vantor {
namespace {

// Thousands separators are accepted only where they group three digits, so
// that "1,234.5" reads as typed while "1,5" stays an error.
QString StripGrouping(const QString& s) {
  // Only a fully grouped integer part qualifies: "-12,345,678.9" becomes "-12345678.9". "1,5" and
  // "12,34" stay as typed and then fail to parse.
  static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  return grouped.match(s).hasMatch() ? QString(s).remove(QLatin1Char(',')) : s;
}

bool ParseInteger(const QString& text, qint64& out) {
  bool ok = false;
  // QString::toLongLong ignores the locale and reports failure on overflow or stray characters, so
  // "1e3" or "99999999999999999999" are refused.
  out = StripGrouping(text).toLongLong(&ok);
  return ok;
}

bool ParseFloat(const QString& text, double& out) {
  bool ok = false;
  out = StripGrouping(text).toDouble(&ok);
  return ok && std::isfinite(out);
}

// Bool is left out on purpose. Callers test it first and map it to 1 or 0, or true and false.
bool IsNumberType(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// Byte arrays read as Latin-1, one character per byte. Dates and date-times use the short date
// format, with the long time format appended for date-times.
QString AnyToText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: return FloatToStrGeneral(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    case QMetaType::QDate: return FormatDateTime(ShortDateFormat(), DateToDateTime(v.toDate()));
    case QMetaType::QDateTime:
      return FormatDateTime(ShortDateFormat() + QLatin1Char(' ') + LongTimeFormat(),
                            QDateTimeToDateTime(v.toDateTime()));
    default: return v.toString();
  }
}

}  // namespace

// --- text ----------------------------------------------------------------------------

TStringField::TStringField(QObject* owner, TFieldType type) : TField(type, owner) { SetSize(20); }

QVariant TStringField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  return AnyToText(v);
}

// Preset values and answers stored by code may be longer than the column:
// they are cut to Size (counted in UTF-16 units, as QString and the edits
// count), never inside a surrogate pair. A GUID cut short would name
// another record, so it is refused instead.
QVariant TStringField::AssignedValue(const QVariant& v) const {
  // Coerce runs first, so numbers and dates are measured as their text.
  const QVariant stored = Coerce(v);
  const QString s = stored.toString();
  // A Size of zero or less means no limit.
  if (VarIsBlank(stored) || Size() <= 0 || s.size() <= Size()) return stored;
  if (DataType() == ftGuid)
    throw EConvertError(QStringLiteral("'%1' is too long for field '%2': at most %3 characters are allowed")
                            .arg(s, DisplayName()).arg(Size()));
  qsizetype cut = Size();
  // For example, with Size 3 and "ab" followed by a surrogate pair (four units), unit 2 is high
  // and unit 3 is low. The cut moves to 2 and the result is "ab".
  if (s.at(cut - 1).isHighSurrogate() && s.at(cut).isLowSurrogate()) --cut;
  return s.left(cut);
}

TMemoField::TMemoField(QObject* owner) : TField(ftMemo, owner) {}

QVariant TMemoField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  return AnyToText(v);
}

// --- numbers ---------------------------------------------------------------------------

TNumericField::TNumericField(TFieldType type, QObject* owner) : TField(type, owner) {
  SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const QString& f) {
  displayFormat_ = f;
  SetAlignment(Alignment());  // tells the controls
}

void TNumericField::SetEditFormat(const QString& f) { editFormat_ = f; }

QString TNumericField::Picture(bool display) const {
  // Display always uses DisplayFormat. Editing uses EditFormat and falls back to DisplayFormat
  // when EditFormat is empty.
  return display || editFormat_.isEmpty() ? displayFormat_ : editFormat_;
}

TIntegerField::TIntegerField(QObject* owner, TFieldType type) : TNumericField(type, owner) {}

qint64 TIntegerField::TypeMin() const {
  switch (DataType()) {
    case ftSmallint: return -32768;
    case ftWord: return 0;
    default: return std::numeric_limits<int>::min();
  }
}

qint64 TIntegerField::TypeMax() const {
  switch (DataType()) {
    case ftSmallint: return 32767;
    case ftWord: return 65535;
    default: return std::numeric_limits<int>::max();
  }
}

// Widths fit the longest text of each range: "-32768" is 6 characters, "65535" is 5 and
// "-2147483648" is 11.
int TIntegerField::DefaultWidth() const {
  switch (DataType()) {
    case ftSmallint: return 6;
    case ftWord: return 5;
    default: return 11;
  }
}

QVariant TIntegerField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  double number = 0;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return Null();
    qint64 i = 0;
    if (!ParseInteger(s, i)) RaiseConvert(s, QStringLiteral("integer value"));
    number = double(i);
  } else if (v.typeId() == QMetaType::Bool) {
    number = v.toBool() ? 1 : 0;
  } else if (IsNumberType(v)) {
    // A Double is rounded half away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Other number
    // types go through toLongLong.
    number = v.typeId() == QMetaType::Double ? std::round(v.toDouble()) : double(v.toLongLong());
    if (!std::isfinite(number)) RaiseConvert(v.toString(), QStringLiteral("integer value"));
  } else {
    RaiseConvert(AnyToText(v), QStringLiteral("integer value"));
  }
  // The field's own range applies when either bound is non-zero. A field left at 0..0 therefore
  // uses the type's range, for example 0..65535 for a word field.
  const bool ownRange = minValue_ != 0 || maxValue_ != 0;
  const double lo = ownRange ? minValue_ : double(TypeMin());
  const double hi = ownRange ? maxValue_ : double(TypeMax());
  if (number < lo || number > hi) RaiseRange(number, lo, hi);
  // Every path to here has passed the range check, so the cast stays in int range whatever the
  // bounds.
  return int(number);
}

QString TIntegerField::FormatText(const QVariant& stored, bool display) const {
  const QString pic = Picture(display);
  // Without a picture the value is printed as plain digits. A picture formats it through the float
  // formatter.
  return pic.isEmpty() ? QString::number(stored.toLongLong()) : FormatFloat(pic, stored.toDouble());
}

QVariant TLargeintField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return Null();
    qint64 i = 0;
    if (!ParseInteger(s, i)) RaiseConvert(s, QStringLiteral("integer value"));
    return i;
  }
  if (v.typeId() == QMetaType::Bool) return qint64(v.toBool() ? 1 : 0);
  if (!IsNumberType(v)) RaiseConvert(AnyToText(v), QStringLiteral("integer value"));
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = std::round(v.toDouble());
    // The bound sits just below the qint64 limit of about 9.22e18, so the cast to qint64 cannot
    // overflow. NaN and infinity are reported as range errors too.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) RaiseRange(d, -9.2e18, 9.2e18);
    return qint64(d);
  }
  // Integer-typed variants are taken as they are, with no range check beyond qint64.
  return v.toLongLong();
}

QString TLargeintField::FormatText(const QVariant& stored, bool display) const {
  const QString pic = Picture(display);
  return pic.isEmpty() ? QString::number(stored.toLongLong()) : FormatFloat(pic, stored.toDouble());
}

TFloatField::TFloatField(QObject* owner, TFieldType type) : TNumericField(type, owner) {}

QVariant TFloatField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  double d = 0;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return Null();
    if (!ParseFloat(s, d)) RaiseConvert(s, QStringLiteral("floating point value"));
  } else if (v.typeId() == QMetaType::Bool) {
    d = v.toBool() ? 1 : 0;
  } else if (IsNumberType(v)) {
    d = v.toDouble();
    if (!std::isfinite(d)) RaiseConvert(v.toString(), QStringLiteral("floating point value"));
  } else {
    RaiseConvert(AnyToText(v), QStringLiteral("floating point value"));
  }
  // The same both-zero rule as for integers: 0..0 means no range at all.
  if ((minValue_ != 0 || maxValue_ != 0) && (d < minValue_ || d > maxValue_))
    RaiseRange(d, minValue_, maxValue_);
  // Normalize runs after the range check, so subtype rounding, and any BCD digit limit, applies
  // only to values inside MinValue..MaxValue.
  return Normalize(d);
}

double TFloatField::Normalize(double v) const { return v; }

QString TFloatField::FormatText(const QVariant& stored, bool display) const {
  const double d = stored.toDouble();
  const QString pic = Picture(display);
  if (!pic.isEmpty()) return FormatFloat(pic, d);
  // A currency value without a picture is displayed grouped with two decimals, but edited as plain
  // fixed two-decimal text with no separators.
  if (currency_) return display ? FormatFloat(QStringLiteral("#,##0.00"), d) : FloatToStrFixed(d, 2);
  // A precision outside 1..15 falls back to 15 significant digits.
  return FloatToStrGeneral(d, precision_ > 0 && precision_ <= 15 ? precision_ : 15);
}

TCurrencyField::TCurrencyField(QObject* owner) : TFloatField(owner, ftCurrency) { SetCurrency(true); }

double TCurrencyField::Normalize(double v) const { return RoundToDecimals(v, 4); }

TBCDField::TBCDField(QObject* owner) : TFloatField(owner, ftBCD) {
  SetSize(4);
  SetPrecision(0);
}

double TBCDField::Normalize(double v) const {
  // Size is the count of decimals, clamped to 0..15, so a negative Size rounds to whole numbers.
  const int decimals = qBound(0, Size(), 15);
  const double r = RoundToDecimals(v, decimals);
  if (Precision() > decimals && Precision() <= 15) {
    // The largest magnitude the digits allow. With Precision 6 and Size 2 the limit is 10^4 -
    // 10^-2 = 9999.99. The rounded value is tested, but the error reports the value as given.
    const double limit = std::pow(10.0, Precision() - decimals) - std::pow(10.0, -decimals);
    if (std::fabs(r) > limit) RaiseRange(v, -limit, limit);
  }
  return r;
}

// --- Boolean ----------------------------------------------------------------------------

TBooleanField::TBooleanField(QObject* owner)
    : TField(ftBoolean, owner), displayValues_(QStringLiteral("True;False")) {}

// DisplayValues is split at ';'. A missing false text reads as empty, as does an empty true part
// such as ";No".
QString TBooleanField::TextOf(bool b) const {
  const QStringList parts = displayValues_.split(QLatin1Char(';'));
  if (b) return parts.value(0);
  return parts.value(1);
}

QVariant TBooleanField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  // Any non-zero number is true, so 0.5 becomes true.
  if (IsNumberType(v)) return v.toDouble() != 0;
  const QString s = AnyToText(v);
  if (s.isEmpty()) return Null();
  // An abbreviation of either display value is enough, as in a grid cell.
  if (TextOf(false).startsWith(s, Qt::CaseInsensitive)) return false;
  if (TextOf(true).startsWith(s, Qt::CaseInsensitive)) return true;
  RaiseConvert(s, QStringLiteral("boolean value"));
}

QString TBooleanField::StoredToString(const QVariant& stored) const { return TextOf(stored.toBool()); }

// --- dates --------------------------------------------------------------------------------

TDateTimeField::TDateTimeField(QObject* owner, TFieldType type) : TField(type, owner) {}

int TDateTimeField::DefaultWidth() const { return DataType() == ftDateTime ? 18 : 10; }

double TDateTimeField::ParseText(const QString& text) const {
  // Each type accepts only its own text form. A date field does not take a time of day typed after
  // the date.
  TDateTime t = 0;
  switch (DataType()) {
    case ftDate:
      if (!TryTextToDate(text, t)) RaiseConvert(text, QStringLiteral("date"));
      return t;
    case ftTime:
      if (!TryTextToTime(text, t)) RaiseConvert(text, QStringLiteral("time"));
      return t;
    default:
      if (!TryTextToDateTime(text, t)) RaiseConvert(text, QStringLiteral("date and time"));
      return t;
  }
}

QVariant TDateTimeField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  double d = 0;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return Null();
    d = ParseText(s);
  } else if (v.typeId() == QMetaType::QDate) {
    d = DateToDateTime(v.toDate());
  } else if (v.typeId() == QMetaType::QDateTime) {
    d = QDateTimeToDateTime(v.toDateTime());
  } else if (IsNumberType(v) && std::isfinite(v.toDouble())) {
    d = v.toDouble();
  } else {
    RaiseConvert(AnyToText(v), QStringLiteral("date and time"));
  }
  // A date keeps only the whole days, so 45000.75 is stored as 45000.
  if (DataType() == ftDate) d = std::trunc(d);
  // A time keeps only the fraction of the day, taken as positive: -1.25 gives |-1.25 - (-1)| =
  // 0.25.
  if (DataType() == ftTime) d = std::fabs(d - std::trunc(d));
  return d;
}

QString TDateTimeField::DefaultPicture() const {
  switch (DataType()) {
    case ftDate: return ShortDateFormat();
    case ftTime: return LongTimeFormat();
    default: return ShortDateFormat() + QLatin1Char(' ') + LongTimeFormat();
  }
}

QString TDateTimeField::StoredToString(const QVariant& stored) const {
  const double d = stored.toDouble();
  // A date-time without a time of day shows the date alone.
  if (DataType() == ftDateTime && d == std::trunc(d)) return FormatDateTime(ShortDateFormat(), d);
  return FormatDateTime(DefaultPicture(), d);
}

QString TDateTimeField::FormatText(const QVariant& stored, bool display) const {
  // DisplayFormat applies only to display. Editing always uses the type's default picture, so the
  // edit text can be parsed back.
  if (display && !displayFormat_.isEmpty()) return FormatDateTime(displayFormat_, stored.toDouble());
  return StoredToString(stored);
}

// --- bytes ----------------------------------------------------------------------------------

TBinaryField::TBinaryField(QObject* owner, TFieldType type) : TField(type, owner) {}

QVariant TBinaryField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  if (v.typeId() == QMetaType::QByteArray) return v;
  // Non-byte values become text first and are then stored one byte per character. Characters
  // outside Latin-1 do not survive.
  return AnyToText(v).toLatin1();
}

QString TBinaryField::StoredToString(const QVariant& stored) const {
  return QString::fromLatin1(stored.toByteArray());
}

// --- nested datasets and aggregates ------------------------------------------------------------

TDataSetField::TDataSetField(QObject* owner) : TField(ftDataSet, owner) {}

QVariant TDataSetField::Coerce(const QVariant& v) const {
  if (VarIsBlank(v)) return Null();
  // Only a blank value is accepted. Any other assignment throws, whatever its type.
  throw EDatabaseError(
      QStringLiteral("Field '%1' holds a nested dataset; change it through its detail dataset")
          .arg(DisplayName()));
}

QString TDataSetField::StoredToString(const QVariant&) const { return QStringLiteral("(DATASET)"); }

TAggregateField::TAggregateField(QObject* owner) : TField(ftUnknown, owner) {
  SetFieldKind(fkAggregate);
  SetAlignment(taRightJustify);
}

QVariant TAggregateField::Coerce(const QVariant&) const {
  // Aggregates have no writable value, so every assignment throws, blank included.
  throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayName()));
}

QString TAggregateField::FormatText(const QVariant& stored, bool display) const {
  // Only double results go through DisplayFormat or the general float format. Every other type
  // uses the plain stored text.
  if (stored.typeId() != QMetaType::Double) return StoredToString(stored);
  return displayFormat_.isEmpty() ? FloatToStrGeneral(stored.toDouble())
                                  : FormatFloat(displayFormat_, stored.toDouble());
}

// --- by type --------------------------------------------------------------------------------

TField* CreateFieldOfType(TFieldType type, QObject* owner) {
  switch (type) {
    // String, fixed char and GUID share one class that keeps the given type. For a GUID, that type
    // is what refuses over-long values instead of cutting them.
    case ftString: case ftFixedChar: case ftGuid: return new TStringField(owner, type);
    case ftWideString: return new TWideStringField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftGraphic: return new TGraphicField(owner);
    // These blob variants all keep their own type in one TBlobField.
    case ftBlob: case ftTypedBinary: case ftOraBlob: case ftParadoxOle: case ftDBaseOle:
      return new TBlobField(owner, type);
    case ftMemo: case ftFmtMemo: case ftOraClob: return new TMemoField(owner);
    case ftDataSet: return new TDataSetField(owner);
    // Any type not listed throws, ftUnknown included, so aggregates are never created here.
    default:
      throw EDatabaseError(QStringLiteral("Field type %1 is not supported").arg(int(type)));
  }
}

int StoredTypeId(TFieldType type) {
  switch (type) {
    // These ids match what the field classes' Coerce returns: int for the integer family, qint64
    // for large integers and double for floats and dates.
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return QMetaType::Int;
    case ftLargeint: return QMetaType::LongLong;
    case ftFloat: case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime:
      return QMetaType::Double;
    case ftBoolean: return QMetaType::Bool;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary:
    case ftOraBlob: case ftParadoxOle: case ftDBaseOle:
      return QMetaType::QByteArray;
    // A nested dataset column holds no value of its own.
    case ftDataSet: return QMetaType::UnknownType;
    // Strings, wide strings, GUIDs and memos all store QString.
    default: return QMetaType::QString;
  }
}

bool IsNumericType(TFieldType type) {
  // Date and time types are stored as doubles but are not counted here.
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftFloat: case ftCurrency: case ftBCD:
      return true;
    default:
      return false;
  }
}

}  // namespace vantor
