// The selection panel and its parts.
#include "controls/SelectPnl.h"

#include "platform/db/EditMask.h"
#include "platform/ui/EventGuard.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QResizeEvent>
#include <algorithm>

namespace vantor {

namespace {

// Pixel heights LayOut and LayOutRange build on: a page starts below the caption line, and below
// the check box too in the user-choice style.
constexpr int kCaptionHeight = 16;  // the group box's caption line
constexpr int kCheckBoxHeight = 19;
constexpr int kEditHeight = 24;
// The side of the list page's square buttons; LayOutList places them one pixel apart.
constexpr int kSmallButton = 23;

// An empty list gives an empty caption.
QString FirstLine(const QStringList& lines) { return lines.value(0); }

// A null widget counts as outside; the container itself counts as inside.
bool Inside(const QWidget* widget, const QWidget* container) {
  return widget && (widget == container || container->isAncestorOf(widget));
}

}  // namespace

// --- TYenMaskEdit ----------------------------------------------------------------------------

TYenMaskEdit::TYenMaskEdit(QWidget* parent) : QLineEdit(parent) {}

// The raw mask is kept for Text and EmptyText; an empty mask removes Qt's input mask.
void TYenMaskEdit::SetEditMask(const QString& mask) {
  mask_ = mask;
  setInputMask(mask.isEmpty() ? QString() : TEditMask::Compiled(mask)->QtInputMask());
}

// Qt's text() drops empty positions and so shifts what follows them; the
// comparison needs every position in place.
QString TYenMaskEdit::Text() const {
  if (mask_.isEmpty())
    return text();
  QString shown = displayText();
  // Each blank position reads as a space, so an unfilled position reads the same whatever blank
  // character the mask declares.
  const QChar blank = TEditMask::Compiled(mask_)->BlankChar();
  if (blank != QLatin1Char(' '))
    shown.replace(blank, QLatin1Char(' '));
  return shown;
}

QString TYenMaskEdit::EmptyText() const {
  if (mask_.isEmpty())
    return QString();
  // A fresh line edit with the same input mask and no text shows exactly what this edit shows when
  // empty; with blanks turned into spaces as in Text, SkipsEmpty can compare the two texts
  // directly.
  QLineEdit probe;
  probe.setInputMask(inputMask());
  QString shown = probe.displayText();
  const QChar blank = TEditMask::Compiled(mask_)->BlankChar();
  if (blank != QLatin1Char(' '))
    shown.replace(blank, QLatin1Char(' '));
  return shown;
}

// --- TYenListView ----------------------------------------------------------------------------

TYenListView::TYenListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Built-in sorting stays off; rows are ordered only by SortBy.
  setSortingEnabled(false);
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("Data")});
  setHeaderHidden(true);
  // The header is hidden yet keeps clicks, which reach ColumnClick.
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, Guarded([this](int column) { ColumnClick(column); }));
}

QStringList TYenListView::RowTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int c = 0; c < item->columnCount(); ++c)
    texts << item->text(c);
  return texts;
}

// One line per row, its columns joined by tabs; SetItems splits such lines back.
QStringList TYenListView::Items() const {
  QStringList lines;
  for (int i = 0; i < topLevelItemCount(); ++i)
    lines << RowTexts(topLevelItem(i)).join(QLatin1Char('\t'));
  return lines;
}

// The column count grows to the widest line and never shrinks here; shorter lines leave their
// later columns empty.
void TYenListView::SetItems(const QStringList& lines) {
  clear();
  for (const QString& line : lines) {
    const QStringList texts = line.split(QLatin1Char('\t'));
    if (texts.size() > columnCount())
      setColumnCount(int(texts.size()));
    addTopLevelItem(new QTreeWidgetItem(texts));
  }
}

QStringList TYenListView::ColumnCaptions() const {
  QStringList captions;
  for (int c = 0; c < columnCount(); ++c)
    captions << headerItem()->text(c);
  return captions;
}

// The column count grows so each caption has a column of its own.
void TYenListView::SetColumnCaptions(const QStringList& captions) {
  if (captions.size() > columnCount())
    setColumnCount(int(captions.size()));
  setHeaderLabels(captions);
}

