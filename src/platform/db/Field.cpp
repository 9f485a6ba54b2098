// The part of TField common to all types: properties, the road every
// assignment takes, and reading the stored value in the other types' forms.
#include "platform/db/Field.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSet.h"
#include "platform/db/DateTimeText.h"
#include "platform/db/EditMask.h"
#include "platform/db/FormatFloat.h"
#include "platform/os/Exceptions.h"

#include <cmath>
#include <limits>

namespace vantor {

// The field starts without a parent. A dataset owner both parents and registers it through
// SetDataSet; any other owner only becomes the QObject parent. The events are listed in events_ so
// GetEvent and EventNames can find them by name.
TField::TField(TFieldType type, QObject* owner) : QObject(nullptr), dataType_(type) {
  events_.Add(&OnGetText);
  events_.Add(&OnSetText);
  events_.Add(&OnValidate);
  events_.Add(&OnChange);
  if (auto* ds = qobject_cast<TDataSet*>(owner))
    SetDataSet(ds);
  else
    setParent(owner);
}

// Unregistering keeps the dataset's field list from holding a pointer to the destroyed field.
TField::~TField() {
  if (dataSet_) dataSet_->UnregisterField(this);
}

// Assigning the current dataset again does nothing, so the field is never registered twice.
// Setting null only unregisters: the QObject parent is left as it was.
void TField::SetDataSet(TDataSet* ds) {
  if (dataSet_ == ds) return;
  if (dataSet_) dataSet_->UnregisterField(this);
  dataSet_ = ds;
  if (ds) {
    setParent(ds);
    ds->RegisterField(this);
  }
}

// The lookup runs before renaming. A field that finds itself under the new name is not a
// duplicate. The object name is taken from the field name only while it is still empty.
void TField::SetFieldName(const QString& name) {
  if (dataSet_) {
    TField* other = dataSet_->FindField(name);
    if (other && other != this)
      dataSet_->DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
  }
  fieldName_ = name;
  if (objectName().isEmpty()) setObjectName(name);
}

void TField::SetFieldKind(TFieldKind k) { kind_ = k; }

// A label equal to the name is stored empty, so DisplayLabel keeps following the name if the field
// is renamed later.
void TField::SetDisplayLabel(const QString& s) {
  displayLabel_ = (s == fieldName_) ? QString() : s;
  NotifyPropertyChange();
}

void TField::SetDisplayWidth(int w) {
  displayWidth_ = w;
  NotifyPropertyChange();
}

void TField::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  NotifyPropertyChange();
}

void TField::SetAlignment(int a) {
  alignment_ = a;
  NotifyPropertyChange();
}

// An inactive dataset gets no layout event.
void TField::NotifyPropertyChange() {
  if (dataSet_ && dataSet_->Active()) dataSet_->DataEvent(deLayoutChange);
}

int TField::Index() const { return dataSet_ ? dataSet_->FieldIndexOf(this) : -1; }

void TField::SetIndex(int i) {
  if (dataSet_) dataSet_->MoveField(this, i);
}

bool TField::IsBlob() const {
  switch (dataType_) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob:
      return true;
    default:
      return false;
  }
}

// Calculated and aggregate fields are never writable. Otherwise the dataset must be active and
// must allow changes itself.
bool TField::CanModify() const {
  if (readOnly_ || !dataSet_ || kind_ == fkCalculated || kind_ == fkAggregate) return false;
  return dataSet_->Active() && dataSet_->CanModify();
}

// --- values ---------------------------------------------------------------------------

QVariant TField::Value() const { return dataSet_ ? dataSet_->FieldValue(this) : Null(); }

// AssignedValue goes through the type's conversion, so a conversion error is raised before SetData
// and nothing changes.
void TField::SetValue(const QVariant& v) { SetData(AssignedValue(v)); }

bool TField::IsNull() const { return VarIsBlank(Value()); }

void TField::Clear() { SetData(Null()); }

