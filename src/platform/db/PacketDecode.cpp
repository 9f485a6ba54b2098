// The reader of packets and change batches as typed columns (the layout is
// described in PacketCodec.h). It first checks every column of a block
// against the bytes, then builds the rows one after the other, each cell
// straight in its stored form.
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


// Values one decoding may make at most, nested ones included: as many as
// the arrays of earlier versions could carry in the largest frame (a byte
// each). Bitmaps carry a blank in a bit, so without it a hostile packet could
// ask for eight times that much memory.
constexpr quint64 kMaxCells = quint64(64) << 20;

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

  const uchar* Take(quint64 n, const QString& where) {
    if (n > Left()) Malformed(where, QStringLiteral("%1 bytes needed, %2 left").arg(n).arg(Left()));
    const uchar* at = p_;
    p_ += n;
    return at;
  }
  quint8 U8(const QString& where) { return *Take(1, where); }
  // Takes a zero count, the common case, without a context for messages.
  bool TakeZero() {
    if (p_ == end_ || *p_ != 0) return false;
    ++p_;
    return true;
  }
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
    const quint64 n = Count(Left(), where, "bytes of text");
    const char* text = reinterpret_cast<const char*>(Take(n, where));
    if (!IsValidUtf8(text, qsizetype(n))) Malformed(where, QStringLiteral("text that is not UTF-8"));
    return QString::fromUtf8(text, qsizetype(n));
  }

private:
  const uchar* p_;
  const uchar* end_;
  quint64 cells_ = kMaxCells;
};

