// Packets, change batches and reconcile errors keep their content through
// their variant form and the wire encoding, and malformed input of every
// shape is refused with EDatabaseError instead of crashing. (The byte form of
// packets and batches, byte by byte: PacketCodecTest.)
#include "platform/db/DataPacket.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/VariantCbor.h"
#include "platform/variant/Variants.h"

#include <functional>
#include <gtest/gtest.h>

#include "util/PacketTestUtil.h"
#include <limits>

using namespace vantor;

namespace {

// Converts the variant to a CBOR value, then to bytes and back. Each round trip therefore covers
// both the variant form and the wire encoding.
QVariant ThroughWire(const QVariant& v) {
  return CborToVariant(QCborValue::fromCbor(VariantToCbor(v).toCbor()));
}

using test::ExpectSameFields;
using test::Field;

// One field of each sort: a required key string, a read-only BCD with precision 12 and size 2, a
// blob, and a dataset field with two children. The rows below give one value per field in this
// order.
QList<TPacketFieldDef> SampleFields() {
  TPacketFieldDef code = Field(QStringLiteral("CODE"), ftString, 10);
  code.Required = true;
  code.InKey = true;
  TPacketFieldDef amount = Field(QStringLiteral("AMOUNT"), ftBCD, 2);
  amount.Precision = 12;
  amount.ReadOnly = true;
  TPacketFieldDef lines = Field(QStringLiteral("LINES"), ftDataSet);
  lines.Children = {Field(QStringLiteral("ITEM"), ftString, 20), Field(QStringLiteral("QTY"), ftFloat)};
  return {code, amount, Field(QStringLiteral("PHOTO"), ftBlob), lines};
}

// Field definitions in variant form, for building bad input by hand.
QVariant F(const QString& name, int type, QVariant children = QVariantList()) {
  // The six-slot array form: name, type, three integers and the children. The refusal cases below
  // show that the third slot is read as a size.
  return QVariantList{name, type, 0, 0, 0, children};
}
const QVariant kOneInt = QVariantList{F(QStringLiteral("A"), ftInteger)};
const QVariant kTwoInts = QVariantList{F(QStringLiteral("A"), ftInteger), F(QStringLiteral("B"), ftInteger)};
const QVariant kWithDataSet =
    QVariantList{F(QStringLiteral("A"), ftInteger), F(QStringLiteral("D"), ftDataSet, QVariantList{F(QStringLiteral("X"), ftInteger)})};

// Wraps a field list holding X in depth dataset fields named N, one per loop pass. Depth 40 is
// used below to exceed the nesting limit the reader enforces.
QVariant DeeplyNestedFields(int depth) {
  QVariant fields = QVariantList{F(QStringLiteral("X"), ftInteger)};
  for (int i = 0; i < depth; ++i) fields = QVariantList{F(QStringLiteral("N"), ftDataSet, fields)};
  return fields;
}

using test::ExpectRefused;

}  // namespace

TEST(DataPacket, PacketKeepsFieldsRowsAndEofThroughTheWire) {
  TDataPacket p;
  p.Fields = SampleFields();
  const QVariantList nested{QVariant(QVariantList{QStringLiteral("BOLT"), 2.5}),
                            QVariant(QVariantList{QStringLiteral("螺母"), Null()})};
  // The rows cover bytes including a zero, non-Latin text, Null values, an empty nested list and
  // an Unassigned QVariant. The test checks that these survive as they are.
  p.Rows = {QVariantList{QStringLiteral("C1"), 12.25, QByteArray("\x00\xff", 2), nested},
            QVariantList{QStringLiteral("供应商"), Null(), Null(), QVariantList()},
            QVariantList{QStringLiteral("C3"), QVariant(), Null(), Null()}};
  // Set to false so that the round trip is shown to carry it rather than fall back to true, as the
  // packet in the next test does.
  p.Eof = false;
  const TDataPacket back = PacketFromVariant(ThroughWire(PacketToVariant(p)));
  ExpectSameFields(back.Fields, p.Fields);
  ASSERT_EQ(back.Rows.size(), p.Rows.size());
  for (qsizetype r = 0; r < p.Rows.size(); ++r)
    EXPECT_TRUE(VarSame(back.Rows[r], p.Rows[r])) << "row " << r;
  EXPECT_FALSE(back.Eof);
  // Null and Unassigned stay apart.
  EXPECT_TRUE(VarIsEmpty(back.Rows[2][1]));
  EXPECT_TRUE(VarIsNull(back.Rows[2][2]));
}

