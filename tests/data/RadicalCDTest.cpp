// The root data module against a scripted server and work centre: the
// handshake and its refusals, audit stamps and FLAG counting through add,
// modify, refused apply and retry, the apply's order of posting and
// normalising, handlers put back after a routine, reopening with a
// condition the server refuses, text conversion of the module's datasets
// through the real converter, and refused rows shown and logged.
#include <QDate>
#include <gtest/gtest.h>

#include "RadicalTestSupport.h"
#include "data/KnlRadical.h"
#include "language/CodeConverter.h"
#include "platform/db/DataPacket.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/AlertLog.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/remote/SocketConnection.h"
#include "support/LibRTTI.h"
#include "util/PacketTestUtil.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"
#include "util/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace vantor::test {
namespace {

// Returns with audit columns: ID 1 carries FLAG 7, ID 2 FLAG 999, ID 3 FLAG 0.
TMemoryTable AuditTable() {
  // Builds the provider table every audit test starts from. The three FLAG values give an ordinary
  // count (7), the top of the range (999) and zero, so the FLAG cases can check a normal
  // increment, a wrap-around and a start from zero on one table.
  TMemoryTable t;
  t.Fields = {Field("ID", ftInteger, 0, true), Field("CODE", ftString, 10),   Field("COMPANY", ftString, 10),
              Field("CREATOR", ftString, 10),  Field("USR_GROUP", ftString, 10), Field("CREATE_DATE", ftString, 17),
              Field("MODIFIER", ftString, 10), Field("MODI_DATE", ftString, 17), Field("FLAG", ftInteger)};
  // MODIFIER and MODI_DATE start null on every row, so a value found there after an apply can only
  // have come from the modify stamp.
  const QVariant null = Null();
  // Worked row for id 2: ID 2, CODE "C2", COMPANY DEMO, CREATOR OLD, USR_GROUP G00, CREATE_DATE
  // 20230101, two nulls, and FLAG 999 from the nested conditional.
  for (int id : {1, 2, 3})
    t.Rows << QVariantList{id, QStringLiteral("C%1").arg(id), QStringLiteral("DEMO"), QStringLiteral("OLD"),
                           QStringLiteral("G00"), QStringLiteral("20230101"), null, null,
                           id == 1 ? 7 : id == 2 ? 999 : 0};
  return t;
}

class RadicalTest : public ::testing::Test {
protected:
  // brokers_ and dm_ receive &form_, which is already built because form_ is declared before them.
  // The initialiser list follows declaration order, so reordering the member declarations would
  // hand them an unconstructed form side.
  RadicalTest() : suite_(QStringLiteral(VANTOR_BIN_DIR)), brokers_(nullptr, &form_), dm_(nullptr, &form_) {
    // These identity values come back in the tests. The handshake expects them as Connect's
    // arguments, and the audit test expects ADMIN, G01 and DEMO in an added row's stamps.
    brokers_.ProgramID = QStringLiteral("RTNI01");
    brokers_.UserID = QStringLiteral("ADMIN");
    brokers_.UserGroup = QStringLiteral("G01");
    brokers_.CompanyID = QStringLiteral("DEMO");
    brokers_.DatabaseName = QStringLiteral("DEMO");
    brokers_.ProgramFlag = true;
    // Gives the brokers the scripted work centre. Its GetMessage builds "<kind><code>:%s", which
    // is why message checks look for prefixes such as "E000032:".
    workCenter_.Attach(brokers_);
    dm_.Brokers = &brokers_;
    // A fixed date makes stamps written without a handshake predictable; the audit test expects
    // exactly this value in CREATE_DATE and MODI_DATE.
    dm_.ServerDate = QStringLiteral("20240315");
  }

