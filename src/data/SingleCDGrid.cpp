// TdmSingle and the browse grid: sorting on a title click, the
// "MultiSelected" column of the multi-selection, and the colour of the
// current record.
#include "data/SingleCD.h"

#include "data/Brokers.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/IndexDefs.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "support/LibRTTI.h"

namespace vantor {

namespace {

// The selection column's name; cdsMainBeforeOpen creates the column only when no field of this
// name exists.
const QString kMultiSelected = QStringLiteral("MultiSelected");

}  // namespace

// --- sorting --------------------------------------------------------------------------------

bool TdmSingle::IsSortableField(const TField* field) {
  // A null field cannot be sorted, so SortByField ignores the click.
  if (!field) return false;
  switch (field->FieldKind()) {
    // An internally calculated column holds no value of its own to order
    // by (the selection column shows the grid's state).
    case fkCalculated:
    case fkInternalCalc:
    case fkLookup:
    case fkAggregate:
      return false;
    default:
      break;
  }
  // Structured, binary, variant and interface types are refused, as are blob fields among the
  // rest.
  switch (field->DataType()) {
    case ftDataSet:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftVariant:
    case ftBytes:
    case ftVarBytes:
    case ftInterface:
    case ftIDispatch:
      return false;
    default:
      return !field->IsBlob();
  }
}

void TdmSingle::SortByField(const QString& fieldName) {
  IDataModuleOwner* form = OwnerForm();
  // Title sorting must be on in the form and the dataset open.
  if (!form || !form->TitleSortOn() || !cdsMain->Active()) return;
  // The count is taken before reindexing; the grid is nudged only when reindexing changed it.
  const int countBefore = cdsMain->RecordCount();
  if (fieldName.isEmpty()) {
    // An empty name falls back to DefaultIndexFields, but only when a sort is in place.
    if (!SortField && cdsMain->IndexName().isEmpty()) return;
    cdsMain->SetIndexName(QString());
    cdsMain->SetIndexFieldNames(DefaultIndexFields);
    SortField = nullptr;
  } else {
    // A click while the form's edit state is not 0 changes nothing.
    if (form->EditState() != 0) return;
    TField* field = cdsMain->FindField(fieldName);
    if (!IsSortableField(field)) return;
    const QString name = field->FieldName();
    // A new field sorts ascending through IndexFieldNames, a second click switches to a descending
    // index named after the field, and a third, seen by IndexName being set, returns to ascending:
    // A, A, A gives up, down, up.
    const bool descendingNow = SortField == field && !cdsMain->IndexName().isEmpty();
    if (SortField != field || descendingNow) {
      cdsMain->SetIndexName(QString());
      cdsMain->SetIndexFieldNames(name);
    } else {
      // The descending index is defined once per field and reused on later cycles.
      if (!cdsMain->IndexDefs().Find(name)) {
        TIndexDef& def = cdsMain->IndexDefs().Add(name, name, ixDescending);
        def.DescFields = name;
      }
      cdsMain->SetIndexName(name);
    }
    SortField = field;
  }
  if (cdsMain->RecordCount() != countBefore) NudgeGrid();
}

void TdmSingle::NudgeGrid() {
  TDataEvents saved;
  SuspendDataEvents(dsMain, saved);
  try {
    cdsMain->Next();
    cdsMain->Prior();
  } catch (const std::exception& e) {
    // A failed move is only logged; the events are restored in either case.
    WriteAlertLog(LogName(), QStringLiteral("Single-763:") + ExceptionMessage(e), QStringLiteral("D"));
  }
  RestoreDataEvents(dsMain, saved);
}

// --- multi-selection --------------------------------------------------------------------------

void TdmSingle::cdsMainBeforeOpen(TDataSet* dataSet) {
  // The base handler runs first, then the column is created only if it is missing.
  TdmBase::cdsMainBeforeOpen(dataSet);
  if (!cdsMain->FindField(kMultiSelected)) CreateMultiSelectedField();
  // The form is told about the field on every open, including when the field already existed.
  if (MultiSelectedField && OwnerForm()) OwnerForm()->MultiSelectedFieldCreated(MultiSelectedField);
}

void TdmSingle::CreateMultiSelectedField() {
  // Length 1, internally calculated, moved to column 0 and read only; its visibility follows
  // MultiSelectVisible as set at this moment.
  TField* field = cdsMain->CreateField(ftString, kMultiSelected, 1, fkInternalCalc);
  field->SetIndex(0);
  field->SetReadOnly(true);
  field->SetVisible(MultiSelectVisible);
  const QString codePage = DisplayCodePage();
  field->SetDisplayLabel(codePage == QLatin1String("950") || codePage == QLatin1String("936")
                             ? QStringLiteral("选定")
                             : QStringLiteral("Selected"));
  // Each row's text comes from the form's selection, Y or N; with no form, every row reads N.
  field->OnGetText.Set(QStringLiteral("MultiSelectedGetText"), [this](TField* f, QString& text, bool) {
    const bool selected = OwnerForm() && OwnerForm()->IsRowSelected(f->DataSet());
    text = selected ? QStringLiteral("Y") : QStringLiteral("N");
  });
  MultiSelectedField = field;
}

void TdmSingle::SetMultiSelectVisible(bool show) {
  MultiSelectVisible = show;
  // Before the field exists, only the flag is stored, and CreateMultiSelectedField reads it when
  // it runs.
  if (MultiSelectedField) MultiSelectedField->SetVisible(show);
}

// --- record colour ------------------------------------------------------------------------------

void TdmSingle::cdsMainAfterScroll(TDataSet* dataSet) {
  // The colour refresh runs before the base after-scroll handler, unless the form suppresses it.
  if (!OwnerForm() || !OwnerForm()->SuppressRecordColour()) RefreshRecordColour();
  TdmBase::cdsMainAfterScroll(dataSet);
}

void TdmSingle::RefreshRecordColour() {
  IDataModuleOwner* form = OwnerForm();
  if (!form || !form->ColourRulesActive()) return;
  try {
    // While the colour set holds fewer rows than the main set, each refresh fetches one more
    // packet, so colours catch up as the user scrolls.
    if (cdsMainColor->Active() && cdsMainColor->RecordCount() < cdsMain->RecordCount())
      cdsMainColor->GetNextPacket();
    // Resetting before the lookup means a record without a colour row shows none, not the previous
    // record's colours.
    form->ResetColourComponents();
    if (!cdsMainColor->Active() || !cdsMain->Active() || cdsMain->IsEmpty()) return;
    QStringList names;
    QVariantList values;
    // Key fields missing from the dataset are left out. One key passes a plain value, several pass
    // a list: keys "CO,NO" locate "CO;NO" with both values.
    for (const QString& part : KeyFields.split(QLatin1Char(','))) {
      const QString name = part.trimmed();
      TField* f = name.isEmpty() ? nullptr : cdsMain->FindField(name);
      if (!f) continue;
      names << name;
      values << f->Value();
    }
    if (names.isEmpty()) return;
    const QVariant keys = names.size() == 1 ? values.first() : QVariant(values);
    if (cdsMainColor->Locate(names.join(QLatin1Char(';')), keys)) form->TakeColours(cdsMainColor);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // A record without its colour is still the record: colours are an extra.
  }
}

}  // namespace vantor
