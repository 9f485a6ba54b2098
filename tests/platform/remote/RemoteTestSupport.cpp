// The nexsrvd child process, the raw client and the fake server.
#include "RemoteTestSupport.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sys/types.h>

#include "platform/os/Exceptions.h"
#include "platform/remote/FrameSocket.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/RemoteMessage.h"

namespace vantor::test {

// --- logins ------------------------------------------------------------------------

QString TTestAuthority::Login(const QString& user, const QString& company, const QString& database,
                              const QString& password, TSessionIdentity* identity) {
  *identity = Verify(QStringLiteral("ok|%1|%2|%3").arg(user, company, database));
  // Verify runs first, so any user, company or database other than TESTER, C and D fails with
  // "Login refused: unknown credential" before the password is checked. For example, TESTER/C/D
  // with "wrong" passes Verify and is then refused here. Both messages begin with "Login refused",
  // which the tests match on.
  if (password != QLatin1String("secret"))
    throw EOleError(QStringLiteral("Login refused"));
  return Credential();
}

// Only the exact text of Credential() passes, and the answer is always the fixed TESTER identity,
// whatever the credential names.
TSessionIdentity TTestAuthority::Verify(const QString& credential) {
  if (credential != Credential())
    throw EOleError(QStringLiteral("Login refused: unknown credential"));
  return {QStringLiteral("TESTER"), QStringLiteral("C"), QStringLiteral("D")};
}

// --- nexsrvd -----------------------------------------------------------------------

namespace {

// The data folder every nexsrvd of this process serves: a small demo
// database and the session key, made on first use.
QString ServerDataDir() {
  // The folder and its demo database are made once per test process, on the first call, and every
  // later TServerProcess reuses them. The static QTemporaryDir removes the folder at process exit.
  static QTemporaryDir dir;
  static const bool made = [] {
    QProcess mkdemo;
    mkdemo.start(QStringLiteral(VANTOR_BIN_DIR "/mkdemo"),
                 {QStringLiteral("--out"), dir.filePath(QStringLiteral("DEMO.db")), QStringLiteral("--rows"),
                  QStringLiteral("20")});
    // mkdemo gets up to 60 s; a failed start, a timeout or a non-zero exit code all leave made
    // false.
    return mkdemo.waitForFinished(60000) && mkdemo.exitCode() == 0;
  }();
  // This is reported on every call while made is false, but the path is still returned, so the
  // server starts anyway and its own failure follows.
  if (!made)
    ADD_FAILURE() << "mkdemo could not make the test database";
  return dir.path();
}

}  // namespace

QString TServerProcess::LogText() {
  // Every server of the process writes this same file, so the text also holds the lines of earlier
  // servers.
  QFile log(ServerDataDir() + QStringLiteral("/nexsrvd.log"));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

TServerProcess::TServerProcess() {
  const QString data = ServerDataDir();
  process_.setProgram(QStringLiteral(VANTOR_BIN_DIR "/nexsrvd"));
  // Port 0: the server picks a free port and names it in its start-up line.
  process_.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--data"), data, QStringLiteral("--log"),
                         data + QStringLiteral("/nexsrvd.log")});
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  // Nobody reads the server's stderr while the tests run, and a full pipe
  // would stall it; what it says goes to its log file as well.
  process_.setStandardErrorFile(QProcess::nullDevice());
  // start is asynchronous, and waitForStarted only says that the program launched, not that it
  // listens; hence the wait below for its first line on stdout.
  process_.start();
  if (!process_.waitForStarted(10000)) {
    ADD_FAILURE() << "nexsrvd did not start: " << process_.errorString().toStdString();
    return;
  }
  const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
  const QDeadlineTimer deadline(20000);
  // Waits until a whole line is buffered, the 20 s deadline passes, or the server exits. Each wait
  // is at least 1 ms, so the loop blocks instead of spinning when almost no time is left.
  while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running)
    process_.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
  // The line is read even when the loop ended without one: the empty text then fails the match,
  // and the failure message shows what the server logged.
  const QString line = QString::fromUtf8(process_.readLine());
  const auto match = portPattern.match(line);
  if (!match.hasMatch()) {
    ADD_FAILURE() << "nexsrvd did not report a port: \"" << line.toStdString() << "\" "
                  << LogText().toStdString();
    return;
  }
  // For example, a start-up line "listening on port 40123" gives 40123. On any failure above,
  // port_ stays 0, which TSharedServerTest::SetUp asserts against.
  port_ = quint16(match.captured(1).toUInt());
  try {
    // Logging in as ADMIN and storing the credential for the whole process lets every later
    // connection of this test process past the server's login check.
    SetProcessCredential(TSocketConnection::LogIn(QStringLiteral("127.0.0.1"), port_, QStringLiteral("ADMIN"),
                                                  QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                                                  QStringLiteral("demo")));
  } catch (const Exception& e) {
    ADD_FAILURE() << "cannot log in to nexsrvd: " << e.what();
  }
}

