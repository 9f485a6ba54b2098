// The lookup window.
#include "workcenter/PickWinLookup.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// The glyph only mirrors marked_; marked_ is the state that decides what Answer returns.
const QString kMark = QStringLiteral("✔");

// Keeps the rows of the source model that hold the filter; column 0 is the
// mark column and takes no part.
class TLookupFilter : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetNeedle(const QString& needle) {
    needle_ = needle;
    // invalidateRowsFilter reruns filterAcceptsRow for every row when the needle changes.
    invalidateRowsFilter();
  }

protected:
  // The loop starts at column 1, so the mark glyph never makes a row match. Matching is a
  // case-insensitive substring test on the shown text.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (needle_.isEmpty()) return true;
    for (int c = 1; c < sourceModel()->columnCount(parent); ++c)
      if (sourceModel()
              ->index(row, c, parent)
              .data()
              .toString()
              .contains(needle_, Qt::CaseInsensitive))
        return true;
    return false;
  }

private:
  QString needle_;
};

}  // namespace

bool LookupRowMatches(const QVariantList& row, const QString& filter) {
  const QString needle = filter.trimmed();
  if (needle.isEmpty()) return true;
  // This test looks at every value of the row, including any beyond the captions. The window's own
  // filter sees only the shown columns.
  for (const QVariant& v : row)
    if (VarToStr(v).contains(needle, Qt::CaseInsensitive)) return true;
  return false;
}

