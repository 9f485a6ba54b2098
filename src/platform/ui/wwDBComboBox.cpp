// The data-aware combo box: its item list, mapping between shown and stored
// texts, and the user's choices written through the bound field.
#include "platform/ui/wwDBComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/variant/Variants.h"

namespace vantor {

// Splits at the first tab only: "Yes\t1" gives Display "Yes" and Value "1", while "a\tb\tc" gives
// "a" and "b\tc".
TComboItem TComboItem::FromLine(const QString& line) {
  const qsizetype tab = line.indexOf(QLatin1Char('\t'));
  if (tab < 0) return {line, line};
  return {line.left(tab), line.mid(tab + 1)};
}

TwwDBComboBox::TwwDBComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);  // csDropDown
  ConnectLineEdit();
  // activated fires only for a choice the user makes, not for setCurrentIndex, so the updates the
  // code makes below never write the field.
  connect(this, &QComboBox::activated, this, [this](int index) { UserChose(index); });
}

TwwDBComboBox::~TwwDBComboBox() = default;

// --- published properties ------------------------------------------------------------------

void TwwDBComboBox::SetItems(const QStringList& lines) {
  // The raw lines serve Items and the unmapped display; items_ holds the split form, index for
  // index with lines_.
  lines_ = lines;
  items_.clear();
  items_.reserve(lines.size());
  for (const QString& line : lines) items_.append(TComboItem::FromLine(line));
  FillList();
}

void TwwDBComboBox::SetMapList(bool mapped) {
  if (mapList_ == mapped) return;
  mapList_ = mapped;
  FillList();
}

void TwwDBComboBox::SetStyle(TComboStyle style) {
  style_ = style;
  const bool editable = style != csDropDownList;
  if (editable != isEditable()) {
    // setEditable creates or removes the line edit. Signals are blocked so the switch is not taken
    // for a user choice, and a newly created edit is wired up again.
    const QSignalBlocker block(this);
    setEditable(editable);
    if (editable) ConnectLineEdit();
  }
  // The value is shown again because a list-only combo shows unknown text as placeholder text and
  // an editable one shows it as edit text.
  ShowShownValue();
}

vantor::TDataSource* TwwDBComboBox::DataSource() const {
  if (source_) return source_;
  return Binder() ? Binder()->DataSource() : nullptr;
}

void TwwDBComboBox::SetDataSource(vantor::TDataSource* source) {
  // Only a repeated non-null source does nothing; assigning nullptr always rebinds and falls back
  // to the owner's binder.
  if (source_ == source && source) return;
  source_ = source;
  Rebind();
}

void TwwDBComboBox::SetDataField(const QString& fieldName) {
  dataField_ = fieldName;
  Rebind();
}

void TwwDBComboBox::Rebind() {
  // A combo bound by its owner's binder keeps that binder for a new field.
  TDataBinder* binder = source_ ? TDataBinder::Of(source_) : Binder();
  if (binder) {
    binder->Bind(this, dataField_);
    return;
  }
  // Without any binder, the combo is cleared to the null state.
  ShowFieldValue(Null(), QString());
}

// --- mapping -----------------------------------------------------------------------------------

QString TwwDBComboBox::DisplayTextOf(const QList<TComboItem>& items, const QString& value, bool* found) {
  // When values repeat, the first line with that value wins.
  for (const TComboItem& item : items)
    if (item.Value == value) {
      if (found) *found = true;
      return item.Display;
    }
  if (found) *found = false;
  return value;
}

QString TwwDBComboBox::DisplayTextOf(const QString& value) const {
  return mapList_ ? DisplayTextOf(items_, value) : value;
}

QString TwwDBComboBox::StoredValueOf(const QString& text) const {
  if (mapList_)
    for (const TComboItem& item : items_)
      if (item.Display == text) return item.Value;
  return text;
}

QString TwwDBComboBox::ShownText(int index) const {
  // Without MapList, the whole line is shown, tab included.
  return mapList_ ? items_.at(index).Display : lines_.at(index);
}

int TwwDBComboBox::IndexOfStored(const QString& stored) const {
  for (qsizetype i = 0; i < items_.size(); ++i)
    if ((mapList_ ? items_.at(i).Value : lines_.at(i)) == stored) return int(i);
  return -1;
}

// --- showing -----------------------------------------------------------------------------------

void TwwDBComboBox::FillList() {
  // Blocked so that clearing and refilling the list emit no index or text signals.
  const QSignalBlocker block(this);
  clear();
  for (qsizetype i = 0; i < items_.size(); ++i) addItem(ShownText(int(i)));
  ShowShownValue();
}