// Unchecked varint, for lengths the reader has already checked.
inline quint64 NextVarint(const uchar*& p) {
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

quint64 PopCount(const uchar* bits, quint64 bytes) {
  quint64 n = 0;
  for (quint64 i = 0; i < bytes; ++i) n += quint64(std::popcount(unsigned(bits[i])));
  return n;
}

// Bits past the last row must be clear: the same packet has one byte form.
void CheckPadding(const uchar* bits, quint64 count, const QString& where) {
  if (count % 8 && (bits[count / 8] >> (count % 8)))
    Malformed(where, QStringLiteral("bits set past the last value"));
}

// Reads the definitions with the contexts of its messages built from
// `where`, or with none when `where` is null.
QList<TPacketFieldDef> ReadFields(TSource& in, int depth, const QString* where) {
  const QString none;
  const auto within = [&](const QString& base, QLatin1StringView tail) -> QString {
    if (!where) return none;
    return base + tail;
  };
  // A field takes six bytes at least: name (length and one byte), type, size,
  // precision, attributes.
  const quint64 count = in.Count(in.Left() / 6, where ? *where : none, "fields");
  QList<TPacketFieldDef> defs;
  defs.reserve(qsizetype(count));
  QSet<QString> names;
  names.reserve(qsizetype(count));
  for (quint64 i = 0; i < count; ++i) {
    const QString at = where ? QString(*where + QStringLiteral(", field %1").arg(i)) : none;
    TPacketFieldDef f;
    f.Name = in.Text(within(at, QLatin1StringView(", name")));
    if (f.Name.trimmed().isEmpty()) Malformed(at, QStringLiteral("the field has no name"));
    const QString named = where ? QString(*where + QStringLiteral(" (%1)").arg(f.Name)) : none;
    const quint8 type = in.U8(named);
    if (type > ftGuid) Malformed(named, QStringLiteral("data type %1 is outside 0..%2").arg(type).arg(int(ftGuid)));
    f.DataType = TFieldType(type);
    f.Size = int(in.Count(quint64(std::numeric_limits<int>::max()),
                          within(named, QLatin1StringView(", size")), "characters"));
    f.Precision = int(in.Count(quint64(std::numeric_limits<int>::max()),
                               within(named, QLatin1StringView(", precision")), "digits"));
    const quint8 attributes = in.U8(named);
    if (attributes & ~quint8(faRequired | faReadOnly | faInKey))
      Malformed(named, QStringLiteral("unknown attributes %1").arg(attributes));
    f.Required = attributes & faRequired;
    f.ReadOnly = attributes & faReadOnly;
    f.InKey = attributes & faInKey;
    if (f.DataType == ftDataSet) {
      if (depth >= kMaxPacketNesting) Malformed(named, QStringLiteral("nested datasets are too deep"));
      const QString nested = within(named, QLatin1StringView(", nested fields"));
      f.Children = ReadFields(in, depth + 1, where ? &nested : nullptr);
      // The link: pairs of the master's field and the detail's.
      const quint64 pairs =
          in.Count(in.Left() / 2, within(named, QLatin1StringView(", link fields")), "link fields");
      for (quint64 i = 0; i < pairs; ++i) {
        f.MasterFields.append(in.Text(within(named, QLatin1StringView(", master fields"))));
        f.DetailFields.append(in.Text(within(named, QLatin1StringView(", detail fields"))));
      }
    }
    const QString key = f.Name.toUpper();
    if (names.contains(key))
      Malformed(where ? *where : none, QStringLiteral("the field name \"%1\" occurs twice").arg(f.Name));
    names.insert(key);
    defs.append(std::move(f));
  }
  return defs;
}

// Every packet with definitions passes here, and the contexts of the
// messages cost more than the reading: they are built only when a packet
// turns out malformed, by reading its definitions again from where they
// begin, to the same fault.
QList<TPacketFieldDef> DecodeFields(TSource& in, int depth, const QString& where) {
  const TSource start = in;
  try {
    return ReadFields(in, depth, nullptr);
  } catch (const EDatabaseError&) {
    in = start;
    return ReadFields(in, depth, &where);
  }
}

QList<QVariantList> DecodeBlock(TSource& in, const QList<TPacketFieldDef>* defs, int depth, const QString& where);

// One column checked against the bytes, then read cell by cell as the rows
// are built.
struct TColumnReader {
  TColumnKind Kind = ckVariant;
  const uchar* Nulls = nullptr;
  const uchar* Unassigned = nullptr;
  const uchar* Others = nullptr;
  const uchar* Values = nullptr;
  const uchar* Lengths = nullptr;
  const uchar* Run = nullptr;
  quint64 Regular = 0;   // the plain values
  quint64 Next = 0;      // the next plain value
  QList<QVariantList> Nested;
  qsizetype NextNested = 0;
  QVariantList OtherValues;
  qsizetype NextOther = 0;
  QVariant NullValue;
  QVariant EmptyText;
  // Texts of a column repeat (codes, units, names, flags): a value equal to
  // one of the recent ones shares its string instead of making its own.
  struct TRecentText {
    const uchar* Bytes = nullptr;
    quint64 Size = 0;
    QVariant Value;
  };
  static constexpr int kRecentTexts = 64;
  std::vector<TRecentText> Recent;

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
    const uchar** maps[] = {&Nulls, &Unassigned, &Others};
    for (int i = 0; i < 3; ++i) {
      if (!(presence & (1 << i))) continue;
      *maps[i] = in.Take(bitmap, where);
      CheckPadding(*maps[i], rows, where);
    }
    quint64 special = 0;
    for (quint64 i = 0; i < bitmap; ++i) {
      const unsigned n = Nulls ? Nulls[i] : 0, u = Unassigned ? Unassigned[i] : 0, o = Others ? Others[i] : 0;
      if ((n & u) | (n & o) | (u & o)) Malformed(where, QStringLiteral("a value marked twice"));
      special += quint64(std::popcount(n | u | o));
    }
    Regular = rows - special;
    const quint64 others = Others ? PopCount(Others, bitmap) : 0;
    switch (Kind) {
      case ckVariant:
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
      const quint64 size = in.Count(in.Left(), where, "bytes of other values");
      const uchar* bytes = in.Take(size, where);
      ReadOthers(QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(size)), others, def != nullptr, where);
    }
  }

  void ParseRun(TSource& in, const QString& where) {
    const quint64 run = in.Count(in.Left(), where, "bytes of values");
    // Every length takes a byte.
    if (Regular > in.Left()) Malformed(where, QStringLiteral("%1 values, more than the bytes left can hold").arg(Regular));
    Lengths = in.Here();
    quint64 total = 0;
    for (quint64 i = 0; i < Regular; ++i) {
      const quint64 n = in.Varint(where);
      if (n > run - total) Malformed(where, QStringLiteral("values longer than their run of %1 bytes").arg(run));
      total += n;
    }
    if (total != run) Malformed(where, QStringLiteral("values of %1 bytes in a run of %2").arg(total).arg(run));
    Run = in.Take(run, where);
    if (Kind != ckText) return;
    // Valid as a whole, and no value begins inside a character: then each is.
    if (!IsValidUtf8(reinterpret_cast<const char*>(Run), qsizetype(run)))
      Malformed(where, QStringLiteral("text that is not UTF-8"));
    const uchar* p = Lengths;
    quint64 at = 0;
    for (quint64 i = 0; i < Regular; ++i) {
      at += NextVarint(p);
      if (at < run && (Run[at] & 0xc0) == 0x80) Malformed(where, QStringLiteral("text that is not UTF-8"));
    }
  }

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
    if (depth >= kMaxPacketNesting) Malformed(where, QStringLiteral("nested datasets are too deep"));
    Nested = DecodeBlock(in, &def->Children, depth + 1, where + QStringLiteral(", nested rows"));
    if (quint64(Nested.size()) != total)
      Malformed(where, QStringLiteral("%1 nested rows where the counts give %2").arg(Nested.size()).arg(total));
  }

  void ReadOthers(QByteArrayView bytes, quint64 count, bool single, const QString& where) {
    if (count > quint64(bytes.size())) Malformed(where, QStringLiteral("%1 other values in %2 bytes").arg(count).arg(bytes.size()));
    OtherValues.reserve(qsizetype(count));
    qsizetype offset = 0;
    for (quint64 i = 0; i < count; ++i) {
      QVariant v;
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
        offset += qsizetype(reader.currentOffset());
      }
      if (single && VarIsArray(v)) Malformed(where, QStringLiteral("an array where a single value belongs"));
      if (VarIsBlank(v)) Malformed(where, QStringLiteral("a blank among the other values"));
      OtherValues.append(std::move(v));
    }
    if (offset != bytes.size()) Malformed(where, QStringLiteral("%1 stray bytes after the other values").arg(bytes.size() - offset));
  }

  QVariant Cell(quint64 r) {
    if (Nulls && Bit(Nulls, r)) return NullValue;
    if (Unassigned && Bit(Unassigned, r)) return QVariant();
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
      case ckBool: return QVariant(Bit(Values, i));
      case ckText: {
        const quint64 n = NextVarint(Lengths);
        const uchar* text = Run;
        Run += n;
        if (n == 0) return EmptyText;
        if (Recent.empty()) Recent.resize(kRecentTexts);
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
        for (quint64 k = 0; k < n; ++k) rows.append(QVariant(std::move(Nested[NextNested++])));
        return QVariant(std::move(rows));
      }
      default:
        return QVariant();
    }
  }
};