  // cdsMain over the server's audit table, stamped as the base module does.
  void OpenMain(TRadicalServer& server) {
    // This must come before Open, because the dataset asks the server for the pvdMain packet when
    // it opens.
    server.Tables().AddProvider(QStringLiteral("pvdMain"), AuditTable());
    // The server lives on the test's stack, so the reference gets a deleter that does nothing. It
    // is kept in serverRef_ so the dispatch stays reachable after OpenMain returns.
    serverRef_ = TDispatchRef(&server, [](TDispatch*) {});
    cds_.SetProviderName(QStringLiteral("pvdMain"));
    cds_.SetAppServer(VarFromDispatch(serverRef_));
    // Both handlers carry the names a form would give them. Later tests compare these names to
    // check that the module put the same handlers back after suspending them.
    cds_.OnNewRecord.Set(QStringLiteral("cdsMainNewRecord"), [this](TDataSet* ds) { dm_.StampAuditFields(ds); });
    cds_.AfterEdit.Set(QStringLiteral("cdsMainAfterEdit"), [this](TDataSet* ds) { dm_.StampAuditFields(ds); });
    cds_.Open();
  }
  // Returns the named column of the first row whose column 0 (ID) equals id. An ID not on the
  // server gives an invalid QVariant, which toInt turns into 0.
  QVariant ServerCell(TRadicalServer& server, int id, const char* column) {
    const TMemoryTable& t = server.Tables().Table(QStringLiteral("pvdMain"));
    for (const QVariantList& row : t.Rows)
      if (row.value(0).toInt() == id) return row.value(t.ColumnOf(QLatin1String(column)));
    return QVariant();
  }

