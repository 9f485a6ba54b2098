// Variants as CBOR. Unassigned is CBOR's "undefined" and Null is CBOR's
// "null", so the two stay apart on the wire; two-dimensional arrays and object
// references use tags of our own. The tree form is here; the stream form,
// which must write the very same bytes, is in the second half.
#include "platform/variant/VariantCbor.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QStringList>
#include <QtEndian>
#include <QFloat16>
#include <cstring>
#include <limits>

namespace vantor {

namespace {
constexpr auto kMatrixTag = QCborTag(40001);   // [lo1, hi1, lo2, hi2, [cells row-major]]
constexpr auto kObjectTag = QCborTag(40002);   // object handle

// Texts shared by the tree and stream readers, so both refuse alike.
QString MalformedMatrixText() { return QStringLiteral("Malformed two-dimensional variant array"); }
QString MalformedBoundsText() { return QStringLiteral("Malformed variant array bounds"); }
QString MismatchText() { return QStringLiteral("Two-dimensional variant array does not match its bounds"); }
QString UnexpectedObjectText() { return QStringLiteral("Unexpected object reference"); }
QString UnexpectedTypeText(int type) { return QStringLiteral("Unexpected value of CBOR type %1").arg(type); }
QString UnsendableText(const QVariant& v) {
  return QStringLiteral("Variant of type %1 cannot be sent").arg(QString::fromLatin1(v.typeName()));
}
QString NoCodecText() { return QStringLiteral("An object reference cannot be sent here"); }
QString TooDeepText(int levels) {
  return QStringLiteral("Malformed CBOR value (nested deeper than %1 levels)").arg(levels);
}

// Bounds travel as plain integers; half the int range keeps hi - lo + 1
// computable.
bool BoundInRange(qint64 n) {
  return n >= std::numeric_limits<int>::min() / 2 && n <= std::numeric_limits<int>::max() / 2;
}

QVariant IntegerFromCbor(qint64 n) {
  if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
    return QVariant(int(n));
  return QVariant(qlonglong(n));
}

int BoundFromCbor(const QCborValue& c) {
  if (!c.isInteger() || !BoundInRange(c.toInteger()))
    throw EVariantError(MalformedBoundsText());
  return int(c.toInteger());
}

QVariant MatrixFromCbor(const QCborValue& tagged, const TCborObjectCodec* codec) {
  const QCborValue body = tagged.taggedValue();
  const QCborArray a = body.toArray();
  if (!body.isArray() || a.size() != 5 || !a[4].isArray())
    throw EVariantError(MalformedMatrixText());
  const int lo1 = BoundFromCbor(a[0]), hi1 = BoundFromCbor(a[1]);
  const int lo2 = BoundFromCbor(a[2]), hi2 = BoundFromCbor(a[3]);
  const QCborArray cells = a[4].toArray();
  const qint64 rows = qint64(hi1) - lo1 + 1, cols = qint64(hi2) - lo2 + 1;
  if (rows < 0 || cols < 0 || rows * cols != cells.size())
    throw EVariantError(MismatchText());
  QVariantList list;
  list.reserve(cells.size());
  for (const QCborValue& c : cells) list.append(CborToVariant(c, codec));
  return QVariant::fromValue(TVarMatrix::FromCells(lo1, hi1, lo2, hi2, std::move(list)));
}
}  // namespace

// The tree is read back from the byte writer's bytes, so the tree form and
// the transport cannot drift apart; the tests hold the stream writer to the
// same bytes.
QCborValue VariantToCbor(const QVariant& v, const TCborObjectCodec* codec) {
  QByteArray bytes;
  AppendVariantCbor(&bytes, v, codec);
  return QCborValue::fromCbor(bytes);
}

QVariant CborToVariant(const QCborValue& c, const TCborObjectCodec* codec) {
  switch (c.type()) {
    case QCborValue::Undefined: return QVariant();
    case QCborValue::Null: return Null();
    case QCborValue::False: return QVariant(false);
    case QCborValue::True: return QVariant(true);
    case QCborValue::Integer: return IntegerFromCbor(c.toInteger());
    case QCborValue::Double: return QVariant(c.toDouble());
    case QCborValue::String: return QVariant(c.toString());
    case QCborValue::ByteArray: return QVariant(c.toByteArray());
    case QCborValue::Array: {
      const QCborArray a = c.toArray();
      QVariantList list;
      list.reserve(a.size());
      for (const QCborValue& item : a) list.append(CborToVariant(item, codec));
      return list;
    }
    case QCborValue::Tag:
      if (c.tag() == kMatrixTag) return MatrixFromCbor(c, codec);
      if (c.tag() == kObjectTag) {
        if (!codec || !codec->Decode || !c.taggedValue().isInteger())
          throw EVariantError(UnexpectedObjectText());
        return codec->Decode(c.taggedValue().toInteger());
      }
      break;
    default:
      break;
  }
  throw EVariantError(UnexpectedTypeText(int(c.type())));
}

// --- stream form -------------------------------------------------------------
// Every branch below mirrors one of the tree form above: the encoder must
// write the same bytes, and the reader must accept and refuse the same values.

namespace {

// The value a variant holds, without the copy QVariant::value makes; only for
// a variant whose type was checked.
template <typename T>
const T& Held(const QVariant& v) {
  return *static_cast<const T*>(v.constData());
}

void WriteList(QCborStreamWriter& w, const QVariantList& list, const TCborObjectCodec* codec) {
  w.startArray(quint64(list.size()));
  for (const QVariant& item : list)
    WriteVariantCbor(w, item, codec);
  w.endArray();
}

void WriteStrings(QCborStreamWriter& w, const QStringList& list) {
  w.startArray(quint64(list.size()));
  for (const QString& item : list)
    w.append(QStringView(item));
  w.endArray();
}

void WriteMatrix(QCborStreamWriter& w, const TVarMatrix& m, const TCborObjectCodec* codec) {
  w.append(kMatrixTag);
  w.startArray(5);
  for (int dim : {1, 2}) {
    w.append(qint64(m.Low(dim)));
    w.append(qint64(m.High(dim)));
  }
  WriteList(w, m.Cells(), codec);
  w.endArray();
}

void WriteObject(QCborStreamWriter& w, const QVariant& v, const TCborObjectCodec* codec) {
  if (!codec || !codec->Encode)
    throw EVariantError(NoCodecText());
  const qint64 handle = codec->Encode(v);
  w.append(kObjectTag);
  w.append(handle);
}

// The integer at the reader's position when it is one QCborValue would hold
// as an integer (signed 64 bits); anything wider becomes a double there.
bool IntegerAt(const QCborStreamReader& r, qint64* out) {
  if (r.isUnsignedInteger()) {
    const quint64 u = r.toUnsignedInteger();
    *out = qint64(u);
    return u <= quint64(std::numeric_limits<qint64>::max());
  }
  if (r.isNegativeInteger()) {
    // The reader gives n for the value -n; n == 0 stands for -2^64.
    const quint64 n = quint64(r.toNegativeInteger());
    *out = n == 0 ? 0 : -qint64(n - 1) - 1;
    return n != 0 && n <= quint64(1) << 63;
  }
  return false;
}

double WideIntegerAt(const QCborStreamReader& r) {
  if (r.isUnsignedInteger())
    return double(r.toUnsignedInteger());
  const quint64 n = quint64(r.toNegativeInteger());
  return n == 0 ? -18446744073709551616.0 : -double(n);
}

}  // namespace

void WriteVariantCbor(QCborStreamWriter& w, const QVariant& v, const TCborObjectCodec* codec) {
  if (VarIsEmpty(v))
    return w.append(QCborSimpleType::Undefined);
  if (VarIsNull(v))
    return w.append(nullptr);
  if (VarIsMatrix(v))
    return WriteMatrix(w, Held<TVarMatrix>(v), codec);
  if (VarIsDispatch(v))
    return WriteObject(w, v, codec);
  switch (v.typeId()) {
    case QMetaType::QVariantList: return WriteList(w, Held<QVariantList>(v), codec);
    case QMetaType::QStringList: return WriteStrings(w, Held<QStringList>(v));
    case QMetaType::Bool: return w.append(v.toBool());
    case QMetaType::Double: case QMetaType::Float: return w.append(v.toDouble());
    case QMetaType::QString: return w.append(QStringView(Held<QString>(v)));
    case QMetaType::QByteArray: return w.append(Held<QByteArray>(v));
    case QMetaType::ULongLong:
      if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        return w.append(v.toDouble());
      return w.append(qint64(v.toULongLong()));
    default:
      if (VarIsNumeric(v))
        return w.append(qint64(v.toLongLong()));
      throw EVariantError(UnsendableText(v));
  }
}

QVariant ReadVariantCbor(QCborStreamReader& reader, const TCborObjectCodec* codec) {
  TVariantCborReader values(reader, codec);
  QVariant v = values.Read();
  values.RaiseFault();
  return v;
}

TVariantCborReader::TVariantCborReader(QCborStreamReader& reader, const TCborObjectCodec* codec, qint64 size)
    : reader_(reader), codec_(codec), size_(size) {}

QVariant TVariantCborReader::Read() {
  QVariant v = ReadItem(0);
  return fault_ ? QVariant() : v;
}

QVariantList TVariantCborReader::ReadList() {
  Check();
  if (!reader_.isArray())
    Refuse(QStringLiteral("Malformed CBOR: an array of values was expected"));
  return ReadElements(0);
}

void TVariantCborReader::RaiseFault() const {
  if (fault_)
    std::rethrow_exception(fault_);
}

void TVariantCborReader::Check() const {
  if (reader_.lastError() != QCborError::NoError)
    Refuse(QStringLiteral("Malformed CBOR value (%1)").arg(reader_.lastError().toString()));
}

void TVariantCborReader::Advance() {
  reader_.next();
  Check();
}

void TVariantCborReader::Enter() {
  reader_.enterContainer();
  Check();
}

void TVariantCborReader::Leave() {
  reader_.leaveContainer();
  Check();
}

void TVariantCborReader::Keep(std::exception_ptr fault) {
  if (!fault_)
    fault_ = std::move(fault);
}

void TVariantCborReader::Refuse(const QString& message) { throw EVariantError(message); }

void TVariantCborReader::Skip(int depth) {
  // For the stream reader a tag is an item of its own; for us it is one
  // value with what it tags, and (as in the tree form) a level of nesting,
  // so that a long chain of tags is refused as one deep value would be.
  // QCborStreamReader::next counts containers only, hence the walk.
  for (;; ++depth) {
    if (depth > MaxDepth)
      Refuse(TooDeepText(MaxDepth));
    if (!reader_.isTag())
      break;
    Advance();
  }
  if (!reader_.isContainer())
    return Advance();
  Enter();
  SkipRest(depth);
}

void TVariantCborReader::SkipRest(int depth) {
  while (reader_.hasNext())
    Skip(depth + 1);
  Leave();
}

qint64 TVariantCborReader::Believable() const {
  if (size_ < 0)
    return budget_;
  return qBound<qint64>(0, size_ - reader_.currentOffset(), budget_);
}

qsizetype TVariantCborReader::TakeBudget(quint64 declared) {
  const qsizetype n = qsizetype(qMin(declared, quint64(Believable())));
  budget_ -= n;
  return n;
}

QVariant TVariantCborReader::ReadItem(int depth) {
  Check();
  if (depth > MaxDepth)
    Refuse(TooDeepText(MaxDepth));
  if (fault_) {  // the reading is lost already: only keep in step
    Skip(depth);
    return {};
  }
  switch (reader_.type()) {
    case QCborStreamReader::Array:
      return ReadElements(depth);
    case QCborStreamReader::Tag:
      return ReadTagged(depth);
    case QCborStreamReader::Map:
      Keep(std::make_exception_ptr(EVariantError(UnexpectedTypeText(QCborValue::Map))));
      Skip(depth);
      return {};
    default:
      return ReadScalar();
  }
}

QVariant TVariantCborReader::ReadScalar() {
  QVariant v;
  switch (reader_.type()) {
    case QCborStreamReader::UnsignedInteger:
    case QCborStreamReader::NegativeInteger: {
      qint64 n = 0;
      v = IntegerAt(reader_, &n) ? IntegerFromCbor(n) : QVariant(WideIntegerAt(reader_));
      break;
    }
    case QCborStreamReader::ByteArray: return ReadBytes();
    case QCborStreamReader::String: return ReadText();
    case QCborStreamReader::Float16: v = double(float(reader_.toFloat16())); break;
    case QCborStreamReader::Float: v = double(reader_.toFloat()); break;
    case QCborStreamReader::Double: v = reader_.toDouble(); break;
    case QCborStreamReader::SimpleType:
      switch (reader_.toSimpleType()) {
        case QCborSimpleType::False: v = false; break;
        case QCborSimpleType::True: v = true; break;
        case QCborSimpleType::Null: v = Null(); break;
        case QCborSimpleType::Undefined: break;
        default:
          Keep(std::make_exception_ptr(
              EVariantError(UnexpectedTypeText(QCborValue::SimpleType + int(reader_.toSimpleType())))));
      }
      break;
    default:
      Check();
      Refuse(QStringLiteral("Malformed CBOR value"));
  }
  Advance();
  return v;
}

QString TVariantCborReader::ReadText() {
  QString text;
  auto chunk = reader_.readString();
  while (chunk.status == QCborStreamReader::Ok) {
    if (text.isEmpty())
      text = std::move(chunk.data);
    else
      text += chunk.data;
    chunk = reader_.readString();
  }
  Check();
  if (chunk.status == QCborStreamReader::Error)
    Refuse(QStringLiteral("Malformed CBOR text"));
  return text;
}

QByteArray TVariantCborReader::ReadBytes() {
  QByteArray bytes;
  auto chunk = reader_.readByteArray();
  while (chunk.status == QCborStreamReader::Ok) {
    if (bytes.isEmpty())
      bytes = std::move(chunk.data);
    else
      bytes += chunk.data;
    chunk = reader_.readByteArray();
  }
  Check();
  if (chunk.status == QCborStreamReader::Error)
    Refuse(QStringLiteral("Malformed CBOR byte string"));
  return bytes;
}

QVariantList TVariantCborReader::ReadElements(int depth) {
  QVariantList list;
  if (reader_.isLengthKnown())
    list.reserve(TakeBudget(reader_.length()));
  Enter();
  while (reader_.hasNext())
    list.append(ReadItem(depth + 1));
  Leave();
  return list;
}

QVariant TVariantCborReader::ReadTagged(int depth) {
  const QCborTag tag = reader_.toTag();
  Advance();
  if (tag == kMatrixTag)
    return ReadMatrix(depth + 1);
  if (tag == kObjectTag)
    return ReadObject(depth + 1);
  Keep(std::make_exception_ptr(EVariantError(UnexpectedTypeText(QCborValue::Tag))));
  Skip(depth + 1);
  return {};
}

QVariant TVariantCborReader::ReadObject(int depth) {
  qint64 handle = 0;
  if (!IntegerAt(reader_, &handle) || !codec_ || !codec_->Decode) {
    Keep(std::make_exception_ptr(EVariantError(UnexpectedObjectText())));
    Skip(depth);
    return {};
  }
  Advance();
  try {
    return codec_->Decode(handle);
  } catch (...) {
    Keep(std::current_exception());
    return {};
  }
}

// [lo1, hi1, lo2, hi2, [cells]]. A fault leaves the reader after the array.
QVariant TVariantCborReader::ReadMatrix(int depth) {
  Check();
  if (!reader_.isArray() || (reader_.isLengthKnown() && reader_.length() != 5)) {
    Keep(std::make_exception_ptr(EVariantError(MalformedMatrixText())));
    Skip(depth);
    return {};
  }
  Enter();
  TBounds b;
  for (int* bound : {&b.Lo1, &b.Hi1, &b.Lo2, &b.Hi2})
    if (!ReadBound(bound)) {
      SkipRest(depth);
      return {};
    }
  QVariant matrix;
  if (reader_.hasNext() && reader_.isArray())
    matrix = ReadCells(depth + 1, b);
  else
    Keep(std::make_exception_ptr(EVariantError(MalformedMatrixText())));
  if (reader_.hasNext())  // an indefinite-length array with more than five
    Keep(std::make_exception_ptr(EVariantError(MalformedMatrixText())));
  SkipRest(depth);
  return fault_ ? QVariant() : matrix;
}

bool TVariantCborReader::ReadBound(int* bound) {
  qint64 n = 0;
  if (!reader_.hasNext()) {
    Keep(std::make_exception_ptr(EVariantError(MalformedMatrixText())));
    return false;
  }
  if (!IntegerAt(reader_, &n) || !BoundInRange(n)) {
    Keep(std::make_exception_ptr(EVariantError(MalformedBoundsText())));
    return false;
  }
  Advance();
  *bound = int(n);
  return true;
}

QVariant TVariantCborReader::ReadCells(int depth, const TBounds& b) {
  const qint64 rows = qint64(b.Hi1) - b.Lo1 + 1, cols = qint64(b.Hi2) - b.Lo2 + 1;
  const bool known = reader_.isLengthKnown();
  if (rows < 0 || cols < 0 || (known && reader_.length() != quint64(rows * cols))) {
    Keep(std::make_exception_ptr(EVariantError(MismatchText())));
    Skip(depth);
    return {};
  }
  if (known && rows * cols <= Believable()) {
    budget_ -= rows * cols;
    return FillMatrix(depth, b, rows * cols);
  }
  // Length not given, or more than may be believed ahead: collect first.
  QVariantList cells = ReadElements(depth);
  if (cells.size() != rows * cols) {
    Keep(std::make_exception_ptr(EVariantError(MismatchText())));
    return {};
  }
  if (fault_)
    return {};
  return QVariant::fromValue(TVarMatrix::FromCells(b.Lo1, b.Hi1, b.Lo2, b.Hi2, std::move(cells)));
}

// Cells go straight into their places: no list that is built and then copied.
QVariant TVariantCborReader::FillMatrix(int depth, const TBounds& b, qint64 count) {
  TVarMatrix m(b.Lo1, b.Hi1, b.Lo2, b.Hi2);
  Enter();
  int i = b.Lo1, j = b.Lo2;
  for (qint64 k = 0; k < count; ++k) {
    m.At(i, j) = ReadItem(depth + 1);
    if (++j > b.Hi2) {
      j = b.Lo2;
      ++i;
    }
  }
  Leave();
  return QVariant::fromValue(std::move(m));
}

// --- byte form ------------------------------------------------------------------
// The transport's writer and reader: the bytes of the stream form, written and
// read with plain pointer arithmetic over one buffer. The work is done by the
// functions of the unnamed namespace below, which the compiler may inline
// into one another; the exported members only call into them.

namespace {

constexpr quint64 kMatrixTagNumber = 40001;
constexpr quint64 kObjectTagNumber = 40002;

inline char* PutHead(char* p, int major, quint64 v) {
  const uchar m = uchar(major << 5);
  if (v < 24) {
    *p++ = char(m | uchar(v));
  } else if (v <= 0xff) {
    *p++ = char(m | 24);
    *p++ = char(v);
  } else if (v <= 0xffff) {
    *p++ = char(m | 25);
    qToBigEndian(quint16(v), p);
    p += 2;
  } else if (v <= 0xffffffffu) {
    *p++ = char(m | 26);
    qToBigEndian(quint32(v), p);
    p += 4;
  } else {
    *p++ = char(m | 27);
    qToBigEndian(quint64(v), p);
    p += 8;
  }
  return p;
}

// The buffer of a TCborBytesWriter, seen from the inside.
struct TOut {
  QByteArray* Bytes;
  char* Data;
  qsizetype Size;
  qsizetype Capacity;