TEST(DataPacket, PacketWithoutMetadataNeedsOnlyRowsOfOneWidth) {
  TDataPacket p;
  p.Rows = {QVariantList{1, 2}, QVariantList{3, 4}};
  // Only the variant form is exercised here: rows without any field definitions come back with Eof
  // true.
  const TDataPacket back = PacketFromVariant(PacketToVariant(p));
  EXPECT_TRUE(back.Fields.isEmpty());
  EXPECT_EQ(back.Rows.size(), 2);
  EXPECT_TRUE(back.Eof);
}

TEST(DataPacket, DeltaKeepsKindsValuesAndNestedChanges) {
  TDelta d;
  d.Fields = SampleFields();
  TDeltaRow insert;
  insert.Kind = ukInsert;
  insert.NewValues = {QStringLiteral("N1"), QVariant(), Null(), QVariant()};
  TDeltaRow lineInsert;
  lineInsert.Kind = ukInsert;
  lineInsert.NewValues = {QStringLiteral("PIN"), 3.0};
  // The pair is (column 3, the changes to that row's LINES), matching the position of LINES in
  // SampleFields.
  insert.Details = {{3, {lineInsert}}};
  TDeltaRow modify;
  modify.OldValues = {QStringLiteral("C1"), 1.0, Null(), QVariant()};
  // NewValues holds Unassigned except for AMOUNT. The round trip must keep Unassigned apart from
  // Null in both value lists.
  modify.NewValues = {QVariant(), 2.0, QVariant(), QVariant()};
  TDeltaRow remove;
  remove.Kind = ukDelete;
  remove.OldValues = {QStringLiteral("C2"), Null(), Null(), QVariant()};
  d.Rows = {insert, modify, remove};

  const TDelta back = DeltaFromVariant(ThroughWire(DeltaToVariant(d)));
  ExpectSameFields(back.Fields, d.Fields);
  ASSERT_EQ(back.Rows.size(), 3);
  for (qsizetype r = 0; r < 3; ++r) {
    EXPECT_EQ(back.Rows[r].Kind, d.Rows[r].Kind);
    EXPECT_TRUE(VarSame(back.Rows[r].OldValues, d.Rows[r].OldValues)) << "row " << r;
    EXPECT_TRUE(VarSame(back.Rows[r].NewValues, d.Rows[r].NewValues)) << "row " << r;
  }
  ASSERT_EQ(back.Rows[0].Details.size(), 1);
  EXPECT_EQ(back.Rows[0].Details[0].first, 3);
  ASSERT_EQ(back.Rows[0].Details[0].second.size(), 1);
  EXPECT_TRUE(VarSame(back.Rows[0].Details[0].second[0].NewValues, lineInsert.NewValues));
  EXPECT_TRUE(back.Rows[1].Details.isEmpty());
}

TEST(DataPacket, ReconcileErrorsKeepEveryPart) {
  TReconcileError e;
  e.RowIndex = 4;
  e.Kind = ukDelete;
  e.Message = QStringLiteral("Record not found or changed by another user");
  e.Context = QStringLiteral("Delete from DOCS, key DOCNO=D004");
  e.ErrorCode = -1;
  e.CurValues = {QStringLiteral("D004"), Null(), 7};
  const QList<TReconcileError> back = ReconcileErrorsFromVariant(ThroughWire(ReconcileErrorsToVariant({e})));
  ASSERT_EQ(back.size(), 1);
  EXPECT_EQ(back[0].RowIndex, 4);
  EXPECT_EQ(back[0].Kind, ukDelete);
  EXPECT_EQ(back[0].Message, e.Message);
  EXPECT_EQ(back[0].Context, e.Context);
  EXPECT_EQ(back[0].ErrorCode, -1);
  EXPECT_TRUE(VarSame(back[0].CurValues, e.CurValues));
  // An unassigned variant reads as no errors, not as a refusal.
  EXPECT_TRUE(ReconcileErrorsFromVariant(QVariant()).isEmpty());
}