  // Members are destroyed in reverse order, so cds_, whose handlers capture this and call dm_,
  // goes before serverRef_, dm_ and the rest.
  TTempSuite suite_;
  TRadicalFormSide form_;
  TRadicalWorkCenter workCenter_;
  TBrokers brokers_;
  TdmRadical dm_;
  TDispatchRef serverRef_;
  TClientDataSet cds_;
};

// --- the handshake --------------------------------------------------------------------------

struct THandshakeCase {
  const char* Name;
  int ConnectResult;
  bool Expected;
  int SvrDataCalls;
  const char* UserGroup;
  const char* Values = nullptr;  // SvrData's answer; null: the scripted server's own
  int MaxRecord = 40;            // as the broker reads MAX_RECORD afterwards
};

// Each case registers fresh server classes, so the creation counters start at zero. The scripted
// server's Connect result decides the login: 0 connects, and any other value, -1 included, leaves
// it unconnected, so its SvrData raises EOleError.
TEST_F(RadicalTest, HandshakeSendsTheLoginAndARefusalPropagatesFromTheServerValues) {
  const THandshakeCase cases[] = {
      {"accepted", 0, true, 1, "G01"},
      {"refused login", 3, false, 1, ""},
      {"refused for another user", -1, false, 1, ""},
      // The server's own line ends: no CR is left on a value.
      {"lines ended by CR LF", 0, true, 1, "G02", "USER_GROUP=G02\r\nBaseLimited=Y\r\nMAX_RECORD=25\r\n", 25},
      {"lines ended by CR", 0, true, 1, "G03", "USER_GROUP=G03\rMAX_RECORD=30", 30},
  };
  for (const THandshakeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServerClasses classes;
    classes.Data().ConnectResult = c.ConnectResult;
    if (c.Values) classes.Data().Values = QString::fromLatin1(c.Values);
    // Each case gets a module of its own, so nothing from the previous case's connection is
    // reused.
    TdmRadical dm(nullptr, &form_);
    dm.Brokers = &brokers_;
    // Cleared before connecting, so the user group checked below can only come from this case's
    // SvrData answer; refused cases leave it empty.
    brokers_.ServerValues.Clear();
    // A refused login is told by the server's refusal of its values.
    if (c.Expected)
      EXPECT_TRUE(dm.ConnectServer());
    else
      EXPECT_THROW(dm.ConnectServer(), EOleError);
    // The data server is created once even when the login is refused, because the refusal only
    // shows at SvrData.
    EXPECT_EQ(classes.DataCreated, 1) << "in process for 127.0.0.1";
    EXPECT_TRUE(VarIsDispatch(dm.AppServer));
    EXPECT_TRUE(dm.MIDAS->Connected());
    EXPECT_EQ(dm.MIDAS->Address(), QStringLiteral("127.0.0.1"));
    // The login goes as one array, in this order: program, user, company, database, then two true
    // flags.
    const QVariantList expectedArgs{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("DEMO"),
                                    QStringLiteral("DEMO"), true, true};
    EXPECT_EQ(classes.Data().ConnectArgs, expectedArgs);
    // Connect receives its first argument by reference, as the scripted server reads from the
    // by-ref mask.
    EXPECT_TRUE(classes.Data().ConnectByRef);
    // SvrData is asked once per connect, whether or not the login was accepted.
    EXPECT_EQ(classes.Data().SvrDataCalls, c.SvrDataCalls);
    // The value is looked up as "user_group" while the server sends "USER_GROUP", so the lookup
    // must not depend on case. The CR cases also expect no trailing CR on the value.
    EXPECT_EQ(brokers_.ServerValues.Value(QStringLiteral("user_group")), QLatin1String(c.UserGroup));
    if (c.Expected) EXPECT_EQ(brokers_.GetMaxRecord(), c.MaxRecord);
    // The lookup server is created only after an accepted login; a refused one leaves scLookUpData
    // without an application server.
    EXPECT_EQ(classes.LookupCreated, c.Expected ? 1 : 0);
    EXPECT_EQ(VarIsDispatch(dm.scLookUpData->AppServer()), c.Expected) << "lookup data only after a login";
  }
}

TEST_F(RadicalTest, HandshakeWithoutAServerHostOrWithAClosedPortRaises) {
  struct TCase {
    const char* Name;
    const char* Ini;
  } cases[] = {
      {"host left empty", "[Client Components]\nLangType=CHS\n[Server Information]\nComputerName=\n"},
      {"closed port", "[Client Components]\nLangType=CHS\n[Server Information]\nComputerName=127.0.0.2\nServerPort=1\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TServerClasses classes;
    // Overwrites the suite's VantorC.ini for this case, so each case reads only its own server
    // section.
    suite_.WriteFile(QStringLiteral("VantorC.ini"), QByteArray(c.Ini));
    TdmRadical dm(nullptr, &form_);
    dm.Brokers = &brokers_;
    EXPECT_THROW(dm.ConnectServer(), ESocketConnectionError);
    EXPECT_EQ(classes.DataCreated, 0) << "no in-process server for another host";
  }
}

// RefreshServerDate takes the date from the server's Whatis. When Whatis raises, it falls back to
// today's local date as yyyyMMdd, and a module that never connected keeps whatever ServerDate it
// had.
TEST_F(RadicalTest, ServerDateFromTheServerElseTheLocalDate) {
  TServerClasses classes;
  ASSERT_TRUE(dm_.ConnectServer());
  // Emptied first, so the value checked next can only come from this refresh.
  dm_.ServerDate.clear();
  dm_.RefreshServerDate();
  EXPECT_EQ(dm_.ServerDate, QStringLiteral("20240315"));
  // classes.Data() is the very object the module connected to, because every creation answers the
  // same server, so this switch affects the next refresh.
  classes.Data().WhatisFails = true;
  dm_.RefreshServerDate();
  EXPECT_EQ(dm_.ServerDate, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));

  TdmRadical unconnected(nullptr, &form_);
  unconnected.ServerDate = QStringLiteral("19991231");
  unconnected.RefreshServerDate();
  EXPECT_EQ(unconnected.ServerDate, QStringLiteral("19991231"));
}

// --- audit stamps and FLAG ------------------------------------------------------------------

struct TFlagCase {
  const char* Name;
  int Id;         // 0: a new record
  int Edits;      // edit-and-post rounds before the first apply
  int Refusals;   // applies the server refuses, each followed by a return to edit
  int Expected;   // FLAG on the server afterwards
};

// Worked numbers: ID 1 starts at 7 and ends at 8 however many edits or refusals come first. ID 2
// at 999 wraps to 0, ID 3 goes from 0 to 1, and a new record (ID 10) gets 1. An edit turns FLAG
// into a negative mark (7 becomes -8, see the audit test), so further edits of the same pending
// record add nothing.
TEST_F(RadicalTest, EachAppliedChangeAddsExactlyOneToFlag) {
  const TFlagCase cases[] = {
      {"new record", 0, 0, 0, 1},
      {"new record refused twice", 0, 0, 2, 1},
      {"edited once", 1, 1, 0, 8},
      {"edited twice before apply", 1, 2, 0, 8},
      {"edited, refused, retried", 1, 1, 1, 8},
      {"edited, refused three times", 1, 1, 3, 8},
      {"999 wraps", 2, 1, 0, 0},
      {"999 edited twice wraps once", 2, 2, 0, 0},
      {"999 refused and retried wraps once", 2, 1, 2, 0},
      {"0 edited", 3, 1, 0, 1},
  };
  for (const TFlagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRadicalServer server;
    // All cases share the fixture's dataset; it is closed and reopened on each case's new server.
    TClientDataSet& cds = cds_;
    cds.Close();
    OpenMain(server);
    // New records use ID 10, which AuditTable never contains.
    const int id = c.Id ? c.Id : 10;
    if (c.Id == 0) {
      cds.Append();
      cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
      cds.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("NEW"));
      cds.Post();
    } else {
      ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), id));
      for (int i = 0; i < c.Edits; ++i) {
        cds.Edit();
        cds.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("E%1").arg(i));
        cds.Post();
      }
    }
    int refusals = c.Refusals;
    // The decrement comes after the test. With Refusals 2, the first two applies see 2 and 1 and
    // are refused; the third sees 0 and gets an empty message, which the server takes as accepted.
    server.Tables().FailRow = [&refusals](const TDeltaRow&) {
      return refusals-- > 0 ? QStringLiteral("refused for the test") : QString();
    };
    int attempts = 0;
    // ApplyDataSet returns false on a refused apply. The assertion stops the loop after nine
    // retries, so a module that never succeeds cannot hang the test.
    while (!dm_.ApplyDataSet(&cds)) {
      ASSERT_LT(++attempts, 10);
      // As the form does after a refused save: the record goes back to edit.
      ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), id));
      // An unchanged Edit and Post still fires AfterEdit, and with it the stamp; this is the path
      // that must not count a second time.
      cds.Edit();
      cds.Post();
    }
    // Exactly one retry per refusal.
    EXPECT_EQ(attempts, c.Refusals);
    EXPECT_EQ(ServerCell(server, id, "FLAG").toInt(), c.Expected);
    ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), id));
    // The client row must show the same normalised FLAG as the server, and no change may be left
    // pending.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("FLAG"))->AsInteger(), c.Expected);
    EXPECT_EQ(cds.ChangeCount(), 0);
  }
}

