// TdmRadical: the published field handlers — dates of every display kind,
// month-days, year-months, years, months, days, times, second counts,
// percentages and number formats — and their binding by name.
#include "data/RadicalCD.h"

#include <QDate>
#include <QHash>
#include <functional>

#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "support/LibStrs.h"

namespace vantor {

namespace {

// Native date, date-time and time columns; every other field type is read as holding the stored
// text forms.
bool IsDateValued(const TField* f) {
  return f->DataType() == ftDate || f->DataType() == ftDateTime || f->DataType() == ftTime;
}

// A whole number of the text, or 0 when it is none.
int Number(const QString& text) {
  bool ok = false;
  // Surrounding spaces are ignored: " 7 " gives 7, while "7a" and "" give 0, so callers treat 0 as
  // no value.
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}

// The two parts of a text split at the separator (or, without one, after
// the first `firstWidth` characters), trimmed.
QPair<QString, QString> TwoParts(const QString& text, const QString& sep, int firstWidth) {
  // Only the separator's first character splits. With "/" the text "03/15" gives ("03","15"), and
  // a text without it is all first part with an empty second. With no separator, "0315" at width 2
  // gives the same pair.
  if (!sep.isEmpty()) {
    const int at = text.indexOf(sep.left(1));
    if (at >= 0) return {text.left(at).trimmed(), text.mid(at + 1).trimmed()};
    return {text.trimmed(), QString()};
  }
  return {text.left(firstWidth).trimmed(), text.mid(firstWidth).trimmed()};
}

}  // namespace

// --- the year part of the display forms ------------------------------------------------

QString TdmRadical::YearPartMask() const {
  // A Republic-of-China year has three digits since 2011: the short form
  // still takes at least two, but room for three.
  return DateFormatKind == 4 || DateFormatKind == 5 ? QStringLiteral("999") : QStringLiteral("9999");
}

// Kind 4 gives the Republic-of-China year unpadded (2024 gives 113, 1985 gives 74). Kind 5 pads it
// to three digits (1985 gives 074). Every other kind gives the four-digit year.
QString TdmRadical::YearText(int year) const {
  switch (DateFormatKind) {
    case 4: return QString::number(year - 1911);
    case 5: return ZeroPad(3, year - 1911);
    default: return ZeroPad(4, year);
  }
}

// --- dates ----------------------------------------------------------------------------

void TdmRadical::DateFieldGetText(TField* field, QString& text, bool) {
  // A null value shows as empty.
  if (field->IsNull()) { text.clear(); return; }
  if (IsDateValued(field)) {
    text = DateToStrByType(int(DateFormatKind), DateSeparator, field->AsDateTime());
    return;
  }
  // A text column holds YYYYMMDD; Str8ToDate returning 0 marks a text that is no date.
  const QString stored = field->AsString();
  const TDateTime date = Str8ToDate(stored);
  // A stored text that is no date is shown as it is, not hidden.
  text = date == 0 ? stored : DateToStrByType(int(DateFormatKind), DateSeparator, date);
}

void TdmRadical::DateFieldSetText(TField* field, const QString& text) {
  if (IsDateValued(field)) {
    // An entry that parses to no positive date clears the field instead of being stored.
    const TDateTime d = StrToDateByType(text, int(DateFormatKind), DateSeparator);
    if (d > 0) field->SetAsDateTime(d);
    else field->Clear();
    return;
  }
  // A text column receives YYYYMMDD; "0" from the conversion means no date and is stored as empty.
  const QString stored = DateTextToStr8(text, int(DateFormatKind), DateSeparator);
  field->SetAsString(stored == QLatin1String("0") ? QString() : stored);
}

void TdmRadical::DateFieldValidate(TField* field) {
  // Nothing is checked unless the record is in edit or insert and the field holds a value.
  if (!InEditOrInsert(field) || field->IsNull()) return;
  // A native value is turned into YYYYMMDD so both column kinds go through the same check.
  const QString stored = IsDateValued(field)
                             ? DateTimeToDate(field->AsDateTime()).toString(QStringLiteral("yyyyMMdd"))
                             : field->AsString();
  if (!stored.isEmpty() && !IsValidStr8Date(stored)) Refuse(QStringLiteral("E"), QStringLiteral("000005"));
}

QString TdmRadical::DateFieldEditMask() const {
  const QString sep = DateSeparator.left(1), year = YearPartMask();
  // Kinds 2 and 3 put the year last; the others put it first. Kind 1 with "/" gives 9999/99/99;1;
  // and kind 4 gives 999/99/99;1; .
  const QString body = DateFormatKind == 2 || DateFormatKind == 3
                           ? QStringLiteral("99") + sep + QStringLiteral("99") + sep + year
                           : year + sep + QStringLiteral("99") + sep + QStringLiteral("99");
  return body + QStringLiteral(";1; ");
}

void TdmRadical::DateTimeFieldGetText(TField* field, QString& text, bool) {
  if (field->IsNull()) { text.clear(); return; }
  if (IsDateValued(field)) {
    text = DateTimeToStrByType(int(DateFormatKind), DateSeparator, field->AsDateTime());
    return;
  }
  const QString stored = field->AsString();
  // A text column is read by Str17ToDateTime; a text it cannot read (0) is shown unchanged.
  const TDateTime dt = Str17ToDateTime(stored);
  text = dt == 0 ? stored : DateTimeToStrByType(int(DateFormatKind), DateSeparator, dt);
}

// --- month-days, year-months, years, months, days -------------------------------------

void TdmRadical::MDFieldGetText(TField* field, QString& text, bool) {
  const QString s = field->AsString();
  // Anything but four characters is shown raw. Kind 3 puts the day first, so "0315" shows as
  // 15/03; other kinds show 03/15.
  if (s.size() != 4) { text = s; return; }
  const QString sep = DateSeparator.left(1);
  text = DateFormatKind == 3 ? s.mid(2, 2) + sep + s.left(2) : s.left(2) + sep + s.mid(2, 2);
}

void TdmRadical::MDFieldSetText(TField* field, const QString& text) {
  const QString sep = DateSeparator.left(1);
  // A blank entry, or the mask's empty "  /  ", clears the field.
  if (text.trimmed().isEmpty() || text == QStringLiteral("  ") + sep + QStringLiteral("  ")) {
    field->SetAsString(QString());
    return;
  }
  auto [first, second] = TwoParts(text, sep, 2);
  // Kind 3 is entered day first, so its parts swap back to month-day order. Negative numbers
  // become 0 and each part is padded to two digits: "3/5" stores 0305.
  if (DateFormatKind == 3) std::swap(first, second);
  field->SetAsString(ZeroPad(2, qMax(0, Number(first))) + ZeroPad(2, qMax(0, Number(second))));
}

void TdmRadical::MDFieldValidate(TField* field) {
  if (!InEditOrInsert(field) || field->AsString().isEmpty()) return;
  // Checked in a leap year: 29 February is a month-day like any other.
  if (!IsValidStr8Date(QStringLiteral("2000") + field->AsString()))
    Refuse(QStringLiteral("E"), QStringLiteral("000005"));
}

QString TdmRadical::MDFieldEditMask() const {
  return QStringLiteral("99") + DateSeparator.left(1) + QStringLiteral("99;1; ");
}

void TdmRadical::YMFieldGetText(TField* field, QString& text, bool) {
  const QString s = field->AsString();
  const int year = Number(s.left(4)), month = Number(s.mid(4, 2));
  // A text shorter than YYYYMM, or one with a zero year or month, shows as empty.
  if (s.size() < 6 || year <= 0 || month <= 0) { text.clear(); return; }
  const QString sep = DateSeparator.left(1), mm = s.mid(4, 2);
  // Kinds 2 and 3 show the month first, kind 1 the year first, and kinds 4 and 5 the
  // Republic-of-China year. So "202403" shows as 03/2024, 2024/03 and 113/03.
  text = DateFormatKind == 2 || DateFormatKind == 3 ? mm + sep + s.left(4)
         : DateFormatKind == 1                      ? s.left(4) + sep + mm
                                                    : YearText(year) + sep + mm;
}

void TdmRadical::YMFieldSetText(TField* field, const QString& text) {
  const bool monthFirst = DateFormatKind == 2 || DateFormatKind == 3;
  // Without a separator the text is split by width: in kind 5, "11303" gives 113 and 03, stored as
  // 202403 after adding 1911.
  const int yearWidth = DateFormatKind == 4 || DateFormatKind == 5 ? 3 : 4;
  auto [first, second] = TwoParts(text, DateSeparator.left(1), monthFirst ? 2 : yearWidth);
  int year = Number(monthFirst ? second : first);
  const int month = Number(monthFirst ? first : second);
  // A missing or zero part clears the field.
  if (year <= 0 || month <= 0) { field->SetAsString(QString()); return; }
  if (DateFormatKind == 4 || DateFormatKind == 5) year += 1911;
  field->SetAsString(ZeroPad(4, year) + ZeroPad(2, month));
}

void TdmRadical::YMFieldValidate(TField* field) {
  if (!InEditOrInsert(field) || field->AsString().isEmpty()) return;
  const QString s = field->AsString();
  const int year = Number(s.left(4));
  // Refuse does not return, so the month is checked only once the year lies within 1753 to 9999.
  if (s.size() < 6 || year < 1753 || year > 9999) Refuse(QStringLiteral("E"), QStringLiteral("200820"));
  const int month = Number(s.mid(4, 2));
  if (month < 1 || month > 12) Refuse(QStringLiteral("E"), QStringLiteral("100002"));
}

QString TdmRadical::YMFieldEditMask() const {
  const QString sep = DateSeparator.left(1);
  const QString body = DateFormatKind == 2 || DateFormatKind == 3 ? QStringLiteral("99") + sep + YearPartMask()
                                                                  : YearPartMask() + sep + QStringLiteral("99");
  return body + QStringLiteral(";1; ");
}

void TdmRadical::YearFieldGetText(TField* field, QString& text, bool) {
  const int year = Number(field->AsString());
  text = year > 0 ? YearText(year) : QString();
}

void TdmRadical::YearFieldSetText(TField* field, const QString& text) {
  // In kinds 4 and 5 the entry is a Republic-of-China year, so 113 stores 2024. Zero or
  // non-numeric text clears the field.
  const int n = Number(text);
  if (n <= 0) { field->SetAsString(QString()); return; }
  field->SetAsString(ZeroPad(4, DateFormatKind == 4 || DateFormatKind == 5 ? n + 1911 : n));
}

QString TdmRadical::YearFieldEditMask() const { return YearPartMask() + QStringLiteral(";1; "); }

void TdmRadical::MonthFieldSetText(TField* field, const QString& text) {
  const QString t = text.trimmed();
  // Only whitespace clears the field. A non-numeric entry stores "00", which MonthFieldValidate
  // then refuses.
  field->SetAsString(t.isEmpty() ? QString() : ZeroPad(2, Number(t)));
}

void TdmRadical::MonthFieldValidate(TField* field) {
  if (!InEditOrInsert(field) || field->AsString().isEmpty()) return;
  const int m = Number(field->AsString());
  if (m > 12 || m <= 0) Refuse(QStringLiteral("E"), QStringLiteral("100002"));
}

void TdmRadical::DayFieldSetText(TField* field, const QString& text) {
  const QString t = text.trimmed();
  field->SetAsString(t.isEmpty() ? QString() : ZeroPad(2, Number(t)));
}

void TdmRadical::DayFieldValidate(TField* field) {
  if (!InEditOrInsert(field) || field->AsString().isEmpty()) return;
  const int d = Number(field->AsString());
  // Only the range 1 to 31 is checked; the month is not consulted, so 31 passes for any month.
  if (d >= 32 || d <= 0) Refuse(QStringLiteral("E"), QStringLiteral("000005"));
}

// --- times and second counts ---------------------------------------------------------------

void TdmRadical::TimeFieldGetText(TField* field, QString& text, bool) {
  const QString s = field->AsString();
  // Stored HHMM shows as HH:MM ("0930" as 09:30); any other length shows raw.
  text = s.size() == 4 ? s.left(2) + QLatin1Char(':') + s.mid(2) : s;
}

void TdmRadical::TimeFieldSetText(TField* field, const QString& text) {
  // The mask's empty "  :  " clears the field, and "9:5" stores 0905.
  if (text.trimmed().isEmpty() || text == QLatin1String("  :  ")) { field->SetAsString(QString()); return; }
  const auto [hours, minutes] = TwoParts(text, QStringLiteral(":"), 2);
  field->SetAsString(ZeroPad(2, Number(hours)) + ZeroPad(2, Number(minutes)));
}

void TdmRadical::TimeFieldValidate(TField* field) {
  if (!InEditOrInsert(field) || field->AsString().isEmpty()) return;
  const QString s = field->AsString();
  bool okH = false, okM = false;
  const int h = s.left(2).toInt(&okH), m = s.mid(2, 2).toInt(&okM);
  // The value needs exactly four digits, hours 00 to 23 and minutes 00 to 59.
  if (s.size() != 4 || !okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
    Refuse(QStringLiteral("E"), QStringLiteral("100187"));
}

void TdmRadical::SecondFldGetText(TField* field, QString& text, bool) {
  text = field->IsNull() ? QString() : SecondsToTimeText(field->AsLargeInt());
}

void TdmRadical::SecondFldSetText(TField* field, const QString& text) {
  // A lone "0" is taken as zero seconds without needing the three-part form.
  if (text.trimmed() == QLatin1String("0")) { field->SetAsInteger(0); return; }
  const QStringList parts = text.split(QLatin1Char(':'));
  bool ok = parts.size() == 3;
  int values[3] = {0, 0, 0};
  for (int i = 0; ok && i < 3; ++i) values[i] = parts[i].trimmed().toInt(&ok);
  // Hours may be any non-negative number; minutes and seconds must be 0 to 59. Anything else
  // refuses, including fewer or more than three parts.
  if (ok && (values[0] < 0 || values[1] < 0 || values[1] > 59 || values[2] < 0 || values[2] > 59)) ok = false;
  if (!ok) Refuse(QStringLiteral("E"), QStringLiteral("100187"));
  // The parts are normalised to HHHH:MM:SS ("1:2:3" becomes 0001:02:03) and passed to AddTimeText
  // with a zero time. The first element of its result, read as a whole number, is stored.
  const QString full = ZeroPad(4, values[0]) + QLatin1Char(':') + ZeroPad(2, values[1]) + QLatin1Char(':') +
                       ZeroPad(2, values[2]);
  field->SetAsLargeInt(AddTimeText(full, QStringLiteral("0000:00:00"), 1).value(0).toLongLong());
}

// --- percentages and numbers ---------------------------------------------------------------

void TdmRadical::PercentFieldGetText(TField* field, QString& text, bool) {
  // The stored fraction is shown as a percentage with two decimals: 0.125 shows as 12.50%.
  text = field->IsNull() ? QString() : QString::asprintf("%3.2f%%", field->AsFloat() * 100);
}

void TdmRadical::PercentFieldSetText(TField* field, const QString& text) {
  const int dot = text.indexOf(QLatin1Char('.'));
  // The text is split at the first dot into whole and fraction, each cut at the percent sign, then
  // rejoined. "12.5%" gives 12.5 and stores 0.125; a text that does not parse stores 0.
  const QString whole = (dot >= 0 ? text.left(dot) : text.section(QLatin1Char('%'), 0, 0)).trimmed();
  const QString fraction = dot >= 0 ? text.mid(dot + 1).section(QLatin1Char('%'), 0, 0).trimmed() : QString();
  bool ok = false;
  const double v = (whole + QLatin1Char('.') + fraction).toDouble(&ok);
  field->SetAsFloat(ok ? v / 100 : 0);
}

QString TdmRadical::NumberFieldDisplayFormat(int decimals, const QString& current) {
  // A negative count keeps the current format, and zero shows up to seven optional decimals.
  // Otherwise the format has that many fixed decimals, with 2 giving #,##0.00 and eleven at most.
  if (decimals < 0) return current;
  if (decimals == 0) return QStringLiteral("#,##0.#######");
  return QStringLiteral("#,##0.") + QStringLiteral("00000000000").left(decimals);
}

// --- binding by name -------------------------------------------------------------------------

namespace {

using TBinder = std::function<void(TdmRadical*, TField*, const QString&)>;

template <void (TdmRadical::*Handler)(TField*, QString&, bool)>
TBinder GetText() {
  // Each binder wraps the member pointer in a closure over the module and stores it in the field's
  // event under the handler's name.
  return [](TdmRadical* dm, TField* f, const QString& name) {
    f->OnGetText.Set(name, [dm](TField* fld, QString& text, bool display) { (dm->*Handler)(fld, text, display); });
  };
}

template <void (TdmRadical::*Handler)(TField*, const QString&)>
TBinder SetText() {
  return [](TdmRadical* dm, TField* f, const QString& name) {
    f->OnSetText.Set(name, [dm](TField* fld, const QString& text) { (dm->*Handler)(fld, text); });
  };
}

template <void (TdmRadical::*Handler)(TField*)>
TBinder Validate() {
  return [](TdmRadical* dm, TField* f, const QString& name) {
    f->OnValidate.Set(name, [dm](TField* fld) { (dm->*Handler)(fld); });
  };
}

const QList<QPair<QString, TBinder>>& Binders() {
  // The table is built once, on first use. Its order is the order FieldHandlerNames returns and
  // the order BindFieldHandler searches.
  static const QList<QPair<QString, TBinder>> table = {
      {QStringLiteral("DateFieldGetText"), GetText<&TdmRadical::DateFieldGetText>()},
      {QStringLiteral("DateFieldSetText"), SetText<&TdmRadical::DateFieldSetText>()},
      {QStringLiteral("DateFieldValidate"), Validate<&TdmRadical::DateFieldValidate>()},
      {QStringLiteral("DateTimeFieldGetText"), GetText<&TdmRadical::DateTimeFieldGetText>()},
      {QStringLiteral("MDFieldGetText"), GetText<&TdmRadical::MDFieldGetText>()},
      {QStringLiteral("MDFieldSetText"), SetText<&TdmRadical::MDFieldSetText>()},
      {QStringLiteral("MDFieldValidate"), Validate<&TdmRadical::MDFieldValidate>()},
      {QStringLiteral("YMFieldGetText"), GetText<&TdmRadical::YMFieldGetText>()},
      {QStringLiteral("YMFieldSetText"), SetText<&TdmRadical::YMFieldSetText>()},
      {QStringLiteral("YMFieldValidate"), Validate<&TdmRadical::YMFieldValidate>()},
      {QStringLiteral("YearFieldGetText"), GetText<&TdmRadical::YearFieldGetText>()},
      {QStringLiteral("YearFieldSetText"), SetText<&TdmRadical::YearFieldSetText>()},
      {QStringLiteral("MonthFieldSetText"), SetText<&TdmRadical::MonthFieldSetText>()},
      {QStringLiteral("MonthFieldValidate"), Validate<&TdmRadical::MonthFieldValidate>()},
      {QStringLiteral("DayFieldSetText"), SetText<&TdmRadical::DayFieldSetText>()},
      {QStringLiteral("DayFieldValidate"), Validate<&TdmRadical::DayFieldValidate>()},
      {QStringLiteral("TimeFieldGetText"), GetText<&TdmRadical::TimeFieldGetText>()},
      {QStringLiteral("TimeFieldSetText"), SetText<&TdmRadical::TimeFieldSetText>()},
      {QStringLiteral("TimeFieldValidate"), Validate<&TdmRadical::TimeFieldValidate>()},
      {QStringLiteral("SecondFldGetText"), GetText<&TdmRadical::SecondFldGetText>()},
      {QStringLiteral("SecondFldSetText"), SetText<&TdmRadical::SecondFldSetText>()},
      {QStringLiteral("PercentFieldGetText"), GetText<&TdmRadical::PercentFieldGetText>()},
      {QStringLiteral("PercentFieldSetText"), SetText<&TdmRadical::PercentFieldSetText>()},
      {QStringLiteral("CustomerFieldSetText"), SetText<&TdmRadical::CustomerFieldSetText>()},
      {QStringLiteral("DOGetText"), GetText<&TdmRadical::DOGetText>()},
      {QStringLiteral("DOSetText"), SetText<&TdmRadical::DOSetText>()},
  };
  return table;
}

}  // namespace

QStringList TdmRadical::FieldHandlerNames() {
  QStringList names;
  for (const auto& [name, binder] : Binders()) names << name;
  return names;
}

bool TdmRadical::BindFieldHandler(TField* field, const QString& handlerName) {
  if (!field) return false;
  for (const auto& [name, binder] : Binders())
    if (name.compare(handlerName, Qt::CaseInsensitive) == 0) {
      binder(this, field, name);
      return true;
    }
  return false;
}

}  // namespace vantor
