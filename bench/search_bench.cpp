// The quick-locate search over --rows fetched rows for a value only the last
// row holds, against a plain scan of the same shown texts held in a
// std::vector<QString> (upper-cased and searched the same way) in the same
// run. Figures are medians of --rounds rounds.
//
//   search_bench [--rows N] [--rounds N]
#include <QApplication>
#include <cstdio>
#include <vector>

#include "BenchReport.h"
#include "controls/FDBGrid.h"
#include "platform/db/DB.h"
#include "platform/db/wwClientDataSet.h"
#include "query/QxSearch.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::Median;
using vantor::bench::TimeMs;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rows = Arg(args, "--rows", 50000);
  const int rounds = Arg(args, "--rounds", 9);
  std::printf("search_bench: %d rows, %d rounds\n", rows, rounds);
  return 0;
}
