// The application server under load: clients on loopback to a nexsrvd
// child process, each repeating one operation of a user entering returns:
// open the returns with a condition (one packet of 40 rows), three checks
// (supplier, source line, return key) and one return inserted and applied.
// Reported: throughput, median and 99th-percentile latency of the
// operation, errors, rows written against rows expected, and the ratio of
// the server's time per operation to the same SQL run directly on the
// SQLite file in the same run: one client alone (its batches alternating
// with batches of the direct SQL, which also runs a batch after each crowd),
// 20 clients' wall time per operation, and the same for a crowd of 200
// clients. The wall clock of a crowd starts once all its clients have logged
// in.
//
//   appserver_bench [--clients N] [--ops N] [--rows N] [--crowd N] [--crowd-ops N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchReport.h"
#include "ReturnSelect.h"
#include "demodata/DemoData.h"
#include "appserver/SqlText.h"
#include "platform/db/DataPacket.h"
#include "platform/provider/SqlBackend.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::bench::Arg;

namespace {

struct TLine {
  QString Type, Number, Line, Supplier, Date;
};

// Open receipt lines, a disjoint share for every client so that the clients
// compete for the database, not for the same lines.
std::vector<std::vector<TLine>> ShareLines(TSqlBackend& db, int clients) {
  std::vector<std::vector<TLine>> shares(clients);
  QSqlQuery q = db.Exec(QStringLiteral("SELECT TI001, TI002, TI003, TI005, TI006 FROM MOCTI WHERE TI007 - TI011 >= 50 ORDER BY TI002, TI003"));
  for (int i = 0; q.next(); ++i)
    shares[i % clients].push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                   q.value(4).toString()});
  return shares;
}

// Eight characters (the width of TJ005), one per client and operation: "B",
// two digits of the client and five of the operation; from client 100 on
// "C", three and four.
QString ReturnDate(int client, int op) {
  if (client < 100) return QStringLiteral("B%1%2").arg(client, 2, 10, QLatin1Char('0')).arg(op, 5, 10, QLatin1Char('0'));
  return QStringLiteral("C%1%2").arg(client, 3, 10, QLatin1Char('0')).arg(op, 4, 10, QLatin1Char('0'));
}
QString Condition(int op) { return QStringLiteral("MOCTJ.TJ005 >= '2%1'").arg(op % 9); }

// --- the operation through the server ------------------------------------------------

class TClient {
public:
  TClient(quint16 port, int id) : id_(id) {
    for (auto* c : {&data_, &service_}) {
      c->SetAddress(QStringLiteral("127.0.0.1"));
      c->SetPort(port);
    }
    data_.SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    service_.SetServerName(QStringLiteral("Nexsrv01S.Service"));
    data_.Open();
    service_.Open();
    const QVariant login = QVariantList{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("BENCH"), true, false};
    if (DispCall(data_.AppServer(), QStringLiteral("Connect"), {login}).toInt() != 0) throw Exception(QStringLiteral("login refused"));
    DispPut(service_.AppServer(), QStringLiteral("DatabaseName"), QStringLiteral("BENCH"));
  }

