// The database backends: declared types, table columns, value mapping both
// ways, bound parameters, transactions, and cursors that stay readable while
// the same backend writes.
#include "ProviderTestFixture.h"

#include "platform/provider/SqlBackendSqlite.h"
#include "platform/variant/Variants.h"

#include <QDateTime>
#include <QSqlQuery>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace vantor;
using namespace vantor::test;

namespace {

// A declared SQL type and the packet type, size and precision it must map to.
struct TDeclaredCase {
  const char* Declared;
  TFieldType Type;
  int Size;
  int Precision;
};

// SetUp creates no tables; each case calls CreateFixture with the number of documents it needs.
class TSqlBackendTest : public TDbFixture {};

// Names are compared without case, because PostgreSQL folds unquoted names to lower case. A miss
// records a failure and returns a default column.
TSqlColumn ColumnNamed(const QList<TSqlColumn>& columns, const QString& name) {
  for (const TSqlColumn& c : columns)
    if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return c;
  ADD_FAILURE() << "no column " << name.toStdString();
  return {};
}

}  // namespace

// Size is the length of character types and the scale of NUMERIC(p,s), while Precision is p.
// Without a precision, NUMERIC falls back to float. Varying text without a length becomes memo,
// and a bare char has length 1. Empty or unknown declarations map to ftUnknown.
TEST(SqlBackendTypes, DeclaredTypesMapToPacketTypes) {
  const TDeclaredCase cases[] = {
      {"VARCHAR(10)", ftString, 10, 0},
      {"character varying(40)", ftString, 40, 0},
      {"NVARCHAR(5)", ftString, 5, 0},
      {"CHAR(8)", ftFixedChar, 8, 0},
      {"character(3)", ftFixedChar, 3, 0},
      {"char", ftFixedChar, 1, 0},
      {"character varying", ftMemo, 0, 0},
      {"TEXT", ftMemo, 0, 0},
      {"SMALLINT", ftSmallint, 0, 0},
      {"INTEGER", ftInteger, 0, 0},
      {"int4", ftInteger, 0, 0},
      {"MEDIUMINT", ftInteger, 0, 0},
      {"BIGINT", ftLargeint, 0, 0},
      {"NUMERIC(12,3)", ftBCD, 3, 12},
      {"numeric(12, 0)", ftBCD, 0, 12},
      {"NUMERIC", ftFloat, 0, 0},
      {"DOUBLE PRECISION", ftFloat, 0, 0},
      {"REAL", ftFloat, 0, 0},
      {"money", ftCurrency, 0, 0},
      {"BOOLEAN", ftBoolean, 0, 0},
      {"DATE", ftDate, 0, 0},
      {"time without time zone", ftTime, 0, 0},
      {"timestamp without time zone", ftDateTime, 0, 0},
      {"DATETIME", ftDateTime, 0, 0},
      {"BLOB", ftBlob, 0, 0},
      {"bytea", ftBlob, 0, 0},
      {"", ftUnknown, 0, 0},
      {"uuid", ftUnknown, 0, 0},
  };
  for (const TDeclaredCase& c : cases) {
    SCOPED_TRACE(c.Declared);
    const TSqlTypeInfo t = FieldTypeOfDeclared(QString::fromUtf8(c.Declared));
    EXPECT_EQ(t.DataType, c.Type);
    EXPECT_EQ(t.Size, c.Size);
    EXPECT_EQ(t.Precision, c.Precision);
  }
}

