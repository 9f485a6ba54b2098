// Hostile frames against the readers of the protocol. A frame of malformed
// CBOR costs its sender the connection and nothing else: both readers of a
// body (the stream form the transport uses, the tree form) refuse it with the
// reason; the server says goodbye to that client, logs why, and serves the
// next; a client that receives such a reply gives its caller
// ESocketConnectionError. The table holds each fault the frame fuzzer has
// found and each kind of malformed CBOR it is built to make; a seeded run of
// the fuzzer's mutations checks that both readers judge alike whatever they
// are given. (The long run is bench/frame_fuzz.)
#include <QCborMap>
#include <QCborValue>
#include <QHostAddress>
#include <QMutex>
#include <QStringList>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "FrameMutator.h"
#include "RemoteTestSupport.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/RemoteFrame.h"
#include "platform/remote/RemoteMessage.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"

using namespace vantor;
using namespace vantor::test;

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }
QByteArray Text(const char* text) { return QCborValue(QLatin1String(text)).toCbor(); }

// A map of text keys to encoded values; `count` may claim more entries.
QByteArray Map(std::initializer_list<std::pair<const char*, QByteArray>> entries, int count = -1) {
  QByteArray out(1, char(0xa0 + (count < 0 ? int(entries.size()) : count)));
  for (const auto& [key, value] : entries)
    out += Text(key) + value;
  return out;
}

QByteArray CallWith(const char* key, const QByteArray& value) {
  return Map({{"op", Text("call")}, {"id", Hex("01")}, {"h", Hex("01")}, {"m", Text("Echo")}, {"k", Hex("00")},
              {key, value}});
}

const QByteArray kLongest = Hex("7b7fffffffffffffff");  // text declaring 2^63-1 bytes
const QByteArray kBadUtf8 = Hex("62c328");
const QByteArray kDeep = QByteArray(2000, '\x81') + QByteArray(1, '\0');
const QByteArray kTags = QByteArray(3000, '\xc0') + QByteArray(1, '\0');

struct THostile {
  const char* Name;
  QByteArray Body;
  const char* Words;  // in the reason every reader gives
};

