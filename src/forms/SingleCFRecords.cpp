// The record commands of the single-table form: add and modify on the first
// page, save with the data module's checks and its apply, cancel, delete
// with the record's attachment rows, the query through the query-by-example
// form, and the key fields among the required fields.
#include "forms/SingleCF.h"

#include "controls/ExtPage.h"
#include "controls/FDBGrid.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/EventGuard.h"
#include "platform/variant/Variants.h"
#include "query/QxQBE.h"
#include "platform/ui/DataBinding.h"

#include <QApplication>
#include <QComboBox>

namespace vantor {

namespace {

// A compound control (an edit with its button) takes the focus through the
// part it names as its focus proxy.
void FocusIfPossible(QWidget* control) {
  QWidget* target = control && control->focusProxy() ? control->focusProxy() : control;
  if (target && target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus) target->setFocus();
}

// The hourglass while the server works, restored however the work ends.
class TWaitCursor {
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// --- add and modify ---------------------------------------------------------------

bool TfrmSingle::DoAdd(bool keep) {
  TdmSingle* dm = SingleModule();
  if (!dm) return TfrmBase::DoAdd(keep);
  // A fresh start forgets what the last record left; after a save in
  // keep-on-add mode the kept values seed the next record.
  if (keep) dm->ClearKeptValues();
  ActivatePage(0);
  const bool added = TfrmBase::DoAdd(keep);
  if (added) FocusIfPossible(FirstAddControl);
  return added;
}

bool TfrmSingle::DoModify() {
  if (SingleModule() && (FocusPageOne || pgHead->currentWidget() == tbsBrowse)) ActivatePage(0);
  const bool modifying = TfrmBase::DoModify();
  if (modifying) FocusIfPossible(FirstModifyControl);
  return modifying;
}

// --- save and cancel --------------------------------------------------------------

bool TfrmSingle::DoSave() {
  TdmSingle* dm = SingleModule();
  TClientDataSet* main = MainDataSet();
  if (!dm || !main) return false;
  const bool adding = EditStateValue == esAdd;
  bool saved = false;
  try {
    // The record's checks run while posting; one that fails has told the
    // user and aborts quietly, leaving the record as it is being edited.
    if (InEditing(main)) main->Post();
    if (adding) dm->BeforeApplyInsert();
    saved = dm->ApplyDataSet(main);
  } catch (const EAbort&) {
    ChangeFlag = true;
    return false;
  } catch (const std::exception&) {
    ShowException(std::current_exception());
    saved = false;
  }
  if (saved) {
    if (ValueMode) {
      SetEditState(esBrowse);
      Close();
    } else if (KeepOnAdd && adding) {
      DoAdd(false);
    } else {
      SetEditState(esBrowse);
    }
  } else {
    Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000008"));
    // The user corrects the record where it is.
    if (main->Active() && !InEditing(main) && !main->IsEmpty()) main->Edit();
  }
  ChangeFlag = !saved;
  return saved;
}

bool TfrmSingle::DoCancel(bool confirm) {
  const bool cancelled = TfrmBase::DoCancel(confirm);
  if (cancelled) {
    LastCondition = QStringLiteral("1=1");
    if (TdmSingle* dm = SingleModule()) dm->RefreshRecordColour();
  }
  return cancelled;
}

void TfrmSingle::ShowErrorBox(const QString& text) { MessageDlg(text, mtError, {mbOK}); }

void TfrmSingle::miOKClick(QObject*) { DoSave(); }
void TfrmSingle::miCancelClick(QObject*) { DoCancel(true); }

// --- delete -----------------------------------------------------------------------

bool TfrmSingle::DoDelete(bool confirm) {
  const QString key = RecordKeyText();
  const bool deleted = TfrmBase::DoDelete(confirm);
  if (deleted) {
    DeleteAttachmentRows(key);
    AttachmentKeys.removeAll(key);
    if (TClientDataSet* main = MainDataSet()) AfterScrollRights(main);
  }
  return deleted;
}

void TfrmSingle::DeleteAttachmentRows(const QString& keyText) {
  AttachmentKeyText.clear();
  // Each value is quoted with its quotes doubled: a key holding a quote
  // must not end the text early and widen the delete.
  const QString sql = QStringLiteral(" DELETE FROM ATTACH  WHERE Parent = ") + QuotedStr(Brokers->ProgramID) +
                      QStringLiteral(" ") + QStringLiteral("       AND CompanyID = ") + QuotedStr(Brokers->CompanyID) +
                      QStringLiteral(" ") + QStringLiteral("       AND KeyValues = ") + QuotedStr(keyText) +
                      QStringLiteral(" ");
  try {
    Brokers->GetCounter(QStringLiteral("TransactionSQL"), QVariantList{QVariantList{sql}, QString()});
  } catch (const EAbort&) {
  } catch (const std::exception&) {
    // The record is gone; rows left behind are only unreachable attachments.
  }
}

QString TfrmSingle::RecordKeyText() const {
  TdmSingle* dm = SingleModule();
  TClientDataSet* main = MainDataSet();
  if (!dm || !main || !main->Active() || main->IsEmpty()) return QString();
  QStringList values;
  const bool autoKey = dm->AutoKey && EditStateValue == esAdd;
  for (const QString& name : dm->KeyFields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString field = name.trimmed();
    if (autoKey && field.compare(dm->GetAutoKeyField(), Qt::CaseInsensitive) == 0) {
      values << KeyFieldValue;
      continue;
    }
    const TField* f = main->FindField(field);
    values << (f ? f->AsString() : QString());
  }
  return values.join(QStringLiteral("||"));
}

// --- required fields --------------------------------------------------------------

bool TfrmSingle::CheckRequired(TDataSet* dataSet) {
  TdmSingle* dm = SingleModule();
  if (dm && dataSet == dm->cdsMain && InEditing(dataSet) &&
      !CheckRequiredFields(dataSet, dataSet->objectName() + QLatin1Char(':') + dm->KeyFields))
    return false;
  return TfrmBase::CheckRequired(dataSet);
}

void TfrmSingle::RequireComboFields() {
  TdmSingle* dm = SingleModule();
  if (!dm || (SystemCodePage() == QLatin1String("936") && UICodePage() == QLatin1String("936"))) return;
  QStringList names;
  for (auto* combo : findChildren<QComboBox*>()) {
    auto* aware = dynamic_cast<TDataAwareWidget*>(combo);
    if (!aware || !combo->isEnabled() || combo->isHidden() || combo->objectName().contains(QLatin1String("cboUDF")))
      continue;
    if (combo->property("ReadOnly").toBool()) continue;
    auto* source = qobject_cast<TDataSource*>(combo->property("DataSource").value<QObject*>());
    if (!source || source->DataSet() != dm->cdsMain) continue;
    const TField* field = dm->cdsMain->FindField(combo->property("DataField").toString());
    if (!field || field->ReadOnly()) continue;
    if (RequiredFields.contains(field->FieldName(), Qt::CaseInsensitive) || names.contains(field->FieldName())) continue;
    names << field->FieldName();
  }
  if (!names.isEmpty()) AddRequiredFields(QStringLiteral("cdsMain:") + names.join(QLatin1Char(',')));
}

// --- query ------------------------------------------------------------------------

bool TfrmSingle::DoQuery() {
  TdmSingle* dm = SingleModule();
  TQBEForm* qbe = dm ? QBEForm() : nullptr;
  if (!qbe) return false;
  bool opened = false;
  qbe->SetRowLimit(Brokers->GetSysParam(QStringLiteral("SYS151")).trimmed().toInt());
  QString where, orderBy;
  if (qbe->Execute(where, orderBy)) {
    try {
      TWaitCursor wait;
      if (SqlType == 0) DispCall(dm->AppServer, QStringLiteral("SetTopRow"), {qbe->GetRowLimit()});
      QString condition;
      TransformCondition(where, condition);
      opened = OpenWithCondition(dm->cdsMain, condition, orderBy);
      SetEditState(esBrowse);
    } catch (const EAbort&) {
    } catch (const std::exception&) {
      ShowConvertedMessage(VarToStr(ProgramToUI(ExceptionMessage(std::current_exception()))), mtError, {mbOK});
    }
    // The previous rows stay; the user learns that the query did not run.
    // The warning's own abort must not keep the browse page from showing.
    if (!opened) RunGuarded([this] { Brokers->ShowCodedMessage(QStringLiteral("W"), QStringLiteral("000001")); });
  }
  ActivatePage(BrowsePageIndex());
  FocusIfPossible(gdHead);
  return opened;
}

bool TfrmSingle::OpenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra) {
  const bool opened = TfrmBase::OpenWithCondition(dataSet, condition, extra);
  TdmSingle* dm = SingleModule();
  if (opened && dm && dataSet == dm->cdsMain && !dataSet->IndexFieldNames().isEmpty())
    dm->DefaultIndexFields = dataSet->IndexFieldNames();
  return opened;
}

}  // namespace vantor