// An addition is stamped with company, user, group, ServerDate and FLAG 1. A modification is
// stamped with the user and date of its first edit only, and its creator is left alone.
TEST_F(RadicalTest, AuditFieldsAreStampedOnAddAndModify) {
  TRadicalServer server;
  OpenMain(server);
  cds_.Append();
  cds_.FieldByName(QStringLiteral("ID"))->SetAsInteger(20);
  cds_.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("ADD"));
  cds_.Post();
  ASSERT_TRUE(dm_.ApplyDataSet(&cds_));
  const QStringList added = {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "FLAG"};
  const QVariantList expectedAdded{QStringLiteral("DEMO"), QStringLiteral("ADMIN"), QStringLiteral("G01"),
                                   QStringLiteral("20240315"), 1};
  // Values are compared as text through VarToStr, so the integer FLAG and the string columns go
  // through the same check whatever variant type the server stored.
  for (int i = 0; i < added.size(); ++i)
    EXPECT_EQ(VarToStr(ServerCell(server, 20, added[i].toLatin1())), VarToStr(expectedAdded[i])) << added[i].toStdString();

  ASSERT_TRUE(cds_.Locate(QStringLiteral("ID"), 1));
  // The user changes before the first edit, so MODIFIER must come out as LIN, not ADMIN.
  brokers_.UserID = QStringLiteral("LIN");
  cds_.Edit();
  // Worked: the stored FLAG 7 becomes -(7 + 1) = -8 while the change is pending, and the apply
  // later makes it 8.
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("FLAG"))->AsInteger(), -8);
  cds_.Post();
  // A second edit before the apply finds the record stamped: nothing moves.
  brokers_.UserID = QStringLiteral("WANGF");
  dm_.ServerDate = QStringLiteral("20240316");
  cds_.Edit();
  cds_.Post();
  ASSERT_TRUE(dm_.ApplyDataSet(&cds_));
  EXPECT_EQ(VarToStr(ServerCell(server, 1, "MODIFIER")), QStringLiteral("LIN"));
  EXPECT_EQ(VarToStr(ServerCell(server, 1, "MODI_DATE")), QStringLiteral("20240315"));
  // CREATOR keeps the value from AuditTable.
  EXPECT_EQ(VarToStr(ServerCell(server, 1, "CREATOR")), QStringLiteral("OLD")) << "a modification keeps the creator";
}

