// Converting a whole form: caption, hints, and for every component its
// texts, string lists, fonts and owner-draw styles, then what its class
// holds beyond published properties (list and tree views, tab bars, string
// grids, menus, and controls that convert themselves).
//
// The components of a form are its named descendants in creation order
// (Qt's own inner widgets, named "qt_...", are not components). Standard Qt
// widgets have no owner-draw styles: their style is recorded as the dynamic
// property "Style" with the component library's value names, which is what
// the framework's controls publish as a real property.
#include "language/CodeConverter.h"

#include "language/LangComponents.h"
#include "language/LangPropertyPath.h"
#include "platform/variant/Variants.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

namespace vantor {

namespace {

// Character code 3 separates a component name from its comma-joined property names inside an
// exclusion entry.
constexpr QChar kEntrySeparator(3);

// The search is recursive and includes non-widget objects; unnamed objects and Qt's "qt_"
// internals are skipped. Order follows findChildren.
QList<QObject*> FormComponents(QWidget* form) {
  QList<QObject*> components;
  for (QObject* child : form->findChildren<QObject*>()) {
    const QString name = child->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
      components.append(child);
  }
  return components;
}

// With no separator present, the whole entry is the name.
QString EntryName(const QString& entry) { return entry.section(kEntrySeparator, 0, 0); }
// An entry without a separator, or with nothing after it, yields no properties. ConvertComponent
// then only clears ParentFont.
QString EntryProperties(const QString& entry) {
  const qsizetype separator = entry.indexOf(kEntrySeparator);
  return separator < 0 ? QString() : entry.mid(separator + 1);
}

// The published "Style" as text: a real property (enumeration key or
// text), else the recorded dynamic property, else what a standard combo or
// list widget is by nature.
QString ComponentStyle(const QObject* component) {
  const QMetaObject* meta = component->metaObject();
  const int index = meta->indexOfProperty("Style");
  if (index >= 0) {
    const QMetaProperty property = meta->property(index);
    const QVariant value = property.read(component);
    if (property.isEnumType())
      return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
    return value.toString();
  }
  const QVariant recorded = component->property("Style");
  if (recorded.isValid())
    return recorded.toString();
  // A standard combo without a recorded style reads as csDropDown when editable and as
  // csDropDownList otherwise.
  if (const auto* combo = qobject_cast<const QComboBox*>(component))
    return combo->isEditable() ? QStringLiteral("csDropDown") : QStringLiteral("csDropDownList");
  if (qobject_cast<const QListWidget*>(component))
    return QStringLiteral("lbStandard");
  return QString();
}

// A real Style property is written by path; any other component records the value as a dynamic
// property.
void SetComponentStyle(QObject* component, const QString& style) {
  if (component->metaObject()->indexOfProperty("Style") >= 0)
    SetPropertyByPath(component, QStringLiteral("Style"), style);
  else
    component->setProperty("Style", style);
}

void SetOwnerDraw(QObject* component) {
  if (component->metaObject()->indexOfProperty("OwnerDraw") >= 0)
    SetPropertyByPath(component, QStringLiteral("OwnerDraw"), QStringLiteral("True"));
  else
    component->setProperty("OwnerDraw", true);
}

// Owner-drawn styles draw items in the component's own font, so that the
// character set applied to it reaches the item texts too.
void ForceOwnerDraw(QObject* component) {
  // Editable drops become variable owner-draw, drop lists become fixed owner-draw and standard
  // lists become fixed owner-draw lists. The drop-list index is read first and put back if the
  // style change moved it. Other styles are untouched.
  const QString style = ComponentStyle(component);
  if (style == QLatin1String("csDropDown")) {
    SetComponentStyle(component, QStringLiteral("csOwnerDrawVariable"));
  } else if (style == QLatin1String("csDropDownList")) {
    const int itemIndex = ComboItemIndex(component);
    SetComponentStyle(component, QStringLiteral("csOwnerDrawFixed"));
    if (itemIndex >= 0 && ComboItemIndex(component) != itemIndex)
      SetComboItemIndex(component, itemIndex);
  } else if (style == QLatin1String("lbStandard")) {
    SetComponentStyle(component, QStringLiteral("lbOwnerDrawFixed"));
  }
}

// The TMenu check by class name covers framework menus that are neither QMenu nor QMenuBar.
bool IsMenu(const QObject* component) {
  return qobject_cast<const QMenu*>(component) || qobject_cast<const QMenuBar*>(component) ||
         InheritsClassName(component, QStringLiteral("TMenu"));
}

// Every column up to the tree's column count is rewritten, including empty ones.
template <class Convert>
void ConvertTreeItem(QTreeWidgetItem* item, int columns, Convert convert) {
  for (int column = 0; column < columns; ++column)
    item->setText(column, convert(item->text(column)));
}

template <class Convert>
void ConvertTreeWidget(QTreeWidget* tree, bool deep, Convert convert) {
  // A visible header marks a list view. Its header and top-level items are converted whether or
  // not deep is set, but child items are not. A hidden header marks a tree, whose items are all
  // walked, at any depth, only when deep is set.
  const int columns = tree->columnCount();
  if (!tree->isHeaderHidden()) {
    // A list view: column captions, item captions and sub-items.
    ConvertTreeItem(tree->headerItem(), columns, convert);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      ConvertTreeItem(tree->topLevelItem(i), columns, convert);
  } else if (deep) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      ConvertTreeItem(*it, columns, convert);
  }
}

// Cells, column headers and row headers are converted in that order; empty cells and missing
// header items are skipped.
template <class Convert>
void ConvertTableWidget(QTableWidget* table, Convert convert) {
  for (int row = 0; row < table->rowCount(); ++row)
    for (int column = 0; column < table->columnCount(); ++column)
      if (QTableWidgetItem* item = table->item(row, column))
        item->setText(convert(item->text()));
  for (int column = 0; column < table->columnCount(); ++column)
    if (QTableWidgetItem* item = table->horizontalHeaderItem(column))
      item->setText(convert(item->text()));
  for (int row = 0; row < table->rowCount(); ++row)
    if (QTableWidgetItem* item = table->verticalHeaderItem(row))
      item->setText(convert(item->text()));
}

}  // namespace

