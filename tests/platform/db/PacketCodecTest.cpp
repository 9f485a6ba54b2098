// The typed column form of packets and change batches: every field type
// round-trips in its stored form, Null and Unassigned stay apart, nested
// details (two levels) keep their rows, and malformed bytes of every kind are
// refused with EDatabaseError - never a crash, never a wild reservation.
#include "platform/db/DataPacket.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/PacketCodec.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/VariantCbor.h"
#include "platform/variant/Variants.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

#include "util/PacketTestUtil.h"
#include <limits>

using namespace vantor;

namespace {

using test::ExpectSameFields;
using test::Field;

// One field of every type that has a stored form, and a value of that form.
struct TTyped {
  // A field type paired with a sample value in the variant type the round trip must give back for
  // it.
  TFieldType Type;
  QVariant Value;
};

// The samples are picked to catch narrowing and loss: INT_MIN for ftInteger, 65535 for ftWord,
// 2^53 for ftLargeint, bytes with embedded zeros, and text outside ASCII. The order matters,
// because EveryTypePacket patches entry 23, the ftLargeint one.
QList<TTyped> EveryType() {
  return {
      {ftString, QStringLiteral("ITEM-1")},
      {ftSmallint, -12},
      {ftInteger, std::numeric_limits<int>::min()},
      {ftWord, 65535},
      {ftBoolean, true},
      {ftFloat, 3.141592653589793},
      {ftCurrency, 1234.5678},
      {ftBCD, -0.01},
      {ftDate, 45292.0},
      {ftTime, 0.5},
      {ftDateTime, 45292.75},
      {ftBytes, QByteArray("\x00\x01", 2)},
      {ftVarBytes, QByteArray("\xff\x00\xfe", 3)},
      {ftAutoInc, 42},
      {ftBlob, QByteArray("a\0b\0c", 5)},
      {ftMemo, QStringLiteral("多行\n备注")},
      {ftGraphic, QByteArray(300, '\0')},
      {ftFmtMemo, QStringLiteral("{\\rtf1}")},
      {ftParadoxOle, QByteArray("ole")},
      {ftDBaseOle, QByteArray("ole2")},
      {ftTypedBinary, QByteArray("tb")},
      {ftFixedChar, QStringLiteral("AB")},
      {ftWideString, QStringLiteral("供应商甲")},
      {ftLargeint, qlonglong(1) << 53},
      {ftOraBlob, QByteArray("orablob")},
      {ftOraClob, QStringLiteral("clob")},
      {ftGuid, QStringLiteral("{00000000-0000-0000-0000-000000000001}")},
      {ftUnknown, QStringLiteral("unknown")},
  };
}

// Same values and the same variant types, Null and Unassigned apart.
void ExpectSameRows(const QList<QVariantList>& a, const QList<QVariantList>& b) {
  // Sizes are asserted first, so the indexing below stays in range. Each cell is then checked
  // twice, with VarSame on the value and with equal typeIds, so a value that comes back under
  // another variant type fails.
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype r = 0; r < a.size(); ++r) {
    ASSERT_EQ(a[r].size(), b[r].size()) << "row " << r;
    for (qsizetype c = 0; c < a[r].size(); ++c) {
      EXPECT_TRUE(VarSame(a[r][c], b[r][c])) << "row " << r << ", column " << c << ": " << a[r][c].typeName()
                                             << " " << VarToStr(a[r][c]).toStdString() << " against "
                                             << b[r][c].typeName() << " " << VarToStr(b[r][c]).toStdString();
      EXPECT_EQ(a[r][c].typeId(), b[r][c].typeId()) << "row " << r << ", column " << c;
    }
  }
}

// Through the variant form and the wire's CBOR, as a remote call carries it.
TDataPacket Crossed(const TDataPacket& p) {
  // The chain runs PacketToVariant, variant to CBOR, CBOR to bytes, parse, CBOR to variant, then
  // PacketFromVariant. One round trip therefore tests the encoder, the decoder and the CBOR layer
  // together. The typeId check requires the whole packet to travel as a single byte string and not
  // as nested variants.
  const QVariant v = PacketToVariant(p);
  EXPECT_EQ(v.typeId(), QMetaType::QByteArray) << "a packet is one byte string";
  return PacketFromVariant(CborToVariant(QCborValue::fromCbor(VariantToCbor(v).toCbor())));
}