TEST_P(TSqlBackendTest, TableColumnsGiveTypesSizesNullabilityAndKeyOrder) {
  CreateFixture(1);
  // The table name is matched whatever its case.
  const QList<TSqlColumn> docs = Db().TableColumns(QStringLiteral("docs"));  // any case
  // DOCS has 10 columns, and they come back in table order.
  ASSERT_EQ(docs.size(), 10);
  EXPECT_EQ(docs[0].Name.toUpper(), QStringLiteral("DOCNO"));
  const TSqlColumn docno = ColumnNamed(docs, QStringLiteral("DOCNO"));
  EXPECT_EQ(docno.Type.DataType, ftString);
  EXPECT_EQ(docno.Type.Size, 12);
  // KeyPosition is the 1-based position within the primary key; 0 marks a column outside it.
  EXPECT_EQ(docno.KeyPosition, 1);
  EXPECT_TRUE(ColumnNamed(docs, QStringLiteral("DOCDATE")).NotNull);
  EXPECT_FALSE(ColumnNamed(docs, QStringLiteral("SUPP")).NotNull);
  EXPECT_EQ(ColumnNamed(docs, QStringLiteral("DOCDATE")).Type.DataType, ftFixedChar);
  EXPECT_EQ(ColumnNamed(docs, QStringLiteral("QTY")).Type.Precision, 12);
  EXPECT_EQ(ColumnNamed(docs, QStringLiteral("PHOTO")).Type.DataType, ftBlob);
  EXPECT_EQ(ColumnNamed(docs, QStringLiteral("CONFIRMED")).Type.DataType, ftBoolean);
  EXPECT_EQ(ColumnNamed(docs, QStringLiteral("FLAG")).KeyPosition, 0);

  const QList<TSqlColumn> lines = Db().TableColumns(QStringLiteral("DOCLINES"));
  // For the composite key (DOCNO, LINENO) the positions follow the key declaration.
  EXPECT_EQ(ColumnNamed(lines, QStringLiteral("DOCNO")).KeyPosition, 1);
  EXPECT_EQ(ColumnNamed(lines, QStringLiteral("LINENO")).KeyPosition, 2);
  EXPECT_EQ(ColumnNamed(lines, QStringLiteral("ITEM")).KeyPosition, 0);

  EXPECT_THROW(Db().TableColumns(QStringLiteral("NO_SUCH_TABLE")), EDatabaseError);
  // A name carrying a statement is refused like an unknown table. The count below shows DOCS still
  // stands with its one row.
  EXPECT_THROW(Db().TableColumns(QStringLiteral("DOCS; DROP TABLE DOCS")), EDatabaseError);
  EXPECT_EQ(Count(QStringLiteral("DOCS")), 1);
}

// Every kind of value goes in through ToSql and comes back through FromSql
// unchanged; SQL NULL comes back as Null, not as an empty value.
TEST_P(TSqlBackendTest, ValuesRoundTripThroughEveryColumnType) {
  Run(QStringLiteral("CREATE TABLE V (ID INTEGER PRIMARY KEY, S VARCHAR(20), I INTEGER, L BIGINT, "
                     "F DOUBLE PRECISION, B BOOLEAN, D DATE, TS TIMESTAMP, BL {BLOB}, M TEXT)"));
  // In goes to the database through ToSql; the raw value read back must turn into Out through
  // FromSql.
  struct TValue { const char* Column; TFieldType Type; QVariant In; QVariant Out; };
  const QByteArray bytes("\x00\x7f\x80\xff", 4);
  // Dates and timestamps come back as ISO text, so the QDate 2024-02-29 is expected as
  // "2024-02-29". An unassigned input comes back as Null.
  const TValue values[] = {
      {"S", ftString, QStringLiteral("供应商 'x' \"y\""), QStringLiteral("供应商 'x' \"y\"")},
      {"I", ftInteger, -2147483647, -2147483647},
      {"L", ftLargeint, Q_INT64_C(9007199254740993), Q_INT64_C(9007199254740993)},
      {"F", ftFloat, 1234.5625, 1234.5625},
      {"B", ftBoolean, true, true},
      {"D", ftDate, QDate(2024, 2, 29), QStringLiteral("2024-02-29")},
      {"D", ftDate, QStringLiteral("2023-12-31"), QStringLiteral("2023-12-31")},
      {"TS", ftDateTime, QStringLiteral("2024-01-31 13:45:10"), QStringLiteral("2024-01-31 13:45:10")},
      {"BL", ftBlob, bytes, bytes},
      {"M", ftMemo, QString(5000, QLatin1Char('m')), QString(5000, QLatin1Char('m'))},
      {"S", ftString, Null(), Null()},
      {"I", ftInteger, QVariant(), Null()},
  };
  // Each value goes into its own row, so earlier values cannot disturb the read-back.
  int id = 0;
  for (const TValue& v : values) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(v.Column), VarToStr(v.In)).toStdString());
    ++id;
    const QString column = QString::fromLatin1(v.Column);
    Run(QStringLiteral("INSERT INTO V (ID, %1) VALUES (?, ?)").arg(column), {id, Db().ToSql(v.In, v.Type)});
    // Scalar returns the driver's raw value, before any FromSql mapping.
    const QVariant raw = Scalar(QStringLiteral("SELECT %1 FROM V WHERE ID = ?").arg(column), {id});
    EXPECT_TRUE(VarSame(Db().FromSql(raw, v.Type), v.Out)) << VarToStr(Db().FromSql(raw, v.Type)).toStdString();
  }
}

