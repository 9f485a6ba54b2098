// What passes between the lookup combo and the form that owns it. Before
// the list opens the combo hands its owner a TInteraParam to fill: the
// lookup request (the same request the owner's lookup code would send),
// how dates are written, the owner's access to restricted columns, whether
// fast input is on, the two text conversions of the interface, the owner's
// caption and the interface code page. After a choice the combo hands a
// TInteraReturn with the chosen rows.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vantor {

class TInteraParam {
public:
  using TConvert = std::function<QVariant(const QVariant&)>;

  // The lookup request: [table, kind, params, ...]. Left Unassigned, the
  // owner has no lookup for the control and the combo opens nothing.
  QVariant OpenParams;
  int DateKind = 1;
  QString DateSeparator;
  // Access to the program's first and second restricted field lists.
  bool FieldRight1 = false;
  bool FieldRight2 = false;
  bool FastInput = false;
  // Program text and database text to interface text; unset: unchanged.
  TConvert ProgramToUI;
  TConvert DBToUI;
  QString Caption;
  QString UICodePage = QStringLiteral("936");

  QString ProgramText(const QString& text) const;
  QString DBText(const QVariant& value) const;
};

class TInteraReturn {
public:
  // The chosen rows in list order, each an array of its columns.
  QVariant Value;
  QStringList Columns;
  int RowCount() const;
};

using TGetBaseClassParamEvent = std::function<void(QObject* sender, TInteraParam* param)>;
using TSetReturnEvent = std::function<void(QObject* sender, TInteraReturn* result)>;

}  // namespace vantor
