// TdmRtni01: the source line of a return, what is still open on it at the
// return date, and the quantities checked and converted against it.
#include "program/Rtni01CD.h"

#include "data/Brokers.h"
#include "platform/db/Field.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "support/LibStrs.h"
#include "support/LibVCLs.h"

namespace vantor {

namespace {

const QString kReceiptTable = QStringLiteral("MOCTI");
const QString kArrivalTable = QStringLiteral("MOCCD");

// Answer columns of the source line (after the skipped ones, by position):
// item description, dimensions, quantities, units, item, fixed-weight
// flag, the source line's date and the open quantities at the return date.
const QString kReceiptTargets =
    QStringLiteral("TJ102C,TJ103C,,TJ105C,TJ106C,,TJ101C,,TJ108C,TJ107C,TJ109C,,TJ104C,TJ006C,TJ008C");
// The arrival answer carries the open quantities twice; the later columns
// are the ones that remain.
const QString kArrivalTargets =
    QStringLiteral("TJ102C,TJ103C,,TJ106C,TJ105C,TJ006C,TJ101C,TJ008C,TJ108C,TJ107C,,TJ104C,TJ006C,TJ008C");

// FillingSourceLine lasts exactly as long as the fill: left set after an
// early exit it would switch the open-quantity checks off for the rest of
// the record.
class TFillingScope {
public:
  explicit TFillingScope(QVariant& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~TFillingScope() { flag_ = saved_; }
  TFillingScope(const TFillingScope&) = delete;
  TFillingScope& operator=(const TFillingScope&) = delete;

private:
  QVariant& flag_;
  QVariant saved_;  // the fill this one runs inside of, if any
};

// The conversion switch is off while a converted quantity is written, so
// the other quantity's rule does not convert it back, and on again after,
// whatever happened.
class TConversionOff {
public:
  explicit TConversionOff(IRtni01Owner* form) : form_(form) { form_->SetUnitConvertOn(false); }
  ~TConversionOff() { form_->SetUnitConvertOn(true); }
  TConversionOff(const TConversionOff&) = delete;
  TConversionOff& operator=(const TConversionOff&) = delete;

private:
  IRtni01Owner* form_;
};

// Whether a LookupCodeList answer (the count, then the columns) reaches
// the given number of columns.
bool HoldsColumns(const QVariant& list, int columns) {
  if (!VarIsArray(list)) return false;
  const QVariantList answer = list.toList();
  return answer.value(0).toInt() >= columns && answer.size() > columns;
}

// Answer column of the fixed-weight flag.
constexpr int kFixedWeightColumn = 10;

bool IsFixedWeight(const QString& flag) { return flag.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0; }

}  // namespace

// --- the source line ------------------------------------------------------------------------

bool TdmRtni01::IsReceiptSource() const { return Text("TJ009") == QLatin1String("1"); }

QString TdmRtni01::SourceTable() const { return IsReceiptSource() ? kReceiptTable : kArrivalTable; }

QString TdmRtni01::SourceKind() const { return IsReceiptSource() ? QStringLiteral("09") : QStringLiteral("02"); }

QVariantList TdmRtni01::SourceKey() const {
  return {Text("TJ005"), Text("TJ002"), Text("TJ003"), Text("TJ004")};
}

void TdmRtni01::cdsMainTJ004Validate(TField* field) {
  TFillingScope filling(FillingSourceLine);
  if (field->AsString().isEmpty()) return;
  const QString table = SourceTable(), kind = SourceKind();
  const QVariant key = SourceKey();
  // Both questions go to the same source line, so a line the server does
  // not know fails the first one already: it is refused here too, rather
  // than left beside the item and quantities of the line entered before.
  // The same holds for an answer that ends before the last column the fill
  // reads: it would leave the open quantities empty, that is zero.
  const QString& targets = IsReceiptSource() ? kReceiptTargets : kArrivalTargets;
  const QStringList columns = targets.split(QLatin1Char(','));
  QVariant first;
  bool found = LookupCodeList(Field("TJ002"), table, first, key, kind) && HoldsColumns(first, int(columns.size()));
  if (found) {
    // The one answer fills the record: asking again would send the
    // identical question.
    const QVariantList values = first.toList().mid(1);
    SetFieldText(Field("TJ109C"), VarToStr(values.value(kFixedWeightColumn)), false);
    for (int i = 0; i < columns.size(); ++i) {
      TField* target = columns[i].trimmed().isEmpty() ? nullptr : Field(columns[i].trimmed().toLatin1().constData());
      if (target && target != field) SetFieldText(target, VarToStr(values.value(i)), false);
    }
    answered_ = SourceQuestion();
  }
  if (!found) {
    Message(QStringLiteral("E"), QStringLiteral("000001"), {JoinedLabels({"TJ002", "TJ003", "TJ004"})});
    for (const QString& name : columns + QStringList{QStringLiteral("TJ109C")})
      if (!name.isEmpty()) SetFieldText(Field(name.toLatin1().constData()), QString(), false);
    Set("TJ002", QString());
    Set("TJ003", QString());
    Set("TJ004", QString());
    Set("TJ006", QStringLiteral("0"));
    Set("TJ008", QStringLiteral("0"));
    Abort();
  }
  // The whole open quantity is proposed as the return.
  Set("TJ006", Text("TJ006C"));
  Set("TJ008", Text("TJ008C"));
  if (IRtni01Owner* form = ReturnForm()) form->SetUnitConvertOn(true);
  UpdatePackageEntry();
}

// --- open quantities by date ----------------------------------------------------------------------

TdmRtni01::TOpenAnswer TdmRtni01::ReadOpenQuantities() {
  QVariant list;
  LookupCodeList(Field("TJ002"), SourceTable(), list, SourceKey(), SourceKind());
  if (!VarIsArray(list) || list.toList().value(0).toInt() <= 0) return TOpenAnswer::NotFound;
  // Element 0 of the list is the count; the columns follow from element 1:
  // receipts carry the open quantities in columns 13 and 14, arrivals in 12
  // and 13.
  const int quantity = IsReceiptSource() ? 13 : 12;
  if (!HoldsColumns(list, quantity + 2)) return TOpenAnswer::TooShort;
  const QVariantList answer = list.toList();
  SetFieldText(Field("TJ006C"), VarToStr(answer.value(quantity + 1)), true);
  SetFieldText(Field("TJ008C"), VarToStr(answer.value(quantity + 2)), true);
  answered_ = SourceQuestion();
  return TOpenAnswer::Taken;
}

bool TdmRtni01::RefreshOpenQuantities() { return ReadOpenQuantities() == TOpenAnswer::Taken; }

void TdmRtni01::cdsMainTJ005Validate(TField* field) {
  DateFieldValidate(field);
  const QString date = field->AsString();
  if (!date.isEmpty()) {
    if (date < SysParam(QStringLiteral("SYS011")) + QStringLiteral("01"))
      Refuse(QStringLiteral("E"), QStringLiteral("100013"));
    if (date < Text("TJ104C")) Refuse(QStringLiteral("E"), QStringLiteral("100027"), {field->DisplayLabel()});
  }
  // A line the server no longer finds at this date keeps what it had; an
  // answer without the open quantities refuses the date, which would
  // otherwise stand beside figures of another date.
  // The same date typed again asks nothing: the open quantities answer it.
  if (SourceKeyComplete() && answered_ != SourceQuestion() && ReadOpenQuantities() == TOpenAnswer::TooShort)
    Refuse(QStringLiteral("E"), QStringLiteral("000001"), {JoinedLabels({"TJ002", "TJ003", "TJ004"})});
}

// --- quantities ------------------------------------------------------------------------------------

void TdmRtni01::ConvertUnits(const char* quantity, const char* fromUnit, const char* toUnit, const char* target) {
  IRtni01Owner* form = ReturnForm();
  if (!form || !Brokers) return;
  TConversionOff off(form);
  const QVariant answer = Brokers->GetCounter(
      QStringLiteral("UnitConvert"),
      QVariantList{Text("TJ101C"), Field(quantity)->AsFloat(), Text(fromUnit), Text(toUnit)});
  // Without an answer (no counter service, or a unit the item lacks) the
  // other quantity keeps what it holds rather than turning into zero.
  if (!VarIsArray(answer) || answer.toList().isEmpty()) return;
  Set(target, VarToStr(answer.toList().first()));
}

void TdmRtni01::cdsMainTJ006Validate(TField* field) {
  if (!SourceKeyComplete()) return;
  const double quantity = field->AsFloat();
  if (CompareFloat(quantity, 0) <= 0)
    Refuse(QStringLiteral("E"), QStringLiteral("100006"), {field->DisplayLabel()});
  if (!FillingSourceLine.toBool() && CompareFloat(quantity, Field("TJ006C")->AsFloat()) > 0)
    Refuse(QStringLiteral("E"), QStringLiteral("100033"));
  IRtni01Owner* form = ReturnForm();
  if (form && form->UnitConvertOn() && PackagesEnabled() && IsFixedWeight(Text("TJ109C")))
    ConvertUnits("TJ006", "TJ106C", "TJ108C", "TJ008");
}

void TdmRtni01::cdsMainTJ008Validate(TField* field) {
  if (!SourceKeyComplete() || !PackageEntryOpen()) return;
  const double packages = field->AsFloat();
  if (CompareFloat(packages, 0) <= 0)
    Refuse(QStringLiteral("E"), QStringLiteral("100006"), {field->DisplayLabel()});
  if (!FillingSourceLine.toBool() && CompareFloat(packages, Field("TJ008C")->AsFloat()) > 0)
    Refuse(QStringLiteral("E"), QStringLiteral("100397"));
  IRtni01Owner* form = ReturnForm();
  if (form && form->UnitConvertOn() && IsFixedWeight(Text("TJ109C")))
    ConvertUnits("TJ008", "TJ108C", "TJ106C", "TJ006");
}

}  // namespace vantor