TEST_P(TSqlBackendTest, ValuesThatDoNotFitTheirTypeAreRefused) {
  struct TBad { QVariant Value; TFieldType Type; };
  // Each value is wrong for its type: text or a fraction for an integer, 70000 for a smallint, a
  // negative for ftWord, text for a float or a boolean, a list for a string, and "1e400", which
  // overflows a double.
  const TBad bad[] = {
      {QStringLiteral("abc"), ftInteger}, {1.5, ftInteger},        {70000, ftSmallint},
      {-1, ftWord},                       {QStringLiteral("x"), ftFloat}, {QStringLiteral("maybe"), ftBoolean},
      {QVariantList{1, 2}, ftString},     {QStringLiteral("1e400"), ftFloat},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(VarToStr(b.Value).toStdString());
    EXPECT_THROW(Db().ToSql(b.Value, b.Type), EDatabaseError);
  }
  // What does fit is converted, not refused.
  EXPECT_EQ(Db().ToSql(QStringLiteral(" 42 "), ftInteger), QVariant(42));
  EXPECT_EQ(Db().ToSql(3.0, ftInteger), QVariant(3));
  EXPECT_EQ(Db().ToSql(12, ftString), QVariant(QStringLiteral("12")));
}

// A value is bound, never pasted: text that looks like SQL is stored as it is.
TEST_P(TSqlBackendTest, ParametersAreBoundNotPasted) {
  CreateFixture(1);
  const QString hostile = QStringLiteral("x'); DROP TABLE SUPP; --");
  Run(QStringLiteral("INSERT INTO SUPP (CODE, NAME) VALUES (?, ?)"), {QStringLiteral("S9"), hostile});
  EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM SUPP WHERE CODE = ?"), {QStringLiteral("S9")}).toString(), hostile);
  // The fixture's two suppliers plus S9 make 3, so SUPP still stands.
  EXPECT_EQ(Count(QStringLiteral("SUPP")), 3);
  // Identifiers containing a quote character, and empty identifiers, are refused rather than
  // quoted.
  EXPECT_THROW(Db().QuoteIdentifier(QStringLiteral("SUPP\"; DROP TABLE SUPP")), EDatabaseError);
  EXPECT_THROW(Db().QuoteIdentifier(QString()), EDatabaseError);
}

TEST_P(TSqlBackendTest, StatementErrorsCarryTheDatabaseMessage) {
  CreateFixture(1);
  try {
    // S1 already exists in the fixture, so the database rejects the primary key.
    Run(QStringLiteral("INSERT INTO SUPP (CODE, NAME) VALUES (?, ?)"), {QStringLiteral("S1"), QStringLiteral("dup")});
    FAIL() << "a duplicate key was accepted";
  } catch (const ESqlError& e) {
    // The wording differs by backend, so either word is accepted in lower case.
    const QString m = e.Message().toLower();
    EXPECT_TRUE(m.contains(QStringLiteral("unique")) || m.contains(QStringLiteral("duplicate"))) << e.what();
    EXPECT_FALSE(e.NativeCode().isEmpty());
  }
  EXPECT_THROW(Db().Exec(QStringLiteral("SELECT NOPE FROM SUPP")), EDatabaseError);
}

