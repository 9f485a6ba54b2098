// Packets and change batches as typed columns (the layout is described in
// PacketCodec.h). The writer reads each row once, appending every cell to
// the buffers of its column; the reader first checks every column of a block
// against the bytes, then builds the rows one after the other, each cell
// straight in its stored form.
#include "platform/db/PacketCodec.h"

#include "platform/db/FieldTypes.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/CborBytes.h"
#include "platform/variant/VariantCbor.h"
#include "platform/variant/Variants.h"

#include <QCborStreamReader>
#include <QSet>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace vantor {

namespace {

// Every byte form starts with these three bytes, followed by the version byte and the byte that
// tells a data packet from a change batch; Open compares all five before reading anything else.
constexpr char kMagic[3] = {'V', 'P', 'K'};
// The header is the three magic bytes, the version byte and the TWhat byte.
constexpr qsizetype kHeaderSize = 5;
// The fifth header byte. Open refuses a change batch where a data packet is expected, and the
// reverse.
enum TWhat : quint8 { wPacket = 1, wDelta = 2 };
// The byte after a packet's header: pfEof carries packet.Eof, and pfFields says field definitions
// follow before the rows. The reader rejects any other bit.
enum TPacketFlag : quint8 { pfEof = 1, pfFields = 2 };
// The first byte of every column. The reader rejects kinds above ckNested. When fields are
// defined, the kind must equal KindOfType of the field's type, so writer and reader must map types
// the same way.
enum TColumnKind : quint8 {
  ckVariant = 0, ckInt32 = 1, ckInt64 = 2, ckDouble = 3, ckBool = 4, ckText = 5, ckBytes = 6, ckNested = 7
};
// Bit i set means the i-th bitmap follows, in the order nulls, unassigned, others.
// TColumnReader::Parse walks them with 1 << i, so the values must stay 1, 2 and 4 in this order.
enum TPresence : quint8 { prNulls = 1, prUnassigned = 2, prOthers = 4 };
// One attribute byte per field. The reader refuses any bit outside these three.
enum TFieldAttribute : quint8 { faRequired = 1, faReadOnly = 2, faInKey = 4 };
// Says which value lists a change row carries. An empty list on the writing side is sent as an
// absent one.
enum TDeltaFlag : quint8 { dfOld = 1, dfNew = 2 };

// As DataPacket.cpp: deeper nesting is refused, not followed.
constexpr int kMaxNesting = 16;

// Reading errors go through Malformed and writing errors through Unsendable. Both throw
// EDatabaseError and never return, so code after a failed check is not reached.
[[noreturn]] void Malformed(const QString& where, const QString& problem) {
  throw EDatabaseError(QStringLiteral("Malformed %1: %2").arg(where, problem));
}

[[noreturn]] void Unsendable(const QString& where, const QString& problem) {
  throw EDatabaseError(QStringLiteral("Cannot send the %1: %2").arg(where, problem));
}

// Adds a row index to a location, e.g. "data packet" and 3 give "data packet, row 3".
QString Row(const QString& where, quint64 r) { return where + QStringLiteral(", row %1").arg(r); }

// Maps a field type to its column kind through the type its values are stored as. A dataset field
// is always nested. A type whose stored form is not listed gets ckVariant, so all its values
// travel as CBOR others.
TColumnKind KindOfType(TFieldType type) {
  if (type == ftDataSet) return ckNested;
  switch (StoredTypeId(type)) {
    case QMetaType::Int: return ckInt32;
    case QMetaType::LongLong: return ckInt64;
    case QMetaType::Double: return ckDouble;
    case QMetaType::Bool: return ckBool;
    case QMetaType::QByteArray: return ckBytes;
    case QMetaType::QString: return ckText;
    default: return ckVariant;
  }
}

// The variant type of a kind's plain values.
int TypeIdOfKind(TColumnKind kind) {
  // ckNested answers QVariantList, so a nested cell holding a list matches TypeId and goes to
  // AddRegular as rows.
  switch (kind) {
    case ckInt32: return QMetaType::Int;
    case ckInt64: return QMetaType::LongLong;
    case ckDouble: return QMetaType::Double;
    case ckBool: return QMetaType::Bool;
    case ckText: return QMetaType::QString;
    case ckBytes: return QMetaType::QByteArray;
    case ckNested: return QMetaType::QVariantList;
    default: return -1;  // no plain values: every value is an other
  }
}

// A column without a field: the kind its values share, or variants.
TColumnKind KindOfTypeId(int typeId) {
  // There is no ckNested here: nested rows need field definitions. A column of lists therefore
  // becomes variants.
  switch (typeId) {
    case QMetaType::Int: return ckInt32;
    case QMetaType::LongLong: return ckInt64;
    case QMetaType::Double: return ckDouble;
    case QMetaType::Bool: return ckBool;
    case QMetaType::QString: return ckText;
    case QMetaType::QByteArray: return ckBytes;
    default: return ckVariant;
  }
}

// Reads the held value in place, without conversion or copy. Callers use it only after the
// variant's typeId has been checked to be T's type.
template <typename T>
const T& Held(const QVariant& v) {
  return *static_cast<const T*>(v.constData());
}

// --- writing -------------------------------------------------------------------------------

// A growing byte buffer written through a pointer. It grows without filling
// the new room (QByteArray::resize leaves it uninitialised), and Take hands
// the bytes over without a copy.
class TSink {
public:
  // Ensures n writable bytes past the used ones but does not advance; the caller must then call
  // Used or raise size_. Growth at least doubles: from empty, Room(10) makes 64 bytes. A later
  // Room may move the data, so a pointer from an earlier call must not be kept.
  char* Room(qsizetype n) {
    if (size_ + n > capacity_) {
      bytes_.resize(qMax(size_ + n, capacity_ * 2 + 64));
      data_ = bytes_.data();
      capacity_ = bytes_.size();
    }
    return data_ + size_;
  }
  // Sets the used size from an end pointer inside the room the last Room call gave.
  void Used(char* end) { size_ = end - data_; }
  void U8(quint8 b) {
    char* p = Room(1);
    *p = char(b);
    ++size_;
  }
  // Seven bits per byte, low bits first, with the high bit set when more follow. Ten bytes hold
  // any 64-bit value. Example: 300 becomes 0xAC 0x02.
  void Varint(quint64 n) {
    char* p = Room(10);
    while (n >= 0x80) {
      *p++ = char(quint8(n) | 0x80);
      n >>= 7;
    }
    *p++ = char(n);
    Used(p);
  }
  // A count of zero or less writes nothing, so an empty sink whose data is null is never passed to
  // memcpy.
  void Raw(const void* data, qsizetype n) {
    if (n <= 0) return;
    char* p = Room(n);
    std::memcpy(p, data, size_t(n));
    size_ += n;
  }
  void Append(const TSink& other) { Raw(other.Data(), other.Size()); }
  const char* Data() const { return data_; }
  qsizetype Size() const { return size_; }
  // Trims the array to the used bytes and moves it out. The sink is left empty, and a later Room
  // starts again from nothing.
  QByteArray Take() {
    bytes_.resize(size_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return std::move(bytes_);
  }

private:
  // bytes_ owns the storage, data_ caches its pointer, capacity_ is its allocated size and size_
  // is how much of it is written.
  QByteArray bytes_;
  char* data_ = nullptr;
  qsizetype size_ = 0;
  qsizetype capacity_ = 0;
};

// UTF-8 as QString::toUtf8 makes it (a lone surrogate becomes '?'); at most
// three bytes per UTF-16 unit. Answers the end of what was written.
char* PutUtf8(char* p, const QString& s) {
  const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = u[i];
    // ASCII takes one byte, values below 0x800 take two, and the rest of the basic plane takes
    // three.
    if (c < 0x80) {
      *p++ = char(c);
    } else if (c < 0x800) {
      *p++ = char(0xc0 | (c >> 6));
      *p++ = char(0x80 | (c & 0x3f));
    } else if (c >= 0xd800 && c < 0xe000) {
      // A high surrogate followed by a low one becomes one code point in four bytes; over two
      // units that stays within the three-per-unit bound. Example: D83D DE00 gives 0x10000 + (0x3D
      // << 10) + 0x200 = 0x1F600.
      if (c < 0xdc00 && i + 1 < n && u[i + 1] >= 0xdc00 && u[i + 1] < 0xe000) {
        const char32_t cp = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (char32_t(u[i + 1]) - 0xdc00);
        *p++ = char(0xf0 | (cp >> 18));
        *p++ = char(0x80 | ((cp >> 12) & 0x3f));
        *p++ = char(0x80 | ((cp >> 6) & 0x3f));
        *p++ = char(0x80 | (cp & 0x3f));
        // Skips the low surrogate just consumed.
        ++i;
      } else {
        *p++ = '?';
      }
    } else {
      *p++ = char(0xe0 | (c >> 12));
      *p++ = char(0x80 | ((c >> 6) & 0x3f));
      *p++ = char(0x80 | (c & 0x3f));
    }
  }
  return p;
}

void PutText(TSink& out, const QString& s) {
  // Reserves the largest varint (10 bytes) plus three bytes per UTF-16 unit. The UTF-8 length is
  // only known after conversion, so the text is written at offset 10.
  char* start = out.Room(10 + 3 * s.size());
  // The length goes first: written after the text, then moved in front of it.
  char buffer[10];
  char* end = PutUtf8(start + 10, s);
  const quint64 length = quint64(end - start - 10);
  char* b = buffer;
  quint64 n = length;
  while (n >= 0x80) {
    *b++ = char(quint8(n) | 0x80);
    n >>= 7;
  }
  *b++ = char(n);
  const qsizetype head = b - buffer;
  // The regions overlap, so memmove is needed. Example: "abc" has length 3, a one-byte varint, so
  // the text moves from offset 10 to 1 and four bytes are used.
  std::memmove(start + head, start + 10, size_t(length));
  std::memcpy(start, buffer, size_t(head));
  out.Used(start + head + qsizetype(length));
}

// Bits go low first within each byte: index 10 sets bit 2 of byte 1. The vector must already cover
// index i.
void SetBit(std::vector<quint8>& bits, quint64 i) { bits[size_t(i >> 3)] |= quint8(1u << (i & 7)); }

// Writes the field count, then for each field its name, type byte, size, precision and attribute
// byte. A dataset field adds its nested fields and then its master/detail name pairs. DecodeFields
// reads the same order. Every check throws before the field's bytes matter, and the partly filled
// sink belongs to the caller.
void EncodeFields(TSink& out, const QList<TPacketFieldDef>& defs, int depth, const QString& where) {
  if (depth > kMaxNesting) Unsendable(where, QStringLiteral("nested datasets are too deep"));
  out.Varint(quint64(defs.size()));
  for (const TPacketFieldDef& f : defs) {
    if (f.Size < 0 || f.Precision < 0)
      Unsendable(where, QStringLiteral("field %1 has a negative size or precision").arg(f.Name));
    // Types are checked by their order in the enum, the same upper bound the reader uses.
    if (f.DataType < ftUnknown || f.DataType > ftGuid)
      Unsendable(where, QStringLiteral("field %1 has the unknown type %2").arg(f.Name).arg(int(f.DataType)));
    if (f.DataType != ftDataSet && !f.Children.isEmpty())
      Unsendable(where, QStringLiteral("only a dataset field may have nested fields (%1)").arg(f.Name));
    PutText(out, f.Name);
    out.U8(quint8(f.DataType));
    out.Varint(quint64(f.Size));
    out.Varint(quint64(f.Precision));
    out.U8(quint8((f.Required ? faRequired : 0) | (f.ReadOnly ? faReadOnly : 0) | (f.InKey ? faInKey : 0)));
    // Master and detail names are written as pairs, so their counts must match.
    if (f.MasterFields.size() != f.DetailFields.size())
      Unsendable(where, QStringLiteral("field %1 has %2 master fields for %3 detail fields")
                            .arg(f.Name).arg(f.MasterFields.size()).arg(f.DetailFields.size()));
    if (f.DataType != ftDataSet) {
      if (!f.MasterFields.isEmpty()) Unsendable(where, QStringLiteral("only a dataset field may have link fields (%1)").arg(f.Name));
      continue;
    }
    // Nested fields come before the link pairs, the order DecodeFields expects.
    EncodeFields(out, f.Children, depth + 1, where + QStringLiteral(", ") + f.Name);
    out.Varint(quint64(f.MasterFields.size()));
    for (qsizetype i = 0; i < f.MasterFields.size(); ++i) {
      PutText(out, f.MasterFields[i]);
      PutText(out, f.DetailFields[i]);
    }
  }
}

// Declared ahead because TColumnWriter::Write recurses into it for nested columns.
void EncodeBlock(TSink& out, const QList<TPacketFieldDef>* defs, const std::vector<const QVariantList*>& rows,
                 int depth, const QString& where);

// One column being written: every cell of the rows goes to one of its parts.
struct TColumnWriter {
  TColumnKind Kind = ckVariant;
  // The variant type of plain values. Kinds without plain values use -1, which no variant reports,
  // so every assigned non-null value becomes an other.
  int TypeId = QMetaType::UnknownType;
  const TPacketFieldDef* Def = nullptr;
  // Collects the prNulls, prUnassigned and prOthers bits used, so bitmaps no row needs are never
  // written.
  quint8 Presence = 0;
  std::vector<quint8> Nulls, Unassigned, Others;
  // The number of plain values so far, which is also the index of the next Boolean bit.
  quint64 Regular = 0;
  TSink Values;   // fixed-width values, Boolean bits
  TSink Lengths;  // text, bytes and nested rows: one length each
  TSink Run;      // text and bytes
  // The CBOR of every other value, concatenated in row order.
  QByteArray OtherBytes;
  // Pointers into the caller's lists. The rows they point to must live until Write has run.
  std::vector<const QVariantList*> NestedRows;
  // Indexed by plain-value number, not row number.
  std::vector<quint8> BoolBits;

