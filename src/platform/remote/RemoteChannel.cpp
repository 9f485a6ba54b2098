// Client side of the protocol: one blocking request/reply exchange per call,
// object handles mapped to proxies, by-reference arguments written back.
#include "platform/remote/RemoteChannel.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <atomic>

#include "platform/os/Exceptions.h"
#include "platform/remote/FrameSocket.h"
#include "platform/remote/SessionLogin.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {
// A tally of exchanges begun by every channel in the process. Relaxed order is enough because the
// counter is only read as a number and orders no other memory.
std::atomic<quint64> gRoundTrips{0};
}  // namespace

quint64 TRemoteChannel::RoundTrips() { return gRoundTrips.load(std::memory_order_relaxed); }

TRemoteChannel::TRemoteChannel(const QString& host, int port, int timeoutMs)
    : host_(host), port_(port), timeoutMs_(timeoutMs) {
  // Turns an object argument into the handle the server knows. Only proxies of this same channel
  // can be turned into a handle. An object of this program, or a proxy of another connection,
  // raises EOleError while the call is being encoded, before anything is sent.
  codec_.Encode = [this](const QVariant& ref) -> qint64 {
    const TDispatchRef object = VarToDispatch(ref);
    const auto* proxy = dynamic_cast<const TRemoteObject*>(object.data());
    if (!proxy)
      throw EOleError(QStringLiteral("an object of this program cannot be passed to the application server "
                                     "at %1 (callbacks are not supported)").arg(Peer()));
    if (proxy->Channel() != this)
      throw EOleError(QStringLiteral("an object of another server connection cannot be passed to %1").arg(Peer()));
    return proxy->Handle();
  };
  // Each handle in a reply becomes a new proxy that shares this channel through sharedFromThis, so
  // the channel lives as long as any of its proxies does.
  codec_.Decode = [this](qint64 handle) -> QVariant {
    if (handle <= 0)
      throw EOleError(QStringLiteral("%1 sent an invalid object handle %2").arg(Peer()).arg(handle));
    return VarFromDispatch(TDispatchRef(new TRemoteObject(sharedFromThis(), handle)));
  };
}

TRemoteChannel::~TRemoteChannel() { Close(); }

QString TRemoteChannel::Peer() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

bool TRemoteChannel::IsOpen() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

// Host and port are checked before a socket exists, so a bad address leaves the channel as it was.
void TRemoteChannel::Open(bool presentCredential) {
  if (host_.trimmed().isEmpty())
    throw ESocketConnectionError(
        QStringLiteral("cannot connect to the application server: no address given (port %1)").arg(port_));
  if (port_ <= 0 || port_ > 65535)
    throw ESocketConnectionError(QStringLiteral("cannot connect to %1: not a valid port").arg(Peer()));
  auto socket = std::make_unique<QTcpSocket>();
  socket->connectToHost(host_, quint16(port_));
  // The wait is at least 1 ms, so a time-out of 0 or below never turns into Qt's unbounded wait
  // (-1).
  if (!socket->waitForConnected(qMax(timeoutMs_, 1)))
    throw ESocketConnectionError(QStringLiteral("cannot connect to %1: %2").arg(Peer(), SocketErrorText(*socket)));
  TuneSocket(*socket);
  // The socket is kept only once connected. The reader and the queue of releases start afresh, so
  // nothing left from an earlier connection is read or released on this one.
  socket_ = std::move(socket);
  reader_ = TFrameReader(MaxFrameSize, TFrameReader::TContent::Body);
  releases_.clear();
  // An empty credential means none: the channel stays open without introducing itself.
  const QString credential = presentCredential ? ProcessCredential() : QString();
  if (!credential.isEmpty())
    Introduce(credential);
}

void TRemoteChannel::Introduce(const QString& credential) {
  try {
    QVariantList args{credential};
    CreateObject(SessionClassName())->Invoke(QStringLiteral("Hello"), args);
  } catch (const ESocketConnectionError&) {
    throw;
  } catch (const Exception& e) {
    Close();
    throw ESocketConnectionError(QStringLiteral("cannot log in to %1: %2").arg(Peer(), e.Message()));
  }
}

QString TRemoteChannel::LogIn(const QString& user, const QString& company, const QString& database,
                              const QString& password) {
  QVariantList args{user, company, database, password};
  // The session proxy is a temporary, destroyed once Invoke has returned and busy_ is false again,
  // so its release is sent at once.
  return VarToStr(CreateObject(SessionClassName())->Invoke(QStringLiteral("Login"), args));
}

