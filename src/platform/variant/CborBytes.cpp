// The byte form of variants as CBOR: the transport's writer and reader. They
// write and read the bytes of the stream form (VariantCbor.cpp) with plain
// pointer arithmetic over one buffer. The work is done by the functions of
// the unnamed namespace below, which the compiler may inline into one
// another; the exported members only call into them.
#include "platform/variant/CborBytes.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/CborShared.h"
#include "platform/variant/Variants.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <limits>

namespace vantor {

namespace {

// Writes the initial byte and the argument in the shortest form and returns the end. With major 0,
// the value 10 is the single byte 0x0a and 300 is 0x19 0x01 0x2c, so the caller must leave room
// for up to 9 bytes.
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
  // The output array. Its size runs ahead of Size as spare room; Data points into it and Capacity
  // equals its size.
  QByteArray* Bytes;
  char* Data;
  qsizetype Size;
  qsizetype Capacity;

  char* Room(qsizetype n) {
    if (Size + n > Capacity) {
      // Growth at least doubles and starts at 256 bytes: an empty buffer asked for 9 grows to 256,
      // and one of 256 with 250 used, asked for 9, grows to 512.
      const qsizetype want = qMax(qMax(Size + n, Capacity * 2), qsizetype(256));
      Bytes->resize(want);
      Data = Bytes->data();
      Capacity = Bytes->size();
    }
    return Data + Size;
  }
  // Room(9) covers the longest head, and Size moves to the end that PutHead returns.
  void Head(int major, quint64 v) { Size = PutHead(Room(9), major, v) - Data; }
  // Negative numbers use major 1 with -1-n, so -1 is written as argument 0 and -25 as 24. Adding 1
  // before negating keeps INT64_MIN from overflowing.
  void Integer(qint64 n) { n >= 0 ? Head(0, quint64(n)) : Head(1, quint64(-(n + 1))); }
  // The simple value goes into the initial byte itself, so only values below 24 fit this form.
  void Simple(quint8 value) {
    *Room(1) = char(0xe0 | value);
    ++Size;
  }
  // Always the 9-byte form, 0xfb followed by the IEEE bits big-endian, even for values a shorter
  // float would hold.
  void Double(double d) {
    char* p = Room(9);
    *p = char(0xfb);
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    qToBigEndian(bits, p + 1);
    Size += 9;
  }
  // One reservation covers both the head and the payload; an empty payload writes only the head.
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
    // The first pass counts the UTF-8 bytes so that the head, which carries the length, can be
    // written before the payload.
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
    // Equal counts mean every unit is ASCII, so each is copied as one byte.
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
      // An invalid variant becomes undefined (simple 23) and a nullptr one becomes null (22); the
      // reader maps both back.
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
      // A Float is widened and written as a double.
      case QMetaType::Float: return Double(v.toDouble());
      case QMetaType::ULongLong:
        // Unsigned values beyond qint64's range become doubles and lose their low bits, so 2^64-1
        // is sent as 2^64.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return Double(v.toDouble());
        return Integer(qint64(v.toULongLong()));
      default:
        break;
    }
    if (VarIsMatrix(v)) {
      const TVarMatrix& m = Held<TVarMatrix>(v);
      // A matrix is its tag followed by an array of five: the low and high bound of each
      // dimension, then all cells as one list.
      Head(6, kMatrixTagNumber);
      Head(4, 5);
      for (int dim : {1, 2}) {
        Integer(m.Low(dim));
        Integer(m.High(dim));
      }
      return List(m.Cells(), codec);
    }
    if (VarIsDispatch(v)) {
      // Objects go out only as the codec's integer handle under the object tag; without an encoder
      // they throw.
      if (!codec || !codec->Encode) throw EVariantError(NoCodecText());
      const qint64 handle = codec->Encode(v);
      Head(6, kObjectTagNumber);
      return Integer(handle);
    }
    // The remaining numeric types go out as 64-bit integers; anything else throws EVariantError.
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
    // Eight ASCII bytes are checked at once by testing the top bit of every byte of one word.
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
      // Each length check comes before the continuation bytes are read, so a sequence cut off at
      // the end of the buffer is turned down instead of read past.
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
      // A four-byte form lies beyond U+FFFF and takes a surrogate pair, two units.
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
  // Units equal bytes only when every byte is ASCII, which Latin-1 decodes the same way.
  if (units == size) {
    text = QString::fromLatin1(reinterpret_cast<const char*>(p), size);
  } else {
    // The string is allocated at its final length and filled directly; Utf16Length has already
    // checked every sequence, so no bounds checks are needed here.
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
        // For U+1F600 (F0 9F 98 80), cp - 0x10000 is 0xF600, which is written as 0xD83D and then
        // 0xDE00.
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

  // Reads one head and moves P past it; on false, P is left where it was.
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
    // Info 28 to 30 are reserved and 31 marks an indefinite length, which this reader does not
    // take.
    if (info > 27) return false;  // reserved, or an indefinite length
    // Info 24 to 27 give an argument of 1, 2, 4 or 8 following bytes.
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
    // The list starts as count invalid variants, which Item fills in place.
    QVariantList list(static_cast<qsizetype>(count));
    QVariant* cells = list.data();
    // A failing element discards the partly filled list, and out is assigned only on success.
    for (quint64 i = 0; i < count; ++i)
      if (!Item(depth + 1, cells + i)) return false;
    *out = std::move(list);
    return true;
  }