// The same chain for a change batch, with the same single-byte-string requirement.
TDelta Crossed(const TDelta& d) {
  const QVariant v = DeltaToVariant(d);
  EXPECT_EQ(v.typeId(), QMetaType::QByteArray) << "a change batch is one byte string";
  return DeltaFromVariant(CborToVariant(QCborValue::fromCbor(VariantToCbor(v).toCbor())));
}

// One field per type, named F plus the type's number, each of size 10. Five rows follow: the
// samples, all Null, all Unassigned, each type's empty value, and the samples again after the
// others.
TDataPacket EveryTypePacket() {
  TDataPacket p;
  const QList<TTyped> types = EveryType();
  for (const TTyped& t : types) p.Fields.append(Field(QStringLiteral("F%1").arg(int(t.Type)), t.Type, 10));
  QVariantList values, nulls, unassigned, empties;
  for (const TTyped& t : types) {
    values << t.Value;
    nulls << Null();
    unassigned << QVariant();
    // The empty value follows the sample's variant type: an empty string, an empty byte array,
    // false, 0.0 for doubles, and int 0 for the rest.
    empties << (t.Value.typeId() == QMetaType::QString ? QVariant(QString(""))
                : t.Value.typeId() == QMetaType::QByteArray ? QVariant(QByteArray(""))
                : t.Value.typeId() == QMetaType::Bool ? QVariant(false) : QVariant(t.Value.typeId() == QMetaType::Double ? QVariant(0.0) : QVariant(0)));
  }
  // The ftLargeint sample is a qlonglong, so the int 0 chosen above would come back under a
  // different type. Entry 23 is that field in EveryType's order.
  empties[23] = qlonglong(0);  // the large integer
  p.Rows = {values, nulls, unassigned, empties, values};
  return p;
}

}  // namespace

// Beyond matching the original rows, row 0 must come back in StoredTypeId's variant type for each
// field, row 1 must be Null in every column, and row 2 Unassigned in every column.
TEST(PacketCodec, EveryFieldTypeRoundTripsInItsStoredForm) {
  const TDataPacket p = EveryTypePacket();
  const TDataPacket back = Crossed(p);
  ExpectSameFields(back.Fields, p.Fields);
  ExpectSameRows(back.Rows, p.Rows);
  for (qsizetype c = 0; c < p.Fields.size(); ++c) {
    const int stored = StoredTypeId(p.Fields[c].DataType);
    EXPECT_EQ(back.Rows[0][c].typeId(), stored) << "field type " << int(p.Fields[c].DataType);
    EXPECT_TRUE(VarIsNull(back.Rows[1][c]));
    EXPECT_TRUE(VarIsEmpty(back.Rows[2][c]));
  }
}

// An empty string stays a non-null QString. Three zero bytes in a blob all survive. An empty
// QByteArray in a blob column comes back as an empty byte array, not as Null.
TEST(PacketCodec, EmptyTextIsNotNullAndBlobsKeepTheirZeroBytes) {
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("T"), ftString, 10), Field(QStringLiteral("B"), ftBlob)};
  p.Rows = {{QString(""), QByteArray("\0\0\0", 3)}, {Null(), QByteArray()}, {QStringLiteral("汉字テキスト한국어"), Null()}};
  const TDataPacket back = Crossed(p);
  ASSERT_EQ(back.Rows.size(), 3);
  EXPECT_EQ(back.Rows[0][0].typeId(), QMetaType::QString);
  EXPECT_TRUE(back.Rows[0][0].toString().isEmpty());
  EXPECT_FALSE(VarIsNull(back.Rows[0][0]));
  EXPECT_EQ(back.Rows[0][1].toByteArray(), QByteArray("\0\0\0", 3));
  EXPECT_TRUE(VarIsNull(back.Rows[1][0]));
  EXPECT_EQ(back.Rows[1][1].typeId(), QMetaType::QByteArray);
  EXPECT_TRUE(back.Rows[1][1].toByteArray().isEmpty());
  EXPECT_EQ(back.Rows[2][0].toString(), QStringLiteral("汉字テキスト한국어"));
}

// A high surrogate with nothing after it cannot be written as UTF-8. The expected text is what a
// toUtf8 and fromUtf8 round trip makes of it, so the codec must handle it the same way Qt's own
// conversion does.
TEST(PacketCodec, TextBeyondTheBasicPlaneAndLoneSurrogates) {
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("T"), ftWideString)};
  QString lone = QStringLiteral("a");
  lone.append(QChar(0xd800));
  p.Rows = {{QStringLiteral("𠮷野家 😀")}, {lone}};
  const TDataPacket back = Crossed(p);
  EXPECT_EQ(back.Rows[0][0].toString(), QStringLiteral("𠮷野家 😀"));
  // As QString::toUtf8 (and so the CBOR of every other value) has it.
  EXPECT_EQ(back.Rows[1][0].toString(), QString::fromUtf8(lone.toUtf8()));
}

