// Dataset events in the component library's order, navigation flags,
// browse-mode checks, and notifications of data sources while controls are
// disabled.
#include <gtest/gtest.h>

#include "ClientDataSetFixture.h"
#include "platform/os/Exceptions.h"
#include "util/QtPrinters.h"

namespace vantor::test {
namespace {

// The dataset is connected but not opened here, so each test decides when Open fires its events.
// The recorder is attached first, so BeforeOpen is heard.
class ClientDataSetEventsTest : public TItemsTest {
protected:
  void SetUp() override {
    server->AddProvider(QStringLiteral("pvdItems"), ItemsTable(5));
    cds = std::make_unique<TClientDataSet>();
    cds->SetAppServer(AppServerVariant(server));
    cds->SetProviderName(QStringLiteral("pvdItems"));
    events.Attach(cds.get());
  }
  // The steps rely on Take handing back only the events recorded since the previous Take.
  TEventRecorder events;
};

TEST_F(ClientDataSetEventsTest, FireInTheComponentLibrarysOrder) {
  struct TStep {
    const char* What;
    std::function<void(TClientDataSet*)> Run;
    QStringList Expected;
  };
  // The steps run in order on one dataset, each from the state the last one left. A delete while
  // inserting fires the cancel events. First on an untouched new record fires a cancel and then
  // its own scroll. Next at the end fires BeforeScroll without AfterScroll.
  const TStep steps[] = {
      {"open", [](TClientDataSet* d) { d->Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
      {"next", [](TClientDataSet* d) { d->Next(); }, {"BeforeScroll", "AfterScroll"}},
      {"edit", [](TClientDataSet* d) { d->Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {"post",
       [](TClientDataSet* d) {
         d->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
         d->Post();
       },
       {"BeforePost", "AfterPost"}},
      {"append", [](TClientDataSet* d) { d->Append(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"cancel the new record", [](TClientDataSet* d) { d->Cancel(); },
       {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}},
      {"edit again", [](TClientDataSet* d) { d->Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {"cancel the edit", [](TClientDataSet* d) { d->Cancel(); }, {"BeforeCancel", "AfterCancel"}},
      {"insert to delete", [](TClientDataSet* d) { d->Insert(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"delete while inserting", [](TClientDataSet* d) { d->Delete(); },
       {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}},
      {"append to leave", [](TClientDataSet* d) { d->Append(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"scroll gives up the untouched new record", [](TClientDataSet* d) { d->First(); },
       {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll", "BeforeScroll", "AfterScroll"}},
      {"insert", [](TClientDataSet* d) { d->Insert(); },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {"post insert",
       [](TClientDataSet* d) {
         d->FieldByName(QStringLiteral("ID"))->SetAsInteger(99);
         d->Post();
       },
       {"BeforePost", "AfterPost"}},
      {"delete", [](TClientDataSet* d) { d->Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"first", [](TClientDataSet* d) { d->First(); }, {"BeforeScroll", "AfterScroll"}},
      {"last", [](TClientDataSet* d) { d->Last(); }, {"BeforeScroll", "AfterScroll"}},
      {"next at the end", [](TClientDataSet* d) { d->Next(); }, {"BeforeScroll"}},
      {"edit, then scroll posts",
       [](TClientDataSet* d) {
         d->Edit();
         d->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("y"));
         // Prior during an edit posts before it scrolls, so the post events come between AfterEdit
         // and BeforeScroll.
         d->Prior();
       },
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
      {"close", [](TClientDataSet* d) { d->Close(); }, {"BeforeClose", "AfterClose"}},
  };
  for (const TStep& s : steps) {
    s.Run(cds.get());
    EXPECT_EQ(events.Take(), s.Expected) << s.What;
  }
}

// AfterScroll of a given-up new record is where the program refreshes what
// depends on the current record: it must find that record back in browse.
TEST_F(ClientDataSetEventsTest, AfterScrollOfAGivenUpNewRecordSeesTheRecordBefore) {
  const struct {
    const char* What;
    std::function<void(TClientDataSet*)> GiveUp;
  } ways[] = {
      {"cancel", [](TClientDataSet* d) { d->Cancel(); }},
      {"delete", [](TClientDataSet* d) { d->Delete(); }},
  };
  // Before each insert the cursor is put on record 3. That is the record AfterScroll must find
  // again, in browse, once the new record is given up.
  cds->Open();
  for (const auto& w : ways) {
    cds->SetRecNo(3);
    cds->Insert();
    F("ID")->SetAsInteger(42);
    TDataSetState state = dsInactive;
    int id = 0;
    // The handler is set after Insert, so the insert's own AfterScroll is not captured. It is
    // cleared right after the give-up, so the next SetRecNo does not overwrite state and id.
    cds->AfterScroll.Set(QStringLiteral("Look"), [&](TDataSet* d) {
      state = d->State();
      id = d->FieldByName(QStringLiteral("ID"))->AsInteger();
    });
    w.GiveUp(cds.get());
    cds->AfterScroll.Clear();
    EXPECT_EQ(state, dsBrowse) << w.What;
    EXPECT_EQ(id, 3) << w.What;
    EXPECT_EQ(cds->RecordCount(), 5) << w.What;
  }
}

TEST_F(ClientDataSetEventsTest, ARefusingBeforeScrollKeepsTheNewRecord) {
  cds->Open();
  cds->Append();
  F("ID")->SetAsInteger(42);
  // Abort raises EAbort inside BeforeScroll, so Cancel stops before it leaves insert state, and
  // the typed ID survives.
  cds->BeforeScroll.Set(QStringLiteral("Refuse"), [](TDataSet*) { Abort(); });
  EXPECT_THROW(cds->Cancel(), EAbort);
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_EQ(F("ID")->AsInteger(), 42);
}

TEST_F(ClientDataSetEventsTest, ARefusingBeforePostKeepsTheRecordInEditState) {
  cds->Open();
  // This handler writes BeforePost into the recorder itself. The expected list then holds
  // BeforePost, while the refused post adds no AfterPost.
  cds->BeforePost.Set(QStringLiteral("Refuse"), [this](TDataSet*) {
    events.Events << QStringLiteral("BeforePost");
    Abort();
  });
  cds->Edit();
  F("NAME")->SetAsString(QStringLiteral("held"));
  // This Take drops the edit events, so only what Post fires is compared.
  events.Take();
  EXPECT_THROW(cds->Post(), EAbort);
  EXPECT_EQ(events.Take(), QStringList{"BeforePost"});
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("held"));
  // A refused post logs no change, so the edit stays pending only in the record buffer.
  EXPECT_EQ(cds->ChangeCount(), 0);
}

TEST_F(ClientDataSetEventsTest, NewRecordDefaultsDoNotCountAsModified) {
  cds->Open();
  // Values set in OnNewRecord leave Modified false. First therefore gives up the first new record
  // (count 5), but posts the second, whose ID was typed (count 6).
  cds->OnNewRecord.Set(QStringLiteral("NewRecord"), [](TDataSet* d) {
    EXPECT_EQ(d->State(), dsInsert);
    d->FieldByName(QStringLiteral("FLAG"))->SetAsInteger(-1);
  });
  cds->Append();
  EXPECT_EQ(F("FLAG")->AsInteger(), -1);
  EXPECT_FALSE(cds->Modified());
  cds->First();  // nothing typed: the new record is given up
  EXPECT_EQ(cds->RecordCount(), 5);
  cds->Append();
  F("ID")->SetAsInteger(6);
  cds->First();  // typed: posted
  EXPECT_EQ(cds->RecordCount(), 6);
}

// With no rows, Bof and Eof are both true, and Edit turns into an insert.
TEST_F(ClientDataSetEventsTest, EditOnAnEmptyDatasetInserts) {
  server->Table(QStringLiteral("pvdItems")).Rows.clear();
  cds->Open();
  EXPECT_TRUE(cds->IsEmpty());
  EXPECT_TRUE(cds->Bof());
  EXPECT_TRUE(cds->Eof());
  cds->Edit();
  EXPECT_EQ(cds->State(), dsInsert);
}

TEST_F(ClientDataSetEventsTest, NavigationFlagsAndPositions) {
  cds->Open();
  EXPECT_TRUE(cds->Bof());
  EXPECT_FALSE(cds->Eof());
  EXPECT_EQ(cds->RecNo(), 1);
  // MoveBy answers the rows it actually moved. From record 4, asking for 10 reaches only record 5
  // (1) and sets Eof. A further 1 moves 0. Then -10 moves 4 back to record 1 and sets Bof.
  EXPECT_EQ(cds->MoveBy(3), 3);
  EXPECT_EQ(cds->RecNo(), 4);
  EXPECT_EQ(cds->MoveBy(10), 1);
  EXPECT_TRUE(cds->Eof());
  EXPECT_EQ(cds->MoveBy(1), 0);
  EXPECT_EQ(cds->MoveBy(-10), -4);
  EXPECT_TRUE(cds->Bof());
  cds->SetRecNo(3);
  EXPECT_EQ(F("ID")->AsInteger(), 3);
  // Walking backwards until Bof visits every record once.
  cds->Last();
  QList<int> seen;
  while (!cds->Bof()) {
    seen << F("ID")->AsInteger();
    cds->Prior();
  }
  EXPECT_EQ(seen, (QList<int>{5, 4, 3, 2, 1}));
}

TEST_F(ClientDataSetEventsTest, DeletingEverythingFromTheEndEndsAtBof) {
  cds->Open();
  cds->Last();
  int deleted = 0;
  // Last is called again after each Delete. The loop ends when the last delete empties the dataset
  // and Bof turns true, after five deletes, each one logged as a change.
  while (!cds->Bof()) {
    cds->Delete();
    ++deleted;
    cds->Last();
  }
  EXPECT_EQ(deleted, 5);
  EXPECT_TRUE(cds->IsEmpty());
  EXPECT_EQ(cds->ChangeCount(), 5);
}

TEST_F(ClientDataSetEventsTest, DisabledControlsHearNothingUntilTheOutermostEnable) {
  cds->Open();
  TDataSource source;
  source.SetDataSet(cds.get());
  int dataChanges = 0, stateChanges = 0;
  source.OnDataChange.Set(QStringLiteral("DataChange"), [&](TField*) { ++dataChanges; });
  source.OnStateChange.Set(QStringLiteral("StateChange"), [&](TDataSource*) { ++stateChanges; });
  // Disabling nests like a counter. The first EnableControls leaves the controls disabled. Only
  // the outermost enable tells the source, once per kind, collapsing Next, Edit and the field
  // change.
  cds->DisableControls();
  cds->DisableControls();
  cds->Next();
  cds->Edit();
  F("NAME")->SetAsString(QStringLiteral("quiet"));
  cds->EnableControls();
  EXPECT_TRUE(cds->ControlsDisabled());
  EXPECT_EQ(dataChanges, 0);
  EXPECT_EQ(stateChanges, 0);
  cds->EnableControls();
  EXPECT_FALSE(cds->ControlsDisabled());
  EXPECT_EQ(stateChanges, 1);  // browse → edit, told once
  EXPECT_EQ(dataChanges, 1);   // one data-set-changed notification
  cds->Post();
  // With the controls enabled again, Post reports edit to browse at once.
  EXPECT_EQ(stateChanges, 2);
}

TEST_F(ClientDataSetEventsTest, DatasetEventsAreSuspendedAndRestoredByName) {
  cds->Open();
  const QStringList names{"BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"};
  QList<TEventHandler> saved;
  for (const QString& n : names) {
    // Events are looked up here in lower case and restored below by their mixed-case names, so
    // GetEvent ignores case. Saving and restoring brings back the recorder's handler by name.
    TEventBase* e = cds->GetEvent(n.toLower());
    ASSERT_NE(e, nullptr) << n.toStdString();
    saved << e->Save();
    e->Clear();
  }
  events.Take();
  cds->Next();
  cds->Edit();
  cds->Post();
  EXPECT_TRUE(events.Take().isEmpty());
  for (int i = 0; i < names.size(); ++i) cds->GetEvent(names.at(i))->Restore(saved.at(i));
  EXPECT_EQ(cds->AfterScroll.Name(), QStringLiteral("RecordAfterScroll"));
  cds->Next();
  EXPECT_EQ(events.Take(), (QStringList{"BeforeScroll", "AfterScroll"}));
}

TEST_F(ClientDataSetEventsTest, FieldNotFoundNamesTheField) {
  cds->setObjectName(QStringLiteral("cdsMain"));
  cds->Open();
  // FindField answers null for an unknown name and matches names without regard to case.
  // FieldByName raises instead, with the dataset's object name before the message.
  EXPECT_EQ(cds->FindField(QStringLiteral("nope")), nullptr);
  EXPECT_EQ(cds->FindField(QStringLiteral("name")), F("NAME"));
  try {
    cds->FieldByName(QStringLiteral("TJ999"));
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("cdsMain: Field 'TJ999' not found"));
  }
}

}  // namespace
}  // namespace vantor::test