// A record left in insert state has to be posted, with its BeforePost, before the apply sends
// anything. An exception from BeforePost must come out of ApplyDataSet with no server call made
// and the dataset still in insert.
TEST_F(RadicalTest, ApplyPostsTheOpenRecordWithItsEventsBeforeAnythingIsSent) {
  TRadicalServer server;
  OpenMain(server);
  int checks = 0;
  cds_.BeforePost.Set(QStringLiteral("cdsMainBeforePost"), [&checks](TDataSet* ds) {
    ++checks;
    if (ds->FieldByName(QStringLiteral("CODE"))->AsString().isEmpty())
      throw EDatabaseError(QStringLiteral("Field 'CODE' must have a value"));
  });
  cds_.Append();
  cds_.FieldByName(QStringLiteral("ID"))->SetAsInteger(30);
  EXPECT_THROW(dm_.ApplyDataSet(&cds_), EDatabaseError);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(server.Tables().ApplyCalls, 0) << "nothing is sent while a required field is empty";
  EXPECT_EQ(cds_.State(), dsInsert) << "the user stays on the record";

  cds_.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("OK"));
  ASSERT_TRUE(dm_.ApplyDataSet(&cds_));
  EXPECT_EQ(ServerCell(server, 30, "FLAG").toInt(), 1);
  // There are two checks in all, one for each apply's post of the open record. The posts that
  // normalise FLAG run with BeforePost suspended, so they add none.
  EXPECT_EQ(checks, 2) << "the FLAG normalisation posts without the form's rules";
  // The suspended handlers are assigned again after a successful apply.
  EXPECT_TRUE(cds_.BeforePost.Assigned());
  EXPECT_TRUE(cds_.AfterEdit.Assigned());
}

// The FLAG handler refuses any positive value, which the normalisation writes when it turns -8
// into 8, so the apply raises partway through. The module must still restore its handlers and
// re-enable controls.
TEST_F(RadicalTest, SuspendedEventsAndDetachedValidationComeBackWhenARoutineRaises) {
  TRadicalServer server;
  OpenMain(server);
  cds_.BeforePost.Set(QStringLiteral("cdsMainBeforePost"), [](TDataSet*) {});
  TField* flag = cds_.FieldByName(QStringLiteral("FLAG"));
  flag->OnChange.Set(QStringLiteral("FlagChange"), [](TField* f) {
    if (f->AsInteger() > 0) throw EDatabaseError(QStringLiteral("FLAG refused"));
  });
  ASSERT_TRUE(cds_.Locate(QStringLiteral("ID"), 1));
  cds_.Edit();
  cds_.Post();
  EXPECT_THROW(dm_.ApplyDataSet(&cds_), EDatabaseError);
  // Handlers are compared by name, so the restored handlers must be the originals, not
  // replacements.
  EXPECT_EQ(cds_.BeforePost.Name(), QStringLiteral("cdsMainBeforePost"));
  EXPECT_EQ(cds_.AfterEdit.Name(), QStringLiteral("cdsMainAfterEdit"));
  EXPECT_FALSE(cds_.ControlsDisabled());

  // FillNullFields: the validation it detaches is back after a failing write.
  TField* code = cds_.FieldByName(QStringLiteral("MODIFIER"));
  // Counts OnValidate calls; FillNullFields detaches this handler while it writes defaults.
  int validations = 0;
  code->OnValidate.Set(QStringLiteral("ModifierValidate"), [&validations](TField*) { ++validations; });
  // Makes every write to MODIFIER raise, so FillNullFields fails while its validation is detached.
  code->OnChange.Set(QStringLiteral("ModifierChange"), [](TField*) { throw EDatabaseError(QStringLiteral("no")); });
  // Cleared so that FLAG writes in the following steps cannot raise.
  flag->OnChange.Clear();
  cds_.Cancel();
  cds_.Append();
  // After the raise, OnValidate is back under its own name and has not been called.
  EXPECT_THROW(dm_.FillNullFields(&cds_), EDatabaseError);
  EXPECT_EQ(code->OnValidate.Name(), QStringLiteral("ModifierValidate"));
  EXPECT_EQ(validations, 0);
  code->OnChange.Clear();
  // With the raising handler gone, FillNullFields completes. Null fields get empty defaults
  // (MODIFIER a non-null empty string, ID 0), and still no validation runs.
  dm_.FillNullFields(&cds_);
  EXPECT_EQ(validations, 0) << "empty defaults are not validated";
  EXPECT_FALSE(code->IsNull());
  EXPECT_EQ(code->AsString(), QString());
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
  EXPECT_EQ(code->OnValidate.Name(), QStringLiteral("ModifierValidate"));
}