// A value not of its field's stored form travels as it is, and keeps its type.
TEST(PacketCodec, ValuesOfAnotherTypeKeepTheirType) {
  // Every cell is off its field's stored form: text in an integer column, an int in a string
  // column, a bool in a date column, and so on. Each must keep its own variant type.
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("I"), ftInteger), Field(QStringLiteral("S"), ftString), Field(QStringLiteral("D"), ftDate)};
  p.Rows = {{QStringLiteral("12"), 7, QStringLiteral("20240101")}, {qlonglong(1) << 40, 2.5, true}, {1, QStringLiteral("x"), 1.0}};
  ExpectSameRows(Crossed(p).Rows, p.Rows);
}

// LINES is a dataset field, and its rows carry a PARTS dataset field of their own, which gives two
// levels. A detail cell may be a list of rows, an empty list, Null or Unassigned, and all four
// must come back distinct. Eof is set to false because an empty packet decodes with Eof true, so
// false must be carried.
TEST(PacketCodec, NestedDetailsTwoLevelsDeep) {
  TPacketFieldDef parts = Field(QStringLiteral("PARTS"), ftDataSet);
  parts.Children = {Field(QStringLiteral("PART"), ftString, 10), Field(QStringLiteral("N"), ftInteger)};
  TPacketFieldDef lines = Field(QStringLiteral("LINES"), ftDataSet);
  lines.Children = {Field(QStringLiteral("ITEM"), ftString, 20), Field(QStringLiteral("QTY"), ftFloat), parts};
  lines.MasterFields = {QStringLiteral("DOCNO")};
  lines.DetailFields = {QStringLiteral("HEADNO")};
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("DOCNO"), ftString, 10), lines};
  // Wraps a nested row's values as one QVariant holding a QVariantList, the form a row takes
  // inside a detail cell.
  const auto row = [](std::initializer_list<QVariant> v) { return QVariant(QVariantList(v)); };
  const QVariantList firstLines{row({QStringLiteral("BOLT"), 2.5, QVariantList{row({QStringLiteral("P1"), 1}), row({QStringLiteral("P2"), Null()})}}),
                                row({QStringLiteral("螺母"), Null(), QVariantList()}),
                                row({QStringLiteral("NUT"), 1.0, Null()})};
  p.Rows = {{QStringLiteral("D1"), firstLines}, {QStringLiteral("D2"), QVariantList()}, {QStringLiteral("D3"), Null()},
            {QStringLiteral("D4"), QVariant()}, {QStringLiteral("D5"), QVariantList{row({QString(), 0.0, QVariantList{row({QStringLiteral("Q"), 9})}})}}};
  p.Eof = false;
  const TDataPacket back = Crossed(p);
  ExpectSameFields(back.Fields, p.Fields);
  ExpectSameRows(back.Rows, p.Rows);
  EXPECT_FALSE(back.Eof);
}

// With no field definitions, the columns are encoded from their values alone. Mixed columns, such
// as a list next to text or a byte array next to Null, must still keep each cell's type. An empty
// packet decodes to no rows and Eof true.
TEST(PacketCodec, PacketsWithoutFieldsNameTheirColumnsFromTheValues) {
  TDataPacket p;
  p.Rows = {{1, QStringLiteral("a"), 2.5, Null(), QVariantList{1, 2}, QByteArray("x")},
            {2, QStringLiteral("b"), QVariant(), Null(), QStringLiteral("mixed"), QByteArray()},
            {Null(), QVariant(), 3.5, Null(), Null(), Null()}};
  const TDataPacket back = Crossed(p);
  EXPECT_TRUE(back.Fields.isEmpty());
  ExpectSameRows(back.Rows, p.Rows);
  TDataPacket empty;
  EXPECT_TRUE(Crossed(empty).Rows.isEmpty());
  EXPECT_TRUE(Crossed(empty).Eof);
}

// 5000 rows, with N Null on every multiple of 7 and OK true on every multiple of 3, so the nulls
// and booleans fall at irregular places across the columns.
TEST(PacketCodec, LargePacketsRoundTrip) {
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("CODE"), ftString, 10), Field(QStringLiteral("QTY"), ftFloat),
              Field(QStringLiteral("N"), ftInteger), Field(QStringLiteral("OK"), ftBoolean)};
  for (int i = 0; i < 5000; ++i)
    p.Rows.append({QStringLiteral("K%1").arg(i), i * 0.25, i % 7 ? QVariant(i) : Null(), i % 3 == 0});
  ExpectSameRows(Crossed(p).Rows, p.Rows);
}