QVariant TField::OldValue() const { return dataSet_ ? dataSet_->FieldOldValue(this) : Null(); }

// Any Exception from Coerce gives back the input unchanged.
QVariant TField::CoerceLenient(const QVariant& v) const {
  try {
    return Coerce(v);
  } catch (const Exception&) {
    return v;
  }
}

// In dsCalcFields state the value is stored directly: no writability check, no OnValidate and no
// change notice.
void TField::SetData(const QVariant& stored) {
  TDataSet* ds = dataSet_;
  if (!ds) throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
  if (ds->State() == dsCalcFields) {
    ds->StoreFieldValue(this, stored);
    return;
  }
  ds->CheckFieldWritable(this);
  // The previous pointer is restored on both paths, so a nested assignment inside OnValidate hands
  // the outer value back. A throw from OnValidate skips the store and leaves the old value.
  const QVariant* saved = validating_;
  validating_ = &stored;
  try {
    OnValidate(this);
  } catch (...) {
    validating_ = saved;
    throw;
  }
  validating_ = saved;
  // FieldValueChanged follows the store, so whatever it triggers reads the new value.
  ds->StoreFieldValue(this, stored);
  ds->FieldValueChanged(this);
}

QString TField::AsString() const {
  const QVariant v = Value();
  return VarIsBlank(v) ? QString() : StoredToString(v);
}

void TField::SetAsString(const QString& s) { SetData(AssignedValue(QVariant(s))); }

// Doubles round half away from zero, so 2.5 gives 3 and -2.5 gives -3. Text is trimmed: " 42 "
// gives 42, an all-blank text gives 0, and "4.2" raises a conversion error. Byte arrays and other
// types raise an access error.
qint64 TField::AsLargeInt() const {
  const QVariant v = Value();
  if (VarIsBlank(v)) return 0;
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
      return v.toLongLong();
    case QMetaType::Double: case QMetaType::Float:
      return std::llround(v.toDouble());
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      if (s.isEmpty()) return 0;
      bool ok = false;
      const qint64 r = s.toLongLong(&ok);
      if (!ok) RaiseConvert(s, QStringLiteral("integer value"));
      return r;
    }
    default:
      RaiseAccess(QStringLiteral("Integer"));
  }
}

// A large value such as 3000000000 fits qint64 but raises a range error here.
int TField::AsInteger() const {
  const qint64 r = AsLargeInt();
  if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
    RaiseRange(double(r), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  return int(r);
}

void TField::SetAsInteger(int v) { SetData(AssignedValue(QVariant(v))); }
void TField::SetAsLargeInt(qint64 v) { SetData(AssignedValue(QVariant(v))); }

double TField::AsFloat() const {
  const QVariant v = Value();
  if (VarIsBlank(v)) return 0;
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
      const QString s = v.toString().trimmed();
      if (s.isEmpty()) return 0;
      bool ok = false;
      const double r = s.toDouble(&ok);
      if (!ok) RaiseConvert(s, QStringLiteral("floating point value"));
      return r;
    }
    case QMetaType::QByteArray:
      RaiseAccess(QStringLiteral("Float"));
    default:
      return v.toDouble();
  }
}

void TField::SetAsFloat(double v) { SetData(AssignedValue(QVariant(v))); }

// A text is true when its first non-blank character is Y, y, T or t: "yes" gives true, "1" gives
// false. A number is true when it is non-zero.
bool TField::AsBoolean() const {
  const QVariant v = Value();
  if (VarIsBlank(v)) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    return !s.isEmpty() && QStringLiteral("YyTt").contains(s.at(0));
  }
  if (v.typeId() == QMetaType::QByteArray) RaiseAccess(QStringLiteral("Boolean"));
  return v.typeId() == QMetaType::Bool ? v.toBool() : v.toDouble() != 0;
}

void TField::SetAsBoolean(bool v) { SetData(AssignedValue(QVariant(v))); }

