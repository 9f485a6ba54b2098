// The client's SQL: its dialect rewritten for SQLite, and the guard that
// lets it read the company's tables and nothing else, both through
// "SimpleSql" and inside a condition of "pvdMain".
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/SqlGuard.h"
#include "appserver/SqlText.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

// RewriteClientSql must turn each input into its expected output. Both sides pass through
// simplified(), so runs of whitespace and whitespace at either end are ignored. A space against
// none still counts, which is why the subquery case expects "LIMIT 2 )" with a space before the
// bracket.
TEST(SqlDialect, RewritesTheClientsDialect) {
  TDialectContext c;
  // FIX is the company's own database. Its prefixes "FIX.." and "fix.dbo." are both dropped, with
  // case ignored; any other database prefix is refused in the next test.
  c.Database = QStringLiteral("FIX");
  // Only these columns count as text, and that decides what "+" becomes. TJ002 + TJ003 turns into
  // "||" because both are listed, while TJ006 + TJ008 stays an addition. A string literal on
  // either side ('a' + TJ006) or a SUBSTRING result also makes it a concatenation.
  c.TextColumns = {QStringLiteral("TJ002"), QStringLiteral("TJ003"), QStringLiteral("MA002")};
  // Across the cases, "TOP n" or "TOP (n)" becomes "LIMIT n" at the end of its own SELECT, inside
  // the bracket for a subquery. "$$" before a table name is dropped, and the MSSQL functions get
  // their SQLite names. Text inside quotes is never touched, and a single trailing semicolon is
  // removed.
  const struct { const char *In, *Out; } cases[] = {
      {"select top 1 MF001 from $$CMSMF CMSMF where MF001='X'", "select MF001 from CMSMF CMSMF where MF001='X' LIMIT 1"},
      {"SELECT DISTINCT TOP (5) TJ002 FROM MOCTJ ORDER BY TJ002", "SELECT DISTINCT TJ002 FROM MOCTJ ORDER BY TJ002 LIMIT 5"},
      {"SELECT * FROM (SELECT TOP 2 TJ002 FROM MOCTJ) T", "SELECT * FROM (SELECT TJ002 FROM MOCTJ LIMIT 2 ) T"},
      {"SUBSTRING(TJ005,1,6) = '202401'", "SUBSTR(TJ005,1,6) = '202401'"},
      {"LEN(TJ007) > 0 AND ISNULL(TJ007,'') <> ''", "LENGTH(TJ007) > 0 AND IFNULL(TJ007,'') <> ''"},
      {"MOCTJ.TJ002 + MOCTJ.TJ003 = 'X'", "MOCTJ.TJ002 || MOCTJ.TJ003 = 'X'"},
      {"TJ006 + TJ008 > 3", "TJ006 + TJ008 > 3"},
      {"'a' + TJ006", "'a' || TJ006"},
      {"SUBSTRING(TJ005,1,4) + '01' = X", "SUBSTR(TJ005,1,4) || '01' = X"},
      {"FIX..MOCTJ.TJ002 = fix.dbo.MOCTJ.TJ003", "MOCTJ.TJ002 = MOCTJ.TJ003"},
      {"TJ007 = 'TOP 5 $$X FIX..Y + ;'", "TJ007 = 'TOP 5 $$X FIX..Y + ;'"},
      {"SELECT 1;", "SELECT 1"},
  };
  // Streaming t.In names the failing case, so one bad rewrite does not hide the others.
  for (const auto& t : cases)
    EXPECT_EQ(RewriteClientSql(QString::fromUtf8(t.In), c).simplified(), QString::fromUtf8(t.Out).simplified()) << t.In;
}

