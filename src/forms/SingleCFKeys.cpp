// Keys of the single-table form: Ctrl+Tab and Ctrl+PageUp/PageDown between
// pages (never onto the browse page while editing), Enter on the browse
// grid to see the record, Enter moving on through the fields and saving at
// the last one, and "+", "*" or "/" in a number field opening the calculator.
#include "forms/SingleCF.h"

#include "controls/ExtPage.h"
#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/variant/Variants.h"
#include "platform/ui/TabOrder.h"
#include "support/LibVCLs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantor {

namespace {

bool IsNumericType(TFieldType type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftLargeint: return true;
    default: return false;
  }
}

// The field a control edits: the grid's selected field, or the data field
// of a data-aware control; null for a plain control.
TField* FieldOfControl(QWidget* control) {
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (auto* grid = qobject_cast<TFDBGrid*>(w)) return grid->GridModel()->FieldAt(grid->currentIndex().column());
  }
  if (!control) return nullptr;
  auto* source = qobject_cast<TDataSource*>(control->property("DataSource").value<QObject*>());
  TDataSet* dataSet = source ? source->DataSet() : nullptr;
  const QString name = control->property("DataField").toString();
  return dataSet && !name.isEmpty() ? dataSet->FindField(name) : nullptr;
}

bool IsMemo(const QWidget* control) {
  return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

bool IsWritable(const QWidget* control) {
  if (!control || !control->isEnabled()) return false;
  const QVariant own = control->property("ReadOnly");
  if (own.isValid()) return !own.toBool();
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return !edit->isReadOnly();
  return true;
}

}  // namespace

QWidget* TfrmSingle::FocusedControl() const { return ActiveControl(); }

// --- page keys --------------------------------------------------------------------

void TfrmSingle::MovePage(int step) {
  const int count = PageCount();
  if (count == 0) return;
  const bool editing = EditStateValue != esBrowse;
  const int from = pgHead->currentIndex();
  int target = -1;
  if (step < 0 && editing && from == 0) {
    // Backwards from the first page while editing: the last field page.
    for (int p = count - 1; p >= 0 && target < 0; --p)
      if (!IsBrowsePage(p) && pgHead->isTabVisible(p)) target = p;
  } else {
    for (int tries = 0, index = from; tries < count && target < 0; ++tries) {
      index = (index + step + count) % count;
      if (!pgHead->isTabVisible(index)) continue;
      target = editing && step > 0 && IsBrowsePage(index) ? 0 : index;
    }
  }
  if (target < 0) return;
  ActivatePage(target);
  // While editing, typing goes on in the page now shown, at its first field;
  // the focus must not stay on a control of a page out of sight.
  if (editing && pgHead->currentIndex() != from) FocusFirstControl(pgHead->currentWidget());
}

void TfrmSingle::FocusFirstControl(QWidget* page) {
  if (!page) return;
  for (QWidget* control : TabOrderChain(page)) {
    if (control->isVisible() && control->isEnabled() && control->focusPolicy() & Qt::TabFocus) {
      control->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TfrmSingle::OpenRecordPage() {
  ActivatePage(0);
  ChangePage(pgHead);
}

void TfrmSingle::FormKeyDown(QObject* sender, TKeyCode& key, TShiftState shift) {
  if (SingleModule()) {
    const bool ctrl = shift.Contains(ssCtrl);
    if ((ctrl && shift.Contains(ssShift) && key == VK_TAB) || (ctrl && key == VK_PRIOR)) {
      MovePage(-1);
      key = 0;
    } else if ((ctrl && key == VK_TAB) || (ctrl && key == VK_NEXT)) {
      MovePage(1);
      key = 0;
    } else if (key == VK_RETURN && shift.IsEmpty() && pgHead->currentWidget() == tbsBrowse && gdHead->hasFocus()) {
      OpenRecordPage();
      key = 0;
    }
  }
  if (key != 0) TfrmBase::FormKeyDown(sender, key, shift);
}

// --- Enter and the calculator keys ------------------------------------------------

bool TfrmSingle::InPageEnd(QWidget* control) const {
  return control && !control->objectName().isEmpty() &&
         PageEndControls.contains(control->objectName(), Qt::CaseInsensitive);
}

void TfrmSingle::FormKeyPress(QObject* sender, QChar& key) {
  QWidget* control = FocusedControl();
  TClientDataSet* main = MainDataSet();
  if (!control || !SingleModule() || !main) {
    TfrmRadical::FormKeyPress(sender, key);
    return;
  }
  if (key == QLatin1Char('+') || key == QLatin1Char('*') || key == QLatin1Char('/')) {
    const TField* field = FieldOfControl(control);
    if (field && IsNumericType(field->DataType())) {
      key = QChar();
      RunCalculator();
    }
    return;
  }
  if (key != QChar(VK_RETURN)) return;
  // While browsing, Enter belongs to the control (the grid opens the record).
  if (main->State() == dsBrowse || IsMemo(control)) return;
  if (control == LastControl) {
    key = QChar();
    DoSave();
    return;
  }
  if (InPageEnd(control)) {
    key = QChar();
    MovePage(1);
    return;
  }
  for (QWidget* w = control->parentWidget(); w && w != this; w = w->parentWidget()) {
    if (qobject_cast<QGroupBox*>(w) && w->property("ItemIndex").isValid()) {
      key = QChar();
      if (InPageEnd(w)) MovePage(1);
      else focusNextChild();
      return;
    }
  }
  TfrmRadical::FormKeyPress(sender, key);
}

void TfrmSingle::btnCalcClick(QObject*) { RunCalculator(); }
void TfrmSingle::miCaclClick(QObject*) { RunCalculator(); }

void TfrmSingle::RunCalculator() {
  QWidget* control = FocusedControl();
  TField* field = FieldOfControl(control);
  auto* edit = qobject_cast<QLineEdit*>(control);
  QString text;
  if (field) text = field->Text();
  else if (edit) text = edit->text();
  if (!VarIsDispatch(Brokers->LookupService) || VarToDispatch(Brokers->LookupService).isNull()) {
    // The language package may word the request; the program's own text
    // is converted for a traditional-Chinese interface.
    const QString update = GetText(QStringLiteral("TfrmSingle"), QStringLiteral("sUpdateLookup"), false,
                                   QStringLiteral("请更新PickWinC.dll"));
    Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000032"), {VarToStr(DBToUI(update))});
    return;
  }
  QString answer = Brokers->GetCalcValue(text).trimmed();
  if (answer.isEmpty()) return;
  if (field) {
    if (field->ReadOnly() || !IsWritable(control)) return;
    const QString display = field->DisplayText();
    bool ok = false;
    const double value = answer.toDouble(&ok);
    // A percentage shows a hundredth of what is stored as typed.
    if (ok && display != field->Text() && display.endsWith(QLatin1Char('%'))) answer = QString::number(value * 100, 'g', 15);
    TDataSet* dataSet = field->DataSet();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert) return;
    SetFieldText(field, answer, true);
    return;
  }
  if (edit && IsWritable(edit) && !qobject_cast<QComboBox*>(edit->parentWidget())) edit->setText(answer);
}

}  // namespace vantor
