// frame_fuzz: a long run of hostile frames, outside the test run. The frames
// come from the tests' frame mutator (made-up CBOR, and valid messages with
// bits flipped, cut short, lengths rewritten, items spliced, hard pieces put
// in). Two stages:
//  - in this process, every body goes through both readers of a frame body
//    (the stream form of the transport and the tree form), as a request and
//    as a reply; the figure is how often they disagree, which should be never;
//  - against a real nexsrvd on 127.0.0.1 (started here, on a free port),
//    each frame goes on a connection of its own followed by a good request:
//    the server must answer that request or say goodbye. Every thousandth
//    frame a second client checks that the server still answers.
// Both stages are bounded in count and time and end by themselves.
//
//   frame_fuzz [--frames N] [--decodes N] [--seconds S] [--seed X]
#include <QCborMap>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

#include "FrameMutator.h"
#include "platform/remote/FrameSocket.h"
#include "platform/remote/RemoteFrame.h"
#include "platform/remote/RemoteMessage.h"

using namespace vantor;
using vantor::test::Framed;
using vantor::test::TreeVerdict;

namespace {

qint64 Arg(const QStringList& args, const char* name, qint64 fallback) {
  const qsizetype i = args.indexOf(QLatin1String(name));
  return i >= 0 && i + 1 < args.size() ? args[i + 1].toLongLong() : fallback;
}

// --- in process --------------------------------------------------------------------

void DecodeStage(quint64 seed, qint64 count, const QDeadlineTimer& deadline) {
  test::TFrameMutator mutator(seed);
  qint64 tried = 0, disagreements = 0, verdicts[3] = {0, 0, 0};
  QElapsedTimer clock;
  clock.start();
  for (; tried < count && !deadline.hasExpired(); ++tried) {
    const QByteArray body = mutator.Next();
    for (bool reply : {false, true}) {
      QString error;
      TRemoteRequest request;
      TRemoteReply answer;
      const TBodyFault stream = reply ? DecodeReplyBody(body, nullptr, &answer, &error)
                                      : DecodeRequestBody(body, nullptr, &request, &error);
      ++verdicts[int(stream)];
      if (stream != TreeVerdict(body, reply) && ++disagreements <= 3)
        std::printf("  disagreement (%s): %s\n", reply ? "reply" : "request", body.left(64).toHex().constData());
    }
  }
  std::printf("in process: %lld bodies read as request and as reply in %.1f s; sound %lld, not CBOR %lld, "
              "not a message %lld; the two forms disagreed %lld times\n",
              tried, clock.elapsed() / 1000.0, verdicts[int(TBodyFault::None)], verdicts[int(TBodyFault::Frame)],
              verdicts[int(TBodyFault::Message)], disagreements);
}

// --- against nexsrvd ---------------------------------------------------------------

enum class TOutcome { Answered, Refused, Dropped, Silent };

struct TTally {
  qint64 Tried = 0, Outcomes[4] = {0, 0, 0, 0}, Checks = 0, ChecksAnswered = 0, Shown = 0;
  QMap<QString, qint64> Reasons;  // of the goodbyes, by their first words
};

QByteArray ProbeFrame(quint64 id) {
  TRemoteRequest create;
  create.Op = TRemoteOp::Create;
  create.Id = id;
  create.ClassName = QStringLiteral("Nexsrv01S.Class1");
  return EncodeRequestFrame(create, nullptr);
}

// Sends the frames, then reads until the probe's answer, a goodbye or the end.
TOutcome Exchange(quint16 port, const QByteArray& frames, quint64 probeId, QString* goodbye) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(3000))
    return TOutcome::Silent;
  WriteFrame(socket, frames, QDeadlineTimer(3000));
  TFrameReader reader;
  QCborMap message;
  for (;;) {
    const TFrameIo io = ReadFrame(socket, reader, &message, QDeadlineTimer(3000));
    if (io != TFrameIo::Done) {
      socket.abort();
      return io == TFrameIo::TimedOut ? TOutcome::Silent : TOutcome::Dropped;
    }
    TRemoteReply reply;
    QString error;
    if (!DecodeReply(message, &reply, &error))
      continue;
    if (reply.Id == probeId) {
      socket.abort();
      return TOutcome::Answered;
    }
    if (reply.Id == 0) {
      *goodbye = reply.ErrorMessage;
      socket.waitForDisconnected(2000);  // the server closes after its goodbye
      socket.abort();
      return TOutcome::Refused;
    }
  }
}

// "frame has 3 stray bytes after its message" and "... 12 stray bytes ..."
// are one kind; so are the details in brackets or quotes.
QString ReasonKind(const QString& goodbye) {
  static const QRegularExpression detail(QStringLiteral("\\s*[(\"].*$"));
  static const QRegularExpression number(QStringLiteral("\\d+"));
  QString kind = goodbye;
  kind.remove(QStringLiteral("the server closed the connection: "));
  return kind.remove(detail).replace(number, QStringLiteral("N")).trimmed();
}