// Each text here must be refused with an EDatabaseError whose message contains the Why words. If
// the call returns at all, the case fails.
TEST(SqlDialect, RefusesWhatIsNoSingleClientStatement) {
  TDialectContext c;
  c.Database = QStringLiteral("FIX");
  // Comments, placeholders, a second statement, a foreign database prefix, an unterminated string
  // and a TOP without a number are each refused, all before any SQL is run.
  const struct { const char *In, *Why; } cases[] = {
      {"SELECT 1; DELETE FROM MOCTJ", "only one statement"},
      {"TJ002 = 'A' -- AND 1=0", "comments"},
      {"TJ002 = 'A' /* x */", "comments"},
      {"TJ002 = ?", "placeholders"},
      {"OTHER..MOCTJ.TJ002 = 'A'", "another company database"},
      {"TJ002 = 'unterminated", "ends inside a string"},
      {"SELECT TOP X TJ002 FROM MOCTJ", "TOP must be followed by a number"},
  };
  for (const auto& t : cases) {
    try {
      RewriteClientSql(QString::fromUtf8(t.In), c);
      // ADD_FAILURE rather than FAIL lets the remaining cases still run after one is wrongly
      // accepted.
      ADD_FAILURE() << "accepted " << t.In;
    } catch (const EDatabaseError& e) {
      // Only EDatabaseError is caught here. An exception of another type would escape and fail the
      // whole test rather than one case.
      EXPECT_TRUE(e.Message().contains(QLatin1String(t.Why))) << t.In << ": " << qPrintable(e.Message());
    }
  }
}

// The server's own SQL numbers its placeholders; the plan made once per text
// binds every later call.
TEST(SqlText, PlaceholderPlansBindByNumber) {
  // Positional is the text with every numbered "?n" turned into a plain "?". Order holds, for each
  // "?" in Positional, the zero-based index of the value it takes. Count is how many values the
  // text calls for, which is 2 even when only ?2 appears. Example: "A = ?1 AND B = ?2 OR C = ?1"
  // gives Order {0, 1, 0}, so the values {x, y} bind as {x, y, x}.
  const struct {
    const char* Sql;
    const char* Positional;
    QList<int> Order;
    int Count;
  } cases[] = {
      {"A = ?1 AND B = ?2 OR C = ?1", "A = ? AND B = ? OR C = ?", {0, 1, 0}, 2},
      {"A = ? AND B = ?", "A = ? AND B = ?", {0, 1}, 2},
      {"A = '?1' AND B = ?2", "A = '?1' AND B = ?", {1}, 2},
      {"SELECT 1", "SELECT 1", {}, 0},
  };
  // Two values are enough for every case in the table, including the one that uses ?2 alone.
  const QVariantList values{QStringLiteral("x"), QStringLiteral("y")};
  for (const auto& c : cases) {
    const TPlaceholderPlan plan = PlanPlaceholders(QLatin1String(c.Sql));
    EXPECT_EQ(plan.Positional, QLatin1String(c.Positional)) << c.Sql;
    EXPECT_EQ(plan.Order, c.Order) << c.Sql;
    EXPECT_EQ(plan.Count, c.Count) << c.Sql;
    // The bound list has one entry per "?" in Positional. A "?1" inside quotes is no placeholder,
    // so that case binds only the value of ?2.
    const QVariantList bound = BindPlaceholders(plan, values);
    ASSERT_EQ(bound.size(), c.Order.size()) << c.Sql;
    for (qsizetype i = 0; i < bound.size(); ++i) EXPECT_EQ(bound[i], values[c.Order[i]]) << c.Sql;
  }
  // ?3 asks for a third value that a list of two lacks. Binding must raise EDatabaseError naming
  // the number, rather than binding nothing or a wrong value.
  try {
    BindPlaceholders(PlanPlaceholders(QStringLiteral("A = ?3")), values);
    ADD_FAILURE() << "?3 bound with two values";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("?3 has no value"))) << qPrintable(e.Message());
  }
}

// An SQL text the guard must refuse, and the words its error message must contain.
struct TRefusal {
  const char* Sql;
  const char* Why;
  int Only = 0;  // 0: on every backend; else only on that one (1 + TSqlBackendKind)
};

constexpr int kSqliteOnly = 1 + bkSqlite, kPostgresOnly = 1 + bkPostgres;