  // One bit per row: 10 rows give 2 bytes per bitmap. Kind must be set first, since only Booleans
  // get BoolBits.
  void Init(quint64 rows) {
    const size_t bytes = size_t((rows + 7) / 8);
    Nulls.assign(bytes, 0);
    Unassigned.assign(bytes, 0);
    Others.assign(bytes, 0);
    if (Kind == ckBool) BoolBits.assign(bytes, 0);
  }

  // Sorts a cell by its exact type: the column's type is plain, invalid is unassigned, Nullptr is
  // null, and anything else is an other. An int in a double column is therefore sent as an other,
  // not converted.
  void Add(const QVariant& v, quint64 r, const QString& where) {
    const int type = v.typeId();
    if (type == TypeId) {
      AddRegular(v, r, where);
      return;
    }
    if (type == QMetaType::UnknownType) {
      SetBit(Unassigned, r);
      Presence |= prUnassigned;
    } else if (type == QMetaType::Nullptr) {
      SetBit(Nulls, r);
      Presence |= prNulls;
    } else {
      AddOther(v, r, where);
    }
  }

  // Fixed-width kinds append little-endian bytes to Values. Text and bytes append to Run and
  // record each length in Lengths. Nested cells record a row count. Every branch counts one plain
  // value.
  void AddRegular(const QVariant& v, quint64 r, const QString& where) {
    switch (Kind) {
      case ckInt32: {
        char* p = Values.Room(4);
        qToLittleEndian(qint32(Held<int>(v)), p);
        Values.Used(p + 4);
        break;
      }
      case ckInt64: {
        char* p = Values.Room(8);
        qToLittleEndian(qint64(Held<qlonglong>(v)), p);
        Values.Used(p + 8);
        break;
      }
      case ckDouble: {
        char* p = Values.Room(8);
        quint64 bits;
        // The double's bit pattern is copied out and written little-endian like an integer.
        std::memcpy(&bits, &Held<double>(v), 8);
        qToLittleEndian(bits, p);
        Values.Used(p + 8);
        break;
      }
      case ckBool:
        // False leaves its bit clear; only true sets one.
        if (Held<bool>(v)) SetBit(BoolBits, Regular);
        break;
      case ckText: {
        const QString& s = Held<QString>(v);
        // Reserves three bytes per UTF-16 unit, the bound PutUtf8 keeps. The actual length is
        // taken from the end pointer.
        char* p = Run.Room(3 * s.size());
        char* end = PutUtf8(p, s);
        Run.Used(end);
        Lengths.Varint(quint64(end - p));
        break;
      }
      case ckBytes: {
        const QByteArray& b = Held<QByteArray>(v);
        Run.Raw(b.constData(), b.size());
        Lengths.Varint(quint64(b.size()));
        break;
      }
      // Each element of the cell must itself be a row list. The rows of all cells are written
      // later as one block, and only the count stays with the cell.
      case ckNested: {
        const QVariantList& list = Held<QVariantList>(v);
        for (qsizetype i = 0; i < list.size(); ++i) {
          if (list[i].typeId() != QMetaType::QVariantList)
            Unsendable(Row(where, r) + QStringLiteral(", nested row %1").arg(i),
                       QStringLiteral("a nested row is not an array"));
          NestedRows.push_back(&Held<QVariantList>(list[i]));
        }
        Lengths.Varint(quint64(list.size()));
        break;
      }
      default:
        break;
    }
    ++Regular;
  }