// Without a translator the previous exclusion list is kept and nothing converts. A value that is
// not a list counts as a single item.
void TCodeConverter::ConvertFormExcept(QWidget* form, const QVariant& exclusions, bool deep) {
  if (!translator_)
    return;
  exclusions_.clear();
  const QVariantList items = exclusions.typeId() == QMetaType::QVariantList ? exclusions.toList()
                                                                            : QVariantList{exclusions};
  for (const QVariant& item : items) {
    // A list item [name, p1, p2] becomes "name" + char 3 + "p1,p2". A list holding only a name
    // gives an entry with no properties.
    if (item.typeId() == QMetaType::QVariantList) {
      QStringList parts;
      for (const QVariant& part : item.toList())
        parts.append(VarToStr(part));
      if (!parts.isEmpty())
        exclusions_.append(parts.takeFirst() + kEntrySeparator + parts.join(QLatin1Char(',')));
    } else if (!VarIsBlank(item) && !VarToStr(item).isEmpty()) {
      exclusions_.append(VarToStr(item));
    }
  }
  // Any non-empty flag turns on the exclusion lookup; "DO" is simply the one used here.
  ConvertForm(form, QStringLiteral("DO"), deep);
}

// Without a translator or a form nothing happens.
void TCodeConverter::ConvertForm(QWidget* form, const QString& exclusionFlag, bool deep) {
  if (!translator_ || !form)
    return;
  const bool hasCaption = HasTextProperty(form, QStringLiteral("Caption"));
  // The caption turns GB to BIG5 whenever the system code page is 950, whatever the modes. The
  // form hints use UIConvertMode as the direction, so mode 4 leaves them unchanged.
  if (systemCodePage_ == QLatin1String("950")) {
    // The system draws window captions in its own code page.
    if (hasCaption)
      SetTextProperty(form, QStringLiteral("Caption"), GBToBIG5(GetTextProperty(form, QStringLiteral("Caption"))));
    else
      form->setWindowTitle(GBToBIG5(form->windowTitle()));
  }
  for (const char* hint : {"Hint", "ButtonHint"}) {
    const QString name = QLatin1String(hint);
    if (HasTextProperty(form, name))
      SetTextProperty(form, name, ConvertText(uiConvertMode_, GetTextProperty(form, name)));
  }
  ApplyScreenFonts();
  // Mode 0 stops after the screen fonts; components are left as they are.
  if (uiConvertMode_ == cdNone)
    return;
  for (QObject* component : FormComponents(form)) {
    const QString* entry = nullptr;
    // The lookup reads whatever exclusions_ holds, including entries left from an earlier
    // ConvertFormExcept when ConvertForm is called directly. The first case-insensitive name match
    // is used.
    if (!exclusionFlag.isEmpty()) {
      for (const QString& candidate : exclusions_)
        if (EntryName(candidate).compare(component->objectName(), Qt::CaseInsensitive) == 0) {
          // The pointer stays valid because exclusions_ is not changed while the components are
          // converted.
          entry = &candidate;
          break;
        }
    }
    ConvertComponent(component, entry, deep);
  }
}