  char* Room(qsizetype n) {
    if (Size + n > Capacity) {
      const qsizetype want = qMax(qMax(Size + n, Capacity * 2), qsizetype(256));
      Bytes->resize(want);
      Data = Bytes->data();
      Capacity = Bytes->size();
    }
    return Data + Size;
  }
  void Head(int major, quint64 v) { Size = PutHead(Room(9), major, v) - Data; }
  void Integer(qint64 n) { n >= 0 ? Head(0, quint64(n)) : Head(1, quint64(-(n + 1))); }
  void Simple(quint8 value) {
    *Room(1) = char(0xe0 | value);
    ++Size;
  }
  void Double(double d) {
    char* p = Room(9);
    *p = char(0xfb);
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    qToBigEndian(bits, p + 1);
    Size += 9;
  }
  void Raw(int major, const char* data, qsizetype size) {
    char* p = PutHead(Room(9 + size), major, quint64(size));
    if (size > 0) std::memcpy(p, data, size_t(size));
    Size = (p - Data) + size;
  }
  // UTF-8 as QString::toUtf8 makes it. A string with a surrogate (a pair, or
  // one alone, which toUtf8 turns into '?') takes toUtf8 itself.
  void Text(QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = s[i];
      if (c < 0x80) {
        bytes += 1;
      } else if (c < 0x800) {
        bytes += 2;
      } else if (c >= 0xd800 && c < 0xe000) {
        const QByteArray utf8 = text.toUtf8();
        return Raw(3, utf8.constData(), utf8.size());
      } else {
        bytes += 3;
      }
    }
    char* p = PutHead(Room(9 + bytes), 3, quint64(bytes));
    if (bytes == n) {
      for (qsizetype i = 0; i < n; ++i) p[i] = char(s[i]);
      p += n;
    } else {
      for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
          *p++ = char(c);
        } else if (c < 0x800) {
          *p++ = char(0xc0 | (c >> 6));
          *p++ = char(0x80 | (c & 0x3f));
        } else {
          *p++ = char(0xe0 | (c >> 12));
          *p++ = char(0x80 | ((c >> 6) & 0x3f));
          *p++ = char(0x80 | (c & 0x3f));
        }
      }
    }
    Size = p - Data;
  }
  void List(const QVariantList& list, const TCborObjectCodec* codec) {
    Head(4, quint64(list.size()));
    for (const QVariant& item : list) Item(item, codec);
  }
  // The order of the stream form's checks, with the usual types first.
  void Item(const QVariant& v, const TCborObjectCodec* codec) {
    switch (v.typeId()) {
      case QMetaType::UnknownType: return Simple(23);
      case QMetaType::Nullptr: return Simple(22);
      case QMetaType::Int: return Integer(Held<int>(v));
      case QMetaType::LongLong: return Integer(Held<qlonglong>(v));
      case QMetaType::Double: return Double(Held<double>(v));
      case QMetaType::QString: return Text(Held<QString>(v));
      case QMetaType::QVariantList: return List(Held<QVariantList>(v), codec);
      case QMetaType::Bool: return Simple(Held<bool>(v) ? 21 : 20);
      case QMetaType::QByteArray: {
        const QByteArray& b = Held<QByteArray>(v);
        return Raw(2, b.constData(), b.size());
      }
      case QMetaType::QStringList: {
        const QStringList& list = Held<QStringList>(v);
        Head(4, quint64(list.size()));
        for (const QString& s : list) Text(s);
        return;
      }
      case QMetaType::Float: return Double(v.toDouble());
      case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return Double(v.toDouble());
        return Integer(qint64(v.toULongLong()));
      default:
        break;
    }
    if (VarIsMatrix(v)) {
      const TVarMatrix& m = Held<TVarMatrix>(v);
      Head(6, kMatrixTagNumber);
      Head(4, 5);
      for (int dim : {1, 2}) {
        Integer(m.Low(dim));
        Integer(m.High(dim));
      }
      return List(m.Cells(), codec);
    }
    if (VarIsDispatch(v)) {
      if (!codec || !codec->Encode) throw EVariantError(NoCodecText());
      const qint64 handle = codec->Encode(v);
      Head(6, kObjectTagNumber);
      return Integer(handle);
    }
    if (VarIsNumeric(v)) return Integer(qint64(v.toLongLong()));
    throw EVariantError(UnsendableText(v));
  }
};

