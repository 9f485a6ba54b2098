// TdmRadical: codes checked and resolved through the server, key
// conditions, reopening with a new condition and refused rows.
#include "data/RadicalCD.h"

#include "data/Brokers.h"
#include "data/KnlRadical.h"
#include "language/LanguageController.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/FormatFloat.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "support/LibStrs.h"
#include "support/LibVCLs.h"

namespace vantor {

namespace {

// Gives a one-dimensional list from a variant array. A scalar, matrix or empty value gives an
// empty list, so callers can take the first row without further checks.
QVariantList AsList(const QVariant& v) { return VarIsArray(v) && !VarIsMatrix(v) ? v.toList() : QVariantList(); }

// The value of a field as a condition holds it: stored form, never display.
QString ConditionValue(TField* f) {
  // Integer types go unquoted (42), float types through FloatToStrGeneral, dates as a quoted
  // YYYYMMDD string, and any other type as its quoted text. A null date gives a quoted empty
  // string.
  switch (f->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return QString::number(f->AsLargeInt());
    case ftFloat: case ftCurrency: case ftBCD:
      return FloatToStrGeneral(f->AsFloat());
    case ftDate: case ftDateTime:
      return QuotedStr(f->IsNull() ? QString() : DateTimeToDate(f->AsDateTime()).toString(QStringLiteral("yyyyMMdd")));
    default:
      return QuotedStr(f->AsString());
  }
}

}  // namespace

bool TdmRadical::CheckCode(TField* field, const QString& table, const QString& severity, QVariant& result,
                           const QVariant& params, const QString& kind) {
  // An empty code, or no field, is accepted without asking the server, so clearing a code never
  // refuses.
  if (!field || field->AsString().isEmpty()) return true;
  QVariant sent = params;
  // With no parameters (blank, or a string of spaces) the field's own text is the only parameter.
  // A single scalar is wrapped in a one-element list, and an array is passed as given.
  if (VarIsBlank(sent) || (VarIsStr(sent) && VarToStr(sent).trimmed().isEmpty()))
    sent = QVariantList{field->AsString()};
  else if (!VarIsArray(sent))
    sent = QVariantList{sent};
  // Without a broker every code counts as not found. Severity, trimmed and upper-cased, then
  // decides: E refuses, W asks and aborts unless the user confirms, and any other value, such as
  // the N that LookupCode sends, just returns false.
  if (Brokers && Brokers->CheckValue(table, kind, result, sent)) return true;
  const QString s = severity.trimmed().toUpper();
  if (s == QLatin1String("E")) Refuse(QStringLiteral("E"), QStringLiteral("000001"), {field->DisplayLabel()});
  if (s == QLatin1String("W") && Brokers &&
      Brokers->ShowCodedMessage(QStringLiteral("W"), QStringLiteral("000004"), {field->DisplayLabel()}, 936,
                                false) != mrOk)
    Abort();
  return false;
}

bool TdmRadical::CheckCodeAndFill(TField* field, const QString& table, const QString& severity,
                                  const QVariant& params, const QString& targetList, const QString& kind) {
  QVariant result;
  const QStringList targets = targetList.split(QLatin1Char(','));
  TDataSet* ds = field ? field->DataSet() : nullptr;
  auto target = [ds](const QString& name) { return ds ? ds->FindField(name.trimmed()) : nullptr; };
  // Empties each listed target except the code field itself.
  auto clearAll = [&] {
    for (const QString& name : targets)
      if (TField* t = target(name); t && t != field) SetFieldText(t, QString(), false);
  };
  bool ok = false;
  try {
    ok = CheckCode(field, table, severity, result, params, kind);
  } catch (...) {
    // A refused code must not leave the description of the previous one.
    if (InEditOrInsert(field)) clearAll();
    throw;
  }
  // Outside edit or insert the targets are left alone, whatever the answer.
  if (!InEditOrInsert(field)) return ok;
  // A code that is not found, or one cleared to empty, wipes the targets so no stale description
  // remains.
  if (!ok) {
    clearAll();
    return ok;
  }
  if (field->AsString().isEmpty()) {
    clearAll();
    return ok;
  }
  const QVariantList values = AsList(result);
  // A scalar answer leaves the targets as they were; only an array is spread over them.
  if (!VarIsArray(result)) return ok;
  // Targets match answer columns by position: targets "NAME,UNIT" with the answer {"Bolt","pcs"}
  // put Bolt in NAME and pcs in UNIT. Entries naming no field, or naming the code field, are
  // skipped but still use up their column.
  for (int i = 0; i < targets.size(); ++i) {
    TField* t = target(targets[i]);
    if (!t || t == field) continue;
    // An answer shorter than the list leaves the rest empty.
    SetFieldText(t, i < values.size() ? VarToStr(values[i]) : QString(), false);
  }
  return ok;
}

bool TdmRadical::LookupCode(TField* field, const QString& table, QVariant& result, const QVariant& params,
                            const QString& kind) {
  return CheckCode(field, table, QStringLiteral("N"), result, params, kind);
}

bool TdmRadical::LookupCodeList(TField* field, const QString& table, QVariant& list, const QVariant& params,
                                const QString& kind) {
  // The list always starts with its element count: {0} when nothing usable came back, and an
  // answer {"A","B"} becomes {2,"A","B"}.
  list = QVariantList{0};
  QVariant result;
  const bool ok = LookupCode(field, table, result, params, kind);
  if (VarIsArray(result) && !VarIsMatrix(result)) {
    const QVariantList values = result.toList();
    QVariantList counted{int(values.size())};
    counted.append(values);
    list = counted;
  }
  return ok;
}

bool TdmRadical::CheckCodeUnique(TField* field, const QString& table, const QString& severity,
                                 const QString& keyList, const QString& kind) {
  // Only a value being entered is checked; an empty one passes.
  if (!InEditOrInsert(field) || field->AsString().isEmpty()) return true;
  // Without a key list the field's own name is the key. A listed name not found in the dataset
  // still sends an empty string, which keeps the other keys in their positions.
  const QString keys = keyList.trimmed().isEmpty() ? field->FieldName() : keyList;
  QVariantList params;
  for (const QString& name : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    TField* f = field->DataSet()->FindField(name.trimmed());
    params << (f ? f->AsString() : QString());
  }
  QVariant result;
  // Here a server hit means the value is already taken, the reverse of CheckCode: a found value
  // refuses or warns, while not found, or no broker, passes.
  if (!Brokers || !Brokers->CheckValue(table, kind, result, params)) return true;
  const QString s = severity.trimmed().toUpper();
  if (s == QLatin1String("E")) Refuse(QStringLiteral("E"), QStringLiteral("000002"), {field->DisplayLabel()});
  if (s == QLatin1String("W") &&
      Brokers->ShowCodedMessage(QStringLiteral("W"), QStringLiteral("000005"), {field->DisplayLabel()}, 936,
                                false) != mrOk)
    Abort();
  return false;
}

void TdmRadical::BuildKeyWhere(TDataSet* dataSet, const QString& fieldList, QString& where,
                               const QString& defaultAlias, const QString& columnList) {
  if (!dataSet) return;
  // The field and column lists are parallel by position. Entry i is looked up as a field with any
  // alias prefix dropped, and column i names the column, falling back to the field's name. A
  // column's own prefix overrides defaultAlias. Fields "MB001,MB002" with alias "A" and no columns
  // give A.MB001='X' and A.MB002=5.
  const QStringList entries = fieldList.split(QLatin1Char(','));
  const QStringList columns = (columnList.isEmpty() ? fieldList : columnList).split(QLatin1Char(','));
  for (int i = 0; i < entries.size(); ++i) {
    QString name = entries[i].trimmed();
    if (const int dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) name = name.mid(dot + 1);
    TField* f = name.isEmpty() ? nullptr : dataSet->FindField(name);
    if (!f) continue;
    QString column = columns.value(i).trimmed();
    if (column.isEmpty()) column = f->FieldName();
    QString alias = defaultAlias;
    if (const int dot = column.lastIndexOf(QLatin1Char('.')); dot >= 0) {
      alias = column.left(dot);
      column = column.mid(dot + 1);
    }
    const QString qualified = alias.isEmpty() ? column : alias + QLatin1Char('.') + column;
    // Each term is appended to whatever where already holds, joined by and, so callers can start
    // it with their own terms.
    if (!where.isEmpty()) where += QStringLiteral(" and ");
    where += qualified + QLatin1Char('=') + ConditionValue(f);
  }
}

bool TdmRadical::ReopenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra) {
  if (!dataSet) return false;
  QString refusal;
  // The condition and extra go to the provider as a two-element list. On refusal the server's
  // reason is logged, then shown in display form.
  if (ReopenKeepingRows(dataSet, QVariantList{condition, extra}, refusal)) return true;
  WriteAlertLog(QStringLiteral("Class RadicalCD-182"), refusal, QStringLiteral("D"));
  Message(QStringLiteral("E"), QStringLiteral("000032"), {DBToUI(refusal)});
  return false;
}

