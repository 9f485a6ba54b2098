// The data grid on a real client dataset fetched packet by packet from the
// in-memory application server: columns, fetching as the view scrolls,
// following the cursor, selection by bookmark, title sorting, band colours,
// empty rows and the click that appends, check images, editing through a
// control of the form, and the published properties by name.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "FDBGridTestUtil.h"
#include "controls/FDBGrid.h"
#include "language/LangPropertyPath.h"
#include "platform/db/DB.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/ui/Colors.h"
#include "platform/ui/wwDBComboBox.h"

namespace vantor::test {
namespace {

// The shared fixture: each Open builds a fresh client dataset of suppliers and binds the one grid
// to it.
class FDBGridTest : public TGridFixture {};

// ID is hidden and AMOUNT moved to index 1, so from ID, NAME, AMOUNT, DONE, KIND the visible
// columns become AMOUNT, NAME, DONE, KIND.
TEST_F(FDBGridTest, ColumnsAreTheVisibleFieldsInIndexOrderWithTheirLabelsAndWidths) {
  Open(20);
  F("ID")->SetVisible(false);
  F("NAME")->SetDisplayLabel(QStringLiteral("委外供应商"));
  F("NAME")->SetDisplayWidth(12);
  F("AMOUNT")->SetIndex(1);
  TFDBGridModel* m = grid->GridModel();
  QStringList names;
  for (TField* f : m->Columns()) names << f->FieldName();
  EXPECT_EQ(names, QStringList({"AMOUNT", "NAME", "DONE", "KIND"}));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("委外供应商"));
  const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  // A display width of 12 characters becomes 12 widths of '0' in the grid's font plus 4 pixels.
  EXPECT_EQ(grid->columnWidth(1), 12 * digit + 4);
  // Row 2 is record 3, whose NAME is "供应商 3".
  EXPECT_EQ(m->CellText(2, 1), QStringLiteral("供应商 3"));
}

TEST_F(FDBGridTest, RowsArriveAPacketAtATimeAsTheViewScrollsAndTheCursorStays) {
  // 300 records in packets of 50: the model shows the first packet and reports more to fetch.
  Open(300, 50);
  TFDBGridModel* m = grid->GridModel();
  EXPECT_EQ(m->rowCount(), 50);
  EXPECT_TRUE(m->canFetchMore(QModelIndex()));
  // The server counts its GetRecords calls, so the test can prove that one scroll to the end costs
  // exactly one packet.
  const int callsBefore = server->GetRecordsCalls;
  grid->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(m->rowCount(), 100) << "one packet for one scroll to the end";
  EXPECT_EQ(server->GetRecordsCalls, callsBefore + 1);
  // There are six packets in all and four still to come; the 20-pass bound stops the loop if
  // fetching stalls.
  for (int i = 0; i < 20 && m->canFetchMore(QModelIndex()); ++i) {
    grid->scrollToBottom();
    QApplication::processEvents();
  }
  EXPECT_EQ(m->rowCount(), 300);
  EXPECT_FALSE(m->canFetchMore(QModelIndex()));
  EXPECT_EQ(cds->RecNo(), 1) << "fetching does not move the cursor";
  // The last row holds ID 300, so the packets joined in order.
  EXPECT_EQ(m->CellText(299, m->ColumnOf("ID")), QStringLiteral("300"));
}

// The index on AMOUNT is set while only the first packet is loaded.
TEST_F(FDBGridTest, PacketsFetchedUnderAnIndexAreShownInTheIndexOrder) {
  Open(200, 50);
  cds->SetIndexFieldNames(QStringLiteral("AMOUNT"));
  TFDBGridModel* m = grid->GridModel();
  const int column = m->ColumnOf("AMOUNT");
  (void)m->CellText(10, column);  // rows painted before the fetch
  m->fetchMore(QModelIndex());
  ASSERT_EQ(m->rowCount(), 100);
  // Amounts reads every record through a read scope in the dataset's current order; this is the
  // reference the model's values must match after the fetch.
  const QList<double> amounts = Amounts();
  // Rows from the first packet, its end and the new packet.
  for (int row : {0, 10, 50, 99}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(m->CellValue(row, column).toDouble(), amounts.at(row));
  }
}

// Painting rows far from the cursor must neither fire AfterScroll nor move RecNo off 7.
TEST_F(FDBGridTest, PaintingReadsOtherRowsWithoutMovingTheCursor) {
  Open(200);
  cds->SetRecNo(7);
  int scrolls = 0;
  cds->AfterScroll.Set([&](TDataSet*) { ++scrolls; });
  grid->scrollTo(grid->GridModel()->index(150, 0));
  (void)grid->grab();
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(cds->RecNo(), 7);
}

// Records count from 1 and rows from 0: record 5 is row 4, and row 9 is record 10, which holds ID
// 10 in the default order.
TEST_F(FDBGridTest, TheCurrentRowAndTheCursorFollowEachOther) {
  Open(30);
  cds->SetRecNo(5);
  EXPECT_EQ(grid->currentIndex().row(), 4);
  grid->setCurrentIndex(grid->GridModel()->index(9, 1));
  EXPECT_EQ(cds->RecNo(), 10);
  EXPECT_EQ(F("ID")->AsInteger(), 10);
}

// Record 2 is active, so row 1 takes the focus colour, while records 1 and 3 are odd and record 4
// is even.
TEST_F(FDBGridTest, BandColoursAlternateByRecordNumberAndTheActiveRecordIsFocused) {
  Open(5);
  cds->SetRecNo(2);
  const TFDBGridColors* c = grid->GridColors();
  EXPECT_EQ(c->OddRecColor(), 15532027);
  EXPECT_EQ(c->EvenRecColor(), 15202766);
  EXPECT_EQ(c->FocusRecColor(), 15916215);
  const QImage shot = grid->grab().toImage();
  const int x = CellRect(0, grid->GridModel()->ColumnOf("ID")).left() + 1;
  struct TCase {
    int Row;
    int Expected;
  };
  const TCase cases[] = {{0, c->OddRecColor()}, {1, c->FocusRecColor()}, {2, c->OddRecColor()},
                         {3, c->EvenRecColor()}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Row);
    EXPECT_EQ(grid->RowColor(k.Row), k.Expected);
    // Each row is sampled just inside the top left of its ID cell, mapped into the grab's
    // coordinates.
    EXPECT_EQ(QColorToColor(shot.pixelColor(ViewportPoint(x, CellRect(k.Row, 0).top() + 2))), k.Expected);
  }
}