TEST_F(RadicalTest, NestedLinesAreNormalisedWithTheirMaster) {
  TMemoryTable orders;
  TPacketFieldDef lines = Field("LINES", ftDataSet);
  lines.Children = {Field("LINE", ftInteger, 0, true), Field("ITEM", ftString, 10), Field("FLAG", ftInteger)};
  orders.Fields = {Field("ID", ftInteger, 0, true), Field("CUSTOMER", ftString, 10), Field("FLAG", ftInteger), lines};
  orders.Rows << QVariantList{1, QStringLiteral("C1"), 4,
                              QVariantList{QVariant(QVariantList{1, QStringLiteral("I1"), 2}),
                                           QVariant(QVariantList{2, QStringLiteral("I2"), 5})}};
  TRadicalServer server;
  server.Tables().AddProvider(QStringLiteral("pvdOrders"), orders);
  // The same non-owning reference as in OpenMain, since the server is a local.
  serverRef_ = TDispatchRef(&server, [](TDispatch*) {});
  // Both datasets are parented to dm_, which is how OpenNestedDataSets finds the detail among the
  // module's datasets.
  auto* master = new TClientDataSet(&dm_);
  master->SetProviderName(QStringLiteral("pvdOrders"));
  master->SetAppServer(VarFromDispatch(serverRef_));
  auto* detail = new TClientDataSet(&dm_);
  // The same stamping handlers a form gives its datasets; the detail's AfterEdit name is checked
  // after the apply.
  for (TClientDataSet* ds : {master, detail}) {
    ds->OnNewRecord.Set(QStringLiteral("NewRecord"), [this](TDataSet* d) { dm_.StampAuditFields(d); });
    ds->AfterEdit.Set(QStringLiteral("AfterEdit"), [this](TDataSet* d) { dm_.StampAuditFields(d); });
  }
  master->Open();
  // Binds the detail to the master's LINES field; the detail stays closed until OpenNestedDataSets
  // runs.
  detail->SetDataSetField(qobject_cast<TDataSetField*>(master->FieldByName(QStringLiteral("LINES"))));
  dm_.OpenNestedDataSets();
  ASSERT_TRUE(detail->Active()) << "a closed detail of the module is opened";

  ASSERT_TRUE(detail->Locate(QStringLiteral("LINE"), 1));
  detail->Edit();
  detail->FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("I1X"));
  detail->Post();
  detail->Append();
  detail->FieldByName(QStringLiteral("LINE"))->SetAsInteger(3);
  detail->FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("I3"));
  detail->Post();
  ASSERT_TRUE(dm_.ApplyDataSet(master));

  const QVariantList row = server.Tables().Table(QStringLiteral("pvdOrders")).Rows.value(0);
  EXPECT_EQ(row.value(2).toInt(), 5) << "the master counts its lines' change once";
  QHash<int, int> lineFlags;
  // Maps LINE (column 0 of each nested row) to its FLAG (column 2).
  for (const QVariant& line : row.value(3).toList()) lineFlags.insert(line.toList().value(0).toInt(), line.toList().value(2).toInt());
  EXPECT_EQ(lineFlags.value(1), 3);
  EXPECT_EQ(lineFlags.value(2), 5);
  EXPECT_EQ(lineFlags.value(3), 1);
  EXPECT_EQ(detail->AfterEdit.Name(), QStringLiteral("AfterEdit"));
  EXPECT_FALSE(detail->ControlsDisabled());
}