TEST_P(TSqlBackendTest, TransactionsCommitOrRollBackAsAWhole) {
  CreateFixture(1);
  const QString insert = QStringLiteral("INSERT INTO SUPP (CODE, NAME) VALUES (?, ?)");
  {
    // The transaction object rolls back when it goes out of scope without Commit.
    TSqlTransaction t(Db());
    Run(insert, {QStringLiteral("S7"), QStringLiteral("seven")});
    // Leaving the scope without a commit, as an exception would.
  }
  EXPECT_EQ(Count(QStringLiteral("SUPP"), QStringLiteral("CODE = 'S7'")), 0);
  EXPECT_FALSE(Db().InTransaction());

  TSqlTransaction t(Db());
  Run(insert, {QStringLiteral("S7"), QStringLiteral("seven")});
  // The savepoint marks the point after the first S7 insert.
  Db().Savepoint(QStringLiteral("one"));
  EXPECT_THROW(Run(insert, {QStringLiteral("S7"), QStringLiteral("again")}), ESqlError);
  // On PostgreSQL the failed statement spoils the transaction until its
  // savepoint is rolled back.
  Db().RollbackToSavepoint(QStringLiteral("one"));
  Run(insert, {QStringLiteral("S8"), QStringLiteral("eight")});
  t.Commit();
  // The S7 inserted before the savepoint and the S8 inserted after its rollback are both
  // committed.
  EXPECT_EQ(Count(QStringLiteral("SUPP"), QStringLiteral("CODE IN ('S7', 'S8')")), 2);
}

// A cursor stays readable while the same backend writes in between, even after
// another connection committed (the case that breaks a reader on the writing
// SQLite connection), and it sees the data as it was when it started.
TEST_P(TSqlBackendTest, CursorsSurviveWritesOfTheSameAndOtherConnections) {
  CreateFixture(30);
  // The cursor is opened and its first row read before any write.
  QSqlQuery cursor = Db().OpenCursor(QStringLiteral("SELECT DOCNO FROM DOCS ORDER BY DOCNO"));
  ASSERT_TRUE(cursor.next());
  EXPECT_EQ(cursor.value(0).toString(), QStringLiteral("D001"));

  auto other = OpenSecond();
  // The second connection commits its change while the first cursor is still open.
  other->ExecChange(QStringLiteral("UPDATE DOCS SET FLAG = 2 WHERE DOCNO = ?"), {QStringLiteral("D010")});
  {
    TSqlTransaction t(Db());
    // The same backend that owns the cursor deletes a row that the cursor has not yet read.
    Db().ExecChange(QStringLiteral("DELETE FROM DOCS WHERE DOCNO = ?"), {QStringLiteral("D020")});
    t.Commit();
  }
  // Counting starts at 1 for the row already read.
  int rows = 1;
  while (cursor.next()) ++rows;
  // next() returning false does not tell the end of the rows from a failure, so the cursor is
  // checked after the loop.
  TSqlBackend::CheckCursor(cursor);
  // All 30 rows, D020 included: the cursor reads the data as it stood when it was opened.
  EXPECT_EQ(rows, 30);
  EXPECT_EQ(Count(QStringLiteral("DOCS")), 29);
}

