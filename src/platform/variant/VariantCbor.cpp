// Variants as CBOR. Unassigned is CBOR's "undefined" and Null is CBOR's
// "null", so the two stay apart on the wire; two-dimensional arrays and object
// references use tags of our own. The tree form is here; the stream form,
// which must write the very same bytes, is in the second half; the byte form
// the transport uses is in CborBytes.cpp.
#include "platform/variant/VariantCbor.h"

#include "platform/variant/CborBytes.h"
#include "platform/variant/CborShared.h"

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
// Wraps the shared tag numbers as QCborTag, so the same constants can be compared with
// QCborValue::tag() and QCborStreamReader::toTag() and passed to QCborStreamWriter::append.
constexpr auto kMatrixTag = QCborTag(kMatrixTagNumber);   // [lo1, hi1, lo2, hi2, [cells row-major]]
constexpr auto kObjectTag = QCborTag(kObjectTagNumber);   // object handle

// Texts shared by the tree and stream readers, so both refuse alike.
QString MalformedMatrixText() { return QStringLiteral("Malformed two-dimensional variant array"); }
QString MalformedBoundsText() { return QStringLiteral("Malformed variant array bounds"); }
QString MismatchText() { return QStringLiteral("Two-dimensional variant array does not match its bounds"); }
QString UnexpectedObjectText() { return QStringLiteral("Unexpected object reference"); }
// The number is a QCborValue::Type. For a simple value, ReadScalar passes QCborValue::SimpleType
// plus the simple value, which is how QCborValue numbers those types, so the stream reader's
// message matches the tree reader's.
QString UnexpectedTypeText(int type) { return QStringLiteral("Unexpected value of CBOR type %1").arg(type); }
QString TooDeepText(int levels) {
  return QStringLiteral("Malformed CBOR value (nested deeper than %1 levels)").arg(levels);
}


// Both readers turn integers into variants through this function, so a value gets the same
// QVariant type either way. For example, 5 becomes an int and 3000000000 becomes a qlonglong.
QVariant IntegerFromCbor(qint64 n) {
  if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
    return QVariant(int(n));
  return QVariant(qlonglong(n));
}

// Refuses anything that is not an integer within half the int range. For example, 1073741823
// passes, while 1073741824 (2^30) and any double are refused.
int BoundFromCbor(const QCborValue& c) {
  if (!c.isInteger() || !BoundInRange(c.toInteger()))
    throw EVariantError(MalformedBoundsText());
  return int(c.toInteger());
}

// Requires a tag over a five-element array whose fifth element is an array, then checks the cell
// count against the bounds. For example, rows 1..3 and columns 0..-1 give 3 × 0, so the cell array
// must be empty.
QVariant MatrixFromCbor(const QCborValue& tagged, const TCborObjectCodec* codec) {
  const QCborValue body = tagged.taggedValue();
  const QCborArray a = body.toArray();
  if (!body.isArray() || a.size() != 5 || !a[4].isArray())
    throw EVariantError(MalformedMatrixText());
  const int lo1 = BoundFromCbor(a[0]), hi1 = BoundFromCbor(a[1]);
  const int lo2 = BoundFromCbor(a[2]), hi2 = BoundFromCbor(a[3]);
  const QCborArray cells = a[4].toArray();
  // The counts are computed in 64 bits. Each bound is within half the int range, so each count
  // fits, and their product (up to about 2^62) cannot overflow. A count below zero means hi is
  // less than lo - 1.
  const qint64 rows = qint64(hi1) - lo1 + 1, cols = qint64(hi2) - lo2 + 1;
  if (rows < 0 || cols < 0 || rows * cols != cells.size())
    throw EVariantError(MismatchText());
  QVariantList list;
  list.reserve(cells.size());
  // Cells are decoded recursively with the same codec, and FromCells receives them in row-major
  // order, matching what the writer sends.
  for (const QCborValue& c : cells) list.append(CborToVariant(c, codec));
  return QVariant::fromValue(TVarMatrix::FromCells(lo1, hi1, lo2, hi2, std::move(list)));
}
}  // namespace

// The tree is read back from the byte writer's bytes, so the tree form and
// the transport cannot drift apart; the tests hold the stream writer to the
// same bytes.
QCborValue VariantToCbor(const QVariant& v, const TCborObjectCodec* codec) {
  // If AppendVariantCbor raises (unsendable type, no codec, or a codec fault), the exception
  // propagates and no tree is built.
  QByteArray bytes;
  AppendVariantCbor(&bytes, v, codec);
  return QCborValue::fromCbor(bytes);
}

