// The record commands of the entry form: add, modify, delete, cancel and
// exit, navigation, the menu handlers, reopening the main dataset with a
// condition, required fields, and the question asked before closing with a
// pending change.
//
// A command that cannot start leaves the form in browse state: the edit
// state only moves once the dataset has really entered the matching state,
// so Escape and closing can always leave it again.
#include "forms/BaseCF.h"

#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ToolBar.h"

#include <QTabWidget>

namespace vantor {

namespace {

bool HasChanges(TClientDataSet* ds) { return ds && ds->Active() && (ds->ChangeCount() > 0 || ds->Modified()); }

}  // namespace

// --- commands ---------------------------------------------------------------------

bool TfrmBase::DoAdd(bool) {
  TdmBase* dm = BaseModule();
  if (!dm) return false;
  dm->RefreshServerDate();
  // After a save the dataset holds only the records just added under
  // "1=2": emptying it gives what the server would answer, without asking.
  TClientDataSet* main = dm->cdsMain;
  if (LastCondition == QLatin1String("1=2") && main->Active() && main->State() == dsBrowse &&
      main->ChangeCount() == 0)
    main->EmptyDataSet();
  else if (!OpenWithCondition(main, QStringLiteral("1=2"), dm->KeyFields))
    return false;
  SetEditState(esAdd);
  try {
    main->Append();
  } catch (...) {
    // A new record a rule refused to start: nothing to add, nothing to cancel.
    SetEditState(esBrowse);
    throw;
  }
  SetEditState(esAdd);
  return true;
}

bool TfrmBase::DoModify() {
  TdmBase* dm = BaseModule();
  TClientDataSet* main = MainDataSet();
  if (!dm || !dm->CanModify() || !main || !main->Active() || main->IsEmpty()) return false;
  dm->RefreshServerDate();
  SetEditState(esModify);
  try {
    main->Edit();
  } catch (...) {
    SetEditState(esBrowse);
    throw;
  }
  SetEditState(esModify);
  return true;
}

bool TfrmBase::DoDelete(bool confirm) {
  TdmBase* dm = BaseModule();
  TClientDataSet* main = MainDataSet();
  bool done = false;
  if (dm && main && main->Active() && !main->IsEmpty() && dm->CanModify() &&
      (!confirm || Brokers->ShowCodedMessage(QStringLiteral("C"), QStringLiteral("000001")) == mrOk)) {
    const int recNo = main->RecNo();
    QString failure;
    try {
      DeleteAllRecords(main, true, true);
      done = dm->ApplyDataSet(main);
      if (!done) failure = QStringLiteral("the server refused to delete the record");
    } catch (const EAbort&) {
    } catch (const std::exception&) {
      failure = ExceptionMessage(std::current_exception());
    }
    if (!done) {
      // A delete that did not reach the database is no delete: the row comes
      // back as it is stored, with the cursor on it, and the user is told.
      if (!failure.isEmpty()) {
        WriteAlertLog(QStringLiteral("BaseCF-484"), failure, QStringLiteral("D"));
        Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000007"));
      }
      if (main->Active()) {
        main->CancelUpdates();
        if (recNo > 0 && recNo <= main->RecordCount()) main->SetRecNo(recNo);
      }
    }
  }
  SetEditState(esBrowse);
  return done;
}

bool TfrmBase::DoCancel(bool confirm) {
  TClientDataSet* main = MainDataSet();
  bool goOn = true;
  if (confirm && HasChanges(main)) {
    const QString code = EditStateValue == esAdd ? QStringLiteral("000004") : QStringLiteral("000002");
    goOn = Brokers->ShowCodedMessage(QStringLiteral("C"), code) == mrOk;
    // A modify whose save failed cannot stay half-written: it is cancelled
    // even when the user said no, unless the form can keep it.
    if (!goOn && EditStateValue == esModify && ChangeFlag && !CanDiscard()) goOn = true;
  }
  if (!goOn) return false;
  if (main && main->Active()) {
    main->Cancel();
    main->CancelUpdates();
  }
  SetEditState(esBrowse);
  if (ValueMode) {
    ReturnValue = QVariant();
    if (main) main->Close();
  }
  return true;
}

bool TfrmBase::DoExit() {
  Close();
  return true;
}

// --- reopening --------------------------------------------------------------------

bool TfrmBase::OpenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra) {
  TdmBase* dm = BaseModule();
  if (!dm || !dataSet) return false;
  bool opened = false;
  try {
    opened = dm->ReopenWithCondition(dataSet, condition, extra);
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception&) {
    // A lost connection: say so, the rows already fetched stay.
    ShowException(std::current_exception());
    return false;
  }
  // The condition in force is the last one the server accepted.
  if (opened && dataSet == dm->cdsMain) {
    LastCondition = condition;
    LastExtra = extra;
    OpenColourData(condition, extra);
  }
  return opened;
}

