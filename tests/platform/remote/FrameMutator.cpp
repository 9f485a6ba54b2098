// The frame mutator: samples, made-up CBOR and the ways of spoiling a body.
#include "FrameMutator.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>
#include <iterator>

#include "platform/remote/RemoteFrame.h"
#include "platform/remote/RemoteMessage.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

QByteArray BodyOf(const QByteArray& frame) { return frame.mid(FrameHeaderSize); }

QList<QByteArray> RequestSamples() {
  TRemoteRequest create;
  create.Op = TRemoteOp::Create;
  create.Id = 1;
  create.ClassName = QStringLiteral("Nexsrv01S.Class1");
  TRemoteRequest release;
  release.Op = TRemoteOp::Release;
  release.Handle = 9;
  TRemoteRequest call;
  call.Id = 7;
  call.Handle = 3;
  call.Member = QStringLiteral("Whatis");
  call.Kind = TCallKind::Get;
  call.ByRef = ByRefArg(0) | ByRefArg(2);
  TVarMatrix m(0, 1, 1, 2);
  m.At(0, 1) = QStringLiteral("a");
  m.At(1, 2) = 2.5;
  call.ArgValues = {QStringLiteral("TODAY"), 12, Null(), QVariant(), VarArrayOf({1.5, QStringLiteral("x")}),
                    QByteArray("\x01\x02", 2), QVariant::fromValue(m), qlonglong(1) << 40, true};
  // Object references and tags of no variant only come from the tree form.
  TRemoteRequest tagged = call;
  tagged.Args = QCborArray{QCborValue(QCborTag(40002), 2), QCborValue(QCborTag(99), 1), QCborMap{{1, 2}}};
  // Indefinite lengths throughout: {"op": "ca" "ll", "id": 1, "h": 1,
  // "m": "x", "k": 0, "a": ["a", h'01'], "zz": [[1]]}.
  const QByteArray indefinite = QByteArray::fromHex(
      "bf626f707f626361626c6cff62696401616801616d7f6178ff616b0061619f7f6161ff5f4101ffff627a7a9f9f01ffffff");
  return {BodyOf(EncodeRequestFrame(create, nullptr)), BodyOf(EncodeRequestFrame(release, nullptr)),
          BodyOf(EncodeRequestFrame(call, nullptr)), BodyOf(EncodeFrame(EncodeRequest(tagged))), indefinite};
}

QList<QByteArray> ReplySamples() {
  TRemoteReply value;
  value.Id = 7;
  value.Result = QVariant::fromValue(TVarMatrix(0, 1, 0, 0));
  value.ByRefValues = {1, QStringLiteral("z"), Null()};
  TRemoteReply failed;
  failed.Id = 0;
  failed.Failed = true;
  failed.ErrorClass = QStringLiteral("ESocketConnectionError");
  failed.ErrorMessage = QStringLiteral("the server closed the connection");
  TRemoteReply handle;
  handle.Id = 1;
  handle.Handle = 5;
  return {BodyOf(EncodeReplyFrame(value, nullptr)), BodyOf(EncodeReplyFrame(failed, nullptr)),
          BodyOf(EncodeReplyFrame(handle, nullptr))};
}

// Pieces that are hard on a reader, each a complete item or meant to look
// like one.
QList<QByteArray> HardPieces() {
  const QByteArray longest = QByteArray::fromHex("7b7fffffffffffffff");
  return {
      QByteArray(2000, '\x81') + QByteArray(1, '\0'),  // nested deeper than any reader allows
      QByteArray(3000, '\xc0') + QByteArray(1, '\0'),  // a long chain of tags
      longest,                                          // text of 2^63-1 bytes
      QByteArray::fromHex("5b0000000100000000"),        // bytes of 2^32
      QByteArray::fromHex("7f4141ff"),                  // text with a chunk of bytes
      QByteArray::fromHex("7f6161") + longest + "\xff", // text with a chunk of 2^63-1
      QByteArray::fromHex("7f7f6161ffff"),              // text chunk that is itself indefinite
      QByteArray::fromHex("62c328"),                    // invalid UTF-8
      QByteArray::fromHex("63eda080"),                  // an encoded surrogate
      QByteArray::fromHex("62c080"),                    // overlong UTF-8
      QByteArray::fromHex("f818"),                      // a simple value that must be two bytes
      QByteArray::fromHex("ff"),                        // a break with nothing to end
      QByteArray::fromHex("9f"),                        // an array never closed
      QByteArray::fromHex("d99c41850000000081") + longest,  // a matrix with a bad cell
      QByteArray::fromHex("d99c41853a7fffffff1a7fffffff001a7fffffff80"),  // a matrix of absurd bounds
  };
}

