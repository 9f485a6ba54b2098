// Cost of the dataset engine against plain SQLite on the same file, in the
// same run: open and fetch every row through the in-process provider, sort by
// a second field, locate the last key, apply 1,000 inserts. The sort and the
// first locate are also run at ten times the rows to show how they grow: an
// n log n sort grows 10 * log(10n) / log(n) times, 12x from 100,000 rows.
//
//   dataset_bench [--rows N] [--sort-only] [--apply-only [--rounds N]]
#include "BenchReport.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/TextCollation.h"
#include "platform/provider/ProviderAppServer.h"
#include "platform/provider/SqlBackend.h"
#include "platform/dispatch/Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

using namespace vantor;
using vantor::bench::TimeMs;
using vantor::bench::Median;

namespace {

// The machine is shared: the median of five runs, each after its setup.
double MedianMs(const std::function<void()>& setup, const std::function<void()>& work) {
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) {
    setup();
    runs.push_back(TimeMs(work));
  }
  std::sort(runs.begin(), runs.end());
  return runs[2];
}

QString Code(int i) { return QStringLiteral("K%1").arg(i, 8, 10, QLatin1Char('0')); }

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err);
    std::exit(1);
  }
}

// The fixture: a code key, a name that sorts differently from the key, a
// quantity and the audit FLAG.
void CreateFixture(const QString& file, int rows) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  Exec(db, "CREATE TABLE FIX(CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY FLOAT, FLAG INTEGER)");
  Exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO FIX VALUES(?,?,?,0)", -1, &st, nullptr);
  for (int i = 0; i < rows; ++i) {
    const QByteArray code = Code(i).toUtf8();
    const QByteArray name = QStringLiteral("供应商%1").arg((i * 7919) % rows).toUtf8();
    sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, i * 0.5);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// Plain SQLite: run a query and copy every cell out, as any caller must.
double PlainQueryMs(const QString& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  const double ms = TimeMs([&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<QVariantList> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      QVariantList row;
      row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
          << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))
          << sqlite3_column_double(st, 2) << sqlite3_column_int(st, 3);
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
  });
  sqlite3_close(db);
  return ms;
}

double PlainInsertsMs(const QString& file, int from, int count) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  // The engine's connection commits in WAL mode without a sync (synchronous
  // NORMAL); so does this one, or the sync alone would make the difference.
  Exec(db, "PRAGMA synchronous=NORMAL");
  const double ms = TimeMs([&] {
    Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO FIX VALUES(?,?,?,1)", -1, &st, nullptr);
    for (int i = from; i < from + count; ++i) {
      const QByteArray code = Code(i).toUtf8();
      sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, "新增", -1, SQLITE_STATIC);
      sqlite3_bind_double(st, 3, 1.0);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
  });
  sqlite3_close(db);
  return ms;
}

struct TEngineFigures {
  double PlainApply = 0;  // medians of alternating rounds, as Apply
  double Fetch = 0, Sort = 0, Locate = 0, Apply = 0;
  double LocateAgain = 0, LocateLater = 0, SortZh = 0;
};

// A dataset open on the provider of a fixture file.
struct TEngine {
  std::shared_ptr<TSqlBackend> Backend;
  TDispatchRef Server;
  TClientDataSet Cds;
  int Rows = 0;
};

std::unique_ptr<TEngine> OpenEngine(const QString& file, int rows, double& fetchMs) {
  auto e = std::make_unique<TEngine>();
  TSqlConnectParams params;
  params.Database = file;
  e->Backend = TSqlBackend::Create(params);
  e->Backend->Open();
  e->Server = TDispatchRef(new TProviderAppServer(e->Backend));
  TProviderDef def;
  def.Table = QStringLiteral("FIX");
  static_cast<TProviderAppServer*>(e->Server.data())->AddProvider(QStringLiteral("pvdFix"), def);
  e->Cds.SetAppServer(VarFromDispatch(e->Server));
  e->Cds.SetProviderName(QStringLiteral("pvdFix"));
  e->Cds.SetPacketRecords(-1);
  e->Rows = rows;
  fetchMs = TimeMs([&] { e->Cds.Open(); });
  if (e->Cds.RecordCount() != rows) {
    std::fprintf(stderr, "fetched %d rows, expected %d\n", e->Cds.RecordCount(), rows);
    std::exit(1);
  }
  return e;
}