// Three records leave room for more than two empty rows in the 300-pixel grid.
TEST_F(FDBGridTest, EmptyRowsBelowTheRecordsContinueTheBands) {
  Open(3);
  const QImage shot = grid->grab().toImage();
  ASSERT_GT(grid->BlankRowCount(), 2);
  const int h = grid->verticalHeader()->defaultSectionSize();
  // UsedHeight is where the last record ends; the samples fall in the middle of the first two
  // empty rows.
  const int used = grid->UsedHeight();
  // Three records end on an odd one: the first empty row is even.
  EXPECT_EQ(QColorToColor(shot.pixelColor(ViewportPoint(3, used + h / 2))), grid->GridColors()->EvenRecColor());
  EXPECT_EQ(QColorToColor(shot.pixelColor(ViewportPoint(3, used + h + h / 2))), grid->GridColors()->OddRecColor());
  // With GrawGridInBlank off, the first empty row no longer takes the even colour.
  grid->SetGrawGridInBlank(false);
  const QImage plain = grid->grab().toImage();
  EXPECT_NE(QColorToColor(plain.pixelColor(ViewportPoint(3, used + h / 2))), grid->GridColors()->EvenRecColor());
}

// A click below the records in the NAME column starts an insert, adds row 3 and puts the current
// cell in that column.
TEST_F(FDBGridTest, AClickBelowTheRecordsAppendsOneInTheClickedColumn) {
  Open(3);
  const int nameColumn = grid->GridModel()->ColumnOf("NAME");
  const QRect nameCell = CellRect(0, nameColumn);
  const QPoint blank(nameCell.center().x(), grid->UsedHeight() + 5);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, blank);
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_EQ(grid->GridModel()->rowCount(), 4);
  EXPECT_EQ(grid->currentIndex().row(), 3);
  EXPECT_EQ(grid->currentIndex().column(), nameColumn);
  // Untouched and at the end: a second click only moves the column.
  const QPoint blank2(CellRect(0, 0).center().x(), grid->UsedHeight() + 5);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, blank2);
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_EQ(grid->GridModel()->rowCount(), 4);
  EXPECT_EQ(grid->currentIndex().column(), 0);
  // Cancelling the untouched insert removes the appended row again.
  cds->Cancel();
  EXPECT_EQ(grid->GridModel()->rowCount(), 3);
}

