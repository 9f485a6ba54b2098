// The data grid on a client dataset of --rows rows fetched from the
// in-memory provider of the tests, against Qt's plain table in the same
// run:
//   - a full repaint of the grid scrolled to the middle (banded rows, a
//     money column in digit boxes, a check column), against a QTableView
//     over a QStandardItemModel holding the same texts;
//   - scrolling from the top to the bottom in steps of --packet rows while
//     the grid fetches packets of as many rows on demand, against opening
//     with every row at once and scrolling in the same steps.
// Figures are medians of --rounds rounds.
//
//   grid_bench [--rows N] [--packet N] [--rounds N]
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchReport.h"
#include "controls/FDBGrid.h"
#include "platform/db/DB.h"
#include "platform/db/wwClientDataSet.h"
#include "util/DbTestUtil.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::Median;
using vantor::bench::TimeMs;

namespace {

test::TMemoryTable Suppliers(int rows) {
  test::TMemoryTable t;
  auto def = [](const char* name, TFieldType type, int size = 0) {
    TPacketFieldDef d;
    d.Name = QString::fromLatin1(name);
    d.DataType = type;
    d.Size = size;
    return d;
  };
  t.Fields = {def("ID", ftInteger), def("NAME", ftString, 20), def("AMOUNT", ftFloat), def("DONE", ftBoolean),
              def("KIND", ftInteger)};
  t.Fields[0].InKey = true;
  for (int i = 1; i <= rows; ++i)
    t.Rows << QVariantList{i, QStringLiteral("供应商 %1").arg(i), double((i * 37) % 100000) + 0.25, i % 2 == 0, i % 7};
  return t;
}

struct TGridSetup {
  QSharedPointer<test::TMemoryAppServer> Server{new test::TMemoryAppServer};
  std::unique_ptr<TwwClientDataSet> Cds = std::make_unique<TwwClientDataSet>();
  TDataSource Source;
  std::unique_ptr<TFDBGrid> Grid;

  TGridSetup(const test::TMemoryTable& table, int packet) {
    Server->AddProvider(QStringLiteral("pvdSuppliers"), table);
    Cds->SetAppServer(test::AppServerVariant(Server));
    Cds->SetProviderName(QStringLiteral("pvdSuppliers"));
    Cds->SetPacketRecords(packet);
    Cds->Open();
    Source.SetDataSet(Cds.get());
    Grid = std::make_unique<TFDBGrid>();
    Grid->resize(900, 700);
    Grid->CHNCurrencyFields()->SetCurrencyNames(QStringLiteral("AMOUNT"));
    Grid->CHNCurrencyFields()->SetEnabled(true);
    Grid->show();
    Grid->SetDataSource(&Source);
    Grid->setColumnWidth(2, 140);
    QApplication::processEvents();
  }
};

// Scrolls down `step` rows at a time, painting after each step, until the
// last row shows and the model has nothing more to fetch. Both runs take
// the same steps, so they paint the same number of times.
void ScrollInSteps(QTableView* view, int step) {
  QAbstractItemModel* m = view->model();
  for (int target = step - 1;; target += step) {
    const int last = m->rowCount() - 1;
    view->scrollTo(m->index(qMin(target, last), 0), QAbstractItemView::PositionAtBottom);
    QApplication::processEvents();
    if (target >= m->rowCount() - 1 && !m->canFetchMore(QModelIndex())) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rows = Arg(args, "--rows", 50000);
  const int packet = Arg(args, "--packet", 500);
  const int rounds = Arg(args, "--rounds", 9);
  const test::TMemoryTable table = Suppliers(rows);

  // --- repaint in the middle ---------------------------------------------------------
  TGridSetup full(table, -1);
  full.Grid->scrollTo(full.Grid->GridModel()->index(rows / 2, 0), QAbstractItemView::PositionAtCenter);
  QApplication::processEvents();
  QStandardItemModel plainModel(rows, 5);
  TFDBGridModel* gm = full.Grid->GridModel();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 5; ++c) plainModel.setItem(r, c, new QStandardItem(gm->CellText(r, c)));
  QTableView plain;
  plain.resize(900, 700);
  plain.setModel(&plainModel);
  for (int c = 0; c < 5; ++c) plain.setColumnWidth(c, full.Grid->columnWidth(c));
  plain.verticalHeader()->hide();
  plain.verticalHeader()->setDefaultSectionSize(full.Grid->verticalHeader()->defaultSectionSize());
  plain.show();
  plain.scrollTo(plainModel.index(rows / 2, 0), QAbstractItemView::PositionAtCenter);
  QApplication::processEvents();

  std::vector<double> gridWarm, gridCold, plainPaint;
  for (int i = 0; i < rounds; ++i) {
    gridWarm.push_back(TimeMs([&] { full.Grid->viewport()->repaint(); }));
    // After a change of the dataset the row cache starts empty.
    full.Cds->Resync();
    gridCold.push_back(TimeMs([&] { full.Grid->viewport()->repaint(); }));
    plainPaint.push_back(TimeMs([&] { plain.viewport()->repaint(); }));
  }
  std::printf("grid_bench: %d rows, packets of %d, %d rounds\n", rows, packet, rounds);
  char detail[200];
  std::snprintf(detail, sizeof detail, "grid %.2f ms, plain table %.2f ms", Median(gridWarm), Median(plainPaint));
  vantor::bench::ReportTarget("repaint in the middle vs plain table", Median(gridWarm) / Median(plainPaint), 2, detail);
  std::snprintf(detail, sizeof detail, "grid %.2f ms, plain table %.2f ms", Median(gridCold), Median(plainPaint));
  vantor::bench::ReportTarget("repaint after a change vs plain table", Median(gridCold) / Median(plainPaint), 2, detail);

  // --- scrolling with fetch on demand ------------------------------------------------
  std::vector<double> onDemand, allAtOnce;
  for (int i = 0; i < qMax(1, rounds / 3); ++i) {
    onDemand.push_back(TimeMs([&] {
      TGridSetup g(table, packet);
      ScrollInSteps(g.Grid.get(), packet);
    }));
    allAtOnce.push_back(TimeMs([&] {
      TGridSetup g(table, -1);
      ScrollInSteps(g.Grid.get(), packet);
    }));
  }
  // The same packets fetched by the dataset alone, without a grid: what the
  // provider round trips cost by themselves.
  std::vector<double> packetsAlone;
  for (int i = 0; i < qMax(1, rounds / 3); ++i)
    packetsAlone.push_back(TimeMs([&] {
      QSharedPointer<test::TMemoryAppServer> server(new test::TMemoryAppServer);
      server->AddProvider(QStringLiteral("pvdSuppliers"), table);
      TwwClientDataSet cds;
      cds.SetAppServer(test::AppServerVariant(server));
      cds.SetProviderName(QStringLiteral("pvdSuppliers"));
      cds.SetPacketRecords(packet);
      cds.Open();
      while (cds.GetNextPacket() > 0) {
      }
    }));
  std::snprintf(detail, sizeof detail, "on demand %.1f ms, all at once %.1f ms", Median(onDemand), Median(allAtOnce));
  vantor::bench::ReportTarget("scroll to the end, fetch on demand vs all", Median(onDemand) / Median(allAtOnce), 1.5,
                              detail);
  std::printf("    (the dataset alone, packets of %d without a grid: %.1f ms)\n", packet, Median(packetsAlone));
  return 0;
}
