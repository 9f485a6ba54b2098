// Data packets and change batches in their byte form cross a real socket to
// nexsrvd and back unchanged: one byte string each way, every field type,
// Null apart from Unassigned, nested details; and a large one as well.
#include <gtest/gtest.h>

#include "util/PacketTestUtil.h"

#include "RemoteTestSupport.h"
#include "platform/db/DataPacket.h"
#include "platform/db/PacketCodec.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"

using namespace vantor;

namespace {

// Each test starts with conn_ already open to the shared nexsrvd. Each value goes out and comes
// back through that one socket.
class PacketTransport : public test::TSharedServerTest {
protected:
  // The base SetUp runs first, because the port is read from server_ on the line after the
  // address.
  void SetUp() override {
    TSharedServerTest::SetUp();
    conn_.SetAddress(QStringLiteral("127.0.0.1"));
    conn_.SetPort(server_->Port());
    conn_.SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    conn_.Open();
  }

  // Through the server's Echo: the value goes to nexsrvd and comes back.
  QVariant Echo(const QVariant& v) {
    // Echo answers its arguments as a list. value(0) takes the first one, or an invalid QVariant
    // if the list came back empty.
    const QVariant back = DispCall(conn_.AppServer(), QStringLiteral("Echo"), {v});
    return back.toList().value(0);
  }

  TSocketConnection conn_;
};

using test::Field;

// Compares two row sets cell by cell. VarSame checks the value and typeId checks the exact type,
// so a cell that came back as a different type fails even when the value is equal. An ASSERT here
// returns only from this helper, not from the calling test.
void ExpectSameRows(const QList<QVariantList>& a, const QList<QVariantList>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype r = 0; r < a.size(); ++r) {
    ASSERT_EQ(a[r].size(), b[r].size());
    for (qsizetype c = 0; c < a[r].size(); ++c) {
      EXPECT_TRUE(VarSame(a[r][c], b[r][c])) << "row " << r << ", column " << c;
      EXPECT_EQ(a[r][c].typeId(), b[r][c].typeId()) << "row " << r << ", column " << c;
    }
  }
}

}  // namespace

TEST_F(PacketTransport, APacketCrossesTheSocketUnchanged) {
  TPacketFieldDef lines = Field(QStringLiteral("LINES"), ftDataSet);
  lines.Children = {Field(QStringLiteral("ITEM"), ftWideString, 20), Field(QStringLiteral("QTY"), ftBCD)};
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("CODE"), ftString, 10), Field(QStringLiteral("N"), ftInteger),
              Field(QStringLiteral("BIG"), ftLargeint), Field(QStringLiteral("AMOUNT"), ftCurrency),
              Field(QStringLiteral("DAY"), ftDate), Field(QStringLiteral("OK"), ftBoolean),
              Field(QStringLiteral("PHOTO"), ftBlob), lines};
  // These are the child rows of the LINES dataset field, one list of ITEM and QTY per row. The
  // second child row holds an empty string and a Null.
  const QVariantList nested{QVariant(QVariantList{QStringLiteral("螺母"), 2.5}), QVariant(QVariantList{QString(""), Null()})};
  p.Rows = {{QStringLiteral("供应商A"), 7, qlonglong(1) << 40, 12.3456, 45292.0, true, QByteArray("\0\xff\0", 3), nested},
            {Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null()},
            {QString(""), QVariant(), -1, QVariant(), 0.0, false, QByteArray(), QVariantList()}};
  p.Eof = false;
  const QVariant sent = PacketToVariant(p);
  const QVariant back = Echo(sent);
  // The packet's variant form is one byte array. Comparing the bytes on the next line checks that
  // nexsrvd handed back exactly what it received.
  ASSERT_EQ(back.typeId(), QMetaType::QByteArray) << "the packet travels as one byte string";
  EXPECT_EQ(back.toByteArray(), sent.toByteArray());
  const TDataPacket got = PacketFromVariant(back);
  EXPECT_EQ(got.Fields.size(), p.Fields.size());
  EXPECT_FALSE(got.Eof);
  ExpectSameRows(got.Rows, p.Rows);
  EXPECT_TRUE(VarIsEmpty(got.Rows[2][1]));
  EXPECT_TRUE(VarIsNull(got.Rows[1][1]));
}

TEST_F(PacketTransport, AChangeBatchKeepsUnassignedApartFromNull) {
  TDelta d;
  d.Fields = {Field(QStringLiteral("CODE"), ftString, 10), Field(QStringLiteral("QTY"), ftFloat),
              Field(QStringLiteral("NOTE"), ftMemo)};
  TDeltaRow modify;
  modify.OldValues = {QStringLiteral("C1"), 1.0, Null()};
  // CODE is left Unassigned, QTY is set to Null and NOTE gets new text. All three kinds must
  // survive the trip separately.
  modify.NewValues = {QVariant(), Null(), QStringLiteral("改")};
  d.Rows = {modify};
  const TDelta got = DeltaFromVariant(Echo(DeltaToVariant(d)));
  ASSERT_EQ(got.Rows.size(), 1);
  EXPECT_TRUE(VarIsEmpty(got.Rows[0].NewValues[0]));
  EXPECT_TRUE(VarIsNull(got.Rows[0].NewValues[1]));
  EXPECT_TRUE(VarIsNull(got.Rows[0].OldValues[2]));
  EXPECT_TRUE(VarSame(got.Rows[0].NewValues[2], QStringLiteral("改")));
}

TEST_F(PacketTransport, ALargePacketCrossesWhole) {
  TDataPacket p;
  p.Fields = {Field(QStringLiteral("CODE"), ftString, 10), Field(QStringLiteral("NAME"), ftWideString, 40),
              Field(QStringLiteral("QTY"), ftFloat), Field(QStringLiteral("FLAG"), ftInteger)};
  // The row count is 20000. arg(i, 8, 10, '0') zero-pads the key, so i = 42 gives "K00000042".
  // FLAG is Null whenever i % 5 is 0, e.g. for i = 0, 5 and 10.
  for (int i = 0; i < 20000; ++i)
    p.Rows.append({QStringLiteral("K%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("供应商%1").arg(i), i * 0.5,
                   i % 5 ? QVariant(i) : Null()});
  const TDataPacket got = PacketFromVariant(Echo(PacketToVariant(p)));
  ExpectSameRows(got.Rows, p.Rows);
}
