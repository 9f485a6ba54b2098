// Returns saved through the return window the way a clerk enters them: F5
// for a new return (or the next one started by keep-on-add), then the
// supplier, the source document's type, number and line, the return date,
// the quantity and the remark, each typed into its control and left with
// Tab, and Enter on the remark to save. Real key events on the program's
// own window, under the offscreen platform. Every return goes to its own
// receipt line, inserted beforehand, so each one is valid. Two ways:
//   - in process: the application server's objects made in this process on
//     the suite's SQLite file; the calls at the data-object boundary and
//     through the broker are counted by wrapping both;
//   - over TCP: a nexsrvd child process on loopback serving the same file;
//     the round trips are those TRemoteChannel counts.
// The baseline is the same returns written by plain SQL on a copy of the
// file, in one transaction, with the checks the window makes: per return
// the supplier, the source line and its open quantity, and no return of the
// same line and date, as SELECTs, then the INSERT and the UPDATE of the
// line's returned quantity.
//
// The calls of one return are also compared with each other, member and
// every argument: a call made twice for one return asks the server what the
// window was already told. Each such repeat is printed, and the target (no
// repeated call) is printed as met or NOT met. Every typed return must be in
// the database as typed and no message box may have been asked for:
// otherwise the program exits 1.
//
//   rtni01_bench [--records N] [--rounds N]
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
#include <set>
#include <vector>

#include "BenchReport.h"
#include "FormBench.h"
#include "ServerDaemon.h"
#include "controls/ZkmEdit.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "data/Brokers.h"
#include "demodata/DemoData.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/provider/SqlBackend.h"
#include "platform/remote/RemoteChannel.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "program/Rtni01CF.h"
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

namespace {

const QString kSupplier = QStringLiteral("BS01");
const QString kDocType = QStringLiteral("ZB01");
const QString kReturnDate = QStringLiteral("20250301");

// What the benchmark adds to the demo rows: a trading supplier, an item
// without a package unit (so the remark is the last field), and the closed
// period far enough back for the return date.
const char* const kFixture[] = {
    "UPDATE ADMSP SET SP003 = '202001' WHERE SP002 = 'SYS011'",
    "INSERT INTO PURMA (MA001, MA002, MA003, MA014) VALUES ('BS01', 'Bench supplier', 'Bench supplier Ltd', '1')",
    "INSERT INTO INVMB (MB001, MB002, MB003, MB004, MB005, MB006) VALUES ('BI01', 'Bench washer', 'M8', 'PCS', '', "
    "'N')",
};

// A call's arguments as text, deep, so that identical calls compare equal.
QString Describe(const QVariant& v) {
  if (VarIsArray(v)) {
    QStringList parts;
    for (const QVariant& e : v.toList()) parts << Describe(e);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
  }
  if (VarIsDispatch(v)) return QStringLiteral("<object>");
  if (!v.isValid() || v.isNull()) return QStringLiteral("null");
  return v.toString();
}

// What every counter of one window shares: calls by kind over the run, and
// the calls of the return being entered, arguments and all.
struct TTally {
  struct TRepeat {
    int Extra = 0;       // calls beyond the first, summed over the returns
    QString Example;     // one such call, arguments and all
  };
  std::map<QString, int> ByKind;
  // The current return's calls: by member and arguments, with their kind.
  std::map<QString, std::pair<QString, int>> OfRecord;
  // Calls made again within one return, by kind.
  std::map<QString, TRepeat> Repeats;
  // Calls identical to one of an earlier return of the same window, by kind.
  std::map<QString, TRepeat> Earlier;
  std::set<QString> Seen;
  int Calls = 0;

