// A client dataset against the real provider on each backend: how many rows
// each PacketRecords brings at the open, by GetNextPacket and by FetchAll,
// and the previous error a reconcile handler sees when a row that failed is
// sent again.
#include "ProviderTestFixture.h"

#include "platform/db/DB.h"
#include "platform/provider/ProviderAppServer.h"
#include "platform/variant/Variants.h"

#include <QSet>

using namespace vantor;
using namespace vantor::test;

namespace {

class TOnProviderTest : public TDbFixture {
protected:
  void SetUp() override {
    TDbFixture::SetUp();
    if (IsSkipped()) return;
    CreateFixture();  // DOCS: D001 .. D045
    server = QSharedPointer<TProviderAppServer>::create(SharedDb());
    server->AddProvider(QStringLiteral("pvdDocs"), DocsDef());
  }
  std::unique_ptr<TClientDataSet> OpenDocs(int packetRecords) {
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetAppServer(VarFromDispatch(server.staticCast<TDispatch>()));
    ds->SetProviderName(QStringLiteral("pvdDocs"));
    ds->SetPacketRecords(packetRecords);
    ds->SetFetchOnDemand(false);
    ds->Open();
    return ds;
  }
  static QStringList DocNos(TClientDataSet& ds) {
    QStringList out;
    for (int r = 0; r < ds.RecordCount(); ++r) {
      TDataSet::TReadScope scope(&ds, r);
      out << ds.FieldByName(QStringLiteral("DOCNO"))->AsString();
    }
    return out;
  }

  QSharedPointer<TProviderAppServer> server;
};

struct TPacketCase {
  int PacketRecords;
  int AtOpen;       // rows after the open
  int NextPacket;   // what GetNextPacket answers then
  int FetchAll;     // what FetchAll answers after that
};

const TPacketCase kPacketCases[] = {
    {0, 0, 0, 45},     // definitions only, until everything is asked for
    {-1, 45, 0, 0},    // everything at the open
    {40, 40, 5, 0},    // the entry forms' largest packet
    {20, 20, 20, 5},
    {45, 45, 0, 0},    // exactly all: the provider knows it has no more
};

// The backend is the fixture's parameter: the table runs inside each.
TEST_P(TOnProviderTest, PacketRecordsBringTheRowsTheySay) {
  if (IsSkipped()) return;
  for (const TPacketCase& c : kPacketCases) {
    SCOPED_TRACE(testing::Message() << "PacketRecords " << c.PacketRecords);
    auto ds = OpenDocs(c.PacketRecords);
    EXPECT_EQ(ds->FieldCount(), 12) << "the definitions come with every open, rows or not";
    EXPECT_EQ(ds->RecordCount(), c.AtOpen);
    EXPECT_EQ(ds->AllRowsFetched(), c.AtOpen == 45);
    EXPECT_EQ(ds->GetNextPacket(), c.NextPacket);
    EXPECT_EQ(ds->RecordCount(), c.AtOpen + c.NextPacket);
    EXPECT_EQ(ds->FetchAll(), c.FetchAll);
    EXPECT_EQ(ds->RecordCount(), 45);
    EXPECT_TRUE(ds->AllRowsFetched());
    EXPECT_EQ(ds->GetNextPacket(), 0);
    EXPECT_EQ(ds->FetchAll(), 0);
    const QStringList docNos = DocNos(*ds);
    EXPECT_EQ(QSet<QString>(docNos.begin(), docNos.end()).size(), 45) << "no row twice, none missing";
    EXPECT_EQ(docNos.value(0), QStringLiteral("D001"));
    EXPECT_EQ(docNos.value(44), QStringLiteral("D045"));
  }
}

// One row sent again and again: each apply's handler answers with the step's
// action and sees, as PreviousError, the code of the row's failure before,
// as long as its change stayed pending.
TEST_P(TOnProviderTest, AReconcileHandlerSeesTheErrorOfThePreviousAttempt) {
  if (IsSkipped()) return;
  auto ds = OpenDocs(-1);
  TField* remark = ds->FieldByName(QStringLiteral("REMARK"));
  auto editD005 = [&](const QString& text, int serverFlag) {
    ASSERT_TRUE(ds->Locate(QStringLiteral("DOCNO"), QStringLiteral("D005")));
    ds->Edit();
    remark->SetAsString(text);
    ds->Post();
    // Another user's save in between: the row no longer holds the fetched FLAG.
    Run(QStringLiteral("UPDATE DOCS SET FLAG = ? WHERE DOCNO = 'D005'"), {serverFlag});
  };
  auto insertDuplicate = [&]() {
    ds->Append();
    ds->FieldByName(QStringLiteral("DOCNO"))->SetAsString(QStringLiteral("D001"));
    ds->FieldByName(QStringLiteral("DOCDATE"))->SetAsString(QStringLiteral("20240301"));
    ds->Post();
  };
  constexpr int kNone = 0, kLast = 1;  // no previous error; the code of the last one
  const struct {
    const char* Step;
    std::function<void()> Before;
    TReconcileAction Action;
    int Errors;
    int Previous;
  } steps[] = {
      {"a first failure has none", [&] { editD005(QStringLiteral("first"), 2); }, raSkip, 1, kNone},
      {"sent again after a skip", [] {}, raSkip, 1, kLast},
      {"corrected and sent again", [&] {
         ds->Edit();
         remark->SetAsString(QStringLiteral("fixed"));
         ds->Post();
       },
       raMerge, 1, kLast},
      {"merged onto the server's row, it applies", [] {}, raSkip, 0, kNone},
      {"a new change fails afresh", [&] { editD005(QStringLiteral("second"), 3); }, raCancel, 1, kNone},
      {"a cancelled change leaves nothing behind", [&] { editD005(QStringLiteral("third"), 4); }, raRefresh, 1,
       kNone},
      {"a refused insert", insertDuplicate, raCorrect, 1, kNone},
      {"the same insert again", [] {}, raCancel, 1, kLast},
  };
  int lastCode = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Step);
    step.Before();
    QList<TReconcileError> seen;
    ds->OnReconcileError.Set([&](TClientDataSet*, const TReconcileError& e, TUpdateKind, TReconcileAction& a) {
      seen << e;
      a = step.Action;
    });
    EXPECT_EQ(ds->ApplyUpdates(-1), step.Errors);
    ASSERT_EQ(seen.size(), step.Errors);
    if (seen.isEmpty()) {
      EXPECT_EQ(ds->ChangeCount(), 0);
      continue;
    }
    EXPECT_NE(seen[0].ErrorCode, 0) << seen[0].Message.toStdString();
    EXPECT_EQ(seen[0].PreviousError, step.Previous == kLast ? lastCode : 0);
    lastCode = seen[0].ErrorCode;
  }
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT REMARK FROM DOCS WHERE DOCNO = 'D005'")).toString(),
            QStringLiteral("fixed"));
  EXPECT_EQ(Count("DOCS"), 45);
}

INSTANTIATE_TEST_SUITE_P(Backends, TOnProviderTest, ::testing::Values(bkSqlite, bkPostgres),
                         TDbFixture::BackendName);

}  // namespace
