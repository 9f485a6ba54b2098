// The list the lookup combo opens: the rows of one lookup under their
// captions, narrowed as the user types into the filter line (a row stays
// when any of its columns holds the text). Several rows may be chosen;
// Enter or a double click answers the chosen rows, or the current one when
// none is chosen. Texts are shown through the owner's conversions; the rows
// answered are the server's values, unconverted.
#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

#include "cvpkg/F2WinReader.h"
#include "cvpkg/InteraParam.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace vantor {

class TQxLookupList : public QDialog {
  Q_OBJECT
public:
  TQxLookupList(const TF2WinAnswer& answer, const TInteraParam& param, QWidget* parent = nullptr);

  void SetFilter(const QString& text);
  // Chooses these rows (indexes into all rows) as a user's selection would.
  void ChooseRows(const QList<int>& rows);
  // The chosen rows in list order, else the current row; nothing when no row shows.
  QList<QVariantList> Chosen() const;

  int ShownCount() const;
  QLineEdit* FilterEdit() const { return filter_; }
  QTableWidget* Table() const { return table_; }

private:
  void Filter(const QString& text);
  void Answer();

  QList<QVariantList> rows_;
  QLineEdit* filter_;
  QTableWidget* table_;
  QLabel* status_;
};

}  // namespace vantor