  bool Bound(int* bound) {
    int major = 0;
    quint64 n = 0;
    // A bound must be a plain integer of major 0 or 1, and BoundInRange checks it before it is
    // narrowed to int.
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
    // Computed in 64 bits from int bounds, so neither difference overflows: lo 1 and hi 3 give 3
    // rows, and hi one below lo gives 0.
    const qint64 rows = qint64(hi1) - lo1 + 1, cols = qint64(hi2) - lo2 + 1;
    quint64 count = 0;
    // The cell list must hold exactly rows*cols items and fit into the bytes left, and both are
    // checked before the matrix is allocated.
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
    // Nesting deeper than FastDepth is turned down instead of recursed into. A matrix spends two
    // levels, one for its tag and one for its cells.
    if (depth > TCborBytesReader::FastDepth) return false;
    // The initial byte is kept because major 7 is told apart by its info bits, not by its
    // argument: 0xf4 is false, while 0xfa carries float bits in the argument.
    const uchar first = P < End ? *P : 0;
    int major = 0;
    quint64 arg = 0;
    if (!Head(&major, &arg)) return false;
    switch (major) {
      case 0:
        // Unsigned integers take the narrowest of int, qlonglong and double: 5 becomes int, 2^40
        // becomes qlonglong and 2^63 becomes double.
        if (arg <= quint64(std::numeric_limits<int>::max()))
          Emplace(out, int(arg));
        else if (arg <= quint64(std::numeric_limits<qint64>::max()))
          Emplace(out, qlonglong(arg));
        else
          Emplace(out, double(arg));
        return true;
      case 1:
        // -1-arg maps argument 0 to -1 and 2^31-1 to INT_MIN.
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
        // The length is checked against the bytes left before anything is copied.
        if (arg > quint64(End - P)) return false;
        Emplace(out, QByteArray(reinterpret_cast<const char*>(P), qsizetype(arg)));
        P += arg;
        return true;
      case 3: {
        if (arg > quint64(End - P)) return false;
        const qsizetype units = Utf16Length(P, qsizetype(arg));
        // Invalid UTF-8 fails the whole read instead of being replaced.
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
        // Only the matrix tag is read here; any other tag fails, the object tag included.
        return arg == kMatrixTagNumber && Matrix(depth + 1, out);
      case 7:
        switch (first & 31) {
          case 20: Emplace(out, false); return true;
          case 21: Emplace(out, true); return true;
          case 22: Emplace(out, QMetaType::fromType<std::nullptr_t>()); return true;
          // Undefined leaves the slot an invalid QVariant, the form the writer sends for
          // UnknownType.
          case 23: return true;
          case 25: {
            const quint16 bits = quint16(arg);
            qfloat16 h;
            // The half-precision bits are copied into a qfloat16 and widened through float; every
            // float form comes out as a double.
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
            // After qFromBigEndian, the 8-byte argument already holds the double's bits in host
            // order.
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

// Writing continues after what the array already holds, whose size is at first both the position
// and the capacity.
TCborBytesWriter::TCborBytesWriter(QByteArray* out) : out_(out) {
  size_ = out->size();
  capacity_ = size_;
  data_ = out->data();
}

// Drops the spare room that Room added, so the array's size equals the bytes written.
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

// The state written so far is taken back before a rethrow too, so size_ and data_ stay in step
// with the array that Room may have reallocated.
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

// The start offset is clamped into the view, so an offset past the end starts at the end.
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

// Returns a view into the input without checking its UTF-8, valid only as long as the input bytes
// are.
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
  // On any failure the position goes back to the text's head.
  if (!ReadTextBytes(&text) || !IsValidUtf8(text.data(), text.size())) {
    p_ = start;
    return false;
  }
  *out = QString::fromUtf8(text);
  return true;
}

// Decoded into a local, and the position is moved only on success; a failed read leaves p_ where
// it was.
bool TCborBytesReader::Read(QVariant* out) {
  TIn in{p_, end_};
  QVariant v;
  if (!in.Item(0, &v)) return false;
  p_ = in.P;
  *out = std::move(v);
  return true;
}

// Reads an array at the top level, whose elements start at depth 1 as they do under Read.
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