void TdmRadical::ReportReconcileError(const TReconcileError& error) {
  MessageDlg(DBToUI(error.Message), mtError, {mbOK});
  const QString prefix =
      QStringLiteral("Single") +
      GetLangMessage(dtClient, QStringLiteral("TdmSingle"), QStringLiteral("sFailedSave"), QStringLiteral("保存失败"));
  // Without a broker, the module's object name stands in the log where the program ID would go.
  LogReconcileError(Brokers ? Brokers->ProgramID : objectName(), prefix, error);
}

// --- code entry -----------------------------------------------------------------------

QVariant TdmRadical::ConvertedParams(const QVariant& params) const {
  // Each list element is converted to the database form. Anything else gives an invalid variant,
  // and ResolveCode then uses the typed code as its one parameter.
  if (!VarIsArray(params) || VarIsMatrix(params)) return QVariant();
  QVariantList out;
  for (const QVariant& v : params.toList()) out << QVariant(UIToDB(VarToStr(v)));
  return out;
}

void TdmRadical::ResolveCode(TField* field, const QString& converted, const QString& table,
                             const QString& kind, const QVariant& params) {
  QVariant result;
  TLookupOptions options;
  // With no parameter list, the converted text is the lookup's only parameter.
  options.Params = VarIsArray(params) ? params : QVariant(QVariantList{converted});
  options.Option = false;
  options.SecondOption = true;
  const QVariant answer = Brokers ? Brokers->LookupData(table, kind, result, options) : QVariant();
  const QVariantList rows = AsList(answer);
  const QVariantList first = rows.isEmpty() ? QVariantList() : AsList(rows.first());
  // The first column of the first row of the answer replaces what was typed, and focus moves to
  // the field's control. With no row, the typed code is stored as converted.
  if (!first.isEmpty()) {
    field->SetAsString(VarToStr(first.first()));
    field->FocusControl();
    return;
  }
  field->SetAsString(converted);
}

