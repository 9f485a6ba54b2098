// The program module's broker against the real work centre and in-process
// server: the shapes the broker sends are the ones the services take, and
// what comes back lands where the module reads it.
#include <gtest/gtest.h>

#include "WorkCenterFixture.h"
#include "data/Brokers.h"
#include "data/TestFormSide.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"

using namespace vantor;
using vantor::test::WorkCenterTest;

TEST_F(WorkCenterTest, BrokerReachesEveryServiceItUses) {
  vantor::test::TTestFormSide form;
  form.Handle = 0;
  form.Product = 1;
  TBrokers brokers(nullptr, &form);
  // The broker reaches the services through the work centre of an ADMIN login; the IDs below pick
  // the demo company, database and program whose rows the checks read.
  brokers.WorkCenter = VarFromDispatch(Manager(QStringLiteral("ADMIN")));
  brokers.UserID = QStringLiteral("ADMIN");
  brokers.CompanyID = QStringLiteral("DEMO");
  brokers.DatabaseName = QStringLiteral("DEMO");
  brokers.ProgramID = QStringLiteral("RTNI01");

  // AttachServices must succeed first, because the program name compared next is expected to be
  // filled by it.
  ASSERT_TRUE(brokers.AttachServices());
  EXPECT_EQ(brokers.ProgramName, Scalar(QStringLiteral("SELECT MB002 FROM ADMMB WHERE MB001 = 'RTNI01'")).toString());
  EXPECT_FALSE(brokers.ProgramName.isEmpty());
  ASSERT_TRUE(brokers.LoadSysParams());
  // The key is passed in lower case while the query looks for SYS001, and the row with the largest
  // SP001 is the expected one.
  EXPECT_EQ(brokers.GetSysParam(QStringLiteral("sys001")),
            Scalar(QStringLiteral("SELECT SP003 FROM ADMSP WHERE SP002 = 'SYS001' ORDER BY SP001 DESC LIMIT 1")).toString());

  QVariant supplier;
  // With the filter WC01 the result is a list whose first value is the supplier's name; the filter
  // NONE finds no row and gives false.
  ASSERT_TRUE(brokers.CheckValue(QStringLiteral("PURMA"), QStringLiteral("01"), supplier, QVariantList{"WC01"}));
  EXPECT_EQ(VarToStr(supplier.toList().value(0)), QStringLiteral("测试供应商"));
  EXPECT_FALSE(brokers.CheckValue(QStringLiteral("PURMA"), QStringLiteral("01"), supplier, QVariantList{"NONE"}));

  EXPECT_EQ(brokers.GetProgramName2(QStringLiteral("RTNI01")), brokers.ProgramName);
  // An ID that finds no program is returned just as it was given.
  EXPECT_EQ(brokers.GetProgramName2(QStringLiteral("X' OR '1'='1")), QStringLiteral("X' OR '1'='1"))
      << "a quote in the program ID is data";
  EXPECT_FALSE(brokers.GetMessageText(QStringLiteral("E"), QStringLiteral("000001")).isEmpty());

  TScriptedDialogHost dialogs;
  // The scripted host answers the next message box with mrOk, so ShowCodedMessage does not wait
  // for a user; the text must hold the substituted parameter.
  dialogs.Expect(kMessageKind, mrOk);
  brokers.ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000001"), {QStringLiteral("WC99")});
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("WC99"))) << dialogs.Last().Message.Text.toStdString();
  // A program that does not exist makes RunProgram answer -1.
  EXPECT_EQ(brokers.RunProgram(QStringLiteral("NOSUCH"), QVariant(), false, QVariant()), -1);
}
