// Nested detail datasets: they follow the master's current row, their
// changes are part of the master's change log and of its current record
// (the master enters edit state), they are applied with the master, and a
// new line takes its link fields from the master.
#include <gtest/gtest.h>

#include <functional>

#include "ClientDataSetFixture.h"
#include "platform/os/Exceptions.h"
#include "util/QtPrinters.h"

namespace vantor::test {
namespace {

// Fixture with one master and one nested detail on an in-memory app server. SetUp opens the master
// first because the detail binds to the master's LINES dataset field, which only exists once the
// master is open. Members are destroyed in reverse order: detail, then master, then server.
class ClientDataSetNestedTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The tests below rely on three orders with two lines each, whose items read
    // "I<order>-<line>": order 1 shows I1-1 and I1-2.
    server->AddProvider(QStringLiteral("pvdOrders"), OrdersTable(3, 2));
    master.setObjectName(QStringLiteral("cdsMain"));
    master.SetAppServer(AppServerVariant(server));
    master.SetProviderName(QStringLiteral("pvdOrders"));
    master.Open();
    // qobject_cast yields nullptr when LINES is not a dataset field. The ASSERT then ends SetUp
    // before the detail could be bound to a null field.
    auto* lines = qobject_cast<TDataSetField*>(master.FieldByName(QStringLiteral("LINES")));
    ASSERT_NE(lines, nullptr);
    detail.setObjectName(QStringLiteral("cdsBody1"));
    // Binding to the field makes the detail a nested dataset. Opened after the binding, it shows
    // the lines of the master's current row.
    detail.SetDataSetField(lines);
    detail.Open();
  }
  // Collects ITEM for each detail row in order, using a TReadScope for each row index up to
  // RecordCount.
  QStringList Items() {
    QStringList items;
    for (int r = 0; r < detail.RecordCount(); ++r) {
      TDataSet::TReadScope scope(&detail, r);
      items << detail.FieldByName(QStringLiteral("ITEM"))->AsString();
    }
    return items;
  }
  // Reads the server's table rather than the client cache, so it reflects only what an apply has
  // written. Column 0 is the order's ID, column 2 its nested lines, and column 1 of each line its
  // item.
  QStringList ServerItems(int order) {
    QStringList items;
    for (const QVariantList& row : server->Table(QStringLiteral("pvdOrders")).Rows)
      if (row.value(0).toInt() == order)
        for (const QVariant& line : row.value(2).toList()) items << line.toList().value(1).toString();
    return items;
  }

  // Shared with the master through AppServerVariant, and read directly by the tests to check what
  // an apply stored.
  QSharedPointer<TMemoryAppServer> server{new TMemoryAppServer};
  TClientDataSet master;
  TClientDataSet detail;
};

TEST_F(ClientDataSetNestedTest, TheDetailShowsTheLinesOfTheCurrentMaster) {
  EXPECT_EQ(Items(), (QStringList{"I1-1", "I1-2"}));
  // The field and the dataset know each other both ways: the detail names the field, and the field
  // answers the detail.
  EXPECT_EQ(static_cast<TDataSetField*>(master.FieldByName(QStringLiteral("LINES")))->NestedDataSet(), &detail);
  master.Next();
  EXPECT_EQ(Items(), (QStringList{"I2-1", "I2-2"}));
  // After the master moves, the detail stands on its first line again (RecNo counts from 1).
  EXPECT_EQ(detail.RecNo(), 1);
  master.Last();
  EXPECT_EQ(Items(), (QStringList{"I3-1", "I3-2"}));
}

