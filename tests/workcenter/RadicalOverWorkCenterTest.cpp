// The root data module against the real in-process application server on
// the demo database, with its broker over the real work centre: the
// handshake, FLAG as the server counts it, a refused condition, a code
// check that fills its targets from the validator, and code checks that keep
// to the login's base-data ranges.
#include <gtest/gtest.h>

#include "WorkCenterFixture.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "data/TestFormSide.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"

using namespace vantor;
using vantor::test::WorkCenterTest;

namespace {

// The returns' data module as the levels above will build it: cdsMain on
// pvdMain, stamped on add and on edit.
class TReturnsModule : public TdmRadical {
public:
  // The constructor points MIDAS at the server class and gives cdsMain its provider name and
  // remote server, all before ConnectServer opens the data. OnNewRecord and AfterEdit both call
  // StampAuditFields, so an appended row and an edited row are stamped alike.
  explicit TReturnsModule(IDataModuleOwner* form) : TdmRadical(nullptr, form), cdsMain(new TwwClientDataSet(this)) {
    MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    cdsMain->setObjectName(QStringLiteral("cdsMain"));
    cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    cdsMain->SetRemoteServer(MIDAS);
    cdsMain->OnNewRecord.Set(QStringLiteral("cdsMainNewRecord"), [this](TDataSet* ds) { StampAuditFields(ds); });
    cdsMain->AfterEdit.Set(QStringLiteral("cdsMainAfterEdit"), [this](TDataSet* ds) { StampAuditFields(ds); });
  }
  // Asks for every row with the condition 1=1 and an empty second argument, then opens. It always
  // returns true.
  bool OpenMainData() override {
    cdsMain->DataRequest(QVariantList{QStringLiteral("1=1"), QString()});
    cdsMain->Open();
    return true;
  }
  TwwClientDataSet* cdsMain;
};

// SetUp logs the brokers in through the work centre before handing them to the module. If LogIn
// fails fatally, SetUp returns early and gtest skips the test body.
class RadicalOverWorkCenter : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    LogIn(brokers_, manager_);
    if (HasFatalFailure()) return;
    dm_.Brokers = &brokers_;
  }
  // Reads FLAG straight from the table, matching the four key fields joined in the same order
  // KeyOfCurrent uses. The stored count can then be compared with the dataset's.
  int DbFlag(const QString& key) {
    return Scalar(QStringLiteral("SELECT FLAG FROM MOCTJ WHERE TJ002||TJ003||TJ004||TJ005 = '%1'").arg(key)).toInt();
  }
  QString KeyOfCurrent() {
    QString key;
    for (const char* f : {"TJ002", "TJ003", "TJ004", "TJ005"})
      key += dm_.cdsMain->FieldByName(QLatin1String(f))->AsString();
    return key;
  }
  // Refreshes the server date before each edit so the stamp written by AfterEdit uses it. Each
  // call is a separate edit and post on the client.
  void EditRemark(const QString& text) {
    dm_.RefreshServerDate();
    dm_.cdsMain->Edit();
    dm_.cdsMain->FieldByName(QStringLiteral("UDF01"))->SetAsString(text);
    dm_.cdsMain->Post();
  }

  // Members are built in declaration order: form_ must exist before brokers_ and dm_, which take
  // its address.
  vantor::test::TModuleFormSide form_;
  QSharedPointer<TWorkCenterManager> manager_;
  TBrokers brokers_{nullptr, &form_};
  TReturnsModule dm_{&form_};
};

