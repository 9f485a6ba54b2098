// What the query form needs of the entry form that owns it. The entry-form
// level implements this; the query form never includes that level.
#pragma once

#include <QString>
#include <QStringList>

namespace vantor {

class TBrokers;

class IQBEOwner {
public:
  virtual ~IQBEOwner() = default;
  // The entry form's broker (UserID, ProgramID, CheckValue).
  virtual TBrokers* QBEBrokers() const = 0;
  // The server's answer to "SQLTYPE"; non-zero: no row limit and no
  // date-substring conditions.
  virtual int QBESqlType() const = 0;
  virtual int QBEDateKind() const = 0;
  virtual QString QBEDateSeparator() const = 0;
  // The "display<TAB>stored" lines of the combo its browse grid embeds for
  // the field; empty when there is none.
  virtual QStringList GridComboItems(const QString& fieldName) const = 0;
  // The control type the dataset's control settings give the field
  // ("CheckBox"), with its checked and unchecked values.
  virtual QString ControlType(const QString& fieldName, QString* checked = nullptr,
                              QString* unchecked = nullptr) const = 0;
  // The scheme menu: reload it, or give an item a new caption.
  virtual void ReloadSchemeMenu() = 0;
  virtual void RenameSchemeMenuItem(const QString& oldCaption, const QString& newCaption) = 0;
};

}  // namespace vantor
