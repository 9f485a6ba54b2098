// The program form's lookup protocol (F2 key, lookup combo), the date and
// phrase pickers, filling fields from lookup rows, and the two helpers that
// rebind data sources and lay out tool buttons.
#include "forms/RadicalCF.h"

#include "cvpkg/InteraParam.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "data/Brokers.h"
#include "language/CodeConverter.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "support/LibVCLs.h"

#include <QAbstractButton>
#include <QLayout>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>

namespace vantor {

namespace {

// Puts the lookup protocol back to "a key was pressed" however the program's
// routine ends, a silent abort included; a phase left at 1 or 2 would make
// the next F2 key store a request or answer with an old choice instead of
// opening the lookup window.
class TF2PhaseScope {
public:
  TF2PhaseScope(quint8& phase, QVariant& returned, quint8 value) : phase_(phase), returned_(returned) {
    phase_ = value;
  }
  ~TF2PhaseScope() {
    phase_ = 0;
    returned_.clear();
  }
  TF2PhaseScope(const TF2PhaseScope&) = delete;
  TF2PhaseScope& operator=(const TF2PhaseScope&) = delete;

private:
  quint8& phase_;
  QVariant& returned_;
};

void EnsureEditing(TDataSet* dataSet) {
  if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert) dataSet->Edit();
}

QDate DateOfField(TField* field) {
  if (field->IsNull()) return {};
  if (field->DataType() == ftDate || field->DataType() == ftDateTime) {
    const TDateTime value = field->AsDateTime();
    return value == 0 ? QDate() : DateTimeToQDateTime(value).date();
  }
  const QString text = field->AsString().trimmed();
  QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
  if (!date.isValid()) date = QDate::fromString(text, Qt::ISODate);
  return date;
}

}  // namespace

void TfrmRadical::CallLookup(TKeyCode key, QWidget* control, quint8 phase) {
  TF2PhaseScope scope(F2PhaseValue, F2ReturnValueData, phase);
  F2Lookup(key, control);
}

void TfrmRadical::GetBaseClassParam(QObject* sender, TInteraParam* param) {
  F2OpenParams.clear();
  {
    TF2PhaseScope scope(F2PhaseValue, F2ReturnValueData, 1);
    TKeyCode key = VK_F2;
    F2Lookup(key, qobject_cast<QWidget*>(sender));
  }
  if (!param) return;
  param->OpenParams = F2OpenParams;
  param->DateKind = DateKind;
  param->DateSeparator = DateSeparatorText;
  param->FieldRight1 = HasRightElement(32) || HasRightElement(34);
  param->FieldRight2 = HasRightElement(33) || HasRightElement(35);
  param->FastInput = FastInput;
  param->ProgramToUI = [this](const QVariant& v) { return ProgramToUI(v); };
  param->DBToUI = [this](const QVariant& v) { return DBToUI(v); };
  param->Caption = TQXForm::Caption();
  param->UICodePage = UICodePage();
}

void TfrmRadical::SetReturn(QObject* sender, TInteraReturn* result) {
  TF2PhaseScope scope(F2PhaseValue, F2ReturnValueData, 2);
  F2ReturnValueData = result ? result->Value : QVariant();
  TKeyCode key = VK_F2;
  F2Lookup(key, qobject_cast<QWidget*>(sender));
}

// --- pickers ------------------------------------------------------------------

void TfrmRadical::PickDate(TField* field) {
  if (!field) return;
  QDate date = DateOfField(field);
  if (!date.isValid()) date = QDate::currentDate();
  const QString answer = Brokers->ShowInputDay(DateKind > 3, date.toString(QStringLiteral("yyyyMMdd")));
  if (answer.isEmpty()) return;
  EnsureEditing(field->DataSet());
  if (field->DataType() == ftDate || field->DataType() == ftDateTime) {
    const QDate picked = QDate::fromString(answer, QStringLiteral("yyyyMMdd"));
    if (picked.isValid()) field->SetAsDateTime(QDateTimeToDateTime(picked.startOfDay()));
    return;
  }
  SetFieldText(field, answer, false);
}

void TfrmRadical::PickPhrase(TField* field) {
  if (!field) return;
  const QString answer = Brokers->GetPhrase(field->AsString());
  if (answer.isEmpty()) return;
  EnsureEditing(field->DataSet());
  SetFieldText(field, answer, false);
}