void SortByName(TEngine& e, std::vector<double>& times) {
  e.Cds.SetIndexFieldNames(QString());
  times.push_back(TimeMs([&] { e.Cds.SetIndexFieldNames(QStringLiteral("NAME")); }));
}

// The last code while sorted by NAME, as a first search of CODE: another
// key set searched before makes the next CODE search a first one again.
void FirstLocate(TEngine& e, std::vector<double>& times) {
  e.Cds.Locate(QStringLiteral("FLAG"), 1);
  times.push_back(TimeMs([&] {
    if (!e.Cds.Locate(QStringLiteral("CODE"), Code(e.Rows - 1))) std::exit(1);
  }));
}

// Sort and first locate at both sizes, in alternating rounds so that the
// load of a shared machine weighs on both sizes alike; medians of five.
void MeasureSortGrowth(TEngine& small, TEngine& large, TEngineFigures& s, TEngineFigures& l) {
  std::vector<double> sortS, sortL;
  for (int round = 0; round < 5; ++round) {
    SortByName(small, sortS);
    SortByName(large, sortL);
  }
  s.Sort = Median(sortS);
  l.Sort = Median(sortL);
}

void MeasureGrowth(TEngine& small, TEngine& large, TEngineFigures& s, TEngineFigures& l) {
  MeasureSortGrowth(small, large, s, l);
  std::vector<double> locateS, locateL;
  for (int round = 0; round < 5; ++round) {
    FirstLocate(small, locateS);
    FirstLocate(large, locateL);
  }
  s.Locate = Median(locateS);
  l.Locate = Median(locateL);
}

// After a first search of CODE: the second (which builds the hash), a later one.
void LaterLocates(TEngine& e, TEngineFigures& f) {
  f.LocateAgain = TimeMs([&] {
    if (!e.Cds.Locate(QStringLiteral("CODE"), Code(e.Rows / 2))) std::exit(1);
  });
  f.LocateLater = TimeMs([&] {
    if (!e.Cds.Locate(QStringLiteral("CODE"), Code(e.Rows / 3))) std::exit(1);
  });
}

// Rounds of 1,000 new codes each: the engine's apply alternating with plain
// prepared inserts in one transaction on the same file; the medians go into f.
void MeasureApply(TClientDataSet& cds, const QString& file, int rows, TEngineFigures& f) {
  constexpr int kRounds = 5;
  std::vector<double> engine, plain;
  cds.SetIndexFieldNames(QString());
  for (int round = 0; round < kRounds; ++round) {
    const int from = rows + round * 2000;
    for (int i = from; i < from + 1000; ++i) {
      cds.Append();
      cds.FieldByName(QStringLiteral("CODE"))->SetAsString(Code(i));
      cds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("新增"));
      cds.FieldByName(QStringLiteral("QTY"))->SetAsFloat(1.0);
      cds.FieldByName(QStringLiteral("FLAG"))->SetAsInteger(1);
      cds.Post();
    }
    engine.push_back(TimeMs([&] {
      if (cds.ApplyUpdates(0) != 0) std::exit(1);
    }));
    plain.push_back(PlainInsertsMs(file, from + 1000, 1000));
  }
  // Both sides wrote every row they were given.
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM FIX", -1, &st, nullptr);
  const int stored = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (stored != rows + 2000 * kRounds) {
    std::fprintf(stderr, "apply: %d rows stored, expected %d\n", stored, rows + 2000 * kRounds);
    std::exit(1);
  }
  std::sort(engine.begin(), engine.end());
  std::sort(plain.begin(), plain.end());
  f.Apply = engine[kRounds / 2];
  f.PlainApply = plain[kRounds / 2];
}

TEngineFigures RunEngine(const QString& file, const QString& largeFile, int rows, TEngineFigures& l) {
  TEngineFigures f;
  std::unique_ptr<TEngine> e = OpenEngine(file, rows, f.Fetch);
  {
    std::unique_ptr<TEngine> large = OpenEngine(largeFile, rows * 10, l.Fetch);
    MeasureGrowth(*e, *large, f, l);
  }
  LaterLocates(*e, f);
  SetCollationLocale(QStringLiteral("zh_CN"));
  f.SortZh = MedianMs([&] { e->Cds.SetIndexFieldNames(QString()); },
                      [&] { e->Cds.SetIndexFieldNames(QStringLiteral("NAME")); });
  SetCollationLocale(QString());
  MeasureApply(e->Cds, file, rows, f);
  return f;
}

