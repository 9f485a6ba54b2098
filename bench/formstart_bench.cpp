// How long the program's window takes to be ready: from asking the loaded
// module for its controller to the form shown and connected to the
// application server, against a bare window that opens the same database
// and runs one query. Both run in this process on a small demo database,
// the server objects in process as on a workstation with a local server.
// Then the same start against a server daemon over TCP (in this process
// too), counting the round trips it costs: every system parameter and
// server value the form looks up after its handshake must be local.
//
//   formstart_bench [--rounds N]
#include <QApplication>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchReport.h"
#include "appserver/ServerAuthority.h"
#include "demodata/DemoData.h"
#include "entry/DLLBaseCtrller.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/provider/SqlBackend.h"
#include "platform/remote/RemoteChannel.h"
#include "platform/remote/SocketServer.h"
#include "shell/ShellLogin.h"
#include "shell/SuiteCheck.h"
#include "util/TempSuite.h"
#include "workcenter/ModuleHost.h"
#include "workcenter/WorkCenterManager.h"

using namespace vantor;
using vantor::bench::Arg;
using vantor::bench::Median;
using vantor::bench::TimeMs;

namespace {

void WaitExposed(QWidget* window) {
  while (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::processEvents();
}

// A window with the program's title from one query of the company file.
double BareWindowMs(const QString& databaseFile) {
  return TimeMs([&] {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
      db.setDatabaseName(databaseFile);
      if (!db.open()) throw Exception(QStringLiteral("cannot open ") + databaseFile);
      QSqlQuery q(db);
      q.exec(QStringLiteral("SELECT MB002 FROM ADMMB WHERE MB001 = 'RTNI01'"));
      QWidget window;
      window.setWindowTitle(q.next() ? q.value(0).toString() : QString());
      window.resize(800, 560);
      window.show();
      WaitExposed(&window);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
  });
}

// The shell's start of the program after its login: load the module, take
// its controller, hand over the work centre, create and show the form.
double ProgramWindowMs(const TSuiteLayout& layout) {
  TModuleHost host(layout.PackageFolders);
  const double ms = TimeMs([&] {
    TDLLBaseController* ctrl = host.Load(QStringLiteral("RTNI01"));
    ctrl->HostObject = CreateOleObject(QString::fromLatin1(TWorkCenterManager::kProgId));
    auto* manager = dynamic_cast<TWorkCenterManager*>(VarToDispatch(ctrl->HostObject).data());
    manager->SetLogin(TWorkCenterLogin{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                                       layout.Language});
    if (ctrl->CreateForm(QVariantList{"ADMIN", "DEMO", "DEMO", 0, QString()}) != 0)
      throw Exception(QStringLiteral("the program did not start"));
    ctrl->SetVisible(true);
    WaitExposed(QWidget::find(WId(ctrl->GetHandle())));
  });
  host.Unload();
  return ms;
}

void LogIn(const TSuiteLayout& layout) {
  LogInToServer(layout, TLoginRequest{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                                      QStringLiteral("demo")});
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = std::max(1, Arg(app.arguments(), "--rounds", 7));
  vantor::test::TTempSuite suite(QCoreApplication::applicationDirPath());
  const QString file = suite.FilePath(QStringLiteral("c_Data/DEMO.db"));
  try {
    TDemoOptions options;
    options.ReceiptLines = options.Returns = 200;
    TDemoBuilder(options).Build(file)->Close();
    TWorkCenterManager::Register();

    TSuiteLayout layout = LocateCheckedSuite();
    LogIn(layout);
    std::vector<double> bare, program;
    for (int i = 0; i < rounds; ++i) {
      bare.push_back(BareWindowMs(file));
      program.push_back(ProgramWindowMs(layout));
    }
    const double b = Median(bare), p = Median(program);
    std::printf("formstart_bench: medians of %d rounds, server in process\n", rounds);
    std::printf("  %-40s %8.2fx  (%.1f ms against %.1f ms)\n", "window ready vs bare window + one query", p / b, p, b);

    TSocketServer daemon;
    daemon.SetConfig({TServerLimits(), std::make_shared<TServerAuthority>(TServerAuthority::LoadOrCreateKey(
                                           suite.FilePath(QStringLiteral("session.key"))))});
    daemon.Listen(QHostAddress(QHostAddress::LocalHost), 0);
    suite.WriteFile(QStringLiteral("VantorC.ini"), QStringLiteral("[Server Information]\nComputerName=localhost\n"
                                                                  "ServerPort=%1\n")
                                                       .arg(daemon.Port())
                                                       .toUtf8());
    layout = LocateCheckedSuite();
    LogIn(layout);
    ProgramWindowMs(layout);  // the first start over TCP opens the work centre's channel
    const quint64 before = TRemoteChannel::RoundTrips();
    const double tcp = ProgramWindowMs(layout);
    const quint64 trips = TRemoteChannel::RoundTrips() - before;
    std::printf("  %-40s %8.2fx  (%.1f ms, %llu round trips to the server)\n", "window ready over TCP vs bare window",
                tcp / b, tcp, static_cast<unsigned long long>(trips));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "formstart_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