namespace {
QString NextKind(const QString& kind) {
  bool ok = false;
  const int n = kind.toInt(&ok);
  // A numeric kind gives the next kind at the same width, so "01" becomes "02" and "66" becomes
  // "67". A non-numeric kind comes back unchanged.
  return ok ? ZeroPad(kind.size(), n + 1) : kind;
}
}  // namespace

void TdmRadical::ProviderFieldSetText(TField* field, const QString& text, const QString& kind) {
  const QString converted = UIToDB(text);
  // The system parameter decides: "1" stores the text as typed, "2" resolves through the next
  // lookup kind, and any other value resolves through the given kind. That includes the empty
  // value when there is no broker.
  const QString rule = Brokers ? Brokers->GetSysParam(QStringLiteral("SYS055")) : QString();
  if (converted.isEmpty() || rule == QLatin1String("1")) { field->SetAsString(converted); return; }
  ResolveCode(field, converted, QStringLiteral("PURMA"), rule == QLatin1String("2") ? NextKind(kind) : kind,
              QVariant());
}

void TdmRadical::CustomerFieldSetText(TField* field, const QString& text) {
  const QString converted = UIToDB(text);
  const QString rule = Brokers ? Brokers->GetSysParam(QStringLiteral("SYS054")) : QString();
  if (converted.isEmpty() || rule == QLatin1String("1")) { field->SetAsString(converted); return; }
  // This uses the same rule but with fixed kinds: "62" for rule "2", "61" otherwise.
  ResolveCode(field, converted, QStringLiteral("COPMA"),
              rule == QLatin1String("2") ? QStringLiteral("62") : QStringLiteral("61"), QVariant());
}

void TdmRadical::CostFieldSetText(TField* field, const QString& text, const QVariant& params, const QString& kind,
                                  const QString& table) {
  const QString converted = UIToDB(text);
  const QString rule = Brokers ? Brokers->GetSysParam(QStringLiteral("SYS056")) : QString();
  if (converted.isEmpty() || rule == QLatin1String("1")) { field->SetAsString(converted); return; }
  // Rule "2" uses the next kind, so the default "66" becomes "67". An empty table name falls back
  // to ACTMA.
  ResolveCode(field, converted, table.isEmpty() ? QStringLiteral("ACTMA") : table,
              rule == QLatin1String("2") ? NextKind(kind) : kind, ConvertedParams(params));
}

void TdmRadical::BarCodeFieldSetText(TField* field, const QString& text, const QVariant& params,
                                     const QString& kind, const QString& table) {
  const QString converted = UIToDB(text);
  if (converted.isEmpty()) { field->SetAsString(converted); return; }
  // In barcode mode "2" the text is first looked up in INVMH. A hit stores the first column of the
  // first row and ends here; a miss goes on to the system-parameter rule.
  if (BarCodeModeField && BarCodeModeField->AsString() == QLatin1String("2") && Brokers) {
    QVariant result;
    TLookupOptions options;
    options.Params = QVariantList{converted};
    const QVariantList rows = AsList(Brokers->LookupData(QStringLiteral("INVMH"), QStringLiteral("01"), result, options));
    const QVariantList first = rows.isEmpty() ? QVariantList() : AsList(rows.first());
    if (!first.isEmpty()) {
      field->SetAsString(VarToStr(first.first()));
      field->FocusControl();
      return;
    }
  }
  const QString rule = Brokers ? Brokers->GetSysParam(QStringLiteral("SYS053")) : QString();
  if (rule == QLatin1String("1")) { field->SetAsString(converted); return; }
  // Only rules "1", "2" and "3" act. For any other value, and always without a broker, the field
  // keeps its previous value.
  if (rule != QLatin1String("2") && rule != QLatin1String("3")) return;  // left as it was
  ResolveCode(field, converted, table.isEmpty() ? QStringLiteral("INVMB") : table,
              rule == QLatin1String("2") ? NextKind(kind) : kind, ConvertedParams(params));
}

}  // namespace vantor