// In a modify row, an Unassigned new value means unchanged and Null means set to null, so the two
// must stay apart. An insert has no old values and a delete no new ones. Both must come back
// empty, not padded.
TEST(PacketCodec, DeltaKeepsUnassignedApartFromNull) {
  TDelta d;
  TPacketFieldDef lines = Field(QStringLiteral("LINES"), ftDataSet);
  lines.Children = {Field(QStringLiteral("ITEM"), ftString, 20), Field(QStringLiteral("QTY"), ftFloat)};
  d.Fields = {Field(QStringLiteral("CODE"), ftString, 10), Field(QStringLiteral("AMOUNT"), ftBCD),
              Field(QStringLiteral("DONE"), ftBoolean), lines};
  TDeltaRow modify;
  modify.OldValues = {QStringLiteral("C1"), Null(), false, QVariant()};
  modify.NewValues = {QVariant(), 2.0, Null(), QVariant()};  // unchanged, set, set to null
  TDeltaRow insert;
  insert.Kind = ukInsert;
  insert.NewValues = {QStringLiteral("N1"), QVariant(), Null(), QVariant()};
  TDeltaRow lineInsert;
  lineInsert.Kind = ukInsert;
  lineInsert.NewValues = {QStringLiteral("PIN"), 3.0};
  TDeltaRow lineModify;
  lineModify.OldValues = {QStringLiteral("PIN"), Null()};
  lineModify.NewValues = {QVariant(), Null()};
  // Details pairs the index of the dataset field, 3 for LINES, with the changes made to its rows,
  // here a nested insert and a nested modify.
  insert.Details = {{3, {lineInsert, lineModify}}};
  TDeltaRow remove;
  remove.Kind = ukDelete;
  remove.OldValues = {QStringLiteral("C2"), 1.5, true, QVariant()};
  d.Rows = {modify, insert, remove};

  const TDelta back = Crossed(d);
  ExpectSameFields(back.Fields, d.Fields);
  ASSERT_EQ(back.Rows.size(), 3);
  for (qsizetype r = 0; r < 3; ++r) {
    EXPECT_EQ(back.Rows[r].Kind, d.Rows[r].Kind);
    ExpectSameRows({back.Rows[r].OldValues}, {d.Rows[r].OldValues});
    ExpectSameRows({back.Rows[r].NewValues}, {d.Rows[r].NewValues});
  }
  EXPECT_TRUE(VarIsEmpty(back.Rows[0].NewValues[0]));
  EXPECT_TRUE(VarIsNull(back.Rows[0].NewValues[2]));
  EXPECT_TRUE(VarIsNull(back.Rows[0].OldValues[1]));
  EXPECT_TRUE(back.Rows[1].OldValues.isEmpty());
  EXPECT_TRUE(back.Rows[2].NewValues.isEmpty());
  ASSERT_EQ(back.Rows[1].Details.size(), 1);
  EXPECT_EQ(back.Rows[1].Details[0].first, 3);
  ASSERT_EQ(back.Rows[1].Details[0].second.size(), 2);
  EXPECT_TRUE(VarIsEmpty(back.Rows[1].Details[0].second[1].NewValues[0]));
  EXPECT_TRUE(VarIsNull(back.Rows[1].Details[0].second[1].NewValues[1]));
  EXPECT_TRUE(VarIsNull(back.Rows[1].Details[0].second[1].OldValues[1]));
}

