// Building and checking the protocol's message maps. Every field read from a
// peer is type-checked here; nothing later trusts the shape of a message.
#include "platform/remote/RemoteMessage.h"

#include <QCborStreamReader>
#include <QtEndian>
#include <bit>
#include <functional>
#include <limits>

#include "platform/os/Exceptions.h"
#include "platform/remote/RemoteFrame.h"
#include "platform/variant/CborBytes.h"

namespace vantor {

namespace {

const QString kOp = QStringLiteral("op");
const QString kId = QStringLiteral("id");
const QString kClass = QStringLiteral("class");
const QString kHandle = QStringLiteral("h");
const QString kMember = QStringLiteral("m");
const QString kKind = QStringLiteral("k");
const QString kArgs = QStringLiteral("a");
const QString kByRef = QStringLiteral("r");
const QString kValue = QStringLiteral("v");
const QString kError = QStringLiteral("e");
const QString kMessage = QStringLiteral("msg");

const QString kCreate = QStringLiteral("create");
const QString kCall = QStringLiteral("call");
const QString kRelease = QStringLiteral("release");

// Readers of one field each: false with a message naming the field when the
// field is missing or of the wrong type.
bool ReadText(const QCborMap& map, const QString& key, QString* out, QString* error) {
  const QCborValue v = map.value(key);
  if (!v.isString()) {
    *error = QStringLiteral("field \"%1\" is missing or not text").arg(key);
    return false;
  }
  *out = v.toString();
  return true;
}

bool ReadPositive(const QCborMap& map, const QString& key, qint64* out, QString* error) {
  const QCborValue v = map.value(key);
  if (!v.isInteger() || v.toInteger() <= 0) {
    *error = QStringLiteral("field \"%1\" is missing or not a positive integer").arg(key);
    return false;
  }
  *out = v.toInteger();
  return true;
}

bool ReadArray(const QCborMap& map, const QString& key, QCborArray* out, QString* error) {
  const QCborValue v = map.value(key);
  if (v.isUndefined()) {  // absent: no arguments
    *out = QCborArray();
    return true;
  }
  if (!v.isArray()) {
    *error = QStringLiteral("field \"%1\" is not an array").arg(key);
    return false;
  }
  *out = v.toArray();
  return true;
}

bool DecodeCall(const QCborMap& map, TRemoteRequest* r, QString* error) {
  if (!ReadPositive(map, kHandle, &r->Handle, error) || !ReadText(map, kMember, &r->Member, error) ||
      !ReadArray(map, kArgs, &r->Args, error))
    return false;
  const QCborValue kind = map.value(kKind);
  if (!kind.isInteger() || kind.toInteger() < 0 || kind.toInteger() > int(TCallKind::Has)) {
    *error = QStringLiteral("field \"k\" is not a call kind");
    return false;
  }
  r->Kind = TCallKind(kind.toInteger());
  const QCborValue mask = map.value(kByRef);
  if (!mask.isUndefined() && !mask.isInteger()) {
    *error = QStringLiteral("field \"r\" is not an integer");
    return false;
  }
  // The mask travels as a signed 64-bit pattern: bit 63 is argument 63.
  r->ByRef = TByRefMask(mask.toInteger(0));
  return true;
}

}  // namespace

int ByRefCount(TByRefMask mask) { return std::popcount(mask); }

QCborMap EncodeRequest(const TRemoteRequest& r) {
  QCborMap map;
  switch (r.Op) {
  case TRemoteOp::Create:
    map.insert(kOp, kCreate);
    map.insert(kId, qint64(r.Id));
    map.insert(kClass, r.ClassName);
    break;
  case TRemoteOp::Call:
    map.insert(kOp, kCall);
    map.insert(kId, qint64(r.Id));
    map.insert(kHandle, r.Handle);
    map.insert(kMember, r.Member);
    map.insert(kKind, int(r.Kind));
    if (!r.Args.isEmpty())
      map.insert(kArgs, r.Args);
    if (r.ByRef != NoByRef)
      map.insert(kByRef, qint64(r.ByRef));
    break;
  case TRemoteOp::Release:
    map.insert(kOp, kRelease);
    map.insert(kHandle, r.Handle);
    break;
  }
  return map;
}

bool DecodeRequest(const QCborMap& map, TRemoteRequest* r, QString* error) {
  *r = TRemoteRequest();
  QString op;
  if (!ReadText(map, kOp, &op, error))
    return false;
  if (op == kRelease) {
    r->Op = TRemoteOp::Release;
    return ReadPositive(map, kHandle, &r->Handle, error);
  }
  qint64 id = 0;
  if (!ReadPositive(map, kId, &id, error))
    return false;
  r->Id = quint64(id);
  if (op == kCreate) {
    r->Op = TRemoteOp::Create;
    return ReadText(map, kClass, &r->ClassName, error);
  }
  if (op == kCall) {
    r->Op = TRemoteOp::Call;
    return DecodeCall(map, r, error);
  }
  *error = QStringLiteral("unknown operation \"%1\"").arg(op);
  return false;
}

QCborMap EncodeReply(const TRemoteReply& r) {
  QCborMap map;
  map.insert(kId, qint64(r.Id));
  if (r.Failed) {
    QCborMap e;
    e.insert(kClass, r.ErrorClass);
    e.insert(kMessage, r.ErrorMessage);
    map.insert(kError, e);
    return map;
  }
  if (r.Handle != 0)
    map.insert(kHandle, r.Handle);
  else
    map.insert(kValue, r.Value);
  if (!r.ByRefOut.isEmpty())
    map.insert(kByRef, r.ByRefOut);
  return map;
}

bool DecodeReply(const QCborMap& map, TRemoteReply* r, QString* error) {
  *r = TRemoteReply();
  // Id 0 is the server's last word on a connection it is closing.
  const QCborValue id = map.value(kId);
  if (!id.isInteger() || id.toInteger() < 0) {
    *error = QStringLiteral("field \"id\" is missing or not an integer");
    return false;
  }
  r->Id = quint64(id.toInteger());
  const QCborValue e = map.value(kError);
  if (!e.isUndefined()) {
    if (!e.isMap()) {
      *error = QStringLiteral("field \"e\" is not a map");
      return false;
    }
    r->Failed = true;
    return ReadText(e.toMap(), kClass, &r->ErrorClass, error) &&
           ReadText(e.toMap(), kMessage, &r->ErrorMessage, error);
  }
  if (map.contains(kHandle) && !ReadPositive(map, kHandle, &r->Handle, error))
    return false;
  r->Value = map.value(kValue);
  return ReadArray(map, kByRef, &r->ByRefOut, error);
}

// --- stream form -----------------------------------------------------------------
// The reader of whole frame bodies, value by value with QCborStreamReader: the
// judge of every message the fast reader below does not take.

namespace {

// Offered every field of the message map with the reader at its value:
// reads the value into variants and answers true, or answers false to have it
// kept in the map of fields.
using TValueField = std::function<bool(const QString& key)>;

// Deepest nesting a message may have: a value as deep as a variant may be,
// inside the message's own map and array.
constexpr int MaxMessageDepth = TVariantCborReader::MaxDepth + 2;

bool Failed(QCborStreamReader& reader) { return reader.lastError() != QCborError::NoError; }

QString CborFault(QCborStreamReader& reader) {
  return QStringLiteral("frame is not valid CBOR (%1)").arg(reader.lastError().toString());
}

[[noreturn]] void RefuseDepth() {
  throw EVariantError(QStringLiteral("Malformed CBOR value (nested deeper than %1 levels)").arg(MaxMessageDepth));
}

// Steps over the item at `depth`, checking its bytes on the way. Each tag is
// a level of nesting, as in the tree form; QCborStreamReader::next counts
// only containers, so it would let a long chain of tags through. Nothing is
// done on a reader that has failed: it may still claim to be at a container,
// and entering that reads past the end of the bytes.
void SkipItem(QCborStreamReader& reader, int depth) {
  for (;; ++depth) {
    if (Failed(reader))
      return;
    if (depth > MaxMessageDepth)
      RefuseDepth();
    if (!reader.isTag())
      break;
    reader.next();
  }
  if (!reader.isContainer()) {
    reader.next();
    return;
  }
  if (!reader.enterContainer())
    return;
  while (!Failed(reader) && reader.hasNext())
    SkipItem(reader, depth + 1);
  if (!Failed(reader))
    reader.leaveContainer();
}

// Text at the reader; what it gives is only meaningful while the reader has
// not failed.
QString ReadString(QCborStreamReader& reader) {
  QString text;
  auto chunk = reader.readString();
  while (chunk.status == QCborStreamReader::Ok) {
    text += chunk.data;
    chunk = reader.readString();
  }
  return text;
}

// Integers as the tree form has them, so that both judge a field alike:
// beyond 64 signed bits a double, except that -2^64 is 0 there (the reader
// gives n for -n, and 2^64 wraps to 0).
QCborValue IntegerAt(QCborStreamReader& reader) {
  constexpr quint64 limit = quint64(1) << 63;
  if (reader.isUnsignedInteger()) {
    const quint64 u = reader.toUnsignedInteger();
    return u < limit ? QCborValue(qint64(u)) : QCborValue(double(u));
  }
  const quint64 n = quint64(reader.toNegativeInteger());
  return n <= limit ? QCborValue(qint64(0 - n)) : QCborValue(-double(n));
}

void ReadFields(QCborStreamReader& reader, const QStringList& known, const TValueField& valueField, QCborMap* fields,
                int depth);

// The fields of a map that is itself the value of a field: only the error of
// a reply is looked into.
const QStringList kErrorFields{kClass, kMessage};

// Skips a value of which only the type counts, and answers an empty value of
// that type to stand in for it.
QCborValue SkipToStandIn(QCborStreamReader& reader, int depth) {
  QCborValue standIn;
  switch (reader.type()) {
  case QCborStreamReader::Map: standIn = QCborMap(); break;
  case QCborStreamReader::Array: standIn = QCborArray(); break;
  case QCborStreamReader::ByteArray: standIn = QByteArray(); break;
  case QCborStreamReader::Tag: standIn = QCborValue(reader.toTag(), QCborValue()); break;
  default: break;  // not CBOR: skipping lets the reader say why
  }
  SkipItem(reader, depth);
  return standIn;
}

// A field's value as the checks of DecodeRequest and DecodeReply see it, read
// without QCborValue::fromCbor: where a string is malformed, that gives a
// value which crashes the process when it is copied. Text, integers and
// simple values come as in the tree form; of anything else only the type
// counts.
QCborValue ReadPlain(QCborStreamReader& reader, int depth) {
  QCborValue value;
  switch (reader.type()) {
  case QCborStreamReader::UnsignedInteger:
  case QCborStreamReader::NegativeInteger:
    value = IntegerAt(reader);
    break;
  case QCborStreamReader::String:
    return ReadString(reader);
  case QCborStreamReader::SimpleType:
    value = QCborValue(reader.toSimpleType());
    break;
  case QCborStreamReader::Float16:
  case QCborStreamReader::Float:
  case QCborStreamReader::Double:
    value = QCborValue(0.0);
    break;
  case QCborStreamReader::Map:
    if (depth == 1) {
      QCborMap map;
      ReadFields(reader, kErrorFields, {}, &map, depth);
      return map;
    }
    return SkipToStandIn(reader, depth);
  default:
    return SkipToStandIn(reader, depth);
  }
  reader.next();
  return value;
}

// One field of a map. Only the fields named in `known` are kept: whatever
// else a peer sends is skipped unread, as the tree form ignores it.
void ReadField(QCborStreamReader& reader, const QStringList& known, const TValueField& valueField, QCborMap* fields,
               int depth) {
  if (!reader.isString()) {  // only text keys name fields
    SkipItem(reader, depth + 1);
    SkipItem(reader, depth + 1);
    return;
  }
  const QString key = ReadString(reader);
  if (Failed(reader))
    return;
  // The first of two equal keys counts, as in QCborMap::value.
  if (!known.contains(key) || fields->contains(key)) {
    SkipItem(reader, depth + 1);
    return;
  }
  QCborValue value;
  const bool array = reader.isArray();
  if (valueField && valueField(key))  // a stand-in marks the field as present
    value = array ? QCborValue(QCborArray()) : QCborValue(nullptr);
  else
    value = ReadPlain(reader, depth + 1);
  // Nothing is kept from bytes the reader could not read.
  if (!Failed(reader))
    fields->insert(key, value);
}

void ReadFields(QCborStreamReader& reader, const QStringList& known, const TValueField& valueField, QCborMap* fields,
                int depth) {
  if (!reader.enterContainer())
    return;
  while (!Failed(reader) && reader.hasNext())
    ReadField(reader, known, valueField, fields, depth);
  if (!Failed(reader))
    reader.leaveContainer();
}

// The message map of a frame body: its known fields into *fields, its values
// through valueField. Frame, with *error, when the bytes are not one map.
TBodyFault ReadMessage(QCborStreamReader& reader, qsizetype size, const QStringList& known,
                       const TValueField& valueField, QCborMap* fields, QString* error) {
  const bool isMap = !Failed(reader) && reader.isMap();
  try {
    if (isMap)
      ReadFields(reader, known, valueField, fields, 0);
    else
      SkipItem(reader, 0);
  } catch (const EVariantError& e) {  // bytes a value reader could not go on from
    *error = QStringLiteral("frame is not valid CBOR (%1)").arg(e.Message());
    return TBodyFault::Frame;
  }
  if (Failed(reader))
    *error = CborFault(reader);
  else if (reader.currentOffset() != size)
    *error = QStringLiteral("frame has %1 stray bytes after its message").arg(size - reader.currentOffset());
  else if (!isMap)
    *error = QStringLiteral("frame holds no message map");
  return error->isEmpty() ? TBodyFault::None : TBodyFault::Frame;
}

}  // namespace

// --- byte form ---------------------------------------------------------------------
// The maps are written field by field in the order EncodeRequest and
// EncodeReply insert them, so both forms give the same bytes.
// The frames as the connection sends them, written straight into one buffer,
// and the usual messages read straight from it. A message the fast reader
// does not take whole (any other shape, a fault of any kind, a value it
// leaves to TVariantCborReader) is read again by the stream form above,
// which alone judges: the fast reader only ever accepts what the stream form
// accepts, with the same result.

namespace {

void PutText(TCborBytesWriter& w, const QString& key, const QString& text) {
  w.Text(key);
  w.Text(text);
}

void PutInteger(TCborBytesWriter& w, const QString& key, qint64 n) {
  w.Text(key);
  w.Integer(n);
}

void PutValueList(TCborBytesWriter& w, const QString& key, const QVariantList& values, const TCborObjectCodec* codec) {
  w.Text(key);
  w.StartArray(quint64(values.size()));
  for (const QVariant& v : values) w.Variant(v, codec);
}

void PutRequest(TCborBytesWriter& w, const TRemoteRequest& r, const TCborObjectCodec* codec) {
  switch (r.Op) {
  case TRemoteOp::Create:
    w.StartMap(3);
    PutText(w, kOp, kCreate);
    PutInteger(w, kId, qint64(r.Id));
    PutText(w, kClass, r.ClassName);
    return;
  case TRemoteOp::Call:
    w.StartMap(5 + (r.ArgValues.isEmpty() ? 0 : 1) + (r.ByRef == NoByRef ? 0 : 1));
    PutText(w, kOp, kCall);
    PutInteger(w, kId, qint64(r.Id));
    PutInteger(w, kHandle, r.Handle);
    PutText(w, kMember, r.Member);
    PutInteger(w, kKind, qint64(r.Kind));
    if (!r.ArgValues.isEmpty())
      PutValueList(w, kArgs, r.ArgValues, codec);
    if (r.ByRef != NoByRef)
      PutInteger(w, kByRef, qint64(r.ByRef));
    return;
  case TRemoteOp::Release:
    w.StartMap(2);
    PutText(w, kOp, kRelease);
    PutInteger(w, kHandle, r.Handle);
    return;
  }
}

void PutReply(TCborBytesWriter& w, const TRemoteReply& r, const TCborObjectCodec* codec) {
  const bool byRef = !r.Failed && !r.ByRefValues.isEmpty();
  w.StartMap(byRef ? 3 : 2);
  PutInteger(w, kId, qint64(r.Id));
  if (r.Failed) {
    w.Text(kError);
    w.StartMap(2);
    PutText(w, kClass, r.ErrorClass);
    PutText(w, kMessage, r.ErrorMessage);
  } else if (r.Handle != 0) {
    PutInteger(w, kHandle, r.Handle);
  } else {
    w.Text(kValue);
    w.Variant(r.Result, codec);
  }
  if (byRef)
    PutValueList(w, kByRef, r.ByRefValues, codec);
}

template <typename Body>
QByteArray Frame(const Body& body) {
  QByteArray frame(FrameHeaderSize, '\0');
  {
    TCborBytesWriter w(&frame);
    body(w);
  }
  qToBigEndian(quint32(frame.size() - FrameHeaderSize), frame.data());
  return frame;
}

// The fields of the fast reader, one bit each.
enum TFieldBit : unsigned {
  fbOp = 1, fbId = 2, fbClass = 4, fbHandle = 8, fbMember = 16, fbKind = 32, fbArgs = 64, fbByRef = 128,
  fbValue = 256, fbError = 512
};

unsigned FieldBit(QByteArrayView key) {
  static const struct {
    const char* Key;
    unsigned Bit;
  } fields[] = {{"op", fbOp}, {"id", fbId}, {"class", fbClass}, {"h", fbHandle}, {"m", fbMember},
                {"k", fbKind}, {"a", fbArgs}, {"r", fbByRef}, {"v", fbValue}, {"e", fbError}};
  for (const auto& f : fields)
    if (key == QByteArrayView(f.Key)) return f.Bit;
  return 0;
}

// An integer as the tree form holds it (signed 64 bits); false for anything
// else, wider integers included.
bool FastInteger(TCborBytesReader& in, qint64* out) {
  int major = 0;
  quint64 n = 0;
  if (!in.ReadHead(&major, &n) || n > quint64(std::numeric_limits<qint64>::max())) return false;
  if (major == 0)
    *out = qint64(n);
  else if (major == 1)
    *out = -1 - qint64(n);
  else
    return false;
  return true;
}

bool FastPositive(TCborBytesReader& in, qint64* out) { return FastInteger(in, out) && *out > 0; }

// The head of the message map and its keys, each once; `read` reads a
// field's value and answers false to give up.
template <typename Read>
bool FastFields(QByteArrayView body, unsigned allowed, unsigned* seen, const Read& read) {
  TCborBytesReader in(body);
  int major = 0;
  quint64 count = 0;
  if (!in.ReadHead(&major, &count) || major != 5 || count > 10) return false;
  *seen = 0;
  for (quint64 i = 0; i < count; ++i) {
    QByteArrayView key;
    if (!in.ReadTextBytes(&key)) return false;
    const unsigned bit = FieldBit(key);
    if (!(bit & allowed) || (*seen & bit)) return false;
    *seen |= bit;
    if (!read(in, bit)) return false;
  }
  return in.AtEnd();
}

bool FastRequest(QByteArrayView body, TRemoteRequest* out) {
  TRemoteRequest r;
  qint64 id = 0, kind = 0, mask = 0;
  unsigned seen = 0;
  const bool read = FastFields(body, fbOp | fbId | fbClass | fbHandle | fbMember | fbKind | fbArgs | fbByRef, &seen,
                               [&](TCborBytesReader& in, unsigned bit) {
    switch (bit) {
    case fbOp: {
      QByteArrayView op;
      if (!in.ReadTextBytes(&op)) return false;
      if (op == QByteArrayView("call")) r.Op = TRemoteOp::Call;
      else if (op == QByteArrayView("create")) r.Op = TRemoteOp::Create;
      else if (op == QByteArrayView("release")) r.Op = TRemoteOp::Release;
      else return false;
      return true;
    }
    case fbId: return FastPositive(in, &id);
    case fbClass: return in.ReadText(&r.ClassName);
    case fbHandle: return FastPositive(in, &r.Handle);
    case fbMember: return in.ReadText(&r.Member);
    case fbKind: return FastInteger(in, &kind) && kind >= 0 && kind <= int(TCallKind::Has);
    case fbArgs: return in.ReadList(&r.ArgValues);
    case fbByRef: return FastInteger(in, &mask);
    }
    return false;
  });
  if (!read || !(seen & fbOp)) return false;
  switch (r.Op) {
  case TRemoteOp::Create:
    if (seen != (fbOp | fbId | fbClass)) return false;
    break;
  case TRemoteOp::Release:
    if (seen != (fbOp | fbHandle)) return false;
    break;
  case TRemoteOp::Call:
    if ((seen & ~(fbArgs | fbByRef)) != (fbOp | fbId | fbHandle | fbMember | fbKind)) return false;
    r.Kind = TCallKind(kind);
    r.ByRef = TByRefMask(mask);
    break;
  }
  r.Id = quint64(id);
  *out = std::move(r);
  return true;
}

bool FastReply(QByteArrayView body, TRemoteReply* out) {
  TRemoteReply r;
  qint64 id = 0;
  unsigned seen = 0;
  const bool read = FastFields(body, fbId | fbHandle | fbValue | fbByRef, &seen, [&](TCborBytesReader& in, unsigned bit) {
    switch (bit) {
    case fbId: return FastInteger(in, &id) && id >= 0;
    case fbHandle: return FastPositive(in, &r.Handle);
    case fbValue: return in.Read(&r.Result);
    case fbByRef: return in.ReadList(&r.ByRefValues);
    }
    return false;
  });
  if (!read || !(seen & fbId)) return false;
  r.Id = quint64(id);
  *out = std::move(r);
  return true;
}

}  // namespace

QByteArray EncodeRequestFrame(const TRemoteRequest& request, const TCborObjectCodec* codec) {
  return Frame([&](TCborBytesWriter& w) { PutRequest(w, request, codec); });
}

QByteArray EncodeReplyFrame(const TRemoteReply& reply, const TCborObjectCodec* codec) {
  return Frame([&](TCborBytesWriter& w) { PutReply(w, reply, codec); });
}

TBodyFault DecodeRequestBody(QByteArrayView body, const TCborObjectCodec* codec, TRemoteRequest* r, QString* error) {
  if (FastRequest(body, r)) {
    error->clear();
    return TBodyFault::None;
  }
  static const QStringList known{kOp, kId, kClass, kHandle, kMember, kKind, kArgs, kByRef};
  QCborStreamReader reader(body.data(), body.size());
  TVariantCborReader values(reader, codec, body.size());
  QVariantList args;
  const auto argsField = [&](const QString& key) {
    if (key != kArgs || !reader.isArray())
      return false;  // a wrong type is judged with the other fields
    args = values.ReadList();
    return true;
  };
  QCborMap fields;
  error->clear();
  const TBodyFault f = ReadMessage(reader, body.size(), known, argsField, &fields, error);
  if (f != TBodyFault::None)
    return f;
  if (!DecodeRequest(fields, r, error))
    return TBodyFault::Message;
  r->ArgValues = std::move(args);
  r->ValueFault = values.Fault();
  return TBodyFault::None;
}

TBodyFault DecodeReplyBody(QByteArrayView body, const TCborObjectCodec* codec, TRemoteReply* r, QString* error) {
  if (FastReply(body, r)) {
    error->clear();
    return TBodyFault::None;
  }
  static const QStringList known{kId, kError, kHandle, kValue, kByRef};
  QCborStreamReader reader(body.data(), body.size());
  TVariantCborReader values(reader, codec, body.size());
  QVariant result;
  QVariantList byRef;
  const auto valueField = [&](const QString& key) {
    if (key == kValue) {
      result = values.Read();
      return true;
    }
    if (key != kByRef || !reader.isArray())
      return false;
    byRef = values.ReadList();
    return true;
  };
  QCborMap fields;
  error->clear();
  const TBodyFault f = ReadMessage(reader, body.size(), known, valueField, &fields, error);
  if (f != TBodyFault::None)
    return f;
  if (!DecodeReply(fields, r, error))
    return TBodyFault::Message;
  r->Result = std::move(result);
  r->ByRefValues = std::move(byRef);
  r->ValueFault = values.Fault();
  return TBodyFault::None;
}

}  // namespace vantor