// Undefined gives an invalid QVariant (Unassigned) and Null gives Null(), so the two stay
// distinct. Only the matrix tag and the object tag are accepted; every other tag breaks out to the
// refusal below.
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
        // An object tag is refused unless there is a codec with Decode and the tagged value is an
        // integer.
        if (!codec || !codec->Decode || !c.taggedValue().isInteger())
          throw EVariantError(UnexpectedObjectText());
        return codec->Decode(c.taggedValue().toInteger());
      }
      break;
    default:
      break;
  }
  // Reached by maps, by simple values other than false, true, null and undefined, by unknown tags,
  // and by invalid values.
  throw EVariantError(UnexpectedTypeText(int(c.type())));
}

// --- stream form -------------------------------------------------------------
// Every branch below mirrors one of the tree form above: the encoder must
// write the same bytes, and the reader must accept and refuse the same values.

namespace {


// The array is written with its count up front (definite length), and each element is written
// through WriteVariantCbor with the same codec.
void WriteList(QCborStreamWriter& w, const QVariantList& list, const TCborObjectCodec* codec) {
  w.startArray(quint64(list.size()));
  for (const QVariant& item : list)
    WriteVariantCbor(w, item, codec);
  w.endArray();
}

// A QStringList goes out as a plain array of texts. Both readers bring an array back as a
// QVariantList of QStrings.
void WriteStrings(QCborStreamWriter& w, const QStringList& list) {
  w.startArray(quint64(list.size()));
  for (const QString& item : list)
    w.append(QStringView(item));
  w.endArray();
}

// Writes the tag, then the five-element array: dimension 1's low and high, then dimension 2's,
// then the cells as a nested array. This is the order ReadMatrix and MatrixFromCbor expect.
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
  // Encode is called before the tag is written, so if it raises, nothing of this item has been
  // written yet.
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
    // *out is set even when the answer is false. For example, 2^63 does not fit, so the caller
    // falls back to WideIntegerAt.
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

// Called only when IntegerAt answered false. It gives the value as a double, and gives -2^64 for
// the reader's n == 0.
double WideIntegerAt(const QCborStreamReader& r) {
  if (r.isUnsignedInteger())
    return double(r.toUnsignedInteger());
  const quint64 n = quint64(r.toNegativeInteger());
  return n == 0 ? -18446744073709551616.0 : -double(n);
}

}  // namespace

// The kinds tested before the switch never reach its default branch. An empty variant is tested
// before null, so Unassigned always goes out as undefined.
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
      // For example, 2^63 as a ULongLong is written as the double 9223372036854775808.0, and the
      // readers give a Double back.
      if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        return w.append(v.toDouble());
      return w.append(qint64(v.toULongLong()));
    default:
      // Other numeric types, as VarIsNumeric judges them, go out as 64-bit integers. Anything else
      // raises.
      if (VarIsNumeric(v))
        return w.append(qint64(v.toLongLong()));
      throw EVariantError(UnsendableText(v));
  }
}

// A fault of the bytes raises from Read. A fault of a value is kept and raised only after Read
// returns, when the reader has already moved past the value.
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
  // Once any fault is kept, a partly built value is dropped and Unassigned is returned.
  return fault_ ? QVariant() : v;
}

QVariantList TVariantCborReader::ReadList() {
  // Checked first, so a stream error shows as malformed CBOR rather than as a missing array.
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
  // Only the first fault is kept; later ones are dropped.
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
  // A scalar is stepped over with one Advance. A container is entered and its elements are skipped
  // one level deeper.
  if (!reader_.isContainer())
    return Advance();
  Enter();
  SkipRest(depth);
}

// Skips whatever elements remain in the current container, then leaves it. ReadMatrix uses this
// after a partial read.
void TVariantCborReader::SkipRest(int depth) {
  while (reader_.hasNext())
    Skip(depth + 1);
  Leave();
}

// With a size, the limit is the bytes left, held between 0 and the budget. For example, size 100
// at offset 40 with the full budget gives 60.
qint64 TVariantCborReader::Believable() const {
  if (size_ < 0)
    return budget_;
  return qBound<qint64>(0, size_ - reader_.currentOffset(), budget_);
}

