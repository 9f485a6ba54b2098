// The quick-locate search over --rows fetched rows for a text only the last
// row holds, against a plain scan of the same shown texts held in a
// std::vector<QString>, upper-cased and compared the same way, in the same
// run. The search starts on the first record, so it steps through every
// other one. Figures are medians of --rounds rounds.
//
//   search_bench [--rows N] [--rounds N]
#include <QApplication>
#include <cstdio>
#include <vector>

#include "BenchReport.h"
#include "controls/FDBGrid.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DB.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "query/QxSearch.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::Median;
using vantor::bench::TimeMs;

namespace {

void Fill(TClientDataSet& ds, int rows) {
  ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  ds.FieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
  ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
  ds.FieldDefs().Add(QStringLiteral("QTY"), ftFloat);
  ds.CreateDataSet();
  TField* id = ds.FieldByName(QStringLiteral("ID"));
  TField* code = ds.FieldByName(QStringLiteral("CODE"));
  TField* name = ds.FieldByName(QStringLiteral("NAME"));
  TField* qty = ds.FieldByName(QStringLiteral("QTY"));
  for (int i = 1; i <= rows; ++i) {
    ds.Append();
    id->SetValue(i);
    code->SetAsString(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
    name->SetAsString(i == rows ? QStringLiteral("Last supplier Ltd")
                                : QStringLiteral("供应商 Supplier %1").arg(i));
    qty->SetValue(i * 1.25);
    ds.Post();
  }
  ds.First();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rows = Arg(args, "--rows", 50000);
  const int rounds = Arg(args, "--rounds", 9);
  std::printf("search_bench: %d rows, %d rounds\n", rows, rounds);

  TClientDataSet ds;
  Fill(ds, rows);
  TDataSource source;
  source.SetDataSet(&ds);
  TFDBGrid grid;
  grid.SetDataSource(&source);

  const QString text = QStringLiteral("last supplier");
  TGridSearchOptions options;
  TField* name = ds.FieldByName(QStringLiteral("NAME"));
  std::vector<QString> texts;
  texts.reserve(size_t(rows));
  for (ds.First(); !ds.Eof(); ds.Next())
    texts.push_back(name->DisplayText());
  ds.First();

  std::vector<double> searchMs;
  std::vector<double> scanMs;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    size_t hit = 0;
    scanMs.push_back(TimeMs([&] {
      const QString wanted = text.toUpper();
      for (size_t i = 1; i < texts.size(); ++i)
        if (SearchTextMatches(texts[i].toUpper(), wanted, options)) {
          hit = i;
          break;
        }
    }));
    ds.First();
    bool found = false;
    searchMs.push_back(
        TimeMs([&] { found = GridSearch(&grid, QStringLiteral("NAME"), text, options); }));
    if (!found || ds.RecNo() != rows || hit != size_t(rows - 1)) ++failures;
  }
  if (failures) {
    std::printf("  the search did not end on the last row in %d rounds\n", failures);
    return 1;
  }
  const double search = Median(searchMs);
  const double scan = Median(scanMs);
  char detail[128];
  std::snprintf(detail, sizeof detail, "search %.2f ms, vector scan %.2f ms", search, scan);
  vantor::bench::ReportTarget("search to the last of the fetched rows",
                              scan > 0 ? search / scan : 0, 2.0, detail);
  return 0;
}