// Each packet breaks one rule the encoder checks: a row shorter than the fields, rows of unequal
// length with no fields, a non-row value in a dataset cell, a list in a plain cell, and a dispatch
// object. EncodePacket must throw EDatabaseError with the given words.
TEST(PacketCodec, WhatCannotBeSentIsRefusedWhenWritten) {
  TDataPacket narrow;
  narrow.Fields = {Field(QStringLiteral("A"), ftInteger), Field(QStringLiteral("B"), ftInteger)};
  narrow.Rows = {{1}};
  TDataPacket uneven;
  uneven.Rows = {{1, 2}, {1}};
  TDataPacket notRows;
  TPacketFieldDef d = Field(QStringLiteral("D"), ftDataSet);
  d.Children = {Field(QStringLiteral("X"), ftInteger)};
  notRows.Fields = {d};
  notRows.Rows = {{QStringLiteral("x")}};
  TDataPacket arrayInCell;
  arrayInCell.Fields = {Field(QStringLiteral("A"), ftInteger)};
  arrayInCell.Rows = {{QVariantList{1}}};
  TDataPacket object;
  object.Fields = {Field(QStringLiteral("A"), ftInteger)};
  object.Rows = {{VarFromDispatch(TDispatchRef(new TDispatchObject))}};
  const struct {
    const char* Name;
    TDataPacket Packet;
    const char* Words;
  } cases[] = {{"row too narrow", narrow, "1 values for 2 fields"},
               {"uneven rows", uneven, "first row has 2"},
               {"nested cell not rows", notRows, "not rows"},
               {"array in a plain cell", arrayInCell, "single value"},
               {"object reference", object, "cannot be sent"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      EncodePacket(c.Packet);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Words))) << e.what();
    }
  }
}

// --- malformed bytes -------------------------------------------------------------------

namespace {

// Bytes written by hand.
class TBytes {
public:
  // Builds packet bytes by hand; every method appends and returns *this, so the calls chain.
  TBytes& U8(int b) {
    bytes_.append(char(b));
    return *this;
  }
  // Writes seven bits at a time, low group first, with the high bit set on every byte except the
  // last. For example, 300 has low bits 0x2C and becomes 0xAC, and 300 >> 7 is 2, so the bytes are
  // 0xAC 0x02.
  TBytes& Varint(quint64 n) {
    while (n >= 0x80) {
      bytes_.append(char(quint8(n) | 0x80));
      n >>= 7;
    }
    bytes_.append(char(n));
    return *this;
  }
  // The length goes first as a varint, followed by the raw UTF-8 bytes with no terminator.
  TBytes& Text(const QByteArray& utf8) { return Varint(quint64(utf8.size())).Raw(utf8); }
  TBytes& Raw(const QByteArray& b) {
    bytes_.append(b);
    return *this;
  }
  // Writes four bytes in little-endian order.
  TBytes& Int32(qint32 n) {
    char b[4];
    qToLittleEndian(n, b);
    return Raw(QByteArray(b, 4));
  }
  // A plain field: name, type, size, precision, attributes.
  TBytes& PlainField(const QByteArray& name, int type) { return Text(name).U8(type).Varint(0).Varint(0).U8(0); }
  // The conversion lets a chain be passed wherever a QByteArray is expected, as in Raw and B.
  operator QByteArray() const { return bytes_; }

private:
  QByteArray bytes_;
};

// The magic, version 1, the kind byte 1 that marks a data packet (2 marks a change batch), and
// then a flags byte, 3 unless given.
TBytes PacketHead(int flags = 3) { return TBytes().Raw("VPK").U8(1).U8(1).U8(flags); }
// Ends after the kind byte, since a change batch has no packet flags.
TBytes DeltaHead() { return TBytes().Raw("VPK").U8(1).U8(2); }
// A packet of one integer field A, up to its block.
TBytes OneIntPacket() { return PacketHead().Varint(1).PlainField("A", ftInteger); }

// Each level writes one dataset field N with zero size, zero precision and no attributes, then the
// next level's field list as its children, then a zero varint. Depth 0 is the integer field X
// alone, so DeepFields(40) nests 40 dataset levels.
QByteArray DeepFields(int depth) {
  TBytes b;
  b.Varint(1);
  if (depth == 0) return b.PlainField("X", ftInteger);
  b.Text("N").U8(ftDataSet).Varint(0).Varint(0).U8(0).Raw(DeepFields(depth - 1)).Varint(0);
  return b;
}

using test::ExpectRefused;

// Wraps bytes in a QVariant holding a QByteArray, the form PacketFromVariant reads.
QVariant B(const QByteArray& b) { return QVariant(b); }

}  // namespace

