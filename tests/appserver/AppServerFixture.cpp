// The application-server test fixture.
#include "AppServerFixture.h"

#include <QSqlQuery>

#include "appserver/AppDatabase.h"
#include "demodata/DemoData.h"
#include "appserver/Nexsrv01S.h"
#include "appserver/NexsrvService.h"
#include "platform/provider/SqlBackend.h"
#include "platform/variant/Variants.h"
#include "util/PgTestServer.h"

namespace vantor::test {

namespace {

const char* kRows[] = {
    "INSERT INTO ZKMMA (MA001, MA002, MA004, MA005) VALUES ('NORIGHT', '无权限', 'G09', 'Y')",
    "INSERT INTO PURMA (MA001, MA002, MA003, MA014) VALUES ('S001', '华东精工', '苏州华东精工五金有限公司', '1'), "
    "('S002', '宏达电子', '无锡宏达电子有限公司', '2'), ('S003', '永盛模具', '宁波永盛模具有限公司', '3')",
    "INSERT INTO INVMB (MB001, MB002, MB003, MB004, MB005, MB006) VALUES ('I001', '不锈钢螺丝', 'M6×20', '个', '箱', 'N'), "
    "('I002', '铝合金支架', 'M10×40', '公斤', '包', 'Y'), ('I003', '尼龙垫片', 'M4×8', '个', '', 'N')",
    "INSERT INTO INVMD (MD001, MD002, MD003, MD004) VALUES ('I001', '箱', 10, 1), ('I002', '包', 25, 1)",
    "INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010, TI011, TI012, TI013) VALUES "
    "('5901', '20240101001', '0001', 'I001', 'S001', '20240101', 100, '个', 10, '箱', 50, 5, 'L240101'), "
    "('5901', '20240101001', '0002', 'I002', 'S001', '20240102', 50, '公斤', 2, '包', 0, 0, 'L240102')",
    "INSERT INTO MOCCD (CD001, CD002, CD003, CD004, CD005, CD006, CD007, CD008, CD009, CD010) VALUES "
    "('5801', '20240201001', '0001', 'I003', 'S001', '20240201', 30, '个', 0, '')",
    "INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, COMPANY, CREATOR, USR_GROUP, FLAG) VALUES "
    "('S001', '5901', '20240101001', '0001', '20240110', 20, 2, '1', 'C01', 'ZHANGW', 'G01', 1), "
    "('S001', '5901', '20240101001', '0001', '20240120', 30, 3, '1', 'C01', 'LIN', 'G01', 1)",
};

}  // namespace

// Both are defined here, where TSqlBackend is a complete type, so the std::unique_ptr member can
// be destroyed.
AppServerTest::AppServerTest() = default;
AppServerTest::~AppServerTest() = default;

// Schemas are per company database name, so each case makes "fix" afresh
// and drops it at its end; the server's client role stays for the next.
void AppServerTest::UsePostgres(const TPgTestServer& pg) {
  // The connection parameters are copied from the shared server; SetUp later hands them to
  // TAppDatabase::SetServer.
  server_.Kind = bkPostgres;
  server_.Host = pg.Host();
  server_.Port = pg.Port();
  server_.User = pg.User();
  server_.Database = pg.Database();
  DropSchema();  // left by a case that failed half-way
}

// DropSchema uses an admin connection of its own, separate from db_. IF EXISTS makes it harmless
// when there is no schema, and CASCADE removes the tables with it.
void AppServerTest::DropSchema() {
  auto admin = TSqlBackend::Create(server_);
  admin->Open();
  admin->Exec(QStringLiteral("DROP SCHEMA IF EXISTS fix CASCADE"));
}

// VANTOR_DATA_DIR is saved and pointed at the temporary folder before any database is made.
// GTEST_SKIP returns from SetUp, so a PostgreSQL case without a server never reaches the company
// setup. SetServer must come before CreateCompany.
void AppServerTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  savedDataDir_ = qgetenv("VANTOR_DATA_DIR");
  qputenv("VANTOR_DATA_DIR", dir_.path().toUtf8());
  if (OnPostgres()) {
    QString whyNot;
    TPgTestServer* pg = TPgTestServer::Shared(&whyNot);
    if (!pg) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot.toStdString();
    UsePostgres(*pg);
  }
  TAppDatabase::SetServer(server_);
  TDemoOptions options;
  options.Company = QStringLiteral("C01");
  db_ = TAppDatabase::CreateCompany(QStringLiteral("FIX"));
  TDemoBuilder(options).AddCompanyAndUsers(*db_, QStringLiteral("FIX"));
  // kRows is executed only after AddCompanyAndUsers, so these rows land in the company's tables as
  // built by the demo builder.
  for (const char* sql : kRows) db_->Exec(QString::fromUtf8(sql));
}

// db_ is closed before the schema is dropped. A previous VANTOR_DATA_DIR that was empty is unset
// rather than restored.
void AppServerTest::TearDown() {
  db_.reset();
  if (server_.Kind == bkPostgres) DropSchema();
  TAppDatabase::ResetServer();
  if (savedDataDir_.isEmpty()) qunsetenv("VANTOR_DATA_DIR");
  else qputenv("VANTOR_DATA_DIR", savedDataDir_);
}