// The number of UTF-16 units of strict UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF), or -1 for bytes that are not.
inline qsizetype Utf16Length(const uchar* p, qsizetype size) {
  const uchar* const end = p + size;
  qsizetype units = 0;
  while (p < end) {
    while (end - p >= 8) {  // ASCII eight bytes at a time
      quint64 word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      p += 8;
      units += 8;
    }
    if (p == end) break;
    const uchar c = *p;
    if (c < 0x80) {
      ++p;
      ++units;
    } else if (c < 0xc2) {  // a continuation byte, or an overlong two-byte form
      return -1;
    } else if (c < 0xe0) {
      if (end - p < 2 || (p[1] & 0xc0) != 0x80) return -1;
      p += 2;
      ++units;
    } else if (c < 0xf0) {
      if (end - p < 3 || (p[1] & 0xc0) != 0x80 || (p[2] & 0xc0) != 0x80) return -1;
      if ((c == 0xe0 && p[1] < 0xa0) || (c == 0xed && p[1] >= 0xa0)) return -1;  // overlong, surrogate
      p += 3;
      ++units;
    } else if (c < 0xf5) {
      if (end - p < 4 || (p[1] & 0xc0) != 0x80 || (p[2] & 0xc0) != 0x80 || (p[3] & 0xc0) != 0x80) return -1;
      if ((c == 0xf0 && p[1] < 0x90) || (c == 0xf4 && p[1] >= 0x90)) return -1;  // overlong, past U+10FFFF
      p += 4;
      units += 2;
    } else {
      return -1;
    }
  }
  return units;
}