// Field definitions keep their array form (packets and batches carry them in
// their byte form, whose malformed cases are in PacketCodecTest).
TEST(DataPacket, MalformedFieldDefinitionsAreRefused) {
  // Far beyond any integer, so a size of 1e300 is refused as not an integer rather than being
  // truncated.
  const double huge = 1e300;
  // Each case pairs a bad input with the text its refusal is expected to mention.
  const test::TRefusal cases[] = {
      {"not an array", QStringLiteral("x"), "expected an array"},
      {"field too short", QVariantList{QVariantList{QStringLiteral("A"), 1}}, "at least 6"},
      {"field without name", QVariantList{F(QString(), ftInteger)}, "no name"},
      {"field name not text", QVariantList{QVariantList{42, 1, 0, 0, 0, QVariantList()}}, "expected a text"},
      {"type out of range", QVariantList{F(QStringLiteral("A"), 99)}, "outside"},
      {"type as text", QVariantList{QVariantList{QStringLiteral("A"), QStringLiteral("1"), 0, 0, 0, QVariantList()}}, "expected an integer"},
      {"type not integral", QVariantList{QVariantList{QStringLiteral("A"), 1.5, 0, 0, 0, QVariantList()}}, "expected an integer"},
      {"huge size", QVariantList{QVariantList{QStringLiteral("A"), 1, huge, 0, 0, QVariantList()}}, "expected an integer"},
      {"negative size", QVariantList{QVariantList{QStringLiteral("A"), 1, -1, 0, 0, QVariantList()}}, "outside"},
      {"duplicate names", QVariantList{F(QStringLiteral("A"), 1), F(QStringLiteral("a"), 1)}, "occurs twice"},
      {"children on a plain field", QVariantList{F(QStringLiteral("A"), 1, QVariantList{F(QStringLiteral("X"), 1)})}, "only a dataset field"},
      {"nesting too deep", DeeplyNestedFields(40), "too deep"},
  };
  for (const test::TRefusal& c : cases) ExpectRefused(c, [](const QVariant& v) { FieldDefsFromVariant(v); });
}

// Nothing stored keeps the arrays earlier versions sent: they are refused.
TEST(DataPacket, TheArrayFormOfPacketsAndBatchesIsRefused) {
  // Packet readers accept only the byte form; an array, text or an unassigned variant is refused
  // with the same message.
  const test::TRefusal packets[] = {
      {"packet array", QVariantList{kOneInt, QVariantList{QVariant(QVariantList{1})}, true}, "expected its byte form"},
      {"text", QStringLiteral("packet"), "expected its byte form"},
      {"nothing", QVariant(), "expected its byte form"},
  };
  for (const test::TRefusal& c : packets) ExpectRefused(c, [](const QVariant& v) { PacketFromVariant(v); });
  const test::TRefusal deltas[] = {
      {"delta array", QVariantList{kTwoInts, QVariantList()}, "expected its byte form"},
      {"delta array with a dataset", QVariantList{kWithDataSet, QVariantList()}, "expected its byte form"},
      {"number", 17, "expected its byte form"},
  };
  for (const test::TRefusal& c : deltas) ExpectRefused(c, [](const QVariant& v) { DeltaFromVariant(v); });
}

// Values a row kind does not use travel as empty lists: an insert has no old values, and a delete
// has neither new values nor details.
TEST(DataPacket, DeltaValuesAKindDoesNotUseMayBeLeftOut) {
  TDelta d;
  d.Fields = FieldDefsFromVariant(kOneInt);
  TDeltaRow insert;
  insert.Kind = ukInsert;
  insert.NewValues = {QStringLiteral("K")};
  TDeltaRow remove;
  remove.Kind = ukDelete;
  remove.OldValues = {QStringLiteral("K")};
  d.Rows = {insert, remove};
  const TDelta back = DeltaFromVariant(ThroughWire(DeltaToVariant(d)));
  ASSERT_EQ(back.Rows.size(), 2);
  EXPECT_TRUE(back.Rows[0].OldValues.isEmpty());
  EXPECT_TRUE(back.Rows[1].NewValues.isEmpty());
  EXPECT_TRUE(back.Rows[1].Details.isEmpty());
  EXPECT_TRUE(VarSame(back.Rows[0].NewValues, insert.NewValues));
}