// --- reopening with a new condition --------------------------------------------------------

TEST_F(RadicalTest, ARefusedConditionIsReportedAndKeepsTheRows) {
  // A condition containing BAD makes the scripted server raise from AS_DataRequest. The module
  // shows the error through the E000032 message and returns false, and the previous rows stay
  // open.
  TRadicalServer server;
  OpenMain(server);
  const int rows = cds_.RecordCount();
  ASSERT_EQ(rows, 3);
  TScriptedDialogHost dialogs;
  // One OK answer is scripted for the error message.
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(dm_.ReopenWithCondition(&cds_, QStringLiteral("BAD=1")));
  EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("E000032:"))) << dialogs.Last().Message.Text.toStdString();
  // The server's text, which names BAD, fills the message's %s.
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("BAD")));
  EXPECT_TRUE(cds_.Active());
  EXPECT_EQ(cds_.RecordCount(), rows);

  // An accepted condition reopens the dataset, and the server records the condition together with
  // the second argument as its request.
  EXPECT_TRUE(dm_.ReopenWithCondition(&cds_, QStringLiteral("ID=1"), QStringLiteral("x")));
  EXPECT_TRUE(cds_.Active());
  EXPECT_EQ(server.Tables().Requests.last(), QVariant(QVariantList{QStringLiteral("ID=1"), QStringLiteral("x")}));
}

// --- text conversion ------------------------------------------------------------------------

// A BIG5 interface over a GB database: the interface shows traditional
// characters and what the user types is stored simplified.
TEST_F(RadicalTest, TextConversionCoversTheTextFieldsOfTheModulesDataSets) {
  // The system code page is 936, while the ini asks for a 950 interface over a 936 database, so
  // the converter has work to do.
  TScopedEnv codePage("VANTOR_CODEPAGE", QByteArray("936"));
  suite_.WriteFile(QStringLiteral("VantorC.ini"),
                   QByteArrayLiteral("[Client Components]\nLangType=CHT\n[CodePage]\nUICodePage=950\nDBCodePage=936\n"
                                     "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n"));
  TCodeConverter converter;
  ASSERT_TRUE(converter.HasTranslator());
  // This is the converter mode the test expects for this pair of code pages.
  ASSERT_EQ(converter.DBConvertMode(), 2);
  // The module reaches the converter through the form side.
  form_.Conv = &converter;

  // One field of each text kind, one field with its own OnGetText, and an integer with a label.
  // The dataset is parented to dm_, so the module counts it among its datasets.
  auto* lines = new TwwClientDataSet(&dm_);
  lines->CreateField(ftString, QStringLiteral("NAME"), 20)->SetDisplayLabel(QStringLiteral("供应商简称"));
  lines->CreateField(ftWideString, QStringLiteral("WIDE"), 20);
  lines->CreateField(ftFixedChar, QStringLiteral("FIXED"), 4);
  lines->CreateField(ftMemo, QStringLiteral("NOTE"));
  lines->CreateField(ftString, QStringLiteral("OWN"), 20)
      ->OnGetText.Set(QStringLiteral("OwnGetText"), [](TField* f, QString& t, bool) { t = f->AsString(); });
  lines->CreateField(ftInteger, QStringLiteral("QTY"))->SetDisplayLabel(QStringLiteral("验退数量"));
  lines->CreateDataSet();
  // Appended so that the SetAsString and SetText calls below write to a record in insert state.
  lines->Append();
  // A dataset of another kind is not the module's to convert.
  auto* plain = new TClientDataSet(&dm_);
  plain->CreateField(ftString, QStringLiteral("NAME"), 20)->SetDisplayLabel(QStringLiteral("简称"));
  plain->CreateDataSet();

  dm_.InstallTextConversion();

  // Expected per field: text fields get both conversion handlers, OWN keeps its own OnGetText and
  // only gains DOSetText, and QTY gets no handler. Chinese labels are converted, while labels that
  // are just the field name stay unchanged.
  const struct {
    const char* Field;
    const char* GetText;  // the handler bound afterwards
    const char* SetText;
    const char* Label;
  } cases[] = {
      {"NAME", "DOGetText", "DOSetText", "供應商簡稱"}, {"WIDE", "DOGetText", "DOSetText", "WIDE"},
      {"FIXED", "DOGetText", "DOSetText", "FIXED"},   {"NOTE", "DOGetText", "DOSetText", "NOTE"},
      {"OWN", "OwnGetText", "DOSetText", "OWN"},      {"QTY", "", "", "驗退數量"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    TField* f = lines->FieldByName(QLatin1String(c.Field));
    EXPECT_EQ(f->OnGetText.Name(), QLatin1String(c.GetText));
    EXPECT_EQ(f->OnSetText.Name(), QLatin1String(c.SetText));
    EXPECT_EQ(f->DisplayLabel(), QString::fromUtf8(c.Label));
  }
  // Controls are enabled again after the installation.
  EXPECT_FALSE(lines->ControlsDisabled());
  EXPECT_FALSE(plain->FieldByName(QStringLiteral("NAME"))->OnGetText.Assigned());
  EXPECT_EQ(plain->FieldByName(QStringLiteral("NAME"))->DisplayLabel(), QStringLiteral("简称"));

  TField* name = lines->FieldByName(QStringLiteral("NAME"));
  // Stored simplified text is shown traditional through DOGetText, and text typed in traditional
  // is stored simplified through DOSetText; an empty text stays empty.
  name->SetAsString(QStringLiteral("验退单"));
  EXPECT_EQ(name->Text(), QStringLiteral("驗退單"));
  name->SetText(QStringLiteral("華東精工"));
  EXPECT_EQ(name->AsString(), QStringLiteral("华东精工"));
  name->SetText(QString());
  EXPECT_EQ(name->AsString(), QString());
}

// --- refused rows ----------------------------------------------------------------------------

// Each alert-log line written under the name in the suite's log folder.
QStringList AlertLogLines(const QString& folder) {
  // Reads every file directly in the folder and splits each into lines. Files that cannot be
  // opened are skipped, and an empty folder gives an empty list.
  QStringList lines;
  QDirIterator it(folder, QDir::Files);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) lines += QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  }
  return lines;
}

