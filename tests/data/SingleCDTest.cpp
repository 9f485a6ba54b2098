// The single-table data module against an in-memory provider, a scripted
// work centre and counter service: values carried into the next record,
// presets, user-defined defaults and the order of a new record's steps,
// AutoKey, the rights check before modifying, reconcile reports, title
// sorting, the MultiSelected column, decimal lists and combo texts.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include "RadicalTestSupport.h"
#include "SingleFormSide.h"
#include "data/SingleCD.h"
#include "data/libUDF.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/ui/wwDBComboBox.h"
#include "language/CodeConverter.h"
#include "util/DbTestUtil.h"
#include "util/PacketTestUtil.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"

namespace vantor::test {
namespace {

// Returns: ID key, TJ005 warehouse, TJ001 supplier, UDF01 text, UDF51 number.
TMemoryTable ReturnsTable() {
  // IDs 1 to 3 carry warehouses W2, W3 and W1, so ordering by TJ005 gives a different order from
  // ID order (W2,W3,W1). Suppliers S01 to S03 follow the ID order.
  TMemoryTable t;
  t.Fields = {Field("ID", ftInteger, 0, true), Field("TJ005", ftString, 10), Field("TJ001", ftString, 10),
              Field("UDF01", ftString, 255), Field("UDF51", ftFloat)};
  const char* warehouses[] = {"W2", "W3", "W1"};
  for (int id = 1; id <= 3; ++id)
    t.Rows << QVariantList{id, QLatin1String(warehouses[id - 1]), QStringLiteral("S0%1").arg(id), QString(), 0.0};
  return t;
}

// The provider protocol of the in-memory tables, the base-data limits the
// test sets, and reconcile errors carrying a code of their own.
class TSingleServer : public TDispatch {
public:
  // The module sees this object as its application server, and provider calls go on to the
  // in-memory tables.
  TSingleServer() : tables_(new TMemoryAppServer) {}
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    const QString member = name.toLower();
    // Every base-limit query is recorded with its arguments and answered with whatever the test
    // put in Limits.
    if (member == QLatin1String("getbaselimitedrecs")) {
      LimitCalls << args;
      return Limits;
    }
    // Record counts are always answered with 0.
    if (member == QLatin1String("getreccount")) return 0;
    QVariant answer = tables_->Invoke(name, args, byRef);
    // With a non-zero ErrorCode, every reconcile error the tables return is decoded, given that
    // code and encoded again. An apply with no errors passes through as an empty list.
    if (member == QLatin1String("as_applyupdates") && ErrorCode != 0) {
      QList<TReconcileError> errors = ReconcileErrorsFromVariant(answer);
      for (TReconcileError& e : errors) e.ErrorCode = ErrorCode;
      answer = ReconcileErrorsToVariant(errors);
    }
    return answer;
  }
  QVariant GetProperty(const QString& name) override { return tables_->GetProperty(name); }
  void SetProperty(const QString& name, const QVariant& value) override { tables_->SetProperty(name, value); }
  bool HasMember(const QString& name) override { return tables_->HasMember(name); }

  TMemoryAppServer& Tables() { return *tables_; }
  // In the rights test the first element is a count and the second the permitted keys; for
  // example, {1, {"2"}} permits only key 2.
  QVariant Limits;
  QList<QVariantList> LimitCalls;
  int ErrorCode = 0;

private:
  QSharedPointer<TMemoryAppServer> tables_;
};

class SingleCDTest : public ::testing::Test {
protected:
  // The same declaration-order dependence as the other fixture: form_ is built before brokers_ and
  // dm_ receive its address.
  SingleCDTest() : suite_(QStringLiteral(VANTOR_BIN_DIR)), brokers_(nullptr, &form_), dm_(nullptr, &form_) {
    brokers_.ProgramID = QStringLiteral("RTNI01");
    brokers_.UserID = QStringLiteral("ADMIN");
    brokers_.CompanyID = brokers_.DatabaseName = QStringLiteral("DEMO");
    workCenter_.Attach(brokers_);
    // The fixture keeps the raw pointer so tests can script Procedures and read Calls; counterRef_
    // is what the brokers hold.
    counter_ = new TCounterService;
    counterRef_ = TDispatchRef(counter_);
    brokers_.CounterService = VarFromDispatch(counterRef_);
    // No user-defined defaults unless a test gives some.
    counter_->Procedures.insert(QStringLiteral("SIMPLESQL"), [](const QVariantList&) { return QVariant(QVariantList{}); });
    dm_.Brokers = &brokers_;
    server_ = new TSingleServer;
    serverRef_ = TDispatchRef(server_);
    // The module gets the server directly, without a handshake.
    dm_.AppServer = VarFromDispatch(serverRef_);
    // Registers cdsMain with the form side.
    form_.Datasets << dm_.cdsMain;
  }