void ReportSortGrowth(const TEngineFigures& s, const TEngineFigures& l, int rows) {
  char detail[160];
  std::snprintf(detail, sizeof detail, "%.1f ms at %d rows vs %.1f ms at %d", l.Sort, rows * 10,
                s.Sort, rows);
  vantor::bench::ReportTarget("sort by NAME, growth for 10x rows", l.Sort / s.Sort, 12, detail);
}

// The sort growth alone, to profile the sort without the rest.
int SortOnly(const QString& file, const QString& largeFile, int rows) {
  TEngineFigures s, l;
  std::unique_ptr<TEngine> small = OpenEngine(file, rows, s.Fetch);
  std::unique_ptr<TEngine> large = OpenEngine(largeFile, rows * 10, l.Fetch);
  MeasureSortGrowth(*small, *large, s, l);
  ReportSortGrowth(s, l, rows);
  return 0;
}

// The apply alone, to profile it without the rest: the same rounds as the
// full run, repeated (--rounds, default 1) so that a profile sees enough of
// them; the figure printed is that of the last repetition.
int ApplyOnly(const QString& file, int rows, int repeats) {
  TEngineFigures f;
  std::unique_ptr<TEngine> e = OpenEngine(file, rows, f.Fetch);
  for (int r = 0; r < repeats; ++r) MeasureApply(e->Cds, file, rows + r * 10000, f);
  char detail[120];
  std::snprintf(detail, sizeof detail, "engine %.1f ms, plain inserts %.1f ms (medians of 5)", f.Apply,
                f.PlainApply);
  vantor::bench::ReportTarget("apply 1,000 inserts", f.Apply / f.PlainApply, 1.5, detail);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rows = 100000;
  const QStringList args = app.arguments();
  const int at = args.indexOf(QStringLiteral("--rows"));
  if (at > 0 && at + 1 < args.size()) rows = qMax(1000, args[at + 1].toInt());

  QTemporaryDir dir;
  const QString big = dir.filePath(QStringLiteral("big.db"));
  const QString large = dir.filePath(QStringLiteral("large.db"));
  CreateFixture(big, rows);
  CreateFixture(large, rows * 10);
  if (args.contains(QStringLiteral("--apply-only"))) {
    const int r = args.indexOf(QStringLiteral("--rounds"));
    return ApplyOnly(big, rows, r > 0 && r + 1 < args.size() ? qMax(1, args[r + 1].toInt()) : 1);
  }
  if (args.contains(QStringLiteral("--sort-only"))) return SortOnly(big, large, rows);

  const double plainFetch = PlainQueryMs(big, "SELECT CODE, NAME, QTY, FLAG FROM FIX");
  const double plainSort = PlainQueryMs(big, "SELECT CODE, NAME, QTY, FLAG FROM FIX ORDER BY NAME");
  TEngineFigures l;
  const TEngineFigures e = RunEngine(big, large, rows, l);

  std::printf("rows: %d\n", rows);
  char fetchDetail[120];
  std::snprintf(fetchDetail, sizeof fetchDetail, "engine %.1f ms, plain query %.1f ms", e.Fetch, plainFetch);
  vantor::bench::ReportTarget("fetch all rows", e.Fetch / plainFetch, 2, fetchDetail);
  std::printf("sort by NAME, zh_CN collation: %8.1f ms\n", e.SortZh);
  char applyDetail[120];
  std::snprintf(applyDetail, sizeof applyDetail, "engine %.1f ms, plain inserts %.1f ms (medians of 5)", e.Apply,
                e.PlainApply);
  vantor::bench::ReportTarget("apply 1,000 inserts", e.Apply / e.PlainApply, 1.5, applyDetail);
  std::printf("locate last:  engine %8.3f ms first, %8.3f ms second (builds the hash), %8.3f ms later\n",
              e.Locate, e.LocateAgain, e.LocateLater);
  ReportSortGrowth(e, l, rows);
  char detail[160];
  std::snprintf(detail, sizeof detail, "%.2f ms at %d rows vs %.2f ms at %d", l.Locate, rows * 10, e.Locate,
                rows);
  vantor::bench::ReportTarget("first locate, growth for 10x rows", l.Locate / qMax(e.Locate, 1e-3), 12, detail);
  std::snprintf(detail, sizeof detail, "%.1f ms vs %.1f ms, %d rows", e.Sort, plainSort, rows);
  vantor::bench::ReportTarget("sort by NAME vs plain ORDER BY NAME", e.Sort / plainSort, 1, detail);
  return 0;
}
