// The phrase picker.
#include "workcenter/PickWinPhrase.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/DialogHost.h"

namespace vantor {

// Builds a two-column list with one row per phrase, in the order given, then applies the starting
// filter. Both the field and the list route their keys through eventFilter, so the arrow keys and
// Enter work whichever of them has focus.
TPhrasePicker::TPhrasePicker(const TPickWinText& text, const QList<TPhrase>& phrases,
                             const QString& start, QWidget* parent)
    : QDialog(parent), text_(text) {
  UsePickWinFont(this);
  setWindowTitle(text_("常用语", "Common phrases"));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(text_("筛选(&F)：", "&Filter:"), this);
  filter_ = new QLineEdit(this);
  prompt->setBuddy(filter_);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({text_("常用语", "Phrase"), text_("范围", "Scope")});
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  // Each item is parented to the tree. Column 0 holds the phrase that Answer returns, and column 1
  // shows the scope in the login's language.
  for (const TPhrase& p : phrases)
    new QTreeWidgetItem(list_, {p.Text, p.Own ? text_("个人", "Mine") : text_("公用", "Shared")});
  status_ = new QLabel(this);
  layout->addWidget(prompt);
  layout->addWidget(filter_);
  layout->addWidget(list_, 1);
  auto* keys = KeysHint(
      text_("↑↓ 选择　Enter 确定　Esc 取消", "Up/Down choose   Enter OK   Esc cancel"), this);
  AddStatusAndKeys(layout, status_, keys);
  filter_->installEventFilter(this);
  list_->installEventFilter(this);
  connect(filter_, &QLineEdit::textChanged, this, &TPhrasePicker::Filter);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Answer(); });
  // The field's text starts the filter when some phrase holds it; otherwise
  // an empty list would greet the user.
  const bool known = std::any_of(phrases.begin(), phrases.end(), [&](const TPhrase& p) {
    return p.Text.contains(start.trimmed(), Qt::CaseInsensitive);
  });
  filter_->setText(known ? start.trimmed() : QString());
  // Filter is called directly because setText emits no textChanged when an empty field stays
  // empty, and the first visible row must still become current and the status line must still be
  // set.
  Filter(filter_->text());
  // Selecting the seeded text lets the first key the user types replace it.
  filter_->selectAll();
  filter_->setFocus();
  resize(420, 360);
}

int TPhrasePicker::ShownCount() const {
  int n = 0;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    n += list_->topLevelItem(i)->isHidden() ? 0 : 1;
  return n;
}

// Gives an empty string when no row is current or when the current row is hidden, and Answer
// relies on that to ignore Enter.
QString TPhrasePicker::CurrentText() const {
  const QTreeWidgetItem* item = list_->currentItem();
  return item && !item->isHidden() ? item->text(0) : QString();
}

// Hides each row whose phrase lacks the trimmed needle, ignoring case; an empty needle matches
// every row. The current row is kept while it stays visible; otherwise the first visible row
// becomes current, or none when nothing matches. For example, when 3 of 12 phrases contain "ok",
// the status reads "3 of 12 shown".
void TPhrasePicker::Filter(const QString& needle) {
  QTreeWidgetItem* first = nullptr;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setHidden(!item->text(0).contains(needle.trimmed(), Qt::CaseInsensitive));
    if (!item->isHidden() && !first) first = item;
  }
  if (!list_->currentItem() || list_->currentItem()->isHidden()) list_->setCurrentItem(first);
  status_->setText(
      text_("显示 %1 / %2 条", "%1 of %2 shown").arg(ShownCount()).arg(list_->topLevelItemCount()));
}

// Steps through visible rows only and stops at the ends instead of wrapping: with 5 rows shown and
// the current one at index 3, Move(10) clamps to 4 and Move(-10) to 0. When no visible row is
// current, at is -1 and any move lands on the first shown row.
void TPhrasePicker::Move(int delta) {
  QList<QTreeWidgetItem*> shown;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (!list_->topLevelItem(i)->isHidden()) shown.append(list_->topLevelItem(i));
  if (shown.isEmpty()) return;
  const int at = int(shown.indexOf(list_->currentItem()));
  list_->setCurrentItem(shown[std::clamp(at < 0 ? 0 : at + delta, 0, int(shown.size()) - 1)]);
}

// With no visible current row, Picked stays empty and the dialog stays open; otherwise the result
// is recorded for the dialog host before accept closes the window.
void TPhrasePicker::Answer() {
  if (CurrentText().isEmpty()) return;
  picked_ = CurrentText();
  SetModalResult(this, mrOk);
  accept();
}

// Navigation keys and Enter are consumed here, so neither the line edit nor the tree acts on them
// itself; every other key goes on to the base class.
bool TPhrasePicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
      Move(-1);
      return true;
    case Qt::Key_Down:
      Move(1);
      return true;
    case Qt::Key_PageUp:
      Move(-10);
      return true;
    case Qt::Key_PageDown:
      Move(10);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Answer();
      return true;
    default:
      break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vantor