  void Add(const QString& kind, const QString& call) {
    ++Calls;
    ++ByKind[kind];
    auto& entry = OfRecord[call];
    entry.first = kind;
    ++entry.second;
  }
  void EndRecord() {
    for (const auto& [call, entry] : OfRecord) {
      const auto& [kind, n] = entry;
      if (n > 1) Note(Repeats[kind], n - 1, call);
      if (Seen.count(call)) Note(Earlier[kind], 1, call);
    }
    for (const auto& [call, entry] : OfRecord) Seen.insert(call);
    OfRecord.clear();
  }

private:
  static void Note(TRepeat& r, int extra, const QString& call) {
    r.Extra += extra;
    if (r.Example.isEmpty()) r.Example = call;
  }
};

// Forwards every call to the object it wraps and counts it by member, and by
// member and arguments within the current return.
class TCountingDispatch : public TDispatch {
public:
  TCountingDispatch(QVariant target, QString side, TTally* tally)
      : target_(std::move(target)), side_(std::move(side)), tally_(tally) {}
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    // Calls are told apart by what they name first: the provider, the
    // table and kind asked, the server procedure.
    QString kind = name;
    for (int i = 0; i < 2 && i < args.size() && args[i].typeId() == QMetaType::QString; ++i)
      kind += (i ? QStringLiteral("/") : QStringLiteral(" ")) + args[i].toString().left(24);
    Count(kind, name + QLatin1Char('(') + Describe(QVariant(args)) + QLatin1Char(')'));
    return VarToDispatch(target_)->Invoke(name, args, byRef);
  }
  QVariant GetProperty(const QString& name) override {
    Count(name, name);
    return VarToDispatch(target_)->GetProperty(name);
  }
  void SetProperty(const QString& name, const QVariant& value) override {
    // A property set stays in this process: the broker's object keeps it.
    Count(name + QStringLiteral(" (set)"), name + QStringLiteral(" := ") + Describe(value));
    VarToDispatch(target_)->SetProperty(name, value);
  }
  bool HasMember(const QString& name) override { return VarToDispatch(target_)->HasMember(name); }

private:
  void Count(const QString& kind, const QString& call) { tally_->Add(side_ + kind, side_ + call); }
  QVariant target_;
  QString side_;
  TTally* tally_;
};

// Wraps the window's data object and the broker's services in counters
// while it lives (in process only: handing the connection another object
// would close its socket).
class TCallCounter {
public:
  TCallCounter(TfrmRtni01& form, TTally* tally) : dm_(*form.ReturnModule()) {
    saved_ = dm_.MIDAS->AppServer();
    dataRef_ = TDispatchRef(new TCountingDispatch(saved_, QStringLiteral("data object: "), tally));
    dm_.MIDAS->SetAppServer(VarFromDispatch(dataRef_));
    dm_.AppServer = dm_.MIDAS->AppServer();
    TBrokers* b = form.Brokers;
    for (QVariant* slot : {&b->WorkCenter, &b->Validator, &b->LookupService, &b->CounterService}) {
      if (!VarIsDispatch(*slot)) continue;
      TDispatchRef ref(new TCountingDispatch(*slot, QStringLiteral("broker: "), tally));
      wrapped_.push_back({slot, *slot, ref});
      *slot = VarFromDispatch(ref);
    }
  }
  ~TCallCounter() {
    dm_.MIDAS->SetAppServer(saved_);
    dm_.AppServer = saved_;
    for (const TWrapped& w : wrapped_) *w.Slot = w.Original;
  }

private:
  struct TWrapped {
    QVariant* Slot;
    QVariant Original;
    TDispatchRef Ref;
  };
  TdmRtni01& dm_;
  QVariant saved_;
  TDispatchRef dataRef_;
  std::vector<TWrapped> wrapped_;
};

// What the clerk types for return i of a run: its source line is line i+1
// of the run's own receipt document.
struct TReturn {
  QString DocNumber, Line, Quantity, Remark;
};

QString DocNumber(const QString& run) { return QStringLiteral("BR") + run; }

// The receipt line's quantity leaves room for the return.
int LineQuantity(int i) { return 50 + i % 50; }

TReturn Return(const QString& run, int i) {
  return {DocNumber(run), QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')), QString::number(1 + i % 7),
          QStringLiteral("bench %1").arg(i)};
}

// The receipt lines of one run, one per return.
void InsertSourceLines(const TDirect& direct, const QString& run, int records) {
  QSqlDatabase db = direct.Db();
  db.transaction();
  QSqlQuery q(db);
  q.prepare(QStringLiteral("INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010, "
                           "TI011, TI012, TI013) VALUES (?, ?, ?, 'BI01', ?, '20250110', ?, 'PCS', 0, '', 0, 0, '')"));
  for (int i = 0; i < records; ++i) {
    const TReturn r = Return(run, i);
    q.addBindValue(kDocType);
    q.addBindValue(r.DocNumber);
    q.addBindValue(r.Line);
    q.addBindValue(kSupplier);
    q.addBindValue(LineQuantity(i));
    if (!q.exec()) throw Exception(QStringLiteral("source line: ") + q.lastError().text());
  }
  if (!db.commit()) throw Exception(QStringLiteral("source lines not committed"));
}