// Three detail changes on order 2: the first line edited, the last line deleted, and one line
// appended. Each counts once in both the detail's and the master's change log.
TEST_F(ClientDataSetNestedTest, DetailChangesApplyWithTheMaster) {
  master.Next();  // order 2
  detail.Edit();
  detail.FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("CHANGED"));
  detail.Post();
  detail.Last();
  detail.Delete();
  detail.Append();
  detail.FieldByName(QStringLiteral("LINE"))->SetAsInteger(9);
  detail.FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("NEW"));
  detail.Post();
  EXPECT_EQ(detail.ChangeCount(), 3);
  EXPECT_EQ(master.ChangeCount(), 3);
  // Moving the master away shows order 1's untouched lines; the three changes stay pending with
  // order 2.
  master.First();  // the changes stay with order 2
  EXPECT_EQ(Items(), (QStringList{"I1-1", "I1-2"}));
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  EXPECT_EQ(master.ChangeCount(), 0);
  // Order 2 traced: I2-1 became CHANGED, the last line I2-2 was deleted, and NEW was appended, so
  // the server holds CHANGED then NEW.
  EXPECT_EQ(ServerItems(2), (QStringList{"CHANGED", "NEW"}));
  EXPECT_EQ(ServerItems(1), (QStringList{"I1-1", "I1-2"}));
  // The whole batch is one ukModify master row. Its single Details entry pairs the column of LINES
  // with the three line changes.
  const TDelta& d = server->LastDelta;
  ASSERT_EQ(d.Rows.size(), 1);
  EXPECT_EQ(d.Rows.first().Kind, ukModify);
  ASSERT_EQ(d.Rows.first().Details.size(), 1);
  EXPECT_EQ(d.Rows.first().Details.first().first, 2);  // the column of LINES
  EXPECT_EQ(d.Rows.first().Details.first().second.size(), 3);
}

// The master is appended and given ID 4 but not posted, so the detail starts empty and its lines
// are entered under the unposted master.
TEST_F(ClientDataSetNestedTest, ANewMasterTakesTheLinesEnteredWhileItIsInserted) {
  master.Append();
  master.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
  EXPECT_TRUE(detail.IsEmpty());
  for (int l = 1; l <= 2; ++l) {
    detail.Append();
    detail.FieldByName(QStringLiteral("LINE"))->SetAsInteger(l);
    detail.FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("N%1").arg(l));
    detail.Post();
  }
  EXPECT_EQ(master.State(), dsInsert);  // the master was not posted behind its back
  master.FieldByName(QStringLiteral("CUSTOMER"))->SetAsString(QStringLiteral("NEWCUST"));
  master.Post();
  EXPECT_EQ(Items(), (QStringList{"N1", "N2"}));
  // Three changes: the master's insert plus its two line inserts.
  EXPECT_EQ(master.ChangeCount(), 3);
  // Applying through the detail applies the master's whole log.
  EXPECT_EQ(detail.ApplyUpdates(0), 0);
  EXPECT_EQ(ServerItems(4), (QStringList{"N1", "N2"}));
  EXPECT_EQ(master.ChangeCount(), 0);
}

// The detail edit is left unposted. Moving the master posts it to order 1's line, not to order 2,
// and the detail returns to browse state.
TEST_F(ClientDataSetNestedTest, AnOpenDetailEditIsPostedToItsOwnMasterRowWhenTheMasterMoves) {
  detail.Edit();
  detail.FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("EDITED"));
  master.Next();
  EXPECT_EQ(detail.State(), dsBrowse);
  EXPECT_EQ(Items(), (QStringList{"I2-1", "I2-2"}));
  EXPECT_EQ(master.ChangeCount(), 1);
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  EXPECT_EQ(ServerItems(1), (QStringList{"EDITED", "I1-2"}));
  EXPECT_EQ(ServerItems(2), (QStringList{"I2-1", "I2-2"}));
}

// After the apply, the master still stands on order 6, so the late line joins order 6 and is the
// log's single change.
TEST_F(ClientDataSetNestedTest, LinesAddedAfterTheNewMasterWasPostedApplyWithIt) {
  master.Append();
  master.FieldByName(QStringLiteral("ID"))->SetAsInteger(6);
  master.Post();
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  detail.Append();
  detail.FieldByName(QStringLiteral("LINE"))->SetAsInteger(1);
  detail.FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("LATE"));
  detail.Post();
  EXPECT_EQ(master.ChangeCount(), 1);
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  EXPECT_EQ(ServerItems(6), QStringList{"LATE"});
}

// The line is posted under an unposted master. Cancelling the master discards that line too and
// returns the master to order 1.
TEST_F(ClientDataSetNestedTest, CancellingTheNewMasterDropsItsLines) {
  master.Append();
  master.FieldByName(QStringLiteral("ID"))->SetAsInteger(5);
  detail.Append();
  detail.FieldByName(QStringLiteral("LINE"))->SetAsInteger(1);
  detail.Post();
  master.Cancel();
  EXPECT_EQ(master.ChangeCount(), 0);
  EXPECT_EQ(Items(), (QStringList{"I1-1", "I1-2"}));
}

