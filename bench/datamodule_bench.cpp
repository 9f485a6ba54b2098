// The single-table data module of the returns program on a demo database
// of --rows returns, in process with the application server and the work
// centre, against the same work done by hand on the same file in the same
// run:
//   - opening with a condition until the first packet of 40 rows is in,
//     against the provider's select of 40 rows run directly;
//   - fetching every row in packets of 40, against one direct select of all;
//   - the title-click sort toggle (ascending, then descending) on 50,000
//     fetched rows, against std::stable_sort of the same keys;
//   - the calls to the server for one new record, from the append to the
//     applied batch, counted on the data object and on the work centre;
//   - opening the query form on the main dataset, its schemes listed: the
//     time and the calls, counted the same way.
// Figures are medians of --rounds rounds.
//
//   datamodule_bench [--rows N] [--rounds N]
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "BenchReport.h"
#include "ReturnSelect.h"
#include "data/Brokers.h"
#include "demodata/DemoData.h"
#include "platform/provider/SqlBackend.h"
#include "data/SingleCD.h"
#include "query/QBEOwner.h"
#include "query/QxQBE.h"
#include "data/TestFormSide.h"
#include "platform/db/Field.h"
#include "platform/db/TextCollation.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "util/TempSuite.h"
#include "workcenter/WorkCenterManager.h"
#include "workcenter/WorkCenterServer.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::Median;
using vantor::bench::TimeMs;
using vantor::bench::ReturnSelect;

namespace {

// Forwards every call to the object it wraps and counts them.
class TCountingDispatch : public TDispatch {
public:
  explicit TCountingDispatch(QVariant target) : target_(std::move(target)) {}
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    ++Calls;
    return VarToDispatch(target_)->Invoke(name, args, byRef);
  }
  QVariant GetProperty(const QString& name) override {
    ++Calls;
    return VarToDispatch(target_)->GetProperty(name);
  }
  void SetProperty(const QString& name, const QVariant& value) override {
    ++Calls;
    VarToDispatch(target_)->SetProperty(name, value);
  }
  bool HasMember(const QString& name) override { return VarToDispatch(target_)->HasMember(name); }
  int Calls = 0;

private:
  QVariant target_;
};

// The returns' form as far as the data module asks: browse state, title sorting on.
struct TFormSide : vantor::test::TTestFormSide {
  TFormSide() {
    AllRights = true;
    Handle = 0;
    Product = 1;
  }
  bool TitleSortOn() const override { return true; }
};

// Direct SQL on the suite's database file, on a connection of its own.
class TDirect {
public:
  explicit TDirect(const QString& file) : name_(QUuid::createUuid().toString()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(file);
    if (!db.open()) throw Exception(QStringLiteral("cannot open ") + file);
  }
  ~TDirect() { QSqlDatabase::removeDatabase(name_); }
  // Runs the select and reads every cell; answers the rows read.
  int ReadAll(const QString& sql) const {
    QSqlQuery q(QSqlDatabase::database(name_));
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw Exception(QStringLiteral("direct select failed: ") + sql);
    int rows = 0;
    QVariant sink;
    while (q.next()) {
      for (int c = 0, n = q.record().count(); c < n; ++c) sink = q.value(c);
      ++rows;
    }
    return rows;
  }
  QVariantList FirstRow(const QString& sql) const {
    QSqlQuery q(QSqlDatabase::database(name_));
    QVariantList row;
    if (q.exec(sql) && q.next())
      for (int c = 0, n = q.record().count(); c < n; ++c) row.append(q.value(c));
    return row;
  }

private:
  QString name_;
};

struct TSetup {
  std::unique_ptr<vantor::test::TTempSuite> Suite;
  QSharedPointer<TWorkCenterManager> Manager;
  TBrokers Brokers;
  TFormSide Form;
};

// The demo company with rows returns (and as many receipt lines), where the
// suite's client ini looks for it. Answers the returns made.
int MakeDatabase(const QString& out, int rows) {
  TDemoOptions options;
  options.ReceiptLines = rows;
  options.ArrivalLines = std::max(1, rows / 5);
  options.Returns = rows;
  auto db = TDemoBuilder(options).Build(out);
  QSqlQuery q = db->Exec(QStringLiteral("SELECT COUNT(*) FROM MOCTJ"));
  const int made = q.next() ? q.value(0).toInt() : 0;
  db->Close();
  return made;
}