void TCodeConverter::ConvertStrings(QObject* component, const QString& name, int direction) {
  TStringsRef strings = TStringsRef::Of(component, name);
  if (!strings.IsValid())
    return;
  // Rewriting a combo's lines can move its selection, so the index is saved first and set back
  // afterwards.
  const bool combo = qobject_cast<QComboBox*>(component) || InheritsClassName(component, QStringLiteral("TCustomComboBox"));
  const int itemIndex = combo ? ComboItemIndex(component) : -1;
  QStringList lines = strings.Lines();
  for (QString& line : lines)
    line = ConvertText(direction, line);
  strings.SetLines(lines);
  if (combo)
    SetComboItemIndex(component, itemIndex);
}

// A component with an entry gets its own font instead of its parent's, and converts only the
// properties listed in the entry. It also skips ButtonHint and the class-specific conversion.
void TCodeConverter::ConvertComponent(QObject* component, const QString* entry, bool deep) {
  const QString properties = entry ? EntryProperties(*entry) : QString();
  if (entry) {
    SetPropertyByPath(component, QStringLiteral("ParentFont"), QStringLiteral("False"));
    if (properties.isEmpty())
      return;
  }
  // With an entry, a property is skipped when the entry's property list contains its name,
  // ignoring case; without an entry every property is handled.
  auto handled = [&](const char* property) {
    return !entry || !properties.contains(QLatin1String(property), Qt::CaseInsensitive);
  };
  // Font properties take the UIConvertMode charset; text properties use that mode as a direction,
  // so under mode 4 fonts change but texts stay.
  for (const char* fontName : {"Font", "TitleFont"}) {
    const QString name = QLatin1String(fontName);
    if (handled(fontName) && HasFontProperty(component, name)) {
      QFont font = GetFontProperty(component, name);
      ApplyFontCharset(uiConvertMode_, font);
      SetFontProperty(component, name, font);
    }
  }
  // An exclusion entry can keep Caption and Hint; ButtonHint is converted
  // only for components without an entry.
  for (const char* textName : {"Caption", "Hint", "ButtonHint"}) {
    const QString name = QLatin1String(textName);
    const bool wanted = name == QLatin1String("ButtonHint") ? !entry : handled(textName);
    if (wanted && HasTextProperty(component, name))
      SetTextProperty(component, name, ConvertText(uiConvertMode_, GetTextProperty(component, name)));
  }
  if (handled("Items"))
    ConvertStrings(component, QStringLiteral("Items"), uiConvertMode_);
  if (handled("Lines"))
    ConvertStrings(component, QStringLiteral("Lines"), uiConvertMode_);
  // The mode check repeats ConvertForm's early return, so it holds on every path here.
  if (handled("Style") && uiConvertMode_ != 0)
    ForceOwnerDraw(component);
  // Each panel of a language collection has its Text converted; other panel containers are left
  // alone.
  if (handled("Panels")) {
    QObject* panels = component->property("Panels").value<QObject*>();
    if (auto* collection = qobject_cast<ILangCollection*>(panels))
      for (int i = 0; i < collection->LangItemCount(); ++i)
        if (QObject* panel = collection->LangItem(i))
          SetTextProperty(panel, QStringLiteral("Text"),
                          ConvertText(uiConvertMode_, GetTextProperty(panel, QStringLiteral("Text"))));
  }
  if (!entry)
    ConvertByClass(component, deep);
}

// Menus are set to owner-draw for every non-zero mode, mode 4 included, before the direction check
// stops modes other than 1 and 2.
void TCodeConverter::ConvertByClass(QObject* component, bool deep) {
  if (IsMenu(component) && uiConvertMode_ != cdNone)
    SetOwnerDraw(component);
  const int direction = DirectionOfMode(uiConvertMode_);
  if (direction == cdNone)
    return;
  auto convert = [&](const QString& text) { return ConvertText(direction, text); };
  // Self-converting controls are tried first, so a control that is both self-converting and a tree
  // uses its own conversion.
  if (auto* convertible = dynamic_cast<ICodeConvertible*>(component)) {
    convertible->ConvertTexts(*this, direction, deep);
  } else if (auto* tree = qobject_cast<QTreeWidget*>(component)) {
    ConvertTreeWidget(tree, deep, convert);
  } else if (auto* tabs = qobject_cast<QTabBar*>(component)) {
    // The current tab is restored because rewriting tab texts can change it.
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i)
      tabs->setTabText(i, convert(tabs->tabText(i)));
    tabs->setCurrentIndex(current);
  } else if (auto* combo = qobject_cast<QComboBox*>(component)) {
    // Combos other than csSimple become fixed owner-draw. A combo with items but no selection is
    // set to its first item.
    if (ComponentStyle(combo) != QLatin1String("csSimple"))
      SetComponentStyle(combo, QStringLiteral("csOwnerDrawFixed"));
    if (combo->currentIndex() < 0 && combo->count() > 0)
      combo->setCurrentIndex(0);
  } else if (auto* table = qobject_cast<QTableWidget*>(component); table && deep) {
    ConvertTableWidget(table, convert);
  }
}

}  // namespace vantor
