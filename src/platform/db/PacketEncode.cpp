// The writer of packets and change batches as typed columns (the layout is
// described in PacketCodec.h). It reads each row once, appending every cell
// to the buffers of its column.
#include "platform/db/PacketCodec.h"

#include "platform/db/PacketLayout.h"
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

using namespace packet_layout;

namespace {


// A growing byte buffer written through a pointer. It grows without filling
// the new room (QByteArray::resize leaves it uninitialised), and Take hands
// the bytes over without a copy.
class TSink {
public:
  // Answers room for n more bytes just past the written end without counting them as written, so
  // the caller must finish with Used or by advancing size_ itself. Growth at least doubles plus
  // 64: with capacity 0 and n = 10 the buffer grows to 64 bytes. Any growth moves the bytes, so a
  // pointer from an earlier Room is stale after the next one.
  char* Room(qsizetype n) {
    if (size_ + n > capacity_) {
      bytes_.resize(qMax(size_ + n, capacity_ * 2 + 64));
      data_ = bytes_.data();
      capacity_ = bytes_.size();
    }
    return data_ + size_;
  }
  // end must lie within the room handed out by the last Room call.
  void Used(char* end) { size_ = end - data_; }
  void U8(quint8 b) {
    char* p = Room(1);
    *p = char(b);
    ++size_;
  }
  // Seven bits at a time, lowest first, with the high bit set on every byte but the last: 300
  // becomes 0xAC 0x02. Ten bytes hold any 64-bit value.
  void Varint(quint64 n) {
    char* p = Room(10);
    while (n >= 0x80) {
      *p++ = char(quint8(n) | 0x80);
      n >>= 7;
    }
    *p++ = char(n);
    Used(p);
  }
  // A zero or negative count writes nothing and never grows the buffer.
  void Raw(const void* data, qsizetype n) {
    if (n <= 0) return;
    char* p = Room(n);
    std::memcpy(p, data, size_t(n));
    size_ += n;
  }
  void Append(const TSink& other) { Raw(other.Data(), other.Size()); }
  const char* Data() const { return data_; }
  qsizetype Size() const { return size_; }
  // Trims the buffer to the written bytes and moves it out, leaving the sink empty.
  QByteArray Take() {
    bytes_.resize(size_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    return std::move(bytes_);
  }

private:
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
    if (c < 0x80) {
      *p++ = char(c);
    } else if (c < 0x800) {
      *p++ = char(0xc0 | (c >> 6));
      *p++ = char(0x80 | (c & 0x3f));
    } else if (c >= 0xd800 && c < 0xe000) {
      // Only a high surrogate followed by a low one forms a pair. 0xD83D 0xDE00 gives cp = 0x10000
      // + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes for two units, inside the
      // three-per-unit room.
      if (c < 0xdc00 && i + 1 < n && u[i + 1] >= 0xdc00 && u[i + 1] < 0xe000) {
        const char32_t cp = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (char32_t(u[i + 1]) - 0xdc00);
        *p++ = char(0xf0 | (cp >> 18));
        *p++ = char(0x80 | ((cp >> 12) & 0x3f));
        *p++ = char(0x80 | ((cp >> 6) & 0x3f));
        *p++ = char(0x80 | (cp & 0x3f));
        // Skips the low surrogate that was just consumed.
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

// Reserves ten bytes for the longest length varint plus three bytes per UTF-16 unit. The byte
// length is known only after the text is written, so the text starts ten bytes in.
void PutText(TSink& out, const QString& s) {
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
  // The ranges overlap, hence memmove: a 6-byte text with a 1-byte length moves from start+10 to
  // start+1.
  std::memmove(start + head, start + 10, size_t(length));
  std::memcpy(start, buffer, size_t(head));
  out.Used(start + head + qsizetype(length));
}

// Bit i is in byte i/8 at position i%8, lowest bit first, so row 10 is byte 1, bit 2. The vector
// must already be large enough.
void SetBit(std::vector<quint8>& bits, quint64 i) { bits[size_t(i >> 3)] |= quint8(1u << (i & 7)); }

// Writes the count, then each definition. A dataset field is followed by its children and its
// master/detail name pairs. Each check throws through Unsendable, so a bad definition stops the
// whole encode.
void EncodeFields(TSink& out, const QList<TPacketFieldDef>& defs, int depth, const QString& where) {
  if (depth > kMaxPacketNesting) Unsendable(where, QStringLiteral("nested datasets are too deep"));
  out.Varint(quint64(defs.size()));
  for (const TPacketFieldDef& f : defs) {
    if (f.Size < 0 || f.Precision < 0)
      Unsendable(where, QStringLiteral("field %1 has a negative size or precision").arg(f.Name));
    if (f.DataType < ftUnknown || f.DataType > ftGuid)
      Unsendable(where, QStringLiteral("field %1 has the unknown type %2").arg(f.Name).arg(int(f.DataType)));
    if (f.DataType != ftDataSet && !f.Children.isEmpty())
      Unsendable(where, QStringLiteral("only a dataset field may have nested fields (%1)").arg(f.Name));
    PutText(out, f.Name);
    out.U8(quint8(f.DataType));
    out.Varint(quint64(f.Size));
    out.Varint(quint64(f.Precision));
    // The three attributes are packed into one flag byte.
    out.U8(quint8((f.Required ? faRequired : 0) | (f.ReadOnly ? faReadOnly : 0) | (f.InKey ? faInKey : 0)));
    // The names are written in pairs, so both lists must have the same length.
    if (f.MasterFields.size() != f.DetailFields.size())
      Unsendable(where, QStringLiteral("field %1 has %2 master fields for %3 detail fields")
                            .arg(f.Name).arg(f.MasterFields.size()).arg(f.DetailFields.size()));
    // A plain field ends after its precision and flag byte. Only dataset fields go on to children
    // and links.
    if (f.DataType != ftDataSet) {
      if (!f.MasterFields.isEmpty()) Unsendable(where, QStringLiteral("only a dataset field may have link fields (%1)").arg(f.Name));
      continue;
    }
    // The location grows with each field name, so an error names the path to the nested field.
    EncodeFields(out, f.Children, depth + 1, where + QStringLiteral(", ") + f.Name);
    out.Varint(quint64(f.MasterFields.size()));
    for (qsizetype i = 0; i < f.MasterFields.size(); ++i) {
      PutText(out, f.MasterFields[i]);
      PutText(out, f.DetailFields[i]);
    }
  }
}

// Declared ahead because a nested column's Write encodes its rows as a block of their own.
void EncodeBlock(TSink& out, const QList<TPacketFieldDef>* defs, const std::vector<const QVariantList*>& rows,
                 int depth, const QString& where);

// One column being written: every cell of the rows goes to one of its parts.
struct TColumnWriter {
  // Set by EncodeBlock from the field's type or, without definitions, from the type the column's
  // values share.
  TColumnKind Kind = ckVariant;
  // The only variant type that counts as a regular value. For ckVariant it is -1, which no cell
  // has, so every cell that is not Null or Unassigned becomes an other.
  int TypeId = QMetaType::UnknownType;
  const TPacketFieldDef* Def = nullptr;
  // Holds prNulls, prUnassigned or prOthers once any row needed that bitmap. A bitmap whose flag
  // is absent is not written.
  quint8 Presence = 0;
  // One bit per row of the block, indexed by the row number r.
  std::vector<quint8> Nulls, Unassigned, Others;
  // Counts the regular cells. It is also the bit index into BoolBits, which is packed over regular
  // cells only: true, Null, false, true gives Regular 3 with bits 0 and 2 set.
  quint64 Regular = 0;
  TSink Values;   // fixed-width values, Boolean bits
  TSink Lengths;  // text, bytes and nested rows: one length each
  TSink Run;      // text and bytes
  // The CBOR of each other cell, back to back in row order.
  QByteArray OtherBytes;
  // Pointers into the caller's rows, flattened over all cells of the column. They must stay valid
  // until Write has run.
  std::vector<const QVariantList*> NestedRows;
  std::vector<quint8> BoolBits;

  // Bitmaps are zeroed because SetBit only ORs bits in. For example, 10 rows take 2 bytes each.
  void Init(quint64 rows) {
    const size_t bytes = size_t((rows + 7) / 8);
    Nulls.assign(bytes, 0);
    Unassigned.assign(bytes, 0);
    Others.assign(bytes, 0);
    if (Kind == ckBool) BoolBits.assign(bytes, 0);
  }

  // Cells are sorted by type: an exact match is regular, an invalid variant is Unassigned, Nullptr
  // is Null, and anything else is an other.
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

  // Numbers are written little-endian at fixed width. Text records its UTF-8 byte count, not its
  // UTF-16 length.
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
        // Copies the double's bit pattern so it can be byte-swapped as an integer.
        std::memcpy(&bits, &Held<double>(v), 8);
        qToLittleEndian(bits, p);
        Values.Used(p + 8);
        break;
      }
      case ckBool:
        // Only true values set a bit; false leaves the zero from Init.
        if (Held<bool>(v)) SetBit(BoolBits, Regular);
        break;
      case ckText: {
        const QString& s = Held<QString>(v);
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
      // A cell holds a list of rows, and each row must itself be a list. Lengths keeps the row
      // count per cell, and all rows join one pool. Cells with 2 and 3 rows give lengths 2, 3 and
      // a nested block of 5 rows.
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
    // Counts every regular cell, whatever its kind.
    ++Regular;
  }

  // A nested column refuses anything but rows. With a field definition, an array where one value
  // belongs is refused too. A CBOR failure is rethrown with the row's location.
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

  // The order is: kind, presence, then the present bitmaps (nulls, unassigned, others), then the
  // payload of the kind, then the others' CBOR with its length. The reader must follow the same
  // order.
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
        // Bool bits cover only the regular cells, so the byte count comes from Regular, not from
        // rows.
        out.Raw(BoolBits.data(), qsizetype((Regular + 7) / 8));
        break;
      case ckText: case ckBytes:
        out.Varint(quint64(Run.Size()));
        out.Append(Lengths);
        out.Append(Run);
        break;
      case ckNested:
        out.Append(Lengths);
        // Def is set here because ckNested comes only from KindOfType on a defined dataset field;
        // KindOfTypeId never answers it. The pooled rows are encoded with the child definitions,
        // one level deeper.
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

// Checks that every row has the same width, then picks a kind per column. Every cell is buffered
// into its column's writer before anything is written, so each column's output is contiguous.
void EncodeBlock(TSink& out, const QList<TPacketFieldDef>* defs, const std::vector<const QVariantList*>& rows,
                 int depth, const QString& where) {
  if (depth > kMaxPacketNesting) Unsendable(where, QStringLiteral("nested datasets are too deep"));
  const quint64 count = quint64(rows.size());
  // Without definitions the first row sets the width, and no rows means no columns.
  const qsizetype columns = defs ? defs->size() : (rows.empty() ? 0 : rows.front()->size());
  for (quint64 r = 0; r < count; ++r) {
    const qsizetype width = rows[size_t(r)]->size();
    if (width == columns) continue;
    if (defs) Unsendable(Row(where, r), QStringLiteral("%1 values for %2 fields").arg(width).arg(columns));
    Unsendable(Row(where, r), QStringLiteral("%1 values where the first row has %2").arg(width).arg(columns));
  }
  // Rows that carry no values at all are refused.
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
      // Null and Unassigned cells are skipped. The first other type becomes the shared type, and
      // any different type makes the column mixed. So 1, Null, 2 gives ckInt32, while 1, 2.5 gives
      // ckVariant. A column that is all Null stays UnknownType, which maps to ckVariant.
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
    // Reserves all fixed-width values up front so adding them never grows the buffer. Room does
    // not advance the written size.
    if (w.Kind == ckInt32) w.Values.Room(qsizetype(count) * 4);
    else if (w.Kind == ckInt64 || w.Kind == ckDouble) w.Values.Room(qsizetype(count) * 8);
  }
  for (quint64 r = 0; r < count; ++r) {
    const QVariant* cells = rows[size_t(r)]->constData();
    // constData is safe to index here because every width was checked against columns above.
    for (qsizetype c = 0; c < columns; ++c) writers[size_t(c)].Add(cells[c], r, where);
  }
  out.Varint(quint64(columns));
  out.Varint(count);
  for (qsizetype c = 0; c < columns; ++c) {
    // Errors in a column name the field when definitions exist.
    const QString at = defs ? where + QStringLiteral(", field %1").arg((*defs)[c].Name) : where;
    writers[size_t(c)].Write(out, count, depth, at);
  }
}

// The pointers refer into rows, which must outlive the encoding.
std::vector<const QVariantList*> RowPointers(const QList<QVariantList>& rows) {
  std::vector<const QVariantList*> out;
  out.reserve(size_t(rows.size()));
  for (const QVariantList& r : rows) out.push_back(&r);
  return out;
}

// Three magic bytes, the codec version and the kind of payload: five header bytes.
void PutHeader(TSink& out, TWhat what) {
  out.Raw(kMagic, 3);
  out.U8(kPacketCodecVersion);
  out.U8(what);
}

// Each row writes its kind and which value lists it has. The old values of all rows then form one
// block, and the new values another. For example, an insert (new only), a delete (old only) and a
// modify (both) give two rows in each block; the flags tell the reader which block row belongs to
// which change. Nested changes come last, row by row.
void EncodeDeltaRows(TSink& out, const QList<TPacketFieldDef>& defs, const QList<TDeltaRow>& rows, int depth,
                     const QString& where) {
  if (depth > kMaxPacketNesting) Unsendable(where, QStringLiteral("nested changes are too deep"));
  out.Varint(quint64(rows.size()));
  std::vector<const QVariantList*> olds, news;
  for (const TDeltaRow& r : rows) {
    // An empty value list counts as absent.
    const bool hasOld = !r.OldValues.isEmpty(), hasNew = !r.NewValues.isEmpty();
    out.U8(quint8(r.Kind));
    out.U8(quint8((hasOld ? dfOld : 0) | (hasNew ? dfNew : 0)));
    if (hasOld) olds.push_back(&r.OldValues);
    if (hasNew) news.push_back(&r.NewValues);
  }
  EncodeBlock(out, &defs, olds, 0, where + QStringLiteral(", old values"));
  EncodeBlock(out, &defs, news, 0, where + QStringLiteral(", new values"));
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const auto& details = rows[i].Details;
    out.Varint(quint64(details.size()));
    for (const auto& [index, detailRows] : details) {
      const QString at = Row(where, quint64(i)) + QStringLiteral(", nested changes");
      // The index must name a dataset field of this level, because its children describe the
      // nested rows.
      if (index < 0 || index >= defs.size() || defs[index].DataType != ftDataSet)
        Unsendable(at, QStringLiteral("field %1 is not a dataset field").arg(index));
      out.Varint(quint64(index));
      EncodeDeltaRows(out, defs[index].Children, detailRows, depth + 1, at + QStringLiteral(" (%1)").arg(defs[index].Name));
    }
  }
}

}  // namespace

// The flags byte records the end-of-data mark and whether definitions follow. Without definitions,
// columns are typed from their values (nullptr below).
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

// Definitions are always written, since nested changes refer to dataset fields by index.
QByteArray EncodeDelta(const TDelta& delta) {
  const QString where = QStringLiteral("change batch");
  TSink out;
  PutHeader(out, wDelta);
  EncodeFields(out, delta.Fields, 0, where + QStringLiteral(", field definitions"));
  EncodeDeltaRows(out, delta.Fields, delta.Rows, 0, where);
  return out.Take();
}

}  // namespace vantor