// Case-insensitive; equal cells are decided by column 1 when sorting by column 0, otherwise by
// column 0. Rows "b<TAB>2" and "B<TAB>1" tie on column 0 and "1" puts the second first. A missing
// cell compares as an empty text.
int TYenListView::CompareRows(const QStringList& a, const QStringList& b, int column) {
  auto cell = [](const QStringList& row, int c) { return row.value(c); };
  int order = cell(a, column).compare(cell(b, column), Qt::CaseInsensitive);
  if (order == 0) {
    const int tie = column == 0 ? 1 : 0;
    order = cell(a, tie).compare(cell(b, tie), Qt::CaseInsensitive);
  }
  return order;
}

// A click on the sorted column flips the direction; another column starts ascending.
void TYenListView::ColumnClick(int column) { SortBy(column, column == sortColumn_ ? !descending_ : false); }

void TYenListView::SortBy(int column, bool descending) {
  descending_ = descending;
  sortColumn_ = column;
  QList<QTreeWidgetItem*> rows;
  // All rows are taken out, sorted stably and put back, so rows that compare equal keep their
  // order.
  while (topLevelItemCount() > 0)
    rows << takeTopLevelItem(0);
  std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    const int order = CompareRows(RowTexts(a), RowTexts(b), column);
    return descending_ ? order > 0 : order < 0;
  });
  addTopLevelItems(rows);
}

// --- reading dates ---------------------------------------------------------------------------

bool ReadPanelDate(const QString& text, TSelectPanel::TDateType type, const QString& sign, QDate* date) {
  using P = TSelectPanel;
  // Widths of the year, month and day parts in the order of the layout.
  struct TLayout {
    // First, Second and Third are the widths of the three parts in text order, used only when
    // there is no separator.
    int Year, First, Second, Third;  // Year: index of the year part
    int YearDigits;
  };
  TLayout layout;
  switch (type) {
    // Without a separator a year-first text is cut 4, 2, 2 characters and must be exactly 8 long.
    case P::dt_YYYYMMDD: layout = {0, 4, 2, 2, 4}; break;
    case P::dt_MMDDYYYY: layout = {2, 2, 2, 4, 4}; break;
    case P::dt_DDMMYYYY: layout = {2, 2, 2, 4, 4}; break;
    case P::dt_YYMMDD: layout = {0, 2, 2, 2, 2}; break;
    case P::dt_YYYMMDD: layout = {0, 3, 2, 2, 3}; break;
    default: return false;
  }
  const QString t = text.trimmed();
  QStringList parts;
  if (!sign.isEmpty()) {
    // With a separator the text must split into exactly three parts, whatever their widths.
    parts = t.split(sign);
  } else {
    const int widths[] = {layout.First, layout.Second, layout.Third};
    int at = 0;
    for (int w : widths) {
      parts << t.mid(at, w);
      at += w;
    }
    // Leftover or missing characters fail: 7 characters against 4+2+2 are rejected.
    if (at != t.size())
      return false;
  }
  if (parts.size() != 3)
    return false;
  int n[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    // Every part must read as an integer after trimming its own spaces.
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok)
      return false;
  }
  int year = n[layout.Year], month, day;
  // Both year-last types put the year in part 2 and differ only in the order of month and day;
  // year-first types read month from part 1 and day from part 2.
  if (type == P::dt_MMDDYYYY) { month = n[0]; day = n[1]; }
  else if (type == P::dt_DDMMYYYY) { day = n[0]; month = n[1]; }
  else { month = n[1]; day = n[2]; }
  // Two-digit years below 50 fall in the 2000s, the rest in the 1900s: 49 gives 2049, 50 gives
  // 1950.
  if (layout.YearDigits == 2)
    year += year < 50 ? 2000 : 1900;
  else if (layout.YearDigits == 3)
    year += 1911;  // years counted from 1912 as the first
  // A month of 13 or a day past the month's end is rejected; *date is written only on success.
  const QDate d(year, month, day);
  if (!d.isValid())
    return false;
  *date = d;
  return true;
}