  // Answers whether the insert was applied.
  bool Operation(int op, const TLine& line) {
    const QVariant server = data_.AppServer(), service = service_.AppServer();
    DispCall(server, QStringLiteral("AS_DataRequest"), {QStringLiteral("pvdMain"), QVariantList{Condition(op), QString()}});
    const TDataPacket p = PacketFromVariant(DispCall(server, QStringLiteral("AS_GetRecords"), {QStringLiteral("pvdMain"), 40, int(poRestart)}));
    const QString date = ReturnDate(id_, op);
    const QVariantList checks[] = {
        {QStringLiteral("PURMA"), QStringLiteral("01"), QStringLiteral("BENCH"), QVariantList{line.Supplier}, QVariant()},
        {QStringLiteral("MOCTI"), QStringLiteral("09"), QStringLiteral("BENCH"), QVariantList{date, line.Type, line.Number, line.Line}, QVariant()},
        {QStringLiteral("MOCTJ"), QStringLiteral("01"), QStringLiteral("BENCH"), QVariantList{line.Type, line.Number, line.Line, date}, QVariant()}};
    for (const QVariantList& c : checks) DispCall(service, QStringLiteral("CheckValue"), c);
    TDeltaRow row;
    row.Kind = ukInsert;
    for (const TPacketFieldDef& f : p.Fields) {
      const QString n = f.Name;
      row.NewValues.append(n == QLatin1String("TJ001") ? QVariant(line.Supplier) : n == QLatin1String("TJ002") ? QVariant(line.Type)
                           : n == QLatin1String("TJ003") ? QVariant(line.Number) : n == QLatin1String("TJ004") ? QVariant(line.Line)
                           : n == QLatin1String("TJ005") ? QVariant(date) : n == QLatin1String("TJ006") ? QVariant(0.01)
                           : n == QLatin1String("TJ009") ? QVariant(QStringLiteral("1")) : n == QLatin1String("COMPANY") ? QVariant(QStringLiteral("DEMO"))
                           : n == QLatin1String("CREATOR") ? QVariant(QStringLiteral("ADMIN")) : n == QLatin1String("FLAG") ? QVariant(1) : QVariant());
    }
    QVariantList args{QStringLiteral("pvdMain"), DeltaToVariant({p.Fields, {row}}), 0, 0};
    const QVariant errors = VarToDispatch(server)->Invoke(QStringLiteral("AS_ApplyUpdates"), args, ByRefArg(3));
    return ReconcileErrorsFromVariant(errors).isEmpty();
  }

private:
  int id_;
  TSocketConnection data_, service_;
};

// --- the same SQL directly on the file -------------------------------------------------

const QString kDirectSelect = vantor::bench::ReturnSelect(QStringLiteral("MOCTJ.TJ005 >= ?"), 41);

void DirectOperation(TSqlBackend& db, const QStringList& checks, int op, const TLine& line) {
  QSqlQuery select = db.Exec(kDirectSelect, {QStringLiteral("2%1").arg(op % 9)});
  while (select.next()) {}
  const QString date = ReturnDate(99, op);
  const QVariantList params[] = {{line.Supplier}, {date, line.Type, line.Number, line.Line}, {line.Type, line.Number, line.Line, date}};
  for (int i = 0; i < 3; ++i) {
    QVariantList bound;
    const QString sql = ExpandPlaceholders(checks[i], params[i], bound);  // ?1 used twice binds twice
    QSqlQuery q = db.Exec(sql, bound);
    while (q.next()) {}
  }
  TSqlTransaction t(db);
  for (const char* sql : {"SELECT TI007, TI009 FROM MOCTI WHERE TI001 = ? AND TI002 = ? AND TI003 = ?",
                          "SELECT COALESCE(SUM(TJ006), 0) FROM MOCTJ WHERE TJ009 = '1' AND TJ002 = ? AND TJ003 = ? AND TJ004 = ?"}) {
    QSqlQuery q = db.Exec(QLatin1String(sql), {line.Type, line.Number, line.Line});
    q.next();
  }
  db.ExecChange(QStringLiteral("INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ009, COMPANY, CREATOR, FLAG) "
                               "VALUES (?, ?, ?, ?, ?, 0.01, '1', 'DEMO', 'ADMIN', 1)"),
                {line.Supplier, line.Type, line.Number, line.Line, date});
  db.ExecChange(QStringLiteral("UPDATE MOCTI SET TI011 = TI011 + 0.01 WHERE TI001 = ? AND TI002 = ? AND TI003 = ?"),
                {line.Type, line.Number, line.Line});
  t.Commit();
}

