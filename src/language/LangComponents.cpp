// Component access by the component library's names, on Qt's meta-object
// system and the standard widgets.
#include "language/LangComponents.h"

#include "platform/ui/DialogHost.h"
#include "support/LibRTTI.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

#include <QMenu>
#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace vantor {

namespace {


// The Qt property that stands for a library name on a standard widget.
const char* MappedPropertyName(const QObject* object, const QString& name) {
  // Caption is resolved by widget kind, and the order of the tests matters: a menu is a popup
  // window and a floating dock widget is a window, so both must match before the generic window
  // test, which would otherwise map them to windowTitle. A plain child widget such as a line edit
  // gets nullptr, so it has no Caption.
  if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
    if (qobject_cast<const QAbstractButton*>(object) || qobject_cast<const QLabel*>(object) ||
        qobject_cast<const QAction*>(object))
      return "text";
    if (qobject_cast<const QGroupBox*>(object) || qobject_cast<const QMenu*>(object))
      return "title";
    if (qobject_cast<const QDockWidget*>(object))
      return "windowTitle";
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (widget && widget->isWindow())
      return "windowTitle";
    return nullptr;
  }
  // Hint applies to any widget or action, since both publish a toolTip property.
  if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0 &&
      (qobject_cast<const QWidget*>(object) || qobject_cast<const QAction*>(object)))
    return "toolTip";
  return nullptr;
}

// Only QString and QByteArray count as text; SetTextProperty converts the value to UTF-8 when the
// property is a QByteArray.
bool IsTextType(const QMetaProperty& property) {
  const int id = property.metaType().id();
  return id == QMetaType::QString || id == QMetaType::QByteArray;
}

// A property the class publishes under the name decides on its own: if it exists but is not text
// (say an integer "Caption"), the result is invalid and the mapped Qt property is not tried. The
// mapped property is returned without a type check.
QMetaProperty FindTextProperty(const QObject* object, const QString& name) {
  QMetaProperty property = FindPropertyByName(object, name);
  if (property.isValid())
    return IsTextType(property) ? property : QMetaProperty();
  if (const char* mapped = MappedPropertyName(object, name)) {
    const int index = object->metaObject()->indexOfProperty(mapped);
    if (index >= 0)
      return object->metaObject()->property(index);
  }
  return QMetaProperty();
}

// Only a property of type QFont counts; any other type under the name gives an invalid property.
QMetaProperty FindFontProperty(const QObject* object, const QString& name) {
  const QMetaProperty property = FindPropertyByName(object, name);
  return property.isValid() && property.metaType().id() == QMetaType::QFont ? property : QMetaProperty();
}

// The comparison ignores case, so "items" and "ITEMS" both match "Items".
bool IsName(const QString& name, const char* expected) {
  return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// SetFontCharset appends these as fallback families. FontCharsetOf recognises a charset only by
// finding one of the first two in the families list; the third is shared by both sets and so
// identifies neither.
const QString kSimplifiedFamily = QStringLiteral("Noto Sans CJK SC");
const QString kTraditionalFamily = QStringLiteral("Noto Sans CJK TC");
const QString kCommonCjkFamily = QStringLiteral("WenQuanYi Micro Hei");

}  // namespace

// --- class names ---------------------------------------------------------------------------

