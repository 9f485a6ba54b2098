// Records added through the single-table entry form the way a clerk adds
// them: F5 for the first, then per record the key, the name and the quantity
// typed on the first page with Enter between them, Enter at the page's end
// to reach the second page, the remark and the class, and Enter on the last
// control to save; keep-on-add (the default) starts the next record at once,
// else F5 does. Real key events on the small article program of the form
// tests (TSTI01 over TSTMA), under the offscreen platform. Where a key
// leaves the focus elsewhere than on the field the clerk types next, the
// clerk clicks into that field; such clicks are counted and shown. Two ways:
//   - in process: the application server's objects made in this process, on
//     the suite's SQLite file; the calls made at the data-object boundary
//     and through the broker are counted by wrapping both;
//   - over TCP: a nexsrvd child process on loopback serving the same file,
//     the data module and the work centre both connected to it; the round
//     trips are those TRemoteChannel counts.
// The baseline is the same rows written by one prepared INSERT in one
// transaction on a copy of the same database file, in the same run; also
// shown: the same INSERTs committed one by one, and over TCP the time of
// one bare round trip. Rounds alternate the ways; figures are medians. At
// the end every typed row must be in the database, field by field, and no
// message box may have been asked for: otherwise the program exits 1.
//
//   singleform_bench [--records N] [--rounds N]
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <QWindow>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "BenchReport.h"
#include "FormBench.h"
#include "ServerDaemon.h"
#include "data/Brokers.h"
#include "demodata/DemoData.h"
#include "forms/SingleFormSupport.h"
#include "platform/db/DataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/provider/SqlBackend.h"
#include "platform/remote/RemoteChannel.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/DialogHost.h"
#include "util/TempSuite.h"
#include "workcenter/WorkCenterManager.h"
#include "workcenter/WorkCenterServer.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::DataLogin;
using vantor::bench::TDirect;
using vantor::bench::Focus;
using vantor::bench::TRecordingDialogs;
using vantor::bench::TypeRecords;
using vantor::bench::TServerDaemon;
using vantor::bench::WaitExposed;
using vantor::bench::WriteClientIni;
using vantor::bench::Median;
using vantor::bench::TimeMs;
using vantor::test::TfrmArticles;

namespace {

// Forwards every call to the object it wraps and counts them by member.
class TCountingDispatch : public TDispatch {
public:
  explicit TCountingDispatch(QVariant target, QString side) : target_(std::move(target)), side_(std::move(side)) {}
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    // Calls are told apart by what they name first: the provider, the
    // server procedure, the item asked for.
    const bool named = !args.isEmpty() && args[0].typeId() == QMetaType::QString;
    Count(named ? name + QStringLiteral(" ") + args[0].toString().left(24) : name);
    return VarToDispatch(target_)->Invoke(name, args, byRef);
  }
  QVariant GetProperty(const QString& name) override {
    Count(name);
    return VarToDispatch(target_)->GetProperty(name);
  }
  void SetProperty(const QString& name, const QVariant& value) override {
    Count(name);
    VarToDispatch(target_)->SetProperty(name, value);
  }
  bool HasMember(const QString& name) override { return VarToDispatch(target_)->HasMember(name); }
  std::map<QString, int>* Tally = nullptr;
  int Calls = 0;

private:
  void Count(const QString& name) {
    ++Calls;
    if (Tally) ++(*Tally)[side_ + name];
  }
  QVariant target_;
  QString side_;
};

// Wraps the form's data object and the broker's services in counters while
// it lives (in process only: handing the connection another object would
// close its socket).
class TCallCounter {
public:
  TCallCounter(TfrmArticles& form, std::map<QString, int>* tally) : dm_(*form.Module()) {
    saved_ = dm_.MIDAS->AppServer();
    data_ = new TCountingDispatch(saved_, QStringLiteral("data object: "));
    data_->Tally = tally;
    dataRef_ = TDispatchRef(data_);
    dm_.MIDAS->SetAppServer(VarFromDispatch(dataRef_));
    dm_.AppServer = dm_.MIDAS->AppServer();
    TBrokers* b = form.Brokers;
    for (QVariant* slot : {&b->WorkCenter, &b->Validator, &b->LookupService, &b->CounterService}) {
      if (!VarIsDispatch(*slot)) continue;
      auto* counter = new TCountingDispatch(*slot, QStringLiteral("broker: "));
      counter->Tally = tally;
      wrapped_.push_back({slot, *slot, TDispatchRef(counter), counter});
      *slot = VarFromDispatch(wrapped_.back().Ref);
    }
  }
  ~TCallCounter() {
    dm_.MIDAS->SetAppServer(saved_);
    dm_.AppServer = saved_;
    for (const TWrapped& w : wrapped_) *w.Slot = w.Original;
  }
  int DataCalls() const { return data_->Calls; }
  int BrokerCalls() const {
    int n = 0;
    for (const TWrapped& w : wrapped_) n += w.Counter->Calls;
    return n;
  }

private:
  struct TWrapped {
    QVariant* Slot;
    QVariant Original;
    TDispatchRef Ref;
    TCountingDispatch* Counter;
  };
  TdmSingle& dm_;
  QVariant saved_;
  TCountingDispatch* data_;
  TDispatchRef dataRef_;
  std::vector<TWrapped> wrapped_;
};