// Each server thread works through its own connection to the same database;
// concurrent writers wait for each other instead of failing.
TEST_P(TSqlBackendTest, ThreadsWriteThroughConnectionsOfTheirOwn) {
  CreateFixture(1);
  std::atomic<int> failures{0};
  auto work = [&](int thread) {
    try {
      // Each thread clones the backend and opens its own connection; Db() itself is never used off
      // the test thread.
      auto db = Db().Clone();
      db->Open();
      for (int i = 0; i < 25; ++i) {
        TSqlTransaction t(*db);
        db->ExecChange(QStringLiteral("INSERT INTO SUPP (CODE, NAME) VALUES (?, ?)"),
                       {QStringLiteral("T%1-%2").arg(thread).arg(i), QStringLiteral("thread")});
        t.Commit();
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      ++failures;
    }
  };
  std::thread first(work, 1), second(work, 2);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  // The 2 fixture suppliers plus 2 threads × 25 inserts make 52.
  EXPECT_EQ(Count(QStringLiteral("SUPP")), 52);
}

// The transactions of one file take turns: a connection holds the turn from
// its BEGIN to the end of the transaction, however that comes, and one that
// cannot have it in its busy time goes on to SQLite's own answer.
TEST_P(TSqlBackendTest, SqliteWritersTakeTurnsAndGiveThemBack) {
  if (GetParam() != bkSqlite) GTEST_SKIP() << "the embedded database's writers queue in the process";
  CreateFixture(1);
  // The write turn exists only on the SQLite backend, so the checks need its concrete type.
  auto& db = dynamic_cast<TSqliteBackend&>(Db());
  {
    TSqlTransaction t(db);
    // The turn is taken at BEGIN.
    EXPECT_TRUE(db.HoldsWriteTurn());
    t.Commit();
  }
  EXPECT_FALSE(db.HoldsWriteTurn());
  {
    TSqlTransaction t(db);  // rolled back at the end of the scope
  }
  EXPECT_FALSE(db.HoldsWriteTurn());
  // Closing in the middle of a transaction must give the turn back too.
  db.BeginTransaction();
  db.Close();
  EXPECT_FALSE(db.HoldsWriteTurn());
  // Reopened for the rest of the case.
  db.Open();

  TSqlConnectParams params = db.Params();
  // With a busy timeout of 0, a writer that cannot get the turn fails at once instead of waiting.
  params.BusyTimeoutMs = 0;
  auto impatient = TSqlBackend::Create(params);
  impatient->Open();
  auto& waiting = dynamic_cast<TSqliteBackend&>(*impatient);
  db.BeginTransaction();
  // The first connection holds the turn, so this BEGIN fails. The failed connection holds no turn
  // and is left outside any transaction.
  EXPECT_THROW(impatient->BeginTransaction(), ESqlError);
  EXPECT_FALSE(waiting.HoldsWriteTurn());
  EXPECT_FALSE(impatient->InTransaction());
  db.Rollback();
  // Once the rollback has given the turn back, the waiting connection can take it.
  impatient->BeginTransaction();
  EXPECT_TRUE(waiting.HoldsWriteTurn());
  impatient->ExecChange(QStringLiteral("INSERT INTO SUPP (CODE, NAME) VALUES (?, ?)"),
                        {QStringLiteral("S9"), QStringLiteral("nine")});
  impatient->Commit();
  EXPECT_FALSE(waiting.HoldsWriteTurn());
  EXPECT_EQ(Count(QStringLiteral("SUPP"), QStringLiteral("CODE = 'S9'")), 1);
}

// A crowd of writers on connections of their own gets through without a
// failure, each transaction whole.
TEST_P(TSqlBackendTest, ACrowdOfWritersGetsThrough) {
  CreateFixture(1);
  // 8 threads × 20 transactions × 2 inserts make 320 rows.
  constexpr int kThreads = 8, kEach = 20;
  std::atomic<int> failures{0};
  auto work = [&](int thread) {
    try {
      auto db = Db().Clone();
      db->Open();
      for (int i = 0; i < kEach; ++i) {
        TSqlTransaction t(*db);
        // Each transaction writes a pair of rows, "a" and "b", under one commit.
        for (const char* half : {"a", "b"})
          db->ExecChange(QStringLiteral("INSERT INTO SUPP (CODE, NAME) VALUES (?, ?)"),
                         {QStringLiteral("C%1-%2%3").arg(thread).arg(i).arg(QLatin1String(half)), QStringLiteral("crowd")});
        t.Commit();
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // The pattern counts only crowd rows; the fixture codes S1 and S2 do not start with C.
  EXPECT_EQ(Count(QStringLiteral("SUPP"), QStringLiteral("CODE LIKE 'C%'")), 2 * kThreads * kEach);
}

TEST_P(TSqlBackendTest, LimitClauseLimitsRows) {
  CreateFixture(10);
  // The clause is appended to a complete statement and cuts the 10 rows down to 3.
  QSqlQuery q = Db().Exec(QStringLiteral("SELECT DOCNO FROM DOCS ORDER BY DOCNO") + Db().LimitClause(3));
  int n = 0;
  while (q.next()) ++n;
  EXPECT_EQ(n, 3);
  // A limit of 0 gives no clause at all, so nothing is cut.
  EXPECT_TRUE(Db().LimitClause(0).isEmpty());
}

TEST_P(TSqlBackendTest, ClosedBackendRefusesWorkWithAClearMessage) {
  // After Close, work is refused with a message rather than run on a dead connection.
  Db().Close();
  try {
    Db().Exec(QStringLiteral("SELECT 1"));
    FAIL() << "a closed connection ran a statement";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("not open"))) << e.what();
  }
  // The same backend object can be opened again and works.
  Db().Open();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, TSqlBackendTest, ::testing::Values(bkSqlite, bkPostgres), TDbFixture::BackendName);

// --- SQLite only -----------------------------------------------------------------------

TEST(SqliteBackend, OpensInWalModeAndExposesTheRawHandles) {
  QTemporaryDir dir;
  TSqlConnectParams p;
  p.Database = dir.filePath(QStringLiteral("wal.db"));
  TSqliteBackend db(p);
  db.Open();
  QSqlQuery q = db.Exec(QStringLiteral("PRAGMA journal_mode"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString().toLower(), QStringLiteral("wal"));
  EXPECT_NE(db.Handle(), nullptr);
  EXPECT_NE(db.ReaderHandle(), nullptr);
  // The backend keeps two separate SQLite handles, one of them for reading.
  EXPECT_NE(db.Handle(), db.ReaderHandle());
}

TEST(SqliteBackend, UnopenableFileGivesAMessageNamingIt) {
  TSqlConnectParams p;
  // The folder does not exist, so the file cannot be created.
  p.Database = QStringLiteral("/nonexistent-folder/sub/x.db");
  auto db = TSqlBackend::Create(p);
  try {
    db->Open();
    FAIL() << "opened a file in a missing folder";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(p.Database)) << e.what();
  }
  // The failed Open leaves the backend closed.
  EXPECT_FALSE(db->IsOpen());
}

// Changes with parameters run on the SQLite handle itself; plain Exec still
// goes through the driver. Both must store and refuse alike.
namespace {

// Each case gets its own file. A busy timeout of 0 makes a locked file fail at once instead of
// waiting.
class TSqliteDirect : public ::testing::Test {
protected:
  void SetUp() override {
    TSqlConnectParams p;
    p.Database = dir_.filePath(QStringLiteral("direct.db"));
    p.BusyTimeoutMs = 0;
    db_ = std::make_unique<TSqliteBackend>(p);
    db_->Open();
  }
  // The stored form of a value, with its storage class: 'x' and x'78' differ.
  QString Stored(const QString& table, const QString& column, int id) {
    // typeof and quote give the storage class and the literal form. A text x reads as text:'x',
    // and the same byte stored as a blob reads differently.
    QSqlQuery q = db_->Exec(QStringLiteral("SELECT typeof(%2) || ':' || quote(%2) FROM %1 WHERE ID = ?")
                                .arg(table, column),
                            {id});
    // The marker keeps a missing row from comparing equal to a stored value.
    return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
  }
  // The error a statement raises, as "code: message"; empty when it ran.
  static QString ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const ESqlError& e) {
      // Only ESqlError is caught; any other exception still ends the case.
      return e.NativeCode() + QStringLiteral(": ") + e.Message();
    }
    return {};
  }

  QTemporaryDir dir_;
  std::unique_ptr<TSqliteBackend> db_;
};

}  // namespace