// --- TSelectPanel ----------------------------------------------------------------------------

TSelectPanel::TSelectPanel(QWidget* parent) : QGroupBox(parent) {
  // Default captions and nine hints, the hints in the order ApplyHints hands them out.
  hintWord_ = QStringLiteral("区间选择");
  beginWords_ = {QStringLiteral("起"), QStringLiteral("起")};
  finalWords_ = {QStringLiteral("止"), QStringLiteral("止")};
  childHints_ = {QStringLiteral("用户自定输入方式"),   QStringLiteral("区间选择-起始信息"),
                 QStringLiteral("区间选择-起始信息开窗"), QStringLiteral("区间选择-截止信息"),
                 QStringLiteral("区间选择-截止信息开窗"), QStringLiteral("多选-己选择的信息"),
                 QStringLiteral("多选-信息开窗"),       QStringLiteral("多选-删除一笔信息"),
                 QStringLiteral("多选-删除己选信息")};
  checkBox_ = new TYenCheckBox(this);
  checkBox_->SetCaption(hintWord_);
  checkBox_->SetChecked(userChoice_);
  // The check box's clicks reach the panel only through CheckBoxClicked.
  checkBox_->OnClick.Set([this](QObject*) { CheckBoxClicked(); });
  BuildRangePage();
  BuildListPage();
  ApplyHints();
  resize(353, 45);
  // Focus changes anywhere in the application are watched so that leaving the panel can run
  // DoExit.
  connect(qApp, &QApplication::focusChanged, this,
          Guarded([this](QWidget* old, QWidget* now) { FocusChanged(old, now); }));
  // Laid out last, once both pages and the size exist.
  LayOut(style_);
}

// The children outlive this level of the panel: a focused edit or a selected
// row that goes with them must not call back into a panel half destroyed.
TSelectPanel::~TSelectPanel() {
  disconnect(qApp, nullptr, this, nullptr);
  list_->selectionModel()->disconnect(this);
}

void TSelectPanel::BuildRangePage() {
  rangePage_ = new QWidget(this);
  // Each label shows only the first line of its words list.
  beginLabel_ = new QLabel(FirstLine(beginWords_), rangePage_);
  finalLabel_ = new QLabel(FirstLine(finalWords_), rangePage_);
  startEdit_ = new TYenMaskEdit(rangePage_);
  endEdit_ = new TYenMaskEdit(rangePage_);
  startButton_ = new TF2Button(rangePage_);
  endButton_ = new TF2Button(rangePage_);
  // The buttons stay unbound: the panel places them and asks for the lookup
  // itself, so that its owner also hears which control asked.
  for (TYenMaskEdit* edit : {startEdit_, endEdit_})
    edit->resize(edit->width(), kEditHeight);
}

void TSelectPanel::BuildListPage() {
  listPage_ = new QWidget(this);
  listButton_ = new TF2Button(listPage_);
  deleteButton_ = new TGSpeedButton(listPage_);
  deleteButton_->SetFlat(true);
  deleteButton_->SetGlyphIndex(47);
  clearButton_ = new TGSpeedButton(listPage_);
  clearButton_->SetFlat(true);
  clearButton_->SetGlyphIndex(4);
  clearButton_->SetNumGlyphs(2);
  for (QWidget* b : {static_cast<QWidget*>(listButton_), static_cast<QWidget*>(deleteButton_),
                     static_cast<QWidget*>(clearButton_)})
    b->resize(kSmallButton, kSmallButton);
  list_ = new TYenListView(listPage_);
  // The list's selection is reported to the owner through SelectionChanged.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          Guarded([this](const QItemSelection& on, const QItemSelection& off) { SelectionChanged(on, off); }));
  deleteButton_->OnClick.Set([this](QObject*) { DeleteSelected(); });
  clearButton_->OnClick.Set([this](QObject*) { ClearList(); });
  // The lookup buttons' requests go through the panel, which also tells its
  // owner which control asked.
  for (auto [button, control] : {std::pair<TF2Button*, QWidget*>{startButton_, startEdit_},
                                 std::pair<TF2Button*, QWidget*>{endButton_, endEdit_},
                                 std::pair<TF2Button*, QWidget*>{listButton_, list_}})
    button->OnClick.Set([this, control](QObject*) { OpenWin(control); });
}