// What the clerk types for record i of a run whose keys begin with prefix.
struct TArticle {
  QString Key, Name, Quantity, Remark, Class;
};

TArticle Article(const QString& prefix, int i) {
  return {prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Bolt M6 x %1").arg(10 + i % 90),
          QString::number(1 + i % 97), QStringLiteral("batch %1").arg(i / 10), QStringLiteral("C%1").arg(i % 7)};
}

// The baseline: the same rows, the columns the form's save writes, by one
// prepared INSERT; in one transaction, or committed row by row.
double InsertDirectly(const TDirect& direct, const QString& prefix, int records, bool oneTransaction) {
  QSqlDatabase db = direct.Db();
  return TimeMs([&] {
    if (oneTransaction) db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO TSTMA (MA001, MA002, MA003, MA004, MA005, COMPANY, CREATOR, USR_GROUP, "
                             "CREATE_DATE, FLAG) VALUES (?, ?, ?, ?, ?, 'DEMO', 'ADMIN', 'G00', '20261213', 1)"));
    for (int i = 0; i < records; ++i) {
      const TArticle a = Article(prefix, i);
      q.addBindValue(a.Key);
      q.addBindValue(a.Name);
      q.addBindValue(a.Quantity.toDouble());
      q.addBindValue(a.Remark);
      q.addBindValue(a.Class);
      if (!q.exec()) throw Exception(QStringLiteral("baseline insert: ") + q.lastError().text());
    }
    if (oneTransaction && !db.commit()) throw Exception(QStringLiteral("baseline commit failed"));
  });
}

// Every typed row is in the file with what was typed; answers how many.
int CheckRows(const QString& file, const QString& prefix, int records) {
  TDirect direct(file);
  QSqlQuery q(direct.Db());
  q.exec(QStringLiteral("SELECT MA001, MA002, MA003, MA004, MA005 FROM TSTMA WHERE MA001 LIKE '%1%' ORDER BY MA001")
             .arg(prefix));
  int found = 0;
  while (q.next()) {
    const TArticle a = Article(prefix, found);
    if (q.value(0).toString() != a.Key || q.value(1).toString() != a.Name ||
        q.value(2).toDouble() != a.Quantity.toDouble() || q.value(3).toString() != a.Remark ||
        q.value(4).toString() != a.Class) {
      std::fprintf(stderr, "singleform_bench: row %s differs from what was typed\n", qPrintable(q.value(0).toString()));
      return -1;
    }
    ++found;
  }
  return found == records ? found : -1;
}

// The form as a program's controller starts it, logged in through manager.
TfrmArticles* OpenForm(const vantor::test::TTempSuite& suite, const QSharedPointer<TWorkCenterManager>& manager) {
  auto* form = CreateForm<TfrmArticles>(nullptr);
  form->SetModuleFileName(suite.FilePath(QStringLiteral("C_PKG/TSTI01C.so")));
  form->Brokers->WorkCenter = VarFromDispatch(manager);
  form->InitForm(QVariantList{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0, QStringLiteral("x")});
  if (!form->Main()->Active()) throw Exception(QStringLiteral("the article form did not open its data"));
  form->Show();
  QApplication::setActiveWindow(form);
  WaitExposed(form);
  return form;
}

// Where the form's keys did not bring the focus to the next field, the clerk
// clicks into it; each such click is counted by the step it followed.
std::map<QString, int> gClicks;

void ExpectFocus(QWidget* want, const char* step) {
  if (Focus() == want) return;
  ++gClicks[QStringLiteral("after %1: on %2 instead of %3")
                .arg(QLatin1String(step), Focus() ? Focus()->objectName() : QStringLiteral("nothing"),
                     want->objectName())];
  QTest::mouseClick(want, Qt::LeftButton);
  if (Focus() != want)
    throw Exception(QStringLiteral("after %1 a click did not bring the focus to %2")
                        .arg(QLatin1String(step), want->objectName()));
}

