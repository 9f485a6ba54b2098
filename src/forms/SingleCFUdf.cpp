// User-defined fields of the single-table form: the edits and combo boxes
// of the user-defined page bound to the main dataset's UDF fields with the
// labels the company gave them, the rules that fill a field from others,
// and the F2 hints of the edits.
#include "forms/SingleCF.h"

#include "controls/ZkmEdit.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "data/libUDF.h"
#include "language/CodeConverter.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/Format.h"
#include "platform/variant/Variants.h"
#include "settings/MT_Doc.h"

namespace vantor {

namespace {

// The unset text of a settings entry: two NUL characters.
bool IsUnset(const QString& value) { return value.isEmpty() || value == QString(2, QChar(0)); }

}  // namespace

// Tries UDF01 to UDF100 in turn and binds an edit named "ed" plus the field name, and an optional
// "cbo" combo, to dsMain. A field counts only when both its edit and its main-dataset field exist.
// The first such field triggers the single definitions query, and every later field reuses that
// answer.
void TfrmSingle::BindUDFControls() {
  TdmSingle* dm = SingleModule();
  if (!dm) return;
  TClientDataSet* main = dm->cdsMain;
  bool definitionsRead = false;
  QVariantList definitions;
  int bound = 0;
  // Code pages 950 and 936 take the label from column 1 of a definition row; any other interface
  // code page takes column 2.
  const bool chinese = UICodePage() == QLatin1String("950") || UICodePage() == QLatin1String("936");
  for (int i = 1; i <= 100; ++i) {
    // "%.2d" pads to two digits, so names run UDF01…UDF09, then UDF10…UDF99, and finally UDF100.
    const QString name = QString::asprintf("UDF%.2d", i);
    auto* edit = qobject_cast<TQxDBEdit*>(FindComponent(QStringLiteral("ed") + name));
    TField* field = main->FindField(name);
    if (!edit || !field) continue;
    edit->SetDataSource(dm->dsMain);
    edit->SetDataField(field->FieldName());
    // Grids do not show the field; its page does.
    field->SetVisible(false);
    auto* combo = qobject_cast<TQxDBComboBox*>(FindComponent(QStringLiteral("cbo") + name));
    if (combo) {
      combo->SetDataSource(dm->dsMain);
      combo->SetDataField(field->FieldName());
      // The combo stays bound to the same field but is placed at x -1000, off the visible area,
      // keeping its current y.
      combo->move(-1000, combo->y());
    }
    ++bound;
    // If the query fails, definitions stays empty and is not asked again, so every later field
    // takes the numbered fallback label.
    if (!definitionsRead) {
      // One answer serves every field that follows.
      definitionsRead = true;
      QVariant answer;
      if (Brokers->QueryData(QStringLiteral("ADMMD"), QStringLiteral("03"), answer,
                             QVariantList{Brokers->ServerValues.Value(QStringLiteral("M11_TABLE"))}))
        definitions = answer.toList();
    }
    QString label;
    for (const QVariant& row : definitions) {
      const QVariantList columns = row.toList();
      // Names are compared trimmed and without case; the first matching row wins.
      if (VarToStr(columns.value(0)).trimmed().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
        label = VarToStr(columns.value(chinese ? 1 : 2)).trimmed();
        break;
      }
    }
    // The number is the count of fields bound so far, not the digits in the name: if only UDF03
    // and UDF07 have edits, they become 1 and 2.
    if (label.isEmpty())
      label = Format(GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sUdfFieldDisplay"), true,
                             QStringLiteral("自定义项%d")),
                     {bound});
    field->SetDisplayLabel(label);
    edit->SetCaption(label);
    if (combo) combo->SetCaption(label);
  }
}

// The hint quotes the edit's caption as it is at call time, so labels from BindUDFControls appear
// only if that ran first.
void TfrmSingle::SetUdfHints() {
  TClientDataSet* main = MainDataSet();
  if (!main) return;
  TMT_Doc* settings = GetSettings();
  for (TField* field : main->Fields()) {
    if (!field->FieldName().startsWith(QLatin1String("UDF"), Qt::CaseInsensitive)) continue;
    auto* edit = qobject_cast<TQxBtnDBEdit*>(FindComponent(QStringLiteral("ed") + field->FieldName()));
    if (!edit) continue;
    const QString source = settings->GetComponentProperty(edit->objectName(), QStringLiteral("DataSource"));
    QString hint;
    // A DataSource setting that is set and is not "Custom" gives the "%s query" hint; an unset
    // value, an empty value or "Custom" gives the phrase-lookup hint.
    if (!IsUnset(source) && source != QLatin1String("Custom"))
      hint = Format(GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sQuery"), true, QStringLiteral("%s查询")),
                    {edit->Caption()});
    else
      hint = GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sHINT_PHRASE"), true, QStringLiteral("常用语查询"));
    edit->SetButtonHint(hint);
    // The button hint has no prefix; the control hint starts with "[F2]".
    edit->SetHint(QStringLiteral("[F2]") + hint);
  }
}

// Without UdfRules nothing happens.
void TfrmSingle::ApplyUdfRule(TField* changed) {
  if (UdfRules) UdfRules->ApplyRules(changed, MainDataSet(), Brokers);
}

// Each value is passed as a string argument, in the order given.
bool TfrmSingle::QueryUdfValue(const QString& rule, const QStringList& values, QString& text) {
  QVariantList arguments;
  for (const QString& v : values) arguments << v;
  return QueryUdfData(Brokers, rule, arguments, text);
}

// Returns null when there is no main dataset, when M11_TABLE is empty, or when the table name
// (trimmed, any case) differs from it.
TField* TfrmSingle::FindMainField(const QString& table, const QString& field) {
  TClientDataSet* main = MainDataSet();
  const QString mainTable = Brokers->ServerValues.Value(QStringLiteral("M11_TABLE")).trimmed();
  if (!main || mainTable.isEmpty() || table.trimmed().compare(mainTable, Qt::CaseInsensitive) != 0) return nullptr;
  return main->FindField(field.trimmed());
}

// The split is at the first dot, so "T.A.B" looks up field "A.B" in table "T"; a name without a
// dot gives null.
TField* TfrmSingle::FindQualifiedField(const QString& qualifiedName) {
  const qsizetype dot = qualifiedName.indexOf(QLatin1Char('.'));
  if (dot < 0) return nullptr;
  return FindMainField(qualifiedName.left(dot), qualifiedName.mid(dot + 1));
}

// The base handler runs first; a key it already cleared, or a control not named edUDF…, is left
// alone. Otherwise the key is consumed and the missing tool is reported.
void TfrmSingle::F2Lookup(TKeyCode& key, QWidget* control) {
  TfrmBase::F2Lookup(key, control);
  if (key == 0 || !control || !control->objectName().startsWith(QLatin1String("edUDF"), Qt::CaseInsensitive)) return;
  key = 0;
  ReportMissingTool(QStringLiteral("UDF lookup"));
}

}  // namespace vantor
