// Fetching a large result through the application server: the program's
// returns (pvdMain of Nexsrv01S.Class1) on a demo database of --rows returns,
// opened by a client dataset
//   - in process: the server object made in this process, called directly;
//   - over nexsrvd: a child process on loopback, called through the socket
//     transport, the packets crossing as CBOR byte strings;
// first all rows in one packet, then the same rows in packets of 40 (the
// packet size the program uses). Same provider, same database file, same run,
// the two ways in alternating rounds; the figures are medians. Also reported:
// where a packet's time goes (the typed codec's encoding and decoding of the
// whole packet, and its size).
//
//   fetch_bench [--rows N] [--rounds N] [--dump FILE]   (FILE: the whole packet's bytes)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <functional>
#include <vector>

#include "BenchReport.h"
#include "ServerDaemon.h"
#include "appserver/Nexsrv01S.h"
#include "demodata/DemoData.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/PacketCodec.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/provider/SqlBackend.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::Median;
using vantor::bench::TimeMs;
using vantor::bench::TServerDaemon;

namespace {

QVariantList Login() {
  return {QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("BENCH"), true, false};
}

void ConnectServer(const QVariant& server) {
  if (DispCall(server, QStringLiteral("Connect"), {Login()}).toInt() != 0) throw Exception(QStringLiteral("login refused"));
}

// Opens the returns through the server and fetches every row, in packets of
// `packet` rows (-1: one packet). Answers the rows fetched and the packets.
std::pair<int, int> Fetch(const QVariant& server, int packet) {
  TClientDataSet cds;
  cds.SetAppServer(server);
  cds.SetProviderName(QStringLiteral("pvdMain"));
  cds.SetPacketRecords(packet);
  cds.Open();
  int packets = 1;
  while (cds.GetNextPacket() > 0) ++packets;
  return {cds.RecordCount(), packets};
}

struct TWay {
  std::vector<double> Ms;
  int Rows = 0, Packets = 0;
};

// Alternating rounds of the two ways, after one warm-up of each.
void Compare(const QVariant& local, const QVariant& remote, int packet, int rounds, TWay* in, TWay* over) {
  Fetch(local, packet);
  Fetch(remote, packet);
  for (int r = 0; r < rounds; ++r)
    for (auto [server, way] : {std::pair{&local, in}, std::pair{&remote, over}}) {
      std::pair<int, int> got;
      way->Ms.push_back(TimeMs([&] { got = Fetch(*server, packet); }));
      way->Rows = got.first;
      way->Packets = got.second;
    }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int rows = std::max(100, Arg(args, "--rows", 100000));
  const int rounds = std::max(1, Arg(args, "--rounds", 3));

  QTemporaryDir dir;
  QElapsedTimer building;
  building.start();
  TDemoOptions options;
  options.ReceiptLines = rows;
  options.ArrivalLines = std::max(1, rows / 5);
  options.Returns = rows;
  {
    auto db = TDemoBuilder(options).Build(dir.filePath(QStringLiteral("BENCH.db")));
    QSqlQuery q = db->Exec(QStringLiteral("SELECT COUNT(*) FROM MOCTJ"));
    q.next();
    std::printf("fetch_bench: demo database of %d returns built in %.1f s\n", q.value(0).toInt(),
                building.nsecsElapsed() / 1e9);
  }

  // In process: the server object of this process on the same file.
  qputenv("VANTOR_DATA_DIR", dir.path().toUtf8());
  const QVariant local = VarFromDispatch(TDispatchRef(new TNexsrv01S));
  ConnectServer(local);

  std::unique_ptr<TServerDaemon> daemon;
  try {
    daemon = std::make_unique<TServerDaemon>(dir.path());
  } catch (const Exception& e) {
    std::fprintf(stderr, "fetch_bench: %s\n", qPrintable(e.Message()));
    return 1;
  }
  const int port = daemon->Port();
  // Every connection of this process says hello with the one credential.
  SetProcessCredential(TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), port, QStringLiteral("ADMIN"), options.Company,
                                                QStringLiteral("BENCH"), QLatin1String(TDemoOptions::Password)));
  TSocketConnection conn;
  conn.SetAddress(QStringLiteral("127.0.0.1"));
  conn.SetPort(port);
  conn.SetServerName(TNexsrv01S::ProgId());
  conn.Open();
  const QVariant remote = conn.AppServer();
  ConnectServer(remote);

  TWay allIn, allOver, smallIn, smallOver;
  try {
    Compare(local, remote, -1, rounds, &allIn, &allOver);
    Compare(local, remote, 40, rounds, &smallIn, &smallOver);
  } catch (const Exception& e) {
    std::fprintf(stderr, "fetch_bench: %s\n", e.what());
    return 1;
  }
  if (allIn.Rows != allOver.Rows || smallIn.Rows != allIn.Rows || smallOver.Rows != allIn.Rows) {
    std::fprintf(stderr, "fetch_bench: the ways fetched %d, %d, %d and %d rows\n", allIn.Rows, allOver.Rows, smallIn.Rows,
                 smallOver.Rows);
    return 1;
  }

  // Where a packet's time goes: the whole result as one packet, encoded and
  // decoded by the typed codec (each crossing does both once).
  const QVariantList get{QStringLiteral("pvdMain"), -1, int(poRestart)};
  QVariantList call = get;
  const QVariant packetVariant = VarToDispatch(local)->Invoke(QStringLiteral("AS_GetRecords"), call);
  const QByteArray bytes = packetVariant.toByteArray();
  if (const int at = args.indexOf(QStringLiteral("--dump")); at > 0 && at + 1 < args.size()) {
    QFile file(args[at + 1]);  // the packet's bytes, for a profiler
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  TDataPacket packet = DecodePacket(bytes);
  std::vector<double> decodes, encodes;
  for (int i = 0; i < 3; ++i) {
    decodes.push_back(TimeMs([&] { DecodePacket(bytes); }));
    encodes.push_back(TimeMs([&] { EncodePacket(packet); }));
  }
  const double decodeMs = Median(decodes), encodeMs = Median(encodes);

  const double in = Median(allIn.Ms), over = Median(allOver.Ms);
  const double smallInUs = Median(smallIn.Ms) * 1000 / smallIn.Packets, smallOverUs = Median(smallOver.Ms) * 1000 / smallOver.Packets;
  std::printf("fetch_bench: %d rows of pvdMain (%lld fields), %d rounds\n", allIn.Rows, (long long)packet.Fields.size(), rounds);
  char detail[160];
  std::snprintf(detail, sizeof detail, "over nexsrvd %.1f ms, in process %.1f ms", over, in);
  vantor::bench::ReportTarget("fetch all rows over nexsrvd", over / in, 2, detail);
  std::snprintf(detail, sizeof detail, "%d packets: over nexsrvd %.1f us, in process %.1f us per packet", smallIn.Packets,
                smallOverUs, smallInUs);
  vantor::bench::ReportTarget("packets of 40 over nexsrvd", smallOverUs / smallInUs, 2, detail);
  std::printf("  the whole result as one packet: %.1f MB, typed encoding %.1f ms, decoding %.1f ms\n",
              bytes.size() / 1e6, encodeMs, decodeMs);
  conn.Close();
  return 0;
}
