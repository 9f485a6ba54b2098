// LIKE answers the same rows on both backends (the text form of either
// side, ASCII case ignored, no escape character unless one is named), and
// saved query schemes keep their names to 20 bytes of code page 936 and to
// their owner on every call.
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/SqlText.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor::test {
namespace {

// Takes args by value, so callers can pass a braced list.
QVariant Call(const TDispatchRef& o, const char* member, QVariantList args = {}) {
  return o->Invoke(QLatin1String(member), args);
}

// A scheme as InsertConTable takes it, with the name first and the owner second (ADMIN unless
// given).
QVariantList Scheme(const QString& name, const QString& user = QStringLiteral("ADMIN")) {
  return {name, user, QStringLiteral("20240131"), QStringLiteral("RTNI01"), QStringLiteral("500\x07"), 0, false};
}

// Names an existing scheme by name, owner and program, for the rename and delete calls.
QVariantList Key(const QString& name, const QString& user = QStringLiteral("ADMIN")) {
  return {name, user, QStringLiteral("RTNI01")};
}

}  // namespace

// On PostgreSQL, both sides of LIKE are cast to text and their ASCII letters upper-cased with
// TRANSLATE, so case is ignored only for a to z. "ESCAPE ''" is added when no escape is named, so
// a backslash stays literal, and a named escape is kept. The right side extends over a whole "||"
// expression.
TEST(SqlDialectLike, PostgresCastsBothSidesAndDropsTheEscape) {
  TDialectContext c;
  c.Database = QStringLiteral("FIX");
  c.Postgres = true;
  const QString up = QStringLiteral(" AS TEXT), 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')");
  const auto T = [&](const QString& inner) { return QStringLiteral("TRANSLATE(CAST(") + inner + up; };
  const struct {
    QString In, Out;
  } cases[] = {
      {QStringLiteral("MOCTJ.TJ007 like 'a%'"), T(QStringLiteral("MOCTJ.TJ007")) + QStringLiteral(" like ") +
                                                    T(QStringLiteral("'a%'")) + QStringLiteral(" ESCAPE ''")},
      {QStringLiteral("TJ006 NOT LIKE '1%' AND X = 1"),
       T(QStringLiteral("TJ006")) + QStringLiteral(" NOT LIKE ") + T(QStringLiteral("'1%'")) +
           QStringLiteral(" ESCAPE '' AND X = 1")},
      {QStringLiteral("UPPER(A.B) like 'x!%' ESCAPE '!'"),
       T(QStringLiteral("UPPER(A.B)")) + QStringLiteral(" like ") + T(QStringLiteral("'x!%'")) +
           QStringLiteral(" ESCAPE '!'")},
      {QStringLiteral("(TJ007) LIKE 'a' || TJ001"),
       T(QStringLiteral("(TJ007)")) + QStringLiteral(" LIKE ") + T(QStringLiteral("'a' || TJ001")) +
           QStringLiteral(" ESCAPE ''")},
      {QStringLiteral("TJ007 = 'like'"), QStringLiteral("TJ007 = 'like'")},
  };
  for (const auto& t : cases) EXPECT_EQ(RewriteClientSql(t.In, c).simplified(), t.Out.simplified()) << t.In.toStdString();
  // LIKE with no right operand, or with no left operand, must be refused.
  EXPECT_THROW(RewriteClientSql(QStringLiteral("TJ007 like"), c), EDatabaseError);
  EXPECT_THROW(RewriteClientSql(QStringLiteral("like 'a'"), c), EDatabaseError);
  // SQLite's own LIKE is the rule: left as written.
  c.Postgres = false;
  // SQLite output is compared exactly, without simplified(), so the text must come back unchanged.
  EXPECT_EQ(RewriteClientSql(QStringLiteral("TJ006 like '1%'"), c), QStringLiteral("TJ006 like '1%'"));
}

TEST_P(ServerTest, LikeFindsTheSameRowsOnEveryBackend) {
  // Two rows get TJ007 values for the cases below.
  Db().Exec(QStringLiteral("UPDATE MOCTJ SET TJ007 = 'Abc_x' WHERE TJ005 = '20240110'"));
  // The doubled backslash in the C++ literal stores a single one, so the value is abc%y\ä.
  Db().Exec(QStringLiteral("UPDATE MOCTJ SET TJ007 = 'abc%y\\ä' WHERE TJ005 = '20240120'"));
  const TDispatchRef server = Server();
  // Trace of a case: "abc!%%" ESCAPE '!' asks for a literal "abc%" followed by anything. Only
  // abc%y\ä matches, giving 1 row. With no escape named, 'abc\%%' needs the text "abc\" and so
  // matches neither row.
  const struct {
    const char* Condition;
    int Rows;
  } cases[] = {
      {"MOCTJ.TJ007 like 'ABC%'", 2},          // ASCII case ignored
      {"MOCTJ.TJ007 like 'abc\\%%'", 0},       // a backslash is no escape
      {"MOCTJ.TJ007 like '%\\Ä'", 0},          // other letters keep their case
      {"MOCTJ.TJ007 like '%\\ä'", 1},
      {"MOCTJ.TJ007 like 'abc!%%' ESCAPE '!'", 1},
      {"MOCTJ.TJ007 not like 'abc%'", 0},
      {"MOCTJ.TJ006 like '2%'", 1},             // a number by its text
      {"MOCTJ.TJ006 like '%0%'", 2},
      {"UPPER(MOCTJ.TJ007) like '%_X'", 1},
      {"MOCTJ.TJ007 like 'a' + 'bc%'", 2},
      {"(MOCTJ.TJ007 like 'abc_x') OR (MOCTJ.TJ007 like 'abc%y%')", 2},
  };
  // Each condition is opened through the server object, and its row count must be the same on
  // every backend.
  for (const auto& c : cases)
    EXPECT_EQ(Open(server, QString::fromUtf8(c.Condition)).Rows.size(), c.Rows) << c.Condition;
}

TEST_P(ServerTest, SchemeNamesKeepToTwentyBytes) {
  const TDispatchRef admin = Server();
  // Ten Chinese characters take two bytes each in code page 936, exactly the 20-byte limit.
  const QString twenty = QStringLiteral("一二三四五六七八九十");  // 20 bytes in code page 936
  const QString ascii20 = QString(20, QLatin1Char('a'));
  // An empty answer means success; a non-empty one is the refusal text.
  EXPECT_EQ(Call(admin, "InsertConTable", {QVariant(Scheme(twenty))}).toString(), QString());
  EXPECT_EQ(Call(admin, "InsertConTable", {QVariant(Scheme(ascii20))}).toString(), QString());
  // One more ASCII byte makes 21 bytes, and the refusal mentions the limit 20.
  const QString tooLong = Call(admin, "InsertConTable", {QVariant(Scheme(twenty + QStringLiteral("A")))}).toString();
  EXPECT_TRUE(tooLong.contains(QStringLiteral("20"))) << tooLong.toStdString();
  EXPECT_FALSE(Call(admin, "InsertConTable", {QVariant(Scheme(ascii20 + QStringLiteral("b")))}).toString().isEmpty());
  // The new name has eleven Chinese characters, 22 bytes, and is refused. Nine of them plus "A" is
  // 19 bytes and is accepted.
  EXPECT_FALSE(Call(admin, "ChangeConName", {QVariant(Key(twenty)), QVariant(Key(QStringLiteral("十一个汉字的名字太长了")))})
                   .toString().isEmpty());
  EXPECT_EQ(Call(admin, "ChangeConName", {QVariant(Key(ascii20)), QVariant(Key(QStringLiteral("一二三四五六七八九A")))})
                .toString(), QString());
  // Two schemes remain: the twenty-byte Chinese name, and the ASCII one under its new name.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS")).toInt(), 2);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS WHERE NCONDITION = ?"), {twenty}).toInt(), 1);
}

TEST_P(ServerTest, EverySchemeCallChecksTheOwner) {
  // The calls of "other" name ADMIN as the owner, the default of Scheme and Key, so each one must
  // be refused.
  const TDispatchRef admin = Server(), other = Server(QStringLiteral("ZHANGW"));
  ASSERT_EQ(Call(admin, "InsertConTable", {QVariant(Scheme(QStringLiteral("常用")))}).toString(), QString());
  EXPECT_FALSE(Call(other, "InsertConTable", {QVariant(Scheme(QStringLiteral("常用")))}).toString().isEmpty());
  EXPECT_FALSE(Call(other, "DeleteConTable", {QVariant(Key(QStringLiteral("常用")))}).toString().isEmpty());
  EXPECT_FALSE(Call(other, "ChangeConName", {QVariant(Key(QStringLiteral("常用"))), QVariant(Key(QStringLiteral("我的")))})
                   .toString().isEmpty());
  // The new name's owner counts too.
  EXPECT_FALSE(Call(admin, "ChangeConName", {QVariant(Key(QStringLiteral("常用"))),
                                              QVariant(Key(QStringLiteral("我的"), QStringLiteral("ZHANGW")))})
                   .toString().isEmpty());
  // Loading another user's schemes throws rather than answering an error text.
  EXPECT_THROW(Call(other, "LoadTable", {QVariantList{QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}}), EDatabaseError);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT NCONDITION FROM DOCUS WHERE CREATOR = 'ADMIN'")).toString(), QStringLiteral("常用"));
  // Only ADMIN's "常用" remains, unrenamed, so none of the refused calls changed anything.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS")).toInt(), 1);
}

}  // namespace vantor::test