  // Nested columns take no others, and a column with a field takes no arrays; the reader refuses
  // both as well. Any failure to encode the variant as CBOR is thrown again with the row's
  // location.
  void AddOther(const QVariant& v, quint64 r, const QString& where) {
    if (Kind == ckNested)
      Unsendable(Row(where, r), QStringLiteral("a nested dataset cell holds %1, not rows").arg(QString::fromLatin1(v.typeName())));
    if (Def && VarIsArray(v)) Unsendable(Row(where, r), QStringLiteral("an array where a single value belongs"));
    try {
      AppendVariantCbor(&OtherBytes, v, nullptr);
    } catch (const Exception& e) {
      Unsendable(Row(where, r), e.Message());
    }
    SetBit(Others, r);
    Presence |= prOthers;
  }

  // Writes the kind, the presence byte, the present bitmaps in the order nulls, unassigned,
  // others, then the payload of the kind, and last the length and bytes of the others.
  // TColumnReader::Parse reads the same order.
  void Write(TSink& out, quint64 rows, int depth, const QString& where) {
    out.U8(Kind);
    out.U8(Presence);
    const qsizetype bitmap = qsizetype((rows + 7) / 8);
    if (Presence & prNulls) out.Raw(Nulls.data(), bitmap);
    if (Presence & prUnassigned) out.Raw(Unassigned.data(), bitmap);
    if (Presence & prOthers) out.Raw(Others.data(), bitmap);
    switch (Kind) {
      case ckInt32: case ckInt64: case ckDouble:
        out.Append(Values);
        break;
      case ckBool:
        // Sized by plain values, not rows: 10 rows with 2 nulls leave 8 Booleans, which take one
        // byte.
        out.Raw(BoolBits.data(), qsizetype((Regular + 7) / 8));
        break;
      case ckText: case ckBytes:
        // The run's total size comes first so the reader can check the lengths against it, then
        // the lengths, then the run.
        out.Varint(quint64(Run.Size()));
        out.Append(Lengths);
        out.Append(Run);
        break;
      case ckNested:
        // The row counts of the cells are written first, then one block with every nested row of
        // the column. Def is set here, because ckNested comes only from KindOfType with field
        // definitions.
        out.Append(Lengths);
        EncodeBlock(out, &Def->Children, NestedRows, depth + 1, where + QStringLiteral(", nested rows"));
        break;
      default:
        break;
    }
    if (Presence & prOthers) {
      out.Varint(quint64(OtherBytes.size()));
      out.Raw(OtherBytes.constData(), OtherBytes.size());
    }
  }
};

// Writes the column count, the row count, then each column. Without field definitions the first
// row sets the width, every row must match it, and each column's kind is inferred from its values.
void EncodeBlock(TSink& out, const QList<TPacketFieldDef>* defs, const std::vector<const QVariantList*>& rows,
                 int depth, const QString& where) {
  if (depth > kMaxNesting) Unsendable(where, QStringLiteral("nested datasets are too deep"));
  const quint64 count = quint64(rows.size());
  const qsizetype columns = defs ? defs->size() : (rows.empty() ? 0 : rows.front()->size());
  for (quint64 r = 0; r < count; ++r) {
    const qsizetype width = rows[size_t(r)]->size();
    if (width == columns) continue;
    if (defs) Unsendable(Row(where, r), QStringLiteral("%1 values for %2 fields").arg(width).arg(columns));
    Unsendable(Row(where, r), QStringLiteral("%1 values where the first row has %2").arg(width).arg(columns));
  }
  // The reader refuses rows in a block with no columns, so they are refused here too.
  if (columns == 0 && count > 0) Unsendable(where, QStringLiteral("rows without values"));
  std::vector<TColumnWriter> writers(static_cast<size_t>(columns));
  for (qsizetype c = 0; c < columns; ++c) {
    TColumnWriter& w = writers[size_t(c)];
    if (defs) {
      w.Def = &(*defs)[c];
      w.Kind = KindOfType(w.Def->DataType);
    } else {
      // The type all values of the column share, if any.
      int shared = QMetaType::UnknownType;
      // Null and unassigned cells are skipped. The first other type sets the shared type, and any
      // different type makes the column variants. Example: 1, null, 2 gives ckInt32; 1, 2.0 gives
      // ckVariant; all null gives ckVariant.
      bool mixed = false;
      for (const QVariantList* row : rows) {
        const int t = row->at(c).typeId();
        if (t == QMetaType::UnknownType || t == QMetaType::Nullptr) continue;
        if (shared == QMetaType::UnknownType) shared = t;
        else if (t != shared) mixed = true;
        if (mixed) break;
      }
      w.Kind = mixed ? ckVariant : KindOfTypeId(shared);
    }
    w.TypeId = TypeIdOfKind(w.Kind);
    w.Init(count);
    // Reserves room for all fixed-width values at once so the values never regrow. Room only
    // reserves here, because nothing is marked used.
    if (w.Kind == ckInt32) w.Values.Room(qsizetype(count) * 4);
    else if (w.Kind == ckInt64 || w.Kind == ckDouble) w.Values.Room(qsizetype(count) * 8);
  }
  // Rows are walked once, and each cell goes to the writer of its column.
  for (quint64 r = 0; r < count; ++r) {
    const QVariant* cells = rows[size_t(r)]->constData();
    for (qsizetype c = 0; c < columns; ++c) writers[size_t(c)].Add(cells[c], r, where);
  }
  // The counts precede the columns, as DecodeBlock reads them.
  out.Varint(quint64(columns));
  out.Varint(count);
  for (qsizetype c = 0; c < columns; ++c) {
    const QString at = defs ? where + QStringLiteral(", field %1").arg((*defs)[c].Name) : where;
    writers[size_t(c)].Write(out, count, depth, at);
  }
}

// The pointers stay valid only while the list is not changed.
std::vector<const QVariantList*> RowPointers(const QList<QVariantList>& rows) {
  std::vector<const QVariantList*> out;
  out.reserve(size_t(rows.size()));
  for (const QVariantList& r : rows) out.push_back(&r);
  return out;
}

// Writes the five header bytes Open checks.
void PutHeader(TSink& out, TWhat what) {
  out.Raw(kMagic, 3);
  out.U8(kPacketCodecVersion);
  out.U8(what);
}

// Writes the row count, each row's kind and flag bytes, one block of all old values and one of all
// new values (only rows that have them), and then for each row its nested changes as field index
// and recursive rows.
void EncodeDeltaRows(TSink& out, const QList<TPacketFieldDef>& defs, const QList<TDeltaRow>& rows, int depth,
                     const QString& where) {
  if (depth > kMaxNesting) Unsendable(where, QStringLiteral("nested changes are too deep"));
  out.Varint(quint64(rows.size()));
  std::vector<const QVariantList*> olds, news;
  for (const TDeltaRow& r : rows) {
    const bool hasOld = !r.OldValues.isEmpty(), hasNew = !r.NewValues.isEmpty();
    out.U8(quint8(r.Kind));
    out.U8(quint8((hasOld ? dfOld : 0) | (hasNew ? dfNew : 0)));
    if (hasOld) olds.push_back(&r.OldValues);
    if (hasNew) news.push_back(&r.NewValues);
  }
  // Each value block starts its own dataset depth at 0.
  EncodeBlock(out, &defs, olds, 0, where + QStringLiteral(", old values"));
  EncodeBlock(out, &defs, news, 0, where + QStringLiteral(", new values"));
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const auto& details = rows[i].Details;
    out.Varint(quint64(details.size()));
    for (const auto& [index, detailRows] : details) {
      const QString at = Row(where, quint64(i)) + QStringLiteral(", nested changes");
      // The index must name a dataset field of this level, whose nested fields describe the nested
      // change rows.
      if (index < 0 || index >= defs.size() || defs[index].DataType != ftDataSet)
        Unsendable(at, QStringLiteral("field %1 is not a dataset field").arg(index));
      out.Varint(quint64(index));
      EncodeDeltaRows(out, defs[index].Children, detailRows, depth + 1, at + QStringLiteral(" (%1)").arg(defs[index].Name));
    }
  }
}