// The first rows are one malformed string as the value of a field that is
// checked rather than read as a variant: QCborValue::fromCbor makes of such a
// string a value that crashes the process when it is copied.
const std::vector<THostile>& HostileBodies() {
  static const std::vector<THostile> rows{
      {"op: text of 2^63-1 bytes (a 17-byte frame)", Map({{"op", kLongest}}), "data set too large"},
      {"class: text cut short",
       Map({{"op", Text("create")}, {"id", Hex("01")}, {"class", Hex("70") + "Nexsrv01S.Clas"}}),
       "more bytes needed"},
      {"m: invalid UTF-8",
       Map({{"op", Text("call")}, {"id", Hex("01")}, {"h", Hex("01")}, {"k", Hex("00")}, {"m", kBadUtf8}}),
       "invalid UTF-8"},
      {"op: indefinite text with a chunk of bytes", Map({{"op", Hex("7f4141ff")}}), "illegal type"},
      {"op: indefinite text with an indefinite chunk", Map({{"op", Hex("7f7f6161ffff")}}), "illegal number encoding"},
      {"op: indefinite text with a chunk of 2^63-1 bytes", Map({{"op", Hex("7f6161") + kLongest + Hex("ff")}}),
       "data set too large"},
      {"id: bytes of 2^32, absent", Map({{"op", Text("create")}, {"id", Hex("5b0000000100000000")}}),
       "more bytes needed"},
      {"a: invalid UTF-8 instead of the arguments", CallWith("a", kBadUtf8), "invalid UTF-8"},
      {"reply id: an encoded surrogate", Map({{"id", Hex("63eda080")}}), "invalid UTF-8"},
      {"reply e: text of 2^63-1 bytes", Map({{"id", Hex("00")}, {"e", kLongest}}), "data set too large"},
      {"reply r: text cut short", Map({{"id", Hex("01")}, {"r", Hex("65") + "ab"}}), "more bytes needed"},
      {"reply h: overlong UTF-8", Map({{"id", Hex("01")}, {"h", Hex("62c080")}}), "invalid UTF-8"},
      // Malformed elsewhere: in a key, an argument, a nested map, a tag, a
      // field nobody reads, or the shape of the CBOR itself.
      {"key of 2^63-1 bytes", Hex("a1") + kLongest + Hex("00"), "data set too large"},
      {"argument: text of 2^63-1 bytes", CallWith("a", Hex("81") + kLongest), "data set too large"},
      {"argument: bytes cut short", CallWith("a", Hex("815a00010000") + "xx"), "more bytes needed"},
      {"argument: indefinite bytes with a text chunk", CallWith("a", Hex("815f6161ff")), "illegal type"},
      {"argument: a matrix whose cell is text of 2^63-1 bytes", CallWith("a", Hex("81d99c41850000000081") + kLongest),
       "data set too large"},
      {"argument: nested 2000 deep", CallWith("a", kDeep), "nest"},
      {"argument: an array declaring 2^18 elements, absent", CallWith("a", Hex("819a00040000")), "more bytes needed"},
      {"argument: a 512 x 512 matrix, its cells absent", CallWith("a", Hex("81d99c4185001901ff001901ff9a00040000")),
       "more bytes needed"},
      {"reply v: text of 2^63-1 bytes", Map({{"id", Hex("01")}, {"v", kLongest}}), "data set too large"},
      {"reply v: nested 2000 deep", Map({{"id", Hex("01")}, {"v", kDeep}}), "nest"},
      {"reply e: message with invalid UTF-8",
       Map({{"id", Hex("00")}, {"e", Map({{"class", Text("E")}, {"msg", kBadUtf8}})}}), "invalid UTF-8"},
      {"op: a tag on text of 2^63-1 bytes", Map({{"op", Hex("c0") + kLongest}}), "data set too large"},
      {"non-text key, then tags on invalid UTF-8", Hex("a101c0c0") + kBadUtf8, "invalid UTF-8"},
      // A reader that has failed may still claim a container, and entering or
      // leaving one then reads past the end of the bytes: nothing may go on
      // after a fault.
      {"non-text key holding a misplaced break, then a value", Hex("a18181ff00"), "unexpected 'break'"},
      {"op: a map whose key holds a misplaced break", Map({{"op", Hex("a18181ff00")}}), "unexpected 'break'"},
      {"unknown field: a map cut short in the text of its key", Map({{"x", Hex("a19f7f")}}), "more bytes needed"},
      {"unknown field: invalid UTF-8", CallWith("zz", kBadUtf8), "invalid UTF-8"},
      {"unknown field: nested 2000 deep", CallWith("zz", kDeep), "nest"},
      {"unknown field: 3000 tags on a value", CallWith("zz", kTags), "nest"},
      {"argument: 3000 tags on a value", CallWith("a", Hex("81") + kTags), "nest"},
      {"map of five fields cut after two", Map({{"op", Text("call")}, {"id", Hex("01")}}, 5), "more bytes needed"},
      {"op: a simple value below 32 in two bytes", Map({{"op", Hex("f818")}}), "illegal simple type"},
      {"op: a break instead of a value", Map({{"op", Hex("ff")}}), "unexpected 'break'"},
  };
  return rows;
}

// The tree form's verdict: the frame reader's in TContent::Map mode.
QString TreeFault(const QByteArray& body) {
  TFrameReader reader;
  reader.Append(Framed(body));
  QCborMap map;
  return reader.Next(map) == TFrameReader::TStatus::Error ? reader.Error() : QString();
}

TBodyFault StreamVerdict(const QByteArray& body, bool reply, QString* error) {
  TRemoteRequest request;
  TRemoteReply answer;
  return reply ? DecodeReplyBody(body, nullptr, &answer, error) : DecodeRequestBody(body, nullptr, &request, error);
}

