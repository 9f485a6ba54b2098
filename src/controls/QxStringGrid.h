// TStringAlignGrid: a grid of plain texts with per-cell settings, used by
// the query form for its condition rows. Each cell may carry its own
// alignment, a pick list of "caption<TAB>code" lines (the cell shows the
// caption), an edit mask, or two states (a check box whose texts are the
// two values). The editor can stay shown on the current cell, and Enter in
// a cell can move on to the next one.
#pragma once

#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <functional>

namespace vantor {

class TStringAlignGrid : public QTableWidget {
  Q_OBJECT
  Q_PROPERTY(int ColCount READ columnCount WRITE setColumnCount)
  Q_PROPERTY(int RowCount READ rowCount WRITE setRowCount)
  Q_PROPERTY(bool AlwaysShowEditor READ AlwaysShowEditor WRITE SetAlwaysShowEditor)
  Q_PROPERTY(bool AutoEditNextCell READ AutoEditNextCell WRITE SetAutoEditNextCell)

public:
  explicit TStringAlignGrid(QWidget* parent = nullptr);
  ~TStringAlignGrid() override;

  // Cells are addressed column first, as the grid's users write them.
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);

  void SetCellAlignment(int col, int row, Qt::Alignment alignment);
  Qt::Alignment CellAlignment(int col, int row) const;

  // Lines "caption<TAB>code" (or plain texts); a cell's own list wins over
  // its column's. An empty list removes it.
  void SetColumnPickList(int col, const QStringList& lines);
  QStringList ColumnPickList(int col) const { return columnPick_.value(col); }
  void SetCellPickList(int col, int row, const QStringList& lines);
  QStringList PickListOf(int col, int row) const;
  static QString CaptionOfLine(const QString& line);

  void SetCellEditMask(int col, int row, const QString& editMask);
  QString CellEditMask(int col, int row) const { return masks_.value({col, row}); }

  // Two states: values "checked;unchecked" (e.g. "Y;N").
  void SetCellCheck(int col, int row, const QString& values);
  bool IsCheckCell(int col, int row) const { return checks_.contains({col, row}); }

  // Forgets every per-cell setting of the cell.
  void ResetCell(int col, int row);
  void DeleteRow(int row);
  void AppendRow();

  bool AlwaysShowEditor() const { return alwaysShowEditor_; }
  void SetAlwaysShowEditor(bool on) { alwaysShowEditor_ = on; }
  bool AutoEditNextCell() const { return autoEditNextCell_; }
  void SetAutoEditNextCell(bool on) { autoEditNextCell_ = on; }

  // Commits the open editor's text into its cell.
  void CommitEditor();
  // Moves to the cell and opens its editor when the editor is always shown.
  void SelectCell(int col, int row);

  // Called when a pick-list choice is made in a cell (the combo click).
  std::function<void(int col, int row)> OnComboClick;
  // Called before the current cell changes; false keeps it.
  std::function<bool(int col, int row)> OnLeaveCell;
  // Called first for every key; true when it handled the key.
  std::function<bool(int key, Qt::KeyboardModifiers modifiers)> OnGridKey;
  // Called after a cell became current.
  std::function<void(int col, int row)> OnEnterCell;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  class TDelegate;
  friend class TDelegate;
  using TCell = QPair<int, int>;
  void CellChanged(int row, int col, int prevRow, int prevCol);

  QHash<int, QStringList> columnPick_;
  QHash<TCell, QStringList> cellPick_;
  QHash<TCell, QString> masks_;
  QHash<TCell, QString> checks_;
  bool alwaysShowEditor_ = false;
  bool autoEditNextCell_ = false;
  bool moving_ = false;
};

}  // namespace vantor