// Rows that are being removed leave the selection too; only rows still in
// the list are reported.
void TSelectPanel::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (!OnItemSelect.Assigned())
    return;
  // Deselections are reported before selections, and only the column 0 index counts, so each row
  // is reported once even with several columns.
  for (auto [range, state] : {std::pair{deselected, false}, std::pair{selected, true}})
    for (const QModelIndex& index : range.indexes())
      if (index.column() == 0)
        if (QTreeWidgetItem* item = list_->topLevelItem(index.row()))
          OnItemSelect(this, item, state);
}

// The request goes first, then OnOpenWinClick names the asking control: the start edit, the end
// edit or the list.
void TSelectPanel::OpenWin(QWidget* control) {
  RequestLookup(control);
  OnOpenWinClick(this, control);
}

void TSelectPanel::ApplyHints() {
  // This order matches childHints_; a missing hint leaves an empty tooltip.
  QWidget* targets[] = {checkBox_, startEdit_, startButton_, endEdit_,    endButton_,
                        list_,     listButton_, deleteButton_, clearButton_};
  for (int i = 0; i < 9; ++i)
    targets[i]->setToolTip(childHints_.value(i));
}

// Setting the current style again does nothing.
void TSelectPanel::SetStyle(TSelectStyle style) {
  if (style == style_)
    return;
  bool allow = true;
  // The handler sees the current and the wanted style and can refuse the change by clearing allow.
  OnStyleChanging(this, style_, allow, style);
  if (!allow)
    return;
  // Laid out with the new style before OnStyleChange; style_ is stored only after it, so the
  // handler still reads the old value there.
  LayOut(style);
  OnStyleChange(this, style_, style);
  style_ = style;
}

void TSelectPanel::SetUserChoice(bool range) {
  userChoice_ = range;
  checkBox_->SetChecked(range);
  LayOut(style_);
}

void TSelectPanel::CheckBoxClicked() {
  // The check box decides between range and list only in the user-choice style.
  if (style_ != sp_UserChoice)
    return;
  userChoice_ = checkBox_->Checked();
  LayOut(style_);
  OnTypeClick(this);
}

void TSelectPanel::LayOut(TSelectStyle style) {
  const bool choice = style == sp_UserChoice;
  checkBox_->setVisible(choice);
  checkBox_->move(16, kCaptionHeight);
  // The range page is shown for sp_Range, or in user choice with the box ticked; every other case
  // shows the list page.
  const bool range = style == sp_Range || (choice && checkBox_->Checked());
  const int top = kCaptionHeight + (choice ? kCheckBoxHeight : 0);
  // Both pages share one rectangle, kept non-negative for a small panel. At the default 353x45 in
  // user choice, top is 35 and the page is 349 wide and 8 high.
  const QRect page(2, top, qMax(0, width() - 4), qMax(0, height() - top - 2));
  rangePage_->setGeometry(page);
  listPage_->setGeometry(page);
  rangePage_->setVisible(range);
  listPage_->setVisible(!range);
  // Both pages are laid out even when hidden, so switching pages shows them already in place.
  LayOutRange();
  LayOutList();
}

