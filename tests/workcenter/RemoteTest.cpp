// The work centre over a real nexsrvd: its answers are the daemon's, and a
// server that cannot be reached or goes away is an error with its address,
// never an empty answer.
#include <gtest/gtest.h>

#include "../platform/remote/RemoteTestSupport.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "util/TempSuite.h"
#include "workcenter/ExecWork.h"
#include "workcenter/WorkCenterManager.h"
#include "workcenter/WorkCenterServer.h"

using namespace vantor;

namespace {

// The daemon listens on 127.0.0.1; the name makes the work centre take
// the socket path rather than create the objects in process.
TServerAddress Remote(quint16 port) { return TServerAddress{QStringLiteral("localhost"), port}; }

QSharedPointer<TWorkCenterManager> ManagerAt(const TServerAddress& address) {
  auto manager = TWorkCenterManager::Create(std::make_unique<TWorkCenterServer>(address));
  manager->SetLogin({QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), QStringLiteral("ENG")});
  return manager;
}

// The first column of the first row of a query, through the counter.
QString FirstValue(const TDispatchRef& counter, const QString& sql) {
  QVariantList args{QStringLiteral("SimpleSql"), QVariantList{sql, QString(), QString(), "N"}};
  return counter->Invoke(QStringLiteral("GETCOUNTER"), args).toList().value(0).toList().value(0).toString();
}

using WorkCenterRemote = test::TSharedServerTest;

}  // namespace

TEST_F(WorkCenterRemote, ServicesAnswerOverTheSocket) {
  test::TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));  // package folders for ExecWork
  auto manager = ManagerAt(Remote(server_->Port()));
  const TDispatchRef validator = VarToDispatch(manager->GetProperty(QStringLiteral("Com_Validator")));
  const TDispatchRef counter = VarToDispatch(manager->GetProperty(QStringLiteral("Com_Counter")));
  validator->SetProperty(QStringLiteral("ProductID"), 2);
  QVariantList args{"ADMMB", "06", "DEMO", QVariantList{"RTNI01"}, QVariant()};
  ASSERT_TRUE(validator->Invoke(QStringLiteral("CheckValue"), args, ByRefArg(2) | ByRefArg(3) | ByRefArg(4)).toBool());
  const QString name = FirstValue(counter, QStringLiteral("SELECT MB002 FROM ADMMB WHERE MB001 = 'RTNI01'"));
  EXPECT_FALSE(name.isEmpty());
  EXPECT_EQ(args[4].toList().value(0).toString(), name) << "the result is written back across the socket";

  // The message in the login's language.
  EXPECT_EQ(manager->GetMessage(QStringLiteral("E"), QStringLiteral("000001")),
            FirstValue(counter, QStringLiteral("SELECT MG005 FROM ADMMG WHERE MG001 = 'E' AND MG002 = '000001'")));

  // Rights are read over the socket too: the daemon's demo has no row for
  // the probe program of this suite's packages.
  QVariantList exec{QVariantList{"ADMIN", "DEMO", "WCPROBE", 0}, QVariant(), QVariant(), 2, QVariant()};
  EXPECT_EQ(manager->Invoke(QStringLiteral("ExecWork"), exec, TByRefMask(0x1F)).toInt(), ewNoRunRight);
}

TEST_F(WorkCenterRemote, AServerThatCannotBeReachedIsSaidWithItsAddress) {
  const quint16 port = test::UnusedPort();
  auto manager = ManagerAt(Remote(port));
  try {
    DispCall(VarFromDispatch(manager), QStringLiteral("Connect"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("cannot connect to localhost:%1: ").arg(port)))
        << e.Message().toStdString();
  }
  // A check is an error too, not a value that was not found.
  const TDispatchRef validator = VarToDispatch(manager->GetProperty(QStringLiteral("Com_Validator")));
  QVariantList args{"PURMA", "01", "DEMO", QVariantList{"S001"}, QVariant()};
  EXPECT_THROW(validator->Invoke(QStringLiteral("CheckValue"), args), ESocketConnectionError);
}

TEST_F(WorkCenterRemote, AServerThatGoesAwayRaises) {
  auto own = std::make_unique<test::TServerProcess>();
  ASSERT_NE(own->Port(), 0);
  auto manager = ManagerAt(Remote(own->Port()));
  const TDispatchRef counter = VarToDispatch(manager->GetProperty(QStringLiteral("Com_Counter")));
  QVariantList sys{QStringLiteral("DEMO")};
  EXPECT_FALSE(VarIsEmpty(counter->Invoke(QStringLiteral("GetSysInfo"), sys, ByRefArg(0))));
  own->Kill();
  QVariantList again{QStringLiteral("DEMO")};
  EXPECT_THROW(counter->Invoke(QStringLiteral("GetSysInfo"), again, ByRefArg(0)), Exception);
  // GetMessage says nothing rather than raise.
  EXPECT_EQ(manager->GetMessage(QStringLiteral("E"), QStringLiteral("000001")), QString());
}