  void OpenReturns() {
    server_->Tables().AddProvider(QStringLiteral("pvdMain"), ReturnsTable());
    dm_.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    dm_.cdsMain->SetAppServer(dm_.AppServer);
    dm_.cdsMain->Open();
  }
  TField* Main(const char* name) { return dm_.cdsMain->FieldByName(QLatin1String(name)); }
  // Adds a return in add state and applies it, as the form's save does.
  void AddReturn(int id, const char* warehouse) {
    // State 2 is the add state here; the sorting cases use 2 for adding, 1 for modifying and 0 for
    // browsing. A null warehouse leaves TJ005 as the new record starts it.
    form_.State = 2;
    dm_.cdsMain->Append();
    Main("ID")->SetAsInteger(id);
    if (warehouse) Main("TJ005")->SetAsString(QLatin1String(warehouse));
    ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  }
  // Reads the named field of each row in record order through a read scope and joins the texts
  // with commas, so "W2,W3,W1" is ReturnsTable's ID order.
  QString Field(const char* name) {
    QStringList texts;
    for (int r = 0; r < dm_.cdsMain->RecordCount(); ++r) {
      TDataSet::TReadScope scope(dm_.cdsMain, r);
      texts << Main(name)->AsString();
    }
    return texts.join(QLatin1Char(','));
  }
  QString AlertLog() const { return suite_.AlertLogText(); }

