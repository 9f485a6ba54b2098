// The customisation document and how it is applied to forms, grids and new
// records.
#include "settings/MT_Doc.h"

#include "language/CodeConverter.h"
#include "language/LangComponents.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/VclProperties.h"
#include "support/LibRTTI.h"
#include "support/LibStrs.h"
#include "support/LibVCLs.h"

#include <QMetaProperty>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

namespace vantor {

// The value is two NUL characters. The Get functions return it when no element is found, so
// callers can tell a missing setting from one stored as empty text by comparing with kNotSet
// rather than testing for emptiness.
const QString TMT_Doc::kNotSet = QString(2, QChar(0));

namespace {

// These are the element and attribute names of the settings document.
const QString kComponents = QStringLiteral("Components");
const QString kComponent = QStringLiteral("Component");
const QString kField = QStringLiteral("Field");
const QString kID = QStringLiteral("ID");

enum TValueKind { vkNone, vkInteger, vkText, vkTruth };

// A property that is missing or read-only gets vkNone, so WriteByKind leaves it alone.
TValueKind KindOf(const QMetaProperty& property) {
  if (!property.isValid() || !property.isWritable())
    return vkNone;
  if (property.isEnumType())
    return property.isFlagType() ? vkNone : vkTruth;
  switch (property.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
      return vkInteger;
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar: case QMetaType::Char:
      return vkText;
    case QMetaType::Bool:
      return vkTruth;
    default:
      return vkNone;
  }
}

// A decimal number, or hexadecimal after "$" as stored files write colours.
qint64 TextToInteger(const QString& value) {
  const QString text = value.trimmed();
  bool ok = false;
  // " 12 " gives 12 and "$FF" gives 255; anything that does not parse, such as "abc", raises
  // EConvertError.
  const qint64 number = text.startsWith(QLatin1Char('$')) ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
  return number;
}

void WriteByKind(QObject* object, const QMetaProperty& property, TValueKind kind, const QString& value) {
  switch (kind) {
    case vkInteger: property.write(object, TextToInteger(value)); break;
    case vkText:
      // A byte array gets the UTF-8 bytes, a character gets the first character (or a null
      // character when the text is empty), and any other text property gets the text itself.
      if (property.metaType().id() == QMetaType::QByteArray)
        property.write(object, value.toUtf8());
      else if (property.metaType().id() == QMetaType::QChar || property.metaType().id() == QMetaType::Char)
        property.write(object, value.isEmpty() ? QChar() : value.at(0));
      else
        property.write(object, value);
      break;
    case vkTruth:
      property.isEnumType() ? property.write(object, TMT_Doc::TextToBool(value) ? 1 : 0)
                            : property.write(object, TMT_Doc::TextToBool(value));
      break;
    case vkNone: break;
  }
}

// Step one of a setting: the published property of that name, by its kind.
void SetPublishedProperty(QObject* object, const QString& name, const QString& value) {
  // The lookups are tried in order: the VCL-style kind first, then a Qt meta property, then a text
  // property. When none of them knows the name, nothing is written and no error is raised.
  switch (VclPropertyKind(object, name)) {
    case TVclPropertyKind::Integer: SetVclProperty(object, name, TextToInteger(value)); return;
    case TVclPropertyKind::Boolean: SetVclProperty(object, name, TMT_Doc::TextToBool(value)); return;
    case TVclPropertyKind::Control: return;  // an object reference takes no text
    case TVclPropertyKind::None: break;
  }
  const QMetaProperty property = FindPropertyByName(object, name);
  if (property.isValid()) {
    WriteByKind(object, property, KindOf(property), value);
    return;
  }
  if (HasTextProperty(object, name))
    SetTextProperty(object, name, value);
}

// The form a control belongs to: its nearest window or form ancestor.
QWidget* OwnerForm(QObject* object) {
  // The search starts at the parent, so the nearest form above the object is found. Otherwise a
  // widget falls back to its top window, and an object that is not a widget, with no form above
  // it, gets null.
  for (QObject* up = object ? object->parent() : nullptr; up; up = up->parent())
    if (auto* widget = qobject_cast<QWidget*>(up); widget && IsFormOrDataModule(widget))
      return widget;
  auto* widget = qobject_cast<QWidget*>(object);
  return widget ? widget->window() : nullptr;
}

// The texts of a combo's item list: CR LF pairs become tabs, and what
// breaks the text into lines after that (a lone CR or LF, the form every
// parsed line break takes) separates the items.
QStringList ComboItemLines(const QString& value) {
  QString text = value;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\t"));
  // For example, "A\r\nB\nC" becomes "A\tB\nC" and gives the two items "A\tB" and "C".
  QStringList lines = SplitLines(text);
  // An empty last line left by a trailing line break is dropped, so it does not become an empty
  // item.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}

template <class Apply>
void ApplyLogged(const QString& place, const QString& what, Apply apply) {
  // A failing setting is written to the alert log with its place and description and is skipped,
  // so the settings after it are still applied.
  try {
    apply();
  } catch (const std::exception& e) {
    WriteAlertLog(place, QStringLiteral("%1: %2").arg(what, ExceptionMessage(e)), QStringLiteral("D"));
  }
}

TDataSet* DataSetOfSource(const QObject* control) {
  // The result is null when the control has no DataSource property, when that property is not a
  // TDataSource, or when the source has no dataset.
  const auto* source = qobject_cast<TDataSource*>(GetObjectPropByName(control, QStringLiteral("DataSource")));
  return source ? source->DataSet() : nullptr;
}

}  // namespace

// --- the document ----------------------------------------------------------------------------

TMT_Doc::TMT_Doc() : Document(std::make_unique<TXmlDocument>()) { LoadXml(EmptyDocumentText()); }

TMT_Doc::TMT_Doc(const QString& xml) : TMT_Doc() { LoadXml(xml); }

TMT_Doc::~TMT_Doc() = default;

QString TMT_Doc::EmptyDocumentText() {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- KelvaroERP用户设置 -->"
                        "<MT_User CompanyID=\"\" ProgID=\"\"><Components/></MT_User>");
}

void TMT_Doc::LoadXml(const QString& xml) {
  // Any earlier root and Components element are replaced by those of the new text.
  Document->LoadXml(xml);
  RootElement = Document->DocumentElement();
  ComponentsElement = RootElement.ChildElement(kComponents);
  // A document without a Components element gets an empty one, so ComponentsElement is never left
  // null after loading.
  if (ComponentsElement.IsNull())
    ComponentsElement = RootElement.AppendElement(kComponents);
}

bool TMT_Doc::TextToBool(const QString& value) {
  static const QStringList falseTexts{QStringLiteral("N"), QStringLiteral("FALSE"), QStringLiteral("0")};
  // Only "N", "FALSE" and "0", in any case, read false; any other text, an empty one included,
  // reads true.
  return !falseTexts.contains(value.toUpper());
}

QString TMT_Doc::ToUI(const QString& text) const {
  // Without a Converter, the text is used unchanged.
  return Converter ? Converter->ProgramToUI(QVariant(text)).toString() : text;
}

QObject* TMT_Doc::FindTarget(QWidget* form, const QString& id) const {
  if (!form || id.isEmpty())
    return nullptr;
  if (form->objectName() == id)
    return form;
  // findChild searches all descendants and returns the first object with that name.
  return form->findChild<QObject*>(id);
}

// --- setting one property --------------------------------------------------------------------

void TMT_Doc::SetComponentProperty(QObject* object, const QString& name, const QString& value) const {
  if (!object)
    return;
  // The property of the given name is always written first; the names tested below then add a
  // second effect.
  SetPublishedProperty(object, name, value);
  if (name == QLatin1String("Parent")) {
    SetParentByText(object, value);
  } else if (name == QLatin1String("DCVisible")) {
    auto* widget = qobject_cast<QWidget*>(object);
    // A tab page is shown or hidden through TabVisible, any other object through Visible.
    SetPublishedProperty(object, widget && IsTabPage(widget) ? QStringLiteral("TabVisible") : QStringLiteral("Visible"),
                         value);
  } else if (name == QLatin1String("DisplayLabel")) {
    SetPublishedProperty(object, QStringLiteral("Caption"), value);
  } else if (name == QLatin1String("Items") && InheritsClassName(object, QStringLiteral("TwwDBComboBox")) &&
             object->objectName().contains(QLatin1String("UDF"))) {
    // Item lists are replaced only on TwwDBComboBox controls whose name contains "UDF".
    TStringsRef items = TStringsRef::Of(object, name);
    if (items.IsValid())
      items.SetLines(ComboItemLines(value));
  }
}

void TMT_Doc::SetParentByText(QObject* object, const QString& value) const {
  auto* control = qobject_cast<QWidget*>(object);
  QWidget* form = OwnerForm(object);
  if (!control || !form)
    return;
  QWidget* target = nullptr;
  // Each place name is accepted both as the converted UI text and as the English word.
  if (value == ToUI(QStringLiteral("单头")) || value == QLatin1String("Header")) {
    target = form->findChild<QWidget*>(QStringLiteral("pnlHead"));
  } else if (value == ToUI(QStringLiteral("单尾")) || value == QLatin1String("Tail")) {
    target = form->findChild<QWidget*>(QStringLiteral("pnlFoot"));
  } else if (auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pgHead"))) {
    for (int i = 0; i < pages->count(); ++i) {
      QWidget* page = pages->widget(i);
      const QString caption = HasTextProperty(page, QStringLiteral("Caption"))
                                  ? GetTextProperty(page, QStringLiteral("Caption"))
                                  : pages->tabText(i);
      if (page->objectName() == value || caption == value)
        target = page;  // the last page that matches
    }
  }
  // When no target is found, the control keeps its parent.
  if (target)
    SetVclParent(control, target);
}

// --- applying to a form -----------------------------------------------------------------------

void TMT_Doc::ApplyComponentSettings(QWidget* form) const {
  // Each component element names its target by its ID attribute; IDs with no matching object on
  // the form are skipped.
  for (const TXmlNode& component : ComponentsElement.ChildElements()) {
    const QString id = component.Attribute(kID);
    QObject* target = FindTarget(form, id);
    if (!target)
      continue;
    for (const TXmlNode& setting : component.ChildElements()) {
      ApplyLogged(QStringLiteral("Class MT_Doc-121"),
                  QStringLiteral("component %1, %2 \"%3\"").arg(id, setting.Name(), setting.Text()),
                  [&] { SetComponentProperty(target, setting.Name(), ToUI(setting.Text())); });
    }
  }
}

void TMT_Doc::ApplyDefaultTexts(QWidget* form) const {
  for (const TXmlNode& component : ComponentsElement.ChildElements()) {
    const QString id = component.Attribute(kID);
    QObject* combo = FindTarget(form, id);
    if (!combo || !InheritsClassName(combo, QStringLiteral("TwwDBComboBox")))
      continue;
    // Combos that are hidden, or whose Left is zero or less, get no default text.
    if (!GetVclProperty(combo, QStringLiteral("Visible")).toBool() ||
        GetVclProperty(combo, QStringLiteral("Left")).toInt() <= 0)
      continue;
    TDataSet* dataSet = DataSetOfSource(combo);
    if (!dataSet)
      continue;
    for (const TXmlNode& setting : component.ChildElements()) {
      const QString text = setting.Text();
      // Only non-empty DEFAULTTEXT elements, matched in any case, are used; other settings of the
      // combo are applied by ApplyComponentSettings.
      if (setting.Name().compare(QLatin1String("DEFAULTTEXT"), Qt::CaseInsensitive) != 0 || text.isEmpty())
        continue;
      ApplyLogged(QStringLiteral("Class MT_Doc-311"), QStringLiteral("default text of %1 \"%2\"").arg(id, text), [&] {
        // The text goes to the dataset field named by the combo's DataField.
        SetFieldText(dataSet->FindField(GetStrPropByName(combo, QStringLiteral("DataField"))), text, true);
      });
    }
  }
}

// --- applying to a grid -----------------------------------------------------------------------

void TMT_Doc::ApplyGridSettings(QObject* grid, const QString& section) const {
  const TXmlNode sectionElement = RootElement.ChildElement(section);
  if (sectionElement.IsNull())
    return;
  TDataSet* dataSet = DataSetOfSource(grid);
  if (!dataSet)
    return;
  struct TPosition {
    QString Text;
    TField* Field;
  };
  QList<TPosition> positions;
  // The fields are copied into a list first, because writing Index moves fields in the dataset's
  // own order while the loop runs.
  const QList<TField*> fields = dataSet->Fields();  // the order before any Index moves it
  for (TField* field : fields) {
    const TXmlNode fieldElement = sectionElement.ChildElementWith(kField, kID, field->FieldName());
    if (fieldElement.IsNull())
      continue;
    const QList<TXmlNode> settings = fieldElement.ChildElements();
    for (const TXmlNode& setting : settings)
      if (setting.Name() == QLatin1String("Index"))
        positions.append({ToUI(setting.Text()), field});
    if (qobject_cast<TMemoField*>(field))
      continue;
    // Non-memo fields get every setting here, Index included; the sorted pass after the loop
    // writes Index again, so the final positions follow text order.
    for (const TXmlNode& setting : settings) {
      ApplyLogged(QStringLiteral("Class MT_Doc-231"),
                  QStringLiteral("%1 field %2, %3 \"%4\"").arg(section, field->FieldName(), setting.Name(), setting.Text()),
                  [&] { SetComponentProperty(field, setting.Name(), ToUI(setting.Text())); });
    }
  }
  // Positions go last and in text order, so "10" is placed before "2"; a
  // stored layout relies on that order.
  std::stable_sort(positions.begin(), positions.end(), [](const TPosition& a, const TPosition& b) {
    // stable_sort keeps fields whose Index texts compare equal in dataset order.
    return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
  });
  for (const TPosition& position : positions) {
    ApplyLogged(QStringLiteral("Class MT_Doc-241"),
                QStringLiteral("%1 field %2, Index \"%3\"").arg(section, position.Field->FieldName(), position.Text),
                [&] { SetComponentProperty(position.Field, QStringLiteral("Index"), position.Text); });
  }
}

// --- questions --------------------------------------------------------------------------------

QString TMT_Doc::GetComponentProperty(const QString& componentID, const QString& propertyName) const {
  const TXmlNode element =
      ComponentsElement.ChildElementWith(kComponent, kID, componentID).ChildElement(propertyName);
  // A missing component or property element gives kNotSet, not an empty string.
  return element.IsNull() ? kNotSet : element.Text();
}

QString TMT_Doc::GetFieldProperty(const QString& section, const QString& fieldID,
                                  const QString& propertyName) const {
  const TXmlNode element =
      RootElement.ChildElement(section).ChildElementWith(kField, kID, fieldID).ChildElement(propertyName);
  return element.IsNull() ? kNotSet : element.Text();
}

QString TMT_Doc::ListComponentIDs(const QString& xpath) const {
  QStringList ids;
  for (const TXmlNode& node : RootElement.SelectNodes(xpath))
    ids.append(node.Attribute(kID).right(5));
  return ids.join(QLatin1Char(','));
}

}  // namespace vantor