// Null gives 0. A text must parse as a date and time. Other values, apart from bytes and booleans,
// are read as the numeric TDateTime.
TDateTime TField::AsDateTime() const {
  const QVariant v = Value();
  if (VarIsBlank(v)) return 0;
  if (v.typeId() == QMetaType::QString) {
    TDateTime t = 0;
    if (!TryTextToDateTime(v.toString(), t)) RaiseConvert(v.toString(), QStringLiteral("date and time"));
    return t;
  }
  if (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::Bool)
    RaiseAccess(QStringLiteral("DateTime"));
  return v.toDouble();
}

void TField::SetAsDateTime(TDateTime v) { SetData(AssignedValue(QVariant(v))); }

// The handler receives an empty text and display = false. The const_cast is needed because the
// event takes a non-const field.
QString TField::Text() const {
  if (OnGetText.Assigned()) {
    QString t;
    OnGetText(const_cast<TField*>(this), t, false);
    return t;
  }
  const QVariant v = Value();
  return VarIsBlank(v) ? QString() : FormatText(v, false);
}

QString TField::DisplayText() const {
  if (OnGetText.Assigned()) {
    QString t;
    OnGetText(const_cast<TField*>(this), t, true);
    return t;
  }
  const QVariant v = Value();
  return VarIsBlank(v) ? QString() : FormatText(v, true);
}

namespace {

// A client dataset that validates with masks takes a text only when it fits
// the field's edit mask, and keeps it in the mask's form (without the
// literals when the mask says so) before any handler sees it.
QString TextThroughMask(const TField* f, const QString& s) {
  // All three conditions are required: a mask, a client dataset, and ValidateWithMask. For
  // example, "12/31" under "00/00;0" is kept as "1231". The message shows only the mask's first
  // part.
  if (f->EditMask().isEmpty()) return s;
  const auto* cds = qobject_cast<const TClientDataSet*>(f->DataSet());
  if (!cds || !cds->ValidateWithMask()) return s;
  QString kept;
  QString problem;
  if (!TEditMask::Compiled(f->EditMask())->Format(s, &kept, &problem))
    throw EDBEditError(QStringLiteral("Invalid input value '%1' for field '%2' (edit mask \"%3\"): %4")
                           .arg(s, f->DisplayName(), f->EditMask().section(QLatin1Char(';'), 0, 0), problem));
  return kept;
}

}  // namespace

// The mask check runs first, so OnSetText receives the masked form, and a rejected text throws
// before any handler or store.
void TField::SetText(const QString& s) {
  const QString text = TextThroughMask(this, s);
  if (OnSetText.Assigned())
    OnSetText(this, text);
  else
    SetAsString(text);
}

void TField::FocusControl() {
  // The field itself is passed as the event's info value.
  if (dataSet_) dataSet_->DataEvent(deFocusControl, qintptr(this));
}

// Doubles go through FloatToStrGeneral, booleans become "True" or "False", and byte arrays are
// read as Latin-1.
QString TField::StoredToString(const QVariant& stored) const {
  switch (stored.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
      return FloatToStrGeneral(stored.toDouble());
    case QMetaType::Bool:
      return stored.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
      return QString::fromLatin1(stored.toByteArray());
    default:
      return stored.toString();
  }
}

// The base form ignores the display flag, so the edit text and the display text are the same.
QString TField::FormatText(const QVariant& stored, bool) const { return StoredToString(stored); }

void TField::RaiseConvert(const QString& text, const QString& what) const {
  throw EConvertError(QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(text, what, DisplayName()));
}

void TField::RaiseRange(double v, double lo, double hi) const {
  throw EConvertError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                          .arg(FloatToStrGeneral(v), DisplayName(), FloatToStrGeneral(lo),
                               FloatToStrGeneral(hi)));
}

void TField::RaiseAccess(const QString& typeName) const {
  throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(DisplayName(), typeName));
}

}  // namespace vantor