  TTempSuite suite_;
  TSingleFormSide form_;
  TRadicalWorkCenter workCenter_;
  TBrokers brokers_;
  TdmSingle dm_;
  TCounterService* counter_;
  TDispatchRef counterRef_;
  TSingleServer* server_;
  TDispatchRef serverRef_;
};

// --- carried-over values ---------------------------------------------------------------------

TEST_F(SingleCDTest, TheWarehouseOfTheSavedReturnStartsTheNextOne) {
  // Names are trimmed, the empty entry after the last comma is dropped, and each kept value starts
  // as a single space.
  OpenReturns();
  dm_.SetKeptFields(QStringLiteral(" TJ005 , NOSUCH,"));
  EXPECT_EQ(dm_.KeptValues.Lines(), (QStringList{"TJ005= ", "NOSUCH= "}));
  AddReturn(10, "W7");
  // The kept value holds the saved text followed by a space, while the next record's field
  // receives "W7" without it.
  EXPECT_EQ(dm_.KeptValues.Value(QStringLiteral("TJ005")), QStringLiteral("W7 "));
  // NOSUCH names no field, so nothing updates it and it keeps its single space.
  EXPECT_EQ(dm_.KeptValues.Value(QStringLiteral("NOSUCH")), QStringLiteral(" ")) << "a name without field keeps its value";

  dm_.cdsMain->Append();
  EXPECT_EQ(Main("TJ005")->AsString(), QStringLiteral("W7"));
  dm_.cdsMain->Cancel();

  // After clearing, a new record starts with an empty warehouse.
  dm_.ClearKeptValues();
  dm_.cdsMain->Append();
  EXPECT_TRUE(Main("TJ005")->AsString().isEmpty());
  dm_.cdsMain->Cancel();
}

TEST_F(SingleCDTest, OnlyASaveInAddStateIsCarriedOver) {
  OpenReturns();
  dm_.SetKeptFields(QStringLiteral("TJ005"));
  AddReturn(10, "W7");
  // A modification of another return is not what the next one starts with.
  form_.State = 1;
  // A save in modify state: its W9 must not replace the W7 carried from the last addition.
  dm_.cdsMain->First();
  dm_.cdsMain->Edit();
  Main("TJ005")->SetAsString(QStringLiteral("W9"));
  ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(dm_.KeptValues.Value(QStringLiteral("TJ005")), QStringLiteral("W7 "));
  // A saved return whose warehouse was emptied carries nothing.
  form_.State = 2;
  dm_.cdsMain->Append();
  EXPECT_EQ(Main("TJ005")->AsString(), QStringLiteral("W7"));
  Main("ID")->SetAsInteger(11);
  // Saving an added record with a null warehouse stores an empty kept value, so the next record
  // starts empty.
  Main("TJ005")->Clear();
  ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(dm_.KeptValues.Value(QStringLiteral("TJ005")), QString());
  dm_.cdsMain->Append();
  EXPECT_TRUE(Main("TJ005")->AsString().isEmpty());
  dm_.cdsMain->Cancel();
  // An empty field list is ignored, and the single kept field TJ005 stays.
  dm_.SetKeptFields(QString());
  EXPECT_EQ(dm_.KeptValues.Count(), 1) << "an empty list leaves the kept fields";
}

// --- a new record's steps ------------------------------------------------------------------------

TEST_F(SingleCDTest, ANewRecordTakesKeptThenPresetThenUserThenUdfValues) {
  // The order this test proves: kept values first, then presets (TJ005 becomes PRESET over KEPT,
  // while TJ001 keeps S09). Next come the form's user defaults, which see PRESET and no counter
  // calls yet. Last come user-defined defaults, whose udf:U02 overwrites the user's value in
  // UDF01.
  OpenReturns();
  dm_.SetKeptFields(QStringLiteral("TJ005,TJ001"));
  dm_.KeptValues.Set(QStringLiteral("TJ005"), QStringLiteral("KEPT "));
  dm_.KeptValues.Set(QStringLiteral("TJ001"), QStringLiteral("S09 "));
  // Worked layout: bounds 1..2 and 5..6. First index 1 holds the field name and 2 the value, and
  // the second index picks the pair, giving (TJ005, PRESET) and (NOSUCH, 1); the second names no
  // field.
  TVarMatrix preset(1, 2, 5, 6);
  preset.Set(1, 5, QStringLiteral("TJ005"));
  preset.Set(2, 5, QStringLiteral("PRESET"));
  preset.Set(1, 6, QStringLiteral("NOSUCH"));
  preset.Set(2, 6, 1);
  dm_.PresetValues = QVariant::fromValue(preset);
  QString seenByUser;
  int udfCallsBeforeUser = -1;
  form_.UserDefaults = [&] {
    seenByUser = Main("TJ005")->AsString();
    udfCallsBeforeUser = counter_->Calls.size();
    Main("UDF01")->SetAsString(QStringLiteral("user"));
  };
  // One rule for UDF01. Its rule code U02 is passed to QUERYUDFDATA, and the first cell of the
  // answer becomes the field's value.
  counter_->Procedures.insert(QStringLiteral("SIMPLESQL"), [](const QVariantList&) {
    return QVariant(QVariantList{QVariantList{QStringLiteral("UDF01"), QStringLiteral("U02"), QString()}});
  });
  counter_->Procedures.insert(QStringLiteral("QUERYUDFDATA"), [](const QVariantList& p) {
    return QVariant(QVariantList{QVariantList{QStringLiteral("udf:") + VarToStr(p.value(0))}});
  });
  // Switched on here but expected off after Append: every new record turns AutoKey off.
  dm_.SetAutoKey(true);

  dm_.cdsMain->Append();
  EXPECT_FALSE(dm_.AutoKey) << "every new record starts numbered by hand";
  EXPECT_EQ(seenByUser, QStringLiteral("PRESET"));
  EXPECT_EQ(udfCallsBeforeUser, 0);
  EXPECT_EQ(Main("TJ005")->AsString(), QStringLiteral("PRESET"));
  EXPECT_EQ(Main("TJ001")->AsString(), QStringLiteral("S09"));
  EXPECT_EQ(Main("UDF01")->AsString(), QStringLiteral("udf:U02"));
  // Two counter calls: the SIMPLESQL query for the rules, then one QUERYUDFDATA for U02. The query
  // must select on TL012 empty, 'Z01' and the program ID.
  ASSERT_EQ(counter_->Calls.size(), 2);
  const QString query = VarToStr(counter_->Calls[0].Params.value(0));
  EXPECT_TRUE(query.contains(QStringLiteral("WHERE  TL012 = '' ")) && query.contains(QStringLiteral("'Z01'")) &&
              query.contains(QStringLiteral("'RTNI01'")))
      << query.toStdString();
  EXPECT_EQ(form_.UserDefaultsCalls, 1);
}

// Worked: the matrix pairs TJ001 with S77 and UDF51 with 2.5. Two rows pair names and values by
// position, so UDF51 gets 4 and TJ001 gets S88. A single row or a null variant sets nothing.
TEST_F(SingleCDTest, PresetValuesComeAsAMatrixOrAsTwoRows) {
  OpenReturns();
  TVarMatrix matrix(0, 1, 0, 1);
  matrix.Set(0, 0, QStringLiteral("TJ001"));
  matrix.Set(1, 0, QStringLiteral("S77"));
  matrix.Set(0, 1, QStringLiteral("UDF51"));
  matrix.Set(1, 1, 2.5);
  struct TCase {
    const char* Name;
    QVariant Preset;
    const char* Supplier;
    double Number;
  } cases[] = {
      {"matrix", QVariant::fromValue(matrix), "S77", 2.5},
      {"two rows", QVariantList{QVariantList{"UDF51", "TJ001"}, QVariantList{4, "S88"}}, "S88", 4},
      {"one row only", QVariantList{QVariantList{"TJ001"}}, "", 0},
      {"nothing", QVariant(), "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    dm_.PresetValues = c.Preset;
    dm_.cdsMain->Append();
    EXPECT_EQ(Main("TJ001")->AsString(), QLatin1String(c.Supplier));
    EXPECT_DOUBLE_EQ(Main("UDF51")->AsFloat(), c.Number);
    dm_.cdsMain->Cancel();
  }
}

// Two rules target the float UDF51 and one the text UDF01. "text N1" cannot go into UDF51, which
// shows as one E000032 message naming UDF51, while UDF01 still gets "text T1".
TEST_F(SingleCDTest, AUdfDefaultThatDoesNotFitIsReportedOnceAndAFailingServerNotAtAll) {
  OpenReturns();
  counter_->Procedures.insert(QStringLiteral("SIMPLESQL"), [](const QVariantList&) {
    return QVariant(QVariantList{QVariantList{"UDF51", "N1", ""}, QVariantList{"UDF51", "N2", ""},
                                 QVariantList{"UDF01", "T1", ""}});
  });
  counter_->Procedures.insert(QStringLiteral("QUERYUDFDATA"), [](const QVariantList& p) {
    return QVariant(QVariantList{QVariantList{QStringLiteral("text ") + VarToStr(p.value(0))}});
  });
  {
    TScriptedDialogHost dialogs;
    dialogs.Expect(kMessageKind, mrOk);
    dm_.cdsMain->Append();
    ASSERT_EQ(dialogs.Records().size(), 1);
    EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("E000032:自定义栏位(UDF51)")))
        << dialogs.Last().Message.Text.toStdString();
    EXPECT_EQ(Main("UDF01")->AsString(), QStringLiteral("text T1"));
    dm_.cdsMain->Cancel();
  }
  // From here the rule query raises. The new record must still save with no dialog, and the
  // server's text must be written to the alert log.
  counter_->Procedures.insert(QStringLiteral("QUERYUDFDATA"), [](const QVariantList&) -> QVariant {
    throw EOleError(QStringLiteral("the rule's table is locked"));
  });
  // No answers are scripted, so any dialog shown would be recorded and fail the check below.
  TScriptedDialogHost quiet;
  form_.State = 2;
  dm_.cdsMain->Append();
  Main("ID")->SetAsInteger(20);
  EXPECT_TRUE(dm_.ApplyDataSet(dm_.cdsMain)) << "the record is saved without its user-defined values";
  EXPECT_TRUE(quiet.Records().isEmpty());
  EXPECT_TRUE(AlertLog().contains(QStringLiteral("the rule's table is locked")));
}