const TRefusal kSelectRefusals[] = {
    {"DELETE FROM MOCTJ", "deleting from MOCTJ"},
    {"UPDATE MOCTJ SET TJ006 = 0", "changing MOCTJ"},
    {"INSERT INTO MOCTJ (TJ002, TJ003, TJ004, TJ005) VALUES ('a', 'b', 'c', 'd')", "writing into MOCTJ"},
    {"CREATE TABLE T (A)", "not allowed"},
    {"DROP TABLE MOCTJ", "not allowed"},
    {"PRAGMA writable_schema = 1", "pragma"},
    {"ATTACH DATABASE 'other.db' AS other", "attaching"},
    {"SELECT MA001, MA003 FROM ZKMMA", "passwords"},
    {"SELECT name FROM sqlite_master", "own table", kSqliteOnly},
    {"SELECT usename FROM pg_user", "own table", kPostgresOnly},
    {"SELECT * FROM pg_catalog.pg_authid", "own table", kPostgresOnly},
    {"SELECT set_config('role', 'postgres', false)", "the function set_config", kPostgresOnly},
    {"SELECT TJ002 FROM MOCTJ FOR UPDATE", "not allowed", kPostgresOnly},
    {"SELECT * FROM ZKMMA", "passwords"},
    {"SELECT COUNT(*) FROM ZKMMA WHERE MA003 LIKE 'a%'", "passwords"},
    {"SELECT load_extension('x')", "load_extension"},
    {"SELECT * FROM OTHER..MOCTJ", "another company database"},
    {"SELECT 1; DELETE FROM MOCTJ", "only one statement"},
    {"WITH X AS (SELECT 1) DELETE FROM MOCTJ", "deleting from MOCTJ"},
};

// Each refusal goes through the SimpleSql procedure of GETCOUNTER with [sql, empty field list,
// database, "N"] and [company, database]. After all the refusals, the tables are checked to be
// unchanged.
TEST_P(ServerTest, SimpleSqlOnlyReads) {
  const TDispatchRef service = Service();
  for (const TRefusal& r : kSelectRefusals) {
    // Cases bound to another backend are skipped, so catalog names like sqlite_master or pg_user
    // are tried only where they exist.
    if (r.Only != 0 && r.Only != 1 + Backend()) continue;
    QVariantList args{QStringLiteral("SimpleSql"), QVariantList{QString::fromUtf8(r.Sql), QString(), QStringLiteral("FIX"), QStringLiteral("N")},
                      QVariantList{QStringLiteral("C01"), QStringLiteral("FIX")}};
    try {
      service->Invoke(QStringLiteral("GETCOUNTER"), args);
      ADD_FAILURE() << "accepted " << r.Sql;
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(r.Why))) << r.Sql << ": " << qPrintable(e.Message());
    }
  }
  // MOCTJ still holds its two rows, so none of the refused DELETE or UPDATE texts ran.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt(), 2);
  // On PostgreSQL the name is looked up as lower-case 't', since unquoted identifiers are folded
  // to lower case there. sqlite_master keeps "T" as written. A count of 0 means CREATE TABLE T
  // never ran.
  EXPECT_EQ(Scalar(OnPostgres() ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 't'")
                                : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'T'")).toInt(),
            0);
  // What the users may read of ZKMMA still answers.
  QVariantList names{QStringLiteral("SimpleSql"), QVariantList{QStringLiteral("SELECT MA001 FROM ZKMMA WHERE MA001 = 'ADMIN'"), QString(), QStringLiteral("FIX"), QStringLiteral("N")},
                     QVariantList{QStringLiteral("C01"), QStringLiteral("FIX")}};
  // The answer is a list of rows, each a list of columns. Reading MA001 of ZKMMA must still give
  // ADMIN, while MA003 above was refused.
  EXPECT_EQ(VarToStr(service->Invoke(QStringLiteral("GETCOUNTER"), names).toList().value(0).toList().value(0)), QStringLiteral("ADMIN"));
}