const char* const kKeys[] = {"op", "id", "class", "h", "m", "k", "a", "r", "v", "e", "msg"};

}  // namespace

TFrameMutator::TFrameMutator(quint64 seed) : rng_(seed), samples_(RequestSamples() + ReplySamples()) {}

QByteArray TFrameMutator::Next() {
  if (Below(8) == 0)
    return MadeUp();
  return Spoiled(Pick(samples_));
}

QByteArray TFrameMutator::Spoiled(QByteArray body) {
  for (quint64 n = 1 + Below(3); n > 0 && !body.isEmpty(); --n) {
    switch (Below(5)) {
    case 0: FlipBits(body); break;
    case 1: CutShort(body); break;
    case 2: RewriteLength(body); break;
    case 3: Splice(body); break;
    default: InsertHard(body); break;
    }
  }
  return body;
}

QList<TFrameMutator::THead> TFrameMutator::Heads(const QByteArray& body) {
  QList<THead> heads;
  qsizetype at = 0;
  while (at < body.size()) {
    const quint8 initial = quint8(body[at]);
    const int major = initial >> 5, info = initial & 0x1f;
    const qsizetype argumentSize = info < 24 ? 0 : info <= 27 ? qsizetype(1) << (info - 24) : 0;
    if (at + 1 + argumentSize > body.size())
      break;
    quint64 argument = quint64(info);
    if (argumentSize > 0) {
      argument = 0;
      for (qsizetype i = 0; i < argumentSize; ++i)
        argument = (argument << 8) | quint8(body[at + 1 + i]);
    }
    heads.append({at, 1 + argumentSize, major});
    at += 1 + argumentSize;
    // A string's bytes are no heads; an indefinite one is followed by its chunks.
    if ((major == 2 || major == 3) && info != 31)
      at += qsizetype(qMin<quint64>(argument, quint64(body.size())));
  }
  return heads;
}

qsizetype TFrameMutator::ItemSize(const QByteArray& body, qsizetype offset) {
  QCborStreamReader reader(body.constData() + offset, body.size() - offset);
  reader.next();
  return reader.lastError() == QCborError::NoError ? qMax<qsizetype>(reader.currentOffset(), 1) : 1;
}