qsizetype TVariantCborReader::TakeBudget(quint64 declared) {
  // The declared count is clipped to what can be believed, and only that much is charged. For
  // example, a declared length of 2^40 with 60 bytes left reserves 60. The budget never goes below
  // zero.
  const qsizetype n = qsizetype(qMin(declared, quint64(Believable())));
  budget_ -= n;
  return n;
}

QVariant TVariantCborReader::ReadItem(int depth) {
  Check();
  if (depth > MaxDepth)
    Refuse(TooDeepText(MaxDepth));
  // Since Read will return Unassigned anyway, later items are only skipped to keep the stream in
  // step, and no codec is called.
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
    // Strings are returned directly, without the Advance at the end: readString and readByteArray
    // leave the reader after the string once they report its end.
    case QCborStreamReader::ByteArray: return ReadBytes();
    case QCborStreamReader::String: return ReadText();
    // Half and single floats are widened to double, which is how QCborValue holds them.
    case QCborStreamReader::Float16: v = double(float(reader_.toFloat16())); break;
    case QCborStreamReader::Float: v = double(reader_.toFloat()); break;
    case QCborStreamReader::Double: v = reader_.toDouble(); break;
    case QCborStreamReader::SimpleType:
      switch (reader_.toSimpleType()) {
        case QCborSimpleType::False: v = false; break;
        case QCborSimpleType::True: v = true; break;
        case QCborSimpleType::Null: v = Null(); break;
        case QCborSimpleType::Undefined: break;
        // Any other simple value keeps a fault; the Advance below still steps past it.
        default:
          Keep(std::make_exception_ptr(
              EVariantError(UnexpectedTypeText(QCborValue::SimpleType + int(reader_.toSimpleType())))));
      }
      break;
    default:
      // An invalid type here usually means the stream is broken or ended, so Check reports that
      // first with its own message.
      Check();
      Refuse(QStringLiteral("Malformed CBOR value"));
  }
  Advance();
  return v;
}

QString TVariantCborReader::ReadText() {
  QString text;
  auto chunk = reader_.readString();
  // Chunks are appended until the status is EndOfString or Error. The first chunk is moved rather
  // than copied.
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
  // Only the believed part of a declared length is reserved, and an indefinite-length array
  // reserves nothing. Elements are still read one by one until the end.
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
  // The tag itself counts as one level of nesting, as in Skip, so the tagged body is read at depth
  // + 1.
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
  // The handle must fit in a qint64, and there must be a decoder. Otherwise the handle is skipped
  // and a fault is kept.
  if (!IntegerAt(reader_, &handle) || !codec_ || !codec_->Decode) {
    Keep(std::make_exception_ptr(EVariantError(UnexpectedObjectText())));
    Skip(depth);
    return {};
  }
  // Advances before calling Decode, so that a raise from the codec, of any type, is kept while the
  // stream stays in step.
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
  // An indefinite-length body is allowed here; its element count is checked during the walk below.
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
  // A missing or non-array fifth element keeps a fault; SkipRest then steps over whatever remains.
  if (reader_.hasNext() && reader_.isArray())
    matrix = ReadCells(depth + 1, b);
  else
    Keep(std::make_exception_ptr(EVariantError(MalformedMatrixText())));
  // With a definite length of five nothing can follow the cells, so only an indefinite array
  // reaches this fault.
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
  // The same range check as BoundFromCbor, so both forms refuse the same bounds.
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
  // For example, bounds 1..2 and 1..3 need exactly six cells. A declared length of 5 or 7 is
  // refused before any cell is read.
  if (rows < 0 || cols < 0 || (known && reader_.length() != quint64(rows * cols))) {
    Keep(std::make_exception_ptr(EVariantError(MismatchText())));
    Skip(depth);
    return {};
  }
  // Cells are filled straight into the matrix only when their count can be believed, and that
  // count is charged to the budget. Otherwise they are collected with ReadElements, which reserves
  // only what is believable, and counted afterwards.
  if (known && rows * cols <= Believable()) {
    budget_ -= rows * cols;
    return FillMatrix(depth, b, rows * cols);
  }
  // Length not given, or more than may be believed ahead: collect first.
  QVariantList cells = ReadElements(depth);
  // A bad cell comes back Unassigned, so the count can still match; the kept fault is checked
  // next.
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
  // count equals the declared length, so the loop consumes exactly the array before Leave. Indices
  // go row-major: for rows 1..2 and columns 1..3 the order is (1,1), (1,2), (1,3), (2,1), and so
  // on.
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

}  // namespace vantor
