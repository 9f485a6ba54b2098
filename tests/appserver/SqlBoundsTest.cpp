// The bounds on what a client's SQL may cost: a statement that builds an
// enormous text, or one that never ends, is stopped with a clear refusal
// through every way client SQL comes in ("SimpleSql", a condition of
// "pvdMain", a colour predicate), while the server's own statements on the
// same connection, before and after, run unbounded. PostgreSQL has no
// length bound of its own making: there a text that would grow past any
// use is stopped by the time-out, or by the database's own 1 GB limit,
// whichever it meets first.
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/SqlGuard.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "util/QtPrinters.h"

namespace vantor::test {

namespace {

// SQL for the length of a text of a's made by `times` nested replacements
// of each character by a text of 100: 100^(times + 1) characters.
QString Grown(int times) {
  const QString a = QStringLiteral("'%1'").arg(QString(100, QLatin1Char('a')));
  QString sql = a;
  for (int i = 0; i < times; ++i) sql = QStringLiteral("replace(%1, 'a', %2)").arg(sql, a);
  return QStringLiteral("length(%1)").arg(sql);
}

const QString kHuge = Grown(3);  // 100 MB
const char* kPrinted = "length(printf('%.*c', 900000000, 'x'))";
const char* kEndless = "(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r)";
const char* kTooLong = "a text or value longer than 4194304 bytes";
const char* kTooLongOrSlow = "longer than";  // either refusal, on PostgreSQL
const char* kTooSlow = "running longer than 0.2 s";
const char* kNoPrintf = "the function printf";

// A short time limit, so that the endless statements end soon; the
// process-wide limits are put back afterwards.
class SqlBoundsTest : public ServerTest {
protected:
  void SetUp() override {
    saved_ = ClientSqlLimits();
    SetClientSqlLimits({saved_.MaxLength, 200});
    AppServerTest::SetUp();
  }
  void TearDown() override {
    AppServerTest::TearDown();
    SetClientSqlLimits(saved_);
  }

  QVariant SimpleSql(const QString& sql) {
    QVariantList args{QStringLiteral("SimpleSql"), QVariantList{sql, QString(), QStringLiteral("FIX"), QStringLiteral("N")},
                      QVariantList{QStringLiteral("C01"), QStringLiteral("FIX")}};
    return Service()->Invoke(QStringLiteral("GETCOUNTER"), args);
  }