// The first half checks that CancelUpdates undoes a line delete. The second edits a line's QTY and
// then changes a value of order 1 directly on the server, so the apply of order 1 fails.
TEST_F(ClientDataSetNestedTest, CancelUpdatesRevertsDetailsAndAConflictKeepsThemPending) {
  detail.Delete();
  EXPECT_EQ(master.ChangeCount(), 1);
  master.CancelUpdates();
  EXPECT_EQ(master.ChangeCount(), 0);
  EXPECT_EQ(Items(), (QStringList{"I1-1", "I1-2"}));
  detail.Edit();
  detail.FieldByName(QStringLiteral("QTY"))->SetAsFloat(42);
  detail.Post();
  server->Table(QStringLiteral("pvdOrders")).Rows[0][1] = QStringLiteral("OTHER");
  int reconciled = 0;
  // The handler only counts and leaves the action as passed in. The test expects the failed change
  // to stay in the log.
  master.OnReconcileError.Set(QStringLiteral("Reconcile"),
                              [&](TClientDataSet*, const TReconcileError&, TUpdateKind, TReconcileAction&) {
                                ++reconciled;
                              });
  EXPECT_EQ(master.ApplyUpdates(0), 1);
  EXPECT_EQ(reconciled, 1);
  EXPECT_EQ(master.ChangeCount(), 1);
}

// With no rows on the server, both are reopened: the detail closes before the master and opens
// after it, as it depends on the master's field.
TEST_F(ClientDataSetNestedTest, ADetailCannotChangeWithoutAMasterRecord) {
  server->Table(QStringLiteral("pvdOrders")).Rows.clear();
  detail.Close();
  master.Close();
  master.Open();
  detail.Open();
  EXPECT_TRUE(detail.IsEmpty());
  // With no master record, a new line has nowhere to go and EDatabaseError is raised.
  EXPECT_THROW(detail.Append(), EDatabaseError);
  master.Close();
  // Closing the master closes its detail as well.
  EXPECT_FALSE(detail.Active());
}

// Orders whose lines name their order: the master's ID and KIND are each
// line's ORDERID and KIND, required there and shown by no form.
TMemoryTable LinkedOrdersTable() {
  TMemoryTable t;
  TPacketFieldDef id{QStringLiteral("ID"), ftInteger};
  // ID and LINE are key fields. ORDERID and KIND are marked required, so a line can only be posted
  // once the link has filled them.
  id.InKey = true;
  TPacketFieldDef orderId{QStringLiteral("ORDERID"), ftInteger};
  orderId.Required = true;
  TPacketFieldDef lineKind{QStringLiteral("KIND"), ftString, 2};
  lineKind.Required = true;
  TPacketFieldDef line{QStringLiteral("LINE"), ftInteger};
  line.InKey = true;
  TPacketFieldDef lines{QStringLiteral("LINES"), ftDataSet};
  lines.Children = {orderId, lineKind, line, TPacketFieldDef{QStringLiteral("ITEM"), ftString, 10}};
  // The lists pair by position: the master's ID fills the line's ORDERID, and the master's KIND
  // fills the line's KIND.
  lines.MasterFields = {QStringLiteral("ID"), QStringLiteral("KIND")};
  lines.DetailFields = {QStringLiteral("ORDERID"), QStringLiteral("KIND")};
  t.Fields = {id, TPacketFieldDef{QStringLiteral("KIND"), ftString, 2}, lines};
  t.Rows << QVariantList{1, QStringLiteral("SO"), QVariantList{QVariant(QVariantList{1, QStringLiteral("SO"), 1, QStringLiteral("A")})}};
  t.Rows << QVariantList{2, QStringLiteral("PO"), QVariantList()};
  return t;
}

class NestedLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    server->AddProvider(QStringLiteral("pvdLinked"), LinkedOrdersTable());
    master.SetAppServer(AppServerVariant(server));
    master.SetProviderName(QStringLiteral("pvdLinked"));
    master.Open();
    detail.SetDataSetField(qobject_cast<TDataSetField*>(master.FieldByName(QStringLiteral("LINES"))));
    detail.Open();
  }
  // Shorthand for looking up a detail field by name.
  TField* D(const char* name) { return detail.FieldByName(QString::fromLatin1(name)); }
  // Each line on the server of an order, as "ORDERID/KIND/LINE/ITEM".
  QStringList ServerLines(int order) {
    QStringList out;
    for (const QVariantList& row : server->Table(QStringLiteral("pvdLinked")).Rows)
      if (row.value(0).toInt() == order)
        for (const QVariant& l : row.value(2).toList()) {
          // A null value becomes an empty part, so a line without ITEM reads "3/SO/1/".
          QStringList parts;
          for (const QVariant& v : l.toList()) parts << v.toString();
          out << parts.join(QLatin1Char('/'));
        }
    return out;
  }
  // Records both datasets' events into one list, each named with its dataset.
  void Record(TDataSet* ds, const QString& who) {
    // Only events with the void(TDataSet*) signature pass the dynamic_cast, and OnCalcFields is
    // skipped. Events of other shapes, such as reconcile handlers, are never recorded.
    for (const QString& name : ds->EventNames())
      if (auto* e = dynamic_cast<TEvent<void(TDataSet*)>*>(ds->GetEvent(name)); e && name != QLatin1String("OnCalcFields"))
        e->Set(QStringLiteral("Record") + name, [this, name, who](TDataSet*) { events << who + QLatin1Char('.') + name; });
  }

  QSharedPointer<TMemoryAppServer> server{new TMemoryAppServer};
  TClientDataSet master;
  TClientDataSet detail;
  QStringList events;
};