// Reads a block; the context of each column's messages is built only when
// `contexts` is set.
QList<QVariantList> ReadBlock(TSource& in, const QList<TPacketFieldDef>* defs, int depth, const QString& where,
                              bool contexts) {
  const quint64 columns = in.Count(in.Left() / 2, where, "columns");  // kind and presence at least
  if (defs && columns != quint64(defs->size()))
    Malformed(where, QStringLiteral("%1 columns for %2 fields").arg(columns).arg(defs->size()));
  // Every row takes a bit of every column at least.
  const quint64 rows = in.Count(in.Left() * 8, where, "rows");
  if (columns == 0 && rows > 0) Malformed(where, QStringLiteral("rows without values"));
  if (columns > 0 && columns * ((rows + 7) / 8) > in.Left())
    Malformed(where, QStringLiteral("%1 rows of %2 columns, more than the bytes left can hold").arg(rows).arg(columns));
  if (!in.TakeCells(rows * columns))
    Malformed(where, QStringLiteral("%1 rows of %2 columns, more values than a packet may hold").arg(rows).arg(columns));
  std::vector<TColumnReader> readers(static_cast<size_t>(columns));
  for (quint64 c = 0; c < columns; ++c) {
    const TPacketFieldDef* def = defs ? &(*defs)[qsizetype(c)] : nullptr;
    const QString at = !contexts ? where
                       : def     ? where + QStringLiteral(", field %1").arg(def->Name)
                                 : where + QStringLiteral(", column %1").arg(c);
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

// Every packet passes here: the contexts of a column's messages are built
// only for a block that turns out malformed, read again from where it
// begins to the same fault.
QList<QVariantList> DecodeBlock(TSource& in, const QList<TPacketFieldDef>* defs, int depth, const QString& where) {
  const TSource start = in;
  try {
    return ReadBlock(in, defs, depth, where, false);
  } catch (const EDatabaseError&) {
    in = start;
    return ReadBlock(in, defs, depth, where, true);
  }
}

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

void Close(const TSource& in, const QString& where) {
  if (!in.AtEnd()) Malformed(where, QStringLiteral("%1 stray bytes after the end").arg(in.Left()));
}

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
    given[size_t(i)] = flags;
    olds += (flags & dfOld) ? 1 : 0;
    news += (flags & dfNew) ? 1 : 0;
  }
  QList<QVariantList> oldValues = DecodeBlock(in, &defs, 0, where + QStringLiteral(", old values"));
  QList<QVariantList> newValues = DecodeBlock(in, &defs, 0, where + QStringLiteral(", new values"));
  if (quint64(oldValues.size()) != olds || quint64(newValues.size()) != news)
    Malformed(where, QStringLiteral("%1 old and %2 new value rows for %3 and %4 changes").arg(oldValues.size())
                         .arg(newValues.size()).arg(olds).arg(news));
  qsizetype nextOld = 0, nextNew = 0;
  for (quint64 i = 0; i < count; ++i) {
    TDeltaRow& row = rows[qsizetype(i)];
    if (given[size_t(i)] & dfOld) row.OldValues = std::move(oldValues[nextOld++]);
    if (given[size_t(i)] & dfNew) row.NewValues = std::move(newValues[nextNew++]);
    if (in.TakeZero()) continue;  // no nested changes
    const QString at = Row(where, i) + QStringLiteral(", nested changes");
    // A nested change takes two bytes at least: index and row count.
    const quint64 details = in.Count(in.Left() / 2, at, "nested changes");
    for (quint64 d = 0; d < details; ++d) {
      const quint64 index = in.Varint(at);
      if (index >= quint64(defs.size()))
        Malformed(at, QStringLiteral("field index %1 is outside 0..%2").arg(index).arg(defs.size() - 1));
      const TPacketFieldDef& f = defs[qsizetype(index)];
      if (f.DataType != ftDataSet) Malformed(at, QStringLiteral("field %1 is not a dataset field").arg(f.Name));
      if (depth >= kMaxPacketNesting) Malformed(at, QStringLiteral("nested changes are too deep"));
      row.Details.append({int(index), DecodeDeltaRows(in, f.Children, depth + 1, at + QStringLiteral(" (%1)").arg(f.Name))});
    }
  }
  return rows;
}

}  // namespace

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