TLookupWindow::TLookupWindow(const TPickWinText& text, const QString& title,
                             const QStringList& captions, int rowLimit, TRequery requery,
                             QWidget* parent)
    : QDialog(parent), text_(text), rowLimit_(rowLimit), requery_(std::move(requery)) {
  UsePickWinFont(this);
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(text_("筛选(&F)：", "&Filter:"), this);
  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(text_("输入任意栏位的内容筛选", "Type to filter on any column"));
  prompt->setBuddy(filter_);
  warning_ = new QLabel(this);
  warning_->setWordWrap(true);
  warning_->setStyleSheet(QStringLiteral("color: #9a4a00;"));
  warning_->hide();
  // The model has one column more than there are captions: column 0 holds the marks and has an
  // empty header.
  model_ = new QStandardItemModel(0, int(captions.size()) + 1, this);
  model_->setHorizontalHeaderLabels(QStringList{QString()} + captions);
  proxy_ = new TLookupFilter(this);
  proxy_->setSourceModel(model_);
  table_ = new QTableView(this);
  table_->setModel(proxy_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  // Row height is fixed from the font, so the page size in eventFilter can divide the viewport
  // height by it.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setTabKeyNavigation(false);
  status_ = new QLabel(this);
  auto* keys = KeysHint(text_("Enter 确定　Ctrl+空格 标记　Ctrl+A 全选　Esc 取消",
                                "Enter OK   Ctrl+Space mark   Ctrl+A mark all   Esc cancel"), this);
  layout->addWidget(prompt);
  layout->addWidget(filter_);
  layout->addWidget(warning_);
  layout->addWidget(table_, 1);
  AddStatusAndKeys(layout, status_, keys);
  // Filtering both widgets makes keys act the same whether focus is in the filter line or the
  // list.
  filter_->installEventFilter(this);
  table_->installEventFilter(this);
  connect(filter_, &QLineEdit::textChanged, this, &TLookupWindow::Filter);
  connect(table_, &QTableView::doubleClicked, this, [this] { Answer(); });
  resize(720, 440);
}

void TLookupWindow::SetRows(const QList<QVariantList>& rows, const QString& filter) {
  rows_ = rows;
  // queried_ is kept trimmed so Answer can compare it with the trimmed filter line. Marks reset
  // with every new set of rows.
  queried_ = filter.trimmed();
  marked_ = QList<bool>(rows.size(), false);
  model_->removeRows(0, model_->rowCount());
  for (const QVariantList& row : rows) {
    QList<QStandardItem*> items{new QStandardItem};
    for (int c = 1; c < model_->columnCount(); ++c) {
      // A row shorter than the captions shows empty cells, since value() gives an empty variant
      // past the end.
      auto* item = new QStandardItem(VarToStr(row.value(c - 1)));
      if (VarIsNumeric(row.value(c - 1))) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      items.append(item);
    }
    model_->appendRow(items);
  }
  // Column 0 is as wide as the glyph plus padding. The last column stretches, so the loop stops
  // before it.
  table_->setColumnWidth(0, table_->fontMetrics().horizontalAdvance(kMark) + 12);
  for (int c = 1; c < model_->columnCount() - 1; ++c)
    table_->resizeColumnToContents(c);
  {
    // The blocker stops textChanged from filtering once more. Filter is then called once,
    // explicitly.
    const QSignalBlocker block(filter_);
    filter_->setText(filter);
  }
  Filter(filter);
  filter_->selectAll();
  filter_->setFocus();
}

void TLookupWindow::Filter(const QString& text) {
  static_cast<TLookupFilter*>(proxy_)->SetNeedle(text.trimmed());
  // When the view has no current row, for example after the old one was filtered away, the first
  // shown row becomes current.
  if (proxy_->rowCount() > 0 && !table_->currentIndex().isValid()) MoveCurrent(0, true);
  UpdateStatus();
}

// With a limit of 500, exactly 500 rows count as cut. A limit of 0 or less means rows are never
// treated as cut.
bool TLookupWindow::Truncated() const { return rowLimit_ > 0 && rows_.size() >= rowLimit_; }
int TLookupWindow::ShownCount() const { return proxy_->rowCount(); }
int TLookupWindow::TotalCount() const { return int(rows_.size()); }
int TLookupWindow::CurrentRow() const {
  const QModelIndex i = table_->currentIndex();
  return i.isValid() ? i.row() : -1;
}
// value() gives false for a row index outside marked_.
bool TLookupWindow::IsMarked(int sourceRow) const { return marked_.value(sourceRow); }

QList<int> TLookupWindow::MarkedRows() const {
  QList<int> out;
  for (int i = 0; i < marked_.size(); ++i)
    if (marked_[i]) out.append(i);
  return out;
}

QString TLookupWindow::WarningText() const {
  return warning_->isHidden() ? QString() : warning_->text();
}

void TLookupWindow::UpdateStatus() {
  // Marks are counted over all rows, including ones the filter hides, for example "12 of 500 rows
  // shown, 3 marked".
  int marks = 0;
  for (bool m : marked_)
    marks += m ? 1 : 0;
  QString s = text_("显示 %1 / %2 行", "%1 of %2 rows shown").arg(ShownCount()).arg(TotalCount());
  if (marks > 0) s += text_("，已标记 %1 行", ", %1 marked").arg(marks);
  status_->setText(s);
  const bool cut = Truncated();
  warning_->setVisible(cut);
  if (cut)
    warning_->setText(
        text_("只显示前 %1 行。输入筛选内容后按 Enter，将按筛选内容向服务器重新查询。",
              "Only the top %1 rows are shown. Type a filter and press Enter to query the "
              "server again with it.")
            .arg(rowLimit_));
}

void TLookupWindow::MoveCurrent(int delta, bool absolute) {
  const int n = proxy_->rowCount();
  if (n == 0) return;
  const int from = CurrentRow();
  // A relative move with no current row starts from 0. The clamp keeps Down on the last row there.
  const int to = std::clamp(absolute ? delta : (from < 0 ? 0 : from + delta), 0, n - 1);
  // The index uses column 1, so the current cell is never the mark column.
  const QModelIndex i = proxy_->index(to, 1);
  table_->setCurrentIndex(i);
  table_->selectRow(to);
  table_->scrollTo(i);
}

void TLookupWindow::ToggleMark() {
  const int r = CurrentRow();
  if (r < 0) return;
  // CurrentRow is a row of the proxy; mapping it to the source gives the index into marked_ and
  // model_.
  const int source = proxy_->mapToSource(proxy_->index(r, 0)).row();
  marked_[source] = !marked_[source];
  model_->item(source, 0)->setText(marked_[source] ? kMark : QString());
  UpdateStatus();
}

void TLookupWindow::MarkAllShown() {
  // If every shown row is marked, all of them are unmarked; otherwise all are marked. Rows hidden
  // by the filter keep their marks. An empty list marks nothing.
  bool all = proxy_->rowCount() > 0;
  for (int r = 0; r < proxy_->rowCount() && all; ++r)
    all = marked_[proxy_->mapToSource(proxy_->index(r, 0)).row()];
  for (int r = 0; r < proxy_->rowCount(); ++r) {
    const int source = proxy_->mapToSource(proxy_->index(r, 0)).row();
    marked_[source] = !all;
    model_->item(source, 0)->setText(marked_[source] ? kMark : QString());
  }
  UpdateStatus();
}

void TLookupWindow::Answer() {
  const QString typed = filter_->text().trimmed();
  // The server is asked again only when the rows were cut, a requery exists, and the typed filter
  // differs from the last answered one. For example, with 500 of 500 rows for "" and "ab" typed,
  // Enter refetches for "ab". Another Enter then answers, because the two filters now match.
  if (Truncated() && requery_ && typed != queried_) {
    if (const std::optional<QList<QVariantList>> rows = requery_(typed)) SetRows(*rows, typed);
    return;
  }
  chosen_.clear();
  // Marked rows come in source order and include rows the current filter hides.
  for (int i : MarkedRows())
    chosen_.append(rows_[i]);
  if (chosen_.isEmpty()) {
    const int r = CurrentRow();
    if (r < 0) return;  // nothing shown: Enter has nothing to answer
    chosen_.append(rows_[proxy_->mapToSource(proxy_->index(r, 0)).row()]);
  }
  SetModalResult(this, mrOk);
  accept();
}

bool TLookupWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  // One page is the visible rows minus one, at least 1: a 400-pixel viewport with 26-pixel rows
  // gives 15 - 1 = 14.
  const int page = std::max(
      1, table_->viewport()->height() / table_->verticalHeader()->defaultSectionSize() - 1);
  switch (key->key()) {
  case Qt::Key_Up:
    MoveCurrent(-1);
    return true;
  case Qt::Key_Down:
    MoveCurrent(1);
    return true;
  case Qt::Key_PageUp:
    MoveCurrent(-page);
    return true;
  case Qt::Key_PageDown:
    MoveCurrent(page);
    return true;
  case Qt::Key_Home:
  case Qt::Key_End:
    // In the filter line, plain Home/End and Space edit the text. Their Ctrl forms act on the
    // list, and in the list the plain keys act too.
    if (!ctrl && watched == filter_) break;
    MoveCurrent(key->key() == Qt::Key_Home ? 0 : proxy_->rowCount() - 1, true);
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    Answer();
    return true;
  case Qt::Key_Space:
    if (!ctrl && watched == filter_) break;
    ToggleMark();
    return true;
  case Qt::Key_A:
    if (!ctrl) break;
    MarkAllShown();
    return true;
  default:
    break;
  }
  // Typing in the list goes to the filter line.
  if (watched == table_ && !key->text().isEmpty() && key->text().at(0).isPrint() && !ctrl) {
    filter_->setFocus();
    filter_->insert(key->text());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vantor
