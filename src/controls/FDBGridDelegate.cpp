// Cell painting of the data grid: band, column and rule colours, check
// images, money boxes and plain text; and the editors of its columns.
#include "controls/FDBGridDelegate.h"

#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include "controls/FDBGrid.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/EventGuard.h"

namespace vantor {

TFDBGridDelegate::TFDBGridDelegate(TFDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// Numeric variants convert directly. Other values are parsed from the shown text in the C locale.
// If that fails, commas and the current locale's group separator are removed and the text is
// parsed again, so "1,234.50" gives 1234.5. Text that still fails gives 0.
double TFDBGridDelegate::MoneyValue(const QVariant& value, const QString& text) {
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toDouble();
    default:
      break;
  }
  bool ok = false;
  QString t = text.trimmed();
  double v = QLocale::c().toDouble(t, &ok);
  if (ok) return v;
  t.remove(QLatin1Char(','));
  t.remove(QLocale().groupSeparator());
  v = QLocale::c().toDouble(t, &ok);
  return ok ? v : 0.0;
}

void TFDBGridDelegate::PaintCheck(QPainter* painter, const QRect& rect, bool checked) const {
  const QPixmap& image = checked ? grid_->CheckedImage() : grid_->UncheckedImage();
  // The image is centred in the cell, then shifted 2 px right and 1 px down.
  const int x = rect.left() + (rect.width() - image.width()) / 2 + 2;
  const int y = rect.top() + (rect.height() - image.height()) / 2 + 1;
  painter->drawPixmap(x, y, image);
}

void TFDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TFDBGridModel* model = grid_->GridModel();
  const int row = index.row();
  const int column = index.column();
  TField* field = model->FieldAt(column);
  if (!field) return;
  const QPalette& pal = grid_->palette();
  // Colours are layered in order: the row's band, then the column colour (except on the active
  // row), then the selection highlight over both.
  const bool active = row == model->ActiveModelRow();
  QColor background = ColorToQColor(grid_->RowColor(row), pal);
  QColor text = pal.color(QPalette::Active, QPalette::Text);
  QFont font = grid_->font();
  const int columnColor = grid_->ColumnColor(field->FieldName());
  if (columnColor != clNone && !active) background = ColorToQColor(columnColor, pal);
  if (grid_->IsSelectedRow(row)) {
    background = ColorToQColor(clHighlight, pal);
    text = ColorToQColor(clHighlightText, pal);
  }
  if (grid_->OnCalcCellColors) {
    if (TDataSet* ds = model->DataSet()) {
      // OnCalcCellColors runs last, inside a read scope placed on the painted record, so the
      // fields it reads belong to that row.
      TDataSet::TReadScope scope(ds, model->PositionOf(row));
      grid_->OnCalcCellColors(field, active, background, text, font);
    }
  }
  painter->fillRect(option.rect, background);

  QString checkedText;
  // When the checked text is empty, the value's Boolean decides. Otherwise the cell is checked
  // when its text equals that text. No text is drawn.
  if (grid_->IsCheckColumn(column, &checkedText)) {
    const QVariant v = model->CellValue(row, column);
    PaintCheck(painter, option.rect, checkedText.isEmpty() ? v.toBool() : v.toString() == checkedText);
    return;
  }
  painter->setPen(text);
  painter->setFont(font);
  TCurrencyStyle* money = grid_->CHNCurrencyFields();
  const QString shown = model->CellText(row, column);
  // The painted background is passed on so money cells can follow the band colour. DrawCurrency
  // sets its own font, so a font from OnCalcCellColors does not reach these cells.
  if (money->Enabled() && money->DecimalsOf(field->FieldName()) >= 0) {
    money->DrawCurrencyCell(painter, option.rect, field->FieldName(), MoneyValue(model->CellValue(row, column), shown),
                            background);
    return;
  }
  // Plain text follows the field's alignment, with 2 px padding on each side.
  const int a = field->Alignment();
  const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  painter->drawText(option.rect.adjusted(2, 0, -2, 0), int(h | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

QWidget* TFDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  // An owner's control is borrowed rather than made. Its first parent, geometry and hidden state
  // are recorded once, then it is reparented into the editor area and shown.
  if (QWidget* control = grid_->ColumnEditor(index.column())) {
    if (!borrowed_.contains(control))
      borrowed_.insert(control, {control->parentWidget(), control->geometry(), control->isHidden()});
    control->setParent(parent);
    control->show();
    return control;
  }
  return QStyledItemDelegate::createEditor(parent, option, index);
}

// Borrowed controls are never deleted. They are hidden and given back their recorded parent,
// geometry and visibility. Any other editor goes to the base class.
void TFDBGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  const auto it = borrowed_.find(editor);
  if (it == borrowed_.end()) {
    QStyledItemDelegate::destroyEditor(editor, index);
    return;
  }
  const TBorrowed home = it.value();
  borrowed_.erase(it);
  editor->hide();
  editor->setParent(home.Parent);
  editor->setGeometry(home.Geometry);
  editor->setVisible(!home.Hidden);
}

void TFDBGridDelegate::ReturnBorrowed() {
  // The keys are copied first because destroyEditor erases each entry as it returns the control.
  const QList<QWidget*> controls = borrowed_.keys();
  for (QWidget* control : controls) destroyEditor(control, QModelIndex());
}

void TFDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // A data-aware control already shows the current record, which is the
  // edited one: the grid's current row is the dataset's cursor.
  if (dynamic_cast<TDataAwareWidget*>(editor)) return;
  TField* field = grid_->GridModel()->FieldAt(index.column());
  if (auto* line = qobject_cast<QLineEdit*>(editor); line && field) {
    // The line edit shows the field's text, which is the current record's because the current row
    // follows the cursor.
    line->setText(field->Text());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TFDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* aware = dynamic_cast<TDataAwareWidget*>(editor)) {
    // A data-aware control writes through its binder only when the user changed it.
    if (aware->Binder() && aware->UserModified()) aware->Binder()->Commit(aware);
    return;
  }
  TField* field = grid_->GridModel()->FieldAt(index.column());
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!field || !line) return;
  // Taken first: putting the dataset into edit state refreshes the editors.
  const QString text = line->text();
  // Unchanged text writes nothing, so the dataset is not put into edit state.
  if (text == field->Text()) return;
  RunGuarded([&] {
    TDataSet* ds = field->DataSet();
    // Only a browsing dataset is put into edit. One already editing or inserting is written as it
    // stands.
    if (ds->State() == dsBrowse) ds->Edit();
    field->SetText(text);
  });
}

void TFDBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
  // The editor, borrowed or not, covers exactly the cell.
  editor->setGeometry(option.rect);
}

}  // namespace vantor