TEST(PacketCodec, MalformedPacketBytesAreRefused) {
  // The cases follow the decoding order: header, field definitions, then column blocks with their
  // presence bits, values and trailing bytes. Counts such as a million fields or 2^30 rows must be
  // measured against the bytes left, so they end in a message and not in a huge reservation.
  const test::TRefusal cases[] = {
      {"not bytes", QStringLiteral("packet"), "expected its byte form"},
      {"the old array form", QVariantList{QVariantList(), QVariantList(), true}, "expected its byte form"},
      {"nothing", B(QByteArray()), "not the byte form"},
      {"another magic", B(TBytes().Raw("XPK").U8(1).U8(1).U8(3)), "not the byte form"},
      {"a later version", B(TBytes().Raw("VPK").U8(2).U8(1).U8(3)), "version 2"},
      {"a change batch", B(TBytes().Raw("VPK").U8(1).U8(2).U8(3)), "a change batch where a data packet belongs"},
      {"cut after the header", B(TBytes().Raw("VPK").U8(1).U8(1)), "bytes needed"},
      {"unknown packet flags", B(PacketHead(8)), "unknown flags"},
      {"more fields than bytes", B(PacketHead().Varint(1000000)), "more than the bytes left"},
      {"a number past 64 bits", B(PacketHead().Raw(QByteArray(11, '\xff'))), "longer than 64 bits"},
      {"field without a name", B(PacketHead().Varint(1).PlainField("", ftInteger).Varint(1).Varint(0)), "no name"},
      {"name not UTF-8", B(PacketHead().Varint(1).PlainField("\xc3\x28", ftInteger)), "not UTF-8"},
      {"unknown field type", B(PacketHead().Varint(1).PlainField("A", 99)), "outside"},
      {"unknown attributes", B(PacketHead().Varint(1).Text("A").U8(ftInteger).Varint(0).Varint(0).U8(64)), "unknown attributes"},
      {"duplicate names", B(PacketHead().Varint(2).PlainField("A", 1).PlainField("a", 1)), "occurs twice"},
      {"nesting too deep", B(PacketHead().Raw(DeepFields(40))), "too deep"},
      {"more columns than fields", B(OneIntPacket().Varint(2).Varint(0).Int32(0)), "2 columns for 1 fields"},
      {"more rows than the bytes hold", B(OneIntPacket().Varint(1).Varint(1u << 30)), "more than the bytes left"},
      {"rows without values", B(PacketHead(1).Varint(0).Varint(3)), "rows without values"},
      // 2^27 null cells would fit the bytes at a bit each, and need 4 GB.
      {"more values than a packet may hold",
       B(OneIntPacket().Varint(1).Varint(quint64(1) << 27).U8(1).U8(1).Raw(QByteArray((1 << 24) + 16, '\xff'))),
       "more values than a packet may hold"},
      {"unknown column kind", B(OneIntPacket().Varint(1).Varint(1).U8(9).U8(0).Int32(1)), "unknown column kind"},
      {"kind not of the field's type", B(OneIntPacket().Varint(1).Varint(1).U8(5).U8(0).Varint(1).Varint(1).Raw("x")),
       "a column of kind 5 for a field of type 3"},
      {"nested rows without fields", B(PacketHead(1).Varint(1).Varint(1).U8(7).U8(0).Varint(0)), "without field definitions"},
      {"unknown presence flags", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(8)), "unknown presence"},
      {"null and unassigned at once", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(3).U8(1).U8(1)), "marked twice"},
      {"bits past the last row", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(1).U8(3)), "past the last value"},
      {"values cut short", B(OneIntPacket().Varint(1).Varint(2).U8(1).U8(0).Int32(1)), "bytes needed"},
      {"variants with plain values", B(PacketHead(1).Varint(1).Varint(1).U8(0).U8(0)), "a column of variants"},
      {"text lengths beyond the run", B(PacketHead().Varint(1).PlainField("S", ftString).Varint(1).Varint(1).U8(5).U8(0)
                                             .Varint(2).Varint(3).Raw("ab")), "longer than their run"},
      {"text lengths short of the run", B(PacketHead().Varint(1).PlainField("S", ftString).Varint(1).Varint(1).U8(5).U8(0)
                                               .Varint(3).Varint(2).Raw("abc")), "in a run of 3"},
      {"text not UTF-8", B(PacketHead().Varint(1).PlainField("S", ftString).Varint(1).Varint(1).U8(5).U8(0).Varint(2)
                               .Varint(2).Raw("\xc3\x28")), "not UTF-8"},
      {"a value begins inside a character", B(PacketHead().Varint(1).PlainField("S", ftString).Varint(1).Varint(2).U8(5)
                                                  .U8(0).Varint(3).Varint(1).Varint(2).Raw("\xe6\xb1\x89")), "not UTF-8"},
      {"other value not CBOR", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(4).U8(1).Varint(1).Raw("\xff")), "Malformed"},
      {"other value a map", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(4).U8(1).Varint(3).Raw("\xa1\x01\x02")), "Malformed"},
      {"other value an array", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(4).U8(1).Varint(2).Raw("\x81\x01")),
       "single value"},
      {"stray bytes among the others", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(4).U8(1).Varint(2).Raw("\x01\x01")),
       "stray bytes"},
      {"stray bytes after the end", B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(0).Int32(7).U8(0)), "stray bytes after the end"},
  };
  // Each case goes through test::ExpectRefused, with PacketFromVariant as the call that must
  // refuse it.
  for (const test::TRefusal& c : cases) ExpectRefused(c, [](const QVariant& v) { PacketFromVariant(v); });
  // The builder makes sound packets when asked to.
  const TDataPacket sound = PacketFromVariant(B(OneIntPacket().Varint(1).Varint(1).U8(1).U8(0).Int32(7)));
  ASSERT_EQ(sound.Rows.size(), 1);
  EXPECT_TRUE(VarSame(sound.Rows[0][0], 7));
}

