// The single-table data module and the user-defined-field rules against the
// real in-process application server on the demo database, through the
// real work centre: the definitions query is one the server runs, a new
// return gets the company's short name from the rule without related
// fields, and changing the supplier writes the supplier's full name.
#include <gtest/gtest.h>

#include "WorkCenterFixture.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "data/TestFormSide.h"
#include "data/libUDF.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::test::WorkCenterTest;

namespace {

// SetUp runs the whole handshake. form_.Main is set to cdsMain so related field names resolve to
// cdsMain's own fields, as the first test checks for TJ001.
class SingleOverWorkCenter : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    LogIn(brokers_, manager_);
    if (HasFatalFailure()) return;
    dm_.Brokers = &brokers_;
    dm_.MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    dm_.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    form_.Main = dm_.cdsMain;
    // An assertion in SetUp: if the connection fails, gtest skips the test body.
    ASSERT_TRUE(dm_.ConnectServer());
  }

  vantor::test::TModuleFormSide form_;
  QSharedPointer<TWorkCenterManager> manager_;
  TBrokers brokers_{nullptr, &form_};
  TdmSingle dm_{nullptr, &form_};
};

TEST_F(SingleOverWorkCenter, TheServerAnswersTheDefinitionsOfEachMode) {
  struct TCase {
    const char* Mode;
    QStringList Fields;
  } cases[] = {{"Y", {"UDF01"}}, {"N", {"UDF02"}}, {"", {"UDF01", "UDF02"}}};
  // Mode "Y" yields only UDF01, "N" only UDF02, and an empty mode yields both, in that order.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    const auto defs = LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"),
                                         QLatin1String(c.Mode));
    QStringList fields;
    for (int i = 0; i < defs->Count(); ++i) fields << defs->Items(i)->FieldName;
    EXPECT_EQ(fields, c.Fields);
  }
  const auto related = LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"),
                                          QStringLiteral("Y"));
  ASSERT_EQ(related->Count(), 1);
  ASSERT_EQ(related->Items(0)->RelatedFields().Count(), 1);
  // Compared by pointer: the related field is cdsMain's own TJ001 field object.
  EXPECT_EQ(related->Items(0)->RelatedFields().Items(0)->Field.data(), dm_.cdsMain->FieldByName(QStringLiteral("TJ001")));
  // An unknown program gives an empty collection rather than an error.
  EXPECT_EQ(LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("NOPROG"), QStringLiteral("Z01"), QString())->Count(), 0);
}

TEST_F(SingleOverWorkCenter, ANewReturnGetsItsDefaultAndASupplierItsFullName) {
  // ORDER BY SP001 DESC puts a company's own row ahead of a blank-company row, so the
  // company-specific short name wins when both exist.
  const QString company = Scalar(QStringLiteral("SELECT SP003 FROM ADMSP WHERE SP002 = 'ZKM002' ORDER BY SP001 DESC LIMIT 1")).toString();
  const QString supplier = Scalar(QStringLiteral("SELECT MA001 FROM PURMA WHERE MA003 <> '' ORDER BY MA001 LIMIT 1")).toString();
  const QString fullName = Scalar(QStringLiteral("SELECT MA003 FROM PURMA WHERE MA001 = '%1'").arg(supplier)).toString();
  ASSERT_FALSE(company.isEmpty());
  ASSERT_FALSE(fullName.isEmpty());

  std::unique_ptr<TUDFFields> rules;
  // rules is declared before it is assigned, so the lambda captures the variable by reference and
  // reaches the collection that HookRelatedFields returns.
  rules = HookRelatedFields(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"),
                                       [&](TField* f) { rules->ApplyRules(f, dm_.cdsMain, &brokers_); });
  dm_.RefreshServerDate();
  // The default is filled on Append, with no related field changed.
  dm_.cdsMain->Append();
  EXPECT_EQ(dm_.cdsMain->FieldByName(QStringLiteral("UDF02"))->AsString(), company);
  dm_.cdsMain->FieldByName(QStringLiteral("TJ001"))->SetAsString(supplier);
  EXPECT_EQ(dm_.cdsMain->FieldByName(QStringLiteral("UDF01"))->AsString(), fullName);
  // A supplier code with no row leaves UDF01 unchanged.
  dm_.cdsMain->FieldByName(QStringLiteral("TJ001"))->SetAsString(QStringLiteral("NO-SUCH"));
  EXPECT_EQ(dm_.cdsMain->FieldByName(QStringLiteral("UDF01"))->AsString(), fullName)
      << "a supplier without a row leaves the name as it was";
  // Cancel discards the appended row, so nothing is posted to the server.
  dm_.cdsMain->Cancel();
}

}  // namespace
