/*
 * Binds the bitmap check box to one field through a data link. Each link notice ends in
 * DataChange, which reloads the box's state from the field and drops any pending change.
 * UpdateData, called through the link, writes the state back only when the box was toggled since
 * the last reload. A toggle first asks the link to put the dataset into edit state and then marks
 * the box modified. Space enters edit state before the base toggles, Escape reloads the record's
 * value, and leaving the box commits through UpdateRecord.
 */
#include "controls/FDbChkBox.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/EventGuard.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace vantor {

namespace {

// Splits on ";" with empty parts kept, so "Y;;N" gives three alternatives.
QStringList Alternatives(const QString& values) { return values.split(QLatin1Char(';')); }

// True as soon as any alternative equals the text ignoring case, e.g. "yes" matches "Y;Yes".
bool MatchesAny(const QString& text, const QString& values) {
  for (const QString& v : Alternatives(values))
    if (text.compare(v, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

class TFDbCheckBox::TLink : public TDataLink {
public:
  explicit TLink(TFDbCheckBox* owner) : owner_(owner) {}

protected:
  void ActiveChanged() override { owner_->DataChange(); }
  void LayoutChanged() override {
    owner_->ApplyAutoCaption();
    owner_->DataChange();
  }
  // A null field means the whole record changed; otherwise only a change of the bound field
  // reloads the box.
  void RecordChanged(TField* field) override {
    if (!field || field == owner_->Field()) owner_->DataChange();
  }
  void UpdateData() override { owner_->UpdateData(); }

private:
  TFDbCheckBox* owner_;
};

TFDbCheckBox::TFDbCheckBox(QWidget* parent) : TBitCheckBox(parent), link_(std::make_unique<TLink>(this)) {}

TFDbCheckBox::~TFDbCheckBox() { link_->SetDataSource(nullptr); }

TDataSource* TFDbCheckBox::DataSource() const { return link_->DataSource(); }

// Caption and state are both refreshed, since the bound field may now come from another dataset.
void TFDbCheckBox::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  ApplyAutoCaption();
  DataChange();
}

void TFDbCheckBox::SetDataField(const QString& fieldName) {
  dataField_ = fieldName;
  ApplyAutoCaption();
  DataChange();
}

bool TFDbCheckBox::ReadOnly() const { return link_->ReadOnly(); }
void TFDbCheckBox::SetReadOnly(bool readOnly) { link_->SetReadOnly(readOnly); }

void TFDbCheckBox::SetValueChecked(const QString& values) {
  valueChecked_ = values;
  DataChange();
}

void TFDbCheckBox::SetValueUnchecked(const QString& values) {
  valueUnchecked_ = values;
  DataChange();
}

void TFDbCheckBox::SetAutoCaption(bool on) {
  autoCaption_ = on;
  ApplyAutoCaption();
}

// Null when there is no dataset, the link is inactive or no field is named; FindField may still
// find nothing.
TField* TFDbCheckBox::Field() const {
  TDataSet* ds = link_->DataSet();
  if (!ds || !link_->Active() || dataField_.isEmpty()) return nullptr;
  return ds->FindField(dataField_);
}

void TFDbCheckBox::ApplyAutoCaption() {
  if (!autoCaption_) return;
  if (TField* f = Field()) SetCaption(f->DisplayLabel());
}

// Order matters: null reads unchecked, a Boolean reads as its flag, and the checked list is tried
// before the unchecked one, so a text in both lists shows checked.
TBitCheckBox::TCheckBoxState TFDbCheckBox::StateOfField(const TField* field) const {
  if (!field || field->IsNull()) return cbUnchecked;
  if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
  const QString text = field->Text();
  if (MatchesAny(text, valueChecked_)) return cbChecked;
  if (MatchesAny(text, valueUnchecked_)) return cbUnchecked;
  return cbGrayed;
}

// Only the first alternative is written: with ValueChecked "Y;Yes" a checked box stores "Y".
void TFDbCheckBox::WriteState(TField* field) const {
  if (State() == cbGrayed) {
    field->Clear();
  } else if (field->DataType() == ftBoolean) {
    field->SetAsBoolean(Checked());
  } else {
    const QString& values = Checked() ? valueChecked_ : valueUnchecked_;
    field->SetText(Alternatives(values).constFirst());
  }
}

void TFDbCheckBox::DataChange() {
  // Any reload discards a toggle not yet written to the field.
  modified_ = false;
  SetState(StateOfField(Field()));
}

void TFDbCheckBox::UpdateData() {
  if (!modified_) return;
  TField* f = Field();
  if (!f) return;
  WriteState(f);
  modified_ = false;
}

void TFDbCheckBox::UpdateRecord() { link_->UpdateRecord(); }

void TFDbCheckBox::Toggle() {
  // The short-circuit means Edit is not even asked for when there is no field; a refused Edit
  // leaves the state unchanged.
  if (!Field() || !link_->Edit()) return;
  TBitCheckBox::Toggle();
  modified_ = true;
}

void TFDbCheckBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Backspace:
      // Backspace only enters edit state and is consumed here; the base class never sees it.
      RunGuarded([this] { link_->Edit(); });
      return;
    case Qt::Key_Space:
      // Edit state first, so the toggle the base class runs is not refused.
      if (!RunGuarded([this] { link_->Edit(); })) return;
      break;
    case Qt::Key_Escape:
      // The record's value comes back; the key goes on to the form.
      DataChange();
      break;
    default: break;
  }
  TBitCheckBox::keyPressEvent(event);
}

// A change the record refuses keeps the user on the box, with the error shown.
void TFDbCheckBox::focusOutEvent(QFocusEvent* event) {
  TBitCheckBox::focusOutEvent(event);
  // The base handles the focus loss first; the record update comes after it.
  try {
    UpdateRecord();
  } catch (...) {
    setFocus(Qt::OtherFocusReason);
    ShowException(std::current_exception());
  }
}

}  // namespace vantor