// Each edit takes what its label and its lookup button leave of its half
// (of its row, with UseVertical).
void TSelectPanel::LayOutRange() {
  const int w = rangePage_->width();
  // Room for the lookup button, 26 pixels, only when lookups are allowed.
  const int button = canOpenWin_ ? kEditHeight + 2 : 0;
  struct TRow {
    QLabel* Label;
    TYenMaskEdit* Edit;
    TF2Button* Button;
  };
  const TRow rows[] = {{beginLabel_, startEdit_, startButton_}, {finalLabel_, endEdit_, endButton_}};
  for (int i = 0; i < 2; ++i) {
    // Side by side, each row takes half the page; stacked, rows are 28 apart. On a 349 pixel page
    // the rows start at 4 and 178, each 166 wide.
    const int x0 = useVertical_ ? 4 : 4 + i * (w / 2);
    const int span = useVertical_ ? w - 8 : w / 2 - 8;
    const int y = useVertical_ ? i * (kEditHeight + 4) : 0;
    rows[i].Label->adjustSize();
    // The label is centred on the edit's height.
    rows[i].Label->move(x0, y + (kEditHeight - rows[i].Label->height()) / 2);
    const int editLeft = x0 + rows[i].Label->width() + 4;
    // The edit keeps at least 20 pixels even when its label leaves less; its button follows its
    // right edge 2 pixels on.
    rows[i].Edit->setGeometry(editLeft, y, qMax(20, x0 + span - editLeft - button), kEditHeight);
    rows[i].Button->setVisible(canOpenWin_);
    rows[i].Button->setGeometry(rows[i].Edit->x() + rows[i].Edit->width() + 2, y, kEditHeight, kEditHeight);
  }
}

void TSelectPanel::LayOutList() {
  int x = 2;
  for (QWidget* b : {static_cast<QWidget*>(listButton_), static_cast<QWidget*>(deleteButton_),
                     static_cast<QWidget*>(clearButton_)}) {
    // Without lookups the lookup button is hidden and the delete and clear buttons move left into
    // its place.
    if (b == listButton_ && !canOpenWin_) {
      b->hide();
      continue;
    }
    b->setGeometry(x, 0, kSmallButton, kSmallButton);
    b->show();
    x += kSmallButton + 1;
  }
  // The list takes the rest of the page after a 2 pixel gap, at least 20 wide: with all three
  // buttons it starts at 76.
  list_->setGeometry(x + 2, 0, qMax(20, listPage_->width() - x - 4), listPage_->height());
  if (columnsAutoSize_)
    for (int c = 0; c < list_->columnCount(); ++c)
      list_->resizeColumnToContents(c);
}

void TSelectPanel::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  // Every resize lays the panel out again with the current style.
  LayOut(style_);
}

void TSelectPanel::SetHintWord(const QString& word) {
  hintWord_ = word;
  checkBox_->SetCaption(word);
}

// A new label width moves its edit, hence the layout.
void TSelectPanel::SetBeginWords(const QStringList& words) {
  beginWords_ = words;
  beginLabel_->setText(FirstLine(words));
  LayOutRange();
}

void TSelectPanel::SetFinalWords(const QStringList& words) {
  finalWords_ = words;
  finalLabel_->setText(FirstLine(words));
  LayOutRange();
}

void TSelectPanel::SetChildHints(const QStringList& hints) {
  childHints_ = hints;
  ApplyHints();
}

void TSelectPanel::SetCanOpenWin(bool on) {
  canOpenWin_ = on;
  LayOutRange();
  LayOutList();
}

void TSelectPanel::SetGlyphIndex(int index) {
  glyphIndex_ = index;
  // Only the three lookup buttons take this glyph; the delete and clear buttons keep their own.
  for (TF2Button* b : {startButton_, endButton_, listButton_})
    b->SetGlyphIndex(index);
}

void TSelectPanel::SetUseVertical(bool on) {
  useVertical_ = on;
  LayOutRange();
}

void TSelectPanel::SetColumnsAutoSize(bool on) {
  columnsAutoSize_ = on;
  LayOutList();
}

void TSelectPanel::SetSortListBox(bool on) {
  sortListBox_ = on;
  // Turning sorting off leaves the current order as it is.
  if (on)
    list_->SortBy(0, false);
}

void TSelectPanel::SetItems(const QStringList& lines) {
  list_->SetItems(lines);
  // Whenever the items are set, a sorted panel sorts again by column 0, ascending.
  if (sortListBox_)
    SetSortListBox(true);
}

bool TSelectPanel::AddValue(const QString& line) {
  // Duplicates are judged by the caption, the text before the first tab, against column 0 of each
  // row; a duplicate is refused and false returned.
  const QString caption = line.section(QLatin1Char('\t'), 0, 0);
  if (checkDuplicate_ != cd_None) {
    const Qt::CaseSensitivity cs = checkDuplicate_ == cd_CheckCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
      if (list_->topLevelItem(i)->text(0).compare(caption, cs) == 0)
        return false;
  }
  // The whole list is rebuilt from its lines, so every row is recreated, the selection goes, and a
  // sorted panel sorts the new line into place.
  QStringList lines = list_->Items();
  lines << line;
  SetItems(lines);
  return true;
}