// Each case reopens, and Open resets ReadOnly to false and AllowInsert to true, so only the one
// refusal under test applies.
TEST_F(FDBGridTest, NoAppendWhenTheGridOrTheDataSetRefuses) {
  struct TCase {
    const char* Name;
    bool GridReadOnly, AllowInsert, DataSetReadOnly;
  };
  const TCase cases[] = {{"grid read-only", true, true, false},
                         {"inserting not allowed", false, false, false},
                         {"dataset read-only", false, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(3);
    grid->SetReadOnly(c.GridReadOnly);
    grid->SetAllowInsert(c.AllowInsert);
    cds->SetReadOnly(c.DataSetReadOnly);
    // The click lands 5 pixels below the last record, in the first column.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, grid->UsedHeight() + 5));
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(grid->GridModel()->rowCount(), 3);
  }
}

// A click on row 1 only moves the cursor, to record 2.
TEST_F(FDBGridTest, AClickOnARecordDoesNotAppend) {
  Open(3);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellRect(1, 0).center());
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(cds->RecNo(), 2);
}

// The signal carries the clicked field's name; the first click sorts ascending, the second
// descending, and the header shows the direction.
TEST_F(FDBGridTest, TitleClicksSortAscendingThenDescendingAndShowTheDirection) {
  Open(40);
  const int column = grid->GridModel()->ColumnOf("AMOUNT");
  QStringList clicked;
  QObject::connect(grid.get(), &TFDBGrid::TitleButtonClick, [&](const QString& f) { clicked << f; });
  auto clickTitle = [&] {
    const QHeaderView* h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
  };
  // AMOUNT runs against ID: (id * 37) mod 100.
  clickTitle();
  EXPECT_EQ(clicked, QStringList({"AMOUNT"}));
  EXPECT_TRUE(grid->horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), column);
  EXPECT_EQ(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  const QList<double> asc = Amounts();
  EXPECT_TRUE(std::is_sorted(asc.begin(), asc.end()));
  // is_sorted also holds when all values are equal, so the ends are compared to show the order is
  // real.
  EXPECT_LT(asc.first(), asc.last());
  clickTitle();
  EXPECT_EQ(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  const QList<double> desc = Amounts();
  EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
  EXPECT_GT(desc.first(), desc.last());
}

// An OnTitleButtonClick hook receives the field and replaces the grid's own sort; here it only
// sets the marker, and false gives a descending indicator.
TEST_F(FDBGridTest, ATitleHookSortsInsteadOfTheGrid) {
  Open(10);
  QList<TField*> asked;
  grid->OnTitleButtonClick = [&](TFDBGrid* g, TField* f) {
    asked << f;
    g->SetSortMarker(f->FieldName(), false);
  };
  const QList<double> before = Amounts();
  const int column = grid->GridModel()->ColumnOf("NAME");
  const QHeaderView* h = grid->horizontalHeader();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked.first(), F("NAME"));
  EXPECT_EQ(Amounts(), before) << "the grid left the order to the hook";
  EXPECT_EQ(h->sortIndicatorSection(), column);
  EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
}

// Ctrl-clicks toggle: rows 2, 5 and 7 are added, and the second click on row 5 removes it.
TEST_F(FDBGridTest, RecordsAreSelectedByBookmarkAndStaySelectedThroughASort) {
  Open(30);
  grid->SetMultiSelect(true);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellRect(2, 0).center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellRect(5, 0).center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellRect(7, 0).center());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, CellRect(5, 0).center());
  ASSERT_EQ(grid->SelectedList().size(), 2);
  EXPECT_TRUE(grid->IsSelectedRow(2));
  EXPECT_TRUE(grid->IsSelectedRow(7));
  EXPECT_FALSE(grid->IsSelectedRow(5));
  // Descending by ID: record 3 moves to row 27, record 8 to row 22.
  cds->IndexDefs().Add(QStringLiteral("byIdDesc"), QStringLiteral("ID"), ixDescending);
  // Switching the index reorders the rows; the selection follows the records because it is kept as
  // bookmarks.
  cds->SetIndexName(QStringLiteral("byIdDesc"));
  EXPECT_TRUE(grid->IsSelectedRow(27));
  EXPECT_TRUE(grid->IsSelectedRow(22));
  EXPECT_FALSE(grid->IsSelectedRow(2));
  // Going to each bookmark reads its ID; the IDs are sorted before the comparison so the list's
  // order does not matter.
  QList<int> ids;
  for (const TBookmark& b : grid->SelectedList()) {
    cds->GotoBookmark(b);
    ids << F("ID")->AsInteger();
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, QList<int>({3, 8}));
  // A plain click starts over.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellRect(1, 0).center());
  EXPECT_TRUE(grid->SelectedList().isEmpty());
}