// The baseline: per return the checks the window makes, as SELECTs, then
// the row and the line's returned quantity; one transaction for all.
double InsertDirectly(const TDirect& direct, const QString& run, int records) {
  QSqlDatabase db = direct.Db();
  return TimeMs([&] {
    db.transaction();
    QSqlQuery supplier(db), line(db), twin(db), insert(db), settle(db);
    supplier.prepare(QStringLiteral("SELECT MA002, MA014 FROM PURMA WHERE MA001 = ?"));
    line.prepare(QStringLiteral(
        "SELECT MOCTI.TI007 - COALESCE((SELECT SUM(R.TJ006) FROM MOCTJ R WHERE R.TJ009 = '1' AND R.TJ002 = "
        "MOCTI.TI001 AND R.TJ003 = MOCTI.TI002 AND R.TJ004 = MOCTI.TI003 AND R.TJ005 < ?), 0) FROM MOCTI "
        "WHERE MOCTI.TI001 = ? AND MOCTI.TI002 = ? AND MOCTI.TI003 = ?"));
    twin.prepare(QStringLiteral("SELECT 1 FROM MOCTJ WHERE TJ002 = ? AND TJ003 = ? AND TJ004 = ? AND TJ005 = ?"));
    insert.prepare(QStringLiteral("INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ007, TJ008, TJ009, "
                                  "COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES (?, ?, ?, ?, ?, ?, ?, 0, "
                                  "'1', 'DEMO', 'ADMIN', 'G00', '20261213093000000', 1)"));
    settle.prepare(QStringLiteral(
        "UPDATE MOCTI SET TI011 = COALESCE((SELECT SUM(TJ006) FROM MOCTJ WHERE TJ009 = '1' AND TJ002 = ? AND "
        "TJ003 = ? AND TJ004 = ?), 0) WHERE TI001 = ? AND TI002 = ? AND TI003 = ?"));
    const auto run_ = [](QSqlQuery& q, const QVariantList& values) {
      for (const QVariant& v : values) q.addBindValue(v);
      if (!q.exec()) throw Exception(QStringLiteral("baseline: ") + q.lastError().text());
    };
    for (int i = 0; i < records; ++i) {
      const TReturn r = Return(run, i);
      run_(supplier, {kSupplier});
      if (!supplier.next() || supplier.value(1).toString().trimmed() != QLatin1String("1"))
        throw Exception(QStringLiteral("baseline: no trading supplier"));
      run_(line, {kReturnDate, kDocType, r.DocNumber, r.Line});
      if (!line.next() || line.value(0).toDouble() < r.Quantity.toDouble())
        throw Exception(QStringLiteral("baseline: source line %1 missing or short").arg(r.Line));
      run_(twin, {kDocType, r.DocNumber, r.Line, kReturnDate});
      if (twin.next()) throw Exception(QStringLiteral("baseline: line %1 already returned that day").arg(r.Line));
      run_(insert, {kSupplier, kDocType, r.DocNumber, r.Line, kReturnDate, r.Quantity.toDouble(), r.Remark});
      run_(settle, {kDocType, r.DocNumber, r.Line, kDocType, r.DocNumber, r.Line});
    }
    if (!db.commit()) throw Exception(QStringLiteral("baseline commit failed"));
  });
}