// The reader writes every value into a slot that holds a fresh Unassigned
// (a list's new element, or a local): the value is made in place there, as
// nothing is lost by not destroying an Unassigned first.
template <typename... A>
inline void Emplace(QVariant* slot, A&&... args) {
  new (slot) QVariant(std::forward<A>(args)...);
}

// Text from UTF-8 that Utf16Length found sound, `units` long, built in the
// variant's own string: no second allocation, no reference counting.
inline void PutText(QVariant* out, const uchar* p, qsizetype size, qsizetype units) {
  Emplace(out, QMetaType::fromType<QString>());
  QString& text = *static_cast<QString*>(out->data());
  if (units == size) {
    text = QString::fromLatin1(reinterpret_cast<const char*>(p), size);
  } else {
    text = QString(units, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    const uchar* const end = p + size;
    while (p < end) {
      const uchar c = *p;
      if (c < 0x80) {
        *o++ = c;
        ++p;
      } else if (c < 0xe0) {
        *o++ = char16_t(((c & 0x1f) << 6) | (p[1] & 0x3f));
        p += 2;
      } else if (c < 0xf0) {
        *o++ = char16_t(((c & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f));
        p += 3;
      } else {
        const char32_t cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3f) << 12) | (char32_t(p[2] & 0x3f) << 6) |
                            char32_t(p[3] & 0x3f);
        *o++ = char16_t(0xd800 + ((cp - 0x10000) >> 10));
        *o++ = char16_t(0xdc00 + ((cp - 0x10000) & 0x3ff));
        p += 4;
      }
    }
  }
}

