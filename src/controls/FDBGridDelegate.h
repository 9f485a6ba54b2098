// The cell painter and editor factory of TFDBGrid. Painting reads cells
// from the grid's model (cached by row) and never moves the dataset; a
// column whose dataset names an edit control borrows that control of the
// form for the time of the edit and gives it back afterwards.
#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

namespace vantor {

class TFDBGrid;

class TFDBGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TFDBGridDelegate(TFDBGrid* grid);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Gives every borrowed control back to where it came from.
  void ReturnBorrowed();

  // The number a money cell draws: the field's value when it is numeric,
  // else its text read as a number (grouping separators allowed), else 0.
  static double MoneyValue(const QVariant& value, const QString& text);

private:
  // Where a borrowed control lived before the grid took it.
  struct TBorrowed {
    QPointer<QWidget> Parent;
    QRect Geometry;
    bool Hidden = true;
  };
  void PaintCheck(QPainter* painter, const QRect& rect, bool checked) const;

  TFDBGrid* grid_;
  mutable QHash<QWidget*, TBorrowed> borrowed_;
};

}  // namespace vantor