// Whether a fresh client is answered: a handle, or a refusal such as a login
// being due; either way the server is serving.
bool Answered(quint16 port) {
  TRawClient client(port);
  TRemoteRequest create;
  create.Op = TRemoteOp::Create;
  create.Id = 1;
  create.ClassName = QStringLiteral("Nexsrv01S.Class1");
  client.Send(EncodeRequest(create));
  TRemoteReply reply;
  QString error;
  return DecodeReply(client.Receive(), &reply, &error) && reply.Id == 1;
}

// Sends the body as one frame and expects the server's goodbye, naming the
// words, and the end of the connection.
void ExpectGoodbye(quint16 port, const THostile& row) {
  TRawClient raw(port);
  raw.SendBytes(Framed(row.Body));
  TRemoteReply goodbye;
  QString error;
  ASSERT_TRUE(DecodeReply(raw.Receive(), &goodbye, &error)) << error.toStdString();
  EXPECT_EQ(goodbye.Id, 0u);
  EXPECT_EQ(goodbye.ErrorClass, QStringLiteral("ESocketConnectionError"));
  EXPECT_TRUE(goodbye.ErrorMessage.contains(QLatin1String("not valid CBOR")) &&
              goodbye.ErrorMessage.contains(QLatin1String(row.Words)))
      << goodbye.ErrorMessage.toStdString();
  EXPECT_TRUE(raw.WaitClosed());
}

// What the server's sessions log, from every thread.
class TServerLog {
public:
  TServerLog() {
    instance_ = this;
    previous_ = qInstallMessageHandler(&TServerLog::Handle);
  }
  ~TServerLog() {
    qInstallMessageHandler(previous_);
    instance_ = nullptr;
  }
  QStringList Lines() {
    QMutexLocker lock(&mutex_);
    return lines_;
  }

private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (instance_ && qstrcmp(context.category, "vantor.remote.server") == 0) {
      QMutexLocker lock(&instance_->mutex_);
      instance_->lines_.append(message);
    } else if (instance_ && instance_->previous_) {
      instance_->previous_(type, context, message);
    }
  }
  static inline TServerLog* instance_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  QMutex mutex_;
  QStringList lines_;
};

class FrameFuzzServer : public test::TSharedServerTest {};

}  // namespace

TEST(FrameFuzz, EveryReaderRefusesEachHostileBody) {
  for (const THostile& row : HostileBodies()) {
    SCOPED_TRACE(row.Name);
    for (bool reply : {false, true}) {
      QString error;
      EXPECT_EQ(StreamVerdict(row.Body, reply, &error), TBodyFault::Frame) << (reply ? "reply" : "request");
      EXPECT_TRUE(error.startsWith(QLatin1String("frame is not valid CBOR")) && error.contains(QLatin1String(row.Words)))
          << error.toStdString();
    }
    const QString tree = TreeFault(row.Body);
    EXPECT_TRUE(tree.contains(QLatin1String(row.Words))) << "tree form: " << tree.toStdString();
  }
}

// Whatever the fuzzer makes, the stream form reaches the tree form's verdict
// (sound, not CBOR, or not a message), as a request and as a reply.
TEST(FrameFuzz, MutatedBodiesGetOneVerdictFromBothForms) {
  TFrameMutator mutator(20261212);
  int seen[3] = {0, 0, 0}, disagreements = 0;
  for (int i = 0; i < 20000; ++i) {
    const QByteArray body = mutator.Next();
    for (bool reply : {false, true}) {
      QString error;
      const TBodyFault stream = StreamVerdict(body, reply, &error);
      ++seen[int(stream)];
      if (stream != TreeVerdict(body, reply) && ++disagreements <= 5)
        ADD_FAILURE() << (reply ? "reply of " : "request of ") << body.size() << " bytes "
                      << body.left(48).toHex().toStdString() << "...: " << error.toStdString();
    }
  }
  EXPECT_EQ(disagreements, 0);
  // The mutations reach every verdict, not only "not CBOR".
  EXPECT_GT(seen[int(TBodyFault::None)], 100);
  EXPECT_GT(seen[int(TBodyFault::Message)], 100);
  EXPECT_GT(seen[int(TBodyFault::Frame)], 100);
}