// The reader's cursor, seen from the inside.
struct TIn {
  const uchar* P;
  const uchar* End;

  bool Head(int* major, quint64* argument) {
    if (P >= End) return false;
    const uchar b = *P;
    const int info = b & 31;
    *major = b >> 5;
    if (info < 24) {
      *argument = quint64(info);
      ++P;
      return true;
    }
    if (info > 27) return false;  // reserved, or an indefinite length
    const int n = 1 << (info - 24);
    if (End - P < 1 + n) return false;
    switch (n) {
      case 1: *argument = P[1]; break;
      case 2: *argument = qFromBigEndian<quint16>(P + 1); break;
      case 4: *argument = qFromBigEndian<quint32>(P + 1); break;
      default: *argument = qFromBigEndian<quint64>(P + 1); break;
    }
    P += 1 + n;
    return true;
  }

  bool Elements(int depth, quint64 count, QVariantList* out) {
    // Every element takes a byte at least: a longer count is the bytes'
    // fault, which the stream reader names.
    if (count > quint64(End - P)) return false;
    QVariantList list(static_cast<qsizetype>(count));
    QVariant* cells = list.data();
    for (quint64 i = 0; i < count; ++i)
      if (!Item(depth + 1, cells + i)) return false;
    *out = std::move(list);
    return true;
  }