// The two images must exist and differ, or the pixel check could not tell checked from unchecked.
TEST_F(FDBGridTest, BooleanCellsShowTheCheckedAndUncheckedImages) {
  Open(4);
  ASSERT_FALSE(grid->CheckedImage().isNull());
  ASSERT_FALSE(grid->UncheckedImage().isNull());
  EXPECT_NE(grid->CheckedImage().toImage(), grid->UncheckedImage().toImage());
  const int column = grid->GridModel()->ColumnOf("DONE");
  EXPECT_TRUE(grid->IsCheckColumn(column));
  const QImage shot = grid->grab().toImage();
  // DONE is true on even IDs: row 0 (ID 1) false, row 1 (ID 2) true.
  for (int row : {0, 1, 2, 3}) {
    SCOPED_TRACE(row);
    const QPixmap& expected = row % 2 == 1 ? grid->CheckedImage() : grid->UncheckedImage();
    const QRect cell = CellRect(row, column);
    // The expected image is centred in the cell and shifted 2 pixels right and 1 down;
    // ContainsImage skips its transparent pixels.
    const QPoint at(cell.left() + (cell.width() - expected.width()) / 2 + 2,
                    cell.top() + (cell.height() - expected.height()) / 2 + 1);
    EXPECT_TRUE(ContainsImage(shot, ViewportPoint(at.x(), at.y()), expected.toImage()));
  }
}

TEST_F(FDBGridTest, CheckBoxControlTypesDrawImagesByTheirCheckedText) {
  Open(4);
  // KIND becomes a check box column whose extra text "2;1" makes 2 the checked text; the source is
  // detached and bound again before the columns are queried.
  cds->SetControlTypeOf(QStringLiteral("KIND"), QStringLiteral("CheckBox"), QStringLiteral("2;1"));
  grid->SetDataSource(nullptr);
  grid->SetDataSource(&source);
  const int column = grid->GridModel()->ColumnOf("KIND");
  QString checkedText;
  ASSERT_TRUE(grid->IsCheckColumn(column, &checkedText));
  EXPECT_EQ(checkedText, QStringLiteral("2"));
  EXPECT_FALSE(grid->IsCheckColumn(grid->GridModel()->ColumnOf("NAME")));
}