  // The message of the refusal; empty (and a failure) when there was none.
  template <typename F>
  static QString Refusal(F&& run) {
    try {
      run();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    ADD_FAILURE() << "accepted";
    return QString();
  }

  // 100 MB of text; 10 GB on PostgreSQL, which may not stop at 100 MB.
  QString Huge() const { return OnPostgres() ? Grown(4) : kHuge; }
  const char* TooLong() const { return OnPostgres() ? kTooLongOrSlow : ::vantor::test::kTooLong; }

private:
  TClientSqlLimits saved_;
};

TEST_P(SqlBoundsTest, ClientSqlThatCostsTooMuchIsRefused) {
  const TDispatchRef server = Server();
  const QString kHuge = Huge();
  const char* kTooLong = TooLong();
  const struct {
    const char* Way;
    QString Sql;
    const char* Why;
  } cases[] = {
      {"SimpleSql", QStringLiteral("SELECT %1").arg(kHuge), kTooLong},
      {"SimpleSql", QStringLiteral("SELECT %1").arg(QLatin1String(kPrinted)), kNoPrintf},
      {"SimpleSql", QStringLiteral("SELECT %1").arg(QLatin1String(kEndless)), kTooSlow},
      {"condition", QStringLiteral("%1 > 0").arg(kHuge), kTooLong},
      {"condition", QStringLiteral("%1 > 0").arg(QLatin1String(kPrinted)), kNoPrintf},
      {"condition", QStringLiteral("%1 > 0").arg(QLatin1String(kEndless)), kTooSlow},
      {"condition", QStringLiteral("EXISTS (SELECT 1 FROM MOCTJ A, MOCTJ B WHERE %1 < 0)").arg(QLatin1String(kEndless)), kTooSlow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Way) + ": " + c.Sql.toStdString());
    const QString message = Refusal([&] {
      if (QLatin1String(c.Way) == QLatin1String("SimpleSql")) SimpleSql(c.Sql);
      else Open(server, c.Sql);
    });
    EXPECT_TRUE(message.contains(QLatin1String("The server refuses this SQL")) && message.contains(QLatin1String(c.Why)))
        << qPrintable(message);
  }
  // The object and the service keep serving, the server's own statements
  // included.
  EXPECT_EQ(Open(server, QStringLiteral("MOCTJ.TJ001 = 'S001'")).Rows.size(), 2);
  const TDataPacket p = Open(server, QString());
  EXPECT_TRUE(Apply(server, {p.Fields, {NewReturn(p, QStringLiteral("0002"), QStringLiteral("20240301"), 5, 0)}}).isEmpty());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT TI011 FROM MOCTI WHERE TI003 = '0002'")).toDouble(), 5.0);
  EXPECT_EQ(SimpleSql(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toList().value(0).toList().value(0).toInt(), 3);
}

TEST_P(SqlBoundsTest, AColourPredicateIsBoundedLikeACondition) {
  const QString kHuge = Huge();
  const char* kTooLong = TooLong();
  const struct {
    QString Predicate;
    const char* Why;
  } cases[] = {{kHuge, kTooLong}, {QLatin1String(kEndless), kTooSlow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Predicate.toStdString());
    const QString xml = QStringLiteral("<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
                                       "<condition value=\"%1 &gt; 0\" colorx=\"255\" bkcolor=\"1\" msg=\"x\"/>"
                                       "</component></head></colormanager>").arg(c.Predicate);
    Db().Exec(QStringLiteral("UPDATE ADMNH SET NH003 = ? WHERE NH001 = 'RTNI01'"), {xml});
    const TDispatchRef server = Server();
    const QString message = Refusal([&] { Open(server, QString(), QStringLiteral("pvdColor")); });
    EXPECT_TRUE(message.contains(QLatin1String(c.Why))) << qPrintable(message);
    EXPECT_EQ(Open(server, QString()).Rows.size(), 2);
  }
}

// What no legitimate query comes near still goes through.
TEST_P(SqlBoundsTest, OrdinaryValuesPassTheLengthBound) {
  const QVariant answer = SimpleSql(QStringLiteral("SELECT %1").arg(Grown(2)));
  EXPECT_EQ(answer.toList().value(0).toList().value(0).toInt(), 1000000);
}

// The bounds hold while the guard does and not beyond: the connection goes
// back to the server's own work as it was.
TEST_P(SqlBoundsTest, TheBoundsEndWithTheGuard) {
  SetClientSqlLimits({1000, 1});
  const struct {
    QString Sql;
    const char* Why;
    int Unguarded;  // the answer on the same connection without the guard
    bool SqliteOnly;
  } cases[] = {
      {QStringLiteral("SELECT %1").arg(Grown(1)), "longer than 1000 bytes", 10000, true},
      {QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000000) SELECT count(*) FROM r"),
       "running longer than 0.001 s", 1000000, false},
  };
  for (const auto& c : cases) {
    if (c.SqliteOnly && OnPostgres()) continue;
    SCOPED_TRACE(c.Sql.toStdString());
    const QString message = Refusal([&] { GuardedSelect(Db(), c.Sql); });
    EXPECT_TRUE(message.contains(QLatin1String(c.Why))) << qPrintable(message);
    EXPECT_EQ(Scalar(c.Sql).toInt(), c.Unguarded);
  }
}

VANTOR_ON_EVERY_BACKEND(SqlBoundsTest);

}  // namespace
}  // namespace vantor::test