// The log folder is removed and recreated for each case, so the lines checked come only from this
// report. Worked: in "failed again" the error has code 7 and previous code 19, so one line must
// end in PreviousError :19 and none may end in PreviousError :7.
TEST_F(RadicalTest, ARefusedRowIsShownAndLoggedWithItsPreviousError) {
  const struct {
    const char* Name;
    int ErrorCode;
    int PreviousError;
  } cases[] = {{"first failure", 19, 0}, {"failed again", 7, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(suite_.FilePath(QStringLiteral("Log"))).removeRecursively();
    QDir().mkpath(suite_.FilePath(QStringLiteral("Log")));
    TReconcileError error;
    error.Message = QStringLiteral("供应商已停用");
    error.Context = QStringLiteral("MOCTJ 5901-0001");
    error.ErrorCode = c.ErrorCode;
    error.PreviousError = c.PreviousError;
    TScriptedDialogHost dialogs;
    dialogs.Expect(kMessageKind, mrOk);
    dm_.ReportReconcileError(error);
    // Exactly one dialog is shown, and it carries the server's message.
    ASSERT_EQ(dialogs.Records().size(), 1);
    EXPECT_TRUE(dialogs.Last().Message.Text.contains(error.Message)) << dialogs.Last().Message.Text.toStdString();
    const QStringList lines = AlertLogLines(suite_.FilePath(QStringLiteral("Log")));
    // This text comes directly before each label in the logged lines.
    const QString prefix = QStringLiteral("Single保存失败");
    // Lines are trimmed and matched at their end, so whatever stands before the prefix does not
    // matter.
    const auto has = [&lines](const QString& end) {
      return std::any_of(lines.begin(), lines.end(), [&end](const QString& l) { return l.trimmed().endsWith(end); });
    };
    EXPECT_TRUE(has(prefix + QStringLiteral("Context :MOCTJ 5901-0001"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(has(prefix + QStringLiteral("PreviousError :%1").arg(c.PreviousError)))
        << lines.join('\n').toStdString();
    EXPECT_FALSE(has(QStringLiteral("PreviousError :%1").arg(c.ErrorCode))) << "the new code is not the previous one";
  }
}

}  // namespace
}  // namespace vantor::test