void TRemoteChannel::Close() {
  if (!socket_)
    return;
  // Releases still queued need not go out: closing frees every object of the
  // connection on the server.
  releases_.clear();
  socket_->abort();
  socket_.reset();
}

void TRemoteChannel::EnsureOpen() const {
  if (!IsOpen())
    throw ESocketConnectionError(QStringLiteral("not connected to the application server at %1").arg(Peer()));
}

// Closing first makes every later call fail in EnsureOpen.
void TRemoteChannel::Broken(const QString& why) {
  Close();
  throw ESocketConnectionError(QStringLiteral("connection to %1 lost: %2").arg(Peer(), why));
}

QString TRemoteChannel::TimeoutText() const {
  // For example, a time-out of 2500 ms reads "no answer within 2.5 s".
  return QStringLiteral("no answer within %1 s").arg(timeoutMs_ / 1000.0);
}

TDispatchRef TRemoteChannel::CreateObject(const QString& progId) {
  EnsureOpen();
  TRemoteRequest request;
  request.Op = TRemoteOp::Create;
  request.ClassName = progId;
  const TRemoteReply reply = Exchange(request);
  if (reply.Failed)
    RaiseByClassName(reply.ErrorClass, reply.ErrorMessage);
  // A handle of 0 or less is never a server object, so the exchange is treated as broken and the
  // channel closes.
  if (reply.Handle <= 0)
    Broken(QStringLiteral("the server answered the creation of %1 without an object").arg(progId));
  return TDispatchRef(new TRemoteObject(sharedFromThis(), reply.Handle));
}

QVariant TRemoteChannel::Call(qint64 handle, TCallKind kind, const QString& member, QVariantList& args,
                              TByRefMask byRef) {
  EnsureOpen();
  TRemoteRequest request;
  request.Handle = handle;
  request.Member = member;
  request.Kind = kind;
  request.ByRef = ClipByRefMask(byRef, args.size());
  request.ArgValues = args;
  TRemoteReply reply = Exchange(request);
  if (reply.Failed)
    RaiseByClassName(reply.ErrorClass, reply.ErrorMessage);
  // With a different count, the values cannot be matched to the marked arguments.
  if (reply.ByRefValues.size() != ByRefCount(request.ByRef))
    Broken(QStringLiteral("the reply to %1 carries %2 by-reference arguments instead of %3")
               .arg(member).arg(reply.ByRefValues.size()).arg(ByRefCount(request.ByRef)));
  // A value the reply could not carry fails the call before any argument is
  // written back, so the caller's variables stay as they were.
  if (reply.ValueFault)
    std::rethrow_exception(reply.ValueFault);
  // By-reference values come back in argument order, one for each marked argument. With arguments
  // 1 and 3 marked, values 0 and 1 go to args[1] and args[3]. Only the first 64 arguments can be
  // marked.
  qsizetype next = 0;
  for (qsizetype i = 0; i < args.size() && i < 64; ++i)
    if (request.ByRef & ByRefArg(int(i)))
      args[i] = std::move(reply.ByRefValues[next++]);
  return std::move(reply.Result);
}

TRemoteReply TRemoteChannel::Exchange(TRemoteRequest& request) {
  // Ids rise per channel; Receive accepts only a reply that carries this id.
  request.Id = ++lastId_;
  gRoundTrips.fetch_add(1, std::memory_order_relaxed);
  // The call is written before the queued releases are taken, so that a call
  // that cannot be sent leaves them queued for the next one.
  const QByteArray call = EncodeRequestFrame(request, &codec_);
  // The header is not counted. An oversized call raises EOleError before anything is written, so
  // the connection stays usable and the releases stay queued.
  if (call.size() - FrameHeaderSize > MaxFrameSize)
    throw EOleError(QStringLiteral("the call of %1 is %2 bytes long, more than the %3 bytes a call may carry")
                        .arg(request.Op == TRemoteOp::Create ? request.ClassName : request.Member)
                        .arg(call.size() - FrameHeaderSize).arg(MaxFrameSize));
  // Queued releases precede the call in one write.
  QByteArray frame = TakeReleases();
  if (frame.isEmpty())
    frame = call;
  else
    frame.append(call);

  // While busy_ is set, Release only queues. This covers a proxy dropped during decoding, for
  // example. The guard clears the flag on every exit, including thrown ones.
  busy_ = true;
  const auto idle = qScopeGuard([this] { busy_ = false; });
  // One deadline covers both sending and the reply, so the whole exchange waits at most the
  // time-out.
  const QDeadlineTimer deadline(qMax(timeoutMs_, 1));
  Send(frame, deadline);
  return Receive(request.Id, deadline);
}