// The combo's items hold a display part and a value separated by a tab; with the map list on, KIND
// shows the display part.
TEST_F(FDBGridTest, AMappedComboColumnShowsTheDisplayPartAndEditsThroughTheFormsCombo) {
  QWidget form;
  auto* combo = new TwwDBComboBox(&form);
  combo->setObjectName(QStringLiteral("cboKIND"));
  combo->SetItems({QStringLiteral("1.委外进货单\t1"), QStringLiteral("2.委外到货单\t2")});
  combo->SetMapList(true);
  combo->setGeometry(300, 10, 120, 24);
  combo->hide();
  Open(4);
  // The grid sits on the same form as the combo, which the CustomEdit control type names as
  // cboKIND.
  grid->setParent(&form);
  cds->SetControlTypeOf(QStringLiteral("KIND"), QStringLiteral("CustomEdit"), QStringLiteral("cboKIND"));
  combo->SetDataSource(&source);
  combo->SetDataField(QStringLiteral("KIND"));
  grid->SetDataSource(nullptr);
  grid->SetDataSource(&source);
  form.show();
  const int column = grid->GridModel()->ColumnOf("KIND");
  EXPECT_EQ(grid->ColumnEditor(column), combo);
  // Record 1 has KIND 2 and record 2 has KIND 1, so rows 0 and 1 show the second and first items.
  EXPECT_EQ(grid->GridModel()->CellText(0, column), QStringLiteral("2.委外到货单"));
  EXPECT_EQ(grid->GridModel()->CellText(1, column), QStringLiteral("1.委外进货单"));

  const QModelIndex cell = grid->GridModel()->index(1, column);
  grid->setCurrentIndex(cell);
  // Editing moves the form's combo into the grid's viewport and shows it there.
  grid->edit(cell);
  EXPECT_EQ(combo->parentWidget(), grid->viewport());
  EXPECT_TRUE(combo->isVisible());
  QTest::keyClick(combo, Qt::Key_Down);  // the user picks "2.委外到货单"
  // Record 2 held KIND 1; the key sets the field to 2 at once.
  EXPECT_EQ(F("KIND")->AsInteger(), 2);
  grid->setCurrentIndex(grid->GridModel()->index(2, column));  // leaves the cell
  EXPECT_EQ(combo->parentWidget(), &form) << "the combo goes back to its form";
  // The combo also gets back its geometry of 300,10 and 120x24, and it is hidden again.
  EXPECT_EQ(combo->geometry(), QRect(300, 10, 120, 24));
  EXPECT_FALSE(combo->isVisible());
  cds->SetRecNo(2);
  EXPECT_EQ(F("KIND")->AsInteger(), 2);
  EXPECT_EQ(grid->GridModel()->CellText(1, column), QStringLiteral("2.委外到货单"));
  // The form is a stack object that deletes its children when it goes, so the grid owned by the
  // fixture must leave it first.
  grid->setParent(nullptr);
}

// Editing a plain column opens a line edit in the viewport holding the cell's text; moving to the
// next row posts the change.
TEST_F(FDBGridTest, PlainColumnsEditThroughALineEditIntoTheField) {
  Open(4);
  const int column = grid->GridModel()->ColumnOf("NAME");
  const QModelIndex cell = grid->GridModel()->index(2, column);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  auto* line = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("供应商 3"));
  line->setText(QStringLiteral("新供应商"));
  grid->setCurrentIndex(grid->GridModel()->index(3, column));
  EXPECT_EQ(cds->State(), dsBrowse) << "moving on posts the record";
  // Row 2 is record 3.
  cds->SetRecNo(3);
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("新供应商"));
}

// The colour hook sees the fields of each painted record while the cursor stays on record 1; it
// paints the ID cell of record 4 red.
TEST_F(FDBGridTest, CellColourHooksSeeThePaintedRecord) {
  Open(6);
  grid->SetColumnColor(QStringLiteral("NAME"), clYellow);
  QList<int> seen;
  grid->OnCalcCellColors = [&](TField* f, bool, QColor& bg, QColor&, QFont&) {
    if (f->FieldName() != QLatin1String("ID")) return;
    const int id = f->AsInteger();
    seen << id;
    if (id == 4) bg = Qt::red;
  };
  const QImage shot = grid->grab().toImage();
  EXPECT_TRUE(seen.contains(4));
  EXPECT_TRUE(seen.contains(6));
  EXPECT_EQ(cds->RecNo(), 1);
  const int idColumn = grid->GridModel()->ColumnOf("ID");
  EXPECT_EQ(shot.pixelColor(ViewportPoint(CellRect(3, idColumn).left() + 1, CellRect(3, idColumn).top() + 2)),
            QColor(Qt::red));
  const QRect name = CellRect(2, grid->GridModel()->ColumnOf("NAME"));
  // NAME's column colour fills its cell, checked two pixels in from the right edge.
  EXPECT_EQ(QColorToColor(shot.pixelColor(ViewportPoint(name.right() - 2, name.top() + 2))), clYellow);
}