TEST_F(RadicalOverWorkCenter, HandshakeOpensTheReturnsInProcessAndARefusedLoginOpensNothing) {
  ASSERT_TRUE(dm_.ConnectServer());
  EXPECT_FALSE(brokers_.ServerValues.Value(QStringLiteral("USER_GROUP")).isEmpty());
  EXPECT_FALSE(brokers_.ServerValues.Value(QStringLiteral("POWER_DATA")).isEmpty());
  EXPECT_TRUE(VarIsDispatch(dm_.scLookUpData->AppServer())) << "the lookup-data object is in process too";
  ASSERT_TRUE(dm_.cdsMain->Active());
  // With the 1=1 condition, the open dataset holds every row of MOCTJ.
  EXPECT_EQ(dm_.cdsMain->RecordCount(), Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt());
  dm_.RefreshServerDate();
  EXPECT_EQ(dm_.ServerDate.size(), 8);

  // A second module whose own brokers never logged in, as user NOBODY on DEMO. Its ConnectServer
  // must throw with the server's answer in the message, leave no server values, and leave cdsMain
  // closed.
  TReturnsModule refused(&form_);
  TBrokers stranger(nullptr, &form_);
  stranger.UserID = QStringLiteral("NOBODY");
  stranger.CompanyID = stranger.DatabaseName = QStringLiteral("DEMO");
  stranger.ProgramID = QStringLiteral("RTNI01");
  refused.Brokers = &stranger;
  try {
    refused.ConnectServer();
    ADD_FAILURE() << "a refused login must not connect";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Connect answered"))) << e.Message().toStdString();
  }
  EXPECT_EQ(stranger.ServerValues.Count(), 0);
  EXPECT_FALSE(refused.cdsMain->Active());
}

// FLAG counts changes modulo 1000. With before = 5, two edits and one apply give 6. Set to 999,
// one apply gives 0 and the next gives 1.
TEST_F(RadicalOverWorkCenter, FlagCountsAsTheServerDoesAndWrapsOnce) {
  ASSERT_TRUE(dm_.ConnectServer());
  ASSERT_GT(dm_.cdsMain->RecordCount(), 0);
  dm_.cdsMain->First();
  const QString key = KeyOfCurrent();
  const int before = DbFlag(key);

  EditRemark(QStringLiteral("一"));
  EditRemark(QStringLiteral("二"));
  ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(DbFlag(key), (before + 1) % 1000) << "two edits before one apply count once";
  EXPECT_EQ(dm_.cdsMain->FieldByName(QStringLiteral("FLAG"))->AsInteger(), DbFlag(key));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT UDF01 FROM MOCTJ WHERE TJ002||TJ003||TJ004||TJ005 = '%1'").arg(key)).toString(),
            QStringLiteral("二"));

  // Sets FLAG to 999 directly in the table. The reopen then loads that value into the dataset
  // before the next edits.
  Scalar(QStringLiteral("UPDATE MOCTJ SET FLAG = 999 WHERE TJ002||TJ003||TJ004||TJ005 = '%1'").arg(key));
  ASSERT_TRUE(dm_.ReopenWithCondition(dm_.cdsMain, QStringLiteral("1=1")));
  // The row again, by its stored key.
  dm_.cdsMain->First();
  while (!dm_.cdsMain->Eof() && KeyOfCurrent() != key) dm_.cdsMain->Next();
  // The reopen may reorder rows, so the row is found again by key rather than assumed to be first.
  ASSERT_EQ(KeyOfCurrent(), key);
  EditRemark(QStringLiteral("三"));
  EditRemark(QStringLiteral("四"));
  ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(DbFlag(key), 0);
  EXPECT_EQ(dm_.cdsMain->FieldByName(QStringLiteral("FLAG"))->AsInteger(), 0);
  EditRemark(QStringLiteral("五"));
  ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(DbFlag(key), 1);
  EXPECT_EQ(dm_.cdsMain->FieldByName(QStringLiteral("FLAG"))->AsInteger(), 1);
}

// The unknown column makes the server reject the condition. ReopenWithCondition returns false
// after exactly one message naming the column, and the rows already open stay as they were.
TEST_F(RadicalOverWorkCenter, ARefusedConditionKeepsTheRowsAndTellsTheUser) {
  ASSERT_TRUE(dm_.ConnectServer());
  const int rows = dm_.cdsMain->RecordCount();
  TScriptedDialogHost dialogs;
  // The dialog host expects one message box and answers it with mrOk. Its Records show what was
  // displayed.
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(dm_.ReopenWithCondition(dm_.cdsMain, QStringLiteral("NOSUCHCOLUMN = 1")));
  ASSERT_EQ(dialogs.Records().size(), 1);
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("NOSUCHCOLUMN"), Qt::CaseInsensitive))
      << dialogs.Last().Message.Text.toStdString();
  EXPECT_TRUE(dm_.cdsMain->Active());
  EXPECT_EQ(dm_.cdsMain->RecordCount(), rows);
}