  bool Bound(int* bound) {
    int major = 0;
    quint64 n = 0;
    if (!Head(&major, &n) || n > quint64(std::numeric_limits<qint64>::max())) return false;
    qint64 value = 0;
    if (major == 0)
      value = qint64(n);
    else if (major == 1)
      value = -1 - qint64(n);
    else
      return false;
    if (!BoundInRange(value)) return false;
    *bound = int(value);
    return true;
  }

  // [lo1, hi1, lo2, hi2, [cells]], the cells written into the matrix's own
  // list in place.
  bool Matrix(int depth, QVariant* out) {
    int major = 0;
    quint64 n = 0;
    if (!Head(&major, &n) || major != 4 || n != 5) return false;
    int lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    if (!Bound(&lo1) || !Bound(&hi1) || !Bound(&lo2) || !Bound(&hi2)) return false;
    const qint64 rows = qint64(hi1) - lo1 + 1, cols = qint64(hi2) - lo2 + 1;
    quint64 count = 0;
    if (!Head(&major, &count) || major != 4 || rows < 0 || cols < 0 || count != quint64(rows * cols) ||
        count > quint64(End - P))
      return false;
    TVarMatrix m(lo1, hi1, lo2, hi2);
    QVariant* cells = const_cast<QVariantList&>(m.Cells()).data();
    for (quint64 i = 0; i < count; ++i)
      if (!Item(depth + 1, cells + i)) return false;
    Emplace(out, QVariant::fromValue(std::move(m)));
    return true;
  }