TEST_F(FrameFuzzServer, EachHostileFrameCostsOnlyItsOwnConnection) {
  for (const THostile& row : HostileBodies()) {
    SCOPED_TRACE(row.Name);
    ExpectGoodbye(server_->Port(), row);
    ASSERT_TRUE(Answered(server_->Port())) << "a second client is served";
  }
  EXPECT_TRUE(server_->IsRunning());
}

// Mutated frames, each followed by a good request on the same connection:
// the server answers that request or says goodbye, and never goes silent.
TEST_F(FrameFuzzServer, MutatedFramesAreAnsweredOrRefused) {
  TFrameMutator mutator(7);
  TRemoteRequest probe;
  probe.Op = TRemoteOp::Create;
  probe.Id = 4242;
  probe.ClassName = QStringLiteral("Nexsrv01S.Class1");
  for (int i = 0; i < 120; ++i) {
    const QByteArray body = mutator.Next();
    SCOPED_TRACE(body.left(64).toHex().toStdString());
    TRawClient raw(server_->Port());
    raw.SendBytes(Framed(body) + EncodeFrame(EncodeRequest(probe)));
    TRemoteReply reply;
    QString error;
    do {
      ASSERT_TRUE(DecodeReply(raw.Receive(), &reply, &error)) << "no answer: " << error.toStdString();
    } while (reply.Id != 0 && reply.Id != probe.Id);  // skip the answer to a call the mutant made
    if (reply.Id == 0) {
      EXPECT_TRUE(raw.WaitClosed()) << reply.ErrorMessage.toStdString();
    }
  }
  EXPECT_TRUE(Answered(server_->Port()));
  EXPECT_TRUE(server_->IsRunning());
}

TEST(FrameFuzzLog, EachRefusalIsLoggedWithItsReason) {
  TServerLog log;
  TSocketServer server;
  server.Listen(QHostAddress::LocalHost, 0);
  for (const THostile& row : HostileBodies()) {
    SCOPED_TRACE(row.Name);
    const qsizetype before = log.Lines().size();
    ExpectGoodbye(server.Port(), row);
    const QStringList lines = log.Lines().mid(before);
    EXPECT_EQ(lines.filter(QLatin1String("connection closed")).filter(QLatin1String(row.Words)).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(Answered(server.Port()));
  }
  server.Stop();
}

// The client reads replies with the same reader: a server that answers
// malformed CBOR breaks the connection, as any broken connection does.
TEST(FrameFuzzClient, HostileRepliesBreakTheConnection) {
  for (const THostile& row : HostileBodies()) {
    SCOPED_TRACE(row.Name);
    TFakeServer fake([&row](QTcpSocket& s, const QCborMap&) {
      s.write(Framed(row.Body));
      s.waitForBytesWritten(5000);
      s.waitForDisconnected(5000);
    });
    TSocketConnection conn;
    conn.SetAddress(QStringLiteral("127.0.0.1"));
    conn.SetPort(fake.Port());
    conn.SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    conn.SetCallTimeout(5000);
    QString error;
    try {
      // The reply goes to the second request, whether the opening or the call makes it.
      conn.Open();
      DispCall(conn.AppServer(), QStringLiteral("Increment"), {1});
    } catch (const ESocketConnectionError& e) {
      error = e.Message();
    }
    EXPECT_TRUE(error.contains(QLatin1String("unreadable reply: frame is not valid CBOR")) &&
                error.contains(QLatin1String(row.Words)))
        << error.toStdString();
    EXPECT_FALSE(conn.Connected());
  }
}