// QProcess learns of its child's end only when asked to wait.
bool Alive(QProcess& daemon) {
  daemon.waitForFinished(0);
  return daemon.state() == QProcess::Running;
}

bool StillAnswering(quint16 port) {
  QString goodbye;
  return Exchange(port, ProbeFrame(1), 1, &goodbye) == TOutcome::Answered;
}

void ServerStage(quint64 seed, qint64 count, const QDeadlineTimer& deadline, quint16 port, QProcess& daemon,
                 TTally* tally) {
  test::TFrameMutator mutator(seed);
  const quint64 probeId = 987654321;
  while (tally->Tried < count && !deadline.hasExpired() && Alive(daemon)) {
    QString goodbye;
    const QByteArray body = mutator.Next();
    const TOutcome outcome = Exchange(port, Framed(body) + ProbeFrame(probeId), probeId, &goodbye);
    // The bytes of whatever went wrong, to be kept as a case of the tests.
    if ((outcome == TOutcome::Silent || outcome == TOutcome::Dropped) && ++tally->Shown <= 5)
      std::printf("  %s after %s\n", outcome == TOutcome::Silent ? "no answer" : "dropped",
                  body.left(96).toHex().constData());
    ++tally->Outcomes[int(outcome)];
    if (outcome == TOutcome::Refused)
      ++tally->Reasons[ReasonKind(goodbye)];
    if (++tally->Tried % 1000 == 0) {
      ++tally->Checks;
      tally->ChecksAnswered += StillAnswering(port) ? 1 : 0;
    }
  }
  ++tally->Checks;
  tally->ChecksAnswered += StillAnswering(port) ? 1 : 0;
}

QString PeakMemory(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return QStringLiteral("unknown");
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return QString::fromLatin1(line.mid(6).simplified());
  return QStringLiteral("unknown");
}

int CountLogLines(const QString& file, const QString& words) {
  QFile log(file);
  if (!log.open(QIODevice::ReadOnly))
    return -1;
  return int(QString::fromUtf8(log.readAll()).count(words));
}

void Report(const TTally& t, double seconds, bool running, const QString& peak, int logged) {
  std::printf("against nexsrvd: %lld frames tried in %.1f s; server still answering: %s (%lld of %lld checks "
              "answered, process %s)\n",
              t.Tried, seconds, running && t.ChecksAnswered == t.Checks ? "yes" : "NO", t.ChecksAnswered, t.Checks,
              running ? "running" : "GONE");
  std::printf("  refused with a goodbye %lld, answered %lld, connection dropped without a word %lld, "
              "no answer within 3 s %lld\n",
              t.Outcomes[int(TOutcome::Refused)], t.Outcomes[int(TOutcome::Answered)],
              t.Outcomes[int(TOutcome::Dropped)], t.Outcomes[int(TOutcome::Silent)]);
  std::printf("  refusals in the server's log: %d; server's peak memory %s\n", logged, qPrintable(peak));
  for (auto it = t.Reasons.cbegin(); it != t.Reasons.cend(); ++it)
    std::printf("  %8lld  %s\n", it.value(), qPrintable(it.key()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qint64 frames = Arg(args, "--frames", 100000), decodes = Arg(args, "--decodes", 1000000);
  const qint64 seconds = Arg(args, "--seconds", 900);
  const quint64 seed = quint64(Arg(args, "--seed", 1));
  // The in-process stage may take a fifth of the time; the server the rest.
  DecodeStage(seed, decodes, QDeadlineTimer(seconds * 200));

  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("nexsrvd.log"));
  QProcess daemon;
  // The daemon logs to stderr too, under its log's lock; a pipe nobody reads
  // would fill and stop every session at its next line.
  daemon.setStandardErrorFile(QProcess::nullDevice());
  daemon.start(QCoreApplication::applicationDirPath() + QStringLiteral("/nexsrvd"),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--data"), dir.path(), QStringLiteral("--log"), log});
  if (!daemon.waitForReadyRead(10000)) {
    std::fprintf(stderr, "frame_fuzz: nexsrvd did not start\n");
    return 1;
  }
  const auto m = QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(daemon.readAllStandardOutput()));
  const quint16 port = quint16(m.captured(1).toUInt());
  QElapsedTimer clock;
  clock.start();
  TTally tally;
  ServerStage(seed, frames, QDeadlineTimer(seconds * 800), port, daemon, &tally);
  const bool running = Alive(daemon);
  const QString peak = running ? PeakMemory(daemon.processId()) : QStringLiteral("unknown");
  daemon.terminate();
  daemon.waitForFinished(10000);
  Report(tally, clock.elapsed() / 1000.0, running, peak, CountLogLines(log, QStringLiteral("connection closed")));
  return running && tally.ChecksAnswered == tally.Checks && tally.Outcomes[int(TOutcome::Silent)] == 0 ? 0 : 1;
}