bool IsFormOrDataModule(const QObject* object) {
  if (!object)
    return false;
  // Popups, tool tips and the like are windows too, but no forms.
  if (const auto* widget = qobject_cast<const QWidget*>(object);
      widget && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
    return true;
  // A non-window object still counts when its class declares the ComponentKind class info with the
  // value Form or DataModule; that comparison is exact and case-sensitive.
  const QMetaObject* meta = object->metaObject();
  const int index = meta->indexOfClassInfo("ComponentKind");
  if (index < 0)
    return false;
  const QLatin1String kind(meta->classInfo(index).value());
  return kind == QLatin1String("Form") || kind == QLatin1String("DataModule");
}

// --- texts and fonts -----------------------------------------------------------------------

bool HasTextProperty(const QObject* object, const QString& name) {
  return FindTextProperty(object, name).isValid();
}

// The result is an empty string both when there is no such text property and when the text is
// empty; HasTextProperty tells the two apart.
QString GetTextProperty(const QObject* object, const QString& name) {
  const QMetaProperty property = FindTextProperty(object, name);
  return property.isValid() ? property.read(object).toString() : QString();
}

// A QByteArray property receives the text as UTF-8; other text properties get the QString
// unchanged.
bool SetTextProperty(QObject* object, const QString& name, const QString& value) {
  const QMetaProperty property = FindTextProperty(object, name);
  if (!property.isValid() || !property.isWritable())
    return false;
  if (property.metaType().id() == QMetaType::QByteArray)
    return property.write(object, value.toUtf8());
  return property.write(object, value);
}

bool HasFontProperty(const QObject* object, const QString& name) {
  return FindFontProperty(object, name).isValid();
}

QFont GetFontProperty(const QObject* object, const QString& name) {
  const QMetaProperty property = FindFontProperty(object, name);
  return property.isValid() ? property.read(object).value<QFont>() : QFont();
}

// Nothing is written unless the property exists, is a QFont and is writable; the result is also
// false when the write itself fails.
bool SetFontProperty(QObject* object, const QString& name, const QFont& font) {
  const QMetaProperty property = FindFontProperty(object, name);
  return property.isValid() && property.isWritable() && property.write(object, font);
}

// The list always starts with the font's current family, so any earlier fallbacks are replaced,
// and a charset other than GB2312 or BIG5 leaves only that family. Example: family "Arial" with
// GB2312_CHARSET gives Arial, then kSimplifiedFamily, then kCommonCjkFamily.
void SetFontCharset(QFont& font, int charset) {
  QStringList families{font.family()};
  if (charset == GB2312_CHARSET)
    families << kSimplifiedFamily << kCommonCjkFamily;
  else if (charset == CHINESEBIG5_CHARSET)
    families << kTraditionalFamily << kCommonCjkFamily;
  font.setFamilies(families);
}

// Traditional is checked first, so a list holding both marks reads back as CHINESEBIG5_CHARSET.
int FontCharsetOf(const QFont& font) {
  const QStringList families = font.families();
  if (families.contains(kTraditionalFamily))
    return CHINESEBIG5_CHARSET;
  if (families.contains(kSimplifiedFamily))
    return GB2312_CHARSET;
  return DEFAULT_CHARSET;
}

// --- string lists --------------------------------------------------------------------------

TStringsRef TStringsRef::Of(QObject* object, const QString& name) {
  // A null object or an empty name gives a default reference whose kind is kNone, so IsValid is
  // false.
  TStringsRef ref;
  if (!object || name.isEmpty())
    return ref;
  ref.object_ = object;
  // A published QStringList property wins over the widget mappings below. Only its name is kept,
  // and Lines and SetLines look it up again on each call. A name that matches nothing leaves kind_
  // at kNone, so the reference is invalid even though object_ is set.
  const QMetaProperty property = FindPropertyByName(object, name);
  if (property.isValid() && property.metaType().id() == QMetaType::QStringList) {
    ref.kind_ = kProperty;
    ref.property_ = property.name();
  } else if (IsName(name, "Items") && qobject_cast<QComboBox*>(object)) {
    ref.kind_ = kComboItems;
  } else if (IsName(name, "Items") && qobject_cast<QListWidget*>(object)) {
    ref.kind_ = kListItems;
  } else if (IsName(name, "Lines") && qobject_cast<QPlainTextEdit*>(object)) {
    ref.kind_ = kPlainLines;
  } else if (IsName(name, "Lines") && qobject_cast<QTextEdit*>(object)) {
    ref.kind_ = kRichLines;
  }
  return ref;
}

// The static casts below rely on Of setting kind_ only after qobject_cast has confirmed the class.
// They also rely on IsValid, whose QPointer check turns a destroyed object into an invalid
// reference.
QStringList TStringsRef::Lines() const {
  if (!IsValid())
    return {};
  switch (kind_) {
    case kProperty: return object_->property(property_.constData()).toStringList();
    case kComboItems: {
      const auto* combo = static_cast<const QComboBox*>(object_.data());
      QStringList lines;
      for (int i = 0; i < combo->count(); ++i)
        lines.append(combo->itemText(i));
      return lines;
    }
    case kListItems: {
      const auto* list = static_cast<const QListWidget*>(object_.data());
      QStringList lines;
      for (int i = 0; i < list->count(); ++i)
        lines.append(list->item(i)->text());
      return lines;
    }
    case kPlainLines: {
      const QString text = static_cast<const QPlainTextEdit*>(object_.data())->toPlainText();
      // An empty editor yields no lines rather than one empty line. Text ending in a newline
      // yields a trailing empty line: "a\nb\n" gives a, b and "".
      return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    case kRichLines: {
      const QString text = static_cast<const QTextEdit*>(object_.data())->toPlainText();
      return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    case kNone: break;
  }
  return {};
}

void TStringsRef::SetLines(const QStringList& lines) {
  if (!IsValid())
    return;
  switch (kind_) {
    case kProperty: object_->setProperty(property_.constData(), lines); break;
    case kComboItems: {
      auto* combo = static_cast<QComboBox*>(object_.data());
      // Existing rows are renamed in place and only missing rows are added, so the item data and
      // icons of kept rows survive. Surplus rows are then cut from the end. Example: three items
      // and the lines x, y leave two items, x and y.
      for (int i = 0; i < lines.size(); ++i)
        i < combo->count() ? combo->setItemText(i, lines[i]) : combo->addItem(lines[i]);
      while (combo->count() > lines.size())
        combo->removeItem(combo->count() - 1);
      break;
    }
    case kListItems: {
      auto* list = static_cast<QListWidget*>(object_.data());
      for (int i = 0; i < lines.size(); ++i)
        i < list->count() ? list->item(i)->setText(lines[i]) : list->addItem(lines[i]);
      while (list->count() > lines.size())
        delete list->takeItem(list->count() - 1);
      break;
    }
    case kPlainLines:
      // The lines are joined with "\n", the separator Lines splits on, so SetLines(Lines()) gives
      // back the same text.
      static_cast<QPlainTextEdit*>(object_.data())->setPlainText(lines.join(QLatin1Char('\n')));
      break;
    case kRichLines:
      static_cast<QTextEdit*>(object_.data())->setPlainText(lines.join(QLatin1Char('\n')));
      break;
    case kNone: break;
  }
}

// Combo and list counts are read directly; the other kinds build the full line list just to count
// it.
int TStringsRef::Count() const {
  if (!IsValid())
    return 0;
  if (kind_ == kComboItems)
    return static_cast<const QComboBox*>(object_.data())->count();
  if (kind_ == kListItems)
    return static_cast<const QListWidget*>(object_.data())->count();
  return int(Lines().size());
}

// An out-of-range index gives an empty string in every kind: the combo box returns an empty text,
// the list's item() returns null, and QStringList::value returns its default.
QString TStringsRef::Get(int index) const {
  if (!IsValid() || index < 0)
    return QString();
  if (kind_ == kComboItems)
    return static_cast<const QComboBox*>(object_.data())->itemText(index);
  if (kind_ == kListItems) {
    const QListWidgetItem* item = static_cast<const QListWidget*>(object_.data())->item(index);
    return item ? item->text() : QString();
  }
  return Lines().value(index);
}

void TStringsRef::Set(int index, const QString& text) {
  if (!IsValid() || index < 0)
    return;
  if (kind_ == kComboItems) {
    auto* combo = static_cast<QComboBox*>(object_.data());
    // The combo is padded with empty items until the index exists, so Set(4, ...) on a two-item
    // combo adds items 2, 3 and 4.
    while (combo->count() <= index)
      combo->addItem(QString());
    combo->setItemText(index, text);
    return;
  }
  if (kind_ == kListItems) {
    auto* list = static_cast<QListWidget*>(object_.data());
    while (list->count() <= index)
      list->addItem(QString());
    list->item(index)->setText(text);
    return;
  }
  // For property and editor kinds the whole list is read, padded, changed and written back, so a
  // single Set rewrites the entire text.
  QStringList lines = Lines();
  while (lines.size() <= index)
    lines.append(QString());
  lines[index] = text;
  SetLines(lines);
}

// A QComboBox reports its current index, which is -1 when nothing is selected. Any other object
// needs a published ItemIndex property, read as an int.
int ComboItemIndex(const QObject* combo) {
  if (const auto* box = qobject_cast<const QComboBox*>(combo))
    return box->currentIndex();
  const QMetaProperty property = FindPropertyByName(combo, QStringLiteral("ItemIndex"));
  return property.isValid() ? property.read(combo).toInt() : -1;
}

void SetComboItemIndex(QObject* combo, int index) {
  if (auto* box = qobject_cast<QComboBox*>(combo)) {
    // An index at or past the count becomes -1, which clears the selection; a negative index is
    // passed through unchanged.
    box->setCurrentIndex(index < box->count() ? index : -1);
    return;
  }
  const QMetaProperty property = FindPropertyByName(combo, QStringLiteral("ItemIndex"));
  // For other objects the index is written without a range check, and a missing or read-only
  // ItemIndex is silently ignored.
  if (property.isValid() && property.isWritable())
    property.write(combo, index);
}

}  // namespace vantor