// --- reading -------------------------------------------------------------------------------

// Values one decoding may make at most, nested ones included: as many as
// the arrays of earlier versions could carry in the largest frame (a byte
// each). Bitmaps carry a blank in a bit, so without it a hostile packet could
// ask for eight times that much memory.
constexpr quint64 kMaxCells = quint64(64) << 20;

// A bounds-checked cursor over the input. It is passed by reference through every recursive read,
// so its cell budget covers the nested blocks of one decoding too.
class TSource {
public:
  TSource(const uchar* p, const uchar* end) : p_(p), end_(end) {}
  // Takes cells from the decoding's budget; false when it is spent.
  bool TakeCells(quint64 n) {
    if (n > cells_) return false;
    cells_ -= n;
    return true;
  }
  quint64 Left() const { return quint64(end_ - p_); }
  bool AtEnd() const { return p_ == end_; }
  const uchar* Here() const { return p_; }

  // Answers the start of the next n bytes and moves past them. The comparison is done in 64 bits,
  // so a huge declared length fails instead of wrapping.
  const uchar* Take(quint64 n, const QString& where) {
    if (n > Left()) Malformed(where, QStringLiteral("%1 bytes needed, %2 left").arg(n).arg(Left()));
    const uchar* at = p_;
    p_ += n;
    return at;
  }
  quint8 U8(const QString& where) { return *Take(1, where); }
  // Reads at most ten bytes. The tenth byte lands at bit 63, so only 0 or 1 fits there; anything
  // larger is refused as more than 64 bits.
  quint64 Varint(const QString& where) {
    quint64 n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const quint8 b = U8(where);
      if (shift == 63 && b > 1) break;
      n |= quint64(b & 0x7f) << shift;
      if (!(b & 0x80)) return n;
    }
    Malformed(where, QStringLiteral("a number longer than 64 bits"));
  }
  // A count that must not exceed `limit`.
  quint64 Count(quint64 limit, const QString& where, const char* what) {
    const quint64 n = Varint(where);
    if (n > limit)
      Malformed(where, QStringLiteral("%1 %2 declared, more than the bytes left can hold").arg(n).arg(QLatin1String(what)));
    return n;
  }
  QString Text(const QString& where) {
    // The length can be no more than the bytes left. The bytes are checked to be UTF-8 before
    // conversion, so bad input throws instead of being replaced.
    const quint64 n = Count(Left(), where, "bytes of text");
    const char* text = reinterpret_cast<const char*>(Take(n, where));
    if (!IsValidUtf8(text, qsizetype(n))) Malformed(where, QStringLiteral("text that is not UTF-8"));
    return QString::fromUtf8(text, qsizetype(n));
  }

