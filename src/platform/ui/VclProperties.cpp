// Geometry, visibility and parent of controls by the component library's
// names.
#include "platform/ui/VclProperties.h"

#include <QMetaObject>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace vantor {

namespace {

// Which mapped property a name stands for; mNone for any other name.
enum TMapped { mNone, mLeft, mTop, mWidth, mHeight, mVisible, mEnabled, mTabVisible, mParent };

TMapped MappedName(const QString& name) {
  static const struct {
    const char* name;
    TMapped mapped;
  } names[] = {{"Left", mLeft},       {"Top", mTop},         {"Width", mWidth},
               {"Height", mHeight},   {"Visible", mVisible}, {"Enabled", mEnabled},
               {"TabVisible", mTabVisible}, {"Parent", mParent}};
  // A linear scan of the eight names, ignoring case: "visible" and "VISIBLE" both give mVisible,
  // and "Caption" gives mNone.
  for (const auto& n : names)
    if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
      return n.mapped;
  return mNone;
}

// The widget the mapping acts on, or nullptr when the class publishes the
// exact name itself or the name is none of the mapping.
QWidget* MappedWidget(const QObject* object, const QString& name, TMapped& mapped) {
  mapped = MappedName(name);
  auto* widget = qobject_cast<QWidget*>(const_cast<QObject*>(object));
  // The class's own property is looked up with the exact spelling, because indexOfProperty is
  // case-sensitive: a widget that declares a Visible property skips the mapping for "Visible", yet
  // "visible" still reaches the mapping.
  if (mapped == mNone || !widget || object->metaObject()->indexOfProperty(name.toLatin1().constData()) >= 0)
    return nullptr;
  // TabVisible applies only to a page of a tab widget, so the Get and Set branches below can rely
  // on TabPageOwner being non-null.
  if (mapped == mTabVisible && !IsTabPage(widget))
    return nullptr;
  return widget;
}

// False for a value that QVariant cannot turn into an int, such as "abc"; the setters then leave
// the widget as it was.
bool ToInt(const QVariant& value, int& out) {
  bool ok = false;
  out = value.toInt(&ok);
  return ok;
}

QWidget* FindWidgetNamed(QWidget* control, const QString& name) {
  if (name.isEmpty())
    return nullptr;
  // The search covers the control's whole top-level window, the window itself included.
  QWidget* window = control->window();
  if (window->objectName() == name)
    return window;
  return window->findChild<QWidget*>(name);
}

}  // namespace

TVclPropertyKind VclPropertyKind(const QObject* object, const QString& name) {
  TMapped mapped;
  if (!MappedWidget(object, name, mapped))
    return TVclPropertyKind::None;
  switch (mapped) {
    case mLeft: case mTop: case mWidth: case mHeight: return TVclPropertyKind::Integer;
    case mVisible: case mEnabled: case mTabVisible: return TVclPropertyKind::Boolean;
    case mParent: return TVclPropertyKind::Control;
    case mNone: break;
  }
  return TVclPropertyKind::None;
}

QVariant GetVclProperty(const QObject* object, const QString& name) {
  TMapped mapped;
  const QWidget* widget = MappedWidget(object, name, mapped);
  if (!widget)
    return {};
  switch (mapped) {
    case mLeft: return widget->x();
    case mTop: return widget->y();
    case mWidth: return widget->width();
    case mHeight: return widget->height();
    case mVisible: return !widget->isHidden();
    // WA_ForceDisabled is set only by setEnabled(false) on this widget itself, so a child of a
    // disabled parent still reads true here.
    case mEnabled: return !widget->testAttribute(Qt::WA_ForceDisabled);
    case mTabVisible: {
      QTabWidget* tabs = TabPageOwner(widget);
      return tabs->isTabVisible(tabs->indexOf(const_cast<QWidget*>(widget)));
    }
    // A top-level widget gives a variant holding a null QObject*.
    case mParent: return QVariant::fromValue(static_cast<QObject*>(widget->parentWidget()));
    case mNone: break;
  }
  return {};
}

bool SetVclProperty(QObject* object, const QString& name, const QVariant& value) {
  TMapped mapped;
  QWidget* widget = MappedWidget(object, name, mapped);
  if (!widget)
    return false;
  int number = 0;
  switch (mapped) {
    case mLeft:
      if (!ToInt(value, number)) return false;
      widget->move(number, widget->y());
      return true;
    case mTop:
      if (!ToInt(value, number)) return false;
      widget->move(widget->x(), number);
      return true;
    case mWidth:
      if (!ToInt(value, number)) return false;
      // Negative sizes are clamped, so Width -5 resizes to width 0.
      widget->resize(qMax(0, number), widget->height());
      return true;
    case mHeight:
      if (!ToInt(value, number)) return false;
      widget->resize(widget->width(), qMax(0, number));
      return true;
    case mVisible: widget->setVisible(value.toBool()); return true;
    case mEnabled: widget->setEnabled(value.toBool()); return true;
    case mTabVisible: {
      QTabWidget* tabs = TabPageOwner(widget);
      tabs->setTabVisible(tabs->indexOf(widget), value.toBool());
      return true;
    }
    case mParent: {
      // A variant that holds a QObject pointer is taken as the parent itself, or nullptr when that
      // object is no widget. Any other value is read as an object name, so "Panel1" is looked up
      // in the control's window.
      QWidget* parent = value.canConvert<QObject*>() && value.metaType().flags().testFlag(QMetaType::PointerToQObject)
                            ? qobject_cast<QWidget*>(value.value<QObject*>())
                            : FindWidgetNamed(widget, value.toString());
      return SetVclParent(widget, parent);
    }
    case mNone: break;
  }
  return false;
}

QTabWidget* TabPageOwner(const QWidget* page) {
  if (!page)
    return nullptr;
  // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is that stack and
  // the stack's parent is the tab widget.
  const auto* stack = qobject_cast<const QStackedWidget*>(page->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  // The indexOf check turns down widgets that sit on the stack but are not pages of the tab
  // widget.
  return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

bool IsTabPage(const QWidget* widget) { return TabPageOwner(widget) != nullptr; }

QString TabPageCaption(const QWidget* page) {
  QTabWidget* tabs = TabPageOwner(page);
  return tabs ? tabs->tabText(tabs->indexOf(const_cast<QWidget*>(page))) : QString();
}

bool SetVclParent(QWidget* control, QWidget* parent) {
  // Turning down a parent that lies inside the control keeps the widget tree free of cycles.
  if (!control || !parent || parent == control || control->isAncestorOf(parent))
    return false;
  // When the control already sits on that parent, nothing moves and its visibility is left alone.
  if (control->parentWidget() == parent)
    return true;
  const QPoint at = control->pos();
  // setParent hides the widget, so the hidden flag and the position are read first and then put
  // back with move and setVisible.
  const bool hidden = control->isHidden();
  control->setParent(parent);
  control->move(at);
  control->setVisible(!hidden);
  return true;
}

}  // namespace vantor
