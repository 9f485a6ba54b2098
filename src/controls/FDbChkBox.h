// TFDbCheckBox: the bitmap check box bound to a field. ValueChecked and
// ValueUnchecked each list the texts that mean their state, separated by
// ";" (compared ignoring case); the first of each list is what the box
// writes. A value that matches neither shows grayed, and a grayed box
// writes Null. A Boolean field is read and written as a flag.
//
// The box changes only when its data link can put the dataset into edit
// state; the change reaches the field when the record is updated (leaving
// the box, or before a post).
#pragma once

#include "controls/BtChkBox.h"
// Complete: the published DataSource property needs the class.
#include "platform/db/DataSource.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace vantor {

class TField;

class TFDbCheckBox : public TBitCheckBox {
  Q_OBJECT
  Q_PROPERTY(vantor::TDataSource* DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE SetValueChecked)
  Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE SetValueUnchecked)
  Q_PROPERTY(bool AutoCaption READ AutoCaption WRITE SetAutoCaption)

public:
  explicit TFDbCheckBox(QWidget* parent = nullptr);
  ~TFDbCheckBox() override;

  vantor::TDataSource* DataSource() const;
  void SetDataSource(vantor::TDataSource* source);
  QString DataField() const { return dataField_; }
  void SetDataField(const QString& fieldName);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  QString ValueChecked() const { return valueChecked_; }
  void SetValueChecked(const QString& values);
  QString ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const QString& values);
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool on);

  // The bound field of the open dataset, else null.
  TField* Field() const;
  // The box holds a change its field has not received yet.
  bool Modified() const { return modified_; }

  // The state a field's value stands for, and the value a state writes.
  TCheckBoxState StateOfField(const TField* field) const;
  void WriteState(TField* field) const;

  // The state step, taken only when the dataset can be edited.
  void Toggle() override;
  // Writes a pending change into the record.
  void UpdateRecord();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  class TLink;
  friend class TLink;
  void DataChange();
  void UpdateData();
  void ApplyAutoCaption();

  std::unique_ptr<TLink> link_;
  QString dataField_;
  QString valueChecked_ = QStringLiteral("Y");
  QString valueUnchecked_ = QStringLiteral("N");
  bool autoCaption_ = true;
  bool modified_ = false;
};

}  // namespace vantor