private:
  const uchar* p_;
  const uchar* end_;
  // Decreases as blocks claim rows times columns cells.
  quint64 cells_ = kMaxCells;
};

// Unchecked varint, for lengths the reader has already checked.
inline quint64 NextVarint(const uchar*& p) {
  // Does no bounds checks, so it may only read varints that TSource::Varint has already walked.
  quint64 n = 0;
  int shift = 0;
  for (;;) {
    const quint8 b = *p++;
    n |= quint64(b & 0x7f) << shift;
    if (!(b & 0x80)) return n;
    shift += 7;
  }
}

inline bool Bit(const uchar* bits, quint64 i) { return (bits[i >> 3] >> (i & 7)) & 1; }

// With the padding checked, this equals the number of rows the bitmap marks.
quint64 PopCount(const uchar* bits, quint64 bytes) {
  quint64 n = 0;
  for (quint64 i = 0; i < bytes; ++i) n += quint64(std::popcount(unsigned(bits[i])));
  return n;
}

// Bits past the last row must be clear: the same packet has one byte form.
void CheckPadding(const uchar* bits, quint64 count, const QString& where) {
  // Example: with 10 values, bits 2 to 7 of byte 1 must be clear. A count that is a multiple of 8
  // has no partial byte.
  if (count % 8 && (bits[count / 8] >> (count % 8)))
    Malformed(where, QStringLiteral("bits set past the last value"));
}

// Reads what EncodeFields writes, in the same order. Names are compared after toUpper, so names
// differing only in case count as duplicates.
QList<TPacketFieldDef> DecodeFields(TSource& in, int depth, const QString& where) {
  // A field takes six bytes at least: name (length and one byte), type, size,
  // precision, attributes.
  const quint64 count = in.Count(in.Left() / 6, where, "fields");
  QList<TPacketFieldDef> defs;
  defs.reserve(qsizetype(count));
  QSet<QString> names;
  for (quint64 i = 0; i < count; ++i) {
    const QString at = where + QStringLiteral(", field %1").arg(i);
    TPacketFieldDef f;
    f.Name = in.Text(at + QStringLiteral(", name"));
    // Names that are empty or only white space are refused.
    if (f.Name.trimmed().isEmpty()) Malformed(at, QStringLiteral("the field has no name"));
    const QString named = where + QStringLiteral(" (%1)").arg(f.Name);
    const quint8 type = in.U8(named);
    if (type > ftGuid) Malformed(named, QStringLiteral("data type %1 is outside 0..%2").arg(type).arg(int(ftGuid)));
    f.DataType = TFieldType(type);
    // Size and precision are limited to the int range, so the casts cannot turn negative.
    f.Size = int(in.Count(quint64(std::numeric_limits<int>::max()), named + QStringLiteral(", size"), "characters"));
    f.Precision = int(in.Count(quint64(std::numeric_limits<int>::max()), named + QStringLiteral(", precision"), "digits"));
    const quint8 attributes = in.U8(named);
    if (attributes & ~quint8(faRequired | faReadOnly | faInKey))
      Malformed(named, QStringLiteral("unknown attributes %1").arg(attributes));
    f.Required = attributes & faRequired;
    f.ReadOnly = attributes & faReadOnly;
    f.InKey = attributes & faInKey;
    if (f.DataType == ftDataSet) {
      // The top level is depth 0; a dataset field at depth 16 or deeper is refused before
      // recursing.
      if (depth >= kMaxNesting) Malformed(named, QStringLiteral("nested datasets are too deep"));
      f.Children = DecodeFields(in, depth + 1, named + QStringLiteral(", nested fields"));
      // The link: pairs of the master's field and the detail's.
      const quint64 pairs = in.Count(in.Left() / 2, named + QStringLiteral(", link fields"), "link fields");
      for (quint64 i = 0; i < pairs; ++i) {
        f.MasterFields.append(in.Text(named + QStringLiteral(", master fields")));
        f.DetailFields.append(in.Text(named + QStringLiteral(", detail fields")));
      }
    }
    const QString key = f.Name.toUpper();
    if (names.contains(key)) Malformed(where, QStringLiteral("the field name \"%1\" occurs twice").arg(f.Name));
    names.insert(key);
    defs.append(std::move(f));
  }
  return defs;
}

// Declared ahead because ParseNested recurses into it.
QList<QVariantList> DecodeBlock(TSource& in, const QList<TPacketFieldDef>* defs, int depth, const QString& where);

// One column checked against the bytes, then read cell by cell as the rows
// are built.
struct TColumnReader {
  TColumnKind Kind = ckVariant;
  const uchar* Nulls = nullptr;
  const uchar* Unassigned = nullptr;
  const uchar* Others = nullptr;
  const uchar* Values = nullptr;
  // Lengths and Run advance as Cell reads text, bytes and nested counts.
  const uchar* Lengths = nullptr;
  const uchar* Run = nullptr;
  quint64 Regular = 0;   // the plain values
  quint64 Next = 0;      // the next plain value
  // The rows of all nested cells of the column, decoded at once. Cells take them in order through
  // NextNested.
  QList<QVariantList> Nested;
  qsizetype NextNested = 0;
  QVariantList OtherValues;
  qsizetype NextOther = 0;
  // Built once per column, so null and empty-text cells copy one shared value.
  QVariant NullValue;
  QVariant EmptyText;
  // Texts of a column repeat (codes, units, names, flags): a value equal to
  // one of the recent ones shares its string instead of making its own.
  struct TRecentText {
    const uchar* Bytes = nullptr;
    quint64 Size = 0;
    QVariant Value;
  };
  // A direct-mapped table: each text has one slot, and a new text replaces whatever held it.
  static constexpr int kRecentTexts = 64;
  std::vector<TRecentText> Recent;

