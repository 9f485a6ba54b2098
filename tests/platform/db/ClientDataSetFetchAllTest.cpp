// FetchAll and PacketRecords 0: what the rest of the rows do to the cursor,
// the dataset's events and the controls, with a provider that sends all rows
// at once and with one that sends them in small packets whatever is asked.
#include <gtest/gtest.h>

#include <QSet>
#include <functional>

#include "ClientDataSetFixture.h"
#include "platform/db/DataSource.h"
#include "platform/os/Exceptions.h"

namespace vantor::test {
namespace {

// Sits between a client dataset and the in-memory server: answers a request
// for all rows with packets of at most `cap` rows (0: all at once), as a
// server that bounds its packets, and can fail the n-th fetch after the
// open, as a server that drops the connection in the middle of a fetch.
class TPacketCapServer : public TDispatchObject {
public:
  TPacketCapServer(QVariant inner, int cap) : inner_(std::move(inner)), cap_(cap) {
    Method(QStringLiteral("AS_DataRequest"), [this](QVariantList& a) {
      return DispCall(inner_, QStringLiteral("AS_DataRequest"), a);
    });
    Method(QStringLiteral("AS_GetRecords"), [this](QVariantList& a) {
      const bool restart = a.value(2).toInt() & poRestart;
      if (!restart && ++fetches_ == FailFetch)
        throw EDatabaseError(QStringLiteral("connection lost while fetching"));
      const int asked = a.value(1).toInt();
      if (cap_ > 0 && asked < 0) a[1] = cap_;
      return DispCall(inner_, QStringLiteral("AS_GetRecords"), a);
    });
  }
  int FailFetch = 0;  // the fetch after the open that raises; 0: none

private:
  QVariant inner_;
  int cap_;
  int fetches_ = 0;
};

struct TFetchAllCase {
  const char* Name;
  int Rows;
  int PacketRecords;
  int ServerCap;                              // rows per packet the server sends for "all"
  std::function<void(TClientDataSet&)> Before;  // where the cursor is, the index...
  int Fetched;                                // what FetchAll answers
  int CurrentId;                              // the record current afterwards (0: none)
  bool Eof;
  int Calls;                                  // AS_GetRecords calls of FetchAll
  QList<int> FirstIds;                        // the first rows in the current order
};

void PrintTo(const TFetchAllCase& c, std::ostream* os) { *os << c.Name; }

void MoveTo(TClientDataSet& ds, int recNo) { ds.SetRecNo(recNo); }

const TFetchAllCase kFetchAllCases[] = {
    {"RestInOneCallCursorKept", 50, 20, 0, [](TClientDataSet& ds) { MoveTo(ds, 5); }, 30, 5, false, 1,
     {1, 2, 3}},
    {"RestInSmallPacketsUntilTheEnd", 50, 20, 7, [](TClientDataSet& ds) { MoveTo(ds, 5); }, 30, 5, false, 5,
     {1, 2, 3}},
    {"EofOnTheLastFetchedRowEnds", 30, 20, 0,
     [](TClientDataSet& ds) {
       ds.Last();
       ds.Next();
     },
     10, 20, false, 1, {1, 2, 3}},
    {"NewRowsJoinADescendingIndex", 45, 20, 0,
     [](TClientDataSet& ds) {
       ds.IndexDefs().Add(QStringLiteral("byIdDesc"), QStringLiteral("ID"), ixDescending);
       ds.SetIndexName(QStringLiteral("byIdDesc"));
       MoveTo(ds, 2);
     },
     25, 19, false, 1, {45, 44, 43}},
    {"NothingLeftAsksNothing", 15, 20, 0, [](TClientDataSet& ds) { MoveTo(ds, 3); }, 0, 3, false, 0,
     {1, 2, 3}},
    {"PacketRecordsZeroOpensEmpty", 12, 0, 0, [](TClientDataSet&) {}, 12, 1, false, 1, {1, 2, 3}},
    {"PacketRecordsAllHasNothingLeft", 12, -1, 0, [](TClientDataSet& ds) { ds.Last(); }, 0, 12, true, 0,
     {1, 2, 3}},
    {"EmptyTable", 0, 20, 0, [](TClientDataSet&) {}, 0, 0, true, 0, {}},
};

class TFetchFixture : public TItemsTest {
protected:
  void OpenThrough(const TFetchAllCase& c) {
    server->AddProvider(QStringLiteral("pvdItems"), ItemsTable(c.Rows));
    cap = QSharedPointer<TPacketCapServer>::create(AppServerVariant(server), c.ServerCap);
    cds = std::make_unique<TClientDataSet>();
    cds->SetAppServer(VarFromDispatch(cap.staticCast<TDispatch>()));
    cds->SetProviderName(QStringLiteral("pvdItems"));
    cds->SetPacketRecords(c.PacketRecords);
    cds->SetFetchOnDemand(false);
    cds->Open();
  }
  QSharedPointer<TPacketCapServer> cap;
};

class ClientDataSetFetchAllTest : public TFetchFixture, public ::testing::WithParamInterface<TFetchAllCase> {};

TEST_P(ClientDataSetFetchAllTest, FetchesTheRestLikeOneBigPacket) {
  const TFetchAllCase& c = GetParam();
  OpenThrough(c);
  c.Before(*cds);
  TDataSource source;
  source.SetDataSet(cds.get());
  int dataChanges = 0;
  source.OnDataChange.Set([&](TField*) { ++dataChanges; });
  TEventRecorder events;
  events.Attach(cds.get());
  const int callsBefore = server->GetRecordsCalls;

  EXPECT_EQ(cds->FetchAll(), c.Fetched);

  EXPECT_EQ(cds->RecordCount(), c.Rows);
  EXPECT_TRUE(cds->AllRowsFetched());
  EXPECT_EQ(server->GetRecordsCalls - callsBefore, c.Calls);
  EXPECT_EQ(cds->IsEmpty() ? 0 : F("ID")->AsInteger(), c.CurrentId);
  EXPECT_EQ(cds->Eof(), c.Eof);
  // A fetch is no scroll: no dataset event, and the controls hear one change
  // when rows came, none when nothing did.
  EXPECT_EQ(events.Take(), QStringList());
  EXPECT_EQ(dataChanges, c.Fetched > 0 ? 1 : 0);
  EXPECT_EQ(Ids().mid(0, 3), c.FirstIds);
  const QList<int> ids = Ids();
  EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), c.Rows) << "every row once";
}