void TwwDBComboBox::ShowShownValue() {
  const QSignalBlocker block(this);
  setPlaceholderText(QString());
  // A null field shows no line and, when the combo is editable, an empty edit.
  if (showsNull_) {
    setCurrentIndex(-1);
    if (isEditable()) setEditText(QString());
    return;
  }
  // The field's text first (it is what the user's choice was written as),
  // then its stored form (a display format may dress the text up).
  int index = IndexOfStored(shownText_);
  if (index < 0) index = IndexOfStored(shownStored_);
  // No match gives index -1, which clears the selection before the unmatched text goes into the
  // edit or the placeholder.
  setCurrentIndex(index);
  if (index >= 0) return;
  if (isEditable())
    setEditText(shownText_);
  else
    setPlaceholderText(shownText_);  // a list-only combo cannot show other text
}

void TwwDBComboBox::ShowFieldValue(const QVariant& value, const QString& text) {
  // Each reshow from the field drops any pending change by the user.
  showsNull_ = VarIsBlank(value);
  userModified_ = false;
  const TField* field = Binder() ? Binder()->FieldOf(this) : nullptr;
  shownText_ = showsNull_ ? QString() : text;
  // The stored form comes from the bound field's AsString when the binder knows the field, else
  // from the variant itself.
  shownStored_ = showsNull_ ? QString() : field ? field->AsString() : value.toString();
  ShowShownValue();
}

QVariant TwwDBComboBox::EnteredValue() const {
  if (showsNull_) return Null();
  const int index = currentIndex();
  const QString current = currentText();
  // The selected line counts only while the edit still shows that line's text. Once the user has
  // typed something else, the typed text is mapped back through StoredValueOf, so typing "Yes"
  // with the line "Yes\t1" and MapList yields "1".
  if (index >= 0 && index < items_.size() && itemText(index) == current)
    return mapList_ ? items_.at(index).Value : lines_.at(index);
  return StoredValueOf(current);
}

void TwwDBComboBox::SetDataReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // Only an editable combo has a line edit; ConnectLineEdit applies readOnly_ to an edit created
  // later.
  if (QLineEdit* edit = lineEdit()) edit->setReadOnly(readOnly);
}

// --- the user ---------------------------------------------------------------------------------

void TwwDBComboBox::ConnectLineEdit() {
  QLineEdit* edit = lineEdit();
  if (!edit) return;
  // Typed text is the user's own: no line is added for it and none is
  // completed into it.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  edit->setReadOnly(readOnly_);
  connect(edit, &QLineEdit::textEdited, this, [this] { UserTyped(); });
  connect(edit, &QLineEdit::editingFinished, this, [this] { TypingDone(); });
}

void TwwDBComboBox::UserChose(int index) {
  // A read-only combo undoes the choice by showing the field's value again.
  if (readOnly_) {
    ShowShownValue();
    return;
  }
  // Entering edit state refills the combo with the field's old value.
  NotifyEditing();
  {
    const QSignalBlocker block(this);
    // The index is set again because the refill put back the old value; signals are blocked so no
    // second activation runs.
    setCurrentIndex(index);
  }
  showsNull_ = false;
  userModified_ = true;
  NotifyCommit();
}

void TwwDBComboBox::UserTyped() {
  QLineEdit* edit = lineEdit();
  // Only the first keystroke of an edit session enters the edit state; later keystrokes just keep
  // the flags set.
  const bool first = !userModified_;
  showsNull_ = false;
  userModified_ = true;
  if (!first || !edit) return;
  // The typed text and the cursor are saved because the refill caused by entering the edit state
  // would replace them.
  const QString typed = edit->text();
  const int cursor = edit->cursorPosition();
  NotifyEditing();
  if (edit->text() != typed) setEditText(typed);
  edit->setCursorPosition(cursor);
  // Set again in case the refill cleared them, as ShowFieldValue does.
  showsNull_ = false;
  userModified_ = true;
}

void TwwDBComboBox::TypingDone() {
  // Leaving the edit without having typed commits nothing.
  if (userModified_) NotifyCommit();
}

void TwwDBComboBox::showPopup() {
  // The popup stays closed while the combo is read-only, so no line can be picked.
  if (!readOnly_) QComboBox::showPopup();
}

void TwwDBComboBox::keyPressEvent(QKeyEvent* event) {
  // Arrows, paging and type-ahead would change a read-only value.
  if (readOnly_) {
    event->ignore();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void TwwDBComboBox::wheelEvent(QWheelEvent* event) {
  if (readOnly_) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

}  // namespace vantor