void TfrmBase::ApplyQuery() {
  TClientDataSet* main = MainDataSet();
  if (!main) return;
  if (!QueryForm) throw EInvalidOperation(QStringLiteral("%1: this form has no query form").arg(ClassName()));
  OpenWithCondition(main, QueryForm->GetLastWhere(), QueryForm->LastOrderBy());
}

// --- required fields --------------------------------------------------------------

bool TfrmBase::CheckRequired(TDataSet* dataSet) {
  if (EditStateValue != esModify && EditStateValue != esAdd) return true;
  return CheckRequiredFields(dataSet, RequiredFields);
}

bool TfrmBase::CheckRequiredFields(TDataSet* dataSet, const QString& fieldList) {
  TField* field = nullptr;
  if (!dataSet || !FindEmptyRequiredField(dataSet, fieldList, field) || !field) return true;
  Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000003"), {field->DisplayLabel()});
  TFDBGrid* grid = FocusedGrid();
  if (dataSet != MainDataSet() && grid) {
    const int column = grid->GridModel()->ColumnOf(field->FieldName());
    if (column >= 0) grid->setCurrentIndex(grid->model()->index(qMax(0, grid->currentIndex().row()), column));
    return false;
  }
  QWidget* control = ControlOfField(dataSet, field->FieldName());
  if (!control) return false;
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
    auto* pages = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
    if (pages && pages->isVisible() && pages->isEnabled() && pages->indexOf(w) >= 0) pages->setCurrentWidget(w);
  }
  if (control->isEnabled()) control->setFocus();
  return false;
}

QWidget* TfrmBase::ControlOfField(TDataSet* dataSet, const QString& fieldName) const {
  for (QWidget* control : findChildren<QWidget*>()) {
    const QVariant bound = control->property("DataField");
    if (!bound.isValid() || bound.toString().compare(fieldName, Qt::CaseInsensitive) != 0) continue;
    auto* source = qobject_cast<TDataSource*>(control->property("DataSource").value<QObject*>());
    if (source && source->DataSet() == dataSet) return control;
  }
  return nullptr;
}

// --- the close question -----------------------------------------------------------

void TfrmBase::FormCloseQuery(QObject*, bool& canClose) {
  canClose = true;
  if (!BaseModule() || EditStateValue == esBrowse) return;
  const QString code = EditStateValue == esModify ? QStringLiteral("000002") : QStringLiteral("000001");
  const TModalResult answer = Brokers->ShowCodedMessage(QStringLiteral("D"), code);
  canClose = false;
  if (answer == mrYes) canClose = DoSave();
  else if (answer == mrNo) canClose = DoCancel(false);
}

// --- menu handlers ----------------------------------------------------------------

void TfrmBase::miAddClick(QObject*) { DoAdd(true); }
void TfrmBase::miQueryClick(QObject*) { DoQuery(); }
void TfrmBase::miEditClick(QObject*) { DoModify(); }
void TfrmBase::miDeleteClick(QObject*) { DoDelete(true); }
void TfrmBase::miViewItemClick(QObject*) { ViewDocument(); }
void TfrmBase::NGClick(QObject*) { SaveViews(); }
void TfrmBase::miExitClick(QObject*) { Close(); }

void TfrmBase::miFirstClick(QObject*) {
  if (TClientDataSet* main = MainDataSet()) main->First();
}

void TfrmBase::miPriorClick(QObject*) {
  TClientDataSet* main = MainDataSet();
  if (main && !main->Bof()) main->Prior();
}

void TfrmBase::miNextClick(QObject*) {
  TClientDataSet* main = MainDataSet();
  if (!main) return;
  main->Next();
  // At the end of the fetched rows the next step fetches the next packet.
  if (main->Eof()) main->Next();
}

void TfrmBase::miLastClick(QObject*) {
  if (TClientDataSet* main = MainDataSet()) FetchNextOrLast(main);
}

void TfrmBase::miToolBarClick(QObject*) {
  miToolBar->SetChecked(!miToolBar->Checked());
  ToolBar1->SetVisible(miToolBar->Checked());
}

void TfrmBase::miManagerClick(QObject*) {
  miManager->SetChecked(!miManager->Checked());
  if (TdmBase* dm = BaseModule()) dm->ShowMainAuditFields(miManager->Checked());
}

void TfrmBase::MenuItem11Click(QObject*) { mnSearch->SetEnabled(FocusedGrid() != nullptr); }

}  // namespace vantor
