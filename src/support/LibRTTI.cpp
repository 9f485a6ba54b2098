// Properties and events by name over Qt's meta-object system and the
// dataset engine's named event slots.
#include "support/LibRTTI.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

#include <QMetaProperty>
#include <QVariant>
#include <algorithm>
#include <optional>

namespace vantor {

namespace {


// A property counts as an object reference when its type is a pointer to a QObject or a subclass
// of it.
bool IsObjectProperty(const QMetaProperty& property) {
  return property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// Maps a Qt property type onto the component library's kinds. Enum types come first, with flag
// enums reported as sets. A bool is reported as an enumeration, so the ordinal routines read and
// write it as 0 or 1.
TTypeKind KindOfType(const QMetaProperty& property) {
  if (property.isEnumType())
    return property.isFlagType() ? tkSet : tkEnumeration;
  if (IsObjectProperty(property))
    return tkClass;
  switch (property.metaType().id()) {
    case QMetaType::Bool: return tkEnumeration;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: return tkInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong: return tkInt64;
    case QMetaType::Double: case QMetaType::Float: return tkFloat;
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: return tkChar;
    case QMetaType::QChar: return tkWChar;
    case QMetaType::QString: case QMetaType::QByteArray: return tkLString;
    case QMetaType::QVariant: return tkVariant;
    case QMetaType::QVariantList: return tkDynArray;
    // String lists and fonts are objects of their own in the component library.
    case QMetaType::QStringList: case QMetaType::QFont: return tkClass;
    // Any type not listed above, for example QRect, is reported as a record, which none of the
    // ordinal routines read or write.
    default: return tkRecord;
  }
}

// Gives the property's value as a number, or nothing for kinds without one (floats, strings,
// variants, records). GetOrdPropByName turns that nothing into 0.
std::optional<qint64> OrdinalOf(const QMetaProperty& property, const QVariant& value) {
  if (IsObjectProperty(property))
    return qint64(reinterpret_cast<qintptr>(value.value<QObject*>()));
  switch (KindOfType(property)) {
    case tkInteger: case tkInt64: case tkEnumeration: case tkSet: case tkChar:
      return value.toLongLong();
    case tkWChar:
      return qint64(value.value<QChar>().unicode());
    default:
      return std::nullopt;
  }
}

}  // namespace

// name.toLatin1 is used because Qt's property names are Latin-1 C strings.
QMetaProperty FindPropertyByName(const QObject* object, const QString& name) {
  if (!object || name.isEmpty())
    return QMetaProperty();
  const QMetaObject* meta = object->metaObject();
  const int exact = meta->indexOfProperty(name.toLatin1().constData());
  if (exact >= 0)
    return meta->property(exact);
  // Qt numbers the inherited properties before the class's own, so if two names differ only in
  // case, the ancestor's property is found first.
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (name.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0)
      return property;
  }
  return QMetaProperty();
}

// --- properties -------------------------------------------------------------------------

QString GetStrPropByName(const QObject* object, const QString& name) {
  const QMetaProperty property = FindPropertyByName(object, name);
  // The value is converted to text by QVariant, so a property whose type has no text form reads as
  // "".
  return property.isValid() ? property.read(object).toString() : QString();
}

qint64 GetOrdPropByName(const QObject* object, const QString& name) {
  const QMetaProperty property = FindPropertyByName(object, name);
  if (!property.isValid())
    return 0;
  return OrdinalOf(property, property.read(object)).value_or(0);
}

void SetStrPropByName(QObject* object, const QString& name, const QString& value) {
  const QMetaProperty property = FindPropertyByName(object, name);
  // The write goes through QVariant conversion; if the text cannot be converted,
  // QMetaProperty::write returns false and nothing changes.
  if (property.isValid() && property.isWritable() && !IsObjectProperty(property))
    property.write(object, value);
}

void SetOrdPropByName(QObject* object, const QString& name, qint64 value) {
  const QMetaProperty property = FindPropertyByName(object, name);
  if (!property.isValid() || !property.isWritable())
    return;
  // This case is checked before KindOfType is asked. Otherwise a number could reach the integer
  // branches below and be written into an object-reference property.
  if (IsObjectProperty(property)) {
    // An address is never made from a number; only "none" can be set this way.
    if (value == 0)
      property.write(object, QVariant::fromValue<QObject*>(nullptr));
    return;
  }
  switch (KindOfType(property)) {
    case tkEnumeration:
      // A bool is set true for any nonzero value; every other enumeration is written as int.
      property.write(object, property.metaType().id() == QMetaType::Bool ? QVariant(value != 0) : QVariant(int(value)));
      break;
    case tkWChar: property.write(object, QVariant::fromValue(QChar(char16_t(value)))); break;
    case tkInteger: case tkSet: case tkChar: property.write(object, QVariant(int(value))); break;
    case tkInt64: property.write(object, QVariant(value)); break;
    // Float, string, variant and record properties are left unchanged, because a number is not
    // written to them this way.
    default: break;
  }
}

QObject* GetObjectPropByName(const QObject* object, const QString& name) {
  const QMetaProperty property = FindPropertyByName(object, name);
  return property.isValid() && IsObjectProperty(property) ? property.read(object).value<QObject*>() : nullptr;
}

void SetObjectPropByName(QObject* object, const QString& name, QObject* value) {
  const QMetaProperty property = FindPropertyByName(object, name);
  if (property.isValid() && property.isWritable() && IsObjectProperty(property))
    property.write(object, QVariant::fromValue(value));
}

// The dataset engine's classes are tried in a fixed order, and then any component that implements
// IEventOwner. A plain widget therefore has no events here and gets nullptr.
TEventBase* FindEventByName(const QObject* object, const QString& name) {
  if (!object || name.isEmpty())
    return nullptr;
  if (const auto* dataSet = qobject_cast<const TDataSet*>(object))
    return dataSet->GetEvent(name);
  if (const auto* field = qobject_cast<const TField*>(object))
    return field->GetEvent(name);
  if (const auto* dataSource = qobject_cast<const TDataSource*>(object))
    return dataSource->GetEvent(name);
  // The interface cast is done on a non-const pointer, but only the const GetEvent is called
  // through it.
  if (const auto* owner = qobject_cast<IEventOwner*>(const_cast<QObject*>(object)))
    return owner->GetEvent(name);
  return nullptr;
}

TEventHandler GetMethodPropByName(const QObject* object, const QString& name) {
  const TEventBase* event = FindEventByName(object, name);
  return event ? event->Save() : TEventHandler();
}

void SetMethodPropByName(QObject* object, const QString& name, const TEventHandler& handler) {
  if (TEventBase* event = FindEventByName(object, name))
    event->Restore(handler);
}

bool HasProperty(const QObject* object, const QString& name) {
  // An event slot counts as a property here, so a name is reported when it is either a Q_PROPERTY
  // or an event.
  return FindPropertyByName(object, name).isValid() || FindEventByName(object, name) != nullptr;
}

TTypeKind PropertyKindByName(const QObject* object, const QString& name) {
  const QMetaProperty property = FindPropertyByName(object, name);
  // When a Q_PROPERTY and an event share a name, the property's kind is reported.
  if (property.isValid())
    return KindOfType(property);
  return FindEventByName(object, name) ? tkMethod : tkUnknown;
}

// --- dataset events -------------------------------------------------------------------------

void SuspendDataSetEvents(TDataSet* dataSet, TDataSetEvents& saved) {
  // The record is reset first, so a reused record never keeps handlers from an earlier dataset. A
  // slot the dataset lacks stays an empty handler.
  saved = TDataSetEvents();
  if (!dataSet)
    return;
  // The index into Handlers is the index into kDataSetEventNames, and RestoreDataSetEvents relies
  // on that same order.
  for (size_t i = 0; i < kDataSetEventNames.size(); ++i) {
    if (TEventBase* event = dataSet->GetEvent(QLatin1String(kDataSetEventNames[i]))) {
      saved.Handlers[i] = event->Save();
      event->Clear();
    }
  }
}

void RestoreDataSetEvents(TDataSet* dataSet, const TDataSetEvents& saved) {
  if (!dataSet)
    return;
  // Every slot the dataset has is given back the handler at its index, including the empty
  // handlers saved for slots it lacked.
  for (size_t i = 0; i < kDataSetEventNames.size(); ++i)
    if (TEventBase* event = dataSet->GetEvent(QLatin1String(kDataSetEventNames[i])))
      event->Restore(saved.Handlers[i]);
}

void SuspendDataEvents(TDataSource* dataSource, TDataEvents& saved) {
  saved = TDataEvents();
  if (!dataSource)
    return;
  // Indexes 0 to 9 are filled from the dataset's own suspension, and 10 and 11 hold the data
  // source's two events. A data source without a dataset still has its two events saved, and the
  // first ten stay empty.
  TDataSetEvents dataSetEvents;
  SuspendDataSetEvents(dataSource->DataSet(), dataSetEvents);
  std::copy(dataSetEvents.Handlers.begin(), dataSetEvents.Handlers.end(), saved.Handlers.begin());
  saved.Handlers[10] = dataSource->OnDataChange.Save();
  saved.Handlers[11] = dataSource->OnStateChange.Save();
  dataSource->OnDataChange.Clear();
  dataSource->OnStateChange.Clear();
}

void RestoreDataEvents(TDataSource* dataSource, const TDataEvents& saved) {
  if (!dataSource)
    return;
  TDataSetEvents dataSetEvents;
  // The first ten entries are split back out into a dataset record, so RestoreDataSetEvents can
  // put them back by the same order.
  std::copy(saved.Handlers.begin(), saved.Handlers.begin() + 10, dataSetEvents.Handlers.begin());
  RestoreDataSetEvents(dataSource->DataSet(), dataSetEvents);
  dataSource->OnDataChange.Restore(saved.Handlers[10]);
  dataSource->OnStateChange.Restore(saved.Handlers[11]);
}

void SuspendNamedEvents(TDataSet* dataSet, const QStringList& eventNames, TMethodList& saved) {
  saved.clear();
  saved.reserve(eventNames.size());
  for (const QString& name : eventNames) {
    // An entry is appended for each name, found or not. A missing event leaves Name empty, and
    // then FindEventByName returns nullptr for it in RestoreNamedEvents, so the entry is skipped.
    TMyMethod entry;
    if (TEventBase* event = FindEventByName(dataSet, name)) {
      entry.Name = name;
      entry.Method = event->Save();
      event->Clear();
    }
    saved.append(entry);
  }
}

void RestoreNamedEvents(TDataSet* dataSet, const TMethodList& saved) {
  // With a null dataset, FindEventByName returns nullptr for every entry, so nothing is restored.
  for (const TMyMethod& entry : saved)
    if (TEventBase* event = FindEventByName(dataSet, entry.Name))
      event->Restore(entry.Method);
}

// The dataset is held by a QPointer. If it is destroyed before the suspension is, data() gives
// null and RestoreDataSetEvents does nothing.
TDataSetEventsSuspension::TDataSetEventsSuspension(TDataSet* dataSet) : dataSet_(dataSet) {
  SuspendDataSetEvents(dataSet, saved_);
}

TDataSetEventsSuspension::~TDataSetEventsSuspension() {
  // No exception is let out of the destructor, because one thrown there while another is unwinding
  // the stack would end the program.
  try {
    RestoreDataSetEvents(dataSet_.data(), saved_);
  } catch (...) {
    // Handlers saved from this very dataset always fit their slots.
  }
}

QStringList ComponentClassChain(const QObject* object) {
  QStringList names;
  // superClass becomes null after QObject, which ends the loop; a null object gives an empty list.
  for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
    const QString name = QString::fromLatin1(meta->className());
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    names.append(colon < 0 ? name : name.mid(colon + 2));
  }
  return names;
}

bool InheritsClassName(const QObject* object, const QString& className) {
  // QStringList::contains compares case-sensitively by default, so "tfrmsingle" does not match
  // "TfrmSingle".
  return ComponentClassChain(object).contains(className);
}

}  // namespace vantor