INSTANTIATE_TEST_SUITE_P(Table, ClientDataSetFetchAllTest, ::testing::ValuesIn(kFetchAllCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class ClientDataSetFetchTest : public TFetchFixture {};

TEST_F(ClientDataSetFetchTest, WithControlsDisabledTheChangeWaitsForEnableControls) {
  OpenItems(60, 20, false);
  TDataSource source;
  source.SetDataSet(cds.get());
  int dataChanges = 0;
  source.OnDataChange.Set([&](TField*) { ++dataChanges; });
  cds->DisableControls();
  EXPECT_EQ(cds->FetchAll(), 40);
  EXPECT_EQ(dataChanges, 0);
  cds->EnableControls();
  EXPECT_EQ(dataChanges, 1);
  EXPECT_EQ(cds->RecordCount(), 60);
}

TEST_F(ClientDataSetFetchTest, AnEditInProgressSurvivesTheFetch) {
  OpenItems(30, 10, false);
  cds->SetRecNo(4);
  cds->Edit();
  F("NAME")->SetAsString(QStringLiteral("typed"));
  EXPECT_EQ(cds->FetchAll(), 20);
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("typed"));
  cds->Post();
  EXPECT_EQ(F("ID")->AsInteger(), 4);
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(cds->RecordCount(), 30);
}

TEST_F(ClientDataSetFetchTest, AFailedPacketKeepsWhatCameBeforeItAndRaises) {
  const TFetchAllCase c{"", 40, 10, 10, {}, 0, 0, false, 0, {}};
  OpenThrough(c);
  cds->SetRecNo(3);
  cap->FailFetch = 3;  // the third packet after the open
  EXPECT_THROW(cds->FetchAll(), EDatabaseError);
  EXPECT_EQ(cds->RecordCount(), 30);
  EXPECT_EQ(F("ID")->AsInteger(), 3);
  EXPECT_EQ(Ids().mid(27), (QList<int>{28, 29, 30}));
  EXPECT_FALSE(cds->AllRowsFetched());
  EXPECT_EQ(cds->FetchAll(), 10);  // a second try brings the rest, none twice
  EXPECT_EQ(cds->RecordCount(), 40);
}

struct TZeroCase {
  const char* Name;
  std::function<int(TClientDataSet&)> Act;  // answers what the call answered, if anything
  int Answer;
  int Rows;                                 // rows fetched afterwards
};

void PrintTo(const TZeroCase& c, std::ostream* os) { *os << c.Name; }

const TZeroCase kZeroCases[] = {
    {"OpenBringsNoRow", [](TClientDataSet&) { return 0; }, 0, 0},
    {"GetNextPacketBringsNothing", [](TClientDataSet& ds) { return ds.GetNextPacket(); }, 0, 0},
    {"ScrollingPastTheEndBringsNothing",
     [](TClientDataSet& ds) {
       ds.Next();
       return int(ds.Eof());
     },
     1, 0},
    {"LastBringsEverything",
     [](TClientDataSet& ds) {
       ds.Last();
       return ds.RecNo();
     },
     25, 25},
    {"LocateSearchesEverything",
     [](TClientDataSet& ds) { return int(ds.Locate(QStringLiteral("CODE"), QStringLiteral("C0017"))); }, 1,
     25},
    {"FetchAllBringsEverything", [](TClientDataSet& ds) { return ds.FetchAll(); }, 25, 25},
};

class ClientDataSetZeroPacketTest : public TItemsTest, public ::testing::WithParamInterface<TZeroCase> {};

TEST_P(ClientDataSetZeroPacketTest, ZeroRowsPerPacketMeansFieldDefinitionsOnly) {
  const TZeroCase& c = GetParam();
  OpenItems(25, 0, true);
  EXPECT_EQ(cds->FieldCount(), 6);
  EXPECT_FALSE(cds->AllRowsFetched());
  EXPECT_EQ(c.Act(*cds), c.Answer);
  EXPECT_EQ(cds->RecordCount(), c.Rows);
  EXPECT_EQ(cds->AllRowsFetched(), c.Rows == 25);
  for (int n : server->RequestedCounts) EXPECT_TRUE(n == 0 || n == -1) << n;
}

INSTANTIATE_TEST_SUITE_P(Table, ClientDataSetZeroPacketTest, ::testing::ValuesIn(kZeroCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vantor::test
