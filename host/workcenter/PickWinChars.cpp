// The character window.
#include "workcenter/PickWinChars.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/DialogHost.h"

namespace vantor {

namespace {

// Each page is 12 cells wide, and the row count rounds up. For example, 26 characters need
// (26+11)/12 = 3 rows, leaving 10 empty cells in the last row.
constexpr int kColumns = 12;

}  // namespace

// The list is built once, on the first call, and shared. Its order gives the page index that the
// constructor clamps and CurrentPage returns.
const QList<TCharacterPage>& CharacterPages() {
  static const QList<TCharacterPage> pages{
      {"单位", "Units", QString::fromUtf8("℃℉°′″㎜㎝㎞㎡㎥㎏㎎㏄㎖㎗㎘‰％Ωμ㎾㎐㎑㎒㏕㎳㎲")},
      {"符号", "Symbols", QString::fromUtf8("※§¶№™©®☆★○●◎◇◆□■△▲▽▼→←↑↓↔✓✕￥€£¢＄＠＃＆")},
      {"全角标点", "Full-width",
       QString::fromUtf8("，。、；：？！“”‘’（）【】《》〈〉「」『』〔〕—…·～￣＿／＼｜")},
      {"希腊字母", "Greek", QString::fromUtf8("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψω")},
      {"数学", "Maths", QString::fromUtf8("±×÷≈≠≡≤≥＜＞∞∑∏√∫∂∆∠⊥∥∈∩∪⊂⊃∵∴½⅓¼¾²³¹")},
      {"序号", "Numbering",
       QString::fromUtf8("①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮⑯⑰⑱⑲⑳⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽"
                         "ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩")},
  };
  return pages;
}

TCharacterWindow::TCharacterWindow(const TPickWinText& text, int page, bool several,
                                   QWidget* parent)
    : QDialog(parent), text_(text), several_(several) {
  UsePickWinFont(this);
  setWindowTitle(text_("特殊字符", "Special characters"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  QFont big = font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  for (const TCharacterPage& p : CharacterPages()) {
    const auto count = int(p.Characters.size());
    auto* grid = new QTableWidget((count + kColumns - 1) / kColumns, kColumns, tabs_);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setFont(big);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->horizontalHeader()->setDefaultSectionSize(36);
    grid->verticalHeader()->setDefaultSectionSize(36);
    for (int i = 0; i < count; ++i) {
      // mid(i, 1) puts one UTF-16 unit in each cell, filling the grid row by row: i = 13 lands in
      // row 1, column 1.
      auto* item = new QTableWidgetItem(p.Characters.mid(i, 1));
      item->setTextAlignment(Qt::AlignCenter);
      grid->setItem(i / kColumns, i % kColumns, item);
    }
    // The filler cells have no flags, so they cannot be selected or edited. If one is current,
    // CurrentCharacter is empty and Answer does nothing.
    for (int i = count; i < grid->rowCount() * kColumns; ++i) {
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::NoItemFlags);
      grid->setItem(i / kColumns, i % kColumns, item);
    }
    // Each grid starts on its first cell, so switching to any page shows a current character.
    grid->setCurrentCell(0, 0);
    // Keys reach this window before the grid's own navigation, which lets Space, Enter and
    // Ctrl+PgUp/PgDn act on the window.
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::currentCellChanged, this, &TCharacterWindow::ShowCurrent);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] {
      if (several_)
        Gather();
      else
        Answer();
    });
    tabs_->addTab(grid, text_(p.Chinese, p.English));
  }
  current_ = new QLabel(this);
  gathered_ = new QLineEdit(this);
  gathered_->setReadOnly(true);
  // The gathered line never takes focus, so keys stay in the grid. It is shown only when gathering
  // is allowed.
  gathered_->setFocusPolicy(Qt::NoFocus);
  gathered_->setPlaceholderText(text_("空格 把字符加入这里", "Space adds the character here"));
  gathered_->setVisible(several_);
  auto* keys = KeysHint(
      several_ ? text_("方向键 移动　Ctrl+PgUp/PgDn 换页　空格 加入　Enter 确定　Esc 取消",
                       "Arrows move  Ctrl+PgUp/PgDn page  Space add  Enter OK  Esc cancel")
               : text_("方向键 移动　Ctrl+PgUp/PgDn 换页　Enter 确定　Esc 取消",
                       "Arrows move  Ctrl+PgUp/PgDn page  Enter OK  Esc cancel"), this);
  layout->addWidget(tabs_, 1);
  layout->addWidget(current_);
  layout->addWidget(gathered_);
  layout->addWidget(keys);
  // Connecting before setCurrentIndex means opening on a later page focuses that page's grid. Page
  // 0 emits no change, which is why focus and the label are also set just below.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    Grid()->setFocus();
    ShowCurrent();
  });
  // The page is clamped to the page list: -1 opens the first page and 99 the last.
  tabs_->setCurrentIndex(std::clamp(page, 0, int(CharacterPages().size()) - 1));
  Grid()->setFocus();
  ShowCurrent();
  resize(kColumns * 36 + 60, 360);
}

// The cast holds because every tab added above is a QTableWidget.
QTableWidget* TCharacterWindow::Grid() const {
  return static_cast<QTableWidget*>(tabs_->currentWidget());
}

int TCharacterWindow::CurrentPage() const { return tabs_->currentIndex(); }
QString TCharacterWindow::Gathered() const { return gathered_->text(); }

QString TCharacterWindow::CurrentCharacter() const {
  const QTableWidgetItem* item = Grid()->currentItem();
  return item ? item->text() : QString();
}

// The label shows the character and its code as at least four upper-case hex digits, for example
// "A   U+0041".
void TCharacterWindow::ShowCurrent() {
  const QString c = CurrentCharacter();
  current_->setText(c.isEmpty() ? QString()
                                : QStringLiteral("%1   U+%2")
                                      .arg(c)
                                      .arg(c.at(0).unicode(), 4, 16, QLatin1Char('0'))
                                      .toUpper());
}

void TCharacterWindow::Gather() { gathered_->setText(gathered_->text() + CurrentCharacter()); }

void TCharacterWindow::Answer() {
  // With gathering on and something gathered, the gathered text wins; otherwise the current
  // character does. An empty pick, from a filler cell, leaves the window open.
  picked_ = several_ && !Gathered().isEmpty() ? Gathered() : CurrentCharacter();
  if (picked_.isEmpty()) return;
  SetModalResult(this, mrOk);
  accept();
}

bool TCharacterWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Plain PgUp/PgDn go on to the grid. With Ctrl the page wraps: from page 0, PgUp gives (0 -
      // 1 + count) % count, the last page.
      if (!ctrl) break;
      tabs_->setCurrentIndex(
          (CurrentPage() + (key->key() == Qt::Key_PageDown ? 1 : -1) + tabs_->count()) %
          tabs_->count());
      return true;
    case Qt::Key_Space:
      // Without gathering, Space answers at once, just like Enter.
      if (several_)
        Gather();
      else
        Answer();
      return true;
    case Qt::Key_Backspace:
      // Backspace works in either mode. An empty line chops 0 characters, so it stays empty.
      gathered_->setText(gathered_->text().chopped(gathered_->text().isEmpty() ? 0 : 1));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Answer();
      return true;
    default:
      break;
    }
  }
  // Arrows and all other keys fall through to the grid's own handling.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vantor
