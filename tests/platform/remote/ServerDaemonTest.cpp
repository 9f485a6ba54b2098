// nexsrvd as an operator runs it: each stop signal ends it cleanly, and its
// log file says that it started and stopped.
#include <gtest/gtest.h>

#include "RemoteTestSupport.h"

using vantor::test::TServerProcess;

TEST(ServerDaemon, EachStopSignalEndsItCleanlyAndIsLogged) {
  for (const auto& [signal, name] : {std::pair{SIGTERM, "TERM"}, std::pair{SIGINT, "INT"}, std::pair{SIGHUP, "HUP"}}) {
    SCOPED_TRACE(name);
    TServerProcess server;
    ASSERT_NE(server.Port(), 0);
    EXPECT_EQ(server.Stop(signal), 0);
    const QString log = TServerProcess::LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("nexsrvd: %1 received; stopping").arg(QLatin1String(name))));
    EXPECT_TRUE(log.trimmed().endsWith(QLatin1String("nexsrvd: stopped")));
    EXPECT_TRUE(log.contains(QLatin1String("logged in as ADMIN of DEMO in DEMO"))) << "logins are logged";
  }
}
