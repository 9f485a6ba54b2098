// The property-path setter over Qt's meta-object system.
#include "language/LangPropertyPath.h"

#include "language/LangComponents.h"
#include "support/LibStrs.h"

#include <QFont>
#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace vantor {

namespace {

// The exact, case-sensitive lookup is tried first. Failing that, the first property whose name
// matches ignoring case wins, scanning from index 0, so inherited properties come before the
// class's own. Example: "caption" finds "Caption".
QMetaProperty FindProperty(const QObject* object, const QString& name) {
  const QMetaObject* meta = object->metaObject();
  const int exact = meta->indexOfProperty(name.toLatin1().constData());
  if (exact >= 0)
    return meta->property(exact);
  for (int i = 0; i < meta->propertyCount(); ++i)
    if (name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0)
      return meta->property(i);
  return QMetaProperty();
}

// Integers as the component library writes them: decimal or "$" + hex.
std::optional<qint64> ParseInteger(const QString& text) {
  // Blanks around the text are ignored. Example: "$FF" reads as hex 255 and " 12 " as 12, while
  // "$" or "12px" fail and give nullopt.
  const QString trimmed = text.trimmed();
  bool ok = false;
  qint64 value = trimmed.startsWith(QLatin1Char('$')) ? trimmed.mid(1).toLongLong(&ok, 16) : trimmed.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

// This decides whether the text is an identifier rather than a number: "clRed" and "_x" are
// identifiers, while "-5" and "$10" are not and go to ParseInteger.
bool IsIdentifier(const QString& text) {
  return !text.isEmpty() && (text[0].isLetter() || text[0] == QLatin1Char('_'));
}

bool IsColorName(const QString& name) { return name.endsWith(QLatin1String("Color"), Qt::CaseInsensitive); }

bool IsCursorName(const QString& name) {
  return name.compare(QLatin1String("Cursor"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("DragCursor"), Qt::CaseInsensitive) == 0;
}

// An identifier is looked up only for colour or cursor property names; any other identifier yields
// nullopt and the write fails. The number is then converted to the property's own integer type
// before writing.
bool WriteInteger(QObject* object, const QMetaProperty& property, const QString& name, const QString& value) {
  const QString text = value.trimmed();
  std::optional<qint64> number;
  if (IsIdentifier(text))
    number = IsColorName(name) ? IdentToColor(text) : IsCursorName(name) ? IdentToCursor(text) : std::nullopt;
  else
    number = ParseInteger(text);
  if (!number)
    return false;
  QVariant v(*number);
  return v.convert(property.metaType()) && property.write(object, v);
}

bool WriteEnumeration(QObject* object, const QMetaProperty& property, const QString& value) {
  QString text = value.trimmed();
  // An integer is written as it is, without checking it against the enumeration's keys, so "3" is
  // accepted even when no key has that value.
  if (const auto number = ParseInteger(text))
    return property.write(object, int(*number));
  const QMetaEnum enumerator = property.enumerator();
  bool ok = false;
  int result = 0;
  if (property.isFlagType()) {
    // In set syntax the brackets are optional, and the keys are split on commas and trimmed, then
    // joined with "|" for keysToValue: "[a, b]" becomes "a|b". An empty set "[]" gives no keys, is
    // written as 0 and counts as ok.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
      text = text.mid(1, text.size() - 2);
    QStringList keys = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& key : keys)
      key = key.trimmed();
    result = keys.isEmpty() ? 0 : enumerator.keysToValue(keys.join(QLatin1Char('|')).toLatin1().constData(), &ok);
    ok = ok || keys.isEmpty();
  } else {
    // A plain enumeration needs one exact key name; an unknown key leaves ok false, and nothing is
    // written.
    result = enumerator.keyToValue(text.toLatin1().constData(), &ok);
  }
  return ok && property.write(object, result);
}

// True and False ignore case. Otherwise any integer counts, with non-zero meaning true, so "-1"
// and "$1" both write true.
bool WriteBoolean(QObject* object, const QMetaProperty& property, const QString& value) {
  const QString text = value.trimmed();
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return property.write(object, true);
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return property.write(object, false);
  const auto number = ParseInteger(text);
  return number && property.write(object, *number != 0);
}

bool WriteProperty(QObject* object, const QMetaProperty& property, const QString& name, const QString& value) {
  if (!property.isWritable())
    return false;
  // Enumerations are dispatched before the type switch, because their meta type is the enum's own
  // and not one of the ids below.
  if (property.isEnumType())
    return WriteEnumeration(object, property, value);
  switch (property.metaType().id()) {
    case QMetaType::Bool: return WriteBoolean(object, property, value);
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
      return WriteInteger(object, property, name, value);
    case QMetaType::Double: case QMetaType::Float: {
      bool ok = false;
      const double number = value.trimmed().toDouble(&ok);
      return ok && property.write(object, number);
    }
    case QMetaType::QStringList:
      // Lines as a string list's text gives them, whatever ends them.
      return property.write(object, value.isEmpty() ? QStringList() : SplitLines(value));
    case QMetaType::QString: return property.write(object, value);
    case QMetaType::QByteArray: return property.write(object, value.toUtf8());
    default: {
      // Any other type gets the raw text converted by QVariant; when the type cannot make that
      // conversion, the write fails.
      QVariant v(value);
      return v.convert(property.metaType()) && property.write(object, v);
    }
  }
}

// Font parts by the component library's names.
bool SetFontPart(QFont& font, const QString& part, const QString& value) {
  const QString text = value.trimmed();
  if (part.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
    // The charset is read before the family changes and reapplied afterwards, because
    // SetFontCharset rebuilds the families list from the current family. So renaming a GB2312 font
    // to "Arial" keeps the simplified fallbacks behind Arial.
    const int charset = FontCharsetOf(font);
    font.setFamily(text);
    SetFontCharset(font, charset);
    return !text.isEmpty();
  }
  if (part.compare(QLatin1String("Charset"), Qt::CaseInsensitive) == 0) {
    // Any number is accepted here; values other than GB2312 and BIG5 simply drop the CJK
    // fallbacks.
    const auto number = ParseInteger(text);
    if (!number)
      return false;
    SetFontCharset(font, int(*number));
    return true;
  }
  if (part.compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0 ||
      part.compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0) {
    // Size and Height are handled alike: "10" sets 10 points, "-12" sets a 12-pixel size, and "0"
    // is rejected.
    const auto number = ParseInteger(text);
    if (!number || *number == 0)
      return false;
    // A negative height is the character height in pixels, as the library has it.
    if (*number < 0)
      font.setPixelSize(int(-*number));
    else
      font.setPointSize(int(*number));
    return true;
  }
  if (part.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0) {
    QString styles = text;
    // Every style that is not listed is switched off, so "[fsBold]" leaves the font bold only and
    // "[]" clears all four. Keys match ignoring case.
    styles.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList keys = styles.split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto has = [&](const char* key) {
      return std::any_of(keys.begin(), keys.end(), [&](const QString& k) {
        return k.trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
      });
    };
    font.setBold(has("fsBold"));
    font.setItalic(has("fsItalic"));
    font.setUnderline(has("fsUnderline"));
    font.setStrikeOut(has("fsStrikeOut"));
    return true;
  }
  return false;
}

// The value must parse as an integer. Each part changes one coordinate and keeps the other, so
// Left=10 moves the widget to (10, y).
bool SetGeometryPart(QWidget* widget, const QString& name, const QString& value) {
  const auto number = ParseInteger(value);
  if (!number)
    return false;
  const int n = int(*number);
  if (name.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
    widget->move(n, widget->y());
  else if (name.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0)
    widget->move(widget->x(), n);
  else if (name.compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0)
    widget->resize(n, widget->height());
  else if (name.compare(QLatin1String("Height"), Qt::CaseInsensitive) == 0)
    widget->resize(widget->width(), n);
  else
    return false;
  return true;
}

// The fallbacks run in order: a writable property of the class itself, then the geometry names on
// a widget, then the mapped text properties such as Caption on a button. A property that is found
// but read-only falls through to the others.
bool SetLastName(QObject* object, const QString& name, const QString& value) {
  const QMetaProperty property = FindProperty(object, name);
  if (property.isValid() && property.isWritable())
    return WriteProperty(object, property, name, value);
  if (auto* widget = qobject_cast<QWidget*>(object); widget && SetGeometryPart(widget, name, value))
    return true;
  if (HasTextProperty(object, name))
    return SetTextProperty(object, name, value);
  return false;
}

}  // namespace

bool SetPropertyByPath(QObject* object, const QString& path, const QString& value) {
  try {
    if (!object || path.isEmpty())
      return false;
    // Only the first dot splits the path and the rest is handed on: "Font.Size" reaches
    // SetFontPart with "Size", and "A.B.C" sets "B.C" on the object that A holds.
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0)
      return SetLastName(object, path, value);
    const QString head = path.left(dot);
    const QString rest = path.mid(dot + 1);
    const QMetaProperty property = FindProperty(object, head);
    if (!property.isValid())
      return false;
    // The font is a copy: it is read, one part is changed, and the whole font is written back. A
    // deeper path under a font, such as "Font.Name.X", is rejected.
    if (property.metaType().id() == QMetaType::QFont) {
      QFont font = property.read(object).value<QFont>();
      return !rest.contains(QLatin1Char('.')) && SetFontPart(font, rest, value) && property.isWritable() &&
             property.write(object, font);
    }
    // Only properties holding a QObject pointer can be walked into; a null pointer read there
    // makes the recursive call return false.
    if (!property.metaType().flags().testFlag(QMetaType::PointerToQObject))
      return false;
    return SetPropertyByPath(property.read(object).value<QObject*>(), rest, value);
  } catch (...) {
    // Any exception thrown by a setter or a conversion becomes false.
    return false;
  }
}

std::optional<int> IdentToCursor(const QString& ident) {
  static const QHash<QString, int> cursors{
      {QStringLiteral("crdefault"), 0},     {QStringLiteral("crnone"), -1},      {QStringLiteral("crarrow"), -2},
      {QStringLiteral("crcross"), -3},      {QStringLiteral("cribeam"), -4},     {QStringLiteral("crsizenesw"), -6},
      {QStringLiteral("crsizens"), -7},     {QStringLiteral("crsizenwse"), -8},  {QStringLiteral("crsizewe"), -9},
      {QStringLiteral("cruparrow"), -10},   {QStringLiteral("crhourglass"), -11}, {QStringLiteral("crdrag"), -12},
      {QStringLiteral("crnodrop"), -13},    {QStringLiteral("crhsplit"), -14},   {QStringLiteral("crvsplit"), -15},
      {QStringLiteral("crmultidrag"), -16}, {QStringLiteral("crsqlwait"), -17},  {QStringLiteral("crno"), -18},
      {QStringLiteral("crappstart"), -19},  {QStringLiteral("crhelp"), -20},     {QStringLiteral("crhandpoint"), -21},
      {QStringLiteral("crsizeall"), -22},   {QStringLiteral("crsize"), -22}};
  // Identifiers match after trimming and lowercasing, so "crHandPoint" and "CRHANDPOINT" find the
  // same entry.
  const auto it = cursors.constFind(ident.trimmed().toLower());
  return it == cursors.constEnd() ? std::nullopt : std::optional<int>(it.value());
}

}  // namespace vantor
