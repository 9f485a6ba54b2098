// The work centre's test fixture.
#include "WorkCenterFixture.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "data/Brokers.h"
#include "platform/db/DataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/AlertLog.h"
#include "workcenter/WorkCenterServer.h"

namespace vantor::test {

namespace {

// Each statement runs on its own connection after mkdemo has made DEMO.db; the ADMMP entry is one
// INSERT that adds three rows.
const char* kRows[] = {
    "INSERT INTO PURMA (MA001, MA002, MA003, MA014) VALUES ('WC01', '测试供应商', '测试供应商有限公司', '1')",
    "INSERT INTO INVMB (MB001, MB002, MB003, MB004, MB005, MB006) VALUES ('WCI1', '测试螺丝', 'M6', '个', '箱', 'N')",
    "INSERT INTO INVMD (MD001, MD002, MD003, MD004) VALUES ('WCI1', '箱', 10, 1)",
    "INSERT INTO ADMMP (MP001, MP002, MP003) VALUES ('ADMIN', 'WCPROBE', 'Y'), ('G02', 'WCPROBE', 'N'), "
    "('ADMIN', 'BROKEN', 'Y')",
};

}  // namespace

WorkCenterTest::WorkCenterTest() : suite_(QStringLiteral(VANTOR_BIN_DIR)) {}

void WorkCenterTest::SetUp() {
  QProcess mkdemo;
  // Twenty receipt lines keep the demo database small, and mkdemo refuses to overwrite, so the
  // suite folder must not already hold DEMO.db.
  mkdemo.start(QStringLiteral(VANTOR_BIN_DIR "/mkdemo"),
               {QStringLiteral("--out"), suite_.FilePath(QStringLiteral("c_Data/DEMO.db")),
                QStringLiteral("--rows"), QStringLiteral("20")});
  // A failed ASSERT only returns from SetUp, which skips the inserts below; mkdemo's stderr is
  // shown, and a run over 60 s counts as a failure.
  ASSERT_TRUE(mkdemo.waitForFinished(60000) && mkdemo.exitCode() == 0)
      << mkdemo.readAllStandardError().toStdString();
  for (const char* sql : kRows) {
    // A UUID connection name keeps addDatabase from replacing any other connection registered in
    // this process.
    const QString error = [&] {
      const QString name = QUuid::createUuid().toString();
      QString why;
      {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(suite_.FilePath(QStringLiteral("c_Data/DEMO.db")));
        if (!db.open()) why = db.lastError().text();
        QSqlQuery q(db);
        // The insert is skipped when opening already failed, so the first error is the one
        // reported.
        if (why.isEmpty() && !q.exec(QString::fromUtf8(sql))) why = q.lastError().text();
      }
      // removeDatabase comes after the inner block, so db and q are destroyed first and Qt does
      // not find the connection still in use.
      QSqlDatabase::removeDatabase(name);
      return why;
    }();
    ASSERT_TRUE(error.isEmpty()) << sql << ": " << error.toStdString();
  }
  // A module file that is no library, as a broken install leaves one.
  suite_.WriteFile(QStringLiteral("C_PKG/BROKENC.so"), "this is no shared library\n");
}

QSharedPointer<TWorkCenterManager> WorkCenterTest::Manager(const QString& user,
                                                            const QString& language,
                                                            const QString& database) {
  auto manager = TWorkCenterManager::Create(std::make_unique<TWorkCenterServer>(TServerAddress{}));
  manager->SetLogin({user, QStringLiteral("DEMO"), database, language});
  return manager;
}

// Returns nullptr until a test sets Main.
TField* TModuleFormSide::ResolveField(const QString& name) { return Main ? Main->FindField(name) : nullptr; }

// The manager comes back through the parameter so the caller keeps it alive for as long as the
// brokers use it. A failed ASSERT returns from LogIn only, so the calling test must check for a
// fatal failure itself.
void WorkCenterTest::LogIn(TBrokers& brokers, QSharedPointer<TWorkCenterManager>& manager, const QString& user) {
  manager = Manager(user);
  brokers.WorkCenter = VarFromDispatch(manager);
  brokers.UserID = user;
  brokers.CompanyID = brokers.DatabaseName = QStringLiteral("DEMO");
  brokers.ProgramID = QStringLiteral("RTNI01");
  ASSERT_TRUE(brokers.AttachServices()) << brokers.AttachError().toStdString();
  ASSERT_TRUE(brokers.LoadSysParams());
}

// EXPECT lets the test go on after a failure, and the result is an invalid QVariant when the query
// fails or yields no row.
QVariant WorkCenterTest::Scalar(const QString& sql) {
  const QString name = QUuid::createUuid().toString();
  QVariant value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(suite_.FilePath(QStringLiteral("c_Data/DEMO.db")));
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    if (q.next()) value = q.value(0);
  }
  QSqlDatabase::removeDatabase(name);
  return value;
}

QString WorkCenterTest::AlertLogText() const {
  QFile f(AlertLogFileName(suite_.Path() + QStringLiteral("Log"), QStringLiteral("WorkCenter"),
                           QStringLiteral("D"), QDate::currentDate()));
  // Gives an empty string when today's log file cannot be opened, for example when nothing has
  // been logged yet.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace vantor::test