// Every return of the run is in the file as typed; answers how many, -1
// when one differs. settled: how many source lines show their return.
int CheckRows(const QString& file, const QString& run, int records, int& settled) {
  TDirect direct(file);
  QSqlQuery q(direct.Db());
  q.prepare(QStringLiteral("SELECT TJ001, TJ004, TJ005, TJ006, TJ007, TJ009, TI011 FROM MOCTJ JOIN MOCTI ON "
                           "TI001 = TJ002 AND TI002 = TJ003 AND TI003 = TJ004 WHERE TJ002 = ? AND TJ003 = ? "
                           "ORDER BY TJ004"));
  q.addBindValue(kDocType);
  q.addBindValue(DocNumber(run));
  q.exec();
  int found = 0;
  settled = 0;
  while (q.next()) {
    const TReturn r = Return(run, found);
    if (q.value(0).toString() != kSupplier || q.value(1).toString() != r.Line ||
        q.value(2).toString() != kReturnDate || q.value(3).toDouble() != r.Quantity.toDouble() ||
        q.value(4).toString() != r.Remark || q.value(5).toString() != QLatin1String("1")) {
      std::fprintf(stderr, "rtni01_bench: return %s/%s differs from what was typed\n", qPrintable(DocNumber(run)),
                   qPrintable(q.value(1).toString()));
      return -1;
    }
    if (q.value(6).toDouble() == r.Quantity.toDouble()) ++settled;
    ++found;
  }
  return found == records ? found : -1;
}

// The window as the program's controller starts it, logged in through manager.
TfrmRtni01* OpenForm(const vantor::test::TTempSuite& suite, const QSharedPointer<TWorkCenterManager>& manager) {
  auto* form = CreateForm<TfrmRtni01>(nullptr);
  form->SetModuleFileName(suite.FilePath(QStringLiteral("C_PKG/RTNI01C.so")));
  form->Brokers->WorkCenter = VarFromDispatch(manager);
  form->InitForm(QVariantList{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0, QString()});
  if (!form->ReturnModule() || !form->ReturnModule()->cdsMain->Active())
    throw Exception(QStringLiteral("the return window did not open its data"));
  form->Show();
  QApplication::setActiveWindow(form);
  WaitExposed(form);
  return form;
}

// The line edit that takes the typing of a control: the control itself or
// the edit inside a lookup combo.
QLineEdit* Input(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit;
  auto* edit = control->findChild<QLineEdit*>();
  if (!edit) throw Exception(control->objectName() + QStringLiteral(" takes no typing"));
  return edit;
}

// Into the control, over what it holds; then the key that leaves it.
void Type(QWidget* control, const QString& text, Qt::Key leave = Qt::Key_Tab) {
  QLineEdit* edit = Input(control);
  if (!edit->isEnabled() || edit->isReadOnly())
    throw Exception(control->objectName() + QStringLiteral(" does not take typing"));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, leave);
}

// One return as the clerk enters it; the window is adding when it starts.
void EnterReturn(TfrmRtni01& form, const TReturn& r) {
  Type(form.edTJ001, kSupplier);
  Type(form.edTJ002, kDocType);
  Type(form.edTJ003, r.DocNumber);
  Type(form.edTJ004, r.Line);
  Type(form.edTJ005, kReturnDate);
  Type(form.edTJ006, r.Quantity);
  Type(form.edTJ007, r.Remark, Qt::Key_Return);  // Enter on the remark saves
}

struct TRound {
  double Ms = 0;
  quint64 Trips = 0;
};

// Enters records returns of run through a fresh window; counts the calls
// (in process, when tally is given) or the round trips of the entry alone.
TRound EnterThroughWindow(const vantor::test::TTempSuite& suite, const QSharedPointer<TWorkCenterManager>& manager,
                          TRecordingDialogs& dialogs, const QString& run, int records, TTally* tally) {
  std::unique_ptr<TfrmRtni01> form(OpenForm(suite, manager));
  std::unique_ptr<TCallCounter> counter;
  if (tally) counter = std::make_unique<TCallCounter>(*form, tally);
  TRound round;
  const quint64 tripsBefore = TRemoteChannel::RoundTrips();
  // The calls of starting the next return belong to the one saved before:
  // keep-on-add starts it inside the save.
  round.Ms = TypeRecords(*form, dialogs, records, [&](int i) { EnterReturn(*form, Return(run, i)); },
                         [&](int) {
                           if (tally) tally->EndRecord();
                         });
  round.Trips = TRemoteChannel::RoundTrips() - tripsBefore;
  counter.reset();
  if (form->EditStateValue != esBrowse) form->DoCancel(false);
  return round;
}