// The answer becomes the suffix of each parameterised test name, for example
// Backends/ServerTest.X/Postgres.
std::string ServerTest::BackendName(const ::testing::TestParamInfo<TSqlBackendKind>& info) {
  return info.param == bkSqlite ? "Sqlite" : "Postgres";
}

TSqlBackend& AppServerTest::Db() { return *db_; }

// Scalar answers the first column of the first row, or an invalid QVariant when the query returns
// no row.
QVariant AppServerTest::Scalar(const QString& sql, const QVariantList& params) {
  QSqlQuery q = db_->Exec(sql, params);
  return q.next() ? q.value(0) : QVariant();
}

// Connect is called with program RTNI01, the user, company C01 and database FIX. The check is
// EXPECT, not ASSERT, so a refused login names the user and the test goes on with the server
// object.
TDispatchRef AppServerTest::Server(const QString& user) {
  TDispatchRef server(new TNexsrv01S);
  QVariantList args{QVariantList{QStringLiteral("RTNI01"), user, QStringLiteral("C01"), QStringLiteral("FIX"), true, false}};
  EXPECT_EQ(server->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt(), 0) << qPrintable(user);
  return server;
}

// The service only gets its database and company properties; nothing is called on it.
TDispatchRef AppServerTest::Service() {
  TDispatchRef service(new TNexsrvService);
  service->SetProperty(QStringLiteral("DatabaseName"), QStringLiteral("FIX"));
  service->SetProperty(QStringLiteral("CompanyID"), QStringLiteral("C01"));
  return service;
}

// Open makes two calls: AS_DataRequest passes the condition and order to the provider, then
// AS_GetRecords with -1 and poRestart returns the packet, which is converted here.
TDataPacket AppServerTest::Open(const TDispatchRef& server, const QString& condition, const QString& provider,
                                const QString& order) {
  QVariantList request{provider, QVariantList{condition, order}};
  server->Invoke(QStringLiteral("AS_DataRequest"), request);
  QVariantList get{provider, -1, int(poRestart)};
  return PacketFromVariant(server->Invoke(QStringLiteral("AS_GetRecords"), get));
}

// The name is matched case-insensitively. A missing name records a non-fatal failure and answers
// 0, so the caller goes on with the first field.
int AppServerTest::Field(const TDataPacket& p, const QString& name) {
  for (int i = 0; i < p.Fields.size(); ++i)
    if (p.Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  ADD_FAILURE() << "no field " << qPrintable(name);
  return 0;
}

// The reconcile errors are read from the result of Invoke and converted into a list; an empty list
// means the batch was accepted.
QList<TReconcileError> AppServerTest::Apply(const TDispatchRef& server, const TDelta& delta) {
  QVariantList args{QStringLiteral("pvdMain"), DeltaToVariant(delta), 0, 0};
  const QVariant errors = server->Invoke(QStringLiteral("AS_ApplyUpdates"), args, ByRefArg(3));
  return ReconcileErrorsFromVariant(errors);
}

// Each packet field starts as a null value, so any field not set below is sent as null. The source
// is always supplier S001's receipt 5901-20240101001.
TDeltaRow AppServerTest::NewReturn(const TDataPacket& p, const QString& line, const QString& date, double quantity,
                                   double packages, const QString& creator) {
  TDeltaRow row;
  row.Kind = ukInsert;
  for (int i = 0; i < p.Fields.size(); ++i) row.NewValues.append(QVariant());
  const auto set = [&](const char* f, const QVariant& v) { row.NewValues[Field(p, QLatin1String(f))] = v; };
  set("TJ001", QStringLiteral("S001"));
  set("TJ002", QStringLiteral("5901"));
  set("TJ003", QStringLiteral("20240101001"));
  set("TJ004", line);
  set("TJ005", date);
  set("TJ006", quantity);
  set("TJ008", packages);
  set("TJ009", QStringLiteral("1"));
  set("COMPANY", QStringLiteral("C01"));
  set("CREATOR", creator);
  set("FLAG", 1);
  return row;
}

// Rows are matched on TJ004 and TJ005 compared as strings, and the first match is answered. No
// match records a failure and answers an empty list.
QVariantList AppServerTest::RowOf(const TDataPacket& p, const QString& line, const QString& date) {
  for (const QVariantList& r : p.Rows)
    if (VarToStr(r[Field(p, QStringLiteral("TJ004"))]) == line && VarToStr(r[Field(p, QStringLiteral("TJ005"))]) == date) return r;
  ADD_FAILURE() << "no return " << qPrintable(line) << " " << qPrintable(date);
  return {};
}

// ServerTest is instantiated once here, for SQLite and PostgreSQL; every TEST_P(ServerTest, ...)
// in the test program runs under these instances.
VANTOR_ON_EVERY_BACKEND(ServerTest);

}  // namespace vantor::test