void Login(TSetup& s) {
  s.Manager = TWorkCenterManager::Create(std::make_unique<TWorkCenterServer>(TServerAddress{}));
  s.Manager->SetLogin({QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), QStringLiteral("CHS")});
  s.Brokers.WorkCenter = VarFromDispatch(s.Manager);
  s.Brokers.UserID = QStringLiteral("ADMIN");
  s.Brokers.CompanyID = s.Brokers.DatabaseName = QStringLiteral("DEMO");
  s.Brokers.ProgramID = QStringLiteral("RTNI01");
  if (!s.Brokers.AttachServices() || !s.Brokers.LoadSysParams())
    throw Exception(QStringLiteral("the work centre refused the login"));
}

std::unique_ptr<TdmSingle> ConnectedModule(TSetup& s) {
  auto dm = std::make_unique<TdmSingle>(nullptr, &s.Form);
  dm->Brokers = &s.Brokers;
  dm->MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
  dm->cdsMain->SetProviderName(QStringLiteral("pvdMain"));
  if (!dm->ConnectServer()) throw Exception(QStringLiteral("the server refused the login"));
  return dm;
}

const char* kCondition = "MOCTJ.TJ005 >= '2'";

struct TFigures {
  std::vector<double> Open, OpenDirect, BareOpen, RecCount, FetchAll, FetchDirect, Asc, Desc, AscSort, DescSort, PlainSort;
  int Rows = 0, SortRows = 0;
};

void MeasureOpen(TdmSingle& dm, const TDirect& direct, TFigures& f) {
  const QString first = ReturnSelect(QLatin1String(kCondition), 40);
  f.OpenDirect.push_back(TimeMs([&] { direct.ReadAll(first); }));
  f.Open.push_back(TimeMs([&] { dm.ReopenWithCondition(dm.cdsMain, QLatin1String(kCondition)); }));
  if (dm.cdsMain->RecordCount() != 40) throw Exception(QStringLiteral("the first packet did not hold 40 rows"));
  // Where the time goes: the provider's open alone, and the record count.
  TClientDataSet bare;
  bare.SetAppServer(dm.MIDAS->AppServer());
  bare.SetProviderName(QStringLiteral("pvdMain"));
  bare.SetPacketRecords(40);
  f.BareOpen.push_back(TimeMs([&] {
    bare.DataRequest(QVariantList{QLatin1String(kCondition), QString()});
    bare.Open();
  }));
  f.RecCount.push_back(TimeMs([&] { DispCall(dm.AppServer, QStringLiteral("GetRecCount")); }));
}

void MeasureFetchAll(TdmSingle& dm, const TDirect& direct, TFigures& f) {
  const QString all = ReturnSelect(QLatin1String(kCondition), -1);
  int directRows = 0;
  f.FetchDirect.push_back(TimeMs([&] { directRows = direct.ReadAll(all); }));
  dm.ReopenWithCondition(dm.cdsMain, QLatin1String(kCondition));
  f.FetchAll.push_back(TimeMs([&] { dm.FetchAll(dm.cdsMain); }));
  f.Rows = dm.cdsMain->RecordCount();
  if (f.Rows != directRows) throw Exception(QStringLiteral("the module fetched %1 rows, the direct select %2").arg(f.Rows).arg(directRows));
}

// Title clicks on TJ003 over the first sortRows rows, against sorting the
// same texts with std::stable_sort.
void MeasureSort(TdmSingle& dm, int sortRows, TFigures& f) {
  dm.ReopenWithCondition(dm.cdsMain, QLatin1String(kCondition));
  while (dm.cdsMain->RecordCount() < sortRows && dm.cdsMain->GetNextPacket() > 0) {}
  f.SortRows = dm.cdsMain->RecordCount();
  std::vector<QString> keys;
  keys.reserve(f.SortRows);
  TField* field = dm.cdsMain->FieldByName(QStringLiteral("TJ003"));
  for (dm.cdsMain->First(); !dm.cdsMain->Eof(); dm.cdsMain->Next()) keys.push_back(field->AsString());
  dm.cdsMain->First();
  for (int r = 0; r < 3; ++r) {
    dm.SortByField(QString());
    f.Asc.push_back(TimeMs([&] { dm.SortByField(QStringLiteral("TJ003")); }));
    f.Desc.push_back(TimeMs([&] { dm.SortByField(QStringLiteral("TJ003")); }));
    if (dm.cdsMain->IndexName().isEmpty()) throw Exception(QStringLiteral("the second click did not sort descending"));
    // The keys the order is made of: each text's collation key, computed
    // once, then sorted as bytes.
    const auto collator = TTextCollator::Current(false);
    const auto sortKeys = [&] {
      std::vector<std::string> out(keys.size());
      for (size_t i = 0; i < keys.size(); ++i) collator->AppendSortKey(keys[i], out[i]);
      return out;
    };
    f.AscSort.push_back(TimeMs([&] {
      std::vector<std::string> asc = sortKeys();
      std::stable_sort(asc.begin(), asc.end());
    }));
    f.DescSort.push_back(TimeMs([&] {
      std::vector<std::string> desc = sortKeys();
      std::stable_sort(desc.begin(), desc.end(), std::greater<std::string>());
    }));
    std::vector<QString> plain = keys;
    f.PlainSort.push_back(TimeMs([&] { std::stable_sort(plain.begin(), plain.end()); }));
  }
  dm.SortByField(QString());
}