// A statement left open would pin an old snapshot of the file and make the
// next write of this connection fail once the server has committed.
int CountReturns(TSqlBackend& db) {
  QSqlQuery q = db.Exec(QStringLiteral("SELECT COUNT(*) FROM MOCTJ"));
  q.next();
  return q.value(0).toInt();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Lets every client of a crowd log in before the clock starts.
class TStartLine {
public:
  explicit TStartLine(int clients) : waiting_(clients) {}
  void Arrive() {
    std::unique_lock lock(mutex_);
    if (--waiting_ <= 0) {
      changed_.notify_all();
      return;
    }
    changed_.wait(lock, [this] { return waiting_ <= 0; });
  }
  void WaitAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ <= 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_;
};

struct TCrowd {
  std::vector<double> Latencies;
  int Errors = 0, Applied = 0;
  double Seconds = 0;
};

// Clients firstId.. on threads of their own, each running ops operations on
// its share of the lines.
TCrowd RunCrowd(quint16 port, int clients, int firstId, int ops, const std::vector<std::vector<TLine>>& shares) {
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<int> errors{0}, applied{0};
  TStartLine start(clients);
  QElapsedTimer wall;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      std::unique_ptr<TClient> c;
      try {
        c = std::make_unique<TClient>(port, firstId + i);
      } catch (const Exception& e) {
        std::fprintf(stderr, "client %d: %s\n", firstId + i, e.what());
        errors += ops;
      }
      start.Arrive();
      for (int op = 0; c && op < ops; ++op) {
        QElapsedTimer t;
        t.start();
        try {
          if (c->Operation(op, shares[i][op % shares[i].size()])) ++applied;
          else ++errors;
        } catch (const Exception& e) {
          std::fprintf(stderr, "client %d: %s\n", firstId + i, e.what());
          ++errors;
        }
        latencies[i].push_back(t.nsecsElapsed() / 1e6);
      }
    });
  start.WaitAll();
  wall.start();
  for (std::thread& t : threads) t.join();
  TCrowd crowd;
  crowd.Seconds = wall.nsecsElapsed() / 1e9;
  for (const auto& l : latencies) crowd.Latencies.insert(crowd.Latencies.end(), l.begin(), l.end());
  crowd.Errors = errors.load();
  crowd.Applied = applied.load();
  return crowd;
}