// Types into the focused control over whatever it holds, then Enter.
void TypeAndEnter(const QString& text) {
  QWidget* w = Focus();
  if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->text().isEmpty()) {
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
  }
  QTest::keyClicks(w, text);
  QTest::keyClick(w, Qt::Key_Return);
}

// One record as the clerk enters it; the form is adding when it starts.
void EnterRecord(TfrmArticles& form, const TArticle& a) {
  ExpectFocus(form.edMA001, "starting the record");
  TypeAndEnter(a.Key);
  ExpectFocus(form.edMA002, "Enter on the key");
  TypeAndEnter(a.Name);
  ExpectFocus(form.edMA003, "Enter on the name");
  TypeAndEnter(a.Quantity);
  ExpectFocus(form.edMA004, "Enter at the end of the first page");
  TypeAndEnter(a.Remark);
  ExpectFocus(form.edMA005, "Enter on the remark");
  TypeAndEnter(a.Class);  // Enter on the last control saves
}

struct TRound {
  double Ms = 0;
  quint64 Trips = 0;
  int DataCalls = 0, BrokerCalls = 0;
};

// Adds records records with keys prefix..., through a fresh form; counts
// the calls (in process) or the round trips (over TCP) of the adds alone.
TRound AddThroughForm(const vantor::test::TTempSuite& suite, const QSharedPointer<TWorkCenterManager>& manager,
                      TRecordingDialogs& dialogs, const QString& prefix, int records, bool countCalls,
                      std::map<QString, int>* tally) {
  std::unique_ptr<TfrmArticles> form(OpenForm(suite, manager));
  std::unique_ptr<TCallCounter> counter;
  if (countCalls) counter = std::make_unique<TCallCounter>(*form, tally);
  TRound round;
  const quint64 tripsBefore = TRemoteChannel::RoundTrips();
  round.Ms = TypeRecords(*form, dialogs, records, [&](int i) { EnterRecord(*form, Article(prefix, i)); });
  round.Trips = TRemoteChannel::RoundTrips() - tripsBefore;
  if (counter) {
    round.DataCalls = counter->DataCalls();
    round.BrokerCalls = counter->BrokerCalls();
  }
  counter.reset();
  if (form->EditStateValue != esBrowse) form->DoCancel(false);
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int records = std::max(10, Arg(args, "--records", 200));
  const int rounds = std::max(1, Arg(args, "--rounds", 5));

  vantor::test::TTempSuite suite(QCoreApplication::applicationDirPath());
  const QString file = suite.FilePath(QStringLiteral("c_Data/DEMO.db"));
  const QString baseFile = suite.FilePath(QStringLiteral("c_Data/BASE.db"));
  TRecordingDialogs dialogs;
  TDialogHostScope dialogScope(&dialogs);

  std::vector<double> inMs, tcpMs, baseMs, autoMs;
  std::map<QString, int> tally;
  quint64 trips = 0, localTrips = 0;
  int dataCalls = 0, brokerCalls = 0;
  double rawTripUs = 0;
  try {
    TDemoOptions options;
    options.ScaleRows(200);
    TDemoBuilder(options).Build(file)->Close();
    {
      TDirect direct(file);
      for (const char* sql : vantor::test::kSingleFixture) direct.Exec(QString::fromUtf8(sql));
    }
    if (!QFile::copy(file, baseFile)) throw Exception(QStringLiteral("cannot copy the database file"));

    const TServerDaemon daemon(suite.FilePath(QStringLiteral("c_Data")));
    const int port = daemon.Port();
    SetProcessCredential(TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), port, QStringLiteral("ADMIN"),
                                                  QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                                                  QLatin1String(TDemoOptions::Password)));

    const auto localManager = TWorkCenterManager::Create(std::make_unique<TWorkCenterServer>(TServerAddress{}));
    localManager->SetLogin({QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), QStringLiteral("CHS")});
    const auto tcpManager = TWorkCenterManager::Create(
        std::make_unique<TWorkCenterServer>(TServerAddress{QStringLiteral("localhost"), port}));
    tcpManager->SetLogin({QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), QStringLiteral("CHS")});

    const TDirect base(baseFile);
    const auto local = [&](const QString& prefix, int n, std::map<QString, int>* t) {
      WriteClientIni(suite, QStringLiteral("127.0.0.1"), 211);
      return AddThroughForm(suite, localManager, dialogs, prefix, n, true, t);
    };
    const auto tcp = [&](const QString& prefix, int n) {
      WriteClientIni(suite, QStringLiteral("localhost"), port);
      return AddThroughForm(suite, tcpManager, dialogs, prefix, n, false, nullptr);
    };
    // Warm-up: the first form of each way loads what later ones find ready.
    local(QStringLiteral("WL"), 10, nullptr);
    tcp(QStringLiteral("WT"), 10);
    InsertDirectly(base, QStringLiteral("WB"), 10, true);

    for (int r = 0; r < rounds; ++r) {
      const QString tag = QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
      const TRound in = local(QStringLiteral("L") + tag, records, r == 0 ? &tally : nullptr);
      inMs.push_back(in.Ms);
      dataCalls = in.DataCalls;
      localTrips += in.Trips;
      brokerCalls = in.BrokerCalls;
      const TRound over = tcp(QStringLiteral("T") + tag, records);
      tcpMs.push_back(over.Ms);
      trips = over.Trips;
      baseMs.push_back(InsertDirectly(base, QStringLiteral("B") + tag, records, true));
      autoMs.push_back(InsertDirectly(base, QStringLiteral("A") + tag, records, false));
    }

    // One bare round trip: a call the server answers without its database.
    TSocketConnection conn;
    conn.SetAddress(QStringLiteral("127.0.0.1"));
    conn.SetPort(port);
    conn.SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    conn.Open();
    const QVariant server = conn.AppServer();
    DispCall(server, QStringLiteral("Connect"), {DataLogin(QStringLiteral("TSTI01"))});
    constexpr int kTrips = 500;
    const quint64 before = TRemoteChannel::RoundTrips();
    const double ms = TimeMs([&] {
      for (int i = 0; i < kTrips; ++i) DispCall(server, QStringLiteral("Whatis"), {QStringLiteral("TODAY")});
    });
    if (TRemoteChannel::RoundTrips() - before != kTrips) throw Exception(QStringLiteral("the bare calls did not each cross once"));
    rawTripUs = ms * 1000 / kTrips;
    conn.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "singleform_bench: %s\n", e.what());
    return 1;
  }

  // The work must have been done: every typed row, as typed.
  bool complete = true;
  for (int r = 0; r < rounds; ++r) {
    const QString tag = QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
    for (const QString& prefix : {QStringLiteral("L") + tag, QStringLiteral("T") + tag})
      if (CheckRows(file, prefix, records) != records) {
        std::fprintf(stderr, "singleform_bench: the records %s... did not all arrive as typed\n", qPrintable(prefix));
        complete = false;
      }
  }
  if (!dialogs.Texts.isEmpty()) {
    for (const QString& text : dialogs.Texts) std::fprintf(stderr, "singleform_bench: message: %s\n", qPrintable(text));
    complete = false;
  }

  const double in = Median(inMs), over = Median(tcpMs), base = Median(baseMs), autoCommit = Median(autoMs);
  const auto perSecond = [records](double ms) { return records * 1000.0 / ms; };
  std::printf("singleform_bench: %d records per round typed into the article form, medians of %d rounds\n", records,
              rounds);
  std::printf("  baseline: prepared INSERTs, one transaction   %9.0f adds/s  (%.3f ms per record)\n", perSecond(base),
              base / records);
  std::printf("            the same, committed row by row      %9.0f adds/s  (%.3f ms per record)\n",
              perSecond(autoCommit), autoCommit / records);
  std::printf("  %-40s %8.2fx  %.1f adds/s, %.2f ms per record (time against the baseline)\n",
              "in process, form vs INSERTs", in / base, perSecond(in), in / records);
  std::printf("  %-40s %8.2fx  %.1f adds/s, %.2f ms per record (time against the baseline)\n",
              "over nexsrvd, form vs INSERTs", over / base, perSecond(over), over / records);
  std::printf("  calls per saved record in process        %.2f on the data object, %.2f through the broker"
              " (%llu round trips)\n",
              double(dataCalls) / records, double(brokerCalls) / records, static_cast<unsigned long long>(localTrips));
  for (const auto& [name, count] : tally)
    std::printf("      %-44s %.2f\n", qPrintable(name), double(count) / records);
  std::printf("  round trips per saved record over TCP    %.2f  (a bare round trip %.0f us: %.2f ms of the %.2f ms)\n",
              double(trips) / records, rawTripUs, trips * rawTripUs / 1000 / records, over / records);
  for (const auto& [what, count] : gClicks)
    std::printf("  a click was needed %.2f times per record, %s\n", double(count) / (2 * (rounds * records + 10)),
                qPrintable(what));
  std::printf("  rows arrived                             %s\n", complete ? "every typed record, as typed" : "NOT ALL");
  return complete ? 0 : 1;
}