TEST_F(RadicalOverWorkCenter, CodeCheckFillsTheSupplierNameFromTheValidator) {
  ASSERT_TRUE(dm_.ConnectServer());
  // A local dataset with only the code field and its target, so the check is exercised apart from
  // cdsMain.
  TwwClientDataSet local;
  local.CreateField(ftString, QStringLiteral("TJ001"), 10);
  local.CreateField(ftString, QStringLiteral("TJ001C"), 20);
  local.CreateDataSet();
  local.Append();
  local.FieldByName(QStringLiteral("TJ001"))->SetAsString(QStringLiteral("WC01"));
  // Checks the code in TJ001 against table PURMA with kind "E" and no extra condition, and writes
  // the looked-up name into TJ001C.
  EXPECT_TRUE(dm_.CheckCodeAndFill(local.FieldByName(QStringLiteral("TJ001")), QStringLiteral("PURMA"),
                                   QStringLiteral("E"), QVariant(), QStringLiteral("TJ001C")));
  EXPECT_EQ(local.FieldByName(QStringLiteral("TJ001C"))->AsString(), QStringLiteral("测试供应商"));

  local.FieldByName(QStringLiteral("TJ001"))->SetAsString(QStringLiteral("NONE"));
  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  // An unknown code throws EAbort after its one message, and the name left from WC01 is cleared.
  EXPECT_THROW(dm_.CheckCodeAndFill(local.FieldByName(QStringLiteral("TJ001")), QStringLiteral("PURMA"),
                                    QStringLiteral("E"), QVariant(), QStringLiteral("TJ001C")),
               EAbort);
  EXPECT_TRUE(local.FieldByName(QStringLiteral("TJ001C"))->AsString().isEmpty())
      << "the previous supplier's name does not stay beside a refused code";
}

// The demo company limits LIN to the suppliers S0001..S0100 by a range of
// her own; the server says so in BaseLimited, the broker marks every check
// with it, and the work centre's validator checks for its login.
TEST_F(WorkCenterTest, CodeChecksOfALimitedLoginKeepToItsRanges) {
  // Mark, when set, overwrites BaseLimited after the handshake. LIN with "N" then finds S0101,
  // which LIN cannot find otherwise, so the result follows the mark the broker sends rather than
  // the user alone.
  const struct {
    const char* User;
    const char* Mark;  // BaseLimited after the handshake; null: as the server said
    const char* Code;
    bool Found;
  } cases[] = {
      {"LIN", nullptr, "S0100", true},
      {"LIN", nullptr, "S0101", false},
      {"LIN", "N", "S0101", true},
      {"ADMIN", nullptr, "S0101", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.User) + " " + c.Code);
    vantor::test::TModuleFormSide form;
    // Each case builds its own manager, brokers and module, so a changed mark never carries into
    // the next case.
    const QSharedPointer<TWorkCenterManager> manager = Manager(QLatin1String(c.User));
    TBrokers brokers(nullptr, &form);
    brokers.WorkCenter = VarFromDispatch(manager);
    brokers.UserID = QLatin1String(c.User);
    brokers.CompanyID = brokers.DatabaseName = QStringLiteral("DEMO");
    brokers.ProgramID = QStringLiteral("RTNI01");
    ASSERT_TRUE(brokers.AttachServices());
    TReturnsModule dm(&form);
    dm.Brokers = &brokers;
    ASSERT_TRUE(dm.ConnectServer());
    EXPECT_EQ(brokers.ServerValues.Value(QStringLiteral("BaseLimited")),
              QLatin1String(QLatin1String(c.User) == QLatin1String("LIN") ? "Y" : "N"));
    if (c.Mark) brokers.ServerValues.Set(QStringLiteral("BaseLimited"), QLatin1String(c.Mark));
    TwwClientDataSet local;
    local.CreateField(ftString, QStringLiteral("TJ001"), 10);
    local.CreateDataSet();
    local.Append();
    local.FieldByName(QStringLiteral("TJ001"))->SetAsString(QLatin1String(c.Code));
    QVariant result;
    // LookupCode's result holds an array exactly when the code was found.
    EXPECT_EQ(dm.LookupCode(local.FieldByName(QStringLiteral("TJ001")), QStringLiteral("PURMA"), result), c.Found);
    EXPECT_EQ(VarIsArray(result), c.Found);
  }
}

}  // namespace
