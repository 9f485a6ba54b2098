// TwwDBComboBox: a combo box bound to a field of a data source. Each line of
// Items is "display<TAB>value". With MapList the list shows the display parts
// and the field stores the value part of the chosen line; without it every
// line is shown and stored whole. Style csDropDown also lets the user type a
// text of his own, csDropDownList only choose a line.
//
// A value is found by the whole value of a line, never by a part of it, so a
// list holding 1 and 11 shows the line of 11 for 11. A stored value that no
// line holds is still shown as it is, rather than hidden behind an empty box.
//
// Captioned combo boxes derive from this class and add their label; the
// published names (Items, MapList, Style, DataSource, DataField) are the ones
// stored settings and language files reach by name.
#pragma once

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/ui/DataBinding.h"

namespace vantor {

// One line of a combo's item list, split at its first tab. A line without a
// tab is both its display and its value.
struct TComboItem {
  QString Display;
  QString Value;
  static TComboItem FromLine(const QString& line);
};

class TwwDBComboBox : public QComboBox, public TDataAwareWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(bool MapList READ MapList WRITE SetMapList)
  Q_PROPERTY(TComboStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(vantor::TDataSource* DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
  // The component library's numbering of combo styles; csSimple behaves as
  // csDropDown here.
  enum TComboStyle { csDropDown = 0, csSimple = 1, csDropDownList = 2 };
  Q_ENUM(TComboStyle)

  explicit TwwDBComboBox(QWidget* parent = nullptr);
  ~TwwDBComboBox() override;

  QStringList Items() const { return lines_; }
  void SetItems(const QStringList& lines);
  bool MapList() const { return mapList_; }
  void SetMapList(bool mapped);
  TComboStyle Style() const { return style_; }
  void SetStyle(TComboStyle style);
  vantor::TDataSource* DataSource() const;
  void SetDataSource(vantor::TDataSource* source);
  QString DataField() const { return dataField_; }
  void SetDataField(const QString& fieldName);

  // The lines as split when Items was assigned.
  const QList<TComboItem>& ItemList() const { return items_; }
  // The display part of the first line of the list whose value is the whole
  // value; the value itself when no line holds it (found tells which).
  static QString DisplayTextOf(const QList<TComboItem>& items, const QString& value, bool* found = nullptr);
  // What this combo shows for a stored value: the mapped display text with
  // MapList, else the value.
  QString DisplayTextOf(const QString& value) const;
  // What this combo stores for a shown text: the value of the line whose
  // display is the whole text with MapList, else the text.
  QString StoredValueOf(const QString& text) const;

  // --- the data-aware side -------------------------------------------------------
  void ShowFieldValue(const QVariant& value, const QString& text) override;
  QVariant EnteredValue() const override;
  bool UserModified() const override { return userModified_; }
  void SetDataReadOnly(bool readOnly) override;
  bool DataReadOnly() const { return readOnly_; }
  // The combo shows an empty field that the user has not touched.
  bool ShowsNull() const { return showsNull_; }

  void showPopup() override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void Rebind();
  void FillList();
  void ShowShownValue();
  int IndexOfStored(const QString& stored) const;
  void ConnectLineEdit();
  void UserChose(int index);
  void UserTyped();
  void TypingDone();
  QString ShownText(int index) const;

  QStringList lines_;
  QList<TComboItem> items_;
  bool mapList_ = false;
  TComboStyle style_ = csDropDown;
  QPointer<vantor::TDataSource> source_;
  QString dataField_;
  // The field as last shown: its stored text and its edit or display text.
  QString shownStored_;
  QString shownText_;
  bool showsNull_ = true;
  bool userModified_ = false;
  bool readOnly_ = false;
};

}  // namespace vantor
