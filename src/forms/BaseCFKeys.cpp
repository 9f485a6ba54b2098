// Keys of the entry form: menu shortcuts before the form's handler, Escape
// (close in browse state, cancel otherwise), lookups that stop on read-only
// controls, the character window of F11, and the help topic of browse state.
#include "forms/BaseCF.h"

#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/variant/Variants.h"
#include "support/LibVCLs.h"

#include <QLineEdit>

namespace vantor {

namespace {

// A control's own "ReadOnly" property wins when it exists. Otherwise a QLineEdit answers with
// isReadOnly(), and any other widget falls back to a Qt "readOnly" property, which reads false
// when absent. A null control counts as writable.
bool IsReadOnlyControl(const QWidget* control) {
  if (!control) return false;
  const QVariant own = control->property("ReadOnly");
  if (own.isValid()) return own.toBool();
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->isReadOnly();
  return control->property("readOnly").toBool();
}

// The grid the control is or lies in, else null.
TFDBGrid* GridOf(QWidget* control) {
  // Walks from the control up through its parents, so an editor opened inside a grid cell also
  // finds its grid.
  for (QWidget* w = control; w; w = w->parentWidget())
    if (auto* grid = qobject_cast<TFDBGrid*>(w)) return grid;
  return nullptr;
}

}  // namespace

// Gives the key router the first look at each nonzero key. When the router handles it, the key is
// zeroed and the inherited handler never sees it.
void TfrmBase::KeyDown(TKeyCode& key, TShiftState shift) {
  if (key != 0 && KeyRouter->Route(key, shift)) {
    key = 0;
    return;
  }
  TfrmRadical::KeyDown(key, shift);
}

void TfrmBase::FormKeyDown(QObject* sender, TKeyCode& key, TShiftState shift) {
  // The inherited handler runs first, so this only sees Escape if that handler left the key alone.
  // Without a base data module, Escape passes on untouched.
  TfrmRadical::FormKeyDown(sender, key, shift);
  if (key != VK_ESCAPE || !BaseModule()) return;
  key = 0;
  // In browse state Escape closes the form. In add or modify state it cancels the pending edit
  // through DoCancel(true) instead.
  if (EditStateValue == esBrowse) DoExit();
  else DoCancel(true);
}

// --- lookups ----------------------------------------------------------------------

void TfrmBase::F2Lookup(TKeyCode& key, QWidget* control) {
  // The inherited lookup still runs. Only afterwards is the key zeroed for a read-only control, so
  // nothing later acts on it. F3 and F4 below follow the same pattern.
  TfrmRadical::F2Lookup(key, control);
  if (IsReadOnlyControl(control)) key = 0;
}

void TfrmBase::F3Lookup(TKeyCode& key, QWidget* control) {
  TfrmRadical::F3Lookup(key, control);
  if (IsReadOnlyControl(control)) key = 0;
}

void TfrmBase::F4Lookup(TKeyCode& key, QWidget* control) {
  TfrmRadical::F4Lookup(key, control);
  if (IsReadOnlyControl(control)) key = 0;
}

void TfrmBase::F11Lookup(TKeyCode& key, QWidget* control) {
  TfrmRadical::F11Lookup(key, control);
  // F11 always consumes the key, whether or not the window opened. Passing false means read-only
  // fields are refused.
  FillFromCharacterWindow(control, DocumentFields, false);
  key = 0;
}

void TfrmBase::FillFromCharacterWindow(QWidget* control, const QString& fieldList, bool allowReadOnly) {
  // Returns silently when RunMode is 10, there is no base module, the list is blank, or there is
  // no control.
  if (RunMode == 10 || !BaseModule() || fieldList.trimmed().isEmpty() || !control) return;
  TFDBGrid* grid = GridOf(control);
  // A read-only plain control is refused here, but a control inside a grid is judged later by its
  // field's ReadOnly flag.
  if (!grid && IsReadOnlyControl(control)) return;
  TDataSource* source = grid ? grid->DataSource()
                             : qobject_cast<TDataSource*>(control->property("DataSource").value<QObject*>());
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active()) return;
  // The list has the form "dataset:field,field;dataset:field" with all spaces removed. The last
  // group naming this dataset, matched case-insensitively, wins. Example: "cdsMain:A,B; cdsItem:C"
  // with dataset cdsItem gives "C".
  QString pairs = fieldList;
  pairs.remove(QLatin1Char(' '));
  QString fields;
  for (const QString& line : pairs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0 && line.left(colon).compare(dataSet->objectName(), Qt::CaseInsensitive) == 0)
      fields = line.mid(colon + 1);
  }
  if (fields.trimmed().isEmpty()) return;
  TField* field = nullptr;
  // In a grid the field is the one in the current column; otherwise it is the control's DataField
  // in the dataset.
  if (grid) field = grid->GridModel()->FieldAt(grid->currentIndex().column());
  else field = dataSet->FindField(control->property("DataField").toString());
  if (!field || (field->ReadOnly() && !allowReadOnly)) return;
  // Wrapping both sides in commas makes the match whole-name. With fields "CODE,NAME", the name
  // NAM becomes ",NAM,", which is not found in ",CODE,NAME,".
  const QString wrapped = QLatin1Char(',') + fields.toUpper() + QLatin1Char(',');
  if (!wrapped.contains(QLatin1Char(',') + field->FieldName().toUpper() + QLatin1Char(','))) return;
  const QVariant answer = Brokers->ShowCharaters(2, false);
  // Nothing is written if the answer is not an array or the form is in browse state when the
  // window returns. Only the first value is used.
  if (!VarIsArray(answer) || EditStateValue == esBrowse) return;
  const QVariantList values = answer.toList();
  if (values.isEmpty()) return;
  // Opens the dataset for editing only when it is not already editing or inserting, so a pending
  // insert is kept.
  if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) dataSet->Edit();
  SetFieldText(field, VarToStr(values.at(0)), false);
}

// --- help -------------------------------------------------------------------------

void TfrmBase::GetHelpTopic(const QString& prefix, QString& topic) const {
  // Browse state always uses the prefix followed by "0000"; other states defer to the inherited
  // topic.
  if (EditStateValue == esBrowse) {
    topic = prefix + QStringLiteral("0000");
    return;
  }
  TfrmRadical::GetHelpTopic(prefix, topic);
}

}  // namespace vantor