// Counts the calls made on the data object of the module and through the
// broker (the work centre and the services it attached) while it lives.
class TCallCounter {
public:
  TCallCounter(TSetup& s, TdmSingle& dm) : dm_(dm), savedServer_(dm.MIDAS->AppServer()) {
    data_ = new TCountingDispatch(savedServer_);
    dataRef_ = TDispatchRef(data_);
    dm.MIDAS->SetAppServer(VarFromDispatch(dataRef_));
    dm.AppServer = dm.MIDAS->AppServer();
    for (QVariant* slot : {&s.Brokers.WorkCenter, &s.Brokers.Validator, &s.Brokers.LookupService,
                           &s.Brokers.CounterService}) {
      if (!VarIsDispatch(*slot)) continue;
      wrapped_.push_back({slot, *slot, TDispatchRef(new TCountingDispatch(*slot))});
      *slot = VarFromDispatch(wrapped_.back().Counter);
    }
  }
  ~TCallCounter() {
    dm_.MIDAS->SetAppServer(savedServer_);
    dm_.AppServer = savedServer_;
    for (const TWrapped& w : wrapped_) *w.Slot = w.Original;
  }
  // [on the data object, through the broker]
  std::pair<int, int> Calls() const {
    int brokerCalls = 0;
    for (const TWrapped& w : wrapped_) brokerCalls += static_cast<TCountingDispatch*>(w.Counter.data())->Calls;
    return {data_->Calls, brokerCalls};
  }

private:
  struct TWrapped {
    QVariant* Slot;
    QVariant Original;
    TDispatchRef Counter;
  };
  TdmSingle& dm_;
  QVariant savedServer_;
  TCountingDispatch* data_;
  TDispatchRef dataRef_;
  std::vector<TWrapped> wrapped_;
};

// One new return on an open receipt line, through the module: the calls it
// makes on the data object and through the broker (work centre and its services).
std::pair<int, int> CountNewRecord(TSetup& s, TdmSingle& dm, const TDirect& direct) {
  const QVariantList line = direct.FirstRow(QStringLiteral(
      "SELECT TI005, TI001, TI002, TI003 FROM MOCTI WHERE TI007 - TI011 >= 1 ORDER BY TI002 DESC LIMIT 1"));
  if (line.size() != 4) throw Exception(QStringLiteral("no open receipt line"));
  dm.ReopenWithCondition(dm.cdsMain, QStringLiteral("1=0"));
  TCallCounter counter(s, dm);
  dm.cdsMain->Append();
  const char* names[] = {"TJ001", "TJ002", "TJ003", "TJ004"};
  for (int i = 0; i < 4; ++i) dm.cdsMain->FieldByName(QLatin1String(names[i]))->SetAsString(line[i].toString());
  dm.cdsMain->FieldByName(QStringLiteral("TJ005"))->SetAsString(QStringLiteral("BENCH001"));
  dm.cdsMain->FieldByName(QStringLiteral("TJ006"))->SetAsFloat(0.01);
  if (TField* source = dm.cdsMain->FindField(QStringLiteral("TJ009"))) source->SetAsString(QStringLiteral("1"));
  if (!dm.ApplyDataSet(dm.cdsMain)) throw Exception(QStringLiteral("the new return was refused"));
  return counter.Calls();
}

// The entry form as far as its query form asks.
class TQueryOwner : public QWidget, public IQBEOwner {
public:
  explicit TQueryOwner(TBrokers* brokers) : brokers_(brokers) {}
  TBrokers* QBEBrokers() const override { return brokers_; }
  int SqlType() const override { return 0; }
  int DateKind() const override { return 1; }
  QString DateSeparatorText() const override { return QStringLiteral("/"); }
  QStringList GridComboItems(const QString&) const override { return {}; }
  QString ControlType(const QString&, QString*, QString*) const override { return {}; }
  void ReloadSchemeMenu() override {}
  void RenameSchemeMenuItem(const QString&, const QString&) override {}

private:
  TBrokers* brokers_;
};