  // Checks the kind against the field, then the presence flags and bitmaps, then counts the plain
  // values, then reads the payload of the kind and the others, the order TColumnWriter::Write
  // uses.
  void Parse(TSource& in, quint64 rows, const TPacketFieldDef* def, int depth, const QString& where) {
    NullValue = Null();
    EmptyText = QVariant(QString(""));
    const quint8 kind = in.U8(where);
    if (kind > ckNested) Malformed(where, QStringLiteral("unknown column kind %1").arg(kind));
    Kind = TColumnKind(kind);
    if (def && Kind != KindOfType(def->DataType))
      Malformed(where, QStringLiteral("a column of kind %1 for a field of type %2").arg(kind).arg(int(def->DataType)));
    if (!def && Kind == ckNested) Malformed(where, QStringLiteral("nested rows without field definitions"));
    const quint8 presence = in.U8(where);
    if (presence & ~quint8(prNulls | prUnassigned | prOthers))
      Malformed(where, QStringLiteral("unknown presence flags %1").arg(presence));
    const quint64 bitmap = (rows + 7) / 8;
    // Listed in bit order: bit 0 nulls, bit 1 unassigned, bit 2 others.
    const uchar** maps[] = {&Nulls, &Unassigned, &Others};
    for (int i = 0; i < 3; ++i) {
      if (!(presence & (1 << i))) continue;
      *maps[i] = in.Take(bitmap, where);
      CheckPadding(*maps[i], rows, where);
    }
    quint64 special = 0;
    for (quint64 i = 0; i < bitmap; ++i) {
      const unsigned n = Nulls ? Nulls[i] : 0, u = Unassigned ? Unassigned[i] : 0, o = Others ? Others[i] : 0;
      // A row marked in any two bitmaps is refused, so each row has one meaning.
      if ((n & u) | (n & o) | (u & o)) Malformed(where, QStringLiteral("a value marked twice"));
      special += quint64(std::popcount(n | u | o));
    }
    // Example: 10 rows with 2 nulls and 1 other leave 7 plain values, which an Int32 column needs
    // as 28 bytes.
    Regular = rows - special;
    const quint64 others = Others ? PopCount(Others, bitmap) : 0;
    switch (Kind) {
      case ckVariant:
        // A column of variants has no plain values, so every row must be marked in a bitmap.
        if (Regular != 0) Malformed(where, QStringLiteral("a column of variants with %1 plain values").arg(Regular));
        break;
      case ckInt32:
        Values = in.Take(Regular * 4, where);
        break;
      case ckInt64: case ckDouble:
        Values = in.Take(Regular * 8, where);
        break;
      case ckBool:
        Values = in.Take((Regular + 7) / 8, where);
        // Boolean bits are counted by plain values, so their padding is checked against Regular.
        CheckPadding(Values, Regular, where);
        break;
      case ckText: case ckBytes:
        ParseRun(in, where);
        break;
      case ckNested:
        ParseNested(in, def, depth, where);
        break;
    }
    if (Others) {
      if (Kind == ckNested) Malformed(where, QStringLiteral("a nested dataset cell that is not rows"));
      // The others' byte length is bounded by what is left before being taken.
      const quint64 size = in.Count(in.Left(), where, "bytes of other values");
      const uchar* bytes = in.Take(size, where);
      ReadOthers(QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(size)), others, def != nullptr, where);
    }
  }

  // Reads the run size, then one length per plain value; each length must fit what remains of the
  // run and the lengths must add up to it exactly. Example: run 7 with lengths 3, 4 is accepted;
  // 3, 5 fails at 5, since only 4 remain.
  void ParseRun(TSource& in, const QString& where) {
    const quint64 run = in.Count(in.Left(), where, "bytes of values");
    // Every length takes a byte.
    if (Regular > in.Left()) Malformed(where, QStringLiteral("%1 values, more than the bytes left can hold").arg(Regular));
    Lengths = in.Here();
    quint64 total = 0;
    for (quint64 i = 0; i < Regular; ++i) {
      const quint64 n = in.Varint(where);
      // Comparing with run - total keeps total + n from overflowing.
      if (n > run - total) Malformed(where, QStringLiteral("values longer than their run of %1 bytes").arg(run));
      total += n;
    }
    if (total != run) Malformed(where, QStringLiteral("values of %1 bytes in a run of %2").arg(total).arg(run));
    Run = in.Take(run, where);
    if (Kind != ckText) return;
    // Valid as a whole, and no value begins inside a character: then each is.
    if (!IsValidUtf8(reinterpret_cast<const char*>(Run), qsizetype(run)))
      Malformed(where, QStringLiteral("text that is not UTF-8"));
    // Each value's end, the next one's start, must not be a continuation byte; an end equal to run
    // is the end of the run.
    const uchar* p = Lengths;
    quint64 at = 0;
    for (quint64 i = 0; i < Regular; ++i) {
      at += NextVarint(p);
      if (at < run && (Run[at] & 0xc0) == 0x80) Malformed(where, QStringLiteral("text that is not UTF-8"));
    }
  }

  // Reads one row count per plain value and checks that the nested block holds exactly their sum.
  // Each nested row needs at least a bit, which bounds every count by eight times the bytes left.
  void ParseNested(TSource& in, const TPacketFieldDef* def, int depth, const QString& where) {
    if (Regular > in.Left()) Malformed(where, QStringLiteral("%1 values, more than the bytes left can hold").arg(Regular));
    Lengths = in.Here();
    quint64 total = 0;
    for (quint64 i = 0; i < Regular; ++i) {
      const quint64 n = in.Varint(where);
      if (n > in.Left() * 8) Malformed(where, QStringLiteral("%1 nested rows, more than the bytes left can hold").arg(n));
      total += n;
      if (total > in.Left() * 8) Malformed(where, QStringLiteral("more nested rows than the bytes left can hold"));
    }
    if (depth >= kMaxNesting) Malformed(where, QStringLiteral("nested datasets are too deep"));
    Nested = DecodeBlock(in, &def->Children, depth + 1, where + QStringLiteral(", nested rows"));
    if (quint64(Nested.size()) != total)
      Malformed(where, QStringLiteral("%1 nested rows where the counts give %2").arg(Nested.size()).arg(total));
  }

  // count comes from the Others bitmap. Each value needs at least a byte, so more values than
  // bytes fails at once. Each value is decoded at the running offset, and the offsets must end
  // exactly at the end of the bytes.
  void ReadOthers(QByteArrayView bytes, quint64 count, bool single, const QString& where) {
    if (count > quint64(bytes.size())) Malformed(where, QStringLiteral("%1 other values in %2 bytes").arg(count).arg(bytes.size()));
    OtherValues.reserve(qsizetype(count));
    qsizetype offset = 0;
    for (quint64 i = 0; i < count; ++i) {
      QVariant v;
      // The byte reader is tried first. When it declines, the general CBOR reader decodes from the
      // same offset.
      TCborBytesReader fast(bytes, offset);
      if (fast.Read(&v)) {
        offset = fast.Offset();
      } else {
        QCborStreamReader reader(bytes.data() + offset, bytes.size() - offset);
        TVariantCborReader values(reader, nullptr, bytes.size() - offset);
        try {
          v = values.Read();
          values.RaiseFault();
        } catch (const Exception& e) {
          Malformed(where, e.Message());
        }
        // The stream reader counts from the start of its slice, so its offset is added to where
        // the slice began.
        offset += qsizetype(reader.currentOffset());
      }
      // Arrays are refused where a field is defined. Values VarIsBlank accepts are refused too;
      // the writer puts invalid and null variants in bitmaps.
      if (single && VarIsArray(v)) Malformed(where, QStringLiteral("an array where a single value belongs"));
      if (VarIsBlank(v)) Malformed(where, QStringLiteral("a blank among the other values"));
      OtherValues.append(std::move(v));
    }
    if (offset != bytes.size()) Malformed(where, QStringLiteral("%1 stray bytes after the other values").arg(bytes.size() - offset));
  }

  // Must be called once per row in increasing order: Next, NextOther, NextNested, Lengths and Run
  // all advance with each call. The bitmaps are checked first, and an unmarked row takes the next
  // plain value.
  QVariant Cell(quint64 r) {
    if (Nulls && Bit(Nulls, r)) return NullValue;
    if (Unassigned && Bit(Unassigned, r)) return QVariant();
    // Each other value is used once, so it is moved out.
    if (Others && Bit(Others, r)) return std::move(OtherValues[NextOther++]);
    const quint64 i = Next++;
    switch (Kind) {
      case ckInt32: return QVariant(int(qFromLittleEndian<qint32>(Values + 4 * i)));
      case ckInt64: return QVariant(qlonglong(qFromLittleEndian<qint64>(Values + 8 * i)));
      case ckDouble: {
        const quint64 bits = qFromLittleEndian<quint64>(Values + 8 * i);
        double d;
        std::memcpy(&d, &bits, 8);
        return QVariant(d);
      }
      // Booleans are indexed by plain-value number, as the writer set them.
      case ckBool: return QVariant(Bit(Values, i));
      case ckText: {
        const quint64 n = NextVarint(Lengths);
        const uchar* text = Run;
        Run += n;
        // Empty text shares one value and never reaches text[n - 1] below.
        if (n == 0) return EmptyText;
        // The table is made only on the first non-empty text, so columns without text cost
        // nothing.
        if (Recent.empty()) Recent.resize(kRecentTexts);
        // Mixes the length, up to the first 16 bytes and the last byte into a slot index below 64.
        // Equal texts always land in the same slot, so a repeat returns a copy of the slot's
        // variant instead of a new string.
        quint32 hash = quint32(n) * 0x9e3779b1u;
        for (quint64 k = 0; k < n && k < 16; ++k) hash = (hash ^ text[k]) * 0x01000193u;
        TRecentText& slot = Recent[(hash ^ text[n - 1] ^ (hash >> 16)) % kRecentTexts];
        if (slot.Size == n && std::memcmp(slot.Bytes, text, size_t(n)) == 0) return slot.Value;
        slot.Bytes = text;
        slot.Size = n;
        slot.Value = QVariant(QString::fromUtf8(reinterpret_cast<const char*>(text), qsizetype(n)));
        return slot.Value;
      }
      case ckBytes: {
        const quint64 n = NextVarint(Lengths);
        const char* s = reinterpret_cast<const char*>(Run);
        Run += n;
        return QVariant(QByteArray(s, qsizetype(n)));
      }
      case ckNested: {
        const quint64 n = NextVarint(Lengths);
        QVariantList rows;
        rows.reserve(qsizetype(n));
        // Moves the next n decoded rows into the cell. ParseNested has checked that the counts add
        // up to the rows decoded.
        for (quint64 k = 0; k < n; ++k) rows.append(QVariant(std::move(Nested[NextNested++])));
        return QVariant(std::move(rows));
      }
      default:
        return QVariant();
    }
  }
};

