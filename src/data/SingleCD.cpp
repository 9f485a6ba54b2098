// TdmSingle: new records (carried-over, preset and user-defined values),
// the apply, the rights check, reconcile reports, decimals and combo texts.
// Sorting, the multi-selection column and record colours are in
// SingleCDGrid.cpp.
#include "data/SingleCD.h"

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/libUDF.h"
#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "support/LibRTTI.h"
#include "support/LibVCLs.h"

namespace vantor {

namespace {

// Page under which LoadUdfDefinitions reads this program's user-defined field definitions.
const QString kUdfPage = QStringLiteral("Z01");
// Stored alone as "nothing to carry" and appended to every saved value; RestoreKeptValues trims
// it, so "12" saved as "12 " comes back as "12", and a lone blank comes back as an empty text.
const QString kNoValue = QStringLiteral(" ");

// Field names of a comma-separated list, trimmed, empty ones left out.
QStringList CommaNames(const QString& list) {
  QStringList names;
  for (const QString& part : list.split(QLatin1Char(','))) {
    const QString name = part.trimmed();
    // Doubled or trailing commas give empty parts, which are dropped: "A,,B," yields A and B.
    if (!name.isEmpty()) names << name;
  }
  return names;
}

// Whether a field list ("component:A,B;component:C") names the field.
bool FieldListNames(const QString& list, const QString& fieldName) {
  // Every group is searched with a case-insensitive whole-name match; only the groups' field names
  // are compared.
  for (const TFieldListGroup& group : SplitFieldList(list))
    for (const QString& name : group.Fields)
      if (name.compare(fieldName, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The two rows of the preset values: names and values, column by column.
bool PresetColumns(const QVariant& preset, QVariantList& names, QVariantList& values) {
  // A matrix keeps its own bounds: names come from row Low(1), values from the row after it, for
  // each column Low(2)..High(2); any further rows are ignored.
  if (VarIsMatrix(preset)) {
    const TVarMatrix m = VarToMatrix(preset);
    // Fewer than two rows counts as no preset at all, not as names without values.
    if (m.Count(1) < 2) return false;
    for (int j = m.Low(2); j <= m.High(2); ++j) {
      names << m(m.Low(1), j);
      values << m(m.Low(1) + 1, j);
    }
    return true;
  }
  if (!VarIsArray(preset)) return false;
  const QVariantList rows = preset.toList();
  // The list form needs both of its first two entries to be lists; their lengths may differ, which
  // ApplyPresetValues handles through values.value(i).
  if (rows.size() < 2 || !VarIsArray(rows[0]) || !VarIsArray(rows[1])) return false;
  names = rows[0].toList();
  values = rows[1].toList();
  return true;
}

}  // namespace

// The main dataset's reconcile, before-open and after-scroll events are registered under names,
// each lambda forwarding to this module's handler.
TdmSingle::TdmSingle(QObject* owner, IDataModuleOwner* form) : TdmBase(owner, form) {
  setObjectName(QStringLiteral("dmSingle"));
  cdsMain->OnReconcileError.Set(
      QStringLiteral("cdsMainReconcileError"),
      [this](TClientDataSet* ds, const TReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
        cdsMainReconcileError(ds, e, kind, action);
      });
  cdsMain->BeforeOpen.Set(QStringLiteral("cdsMainBeforeOpen"), [this](TDataSet* ds) { cdsMainBeforeOpen(ds); });
  cdsMain->AfterScroll.Set(QStringLiteral("cdsMainAfterScroll"), [this](TDataSet* ds) { cdsMainAfterScroll(ds); });
  DataModuleCreate();
}

TdmSingle::~TdmSingle() { DataModuleDestroy(); }

void TdmSingle::DataModuleCreate() { KeptValues.Clear(); }

void TdmSingle::DataModuleDestroy() { KeptValues.Clear(); }

// Logs go under the program id once brokers exist, otherwise under the object name set in the
// constructor.
QString TdmSingle::LogName() const { return Brokers ? Brokers->ProgramID : objectName(); }

QString TdmSingle::DisplayCodePage() const {
  const TCodeConverter* converter = OwnerForm() ? OwnerForm()->Converter() : nullptr;
  // CreateMultiSelectedField chooses its column label from this code page.
  return converter ? converter->UICodePage() : QStringLiteral("936");
}

// --- keys ---------------------------------------------------------------------------------

void TdmSingle::SetKeyFields(const QString& text) {
  // The base stores the text in KeyFields; the count and the auto-key field are derived from that
  // stored text.
  TdmBase::SetKeyFields(text);
  const QStringList names = CommaNames(KeyFields);
  KeyFieldCount = int(names.size());
  // With AutoKey off, AutoKeyField keeps whatever it held. Keys "CO, NO" with AutoKey on make NO
  // the auto-key field and drop its required flag, so a new record can post with it empty.
  if (!AutoKey || names.isEmpty()) return;
  AutoKeyField = names.last();
  if (TField* f = cdsMain->FindField(AutoKeyField)) f->SetRequired(false);
}

void TdmSingle::SetAutoKey(bool enabled) {
  // No change means no work. Turning AutoKey off clears the field name but does not set the
  // field's required flag again.
  if (enabled == AutoKey) return;
  AutoKey = enabled;
  AutoKeyField.clear();
  const QStringList names = CommaNames(KeyFields);
  if (!enabled || names.isEmpty()) return;
  AutoKeyField = names.last();
  if (TField* f = cdsMain->FindField(AutoKeyField)) f->SetRequired(false);
}

// --- new records ----------------------------------------------------------------------------

void TdmSingle::InitNewRecord() {
  // Assigned directly, not through SetAutoKey, so AutoKeyField and the required flags stay as they
  // are.
  AutoKey = false;
  // Order matters: kept values, then presets, then the form's user defaults, then the server's UDF
  // defaults, each later step overwriting an earlier one on the same field.
  RestoreKeptValues();
  ApplyPresetValues();
  if (OwnerForm()) OwnerForm()->ApplyUserDefaults();
  if (!Brokers) return;
  // The definitions stay as they are while the program runs: read once.
  if (!udfDefaults_)
    udfDefaults_ = LoadUdfDefinitions(Brokers, OwnerForm(), Brokers->ProgramID, kUdfPage, QStringLiteral("N"));
  // If the load yields nothing, the pointer stays empty, FillUdfDefaults returns at once, and the
  // next new record tries the load again.
  FillUdfDefaults(cdsMain, udfDefaults_.get());
}

void TdmSingle::ApplyPresetValues() {
  QVariantList names, values;
  // A preset in neither accepted shape is ignored without a message.
  if (!PresetColumns(PresetValues, names, values)) return;
  // The fields others depend on first, then the rest in the caller's order.
  QList<qsizetype> order;
  // Names [B, A, C] with leading fields [A] give the order 1, 0, 2: A first, then B and C as
  // given. A lead matches every entry of that name, duplicates included.
  for (const QString& lead : PresetLeadingFields())
    for (qsizetype i = 0; i < names.size(); ++i)
      if (VarToStr(names[i]).compare(lead, Qt::CaseInsensitive) == 0 && !order.contains(i)) order << i;
  for (qsizetype i = 0; i < names.size(); ++i)
    if (!order.contains(i)) order << i;
  // Names without a field in the dataset are skipped. A values row shorter than the names row
  // passes an invalid QVariant for the missing positions.
  for (qsizetype i : order)
    if (TField* f = cdsMain->FindField(VarToStr(names[i]))) f->SetValue(values.value(i));
}

void TdmSingle::FillUdfDefaults(TDataSet* dataSet, const TUDFFields* definitions) {
  if (!dataSet || !definitions) return;
  // Only the first failing assignment is reported, so many bad definitions give one message.
  bool reported = false;
  for (int i = 0; i < definitions->Count(); ++i) {
    const TUDFField* definition = definitions->Items(i);
    QVariantList related;
    const TUDFRelatedFields& items = definition->RelatedFields();
    // Related values are the related fields' texts in definition order; a missing field adds an
    // empty string so that positions stay aligned.
    for (int r = 0; r < items.Count(); ++r) {
      const TField* f = dataSet->FindField(items.Items(r)->FieldName);
      related << (f ? f->Text() : QString());
    }
    QString value;
    // A definition that gets no value from the server leaves its field as the earlier steps set
    // it.
    if (!QueryUdfData(Brokers, definition->Key, related, value)) continue;
    TField* target = dataSet->FindField(definition->FieldName);
    if (!target) continue;
    try {
      SetFieldText(target, value, true);
    } catch (const std::exception&) {
      if (reported) continue;
      reported = true;
      Message(QStringLiteral("E"), QStringLiteral("000032"), {UdfErrorText(target)});
    }
  }
}

// --- carried-over values ----------------------------------------------------------------------

void TdmSingle::SetKeptFields(const QString& list) {
  const QStringList names = CommaNames(list);
  // An empty or all-blank list keeps the previous kept fields. Any other list replaces them all,
  // each starting with nothing to carry.
  if (names.isEmpty()) return;
  KeptValues.Clear();
  for (const QString& name : names) KeptValues.Set(name, kNoValue);
}

void TdmSingle::SaveKeptValues() {
  for (qsizetype i = 0; i < KeptValues.Count(); ++i) {
    const QString name = KeptValues.NameAt(i);
    TField* f = cdsMain->FindField(name);
    // A kept name with no field in the dataset keeps its previous value.
    if (!f) continue;
    QString value;
    try {
      // The stored value, not the text a display handler makes of it: the
      // value goes back through SetFieldText, which stores a text as it is,
      // so a date kept as "2025/01/16" would no longer be a date.
      if (!f->IsNull()) value = f->AsString() + kNoValue;
    } catch (const std::exception&) {
      // A value that cannot be read as a string carries an empty text, the same outcome as a null
      // field.
      value.clear();
    }
    KeptValues.Set(name, value);
  }
}

void TdmSingle::RestoreKeptValues() {
  for (qsizetype i = 0; i < KeptValues.Count(); ++i) {
    TField* f = cdsMain->FindField(KeptValues.NameAt(i));
    if (!f) continue;
    try {
      // Trimming also removes the value's own leading and trailing blanks.
      SetFieldText(f, KeptValues.ValueAt(i).trimmed(), true);
    } catch (const std::exception&) {
      // One value that no longer fits must not stop the new record.
    }
  }
}

void TdmSingle::ClearKeptValues() {
  // Resets the values but keeps the names, unlike SetKeptFields.
  for (qsizetype i = 0; i < KeptValues.Count(); ++i) KeptValues.Set(KeptValues.NameAt(i), kNoValue);
}

// --- apply and rights --------------------------------------------------------------------------

bool TdmSingle::ApplyDataSet(TClientDataSet* dataSet) {
  // The base apply runs first. Kept values are taken only from a successful apply in edit state 2,
  // while the colours reload whether or not the apply succeeded.
  const bool ok = TdmBase::ApplyDataSet(dataSet);
  IDataModuleOwner* form = OwnerForm();
  if (form && form->EditState() == 2 && ok) SaveKeptValues();
  // The colour dataset must already be active; this code never opens it.
  if (form && form->ColourRulesActive() && cdsMainColor->Active()) {
    form->ReloadColourRows();
    RefreshRecordColour();
  }
  return ok;
}

bool TdmSingle::CanModify() {
  // Without brokers or the server value H11_KEY, no rights are checked and modifying is allowed.
  if (!Brokers || !Brokers->ServerValues.Contains(QStringLiteral("H11_KEY"))) return true;
  TClientDataSet* detail = nullptr;
  // The first child found whose master is cdsMain, other than cdsBody1, is the one checked; with
  // none, modifying is allowed.
  for (TClientDataSet* ds : findChildren<TClientDataSet*>()) {
    if (ds->MasterDataSet() != cdsMain) continue;
    if (ds->objectName().compare(QStringLiteral("cdsBody1"), Qt::CaseInsensitive) == 0) continue;
    detail = ds;
    break;
  }
  if (!detail) return true;
  QString denied;
  if (GetBaseDataRights(detail, QStringLiteral("H11"), denied)) return true;
  // denied is either ALL or a semicolon-separated list; "A;B" is shown as "\r\n\r\nA\r\nB", one
  // entry per line after a blank line.
  if (denied == QLatin1String("ALL"))
    Message(QStringLiteral("E"), QStringLiteral("200570"));
  else
    Message(QStringLiteral("E"), QStringLiteral("200571"),
            {QStringLiteral("\r\n\r\n") + QString(denied).replace(QLatin1Char(';'), QStringLiteral("\r\n"))});
  return false;
}

void TdmSingle::cdsMainReconcileError(TClientDataSet* /*dataSet*/, const TReconcileError& error,
                                      TUpdateKind /*updateKind*/, TReconcileAction& /*action*/) {
  // The reconcile action is not changed here. The text is shown through the form's error box when
  // a form exists, then context and previous error go to the alert log.
  const QString text = DBToUI(error.Message);
  if (OwnerForm())
    OwnerForm()->ShowErrorBox(text);
  else
    MessageDlg(text, mtError, {mbOK});
  const QString prefix =
      QStringLiteral("Single") +
      GetLangMessage(dtClient, QStringLiteral("TdmSingle"), QStringLiteral("sFailedSave"), QStringLiteral("保存失败"));
  WriteAlertLog(LogName(), prefix + QStringLiteral("Context :") + error.Context, QStringLiteral("D"));
  WriteAlertLog(LogName(), prefix + QStringLiteral("PreviousError :") + QString::number(error.PreviousError),
                QStringLiteral("D"));
}

// --- export ---------------------------------------------------------------------------------------

// The three exports write workbooks through the spreadsheet writer, which
// this module does not reach yet: until it does they export nothing and
// say so by answering false.
bool TdmSingle::ExportToXlsFile(TDataSet*, QWidget*, bool) { return false; }
bool TdmSingle::ExportToExcel(TDataSet*, QWidget*, bool) { return false; }
bool TdmSingle::ExportToExcelFile(TDataSet*, QWidget*, bool) { return false; }

void TdmSingle::FetchAll(TDataSet* dataSet) {
  // Only client datasets fetch their remaining records; any dataset is then put on its first
  // record.
  if (!dataSet) return;
  if (auto* cds = qobject_cast<TClientDataSet*>(dataSet)) cds->FetchAll();
  dataSet->First();
}

// --- numbers and texts ------------------------------------------------------------------------------

int TdmSingle::GetListedDecimals(const QString& fieldName, int defaultDecimals) {
  // An empty name returns the default at once.
  if (fieldName.isEmpty()) return defaultDecimals;
  // Counts are tried from 0 up, so a field listed under both 2 and 4 gets 2. An entry's tag, when
  // set, wins over its count: entry "2" with tag 3 naming the field gives 3.
  for (int n = 0; n <= 10; ++n) {
    const QString name = QString::number(n);
    for (const TFieldLists::TEntry& entry : DecimalFieldLists.Entries()) {
      if (entry.Name.trimmed() != name) continue;
      if (FieldListNames(entry.Fields, fieldName)) return entry.Tag.value_or(n);
      break;  // only the first entry of each count
    }
  }
  return defaultDecimals;
}

void TdmSingle::GetComboDisplayText(TDataSet* dataSet, QString& text, const QString& value,
                                    const QString& fieldName) {
  // The value itself stays the answer unless every step below succeeds and an item matches.
  text = value;
  auto* ww = qobject_cast<TwwClientDataSet*>(dataSet);
  if (!ww || !OwnerForm()) return;
  QString comboName;
  // Only a CustomEdit control names a combo; ControlTypeOf also returns that combo's component
  // name.
  if (ww->ControlTypeOf(fieldName, &comboName).compare(QStringLiteral("CustomEdit"), Qt::CaseInsensitive) != 0)
    return;
  QObject* combo = OwnerForm()->FindFormComponent(comboName.trimmed());
  if (!combo || !InheritsClassName(combo, QStringLiteral("TwwDBComboBox"))) return;
  for (const QString& item : combo->property("Items").toStringList()) {
    const qsizetype tab = item.indexOf(QLatin1Char('\t'));
    // Items read "text<tab>value", and an item without a tab is its own value: items "Open<tab>1"
    // and "Closed<tab>10" with value "1" give "Open".
    const QString stored = tab < 0 ? item : item.mid(tab + 1);
    if (stored != value) continue;
    text = tab < 0 ? item : item.left(tab);
    return;
  }
}

void TdmSingle::ApplyLocalCurrencyFormats() {
  // SYS003 gives the currency code. A digit type gets that currency's digits only when its
  // "SYS003||" list is not empty.
  const QString code = SysParam(QStringLiteral("SYS003"));
  for (TCurrencyDigitType type : {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount}) {
    const QString list = CurrencyFieldLists.Values(QStringLiteral("SYS003||") + DigitTypeName(type));
    if (list.isEmpty()) continue;
    ApplyNumberFormats(list, GetCurrencyDigits(code, type), true);
  }
}

}  // namespace vantor