TEST(DataPacket, MalformedReconcileErrorsAreRefused) {
  // RowIndex may be -1 but nothing lower, as the -5 case shows.
  const test::TRefusal cases[] = {
      {"not an array", QStringLiteral("e"), "expected an array"},
      {"error too short", QVariantList{QVariant(QVariantList{0, 0, QStringLiteral("m")})}, "at least 6"},
      {"row index below -1", QVariantList{QVariant(QVariantList{-5, 0, QString(), QString(), 0, QVariant()})}, "outside"},
      {"message not text", QVariantList{QVariant(QVariantList{0, 0, 12, QString(), 0, QVariant()})}, "expected a text"},
      {"current values not an array", QVariantList{QVariant(QVariantList{0, 0, QString(), QString(), 0, 3})}, "expected an array"},
  };
  for (const test::TRefusal& c : cases) ExpectRefused(c, [](const QVariant& v) { ReconcileErrorsFromVariant(v); });
}

// A nested dataset's definition names the fields that tie its rows to the
// master row; an older definition without them still reads.
TEST(DataPacket, FieldDefinitionsKeepTheDetailLink) {
  TPacketFieldDef lines = Field(QStringLiteral("LINES"), ftDataSet);
  lines.Children = {Field(QStringLiteral("HEADNO"), ftString, 10), Field(QStringLiteral("ITEM"), ftString, 20)};
  lines.MasterFields = {QStringLiteral("DOCNO")};
  lines.DetailFields = {QStringLiteral("HEADNO")};
  const QList<TPacketFieldDef> back =
      FieldDefsFromVariant(ThroughWire(FieldDefsToVariant({Field(QStringLiteral("DOCNO"), ftString, 10), lines})));
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back[1].MasterFields, QStringList{"DOCNO"});
  EXPECT_EQ(back[1].DetailFields, QStringList{"HEADNO"});
  EXPECT_TRUE(back[0].MasterFields.isEmpty());
  // A dataset field in the six-slot form, with no link slots, reads with both link lists empty.
  const QList<TPacketFieldDef> old = FieldDefsFromVariant(QVariantList{F(QStringLiteral("D"), ftDataSet, kOneInt)});
  ASSERT_EQ(old.size(), 1);
  EXPECT_TRUE(old[0].MasterFields.isEmpty() && old[0].DetailFields.isEmpty());
}

TEST(DataPacket, MalformedDetailLinksAreRefused) {
  // Builds an eight-slot field: the six usual slots plus the master and detail link arrays.
  // Children are given only to a dataset field, so that each case fails on the link alone.
  auto field = [](int type, const QVariant& master, const QVariant& detail) {
    const QVariant children = type == ftDataSet ? kOneInt : QVariant(QVariantList());
    return QVariantList{QVariant(QVariantList{QStringLiteral("D"), type, 0, 0, 0, children, master, detail})};
  };
  const QVariantList a{QStringLiteral("A")};
  // The cases cover a link on a non-dataset field, lists of unequal length, a non-text name and a
  // non-array list.
  const test::TRefusal cases[] = {
      {"link on a plain field", field(ftInteger, a, a), "only a dataset field may have link fields"},
      {"unpaired", field(ftDataSet, a, QVariantList()), "1 master fields for 0 detail fields"},
      {"name not text", field(ftDataSet, QVariantList{7}, a), "expected a text"},
      {"names not an array", field(ftDataSet, QStringLiteral("A"), a), "expected an array"},
  };
  for (const test::TRefusal& c : cases) ExpectRefused(c, [](const QVariant& v) { FieldDefsFromVariant(v); });
}