// Checks the counts against the fields, the bytes left and the cell budget. It parses every column
// before building any row, so a bad column fails before cells are made.
QList<QVariantList> DecodeBlock(TSource& in, const QList<TPacketFieldDef>* defs, int depth, const QString& where) {
  const quint64 columns = in.Count(in.Left() / 2, where, "columns");  // kind and presence at least
  if (defs && columns != quint64(defs->size()))
    Malformed(where, QStringLiteral("%1 columns for %2 fields").arg(columns).arg(defs->size()));
  // Every row takes a bit of every column at least.
  const quint64 rows = in.Count(in.Left() * 8, where, "rows");
  if (columns == 0 && rows > 0) Malformed(where, QStringLiteral("rows without values"));
  // Example: 3 columns of 100 rows need at least 13 bytes each, so 39 bytes must be left.
  if (columns > 0 && columns * ((rows + 7) / 8) > in.Left())
    Malformed(where, QStringLiteral("%1 rows of %2 columns, more than the bytes left can hold").arg(rows).arg(columns));
  // The budget is shared by every block of the decoding, nested ones included.
  if (!in.TakeCells(rows * columns))
    Malformed(where, QStringLiteral("%1 rows of %2 columns, more values than a packet may hold").arg(rows).arg(columns));
  std::vector<TColumnReader> readers(static_cast<size_t>(columns));
  for (quint64 c = 0; c < columns; ++c) {
    const TPacketFieldDef* def = defs ? &(*defs)[qsizetype(c)] : nullptr;
    const QString at = def ? where + QStringLiteral(", field %1").arg(def->Name) : where + QStringLiteral(", column %1").arg(c);
    readers[size_t(c)].Parse(in, rows, def, depth, at);
  }
  QList<QVariantList> out;
  out.reserve(qsizetype(rows));
  for (quint64 r = 0; r < rows; ++r) {
    // Each cell is made in its place over the Unassigned the list starts
    // with (nothing is lost by not destroying an Unassigned).
    QVariantList row(static_cast<qsizetype>(columns));
    QVariant* cells = row.data();
    for (quint64 c = 0; c < columns; ++c) new (cells + c) QVariant(readers[size_t(c)].Cell(r));
    out.append(std::move(row));
  }
  return out;
}

// Checks length, magic, version and kind of form, then answers a source over the bytes after the
// header.
TSource Open(QByteArrayView bytes, TWhat what, const QString& where) {
  const uchar* p = reinterpret_cast<const uchar*>(bytes.data());
  if (bytes.size() < kHeaderSize || std::memcmp(p, kMagic, 3) != 0)
    Malformed(where, QStringLiteral("not the byte form of a data packet or change batch"));
  if (p[3] != kPacketCodecVersion)
    Malformed(where, QStringLiteral("version %1 of the byte form, this program reads version %2").arg(p[3]).arg(kPacketCodecVersion));
  if (p[4] != what)
    Malformed(where, what == wPacket ? QStringLiteral("a change batch where a data packet belongs")
                                     : QStringLiteral("a data packet where a change batch belongs"));
  return TSource(p + kHeaderSize, p + bytes.size());
}