TEST_F(FDBGridTest, TitleColourAndImageHooksReachTheHeader) {
  Open(2);
  QPixmap star(8, 8);
  star.fill(Qt::blue);
  // The image hook answers only for NAME; an empty pixmap leaves ID with no decoration.
  grid->OnTitleImage = [&](TField* f) { return f->FieldName() == QLatin1String("NAME") ? star : QPixmap(); };
  grid->OnCalcTitleColor = [](TField* f, QColor& bg) {
    if (f->FieldName() == QLatin1String("ID")) bg = Qt::green;
  };
  TFDBGridModel* m = grid->GridModel();
  EXPECT_EQ(m->headerData(m->ColumnOf("NAME"), Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().toImage(),
            star.toImage());
  EXPECT_FALSE(m->headerData(m->ColumnOf("ID"), Qt::Horizontal, Qt::DecorationRole).isValid());
  EXPECT_EQ(m->headerData(m->ColumnOf("ID"), Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
  // A column without a hook colour keeps the button face colour, converted through the grid's
  // palette.
  EXPECT_EQ(m->headerData(m->ColumnOf("NAME"), Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
            ColorToQColor(clBtnFace, grid->palette()));
}

// The texts take the forms the property reader accepts: True/False, decimal numbers, colour names,
// '$' hex and enum names; ReadPath turns enums into ints and reads geometry from the widget
// itself.
TEST_F(FDBGridTest, PublishedPropertiesAreReachedByName) {
  Open(2);
  struct TCase {
    const char* Path;
    const char* Text;
    QVariant Expected;
  };
  const TCase cases[] = {
      {"GrawGridInBlank", "False", false},
      {"GridColors.OddRecColor", "255", 255},
      {"GridColors.EvenRecColor", "clWindow", int(clWindow)},
      {"GridColors.FocusRecColor", "$00FF00", 0xFF00},
      {"CHNCurrencyFields._Enabled", "True", true},
      {"CHNCurrencyFields.DigitalNumber", "12", 12},
      {"CHNCurrencyFields.CurrencyNames", "AMOUNT;QTY=0", QStringLiteral("AMOUNT;QTY=0")},
      {"CHNCurrencyFields.TextLayout", "tlBottom", int(TCurrencyStyle::tlBottom)},
      {"Color", "clBtnFace", int(clBtnFace)},
      {"Left", "7", 7},
      {"Top", "9", 9},
      {"Width", "333", 333},
      {"Height", "222", 222},
      {"Visible", "False", false},
      {"Enabled", "False", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_TRUE(SetPropertyByPath(grid.get(), QString::fromLatin1(c.Path), QString::fromLatin1(c.Text)));
    EXPECT_EQ(ReadPath(grid.get(), QString::fromLatin1(c.Path)), c.Expected);
  }
  // DataSource is exposed as a property holding the bound source.
  EXPECT_EQ(grid->property("DataSource").value<TDataSource*>(), &source);
}

// A fresh, unbound grid; its colour defaults are integer colour values, such as 255 for the
// decimal line, which the currency tests see drawn red.
TEST_F(FDBGridTest, PropertiesStartWithTheirDefaults) {
  TFDBGrid fresh;
  EXPECT_TRUE(fresh.GrawGridInBlank());
  const TCurrencyStyle* s = fresh.CHNCurrencyFields();
  EXPECT_FALSE(s->Enabled());
  EXPECT_TRUE(s->FixColWidth());
  EXPECT_EQ(s->DecimalNumber(), 2);
  EXPECT_EQ(s->DigitalNumber(), 10);
  EXPECT_EQ(s->DecimalSeparatorColor(), 255);
  EXPECT_EQ(s->GridLineColor(), 12632256);
  EXPECT_EQ(s->GridLineWidth(), 1);
  EXPECT_EQ(s->KilobitSeparatorColor(), 32768);
  EXPECT_EQ(s->MaxLength(), 18);
  EXPECT_EQ(s->NegativeColor(), 255);
  EXPECT_FALSE(s->ShowNegativeColor());
  EXPECT_FALSE(s->ShowNegativeFont());
  EXPECT_TRUE(s->ShowNegativeSign());
  EXPECT_EQ(s->TextLayout(), TCurrencyStyle::tlCenter);
  EXPECT_EQ(s->Value(), 0.0);
  EXPECT_EQ(s->Color(), 16777215);
  EXPECT_TRUE(s->ColorUseGridCellColor());
  EXPECT_FALSE(s->ZeroEmpty());
  EXPECT_EQ(s->CurrencyNames(), QStringLiteral(";;"));
  EXPECT_TRUE(s->CurrencySymbol().isEmpty());
  EXPECT_FALSE(s->CurrencySymbolAligned());
  EXPECT_GT(s->ENGWidth(), 0);
  EXPECT_GT(s->CHNHeight(), 0);
}

}  // namespace
}  // namespace vantor::test
