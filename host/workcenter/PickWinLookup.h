// The lookup window: the rows of one catalogue lookup, fetched once and
// filtered here as the user types. Focus stays in the filter line, and the
// keys a clerk uses reach the list from there:
//
//   typing          filters (a row stays when any column contains the text)
//   Up/Down, PgUp/PgDn, Ctrl+Home/End   move the current row
//   Ctrl+Space (Space in the list)      marks or unmarks the current row
//   Ctrl+A          marks every row shown, or unmarks them when all are marked
//   Enter           answers the marked rows, else the current one; while the
//                   list was cut at the server's row limit and the filter is
//                   new, Enter asks the server again with the filter instead
//   Esc             cancels
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "workcenter/PickWinText.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace vantor {

// Whether a row holds the filter in one of its columns.
bool LookupRowMatches(const QVariantList& row, const QString& filter);

class TLookupWindow : public QDialog {
  Q_OBJECT

public:
  // Asks the server for the rows that contain the filter; nothing when the
  // user should stay where they are (the request failed and was reported).
  using TRequery = std::function<std::optional<QList<QVariantList>>(const QString& filter)>;

  TLookupWindow(const TPickWinText& text, const QString& title, const QStringList& captions,
                int rowLimit, TRequery requery, QWidget* parent = nullptr);

  // Shows these rows; filter pre-fills the filter line, selected so that
  // typing replaces it.
  void SetRows(const QList<QVariantList>& rows, const QString& filter);

  // What Enter chose: the marked rows in list order, else the current one.
  QList<QVariantList> Chosen() const { return chosen_; }

  int ShownCount() const;
  int TotalCount() const;
  bool Truncated() const;
  int CurrentRow() const;         // among the shown rows; -1 when none
  QList<int> MarkedRows() const;  // indexes into all rows
  QLineEdit* FilterEdit() const { return filter_; }
  QTableView* Table() const { return table_; }
  QString WarningText() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Filter(const QString& text);
  void MoveCurrent(int delta, bool absolute = false);
  void ToggleMark();
  void MarkAllShown();
  void Answer();
  void UpdateStatus();
  bool IsMarked(int sourceRow) const;

  TPickWinText text_;
  int rowLimit_;
  TRequery requery_;
  QList<QVariantList> rows_;
  QString queried_;  // the filter the server last answered for
  QList<QVariantList> chosen_;
  QLineEdit* filter_;
  QLabel* warning_;
  QLabel* status_;
  QTableView* table_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* proxy_;
  QList<bool> marked_;  // by row of rows_
};

}  // namespace vantor
