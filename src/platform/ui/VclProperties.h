// The placement and visibility properties every control of the component
// library publishes, on Qt widgets that spell them differently: Left, Top,
// Width, Height (geometry in the parent), Visible and Enabled (the control's
// own flags, not whether its window shows), TabVisible (whether a page of a
// tab widget has its tab) and Parent (the widget the control sits on).
// Texts (Caption, Hint, Items, Lines) have their own mapping with the
// language machinery; this one covers only what is no text.
//
// A property the class itself declares under the exact name wins over the
// mapping, so a framework control can publish its own Visible or Parent.
// Names of the mapping are matched without regard to case, as the component
// library's property names are.
#pragma once

#include <QString>
#include <QVariant>

class QObject;
class QTabWidget;
class QWidget;

namespace vantor {

enum class TVclPropertyKind { None, Integer, Boolean, Control };

// The kind of the mapped property, None when the name is not one of the
// mapping, the object is no widget (TabVisible: no tab page), or the class
// declares the exact name itself.
TVclPropertyKind VclPropertyKind(const QObject* object, const QString& name);
// Integer or boolean; the parent widget for Parent; invalid for None.
QVariant GetVclProperty(const QObject* object, const QString& name);
// Integer and boolean values as QVariant converts them; Parent takes a
// widget (QObject*) or the object name of a widget of the control's window.
// False when the property is not mapped or the value does not fit.
bool SetVclProperty(QObject* object, const QString& name, const QVariant& value);

// The tab widget whose page the widget is, else nullptr.
QTabWidget* TabPageOwner(const QWidget* page);
bool IsTabPage(const QWidget* widget);
// The text of the page's tab; empty when it is no tab page.
QString TabPageCaption(const QWidget* page);

// Moves the control onto another parent keeping its position in the parent
// and its own visibility flag (Qt hides a reparented widget). False when
// either is missing, they are the same, or the parent lies inside the
// control.
bool SetVclParent(QWidget* control, QWidget* parent);

}  // namespace vantor