TEST_F(TSqliteDirect, ValuesAreStoredAsTheDriverStoresThem) {
  db_->Exec(QStringLiteral("CREATE TABLE V (ID INTEGER PRIMARY KEY, ANY_ BLOB, S TEXT, R REAL, I INTEGER)"));
  const QByteArray bytes("\x00\x7f\x80\xff", 4);
  const QVariant values[] = {
      42, -2147483647, true, false, 4000000000u, Q_INT64_C(9007199254740993), 1234.5625, -0.0,
      QStringLiteral("供应商 'x' \"y\""), QStringLiteral(""), QString(), QString(QChar(0)) + QStringLiteral("z"),
      bytes, QByteArray(""), QByteArray(), Null(), QVariant(),
      // kinds the driver binds by rules of its own
      QDateTime(QDate(2024, 1, 31), QTime(13, 45, 10)), QDate(2024, 2, 29), QTime(8, 5),
      QVariant(quint64(18446744073709551615ull)), QVariant(1.5f), QVariant(short(-7)),
  };
  const char* columns[] = {"ANY_", "S", "R", "I"};
  int id = 0;
  // Every value goes into every column twice, first through ExecChange on the handle and then
  // through Exec via the driver. The two consecutive rows must be stored identically.
  for (const QVariant& v : values) {
    for (const char* c : columns) {
      SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(c), QString::fromLatin1(v.typeName()),
                                                  VarToStr(v)).toStdString());
      const QString insert = QStringLiteral("INSERT INTO V (ID, %1) VALUES (?, ?)").arg(QString::fromLatin1(c));
      // ExecChange returns the number of rows changed, here 1.
      EXPECT_EQ(db_->ExecChange(insert, {++id, v}), 1);
      db_->Exec(insert, {++id, v});
      EXPECT_EQ(Stored(QStringLiteral("V"), QString::fromLatin1(c), id - 1),
                Stored(QStringLiteral("V"), QString::fromLatin1(c), id));
    }
  }
}