// Opening the query form on the module's main dataset (its schemes listed):
// the median time and the calls the last opening made.
std::pair<double, std::pair<int, int>> MeasureQueryForm(TSetup& s, TdmSingle& dm, int rounds) {
  TQueryOwner owner(&s.Brokers);
  std::vector<double> times;
  std::pair<int, int> calls;
  for (int r = 0; r < rounds; ++r) {
    TCallCounter counter(s, dm);
    TQBEForm* form = nullptr;
    times.push_back(TimeMs([&] {
      form = CreateForm<TQBEForm>(&owner);
      form->InitQuery(dm.cdsMain, QStringLiteral("MOCTJ"), false, QStringLiteral("PURMA.MA002 TJ001C"),
                      QStringLiteral("TJ002,TJ003,TJ004,TJ005"));
    }));
    calls = counter.Calls();
    form->Free();
  }
  return {Median(times), calls};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rows = std::max(1000, Arg(args, "--rows", 100000));
  const int rounds = std::max(1, Arg(args, "--rounds", 3));
  const int sortRows = std::min(rows / 2, 50000);

  TSetup s;
  s.Suite = std::make_unique<vantor::test::TTempSuite>(QCoreApplication::applicationDirPath());
  const QString file = s.Suite->FilePath(QStringLiteral("c_Data/DEMO.db"));
  QElapsedTimer building;
  building.start();
  int made = 0;
  try {
    made = MakeDatabase(file, rows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datamodule_bench: %s\n", e.what());
    return 1;
  }
  std::printf("datamodule_bench: demo database of %d returns built in %.1f s\n", made, building.nsecsElapsed() / 1e9);

  TFigures f;
  std::pair<int, int> calls;
  std::pair<double, std::pair<int, int>> queryForm;
  try {
    Login(s);
    const TDirect direct(file);
    auto dm = ConnectedModule(s);
    MeasureOpen(*dm, direct, f);  // warm-up
    f = TFigures();
    for (int r = 0; r < rounds; ++r) MeasureOpen(*dm, direct, f);
    for (int r = 0; r < rounds; ++r) MeasureFetchAll(*dm, direct, f);
    MeasureSort(*dm, sortRows, f);
    calls = CountNewRecord(s, *dm, direct);
    queryForm = MeasureQueryForm(s, *dm, rounds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datamodule_bench: %s\n", e.what());
    return 1;
  }

  char detail[200];
  const double open = Median(f.Open), openDirect = Median(f.OpenDirect);
  std::printf("datamodule_bench: condition %s, %d rows, %d rounds\n", kCondition, f.Rows, rounds);
  std::printf("  open with a condition, first 40 rows      %8.2fx  module %.2f ms, direct select of 40 rows %.2f ms\n",
              open / openDirect, open, openDirect);
  std::printf("    of which a bare client dataset's open %.2f ms, GetRecCount %.2f ms\n", Median(f.BareOpen), Median(f.RecCount));
  const double all = Median(f.FetchAll), allDirect = Median(f.FetchDirect);
  std::printf("  fetch all rows in packets of 40           %8.2fx  module %.1f ms (%d packets), one direct select %.1f ms\n",
              all / allDirect, all, (f.Rows + 39) / 40, allDirect);
  const double asc = Median(f.Asc), desc = Median(f.Desc), ascSort = Median(f.AscSort), descSort = Median(f.DescSort);
  std::snprintf(detail, sizeof detail, "click %.1f ms, collation keys + std::stable_sort %.1f ms, %d rows", asc, ascSort,
                f.SortRows);
  vantor::bench::ReportTarget("sort toggle ascending vs stable_sort", asc / ascSort, 2, detail);
  std::snprintf(detail, sizeof detail, "click %.1f ms, collation keys + std::stable_sort %.1f ms, %d rows", desc, descSort,
                f.SortRows);
  vantor::bench::ReportTarget("sort toggle descending vs stable_sort", desc / descSort, 2, detail);
  std::printf("    (std::stable_sort of the texts by code point, no collation: %.1f ms)\n", Median(f.PlainSort));
  std::printf("  calls for one new record                  %d on the data object, %d through the broker\n", calls.first,
              calls.second);
  std::printf("  opening the query form                    %.1f ms, %d calls on the data object, %d through the broker\n",
              queryForm.first, queryForm.second.first, queryForm.second.second);
  return 0;
}