void TSelectPanel::DeleteSelected() {
  bool allow = true;
  // The owner can refuse the deletion by clearing allow.
  OnDeleteClick(this, allow);
  if (!allow)
    return;
  qDeleteAll(list_->selectedItems());
}

void TSelectPanel::ClearList() {
  // The list is emptied and focused before the owner hears of it.
  list_->clear();
  list_->setFocus(Qt::OtherFocusReason);
  OnClearClick(this);
}

// An empty range end, or the value that stands for none, is never ordered.
bool TSelectPanel::SkipsEmpty(const QString& text, const TYenMaskEdit* edit) const {
  // A mask beginning with '!' keeps its empty text untrimmed, matching DoExit, which then compares
  // untrimmed texts too.
  const bool trimmed = !startEdit_->EditMask().startsWith(QLatin1Char('!'));
  const QString empty = trimmed ? edit->EmptyText().trimmed() : edit->EmptyText();
  // The discard value counts as empty only while useDiscard_ is set.
  return (!empty.isEmpty() && text == empty) || (useDiscard_ && text == discard_);
}

bool TSelectPanel::StartAfterEnd(const QString& start, const QString& end) const {
  const bool skip = SkipsEmpty(start, startEdit_) || SkipsEmpty(end, endEdit_);
  switch (valueType_) {
    case vt_Number: {
      // A text that is not an integer reads as 0.
      auto read = [](const QString& s) {
        bool ok = false;
        const qint64 n = s.trimmed().toLongLong(&ok);
        return ok ? n : 0;
      };
      return read(start) > read(end);
    }
    case vt_Float: {
      // The whole text is the number: its fraction decides as much as its
      // integer part.
      auto read = [](const QString& s) {
        bool ok = false;
        const double n = QLocale::c().toDouble(s.trimmed(), &ok);
        return ok ? n : 0.0;
      };
      return read(start) > read(end);
    }
    case vt_Date: {
      // Dates are ordered only with autoChangeDateSite_ and two real values; dt_NoneCare compares
      // the texts themselves.
      if (!autoChangeDateSite_ || skip)
        return false;
      if (dateType_ == dt_NoneCare)
        return start > end;
      QDate a, b;
      // A date that cannot be read is never swapped.
      return ReadPanelDate(start, dateType_, dateSign_, &a) && ReadPanelDate(end, dateType_, dateSign_, &b) && a > b;
    }
    case vt_String:
    case vt_Time:
      // Strings and times compare as texts, character by character.
      return !skip && start > end;
    case vt_OtherMask:
      return false;
  }
  return false;
}

void TSelectPanel::DoExit() {
  // Text keeps every masked position in place; both ends are trimmed unless the mask starts with
  // '!'.
  QString start = startEdit_->Text(), end = endEdit_->Text();
  if (!startEdit_->EditMask().startsWith(QLatin1Char('!'))) {
    start = start.trimmed();
    end = end.trimmed();
  }
  // Two non-empty ends in the wrong order are exchanged; otherwise each edit gets its trimmed text
  // back, and only where that changes it.
  if (!start.isEmpty() && !end.isEmpty() && StartAfterEnd(start, end)) {
    startEdit_->SetText(end);
    endEdit_->SetText(start);
  } else {
    if (startEdit_->Text() != start) startEdit_->SetText(start);
    if (endEdit_->Text() != end) endEdit_->SetText(end);
  }
  // OnExit is raised on every exit, swapped or not.
  OnExit(this);
}

void TSelectPanel::FocusChanged(QWidget* old, QWidget* now) {
  // Moving focus between the panel's own children does not count as leaving; only a move from
  // inside to outside runs DoExit.
  if (Inside(old, this) && !Inside(now, this))
    DoExit();
}

}  // namespace vantor