  bool Item(int depth, QVariant* out) {
    if (depth > TCborBytesReader::FastDepth) return false;
    const uchar first = P < End ? *P : 0;
    int major = 0;
    quint64 arg = 0;
    if (!Head(&major, &arg)) return false;
    switch (major) {
      case 0:
        if (arg <= quint64(std::numeric_limits<int>::max()))
          Emplace(out, int(arg));
        else if (arg <= quint64(std::numeric_limits<qint64>::max()))
          Emplace(out, qlonglong(arg));
        else
          Emplace(out, double(arg));
        return true;
      case 1:
        if (arg <= quint64(std::numeric_limits<int>::max())) {
          Emplace(out, int(-1 - qint64(arg)));
        } else if (arg <= quint64(std::numeric_limits<qint64>::max())) {
          Emplace(out, qlonglong(-1 - qint64(arg)));
        } else {
          const quint64 n = arg + 1;  // the value is -n; 2^64 wraps to 0
          Emplace(out, n == 0 ? -18446744073709551616.0 : -double(n));
        }
        return true;
      case 2:
        if (arg > quint64(End - P)) return false;
        Emplace(out, QByteArray(reinterpret_cast<const char*>(P), qsizetype(arg)));
        P += arg;
        return true;
      case 3: {
        if (arg > quint64(End - P)) return false;
        const qsizetype units = Utf16Length(P, qsizetype(arg));
        if (units < 0) return false;
        PutText(out, P, qsizetype(arg), units);
        P += arg;
        return true;
      }
      case 4: {
        QVariantList list;
        if (!Elements(depth, arg, &list)) return false;
        Emplace(out, list);
        return true;
      }
      case 6:
        return arg == kMatrixTagNumber && Matrix(depth + 1, out);
      case 7:
        switch (first & 31) {
          case 20: Emplace(out, false); return true;
          case 21: Emplace(out, true); return true;
          case 22: Emplace(out, QMetaType::fromType<std::nullptr_t>()); return true;
          case 23: return true;
          case 25: {
            const quint16 bits = quint16(arg);
            qfloat16 h;
            std::memcpy(static_cast<void*>(&h), &bits, 2);
            Emplace(out, double(float(h)));
            return true;
          }
          case 26: {
            const quint32 bits = quint32(arg);
            float f;
            std::memcpy(&f, &bits, 4);
            Emplace(out, double(f));
            return true;
          }
          case 27: {
            double d;
            std::memcpy(&d, &arg, 8);
            Emplace(out, d);
            return true;
          }
          default:
            return false;
        }
      default:  // maps, and tags of no plain value
        return false;
    }
  }
};

}  // namespace