// The authorizer stays on the writing connection once a guard has used it
// (giving a connection one makes it prepare every kept statement again), so
// it must judge what is prepared under a guard and let the server's own
// statements through, however the two alternate.
TEST_P(ServerTest, TheGuardJudgesOnlyWhileItLives) {
  // The server's own statements and guarded selects alternate on the same TSqlBackend, so each
  // kind must get its own treatment whichever ran last.
  TSqlBackend& db = Db();
  const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS")).toInt();
  const QString insert = QStringLiteral(
      "INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, VCONDITION, ActivePage) "
      "VALUES (?, 'ADMIN', 'RTNI01', '20240101', '', 0)");
  const QString count = QStringLiteral("SELECT COUNT(*) FROM DOCUS");
  // The second round repeats the sequence after the guard has already been used once. This shows
  // that the server's own INSERT and DELETE still pass when they come after a guarded statement.
  for (int round = 1; round <= 2; ++round) {
    // The server's own INSERT runs outside the guard and must change exactly one row.
    EXPECT_EQ(db.ExecChange(insert, {QStringLiteral("kept%1").arg(round)}), 1);
    // The guarded count sees every row inserted so far: before + 1 in the first round, before + 2
    // in the second.
    EXPECT_EQ(GuardedSelect(db, count).value(0).value(0).toInt(), before + round);
    try {
      // The same kind of DELETE is refused while prepared under the guard, and the message names
      // the table.
      GuardedSelect(db, QStringLiteral("DELETE FROM DOCUS"));
      ADD_FAILURE() << "a delete was run under the guard";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String("deleting from DOCUS"))) << qPrintable(e.Message());
    }
    // The server's own DELETE must run rather than be refused. It matches no row (NCONDITION
    // 'none'), so it returns 0 and removes nothing.
    EXPECT_EQ(db.ExecChange(QStringLiteral("DELETE FROM DOCUS WHERE NCONDITION = ?"), {QStringLiteral("none")}), 0);
  }
  // Both rows inserted in the rounds remain, so no delete under the guard took effect.
  EXPECT_EQ(Scalar(count).toInt(), before + 2);
}

// A pvdMain condition is the first element of the list sent to AS_DataRequest. The second case
// tries to close a bracket around the condition and start another statement, and is still refused
// as a second statement. An unknown column is refused with "cannot be used".
TEST_P(ServerTest, ConditionsOnlyRead) {
  const TDispatchRef server = Server();
  const TRefusal refusals[] = {
      {"1=1; DELETE FROM MOCTJ", "only one statement"},
      {"1=1); DELETE FROM MOCTJ; SELECT (1", "only one statement"},
      {"MOCTJ.TJ001 IN (SELECT MA003 FROM ZKMMA)", "passwords"},
      {"EXISTS (SELECT 1 FROM OTHER..PURMA)", "another company database"},
      {"MOCTJ.TJ001 = 'S001' -- ", "comments"},
      {"NOSUCH = 1", "cannot be used"},
  };
  for (const TRefusal& r : refusals) {
    QVariantList args{QStringLiteral("pvdMain"), QVariantList{QString::fromUtf8(r.Sql), QString()}};
    try {
      server->Invoke(QStringLiteral("AS_DataRequest"), args);
      ADD_FAILURE() << "accepted " << r.Sql;
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(r.Why))) << r.Sql << ": " << qPrintable(e.Message());
    }
  }
  // A second statement in the second element of the pvdMain list must also raise EDatabaseError.
  QVariantList order{QStringLiteral("pvdMain"), QVariantList{QString(), QStringLiteral("TJ002; DROP TABLE MOCTJ")}};
  EXPECT_THROW(server->Invoke(QStringLiteral("AS_DataRequest"), order), EDatabaseError);
  // MOCTJ keeps its two rows, so the DROP TABLE never ran.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt(), 2);
  // The object keeps serving its client.
  EXPECT_EQ(Open(server, QStringLiteral("MOCTJ.TJ001 = 'S001'")).Rows.size(), 2);
}

}  // namespace
}  // namespace vantor::test