TEST_F(TSqliteDirect, ErrorsAreTheDriversAndLeaveTheStatementUsable) {
  db_->Exec(QStringLiteral("CREATE TABLE P (ID INTEGER PRIMARY KEY)"));
  db_->Exec(QStringLiteral("INSERT INTO P VALUES (1)"));
  db_->Exec(QStringLiteral(
      "CREATE TABLE C (ID INTEGER PRIMARY KEY, CODE TEXT UNIQUE, NAME TEXT NOT NULL CHECK (NAME <> 'bad'), "
      "P INTEGER REFERENCES P(ID))"));
  db_->Exec(QStringLiteral("CREATE TRIGGER NOZ BEFORE INSERT ON C WHEN NEW.NAME = 'z' "
                           "BEGIN SELECT RAISE(ABORT, 'no z here'); END"));
  const QString insert = QStringLiteral("INSERT INTO C (ID, CODE, NAME, P) VALUES (?, ?, ?, ?)");
  // This first row takes ID 1 and code A, so the cases below can collide with them.
  EXPECT_EQ(db_->ExecChange(insert, {1, QStringLiteral("A"), QStringLiteral("a"), 1}), 1);
  struct TBad { const char* What; QVariantList Params; };
  // Each case breaks one rule of table C: the key, the unique code, NOT NULL, the CHECK, the
  // reference to P, an integer row id, or the trigger.
  const TBad bad[] = {
      {"duplicate key", {1, QStringLiteral("B"), QStringLiteral("b"), 1}},
      {"duplicate unique", {2, QStringLiteral("A"), QStringLiteral("b"), 1}},
      {"null in not null", {2, QStringLiteral("B"), Null(), 1}},
      {"check", {2, QStringLiteral("B"), QStringLiteral("bad"), 1}},
      {"foreign key", {2, QStringLiteral("B"), QStringLiteral("b"), 9}},
      {"text in the row id", {QStringLiteral("x"), QStringLiteral("B"), QStringLiteral("b"), 1}},
      {"trigger", {2, QStringLiteral("B"), QStringLiteral("z"), 1}},
  };
  int next = 2;
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.What);
    const QString direct = ErrorOf([&] { db_->ExecChange(insert, b.Params); });
    EXPECT_FALSE(direct.isEmpty());
    // The direct path and the driver must raise the same code and message for the same bad row.
    EXPECT_EQ(direct, ErrorOf([&] { db_->Exec(insert, b.Params); }));
    ++next;
    // After each failure the kept statement must still work: a row with a fresh ID and code goes
    // in. next runs 3..9.
    EXPECT_EQ(db_->ExecChange(insert, {next, QStringLiteral("K%1").arg(next), QStringLiteral("ok"), 1}), 1);
  }
  const QString missing = QStringLiteral("INSERT INTO NOPE (ID) VALUES (?)");
  // A statement on a missing table fails the same way on both paths.
  EXPECT_EQ(ErrorOf([&] { db_->ExecChange(missing, {1}); }), ErrorOf([&] { db_->Exec(missing, {1}); }));
  EXPECT_FALSE(ErrorOf([&] { db_->ExecChange(missing, {1}); }).isEmpty());
  QSqlQuery count = db_->Exec(QStringLiteral("SELECT COUNT(*) FROM C"));
  ASSERT_TRUE(count.next());
  // The first row plus one good row per case makes 8; no failed insert left a row behind.
  EXPECT_EQ(count.value(0).toInt(), 1 + int(std::size(bad)));
}