TServerProcess::~TServerProcess() {
  // Only a live server is killed and waited for; one already ended by Stop or Kill is left alone.
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void TServerProcess::Kill() {
  process_.kill();
  process_.waitForFinished(5000);
}

int TServerProcess::Stop(int signal) {
  ::kill(pid_t(process_.processId()), signal);
  // A timeout, or an end by an unhandled signal (which QProcess reports as a crash), gives -1. A
  // server that handles the signal and exits gives its exit code.
  if (!process_.waitForFinished(15000) || process_.exitStatus() != QProcess::NormalExit)
    return -1;
  return process_.exitCode();
}

// --- raw client --------------------------------------------------------------------

TRawClient::TRawClient(quint16 port) {
  socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket_.waitForConnected(5000))
    ADD_FAILURE() << "raw client cannot connect: " << socket_.errorString().toStdString();
}

bool TRawClient::LogIn() {
  TRemoteRequest create;
  create.Op = TRemoteOp::Create;
  create.Id = 1;
  create.ClassName = SessionClassName();
  // The login object is created under id 1; its reply carries the handle that the Hello call below
  // is addressed to.
  Send(EncodeRequest(create));
  TRemoteReply created, hello;
  QString error;
  // Receive waits its default 5 s; a timeout gives an empty map, which fails to decode.
  if (!DecodeReply(Receive(), &created, &error) || created.Failed)
    return false;
  TRemoteRequest call;
  call.Id = 2;
  call.Handle = created.Handle;
  call.Member = QStringLiteral("Hello");
  call.Args = {ProcessCredential()};
  Send(EncodeRequest(call));
  // Hello with the process credential is what admits the connection; a refused credential comes
  // back as a failed reply.
  return DecodeReply(Receive(), &hello, &error) && !hello.Failed;
}

void TRawClient::SendBytes(const QByteArray& bytes) {
  WriteFrame(socket_, bytes, QDeadlineTimer(5000));
}

QCborMap TRawClient::Receive(int waitMs) {
  QCborMap message;
  // reader_ persists between calls, so the bytes of a frame that only partly arrived before the
  // wait ran out are kept for the next Receive.
  if (ReadFrame(socket_, reader_, &message, QDeadlineTimer(waitMs)) != TFrameIo::Done)
    return QCborMap();
  return message;
}

bool TRawClient::WaitClosed(int waitMs) {
  const QDeadlineTimer deadline(waitMs);
  while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    socket_.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
    // Incoming data is discarded so it cannot pile up. A close by the peer ends waitForReadyRead
    // and changes the state, which ends the loop.
    socket_.readAll();
  }
  return socket_.state() != QAbstractSocket::ConnectedState;
}

// abort drops the connection at once and discards unsent data, so the server sees an abrupt close.
void TRawClient::Disconnect() { socket_.abort(); }

quint16 UnusedPort() {
  QTcpServer probe;
  // Port 0 makes the system pick a free port. After close the port is free again with nobody
  // listening, so connecting to it is refused.
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// --- fake server ---------------------------------------------------------------------

TFakeServer::TFakeServer(TScript script) : script_(std::move(script)) {
  std::promise<quint16> listening;
  auto port = listening.get_future();
  // Serve reports its port through the promise before it waits for a client. get() below therefore
  // returns as soon as the thread listens, and port_ is valid once the constructor returns.
  thread_ = std::thread([this, &listening] { Serve([&listening](quint16 p) { listening.set_value(p); }); });
  port_ = port.get();
}

// Blocks until Serve returns: after the script ends, or after a 10 s wait when no client or no
// frame comes.
TFakeServer::~TFakeServer() { thread_.join(); }

void TFakeServer::Serve(std::function<void(quint16)> listening) {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  listening(server.serverPort());
  // Only one connection is taken; later ones are never accepted.
  if (!server.waitForNewConnection(10000))
    return;
  std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
  TFrameReader reader;
  QCborMap request;
  if (ReadFrame(*socket, reader, &request, QDeadlineTimer(10000)) != TFrameIo::Done)
    return;
  TRemoteReply created;
  // The reply echoes the id of the creation request so the client can match it, and it hands out
  // handle 1 whatever was asked for.
  created.Id = quint64(request.value(QStringLiteral("id")).toInteger());
  created.Handle = 1;
  WriteFrame(*socket, EncodeFrame(EncodeReply(created)), QDeadlineTimer(10000));
  if (ReadFrame(*socket, reader, &request, QDeadlineTimer(10000)) != TFrameIo::Done)
    return;
  // The socket is owned here and closed when Serve returns, so the connection ends as soon as the
  // script does.
  script_(*socket, request);
}

QByteArray BigEndianSize(quint32 size) {
  // For example, 100 gives the bytes 00 00 00 64, most significant first.
  QByteArray header(4, '\0');
  qToBigEndian(size, header.data());
  return header;
}

}  // namespace vantor::test
