// The walks that data modules make over the lines of a nested dataset before
// an apply, from the last line back to the first: changing each line once,
// and deleting every line. Each must visit every line exactly once, end, and
// leave the changes with the master's change log.
#include <gtest/gtest.h>

#include <functional>

#include "ClientDataSetFixture.h"

namespace vantor::test {
namespace {

struct TWalkCase {
  const char* Name;
  std::function<int(TClientDataSet&)> Walk;  // answers the lines it touched
  QList<QStringList> Server;                 // the items of each order after the apply
  int LinesAfter;                            // lines the detail shows at the first order
};

void PrintTo(const TWalkCase& c, std::ostream* os) { *os << c.Name; }

// Last, then backwards until Bof: each line edited and posted once.
int RenameBackwards(TClientDataSet& d) {
  int touched = 0;
  d.DisableControls();
  d.Last();
  while (!d.Bof()) {
    d.Edit();
    TField* item = d.FieldByName(QStringLiteral("ITEM"));
    item->SetAsString(item->AsString() + QStringLiteral("*"));
    d.Post();
    ++touched;
    d.Prior();
  }
  d.EnableControls();
  return touched;
}

// Last, then delete and go to the last line again until Bof.
int DeleteFromTheEnd(TClientDataSet& d) {
  int touched = 0;
  d.DisableControls();
  d.Last();
  do {
    d.Delete();
    ++touched;
    d.Last();
  } while (!d.Bof());
  d.EnableControls();
  return touched;
}

const TWalkCase kWalkCases[] = {
    {"EachLineChangedOnce", RenameBackwards,
     {{"I1-1*", "I1-2*", "I1-3*"}, {"I2-1", "I2-2", "I2-3"}}, 3},
    {"EveryLineDeleted", DeleteFromTheEnd, {{}, {"I2-1", "I2-2", "I2-3"}}, 0},
};

class ClientDataSetNestedWalkTest : public ::testing::TestWithParam<TWalkCase> {
protected:
  void SetUp() override {
    server->AddProvider(QStringLiteral("pvdOrders"), OrdersTable(2, 3));
    master.SetAppServer(AppServerVariant(server));
    master.SetProviderName(QStringLiteral("pvdOrders"));
    master.Open();
    detail.SetDataSetField(qobject_cast<TDataSetField*>(master.FieldByName(QStringLiteral("LINES"))));
    detail.Open();
  }
  QStringList ServerItems(int order) {
    QStringList items;
    for (const QVariantList& row : server->Table(QStringLiteral("pvdOrders")).Rows)
      if (row.value(0).toInt() == order)
        for (const QVariant& line : row.value(2).toList()) items << line.toList().value(1).toString();
    return items;
  }

  QSharedPointer<TMemoryAppServer> server{new TMemoryAppServer};
  TClientDataSet master;
  TClientDataSet detail;
};

TEST_P(ClientDataSetNestedWalkTest, VisitsEveryLineOnceAndTheMasterAppliesThem) {
  const TWalkCase& c = GetParam();
  EXPECT_EQ(c.Walk(detail), 3);
  EXPECT_EQ(detail.RecordCount(), c.LinesAfter);
  EXPECT_GT(master.ChangeCount(), 0);
  master.CheckBrowseMode();
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  EXPECT_EQ(master.ChangeCount(), 0);
  for (int order = 1; order <= 2; ++order) EXPECT_EQ(ServerItems(order), c.Server.value(order - 1)) << order;
}

INSTANTIATE_TEST_SUITE_P(Table, ClientDataSetNestedWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vantor::test