QByteArray TFrameMutator::Head(int major, quint64 argument) {
  QByteArray head(1, char(major << 5));
  int size = 0;
  if (argument < 24)
    head[0] = char((major << 5) | int(argument));
  else
    size = argument < 0x100 ? 1 : argument < 0x10000 ? 2 : argument <= 0xffffffffu ? 4 : 8;
  if (size > 0) {
    head[0] = char((major << 5) | (24 + (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
    for (int i = size - 1; i >= 0; --i)
      head.append(char(argument >> (8 * i)));
  }
  return head;
}

void TFrameMutator::FlipBits(QByteArray& body) {
  for (quint64 n = 1 + Below(4); n > 0; --n) {
    const qsizetype at = qsizetype(Below(quint64(body.size())));
    body[at] = char(quint8(body[at]) ^ quint8(1u << Below(8)));
  }
}

void TFrameMutator::CutShort(QByteArray& body) { body.truncate(qsizetype(Below(quint64(body.size())))); }

void TFrameMutator::RewriteLength(QByteArray& body) {
  const QList<THead> heads = Heads(body);
  if (heads.isEmpty())
    return;
  const THead& head = Pick(heads);
  const int major = head.Major == 7 || head.Major == 6 ? 2 + int(Below(4)) : head.Major;
  static const quint64 lengths[] = {0x7fffffffffffffffULL, 0x100000000ULL, 0xffffffffULL, 0x10000, 0, 1, 2, 5, 23, 24};
  QByteArray replacement;
  if (major >= 2 && major <= 5 && Below(4) == 0)
    replacement = QByteArray(1, char((major << 5) | 31));  // indefinite
  else
    replacement = Head(major, lengths[Below(std::size(lengths))]);
  body.replace(head.Offset, head.Size, replacement);
}

void TFrameMutator::Splice(QByteArray& body) {
  const QList<THead> heads = Heads(body);
  const QByteArray& donor = Pick(samples_);
  const QList<THead> donorHeads = Heads(donor);
  if (heads.isEmpty() || donorHeads.isEmpty())
    return;
  const THead& at = Pick(heads);
  const THead& from = Pick(donorHeads);
  const QByteArray item = donor.mid(from.Offset, ItemSize(donor, from.Offset));
  if (Below(2) == 0)
    body.replace(at.Offset, ItemSize(body, at.Offset), item);
  else
    body.insert(at.Offset, item);
}

void TFrameMutator::InsertHard(QByteArray& body) {
  static const QList<QByteArray> pieces = HardPieces();
  const QList<THead> heads = Heads(body);
  const qsizetype at = heads.isEmpty() ? 0 : Pick(heads).Offset;
  if (Below(2) == 0 && !heads.isEmpty())
    body.replace(at, ItemSize(body, at), Pick(pieces));
  else
    body.insert(at, Pick(pieces));
}

QByteArray TFrameMutator::MadeUp() {
  QByteArray out;
  if (Below(2) == 0) {
    WriteItem(out, 0);
    return out;
  }
  // A map whose keys are mostly the protocol's, to reach past the first field.
  const quint64 count = Below(9);
  const bool indefinite = Below(4) == 0;
  out += indefinite ? QByteArray(1, '\xbf') : Head(5, count);
  for (quint64 i = 0; i < count; ++i) {
    if (Below(6) == 0) {
      WriteItem(out, 1);
    } else {
      const char* key = kKeys[Below(std::size(kKeys))];
      out += Head(3, qstrlen(key));
      out += key;
    }
    WriteItem(out, 1);
  }
  if (indefinite)
    out += '\xff';
  return out;
}

// Text or bytes, now and then in chunks of either kind, or with a length
// that lies; one byte in eight is any byte, so text need not be UTF-8.
void TFrameMutator::WriteString(QByteArray& out, int major, bool lie) {
  if (Below(6) == 0) {
    out += char((major << 5) | 31);
    for (quint64 i = Below(3); i > 0; --i) {
      out += Head(Below(4) ? major : 5 - major, 1);
      out += char('a' + Below(26));
    }
    out += '\xff';
    return;
  }
  const quint64 size = Below(12);
  out += Head(major, lie ? 0x7fffffffffffffffULL : size);
  for (quint64 i = 0; i < size; ++i)
    out += Below(8) ? char('a' + Below(26)) : char(rng_());
}

// One item of any kind, now and then with a length that lies.
void TFrameMutator::WriteItem(QByteArray& out, int depth) {
  const int major = int(Below(depth > 5 ? 4 : 8));
  const bool lie = Below(10) == 0;
  switch (major) {
  case 0:
  case 1:
    out += Head(major, Below(2) ? Below(30) : rng_());
    return;
  case 2:
  case 3:
    WriteString(out, major, lie);
    return;
  case 4:
  case 5: {
    const quint64 count = Below(4);
    out += Head(major, lie ? count + 1 + Below(1000) : count);
    for (quint64 i = 0; i < count * (major == 5 ? 2 : 1); ++i)
      WriteItem(out, depth + 1);
    return;
  }
  case 6: {
    static const quint64 tags[] = {0, 1, 2, 32, 40001, 40002, 55799};
    out += Head(6, Below(4) ? tags[Below(std::size(tags))] : rng_());
    WriteItem(out, depth + 1);
    return;
  }
  default: {
    static const char* const simple[] = {"f4", "f5", "f6", "f7", "f820", "f818", "f93c00", "fa7fc00000",
                                         "fb3ff8000000000000", "ff"};
    out += QByteArray::fromHex(simple[Below(std::size(simple))]);
    return;
  }
  }
}

QByteArray Framed(const QByteArray& body) {
  QByteArray frame(FrameHeaderSize, '\0');
  qToBigEndian(quint32(body.size()), frame.data());
  return frame + body;
}

TBodyFault TreeVerdict(const QByteArray& body, bool reply) {
  TFrameReader reader;
  reader.Append(Framed(body));
  QCborMap map;
  if (reader.Next(map) != TFrameReader::TStatus::Frame) return TBodyFault::Frame;
  QString error;
  TRemoteRequest request;
  TRemoteReply answer;
  const bool good =
      reply ? DecodeReply(map, &answer, &error) : DecodeRequest(map, &request, &error);
  return good ? TBodyFault::None : TBodyFault::Message;
}

}  // namespace vantor::test