TCborBytesWriter::TCborBytesWriter(QByteArray* out) : out_(out) {
  size_ = out->size();
  capacity_ = size_;
  data_ = out->data();
}

void TCborBytesWriter::Finish() {
  if (out_->size() != size_) out_->resize(size_);
  data_ = out_->data();
  capacity_ = size_;
}

// Each member hands the buffer to TOut and takes it back.
#define VANTOR_WITH_OUT(body)                         \
  TOut o{out_, data_, size_, capacity_};              \
  body;                                               \
  data_ = o.Data;                                     \
  size_ = o.Size;                                     \
  capacity_ = o.Capacity

void TCborBytesWriter::Head(int major, quint64 argument) { VANTOR_WITH_OUT(o.Head(major, argument)); }
void TCborBytesWriter::Integer(qint64 n) { VANTOR_WITH_OUT(o.Integer(n)); }
void TCborBytesWriter::Double(double d) { VANTOR_WITH_OUT(o.Double(d)); }
void TCborBytesWriter::Simple(quint8 value) { VANTOR_WITH_OUT(o.Simple(value)); }
void TCborBytesWriter::Bytes(const char* data, qsizetype size) { VANTOR_WITH_OUT(o.Raw(2, data, size)); }
void TCborBytesWriter::Latin1(const char* text, qsizetype size) { VANTOR_WITH_OUT(o.Raw(3, text, size)); }
void TCborBytesWriter::Text(QStringView text) { VANTOR_WITH_OUT(o.Text(text)); }

void TCborBytesWriter::Variant(const QVariant& v, const TCborObjectCodec* codec) {
  TOut o{out_, data_, size_, capacity_};
  try {
    o.Item(v, codec);
  } catch (...) {
    data_ = o.Data;
    size_ = o.Size;
    capacity_ = o.Capacity;
    throw;
  }
  data_ = o.Data;
  size_ = o.Size;
  capacity_ = o.Capacity;
}

#undef VANTOR_WITH_OUT

void AppendVariantCbor(QByteArray* out, const QVariant& v, const TCborObjectCodec* codec) {
  TCborBytesWriter writer(out);
  writer.Variant(v, codec);
}

bool IsValidUtf8(const char* data, qsizetype size) {
  return Utf16Length(reinterpret_cast<const uchar*>(data), size) >= 0;
}

TCborBytesReader::TCborBytesReader(QByteArrayView bytes, qsizetype offset)
    : begin_(reinterpret_cast<const uchar*>(bytes.data())),
      p_(begin_ + qBound<qsizetype>(0, offset, bytes.size())),
      end_(begin_ + bytes.size()) {}

bool TCborBytesReader::ReadHead(int* major, quint64* argument) {
  TIn in{p_, end_};
  const bool ok = in.Head(major, argument);
  p_ = in.P;
  return ok;
}

bool TCborBytesReader::ReadTextBytes(QByteArrayView* out) {
  TIn in{p_, end_};
  int major = 0;
  quint64 length = 0;
  if (!in.Head(&major, &length) || major != 3 || length > quint64(end_ - in.P)) return false;
  *out = QByteArrayView(reinterpret_cast<const char*>(in.P), qsizetype(length));
  p_ = in.P + length;
  return true;
}

bool TCborBytesReader::ReadText(QString* out) {
  const uchar* const start = p_;
  QByteArrayView text;
  if (!ReadTextBytes(&text) || !IsValidUtf8(text.data(), text.size())) {
    p_ = start;
    return false;
  }
  *out = QString::fromUtf8(text);
  return true;
}

bool TCborBytesReader::Read(QVariant* out) {
  TIn in{p_, end_};
  QVariant v;
  if (!in.Item(0, &v)) return false;
  p_ = in.P;
  *out = std::move(v);
  return true;
}

bool TCborBytesReader::ReadList(QVariantList* out) {
  TIn in{p_, end_};
  int major = 0;
  quint64 count = 0;
  QVariantList list;
  if (!in.Head(&major, &count) || major != 4 || !in.Elements(0, count, &list)) return false;
  p_ = in.P;
  *out = std::move(list);
  return true;
}

}  // namespace vantor