TEST(PacketCodec, MalformedDeltaBytesAreRefused) {
  // One integer field; row blocks of one column.
  const auto oneInt = [] { return DeltaHead().Varint(1).PlainField("A", ftInteger); };
  // A row block: column count 1, the row count, the same two bytes the sound packet writes before
  // its integers, then one little-endian int per row.
  const auto block = [](int rows) {
    TBytes b;
    b.Varint(1).Varint(rows).U8(1).U8(0);
    for (int i = 0; i < rows; ++i) b.Int32(i);
    return QByteArray(b);
  };
  // Two fields: A, and a dataset field D with the single child X, written as DeepFields writes a
  // level.
  TBytes withDataSet = DeltaHead().Varint(2).PlainField("A", ftInteger).Text("D").U8(ftDataSet).Varint(0).Varint(0).U8(0);
  withDataSet.Varint(1).PlainField("X", ftInteger).Varint(0);
  // An old block and a new block, each with two columns: n integers for A, then D's nested column,
  // which holds an empty block.
  const auto twoBlocks = [](int olds, int news) {
    TBytes b;
    for (int n : {olds, news}) {
      b.Varint(2).Varint(n).U8(1).U8(0);
      for (int i = 0; i < n; ++i) b.Int32(i);
      b.U8(7).U8(n ? 2 : 0);
      if (n) b.U8(1);
      b.Varint(1).Varint(0).U8(1).U8(0);  // the nested block, empty
    }
    return QByteArray(b);
  };
  // Each change is written as its kind and a flags byte, then its value blocks and its
  // nested-change count. The messages show that a modify needs old values, an insert needs new
  // ones, and nested changes must point at a dataset field that exists.
  const test::TRefusal cases[] = {
      {"a packet", B(PacketHead()), "a data packet where a change batch belongs"},
      {"no fields", B(DeltaHead().Varint(0).Varint(0)), "defines no fields"},
      {"unknown kind", B(oneInt().Varint(1).U8(7).U8(3).Raw(block(1)).Raw(block(1)).Varint(0)), "outside"},
      {"unknown flags", B(oneInt().Varint(1).U8(0).U8(7)), "unknown flags"},
      {"update without old values", B(oneInt().Varint(1).U8(ukModify).U8(2)), "old values: 0 values for 1 fields"},
      {"insert without new values", B(oneInt().Varint(1).U8(ukInsert).U8(0)), "new values: 0 values for 1 fields"},
      {"delete without old values", B(oneInt().Varint(1).U8(ukDelete).U8(0)), "0 values for 1 fields"},
      {"fewer value rows than changes", B(oneInt().Varint(1).U8(ukDelete).U8(1).Raw(block(0)).Raw(block(0)).Varint(0)),
       "old and"},
      {"more rows than the bytes hold", B(oneInt().Varint(1000)), "more than the bytes left"},
      {"nested change of an unknown field",
       B(TBytes(withDataSet).Varint(1).U8(ukModify).U8(3).Raw(twoBlocks(1, 1)).Varint(1).Varint(5).Varint(0)), "outside"},
      {"nested change of a plain field",
       B(TBytes(withDataSet).Varint(1).U8(ukModify).U8(3).Raw(twoBlocks(1, 1)).Varint(1).Varint(0).Varint(0)),
       "not a dataset field"},
      {"stray bytes", B(oneInt().Varint(0).Raw(block(0)).Raw(block(0)).U8(1)), "stray bytes after the end"},
  };
  for (const test::TRefusal& c : cases) ExpectRefused(c, [](const QVariant& v) { DeltaFromVariant(v); });
  // A sound modify with both blocks and no nested changes decodes. D's new value, from the empty
  // nested block, comes back Unassigned.
  const TDelta sound = DeltaFromVariant(B(TBytes(withDataSet).Varint(1).U8(ukModify).U8(3).Raw(twoBlocks(1, 1)).Varint(0)));
  ASSERT_EQ(sound.Rows.size(), 1);
  EXPECT_TRUE(VarIsEmpty(sound.Rows[0].NewValues[1]));
}