TEST_F(NestedLinkTest, TheLinkTravelsWithTheNestedFieldsDefinition) {
  // The link comes from the provider's definition of LINES and reaches the master's FieldDefs
  // unchanged.
  const TFieldDef* lines = master.FieldDefs().Find(QStringLiteral("LINES"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->MasterFields, (QStringList{"ID", "KIND"}));
  EXPECT_EQ(lines->DetailFields, (QStringList{"ORDERID", "KIND"}));
}

TEST_F(NestedLinkTest, ANewLineTakesItsLinkFieldsFromTheMasterBeforeOnNewRecord) {
  const struct {
    const char* What;
    std::function<void(TDataSet*)> Add;
    int Line;
  } ways[] = {
      {"append", [](TDataSet* d) { d->Append(); }, 1},
      {"insert", [](TDataSet* d) { d->Insert(); }, 2},
  };
  // Order 2 has no lines, so the two added lines are its first.
  master.Next();  // order 2, PO, no lines
  QString seen;
  detail.OnNewRecord.Set(QStringLiteral("Seen"), [&](TDataSet* d) {
    seen = d->FieldByName(QStringLiteral("ORDERID"))->AsString() + QLatin1Char('/') +
           d->FieldByName(QStringLiteral("KIND"))->AsString();
  });
  for (const auto& w : ways) {
    SCOPED_TRACE(w.What);
    seen.clear();
    w.Add(&detail);
    // OnNewRecord already sees "2/PO", so the link values are written before that event runs.
    EXPECT_EQ(seen, QStringLiteral("2/PO"));
    // The copied link values count as defaults; the new record is not modified until a field is
    // set.
    EXPECT_FALSE(detail.Modified());  // defaults, not changes
    D("LINE")->SetAsInteger(w.Line);
    D("ITEM")->SetAsString(QStringLiteral("NEW%1").arg(w.Line));
    detail.Post();  // the required link fields hold values
    EXPECT_EQ(D("ORDERID")->AsInteger(), 2);
  }
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  QStringList lines = ServerLines(2);
  // Sorted because the lines placed by append and insert need not reach the server in that order.
  lines.sort();
  EXPECT_EQ(lines, (QStringList{"2/PO/1/NEW1", "2/PO/2/NEW2"}));
}

// The master is inserted with ID 3 and KIND SO but not posted. The new line copies those unposted
// values, and since ITEM is never set the server line ends empty.
TEST_F(NestedLinkTest, ALineOfANewMasterTakesWhatTheMasterHoldsSoFar) {
  master.Append();
  master.FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
  master.FieldByName(QStringLiteral("KIND"))->SetAsString(QStringLiteral("SO"));
  detail.Append();
  EXPECT_EQ(D("ORDERID")->AsInteger(), 3);
  EXPECT_EQ(D("KIND")->AsString(), QStringLiteral("SO"));
  D("LINE")->SetAsInteger(1);
  detail.Post();
  EXPECT_EQ(master.State(), dsInsert);
  master.Post();
  EXPECT_EQ(master.ApplyUpdates(0), 0);
  EXPECT_EQ(ServerLines(3), QStringList{"3/SO/1/"});
}

// A change of a line is a change of its master record: the master enters
// edit state after the line's Before event, and is posted (with its post
// events) before it moves or applies.
TEST_F(NestedLinkTest, ChangingALineEditsAndLaterPostsTheMaster) {
  // The master's edit pair, which every case expects right after the detail's Before event(s). For
  // delete, it comes after BeforeScroll.
  const QStringList masterEdit{"master.BeforeEdit", "master.AfterEdit"};
  const struct {
    const char* What;
    std::function<void(TDataSet*)> Change;
    QStringList Expected;
    QStringList ServerAfter;
  } cases[] = {
      {"edit", [](TDataSet* d) { d->Edit(); },
       QStringList{"detail.BeforeEdit"} + masterEdit + QStringList{"detail.AfterEdit"}, {"1/SO/1/CHANGED"}},
      {"append", [](TDataSet* d) { d->Append(); },
       QStringList{"detail.BeforeInsert"} + masterEdit +
           QStringList{"detail.BeforeScroll", "detail.OnNewRecord", "detail.AfterInsert", "detail.AfterScroll"},
       {"1/SO/1/A", "1/SO/2/CHANGED"}},
      {"insert", [](TDataSet* d) { d->Insert(); },
       QStringList{"detail.BeforeInsert"} + masterEdit +
           QStringList{"detail.BeforeScroll", "detail.OnNewRecord", "detail.AfterInsert", "detail.AfterScroll"},
       {"1/SO/1/A", "1/SO/2/CHANGED"}},
      {"delete", [](TDataSet* d) { d->Delete(); },
       QStringList{"detail.BeforeDelete", "detail.BeforeScroll"} + masterEdit +
           QStringList{"detail.AfterDelete", "detail.AfterScroll"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case restores the server's table and reopens both datasets, so it starts at order 1
    // with its single line A. Record is called only after the reopen.
    server->Table(QStringLiteral("pvdLinked")) = LinkedOrdersTable();
    detail.Close();
    master.Close();
    master.Open();
    detail.Open();
    Record(&master, QStringLiteral("master"));
    Record(&detail, QStringLiteral("detail"));
    events.clear();
    c.Change(&detail);
    EXPECT_EQ(events, c.Expected);
    EXPECT_EQ(master.State(), dsEdit);
    events.clear();
    if (detail.State() != dsBrowse) {
      if (detail.State() == dsInsert) D("LINE")->SetAsInteger(2);
      D("ITEM")->SetAsString(QStringLiteral("CHANGED"));
      detail.Post();
    }
    EXPECT_EQ(master.State(), dsEdit);
    EXPECT_TRUE(master.Modified());
    events.clear();
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    // Applying posts the pending master edit first; only its BeforePost and AfterPost are seen,
    // with no further detail events.
    EXPECT_EQ(events, (QStringList{"master.BeforePost", "master.AfterPost"}));
    EXPECT_EQ(master.State(), dsBrowse);
    EXPECT_EQ(master.ChangeCount(), 0);
    QStringList lines = ServerLines(1);
    lines.sort();
    EXPECT_EQ(lines, c.ServerAfter);
    events.clear();
  }
}

// A master already in edit or insert state gets no further events when a line starts changing, and
// keeps its state.
TEST_F(NestedLinkTest, AMasterInEditOrInsertStaysSo) {
  Record(&master, QStringLiteral("master"));
  master.Edit();
  events.clear();
  detail.Edit();
  EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(master.State(), dsEdit);
  detail.Cancel();
  master.Cancel();
  master.Append();
  master.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
  events.clear();
  detail.Append();
  EXPECT_TRUE(events.isEmpty()) << events.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(master.State(), dsInsert);
}

// A line appended and then cancelled has put the master into edit state but left it unmodified. So
// moving the master cancels that edit instead of posting it, and nothing reaches the log.
TEST_F(NestedLinkTest, ALineGivenUpLeavesNothingToPost) {
  Record(&master, QStringLiteral("master"));
  detail.Append();
  detail.Cancel();
  EXPECT_EQ(master.State(), dsEdit);
  EXPECT_FALSE(master.Modified());
  events.clear();
  master.Next();
  EXPECT_EQ(events, (QStringList{"master.BeforeCancel", "master.AfterCancel", "master.BeforeScroll",
                                 "master.AfterScroll"}));
  EXPECT_EQ(master.ChangeCount(), 0);
}

}  // namespace
}  // namespace vantor::test