QString Tag(int r) { return QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0')); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int records = std::clamp(Arg(args, "--records", 100), 10, 9999);
  const int rounds = std::max(1, Arg(args, "--rounds", 5));
  constexpr int kWarmUp = 10;

  vantor::test::TTempSuite suite(QCoreApplication::applicationDirPath());
  const QString file = suite.FilePath(QStringLiteral("c_Data/DEMO.db"));
  const QString baseFile = suite.FilePath(QStringLiteral("c_Data/BASE.db"));
  TRecordingDialogs dialogs;
  TDialogHostScope dialogScope(&dialogs);

  std::vector<double> inMs, tcpMs, baseMs;
  TTally tally;
  quint64 trips = 0;
  double rawTripUs = 0;
  try {
    TDemoOptions options;
    options.ScaleRows(200);
    TDemoBuilder(options).Build(file)->Close();
    {
      TDirect direct(file);
      for (const char* sql : kFixture) direct.Exec(QString::fromUtf8(sql));
      for (const QString& run : {QStringLiteral("WL"), QStringLiteral("WT"), QStringLiteral("WB")})
        InsertSourceLines(direct, run, kWarmUp);
      for (int r = 0; r < rounds; ++r)
        for (const QString& way : {QStringLiteral("L"), QStringLiteral("T"), QStringLiteral("B")})
          InsertSourceLines(direct, way + Tag(r), records);
    }
    if (!QFile::copy(file, baseFile)) throw Exception(QStringLiteral("cannot copy the database file"));

    const TServerDaemon daemon(suite.FilePath(QStringLiteral("c_Data")));
    const int port = daemon.Port();
    SetProcessCredential(TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), port, QStringLiteral("ADMIN"),
                                                  QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                                                  QLatin1String(TDemoOptions::Password)));

    const TWorkCenterLogin login{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                                 QStringLiteral("CHS")};
    const auto localManager = TWorkCenterManager::Create(std::make_unique<TWorkCenterServer>(TServerAddress{}));
    localManager->SetLogin(login);
    const auto tcpManager = TWorkCenterManager::Create(
        std::make_unique<TWorkCenterServer>(TServerAddress{QStringLiteral("localhost"), port}));
    tcpManager->SetLogin(login);

    const TDirect base(baseFile);
    const auto local = [&](const QString& run, int n, TTally* t) {
      WriteClientIni(suite, QStringLiteral("127.0.0.1"), 211);
      return EnterThroughWindow(suite, localManager, dialogs, run, n, t);
    };
    const auto tcp = [&](const QString& run, int n) {
      WriteClientIni(suite, QStringLiteral("localhost"), port);
      return EnterThroughWindow(suite, tcpManager, dialogs, run, n, nullptr);
    };
    // Warm-up: the first window of each way loads what later ones find ready.
    local(QStringLiteral("WL"), kWarmUp, nullptr);
    tcp(QStringLiteral("WT"), kWarmUp);
    InsertDirectly(base, QStringLiteral("WB"), kWarmUp);

    for (int r = 0; r < rounds; ++r) {
      inMs.push_back(local(QStringLiteral("L") + Tag(r), records, r == 0 ? &tally : nullptr).Ms);
      const TRound over = tcp(QStringLiteral("T") + Tag(r), records);
      tcpMs.push_back(over.Ms);
      trips = over.Trips;
      baseMs.push_back(InsertDirectly(base, QStringLiteral("B") + Tag(r), records));
    }

    // One bare round trip: a call the server answers without its database.
    TSocketConnection conn;
    conn.SetAddress(QStringLiteral("127.0.0.1"));
    conn.SetPort(port);
    conn.SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    conn.Open();
    const QVariant server = conn.AppServer();
    DispCall(server, QStringLiteral("Connect"), {DataLogin(QStringLiteral("RTNI01"))});
    constexpr int kTrips = 500;
    const double ms = TimeMs([&] {
      for (int i = 0; i < kTrips; ++i) DispCall(server, QStringLiteral("Whatis"), {QStringLiteral("TODAY")});
    });
    rawTripUs = ms * 1000 / kTrips;
    conn.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rtni01_bench: %s\n", e.what());
    for (const QString& text : dialogs.Texts) std::fprintf(stderr, "rtni01_bench: message: %s\n", qPrintable(text));
    return 1;
  }

  // The work must have been done: every typed return, as typed, in the
  // window's file and, from the baseline, in the copy.
  bool complete = true;
  int settled = 0, unsettled = 0;
  for (int r = 0; r < rounds; ++r) {
    for (const QString& run : {QStringLiteral("L") + Tag(r), QStringLiteral("T") + Tag(r)}) {
      int s = 0;
      if (CheckRows(file, run, records, s) != records) {
        std::fprintf(stderr, "rtni01_bench: the returns of %s did not all arrive as typed\n",
                     qPrintable(DocNumber(run)));
        complete = false;
      }
      settled += s;
      unsettled += records - s;
    }
    int s = 0;
    if (CheckRows(baseFile, QStringLiteral("B") + Tag(r), records, s) != records || s != records) {
      std::fprintf(stderr, "rtni01_bench: the baseline's rows of round %d are not all there\n", r);
      complete = false;
    }
  }
  if (!dialogs.Texts.isEmpty()) {
    for (const QString& text : dialogs.Texts) std::fprintf(stderr, "rtni01_bench: message: %s\n", qPrintable(text));
    complete = false;
  }

  const double in = Median(inMs), over = Median(tcpMs), base = Median(baseMs);
  const auto perSecond = [records](double ms) { return records * 1000.0 / ms; };
  std::printf("rtni01_bench: %d returns per round typed into the return window, medians of %d rounds\n", records,
              rounds);
  std::printf("  baseline: checks as SELECTs, INSERT, UPDATE, one transaction  %9.0f returns/s  (%.3f ms per return)\n",
              perSecond(base), base / records);
  std::printf("  %-40s %8.2fx  %.1f returns/s, %.2f ms per return (time against the baseline)\n",
              "in process, window vs SQL", in / base, perSecond(in), in / records);
  std::printf("  %-40s %8.2fx  %.1f returns/s, %.2f ms per return (time against the baseline)\n",
              "over nexsrvd, window vs SQL", over / base, perSecond(over), over / records);
  std::printf("  calls per saved return in process        %.2f\n", double(tally.Calls) / records);
  for (const auto& [name, count] : tally.ByKind)
    std::printf("      %-52s %.2f\n", qPrintable(name), double(count) / records);
  std::printf("  round trips per saved return over TCP    %.2f  (a bare round trip %.0f us: %.2f ms of the %.2f ms)\n",
              double(trips) / records, rawTripUs, trips * rawTripUs / 1000 / records, over / records);
  // Property sets on the broker's object do not reach the server; they are
  // shown but the target is about calls that do.
  const auto crosses = [](const QString& kind) { return !kind.endsWith(QLatin1String(" (set)")); };
  int repeats = 0;
  for (const auto& [kind, r] : tally.Repeats)
    if (crosses(kind)) repeats += r.Extra;
  std::printf("  %-40s %8.2f per return  (target 0: %s)\n", "server calls repeated within a return",
              double(repeats) / records, repeats == 0 ? "met" : "NOT met");
  for (const auto& [kind, r] : tally.Repeats)
    std::printf("      %5.2f extra per return%s: %s\n        e.g. %s\n", double(r.Extra) / records,
                crosses(kind) ? "" : " (local)", qPrintable(kind), qPrintable(r.Example.left(200)));
  // Writes repeat by nature (the rule commit names the window, not the
  // return); the questions are what an earlier answer could have served.
  const auto writes = [](const QString& kind) {
    return kind.contains(QLatin1String("UpdateUDFFields")) || kind.contains(QLatin1String("ApplyUpdates"));
  };
  std::printf("  questions identical to one of an earlier return of the same window\n");
  for (const auto& [kind, r] : tally.Earlier)
    if (!writes(kind)) std::printf("      %5.2f per return%s: %s\n        e.g. %s\n", double(r.Extra) / records,
                crosses(kind) ? "" : " (local)", qPrintable(kind), qPrintable(r.Example.left(200)));
  std::printf("  source lines showing their return (TI011) %d of %d\n", settled, settled + unsettled);
  std::printf("  rows arrived                             %s\n", complete ? "every typed return, as typed" : "NOT ALL");
  return complete ? 0 : 1;
}