TEST_F(TSqliteDirect, AWriterThatFindsTheFileBusyGetsTheDriversError) {
  db_->Exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY)"));
  const QString insert = QStringLiteral("INSERT INTO T (ID) VALUES (?)");
  // A second connection to the same file, with the same zero busy timeout.
  auto other = std::make_unique<TSqliteBackend>(db_->Params());
  other->Open();
  // The other connection takes the file's lock on SQLite's side: a
  // statement outside a transaction does not join the in-process queue.
  other->Exec(QStringLiteral("BEGIN IMMEDIATE"));
  // The file is locked, so the insert fails at once with SQLite's busy error.
  const QString direct = ErrorOf([&] { db_->ExecChange(insert, {1}); });
  EXPECT_FALSE(direct.isEmpty());
  EXPECT_EQ(direct, ErrorOf([&] { db_->Exec(insert, {1}); }));
  other->Exec(QStringLiteral("COMMIT"));
  // Once the other connection commits, the same insert goes through.
  EXPECT_EQ(db_->ExecChange(insert, {1}), 1);
}

// A kept statement is prepared again when its table changes, fails cleanly
// while the table is gone, and goes with its connection.
TEST_F(TSqliteDirect, KeptStatementsFollowSchemaChangesAndTheConnection) {
  const QString insert = QStringLiteral("INSERT INTO T (A, B) VALUES (?, ?)");
  db_->Exec(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT)"));
  EXPECT_EQ(db_->ExecChange(insert, {1, QStringLiteral("one")}), 1);
  // Adding a column changes the table, so the kept insert must be prepared again.
  db_->Exec(QStringLiteral("ALTER TABLE T ADD COLUMN C TEXT DEFAULT 'c'"));
  EXPECT_EQ(db_->ExecChange(insert, {2, QStringLiteral("two")}), 1);
  db_->Exec(QStringLiteral("DROP TABLE T"));
  // While the table is gone the kept insert fails with the database error.
  EXPECT_THROW(db_->ExecChange(insert, {3, QStringLiteral("three")}), ESqlError);
  // The new table orders its columns differently. The insert names A and B, so the values still
  // land in those columns.
  db_->Exec(QStringLiteral("CREATE TABLE T (B TEXT, X INTEGER, A INTEGER)"));
  EXPECT_EQ(db_->ExecChange(insert, {4, QStringLiteral("four")}), 1);
  QSqlQuery q = db_->Exec(QStringLiteral("SELECT A, B FROM T"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 4);
  EXPECT_EQ(q.value(1).toString(), QStringLiteral("four"));
  // The query is released before the connection is closed.
  q = QSqlQuery();
  db_->Close();
  // With the connection closed, the kept statement is refused.
  EXPECT_THROW(db_->ExecChange(insert, {5, QStringLiteral("five")}), EDatabaseError);
  db_->Open();
  EXPECT_EQ(db_->ExecChange(insert, {6, QStringLiteral("six")}), 1);
  // Only rows 4 and 6 exist: rows 1 and 2 went with the dropped table, and the inserts of 3 and 5
  // failed.
  EXPECT_EQ(db_->ExecChange(QStringLiteral("DELETE FROM T WHERE A >= ?"), {4}), 2);
}