void TRemoteChannel::Send(const QByteArray& frame, const QDeadlineTimer& deadline) {
  switch (WriteFrame(*socket_, frame, deadline)) {
  case TFrameIo::Done:
  case TFrameIo::Invalid:
    return;
  case TFrameIo::Closed:
    Broken(QStringLiteral("the server closed the connection"));
  case TFrameIo::TimedOut:
    Broken(TimeoutText());
  }
}

TRemoteReply TRemoteChannel::Receive(quint64 id, const QDeadlineTimer& deadline) {
  QCborMap unused;  // replies are read from the frame body
  switch (ReadFrame(*socket_, reader_, &unused, deadline)) {
  case TFrameIo::Done:
    break;
  case TFrameIo::Closed:
    Broken(QStringLiteral("the server closed the connection during the call"));
  case TFrameIo::TimedOut:
    Broken(TimeoutText());
  case TFrameIo::Invalid:
    Broken(QStringLiteral("unreadable reply: %1").arg(reader_.Error()));
  }
  TRemoteReply reply;
  QString error;
  if (DecodeReplyBody(reader_.Body(), &codec_, &reply, &error) != TBodyFault::None)
    Broken(QStringLiteral("unreadable reply: %1").arg(error));
  // Id 0 with a failure is an error not tied to any call, and its message becomes the reason the
  // connection is lost.
  if (reply.Id == 0 && reply.Failed)
    Broken(reply.ErrorMessage);
  // Only one call is ever outstanding, so any other id means the stream is out of step.
  if (reply.Id != id)
    Broken(QStringLiteral("reply to call %1 received while waiting for call %2").arg(reply.Id).arg(id));
  return reply;
}

// Each queued handle becomes its own release frame. The frames carry no object values and need no
// codec.
QByteArray TRemoteChannel::TakeReleases() {
  QByteArray frames;
  for (qint64 handle : std::as_const(releases_)) {
    TRemoteRequest release;
    release.Op = TRemoteOp::Release;
    release.Handle = handle;
    frames.append(EncodeRequestFrame(release, nullptr));
  }
  releases_.clear();
  return frames;
}

void TRemoteChannel::Release(qint64 handle) noexcept {
  try {
    // With no open connection there is nothing to free on the server.
    if (!IsOpen())
      return;
    releases_.append(handle);
    // During a call the release rides along with the next request; otherwise
    // it goes now, so the server frees the object at once.
    if (busy_)
      return;
    // Sends every queued handle, including ones held back during an earlier call. A write that
    // does not finish closes the channel, and the catch keeps the function from throwing.
    const QByteArray frames = TakeReleases();
    if (WriteFrame(*socket_, frames, QDeadlineTimer(qMax(timeoutMs_, 1))) != TFrameIo::Done)
      Close();
  } catch (...) {
    // A release that cannot be sent is settled when the connection closes.
  }
}

// --- proxy ---------------------------------------------------------------------------

TRemoteObject::TRemoteObject(QSharedPointer<TRemoteChannel> channel, qint64 handle)
    : channel_(std::move(channel)), handle_(handle) {}

// The proxy holds a shared reference, so its channel is still alive here to take the handle.
TRemoteObject::~TRemoteObject() { channel_->Release(handle_); }

QVariant TRemoteObject::Invoke(const QString& name, QVariantList& args, TByRefMask byRef) {
  return channel_->Call(handle_, TCallKind::Method, name, args, byRef);
}

QVariant TRemoteObject::GetProperty(const QString& name) {
  QVariantList none;
  return channel_->Call(handle_, TCallKind::Get, name, none, NoByRef);
}

void TRemoteObject::SetProperty(const QString& name, const QVariant& value) {
  QVariantList args{value};
  channel_->Call(handle_, TCallKind::Put, name, args, NoByRef);
}

bool TRemoteObject::HasMember(const QString& name) {
  QVariantList none;
  // The server is asked on each call; nothing is cached.
  return channel_->Call(handle_, TCallKind::Has, name, none, NoByRef).toBool();
}

}  // namespace vantor
