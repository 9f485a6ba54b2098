// Captioned edits and combo boxes.
#include "controls/ZkmEdit.h"

#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "platform/ui/EventGuard.h"
#include "platform/variant/Variants.h"

namespace vantor {

// --- TQxDBEdit -------------------------------------------------------------------------------

TQxDBEdit::TQxDBEdit(QWidget* parent) : TDBLineEdit(parent) { keeper_.Place(); }

TQxDBEdit::~TQxDBEdit() = default;

void TQxDBEdit::SetDataSource(vantor::TDataSource* source) {
  source_ = source;
  Rebind();
}

void TQxDBEdit::SetDataField(const QString& fieldName) {
  dataField_ = fieldName;
  Rebind();
}

// Binds through the data source's binder when a source is set, and otherwise through Binder().
// Because source_ is a QPointer, a freed source reads as null and the edit falls back to Binder().
// With no binder at all, the edit shows a null value with empty text.
void TQxDBEdit::Rebind() {
  TDataBinder* binder = source_ ? TDataBinder::Of(source_) : Binder();
  if (binder) {
    binder->Bind(this, dataField_);
    return;
  }
  ShowFieldValue(Null(), QString());
}

void TQxDBEdit::CaptionFromField() {
  const QString label = BoundFieldDisplayLabel(this);
  if (!label.isEmpty())
    SetCaption(label);
}

// --- TQxBtnDBEdit ----------------------------------------------------------------------------

TQxBtnDBEdit::TQxBtnDBEdit(QWidget* parent) : TQxDBEdit(parent) {
  // The button is made without a parent and handed to keeper_. It takes glyphIndex_, which is
  // still its default of 8 unless changed later through SetGlyphIndex.
  auto* button = new TGSpeedButton(nullptr);
  button->setObjectName(QStringLiteral("F2Button"));
  button->SetFlat(true);
  button->SetGlyphIndex(glyphIndex_);
  connect(button, &QToolButton::clicked, this, Guarded([this](bool) { ButtonClicked(); }));
  keeper_.SetButton(button);
}

TGSpeedButton* TQxBtnDBEdit::F2Button() const { return static_cast<TGSpeedButton*>(keeper_.Button()); }

// The index is stored even when the button is gone, so GlyphIndex still reports it.
void TQxBtnDBEdit::SetGlyphIndex(int index) {
  glyphIndex_ = index;
  if (TGSpeedButton* button = F2Button())
    button->SetGlyphIndex(index);
}

QString TQxBtnDBEdit::ButtonHint() const {
  const TGSpeedButton* button = F2Button();
  return button ? button->Hint() : QString();
}

void TQxBtnDBEdit::SetButtonHint(const QString& hint) {
  if (TGSpeedButton* button = F2Button())
    button->SetHint(hint);
}

// An assigned OnDialog fully replaces the lookup request; the two never both run.
void TQxBtnDBEdit::ButtonClicked() {
  if (OnDialog.Assigned()) {
    OnDialog(this);
    return;
  }
  RequestLookup(this);
}

// --- TQxDBComboBox ---------------------------------------------------------------------------

TQxDBComboBox::TQxDBComboBox(QWidget* parent) : TwwDBComboBox(parent) { keeper_.Place(); }

TQxDBComboBox::~TQxDBComboBox() = default;

void TQxDBComboBox::CaptionFromField() {
  const QString label = BoundFieldDisplayLabel(this);
  // Skips SetCaption when the label already matches the caption.
  if (!label.isEmpty() && label != Caption())
    SetCaption(label);
}

// --- TQxComboBox -----------------------------------------------------------------------------

TQxComboBox::TQxComboBox(QWidget* parent) : QComboBox(parent) { keeper_.Place(); }

TQxComboBox::~TQxComboBox() = default;

QStringList TQxComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i)
    items << itemText(i);
  return items;
}

// Re-selects the text that was current before the items were replaced. For example, with "B"
// current and new items {"A","C"}, findText gives -1 and nothing stays selected.
void TQxComboBox::SetItems(const QStringList& items) {
  const QString current = currentText();
  clear();
  addItems(items);
  setCurrentIndex(findText(current));
}

// A listed text is selected. An unlisted text clears the selection (index -1) when the box is not
// editable, and becomes the edit text when it is.
void TQxComboBox::SetText(const QString& text) {
  const int index = findText(text);
  if (index >= 0 || !isEditable())
    setCurrentIndex(index);
  else
    setEditText(text);
}

}  // namespace vantor