// Every prefix of a sound packet is refused, and so is every byte changed at
// random: with EDatabaseError alone, whatever the bytes.
TEST(PacketCodec, TruncatedAndCorruptedBytesNeverCrash) {
  // A LINES field is added with one detail row in odd rows and Null in even ones. The text "other"
  // is put in column 3, the ftWord field, of the Unassigned row. Together these make the encoded
  // bytes contain nested rows and a value off its stored form.
  TDataPacket p = EveryTypePacket();
  TPacketFieldDef lines = Field(QStringLiteral("LINES"), ftDataSet);
  lines.Children = {Field(QStringLiteral("ITEM"), ftString, 20), Field(QStringLiteral("QTY"), ftFloat)};
  p.Fields.append(lines);
  for (qsizetype r = 0; r < p.Rows.size(); ++r)
    p.Rows[r].append(r % 2 ? QVariant(QVariantList{QVariant(QVariantList{QStringLiteral("I"), 1.5})}) : Null());
  p.Rows[2][3] = QStringLiteral("other");
  const QByteArray bytes = EncodePacket(p);
  // Every prefix, from empty to one byte short, must throw EDatabaseError. Any other exception, or
  // none, fails the check.
  for (qsizetype n = 0; n < bytes.size(); ++n) {
    EXPECT_THROW(DecodePacket(bytes.left(n)), EDatabaseError) << "cut after " << n << " of " << bytes.size();
  }
  // The fixed seed makes every run spoil the same bytes, so a failing case can be run again.
  QRandomGenerator random(20260412);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    QByteArray spoiled = bytes;
    // Between one and three random positions each get a random byte. A position may be picked
    // twice.
    for (int k = 1 + int(random.bounded(3)); k > 0; --k)
      spoiled[qsizetype(random.bounded(int(spoiled.size())))] = char(random.bounded(256));
    try {
      DecodePacket(spoiled);
      ++accepted;  // a changed value in a sound place is still a packet
    } catch (const EDatabaseError&) {
    }
  }
  // Some spoiled packets are expected to decode, but not all. Any exception other than
  // EDatabaseError escapes the empty catch and fails the test.
  EXPECT_LT(accepted, 20000);
}

// A refusal says where in the packet the fault lies: the field, the column
// and the part of the definitions, not only what is wrong there.
TEST(PacketCodec, MalformedPacketMessagesNameThePlace) {
  const QByteArray badText = "\xc3\x28";
  // The place is given as an index (field 1, counting from zero) while the name cannot be read,
  // and as the name in parentheses once it can. Nested definitions add their own part, and column
  // faults name the field, or the column number when there are no definitions.
  const test::TRefusal cases[] = {
      {"name of the second field", B(PacketHead().Varint(2).PlainField("A", ftInteger).PlainField(badText, ftInteger)),
       "Malformed data packet, field definitions, field 1, name: text that is not UTF-8"},
      {"type of a named field", B(PacketHead().Varint(2).PlainField("A", ftInteger).PlainField("B", 99)),
       "Malformed data packet, field definitions (B): data type 99"},
      {"size of a named field", B(PacketHead().Varint(1).Text("C").U8(ftString).Raw(QByteArray(11, '\xff'))),
       "Malformed data packet, field definitions (C), size: a number longer than 64 bits"},
      {"nested field", B(PacketHead().Varint(1).Text("N").U8(ftDataSet).Varint(0).Varint(0).U8(0).Varint(1)
                             .PlainField("X", 99)),
       "Malformed data packet, field definitions (N), nested fields (X): data type 99"},
      {"text of a column", B(PacketHead().Varint(2).PlainField("A", ftInteger).PlainField("S", ftString).Varint(2)
                                 .Varint(1).U8(1).U8(0).Int32(1).U8(5).U8(0).Varint(2).Varint(2).Raw(badText)),
       "Malformed data packet, field S: text that is not UTF-8"},
      {"column without definitions", B(PacketHead(1).Varint(1).Varint(1).U8(9).U8(0)),
       "Malformed data packet, column 0: unknown column kind 9"},
  };
  for (const test::TRefusal& c : cases) ExpectRefused(c, [](const QVariant& v) { PacketFromVariant(v); });
}