// --- keys --------------------------------------------------------------------------------------------

TEST_F(SingleCDTest, AutoKeyFreesTheLastKeyField) {
  // Worked: " ID , TJ001 ," has two names after trimming and dropping empties, and AutoKey frees
  // the last one, TJ001; "" has none, so no field is chosen.
  OpenReturns();
  struct TCase {
    const char* Keys;
    int Count;
    const char* Last;
  } cases[] = {{"ID,TJ005", 2, "TJ005"}, {" ID , TJ001 ,", 2, "TJ001"}, {"ID", 1, "ID"}, {"", 0, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    // Every field is made required first, so a cleared Required flag on the chosen field can only
    // come from AutoKey.
    for (TField* f : dm_.cdsMain->Fields()) f->SetRequired(true);
    dm_.SetAutoKey(false);
    dm_.SetKeyFields(QLatin1String(c.Keys));
    EXPECT_EQ(dm_.KeyFieldCount, c.Count);
    EXPECT_TRUE(dm_.GetAutoKeyField().isEmpty());
    dm_.SetAutoKey(true);
    EXPECT_EQ(dm_.GetAutoKeyField(), QLatin1String(c.Last));
    if (*c.Last) {
      EXPECT_FALSE(dm_.cdsMain->FieldByName(QLatin1String(c.Last))->Required());
    }
    dm_.SetAutoKey(false);
    // Turning AutoKey off empties the chosen field.
    EXPECT_TRUE(dm_.AutoKeyField.isEmpty());
  }
}

// --- rights before modifying ------------------------------------------------------------------------

TEST_F(SingleCDTest, TheRightsOfANestedDatasetDecideWhetherARecordMayBeModified) {
  // The assertion below expects three lines under the master, so the rights check has rows to
  // compare against the permitted keys.
  server_->Tables().AddProvider(QStringLiteral("pvdMain"), OrdersTable(1, 3));
  dm_.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
  dm_.cdsMain->SetAppServer(dm_.AppServer);
  dm_.cdsMain->Open();
  auto* lines = new TClientDataSet(&dm_);
  lines->setObjectName(QStringLiteral("cdsLines"));
  lines->SetDataSetField(static_cast<TDataSetField*>(Main("LINES")));
  lines->Open();
  ASSERT_EQ(lines->RecordCount(), 3);
  dm_.SetKeyFields(QStringLiteral("ID"));

  struct TCase {
    const char* Name;
    bool HasKey;
    QVariant Limits;
    bool Expected;
    const char* Message;
  } cases[] = {
      {"no limits for the program", false, QVariantList{0}, true, nullptr},
      {"every line permitted", true, QVariantList{3, QVariantList{"1", "2", "3"}}, true, nullptr},
      {"nothing permitted", true, QVariantList{0}, false, "E200570:"},
      {"two lines refused", true, QVariantList{1, QVariantList{"2"}}, false, "E200571:\r\n\r\n1\r\n3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared per case so one case's H11 entries do not reach the next.
    brokers_.ServerValues.Clear();
    if (c.HasKey) brokers_.ServerValues.SetLines({QStringLiteral("H11_KEY=LINE"), QStringLiteral("H11_TABLE=LINES")});
    server_->Limits = c.Limits;
    server_->LimitCalls.clear();
    TScriptedDialogHost dialogs;
    if (c.Message) dialogs.Expect(kMessageKind, mrOk);
    EXPECT_EQ(dm_.CanModify(), c.Expected);
    EXPECT_EQ(server_->LimitCalls.size(), c.HasKey ? 1 : 0);
    if (c.Message) {
      ASSERT_EQ(dialogs.Records().size(), 1);
      EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QLatin1String(c.Message)))
          << dialogs.Last().Message.Text.toStdString();
    }
  }
  // The body of a two-level form is checked by its own rule, not here.
  lines->setObjectName(QStringLiteral("cdsBody1"));
  // With the detail renamed cdsBody1 just before, the same nothing-permitted limits no longer
  // refuse the change.
  brokers_.ServerValues.SetLines({QStringLiteral("H11_KEY=LINE")});
  server_->Limits = QVariantList{0};
  EXPECT_TRUE(dm_.CanModify());
}

