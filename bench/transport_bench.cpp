// Cost of a late-bound call over the socket transport, as a ratio to a raw TCP
// echo of the same number of bytes measured in the same run on the same
// loopback. Two loads: a small call (the usual server call of the program)
// and a 10,000 × 10 array of mixed text and number cells sent and echoed back
// (a large packet). The server runs in this process on its own threads, the
// raw echo server (plain blocking sockets) likewise, so both sides pay the
// same scheduling.
//
//   transport_bench [--small N] [--array N]
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "BenchReport.h"
#include "appserver/Nexsrv01S.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/remote/RemoteFrame.h"
#include "platform/remote/RemoteMessage.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"
#include "platform/variant/CborBytes.h"
#include "platform/variant/VariantCbor.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::bench::Median;

namespace {

// --- raw echo ------------------------------------------------------------------------
// Plain blocking sockets on both ends, no library in between: the least any
// request/reply protocol over TCP has to pay for moving the same bytes.

bool RecvExactly(int fd, char* into, qint64 size) {
  qint64 got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, into + got, size_t(size - got), 0);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

bool SendAll(int fd, const char* data, qint64 size) {
  qint64 sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(fd, data + sent, size_t(size - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

void NoDelay(int fd) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Reads a length-prefixed message and sends the very bytes back, until the
// client leaves.
void EchoServer(int listener) {
  const int fd = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (fd < 0) return;
  NoDelay(fd);
  QByteArray message;
  for (;;) {
    char header[4];
    if (!RecvExactly(fd, header, 4)) break;
    const quint32 size = qFromBigEndian<quint32>(header);
    message.resize(4 + qsizetype(size));
    memcpy(message.data(), header, 4);
    if (!RecvExactly(fd, message.data() + 4, size) || !SendAll(fd, message.constData(), message.size())) break;
  }
  ::close(fd);
}

class TRawEcho {
public:
  TRawEcho() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    thread_ = std::thread(EchoServer, listener);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    NoDelay(fd_);
  }
  ~TRawEcho() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  // One round trip of a message of this many bytes (header included).
  void RoundTrip(const QByteArray& message) {
    back_.resize(message.size());
    if (!SendAll(fd_, message.constData(), message.size()) || !RecvExactly(fd_, back_.data(), back_.size()))
      std::abort();
  }

private:
  std::thread thread_;
  int fd_ = -1;
  QByteArray back_;
};

QByteArray RawMessage(qsizetype size) {
  QByteArray m(size, 'r');
  qToBigEndian(quint32(size - 4), m.data());
  return m;
}

// --- measuring ---------------------------------------------------------------------------

// Microseconds per run of f over a batch of n runs.
double BatchMicros(int n, const std::function<void()>& f) {
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < n; ++i)
    f();
  return double(clock.nsecsElapsed()) / 1000.0 / n;
}

struct TFigure {
  const char* Name;
  qsizetype Bytes = 0;
  double CallMicros = 0;
  double RawMicros = 0;
  double Ratio = 0;
  double Target = 0;
};

// The call and its baseline in alternating batches (five of n / 5 runs each,
// after a warm-up), so that a burst of other work on the machine weighs on
// both alike; the figures are the medians.
TFigure Compare(const char* name, int n, const std::function<void()>& call,
                const std::function<void()>& raw) {
  const int batch = qMax(1, n / 5);
  BatchMicros(batch, call);
  BatchMicros(batch, raw);
  std::vector<double> calls, raws, ratios;
  for (int b = 0; b < 5; ++b) {
    calls.push_back(BatchMicros(batch, call));
    raws.push_back(BatchMicros(batch, raw));
    ratios.push_back(calls.back() / raws.back());
  }
  TFigure f{name};
  f.CallMicros = Median(calls);
  f.RawMicros = Median(raws);
  f.Ratio = Median(ratios);
  return f;
}

QVariant MixedArray(int rows, int cols) {
  TVarMatrix m(0, rows - 1, 0, cols - 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (c % 2 == 0)
        m.Set(r, c, QStringLiteral("ITEM-%1-%2").arg(r, 6, 10, QLatin1Char('0')).arg(c));
      else
        m.Set(r, c, c % 4 == 1 ? QVariant(r * 10 + c) : QVariant(r + c / 100.0));
    }
  return QVariant::fromValue(m);
}

// Size of the call's request frame, so the raw echo moves the same bytes.
qsizetype RequestSize(const QString& member, const QVariantList& args) {
  TRemoteRequest r;
  r.Id = 1;
  r.Handle = 1;
  r.Member = member;
  for (const QVariant& a : args)
    r.Args.append(VariantToCbor(a));
  return EncodeFrame(EncodeRequest(r)).size();
}

void Print(const TFigure& f) {
  char detail[160];
  std::snprintf(detail, sizeof detail, "%lld B: call %.1f us, raw echo %.1f us", (long long)f.Bytes, f.CallMicros,
                f.RawMicros);
  vantor::bench::ReportTarget(f.Name, f.Ratio, f.Target, detail);
}

// Lets the benchmark's one client in: the login is not what is measured.
class TBenchAuthority : public TSessionAuthority {
public:
  QString Login(const QString&, const QString&, const QString&, const QString&,
                TSessionIdentity* who) override {
    *who = Verify(QString());
    return QStringLiteral("bench");
  }
  TSessionIdentity Verify(const QString&) override {
    return {QStringLiteral("BENCH"), QStringLiteral("BENCH"), QStringLiteral("BENCH")};
  }
};

int Option(const QStringList& args, const QString& name, int fallback) {
  const qsizetype at = args.indexOf(name);
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int smallRuns = Option(app.arguments(), QStringLiteral("--small"), 20000);
  const int arrayRuns = Option(app.arguments(), QStringLiteral("--array"), 20);

  TSocketServer server;
  server.SetConfig({TServerLimits(), std::make_shared<TBenchAuthority>()});
  server.Listen(QHostAddress::LocalHost, 0);
  SetProcessCredential(QStringLiteral("bench"));
  TSocketConnection conn;
  conn.SetAddress(QStringLiteral("127.0.0.1"));
  conn.SetPort(server.Port());
  conn.SetServerName(TNexsrv01S::ProgId());
  conn.Open();
  const TDispatchRef remote = VarToDispatch(conn.AppServer());
  TRawEcho raw;

  const QVariantList smallArgs{QStringLiteral("TODAY")};
  TFigure small = Compare(
      "small call (Whatis)", smallRuns,
      [&] {
        QVariantList args = smallArgs;
        remote->Invoke(QStringLiteral("Whatis"), args);
      },
      [&, message = RawMessage(RequestSize(QStringLiteral("Whatis"), smallArgs))] {
        raw.RoundTrip(message);
      });
  small.Bytes = RequestSize(QStringLiteral("Whatis"), smallArgs);
  small.Target = 3;

  const QVariantList arrayArgs{MixedArray(10000, 10)};
  TFigure array = Compare(
      "10,000 x 10 array (Echo)", arrayRuns,
      [&] {
        QVariantList args = arrayArgs;
        if (!VarIsArray(remote->Invoke(QStringLiteral("Echo"), args))) std::abort();
      },
      [&, message = RawMessage(RequestSize(QStringLiteral("Echo"), arrayArgs))] {
        raw.RoundTrip(message);
      });
  array.Bytes = RequestSize(QStringLiteral("Echo"), arrayArgs);
  array.Target = 4;

  // Where the array's time goes: turning the variants into CBOR and back,
  // which a call does twice each (client and server), with the transport's
  // byte writer and reader, and with QCborStreamWriter/Reader for comparison.
  const QByteArray cbor = [&] {
    QByteArray bytes;
    AppendVariantCbor(&bytes, arrayArgs.first());
    return bytes;
  }();
  const double encode = BatchMicros(arrayRuns, [&] {
    QByteArray bytes;
    AppendVariantCbor(&bytes, arrayArgs.first());
  });
  const double decode = BatchMicros(arrayRuns, [&] {
    QVariant v;
    if (!TCborBytesReader(cbor).Read(&v) || !VarIsArray(v)) std::abort();
  });
  const double streamEncode = BatchMicros(arrayRuns, [&] {
    QByteArray bytes;
    bytes.reserve(cbor.size());
    QCborStreamWriter writer(&bytes);
    WriteVariantCbor(writer, arrayArgs.first());
  });
  const double streamDecode = BatchMicros(arrayRuns, [&] {
    QCborStreamReader reader(cbor);
    if (!VarIsArray(ReadVariantCbor(reader))) std::abort();
  });
  const QByteArray frame = EncodeFrame(QCborMap{{QStringLiteral("a"), QCborValue::fromCbor(cbor)}});
  const double parse = BatchMicros(arrayRuns, [&] {
    TFrameReader reader;
    reader.Append(frame);
    QCborMap m;
    reader.Next(m);
  });

  std::printf("transport over loopback; raw = TCP echo of the same bytes, in alternating batches\n");
  Print(small);
  Print(array);
  std::printf(
      "  array: variants to CBOR %.1f us (QCborStreamWriter %.1f us), CBOR to variants %.1f us\n"
      "         (QCborStreamReader %.1f us, a frame of it parsed as a tree %.1f us); a call does each twice\n",
      encode, streamEncode, decode, streamDecode, parse);
  conn.Close();
  server.Stop();
  return 0;
}