// Every byte must be consumed, so trailing data is an error rather than ignored.
void Close(const TSource& in, const QString& where) {
  if (!in.AtEnd()) Malformed(where, QStringLiteral("%1 stray bytes after the end").arg(in.Left()));
}

// Reads what EncodeDeltaRows writes: the kind and flag bytes of every row, the old and new value
// blocks, then each row's nested changes, handing the block rows out in order to rows whose flags
// ask for them.
QList<TDeltaRow> DecodeDeltaRows(TSource& in, const QList<TPacketFieldDef>& defs, int depth, const QString& where) {
  // A row takes three bytes at least: kind, flags, nested change count.
  const quint64 count = in.Count(in.Left() / 3, where, "rows");
  QList<TDeltaRow> rows(static_cast<qsizetype>(count));
  std::vector<quint8> given(static_cast<size_t>(count));
  quint64 olds = 0, news = 0;
  for (quint64 i = 0; i < count; ++i) {
    TDeltaRow& row = rows[qsizetype(i)];
    const quint8 kind = in.U8(where);
    if (kind > ukDelete) Malformed(Row(where, i), QStringLiteral("kind %1 is outside %2..%3").arg(kind).arg(int(ukModify)).arg(int(ukDelete)));
    row.Kind = TUpdateKind(kind);
    const quint8 flags = in.U8(where);
    if (flags & ~quint8(dfOld | dfNew)) Malformed(Row(where, i), QStringLiteral("unknown flags %1").arg(flags));
    // A value list that a kind of change uses must be there.
    if (!(flags & dfOld) && row.Kind != ukInsert)
      Malformed(Row(where, i) + QStringLiteral(", old values"), QStringLiteral("0 values for %1 fields").arg(defs.size()));
    if (!(flags & dfNew) && row.Kind != ukDelete)
      Malformed(Row(where, i) + QStringLiteral(", new values"), QStringLiteral("0 values for %1 fields").arg(defs.size()));
    // Kept so the second pass knows which rows take block rows.
    given[size_t(i)] = flags;
    olds += (flags & dfOld) ? 1 : 0;
    news += (flags & dfNew) ? 1 : 0;
  }
  QList<QVariantList> oldValues = DecodeBlock(in, &defs, 0, where + QStringLiteral(", old values"));
  QList<QVariantList> newValues = DecodeBlock(in, &defs, 0, where + QStringLiteral(", new values"));
  // The blocks must hold exactly as many rows as the flags announced.
  if (quint64(oldValues.size()) != olds || quint64(newValues.size()) != news)
    Malformed(where, QStringLiteral("%1 old and %2 new value rows for %3 and %4 changes").arg(oldValues.size())
                         .arg(newValues.size()).arg(olds).arg(news));
  qsizetype nextOld = 0, nextNew = 0;
  for (quint64 i = 0; i < count; ++i) {
    TDeltaRow& row = rows[qsizetype(i)];
    if (given[size_t(i)] & dfOld) row.OldValues = std::move(oldValues[nextOld++]);
    if (given[size_t(i)] & dfNew) row.NewValues = std::move(newValues[nextNew++]);
    const QString at = Row(where, i) + QStringLiteral(", nested changes");
    // A nested change takes two bytes at least: index and row count.
    const quint64 details = in.Count(in.Left() / 2, at, "nested changes");
    for (quint64 d = 0; d < details; ++d) {
      const quint64 index = in.Varint(at);
      if (index >= quint64(defs.size()))
        Malformed(at, QStringLiteral("field index %1 is outside 0..%2").arg(index).arg(defs.size() - 1));
      const TPacketFieldDef& f = defs[qsizetype(index)];
      if (f.DataType != ftDataSet) Malformed(at, QStringLiteral("field %1 is not a dataset field").arg(f.Name));
      if (depth >= kMaxNesting) Malformed(at, QStringLiteral("nested changes are too deep"));
      // Nested changes are kept in the order they were stored.
      row.Details.append({int(index), DecodeDeltaRows(in, f.Children, depth + 1, at + QStringLiteral(" (%1)").arg(f.Name))});
    }
  }
  return rows;
}

}  // namespace

// Writes the header, the flag byte, the field definitions when there are any, and one block of
// rows. Without fields the block infers each column's kind from its values.
QByteArray EncodePacket(const TDataPacket& packet) {
  const QString where = QStringLiteral("data packet");
  TSink out;
  PutHeader(out, wPacket);
  const bool fields = !packet.Fields.isEmpty();
  out.U8(quint8((packet.Eof ? pfEof : 0) | (fields ? pfFields : 0)));
  if (fields) EncodeFields(out, packet.Fields, 0, where + QStringLiteral(", field definitions"));
  EncodeBlock(out, fields ? &packet.Fields : nullptr, RowPointers(packet.Rows), 0, where);
  return out.Take();
}

// Field definitions are decoded before the rows so the block is checked against them. Close
// refuses trailing bytes.
TDataPacket DecodePacket(QByteArrayView bytes) {
  const QString where = QStringLiteral("data packet");
  TSource in = Open(bytes, wPacket, where);
  TDataPacket p;
  const quint8 flags = in.U8(where);
  if (flags & ~quint8(pfEof | pfFields)) Malformed(where, QStringLiteral("unknown flags %1").arg(flags));
  p.Eof = flags & pfEof;
  if (flags & pfFields) p.Fields = DecodeFields(in, 0, where + QStringLiteral(", field definitions"));
  p.Rows = DecodeBlock(in, (flags & pfFields) ? &p.Fields : nullptr, 0, where);
  Close(in, where);
  return p;
}

// A change batch always writes its field definitions; there is no flag for them.
QByteArray EncodeDelta(const TDelta& delta) {
  const QString where = QStringLiteral("change batch");
  TSink out;
  PutHeader(out, wDelta);
  EncodeFields(out, delta.Fields, 0, where + QStringLiteral(", field definitions"));
  EncodeDeltaRows(out, delta.Fields, delta.Rows, 0, where);
  return out.Take();
}

// A batch that defines no fields is refused, since its rows are checked against the fields.
TDelta DecodeDelta(QByteArrayView bytes) {
  const QString where = QStringLiteral("change batch");
  TSource in = Open(bytes, wDelta, where);
  TDelta d;
  d.Fields = DecodeFields(in, 0, where + QStringLiteral(", field definitions"));
  if (d.Fields.isEmpty()) Malformed(where, QStringLiteral("it defines no fields"));
  d.Rows = DecodeDeltaRows(in, d.Fields, 0, where);
  Close(in, where);
  return d;
}

}  // namespace vantor
