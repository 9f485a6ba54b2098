// The list keeps every row in the table and hides those the filter leaves
// out, so filtering never asks the server again.
#include "cvpkg/QxLookupList.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"

namespace vantor {

// rows_ keeps the raw values that Chosen returns, while the cells show DBText conversions. A blank
// title falls back to the owner's caption, and a missing caption falls back to the column name.
// The final Filter call sets the status line and the current row.
TQxLookupList::TQxLookupList(const TF2WinAnswer& answer, const TInteraParam& param, QWidget* parent)
    : QDialog(parent), rows_(answer.Rows) {
  setObjectName(QStringLiteral("QxLookupList"));
  const QString title = answer.Title.trimmed().isEmpty() ? param.Caption : answer.Title;
  setWindowTitle(param.ProgramText(title));
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("edFilter"));
  table_ = new QTableWidget(int(rows_.size()), int(answer.Columns.size()), this);
  table_->setObjectName(QStringLiteral("gdList"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  QStringList headers;
  for (int c = 0; c < answer.Columns.size(); ++c)
    headers.append(param.ProgramText(answer.Captions.value(c, answer.Columns[c])));
  table_->setHorizontalHeaderLabels(headers);
  for (int r = 0; r < rows_.size(); ++r)
    for (int c = 0; c < answer.Columns.size(); ++c)
      table_->setItem(r, c, new QTableWidgetItem(param.DBText(rows_[r].value(c))));
  table_->resizeColumnsToContents();
  status_ = new QLabel(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(table_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  resize(560, 360);
  connect(filter_, &QLineEdit::textChanged, this, &TQxLookupList::Filter);
  connect(filter_, &QLineEdit::returnPressed, this, &TQxLookupList::Answer);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { Answer(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &TQxLookupList::Answer);
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(this, mrCancel); });
  Filter(QString());
}

void TQxLookupList::SetFilter(const QString& text) {
  filter_->setText(text);
  // The whole text is selected, so the first key the user types replaces the text taken from the
  // combo.
  filter_->selectAll();
  Filter(text);
}

// A row stays shown when any cell's displayed text contains the trimmed text, ignoring case. Blank
// text shows every row. The selection is cleared and the first shown row becomes current without
// being selected. The status reads shown over total, for example "3 / 40".
void TQxLookupList::Filter(const QString& text) {
  const QString needle = text.trimmed();
  int firstShown = -1;
  for (int r = 0; r < table_->rowCount(); ++r) {
    bool hit = needle.isEmpty();
    for (int c = 0; !hit && c < table_->columnCount(); ++c)
      hit = table_->item(r, c)->text().contains(needle, Qt::CaseInsensitive);
    table_->setRowHidden(r, !hit);
    if (hit && firstShown < 0) firstShown = r;
  }
  table_->clearSelection();
  if (firstShown >= 0) table_->setCurrentCell(firstShown, 0, QItemSelectionModel::NoUpdate);
  status_->setText(QStringLiteral("%1 / %2").arg(ShownCount()).arg(rows_.size()));
}

int TQxLookupList::ShownCount() const {
  int n = 0;
  for (int r = 0; r < table_->rowCount(); ++r)
    if (!table_->isRowHidden(r)) ++n;
  return n;
}

void TQxLookupList::ChooseRows(const QList<int>& rows) {
  table_->clearSelection();
  // Indexes out of range and hidden rows are skipped. Each index selects its whole row.
  for (int r : rows)
    if (r >= 0 && r < table_->rowCount() && !table_->isRowHidden(r))
      table_->selectionModel()->select(table_->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Selected visible rows are returned in table order. With none selected, the current row counts as
// chosen when it is visible, so Enter right after filtering takes the first match.
QList<QVariantList> TQxLookupList::Chosen() const {
  QList<QVariantList> out;
  for (int r = 0; r < table_->rowCount(); ++r)
    if (!table_->isRowHidden(r) && table_->selectionModel()->isRowSelected(r, QModelIndex()))
      out.append(rows_[r]);
  const int current = table_->currentRow();
  if (out.isEmpty() && current >= 0 && !table_->isRowHidden(current)) out.append(rows_[current]);
  return out;
}

void TQxLookupList::Answer() {
  // Enter on an empty list answers nothing rather than closing as if chosen.
  if (Chosen().isEmpty()) return;
  SetModalResult(this, mrOk);
}

}  // namespace vantor