// --- reconcile errors ----------------------------------------------------------------------------------

TEST_F(SingleCDTest, ARefusedRowIsShownAndLoggedWithThePreviousError) {
  // Every row is refused with error code 19. The first refused apply logs previous error 0; the
  // second, on the same still-pending change, logs 19.
  OpenReturns();
  server_->ErrorCode = 19;
  server_->Tables().FailRow = [](const TDeltaRow&) { return QStringLiteral("duplicate return number"); };
  form_.State = 1;
  dm_.cdsMain->First();
  dm_.cdsMain->Edit();
  Main("TJ005")->SetAsString(QStringLiteral("W8"));
  EXPECT_FALSE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_FALSE(dm_.ApplyDataSet(dm_.cdsMain)) << "the change stays pending and fails again";
  // One error box per refused apply, each with the server's message.
  EXPECT_EQ(form_.ErrorBoxes, (QStringList{"duplicate return number", "duplicate return number"}));
  const QString log = AlertLog();
  // "applying row 0" is the context the in-memory tables give the first delta row.
  EXPECT_TRUE(log.contains(QStringLiteral("Single保存失败Context :applying row 0"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Single保存失败PreviousError :0")));
  EXPECT_TRUE(log.contains(QStringLiteral("Single保存失败PreviousError :19"))) << "the second try names the first";
  // The log folder lies under the suite's program path.
  EXPECT_TRUE(QFile::exists(suite_.Path() + QStringLiteral("Log"))) << "logged under the program";
  EXPECT_EQ(dm_.cdsMain->ChangeCount(), 1);
}

// --- sorting --------------------------------------------------------------------------------------------

TEST_F(SingleCDTest, ClickingATitleSortsAscendingDescendingAscendingAndOffRestoresTheDefault) {
  // Worked sequence on TJ005 values W2, W3, W1: the first click sorts ascending with no named
  // index, and the second uses a descending index named TJ005. Further clicks alternate. An empty
  // click returns to DefaultIndexFields (ID), and TJ001 sorts by supplier, which matches the ID
  // order.
  OpenReturns();
  dm_.DefaultIndexFields = QStringLiteral("ID");
  dm_.cdsMain->SetIndexFieldNames(QStringLiteral("ID"));
  struct TStep {
    const char* Click;
    const char* Order;
    const char* IndexName;
  } steps[] = {
      {"TJ005", "W1,W2,W3", ""},  {"TJ005", "W3,W2,W1", "TJ005"}, {"TJ005", "W1,W2,W3", ""},
      {"TJ005", "W3,W2,W1", "TJ005"}, {"", "W2,W3,W1", ""},         {"TJ001", "W2,W3,W1", ""},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Click);
    dm_.SortByField(QLatin1String(s.Click));
    EXPECT_EQ(Field("TJ005"), QLatin1String(s.Order));
    EXPECT_EQ(dm_.cdsMain->IndexName(), QLatin1String(s.IndexName));
  }
  // The last clicked field is remembered as SortField.
  EXPECT_EQ(dm_.SortField.data(), Main("TJ001"));
  // The descending index stays defined under the field's name, with that field in DescFields and
  // the ixDescending option set.
  const TIndexDef* descending = dm_.cdsMain->IndexDefs().Find(QStringLiteral("TJ005"));
  ASSERT_NE(descending, nullptr);
  EXPECT_EQ(descending->DescFields, QStringLiteral("TJ005"));
  EXPECT_TRUE(descending->Options.testFlag(ixDescending));
}

// In every case the index stays ID and the rows keep ID order: no sorting while adding (2) or
// modifying (1), with title sorting off, for a name with no field, or for the selection column.
TEST_F(SingleCDTest, SortingNeedsBrowsingTitleSortAndASortableField) {
  OpenReturns();
  dm_.cdsMain->SetIndexFieldNames(QStringLiteral("ID"));
  struct TCase {
    const char* Name;
    quint8 State;
    bool TitleSort;
    const char* Field;
  } cases[] = {
      {"adding", 2, true, "TJ005"},
      {"modifying", 1, true, "TJ005"},
      {"title sort off", 0, false, "TJ005"},
      {"unknown field", 0, true, "NOSUCH"},
      {"selection column", 0, true, "MultiSelected"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    form_.State = c.State;
    form_.TitleSort = c.TitleSort;
    dm_.SortByField(QLatin1String(c.Field));
    EXPECT_EQ(dm_.cdsMain->IndexFieldNames(), QStringLiteral("ID"));
    EXPECT_EQ(Field("TJ005"), QStringLiteral("W2,W3,W1"));
  }
}

// Only data fields of value types sort. Memo, blob and byte types do not, nor do calculated,
// lookup or internally calculated fields, and a null field gives false.
TEST_F(SingleCDTest, OnlyPlainValueFieldsAreSortable) {
  TClientDataSet ds;
  struct TCase {
    const char* Name;
    TFieldType Type;
    TFieldKind Kind;
    bool Sortable;
  } cases[] = {
      {"S", ftString, fkData, true},      {"I", ftInteger, fkData, true},   {"F", ftFloat, fkData, true},
      {"D", ftDateTime, fkData, true},    {"M", ftMemo, fkData, false},     {"B", ftBlob, fkData, false},
      {"Y", ftBytes, fkData, false},      {"V", ftVarBytes, fkData, false}, {"C", ftString, fkCalculated, false},
      {"L", ftString, fkLookup, false},   {"N", ftString, fkInternalCalc, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TdmSingle::IsSortableField(ds.CreateField(c.Type, QLatin1String(c.Name), 10, c.Kind)), c.Sortable);
  }
  EXPECT_FALSE(TdmSingle::IsSortableField(nullptr));
}

// --- the selection column ----------------------------------------------------------------------------

TEST_F(SingleCDTest, TheSelectionColumnShowsTheGridsSelectionAndIsMadeOnce) {
  // The selection column's label is the Chinese label for 936 and 950, and "Selected" for 437.
  struct TCase {
    const char* CodePage;
    const char* Label;
  } cases[] = {{"936", "选定"}, {"950", "选定"}, {"437", "Selected"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CodePage);
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=%1\nDBCodePage=%1\n")
                         .arg(QLatin1String(c.CodePage))
                         .toUtf8());
    // The system speaks the interface's code page, so nothing is converted.
    const QByteArray savedCodePage = qgetenv("VANTOR_CODEPAGE");
    // The variable is set only while the converter is built and restored right after, so later
    // code sees the original environment.
    qputenv("VANTOR_CODEPAGE", c.CodePage);
    TCodeConverter converter;
    if (savedCodePage.isEmpty())
      qunsetenv("VANTOR_CODEPAGE");
    else
      qputenv("VANTOR_CODEPAGE", savedCodePage);
    ASSERT_EQ(converter.UICodePage(), QLatin1String(c.CodePage));
    form_.Conv = &converter;
    // Each case gets a module of its own, so the selection column is created anew for each code
    // page.
    TdmSingle dm(nullptr, &form_);
    dm.Brokers = &brokers_;
    server_->Tables().AddProvider(QStringLiteral("pvdMain"), ReturnsTable());
    dm.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    // Reuses the fixture module's server, since this module has none of its own.
    dm.cdsMain->SetAppServer(dm_.AppServer);
    // IDs 1 and 3 are selected in the grid.
    form_.SelectedKeys = {QStringLiteral("1"), QStringLiteral("3")};
    dm.cdsMain->Open();
    // The dataset is opened, closed and opened again. The column must still exist only once, be
    // the one the form side created, and sit first.
    dm.cdsMain->Close();
    dm.cdsMain->Open();
    TField* f = dm.MultiSelectedField;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(form_.CreatedField.data(), f);
    EXPECT_EQ(dm.cdsMain->Fields().first(), f);
    int count = 0;
    for (TField* field : dm.cdsMain->Fields()) count += field->FieldName() == QLatin1String("MultiSelected");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(f->DisplayLabel(), QString::fromUtf8(c.Label));
    EXPECT_TRUE(f->ReadOnly());
    EXPECT_FALSE(f->Visible());
    QString shown;
    for (int r = 0; r < dm.cdsMain->RecordCount(); ++r) {
      TDataSet::TReadScope scope(dm.cdsMain, r);
      shown += f->DisplayText();
    }
    // Worked: rows with IDs 1, 2 and 3, checked against the selection {1, 3}, show Y, N, Y.
    EXPECT_EQ(shown, QStringLiteral("YNY"));
    dm.SetMultiSelectVisible(true);
    EXPECT_TRUE(f->Visible());
    // The converter is local to this iteration, so the form side must not keep its address.
    form_.Conv = nullptr;
  }
}

// --- decimals and combo texts ------------------------------------------------------------------------

TEST_F(SingleCDTest, DecimalListsMatchWholeFieldNames) {
  // Each entry holds a decimals count and "dataset:field,field" groups separated by semicolons.
  // The third argument of the second entry gives 5, which is what TJ01 and QTY return.
  dm_.DecimalFieldLists.Add(QStringLiteral("2"), QStringLiteral("cdsMain:TJ010,TJ011"));
  dm_.DecimalFieldLists.Add(QStringLiteral("4"), QStringLiteral("cdsMain:TJ01;cdsBody:QTY"), 5);
  dm_.DecimalFieldLists.Add(QStringLiteral("2"), QStringLiteral("cdsMain:TJ099"));
  struct TCase {
    const char* Field;
    int Expected;
  } cases[] = {{"TJ010", 2}, {"tj011", 2}, {"TJ01", 5}, {"QTY", 5}, {"TJ0", -7}, {"TJ099", -7}, {"", -7}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(dm_.GetListedDecimals(QLatin1String(c.Field), -7), c.Expected);
  }
}

// Items hold "text\tvalue", and an item with no tab stands for itself. Only a TwwDBComboBox named
// by the field's CustomEdit control counts; a plain object with the same Items, an unknown name or
// another control type leaves the value as the text.
TEST_F(SingleCDTest, AComboValueShowsTheTextOfTheItemStoringExactlyThatValue) {
  OpenReturns();
  QObject combo;
  combo.setObjectName(QStringLiteral("cboTJ005"));
  combo.setProperty("Items", QStringList{"十号\t10", "一号\t1", "raw"});
  TwwDBComboBox typed;
  typed.setObjectName(QStringLiteral("cboTyped"));
  typed.setProperty("Items", QStringList{"十号\t10", "一号\t1", "raw"});
  form_.Components << &combo << &typed;
  struct TCase {
    const char* Name;
    const char* Control;
    const char* Value;
    const char* Text;
  } cases[] = {
      {"whole value, not a part of another", "cboTyped", "1", "一号"},
      {"the longer value", "cboTyped", "10", "十号"},
      {"item without a tab", "cboTyped", "raw", "raw"},
      {"no item", "cboTyped", "2", "2"},
      {"part of a text is no match", "cboTyped", "号", "号"},
      {"not a combo box of that class", "cboTJ005", "1", "1"},
      {"no such component", "cboNone", "1", "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    dm_.cdsMain->SetControlTypeOf(QStringLiteral("TJ005"), QStringLiteral("CustomEdit"), QLatin1String(c.Control));
    // Starts stale, so each case shows that the text is always overwritten.
    QString text = QStringLiteral("stale");
    dm_.GetComboDisplayText(dm_.cdsMain, text, QString::fromUtf8(c.Value), QStringLiteral("TJ005"));
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
  }
  dm_.cdsMain->SetControlTypeOf(QStringLiteral("TJ005"), QStringLiteral("CheckBox"), QStringLiteral("cboTyped"));
  QString text;
  dm_.GetComboDisplayText(dm_.cdsMain, text, QStringLiteral("1"), QStringLiteral("TJ005"));
  EXPECT_EQ(text, QStringLiteral("1")) << "only a field edited through a combo box";
}

// --- fetching and exporting ----------------------------------------------------------------------------

TEST_F(SingleCDTest, FetchAllBringsEveryRowAndStandsOnTheFirst) {
  // 47 more rows make 50. With packets of 20 the dataset opens holding only 20, and FetchAll must
  // bring all 50 and put the cursor back on the first record after MoveBy(5) moved it.
  TMemoryTable many = ReturnsTable();
  for (int id = 4; id <= 50; ++id) many.Rows << QVariantList{id, QStringLiteral("W"), QString(), QString(), 0.0};
  server_->Tables().AddProvider(QStringLiteral("pvdMain"), many);
  dm_.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
  dm_.cdsMain->SetAppServer(dm_.AppServer);
  dm_.cdsMain->SetPacketRecords(20);
  dm_.cdsMain->Open();
  dm_.cdsMain->MoveBy(5);
  ASSERT_EQ(dm_.cdsMain->RecordCount(), 20);
  dm_.FetchAll(dm_.cdsMain);
  EXPECT_EQ(dm_.cdsMain->RecordCount(), 50);
  EXPECT_EQ(dm_.cdsMain->RecNo(), 1);
}

}  // namespace
}  // namespace vantor::test