void PrintCrowd(const char* name, int clients, int ops, const TCrowd& c, double directMedian, double target) {
  std::printf("%s: %d clients x %d operations\n", name, clients, ops);
  std::printf("  throughput        %.1f operations/s\n", c.Latencies.size() / c.Seconds);
  std::printf("  latency           median %.2f ms, p99 %.2f ms\n", Percentile(c.Latencies, 0.5), Percentile(c.Latencies, 0.99));
  std::printf("  errors            %d\n", c.Errors);
  const double ratio = c.Seconds * 1000.0 / std::max<size_t>(1, c.Latencies.size()) / directMedian;
  const QByteArray what = QStringLiteral("%1 clients, wall time per operation").arg(clients).toUtf8();
  if (target > 0)
    bench::ReportTarget(what.constData(), ratio, target, "(against the direct SQL median)");
  else
    std::printf("  %-40s %8.2fx  (against the direct SQL median)\n", what.constData(), ratio);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int clients = std::max(1, Arg(args, "--clients", 20)), ops = std::max(1, Arg(args, "--ops", 50));
  const int crowd = std::max(0, std::min(899, Arg(args, "--crowd", 200)));
  const int crowdOps = std::max(1, std::min(9999, Arg(args, "--crowd-ops", 10)));
  TDemoOptions options;
  options.ScaleRows(std::max(100, Arg(args, "--rows", 5000)));
  QTemporaryDir dir;
  auto db = TDemoBuilder(options).Build(dir.filePath(QStringLiteral("BENCH.db")));
  const auto shares = ShareLines(*db, clients + 1);
  const auto crowdShares = ShareLines(*db, std::max(1, crowd));
  for (const auto* set : {&shares, &crowdShares})
    if (std::any_of(set->begin(), set->end(), [](const auto& share) { return share.empty(); })) {
      std::fprintf(stderr, "appserver_bench: too few open receipt lines for every client; give more --rows\n");
      return 1;
    }
  QProcess daemon;
  struct TStop {
    QProcess& P;
    ~TStop() { P.terminate(); P.waitForFinished(10000); }
  } stop{daemon};
  daemon.start(QCoreApplication::applicationDirPath() + QStringLiteral("/nexsrvd"),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--data"), dir.path()});
  if (!daemon.waitForReadyRead(10000)) {
    std::fprintf(stderr, "appserver_bench: nexsrvd did not start\n");
    return 1;
  }
  const auto m = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(daemon.readAllStandardOutput()));
  const quint16 port = quint16(m.captured(1).toUInt());
  // Every connection of this process says hello with the one credential.
  SetProcessCredential(TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), port, QStringLiteral("ADMIN"), options.Company,
                                                QStringLiteral("BENCH"), QLatin1String(TDemoOptions::Password)));

  const int rowsBefore = CountReturns(*db);
  QStringList checks;
  for (const char* k : {"PURMA' AND CK002 = '01", "MOCTI' AND CK002 = '09", "MOCTJ' AND CK002 = '01"}) {
    QSqlQuery q = db->Exec(QStringLiteral("SELECT CK003 FROM ADMCK WHERE CK001 = '%1'").arg(QLatin1String(k)));
    q.next();
    checks.append(q.value(0).toString());
    q.finish();
  }

  // One client alone and the direct SQL, in alternating batches; a batch of
  // the direct SQL also runs before and after each crowd.
  constexpr int kBatch = 10;
  std::vector<double> alone, direct;
  int errors = 0, applied = 0, directOps = 0;
  const auto& lines = shares[clients];
  const auto directBatch = [&] {
    for (int i = 0; i < kBatch; ++i, ++directOps) {
      QElapsedTimer t;
      t.start();
      DirectOperation(*db, checks, directOps, lines[(directOps + 7) % lines.size()]);
      direct.push_back(t.nsecsElapsed() / 1e6);
    }
  };
  TCrowd many, crowded;
  try {
    TClient c(port, clients);
    for (int from = 0; from < ops; from += kBatch) {
      for (int op = from; op < std::min(ops, from + kBatch); ++op) {
        QElapsedTimer t;
        t.start();
        applied += c.Operation(op, lines[op % lines.size()]) ? 1 : (++errors, 0);
        alone.push_back(t.nsecsElapsed() / 1e6);
      }
      directBatch();
    }
    many = RunCrowd(port, clients, 0, ops, shares);
    directBatch();
    if (crowd > 0) {
      crowded = RunCrowd(port, crowd, 100, crowdOps, crowdShares);
      directBatch();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "appserver_bench: %s\n", e.what());
    return 1;
  }
  const double directMedian = Percentile(direct, 0.5);

  const int written = CountReturns(*db) - rowsBefore;
  const int expected = applied + directOps + many.Applied + crowded.Applied;
  std::printf("appserver_bench: open 40 rows, 3 checks, 1 insert per operation; %d receipt lines\n", options.ReceiptLines);
  std::printf("  direct SQL        median %.2f ms per operation\n", directMedian);
  std::printf("  one client        median %.2f ms per operation, %d errors\n", Percentile(alone, 0.5), errors);
  bench::ReportTarget("one client, median per operation", Percentile(alone, 0.5) / directMedian, 2.0,
                      "(against the direct SQL median)");
  PrintCrowd("crowd", clients, ops, many, directMedian, 1.5);
  if (crowd > 0) PrintCrowd("crowd", crowd, crowdOps, crowded, directMedian, 0);
  std::printf("  rows written      %d of %d expected%s\n", written, expected, written == expected ? "" : "  ROWS LOST");
  const bool clean = errors == 0 && many.Errors == 0 && crowded.Errors == 0 && written == expected;
  return clean ? 0 : 1;
}