// --- filling fields from lookup rows -------------------------------------------

// The edit the user types into: a line edit, or the edit of a drop-down
// combo, which keeps the focus itself and hands the keys to its edit.
QLineEdit* TfrmRadical::FocusedEdit() const {
  QWidget* control = ActiveControl();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
  return nullptr;
}

QString TfrmRadical::CurrentEditText(TField* field) const {
  if (QLineEdit* edit = FocusedEdit()) {
    QString text = edit->text();
    if (field->DataType() == ftFloat || field->DataType() == ftCurrency || field->DataType() == ftBCD)
      text.remove(QLatin1Char(','));
    return text;
  }
  return field->AsString();
}

// A grid edits a field whose control settings name a custom edit in that
// control of the form, which is not bound to the field: a combo dialog
// would go on showing the old text over the cell unless it is told.
void TfrmRadical::ShowInCustomEdit(TDataSet* dataSet, const QString& fieldName, const QString& text) const {
  auto* ww = qobject_cast<TwwClientDataSet*>(dataSet);
  if (!ww) return;
  QString controlName;
  if (ww->ControlTypeOf(fieldName, &controlName).compare(QLatin1String("CustomEdit"), Qt::CaseInsensitive) != 0)
    return;
  if (auto* combo = qobject_cast<TQxBtnDBCombo*>(FindComponent(controlName.trimmed()))) combo->SetText(text);
}

void TfrmRadical::AssignLookupRow(TField* field, const QStringList& names, const QVariantList& row, bool& first) {
  TDataSet* dataSet = field->DataSet();
  for (int i = 0; i < row.size() && i < names.size(); ++i) {
    TField* target = dataSet->FindField(names.at(i).trimmed());
    if (!target) continue;
    EnsureEditing(dataSet);
    const QString text = VarToStr(row.at(i));
    SetFieldText(target, text, true);
    ShowInCustomEdit(dataSet, target->FieldName(), text);
    if (first) {
      first = false;
      if (QLineEdit* edit = FocusedEdit()) {
        edit->setText(text);
        edit->selectAll();
      }
    }
  }
}

void TfrmRadical::FillFromLookup(TField* field, const QString& fieldList, bool option, bool secondOption,
                                 const QVariant& params, const QString& lookupName, const QString& tableName) {
  if (!field || !field->DataSet()) return;
  try {
    const QStringList names = (fieldList.isEmpty() ? field->FieldName() : fieldList).split(QLatin1Char(','));
    TLookupOptions options;
    options.Params = params;
    options.Option = option;
    options.SecondOption = secondOption;
    options.Text = CurrentEditText(field);
    options.Window = WindowHandle();
    QVariant result;
    const QVariant answer = Brokers->LookupData(tableName, lookupName, result, options);
    if (!VarIsArray(answer)) return;
    const QVariantList rows = answer.toList();
    TDataSet* dataSet = field->DataSet();
    bool first = true;
    for (const QVariant& row : rows) {
      AssignLookupRow(field, names, row.toList(), first);
      if (rows.size() > 1) {
        dataSet->Post();
        dataSet->Append();
      }
    }
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    WriteAlertLog(QStringLiteral("Class RadicalCF-461"), e.Message(), QStringLiteral("D"));
    throw;
  }
}

// --- components ---------------------------------------------------------------

void TfrmRadical::RebindDataSource(QObject* component) {
  if (!component) return;
  for (QObject* other : Components()) {
    auto* source = other->property("DataSource").value<QObject*>();
    if (source && source != component && source->objectName() == component->objectName())
      other->setProperty("DataSource", QVariant::fromValue(component));
  }
}

void TfrmRadical::ArrangeToolButtons(QWidget* toolbar) {
  if (!toolbar) return;
  // A bar that lays its buttons out itself keeps their order and closes the
  // gaps of hidden ones; moving them by hand would undo its order.
  if (QLayout* layout = toolbar->layout()) {
    layout->invalidate();
    layout->activate();
    return;
  }
  int left = 0;
  for (QObject* child : toolbar->children()) {
    auto* button = qobject_cast<QAbstractButton*>(child);
    if (!button || button->isHidden()) continue;
    button->move(left, button->y());
    left += button->width();
  }
}

}  // namespace vantor
