// TdmBase: how numbers are shown and entered. Decimals come from the
// quantity list (system parameter "sys068"), the decimal lists, or the
// currency of a source field (its CMSMF row, asked for once per code); the
// column sizes of NUMFD limit what may be entered.

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/FormatFloat.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/variant/Variants.h"
#include "platform/xml/XmlDocument.h"
#include "support/LibRTTI.h"
#include "support/LibStrs.h"

namespace vantor {

namespace {

// A currency source with this name means the system parameter rather than a field.
const QString kSystemCurrency = QStringLiteral("SYS003");
// Splits a currency list name into its source and digit type, as in "fldCur||cdtMoney".
const QString kSourceSeparator = QStringLiteral("||");
constexpr TCurrencyDigitType kDigitTypes[] = {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount};

bool IsNumericField(const TField* f) { return qobject_cast<const TNumericField*>(f) != nullptr; }

// The stored text of a field, "" while its dataset is closed or empty.
QString CurrentCode(const TField* f) {
  const TDataSet* ds = f ? f->DataSet() : nullptr;
  // A null field also gives "", and so does a null pointer.
  if (!ds || !ds->Active() || ds->IsEmpty() || f->IsNull()) return QString();
  return f->AsString().trimmed();
}

bool ParseDigitType(const QString& name, TCurrencyDigitType& type) {
  for (TCurrencyDigitType t : kDigitTypes)
    if (TdmBase::DigitTypeName(t).compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
      type = t;
      return true;
    }
  return false;
}

// precision and scale of a "FIELD=precision.scale" line.
bool ParseNumberDef(const QString& value, int& precision, int& scale) {
  bool okP = false, okS = false;
  // Example: "16.6" gives 16 and 6, and "18" gives 18 and scale 0. A precision that is not a
  // number returns false, so no limit applies.
  precision = value.section(QLatin1Char('.'), 0, 0).trimmed().toInt(&okP);
  scale = value.section(QLatin1Char('.'), 1, 1).trimmed().toInt(&okS);
  if (!okS) scale = 0;
  return okP;
}

}  // namespace

// --- components by name ----------------------------------------------------------------

TDataSet* TdmBase::FindDataSetComponent(const QString& name) const {
  // The module's own datasets are searched first, ignoring case; only then the owner form's
  // components.
  for (TDataSet* ds : findChildren<TDataSet*>())
    if (ds->objectName().compare(name, Qt::CaseInsensitive) == 0) return ds;
  if (OwnerForm()) return qobject_cast<TDataSet*>(OwnerForm()->FindFormComponent(name));
  return nullptr;
}

TField* TdmBase::FindFieldComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  // Every child dataset's fields are matched by component name, not FieldName; the first match
  // wins.
  for (TDataSet* ds : findChildren<TDataSet*>())
    for (TField* f : ds->Fields())
      if (f->objectName().compare(name, Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

// --- formats ---------------------------------------------------------------------------

void TdmBase::SetQuantityFields(const QString& list) {
  // An unchanged list does nothing. Fields dropped from an old list keep their formats and
  // handlers.
  if (list == QuantityFields) return;
  QuantityFields = list;
  ApplyNumberFormats(list, 0, false);
}

void TdmBase::ApplyNumberFormats(const QString& list, int decimals, bool money) {
  // Example: 0 decimals gives "##0." and 2 gives "##0.##". The mask allows at most 21 decimals,
  // and -1 uses NumberFieldEditFormat.
  const QString editFormat = decimals < 0 ? NumberFieldEditFormat()
                                          : QStringLiteral("##0") + QStringLiteral(".#####################").left(decimals + 1);
  for (const TFieldListGroup& group : SplitFieldList(list)) {
    TDataSet* ds = FindDataSetComponent(group.Component);
    if (!ds) continue;
    // Dataset events stay suspended while this group's fields change.
    TDataSetEventsSuspension quiet(ds);
    for (const QString& name : group.Fields) {
      auto* f = qobject_cast<TNumericField*>(ds->FindField(name));
      if (!f) continue;
      f->SetEditFormat(editFormat);
      // A handler is set only when none is assigned, so a field first hooked for quantities keeps
      // that handler if a money list names it later.
      if (!f->OnGetText.Assigned()) {
        if (money)
          f->OnGetText.Set(QStringLiteral("MoneyFieldGetText"),
                           [this](TField* fld, QString& text, bool display) { MoneyFieldGetText(fld, text, display); });
        else
          f->OnGetText.Set(QStringLiteral("QuantityFieldGetText"),
                           [this](TField* fld, QString& text, bool display) { QuantityFieldGetText(fld, text, display); });
      }
      if (!f->OnSetText.Assigned())
        f->OnSetText.Set(QStringLiteral("NumberFieldSetText"),
                         [this](TField* fld, const QString& text) { NumberFieldSetText(fld, text); });
    }
  }
}

// Example: (2, true, true) gives "#,##0.00" and (2, false, false) gives "###0.##". A negative
// count is treated as 0.
QString TdmBase::NumberDisplayFormat(int decimals, bool thousand, bool autoZero) {
  return QStringLiteral("#%1##0.%2")
      .arg(thousand ? QStringLiteral(",") : QString(),
           QString(qMax(decimals, 0), autoZero ? QLatin1Char('0') : QLatin1Char('#')));
}

void TdmBase::MoneyFieldGetText(TField* field, QString& text, bool /*displayText*/) {
  if (!field || field->IsNull()) {
    text.clear();
    return;
  }
  // Money text is rounded to the currency's decimals before formatting, while quantity text is
  // formatted unrounded. With no rule the stored text is shown.
  const int decimals = IsNumericField(field) ? CurrencyRuleDecimals(field->FieldName()) : -1;
  if (decimals < 0) {
    text = field->AsString();
    return;
  }
  text = FormatFloat(NumberDisplayFormat(decimals, MoneyThousand, MoneyAutoZero), RoundDigits(decimals, field->AsFloat()));
}

void TdmBase::QuantityFieldGetText(TField* field, QString& text, bool /*displayText*/) {
  if (!field || field->IsNull()) {
    text.clear();
    return;
  }
  const int decimals = IsNumericField(field) ? QuantityRuleDecimals(field->FieldName()) : -1;
  if (decimals < 0) {
    text = field->AsString();
    return;
  }
  text = FormatFloat(NumberDisplayFormat(decimals, QuantityThousand, QuantityAutoZero), field->AsFloat());
}

// --- decimals --------------------------------------------------------------------------

int TdmBase::QuantityRuleDecimals(const QString& fieldName) {
  if (fieldName.isEmpty()) return -1;
  // The quantity list wins over the decimal lists. "sys068" is read once and cached, but an empty
  // answer is asked for again on every call.
  if (ContainsWholeWord(QuantityFields, fieldName)) {
    if (QuantityDecimals.isEmpty()) QuantityDecimals = SysParam(QStringLiteral("sys068")).trimmed();
    bool ok = false;
    const int n = QuantityDecimals.toInt(&ok);
    // A missing, non-numeric or negative parameter gives 3 decimals.
    return ok && n >= 0 ? n : 3;
  }
  // Entries are checked in the order added, and a Tag overrides the name. A name outside 0..10
  // skips that entry and the search goes on.
  for (const TFieldLists::TEntry& e : DecimalFieldLists.Entries()) {
    if (!ContainsWholeWord(e.Fields, fieldName)) continue;
    if (e.Tag) return *e.Tag;
    bool ok = false;
    const int n = e.Name.trimmed().toInt(&ok);
    if (ok && n >= 0 && n <= 10) return n;
  }
  return -1;
}

int TdmBase::CurrencyRuleDecimals(const QString& fieldName) {
  if (fieldName.isEmpty()) return -1;
  for (const TFieldLists::TEntry& e : CurrencyFieldLists.Entries()) {
    if (!ContainsWholeWord(e.Fields, fieldName)) continue;
    const qsizetype sep = e.Name.indexOf(kSourceSeparator);
    TCurrencyDigitType type;
    // A malformed first matching entry gives -1 without trying later entries.
    if (sep < 0 || !ParseDigitType(e.Name.mid(sep + kSourceSeparator.size()), type)) return -1;
    const QString source = e.Name.left(sep).trimmed();
    // The source is either the system currency parameter or the current text of the field with
    // that component name.
    const QString code = source.compare(kSystemCurrency, Qt::CaseInsensitive) == 0
                             ? SysParam(kSystemCurrency).trimmed()
                             : CurrentCode(FindFieldComponent(source));
    return GetCurrencyDigits(code, type);
  }
  return -1;
}

int TdmBase::GetFieldDecimals(const QString& fieldName) {
  if (fieldName.isEmpty()) return -1;
  const int quantity = QuantityRuleDecimals(fieldName);
  // Quantity and decimal lists come before the currency rule.
  return quantity >= 0 ? quantity : CurrencyRuleDecimals(fieldName);
}

int TdmBase::GetCurrencyDigits(const QString& code, TCurrencyDigitType digitType) {
  // The cache key is trimmed and upper case, so " usd" and "USD" share one entry.
  const QString key = code.trimmed().toUpper();
  if (key.isEmpty()) return -1;
  if (!CurrencySettings.contains(key)) {
    if (!Brokers) return -1;
    const QString query =
        QStringLiteral("select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='%S'")
            .replace(QStringLiteral("'%S'"), QuotedStr(code.trimmed()));
    QVariant answer;
    try {
      answer = Brokers->GetCounter(QStringLiteral("SimpleSql"),
                                   QVariantList{query, QStringLiteral("MF001,MF003,MF004,MF005,MF006"),
                                                Brokers->DatabaseName, QStringLiteral("N")});
    } catch (const EAbort&) {
      // Aborts pass on; other errors are logged and nothing is cached.
      throw;
    } catch (const Exception& e) {
      // Not cached: the next request asks again.
      WriteAlertLog(Brokers->ProgramID, QStringLiteral("BaseCD GetCurrencyDigits: ") + e.Message(), QStringLiteral("D"));
      return -1;
    }
    QVariantList rows = answer.toList();
    // An answer whose first element is not itself a row is taken as a single row and wrapped.
    if (!rows.isEmpty() && !VarIsArray(rows.first())) rows = QVariantList{QVariant(rows)};
    for (const QVariant& row : rows) {
      const QVariantList c = row.toList();
      TCurrencySetting s;
      s.Code = VarToStr(c.value(0)).trimmed();
      if (s.Code.isEmpty()) continue;
      s.Found = true;
      s.Price = c.value(1).toInt();
      s.Money = c.value(2).toInt();
      s.UnitCost = c.value(3).toInt();
      s.CostsAmount = c.value(4).toInt();
      // Every returned row is cached under its own upper-case code.
      CurrencySettings.insert(s.Code.toUpper(), s);
    }
    // A code the server did not return is cached without Found, so it is not asked for again and
    // gives -1.
    if (!CurrencySettings.contains(key)) CurrencySettings.insert(key, TCurrencySetting{code.trimmed()});
  }
  return CurrencySettings.value(key).Digits(digitType);
}

// --- currency formats ------------------------------------------------------------------

void TdmBase::ApplyCurrencyFormats(TDataSet* dataSet, TField* field, const QString& currencyCode) {
  QList<TField*> sources;
  if (field) {
    // A given field is used only when no dataset is given or the field belongs to it.
    if (!dataSet || field->DataSet() == dataSet) sources << field;
  } else {
    for (const TFieldLists::TEntry& e : CurrencyFieldLists.Entries()) {
      // The source is the part before the separator; each field is taken only once.
      TField* f = FindFieldComponent(e.Name.section(kSourceSeparator, 0, 0).trimmed());
      if (f && (!dataSet || f->DataSet() == dataSet) && !sources.contains(f)) sources << f;
    }
  }
  for (TField* f : sources) {
    // An explicit code overrides the field's current text.
    const QString code = currencyCode.isEmpty() ? CurrentCode(f) : currencyCode;
    for (TCurrencyDigitType type : kDigitTypes) {
      const QString list = CurrencyFieldLists.Values(f->objectName() + kSourceSeparator + DigitTypeName(type));
      // One list per digit type, looked up as "component||type". Digits of -1 fall back to the
      // default edit format.
      if (!list.isEmpty()) ApplyNumberFormats(list, GetCurrencyDigits(code, type), true);
    }
  }
}

void TdmBase::ApplyAllCurrencyFormats() {
  QList<TField*> done;
  for (const TFieldLists::TEntry& e : CurrencyFieldLists.Entries()) {
    TField* f = FindFieldComponent(e.Name.section(kSourceSeparator, 0, 0).trimmed());
    // A source listed under several digit types is applied only once.
    if (!f || done.contains(f)) continue;
    done << f;
    ApplyCurrencyFormats(f->DataSet(), f, CurrentCode(f));
  }
}

void TdmBase::HookCurrencyField(TField* field) {
  // An OnChange handler already assigned is kept, and the field is then not hooked.
  if (!field || field->OnChange.Assigned()) return;
  field->OnChange.Set(QStringLiteral("CurrencyFieldChange"),
                      [this](TField* f) { ApplyCurrencyFormats(f->DataSet(), f, CurrentCode(f)); });
}

void TdmBase::LoadNumberDisplaySettings() {
  if (!Brokers) return;
  try {
    // Read per company, user and program as XML text.
    const QString xml = VarToStr(Brokers->GetCounter(
        QStringLiteral("GetUserDefine"),
        QVariantList{Brokers->CompanyID, Brokers->UserID, Brokers->ProgramID, QStringLiteral("NumberFieldsSetting")}));
    if (xml.trimmed().isEmpty()) return;
    TXmlDocument doc;
    doc.LoadXml(xml);
    const TXmlNode root = doc.DocumentElement();
    if (!root) return;
    auto option = [&root](const char* name, bool current) {
      const TXmlNode node = root.ChildElement(QLatin1String(name));
      // A missing element gives true, not the current value; any text other than "True", in any
      // case, gives false.
      if (!node) return current;
      return node.Text().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    };
    // All four are read before any is set: a failure leaves them as they were.
    const bool qAuto = option("QuantityFieldAutoZero", true), qThousand = option("QuantityFieldThousand", true),
               mAuto = option("MoneyFieldAutoZero", true), mThousand = option("MoneyFieldThousand", true);
    QuantityAutoZero = qAuto;
    QuantityThousand = qThousand;
    MoneyAutoZero = mAuto;
    MoneyThousand = mThousand;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // A stored setting that cannot be read leaves the defaults.
  }
}

// --- entry -----------------------------------------------------------------------------

double TdmBase::LimitFieldNumber(const QString& fieldName, const QString& label, int decimals, bool report,
                                 double value) {
  QString def;
  // The first definition line whose name matches, ignoring case, is used.
  for (const QString& line : NumberDefs)
    if (line.section(QLatin1Char('='), 0, 0).trimmed().compare(fieldName, Qt::CaseInsensitive) == 0) {
      def = line.section(QLatin1Char('='), 1);
      break;
    }
  int precision = 0, scale = 0;
  if (def.isEmpty() || !ParseNumberDef(def, precision, scale)) return value;
  const int integerDigits = precision - scale;
  // A column with no integer digits gets no limit.
  if (integerDigits <= 0) return value;
  // Without a decimals rule the column's own scale is what may be stored.
  const int shown = qMin(decimals < 0 ? scale : decimals, scale);
  QString limit(integerDigits, QLatin1Char('9'));
  if (shown > 0) limit += QLatin1Char('.') + QString(shown, QLatin1Char('9'));
  const double bound = limit.toDouble();
  // A value past the bound is reported only when report is set, and becomes 0 either way.
  if (CompareFloat(value, bound) > 0) {
    if (report) Message(QStringLiteral("E"), QStringLiteral("100280"), {label, limit});
    return 0;
  }
  if (CompareFloat(value, -bound) < 0) {
    if (report) Message(QStringLiteral("E"), QStringLiteral("100288"), {label, QStringLiteral("-") + limit});
    return 0;
  }
  return value;
}

double TdmBase::LimitNumber(const QString& fieldName, int decimals, bool report, double value) {
  TField* f = nullptr;
  for (TDataSet* ds : findChildren<TDataSet*>())
    if ((f = ds->FindField(fieldName))) break;
  return LimitFieldNumber(fieldName, f ? f->DisplayLabel() : fieldName, decimals, report, value);
}

void TdmBase::NumberFieldSetText(TField* field, const QString& text) {
  if (!field) return;
  if (!IsNumericField(field)) {
    field->SetAsString(text);
    return;
  }
  double value = 0;
  const QString typed = text.trimmed();
  if (!typed.isEmpty()) {
    bool ok = false;
    // Commas are dropped as thousand separators, so "1,234.5" gives 1234.5. Unparsable text stores
    // 0 with no limit check.
    value = QString(typed).remove(QLatin1Char(',')).toDouble(&ok);
    if (!ok) {
      field->SetAsFloat(0);
      return;
    }
  }
  const int decimals = GetFieldDecimals(field->FieldName());
  // No decimals rule: the number is kept as typed, not cut to an integer.
  if (decimals >= 0) value = RoundDigits(decimals, value);
  // The column limit is checked with reporting on, so an out-of-range entry shows a message and
  // stores 0.
  value = LimitFieldNumber(field->FieldName(), field->DisplayLabel(), decimals, true, value);
  field->SetAsFloat(value);
}

}  // namespace vantor
