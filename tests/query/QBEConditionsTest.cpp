// The query form's texts on plain values: grid rows to WHERE for every
// operator and field class, the refusals of typed SQL, the advanced page's
// lines, ORDER BY, whole-word field expressions and typed dates.
#include "query/QxQBEConditions.h"

#include <gtest/gtest.h>

#include "util/QtPrinters.h"

namespace vantor::test {
namespace {

// Table T: string F, numeric N (ftFloat), string P with a pick list, a
// date D, a year-month M, a stamp CREATE_DATE, a check box K.
class QBEConditions : public ::testing::Test {
protected:
  QBEConditions() {
    Add(QStringLiteral("F"), QStringLiteral("说明"), 1, QStringLiteral("T.F"));
    Add(QStringLiteral("N"), QStringLiteral("数量"), 6, QStringLiteral("T.N"));
    Add(QStringLiteral("I"), QStringLiteral("序号"), 3, QStringLiteral("T.I"));
    auto& p = Add(QStringLiteral("P"), QStringLiteral("状态"), 1, QStringLiteral("T.P"));
    // Pick-list entries read "shown\tstored". The cases below turn a typed "Y" into '1', and an
    // unknown "Z" in an IN list passes through unchanged.
    p.PickList = {QStringLiteral("Y\t1"), QStringLiteral("N\t2")};
    Add(QStringLiteral("D"), QStringLiteral("日期"), 1, QStringLiteral("T.D")).EditMask = kDateMask;
    Add(QStringLiteral("M"), QStringLiteral("年月"), 1, QStringLiteral("T.M")).EditMask = kYMMask;
    auto& stamp = Add(QStringLiteral("CREATE_DATE"), QStringLiteral("建立日期"), 1, QStringLiteral("T.CREATE_DATE"));
    stamp.EditMask = kDateMask;
    // DateStamp makes the row compare SUBSTRING(expr,1,8) with the stored date. When
    // context.SqlType is set, the row renders nothing at all, as a later test shows.
    stamp.DateStamp = true;
    Add(QStringLiteral("K"), QStringLiteral("结案"), 1, QStringLiteral("T.K")).IsCheckBox = true;
    context.Infos = &infos;
    // Both the operator captions such as 等于 and bare codes such as ">" are accepted, as the "a
    // code typed as operator" case shows.
    context.Operators = ParseOperatorLines(DefaultOperatorLines());
    context.DateMask = kDateMask;
    context.YMMask = kYMMask;
    // DateKind 2 with "/" reads dates as month/day/year, so "01/05/2004" is stored as '20040105'.
    // An incomplete "1/5" renders no condition.
    context.DateKind = 2;
    context.DateSeparator = QStringLiteral("/");
    // Year-month values are stored just by dropping the slash, so "2004/03" becomes '200403'.
    context.YMToStored = [](const QString& t) { return QString(t).remove(QLatin1Char('/')); };
  }
  // Add hands back a reference to the record that the list now owns, so callers can set mask, pick
  // list or flags afterwards. Moving the unique_ptr moves only the pointer, so the reference stays
  // valid.
  TRecordInfo& Add(const QString& name, const QString& caption, int type, const QString& expr) {
    auto info = std::make_unique<TRecordInfo>();
    info->Caption = caption;
    info->DataType = quint8(type);
    info->SqlExpr = expr;
    TRecordInfo& ref = *info;
    infos.Add(name, std::move(info));
    return ref;
  }
  // Each row is rendered on its own, and BuildWhere joins the results. Rows that give no text drop
  // out, and a kept row's connector joins it to the next kept row.
  QString Where(const QList<TQBEGridRow>& rows) {
    QList<TQBECondition> rendered;
    for (const TQBEGridRow& r : rows) rendered << RenderGridRow(r, context);
    return BuildWhere(rendered);
  }

  static inline const QString kDateMask = QStringLiteral("!99/99/9999;1;_");
  static inline const QString kYMMask = QStringLiteral("!9999/99;1;_");
  TRecordInfoList infos;
  TQBERenderContext context;
};

// The second row's OR has no row after it, yet it still shapes the closing: an OR row ends with
// ")" directly, while an AND row ends with " )".
TEST_F(QBEConditions, TwoRowExampleGivesItsTextExactly) {
  TRecordInfoList moctj;
  for (const char* name : {"TJ001", "TJ002"}) {
    auto info = std::make_unique<TRecordInfo>();
    info->Caption = QLatin1String(name) + QStringLiteral("名");
    info->SqlExpr = QStringLiteral("MOCTJ.") + QLatin1String(name);
    moctj.Add(QLatin1String(name), std::move(info));
  }
  // The local list replaces the fixture's fields for this test only. It lives until the test ends,
  // so the pointer outlives every Where call.
  context.Infos = &moctj;
  EXPECT_EQ(Where({{QStringLiteral("TJ001名"), QStringLiteral("等于"), QStringLiteral("A01"), QStringLiteral("AND")},
                   {QStringLiteral("TJ002名"), QStringLiteral("大于或等于"), QStringLiteral("B"), QStringLiteral("OR")}}),
            QStringLiteral(" (MOCTJ.TJ001 = 'A01' ) AND (MOCTJ.TJ002 >= 'B') "));
}

struct TRowCase {
  const char* Name;
  QList<TQBEGridRow> Rows;
  QString Where;
};

TEST_F(QBEConditions, RowsGiveTheirWhereTexts) {
  // S turns the UTF-8 literals into QStrings, because the captions and operators here are Chinese.
  const auto S = [](const char* s) { return QString::fromUtf8(s); };
  // The empty results cover each way a row is dropped: a missing field, operator or value, a value
  // of blanks, and a caption matching no field. A partial name such as "cREATE" matches nothing.
  // Numbers are rewritten in their own form: "007.50" gives 7.5, and "01,2,,3" gives IN (1,2,3),
  // with the empty item skipped. Pattern operators quote even numeric fields. An unknown connector
  // ("XOR", "?") counts as AND, and connectors are matched after trimming, in any case.
  const QList<TRowCase> cases = {
      {"nothing filled", {{S(""), S("等于"), S(""), S("AND")}}, S("")},
      {"operator missing", {{S("说明"), S(""), S("x"), S("AND")}}, S("")},
      {"blank value", {{S("说明"), S("等于"), S("   "), S("AND")}}, S("")},
      {"unknown caption", {{S("没有"), S("等于"), S("x"), S("AND")}}, S("")},
      {"caption ignores case", {{S("cREATE"), S("等于"), S("x"), S("AND")}}, S("")},
      {"equal text", {{S("说明"), S("等于"), S("A01"), S("AND")}}, S(" (T.F = 'A01' ) ")},
      {"every comparison", {{S("说明"), S("大于或等于"), S("a"), S("AND")},
                            {S("说明"), S("小于或等于"), S("b"), S("AND")},
                            {S("说明"), S("大于"), S("c"), S("AND")},
                            {S("说明"), S("小于"), S("d"), S("AND")},
                            {S("说明"), S("不等于"), S("e"), S("AND")}},
       S(" (T.F >= 'a' ) AND (T.F <= 'b' ) AND (T.F > 'c' ) AND (T.F < 'd' ) AND (T.F <> 'e' ) ")},
      {"contains with a quote", {{S("说明"), S("包含"), S("ab'c"), S("AND")}}, S(" (T.F like '%ab''c%' ) ")},
      {"starts and ends", {{S("说明"), S("起始于"), S("ab"), S("OR")}, {S("说明"), S("终止于"), S("yz"), S("AND")}},
       S(" (T.F like 'ab%')  OR (T.F like '%yz' ) ")},
      {"number in its own form", {{S("数量"), S("等于"), S("007.50"), S("AND")}}, S(" (T.N = 7.5 ) ")},
      {"number not a number", {{S("数量"), S("等于"), S("abc"), S("AND")}}, S("")},
      {"pattern on a number is quoted", {{S("数量"), S("起始于"), S("12"), S("AND")}}, S(" (T.N like '12%' ) ")},
      {"contains on an integer", {{S("序号"), S("包含"), S("5"), S("AND")}}, S(" (T.I like '%5%' ) ")},
      {"in numbers", {{S("数量"), S("存在于"), S("1, 2"), S("AND")}}, S(" (T.N IN (1,2) ) ")},
      {"in numbers in their own form", {{S("序号"), S("存在于"), S("01,2,,3"), S("AND")}}, S(" (T.I IN (1,2,3) ) ")},
      {"in texts", {{S("说明"), S("存在于"), S("a, b'c"), S("AND")}}, S(" (T.F IN ('a','b''c') ) ")},
      {"pick list stored part", {{S("状态"), S("等于"), S("Y"), S("AND")}}, S(" (T.P = '1' ) ")},
      {"pick list in IN", {{S("状态"), S("存在于"), S("Y,N,Z"), S("AND")}}, S(" (T.P IN ('1','2','Z') ) ")},
      {"date typed m/d/y", {{S("日期"), S("等于"), S("01/05/2004"), S("AND")}}, S(" (T.D = '20040105' ) ")},
      {"date incomplete", {{S("日期"), S("等于"), S("1/5"), S("AND")}}, S("")},
      {"year-month", {{S("年月"), S("大于或等于"), S("2004/03"), S("AND")}}, S(" (T.M >= '200403' ) ")},
      {"stamp compared by its date", {{S("建立日期"), S("等于"), S("01/05/2004"), S("AND")}},
       S(" (SUBSTRING(T.CREATE_DATE,1,8) = '20040105' ) ")},
      {"check box", {{S("结案"), S("等于"), S("Y"), S("AND")}}, S(" (T.K = 'Y' ) ")},
      {"range as two rows", {{S("数量"), S("大于或等于"), S("10"), S("AND")}, {S("数量"), S("小于或等于"), S("20"), S("OR")}},
       S(" (T.N >= 10 ) AND (T.N <= 20) ")},
      {"a code typed as operator", {{S("数量"), S(">"), S("3"), S("AND")}}, S(" (T.N > 3 ) ")},
      {"empty connector does not cut the value", {{S("数量"), S("等于"), S("123"), S("")}}, S(" (T.N = 123 ) ")},
      {"unknown connector counts as AND",
       {{S("说明"), S("等于"), S("a"), S("XOR")}, {S("数量"), S("等于"), S("123"), S("?")}},
       S(" (T.F = 'a' ) AND (T.N = 123 ) ")},
      {"connector case", {{S("说明"), S("等于"), S("a"), S(" or ")}, {S("说明"), S("等于"), S("b"), S("and")}},
       S(" (T.F = 'a')  OR (T.F = 'b' ) ")},
      {"rows between skipped", {{S("说明"), S("等于"), S("a"), S("OR")}, {S(""), S("等于"), S(""), S("AND")},
                                {S("数量"), S("等于"), S("1"), S("AND")}},
       S(" (T.F = 'a')  OR (T.N = 1 ) ")},
  };
  // Every failure names its case.
  for (const TRowCase& c : cases) EXPECT_EQ(Where(c.Rows), c.Where) << c.Name;
}

TEST_F(QBEConditions, StampsGiveNothingWhenTheServerKindSaysSo) {
  // With the server kind flag set, a stamp row yields no text rather than a plain comparison.
  context.SqlType = true;
  EXPECT_EQ(Where({{QStringLiteral("建立日期"), QStringLiteral("等于"), QStringLiteral("01/05/2004"), QStringLiteral("AND")}}),
            QString());
}

// Whatever is typed into a cell, it never widens the query.
TEST_F(QBEConditions, TypedSqlIsQuotedOrRefused) {
  // If pasted in raw, this value would close the parenthesis and add an always-true OR.
  const QString evil = QStringLiteral("1) OR (1=1");
  struct TCase {
    const char* Name;
    TQBEGridRow Row;
    QString Text;
    TQBERefusal Refusal;
  };
  // Text and pattern values survive as one quoted literal. Any number field or number list refuses
  // the text as qrNotANumber. An operator cell holding unknown text, even a raw "like", gives
  // qrUnknownOperator. An unknown field caption gives no text with qrNone, so that row is dropped,
  // not refused.
  const QList<TCase> cases = {
      {"text value", {QStringLiteral("说明"), QStringLiteral("等于"), evil, QStringLiteral("AND")},
       QStringLiteral("T.F = '1) OR (1=1'"), qrNone},
      {"pattern value", {QStringLiteral("说明"), QStringLiteral("包含"), evil, QStringLiteral("AND")},
       QStringLiteral("T.F like '%1) OR (1=1%'"), qrNone},
      {"number value", {QStringLiteral("数量"), QStringLiteral("等于"), evil, QStringLiteral("AND")}, QString(),
       qrNotANumber},
      {"number pattern", {QStringLiteral("数量"), QStringLiteral("包含"), evil, QStringLiteral("AND")}, QString(),
       qrNotANumber},
      {"field cell", {evil, QStringLiteral("等于"), QStringLiteral("1"), QStringLiteral("AND")}, QString(), qrNone},
      {"operator cell", {QStringLiteral("数量"), evil, QStringLiteral("1"), QStringLiteral("AND")}, QString(),
       qrUnknownOperator},
      {"operator LIKE", {QStringLiteral("说明"), QStringLiteral("like"), QStringLiteral("a"), QStringLiteral("AND")},
       QString(), qrUnknownOperator},
      {"number list", {QStringLiteral("数量"), QStringLiteral("存在于"), evil, QStringLiteral("AND")}, QString(),
       qrNotANumber},
      {"text list", {QStringLiteral("说明"), QStringLiteral("存在于"), evil, QStringLiteral("AND")},
       QStringLiteral("T.F IN ('1) OR (1=1')"), qrNone},
  };
  // RenderGridRow is called directly here, because Where hides the Refusal value.
  for (const TCase& c : cases) {
    const TQBECondition r = RenderGridRow(c.Row, context);
    EXPECT_EQ(r.Text, c.Text) << c.Name;
    EXPECT_EQ(r.Refusal, c.Refusal) << c.Name;
  }
  // In the connector cell it is no connector at all.
  const QString where = Where({{QStringLiteral("说明"), QStringLiteral("等于"), QStringLiteral("a"), evil},
                               {QStringLiteral("说明"), QStringLiteral("等于"), QStringLiteral("b"), QStringLiteral("AND")}});
  // The unrecognised connector is treated as AND, like "XOR" in the row cases.
  EXPECT_EQ(where, QStringLiteral(" (T.F = 'a' ) AND (T.F = 'b' ) "));
  // The refused item is named for the message.
  EXPECT_EQ(RenderGridRow({QStringLiteral("数量"), QStringLiteral("存在于"), QStringLiteral("1,x2"), QStringLiteral("AND")},
                          context).Offending,
            QStringLiteral("x2"));
}

// The op argument is an index. By these cases, 0 is =, 1 is >=, 2 is <=, 3 is >, 4 is <, 5 is <>,
// 6 is starts with, 7 is ends with and 8 is contains. Type 7 is quoted although numeric (currency
// case). A stamp under sqlType gives an empty line that is still not refused.
TEST(QBEAdvanced, LinesForEveryOperatorAndFieldKind) {
  struct TCase {
    const char* Name;
    TQBEAdvancedInput In;
    QString Line;
    bool Refused;
  };
  // exprs holds "expression alias" pairs. A field named by an alias renders its expression, e.g.
  // TJ001C becomes PURMA.MA002, instead of the table-qualified name.
  const QString exprs = QStringLiteral("PURMA.MA002 TJ001C, ISNULL(X.UNITX,'') UNITX");
  // In builds an input for table MOCTJ with the shared expression list; sqlType is false unless a
  // case passes true.
  const auto In = [&](const char* field, const char* expr, int type, int op, const char* value, bool sqlType = false) {
    return TQBEAdvancedInput{QLatin1String(field), QLatin1String(expr), type, op, QString::fromUtf8(value),
                             QStringLiteral("MOCTJ"), exprs, sqlType};
  };
  const QList<TCase> cases = {
      {"text equal", In("TJ001", "TJ001", 1, 0, "S01"), QStringLiteral("(MOCTJ.TJ001 = 'S01')"), false},
      {"text quote", In("TJ007", "TJ007", 1, 5, "a'b"), QStringLiteral("(MOCTJ.TJ007 <> 'a''b')"), false},
      {"starts", In("TJ001", "TJ001", 1, 6, "S0"), QStringLiteral("(MOCTJ.TJ001 like 'S0%')"), false},
      {"ends", In("TJ001", "TJ001", 1, 7, "01"), QStringLiteral("(MOCTJ.TJ001 like '%01')"), false},
      {"contains", In("TJ001", "TJ001", 1, 8, "0"), QStringLiteral("(MOCTJ.TJ001 like '%0%')"), false},
      {"float bare", In("TJ006", "TJ006", 6, 1, "007.50"), QStringLiteral("(MOCTJ.TJ006 >= 7.5)"), false},
      {"integer bare", In("SEQ", "SEQ", 3, 4, "12"), QStringLiteral("(MOCTJ.SEQ < 12)"), false},
      {"float pattern quoted", In("TJ006", "TJ006", 6, 6, "6"), QStringLiteral("(MOCTJ.TJ006 like '6%')"), false},
      {"float not a number", In("TJ006", "TJ006", 6, 0, "1 or 1=1"), QString(), true},
      {"currency quoted", In("AMT", "AMT", 7, 2, "5"), QStringLiteral("(MOCTJ.AMT <= '5')"), false},
      {"stamp by its date", In("CREATE_DATE", "CREATE_DATE", 1, 0, "20261201"),
       QStringLiteral("(SUBSTRING(MOCTJ.CREATE_DATE ,1,8 ) = '20261201')"), false},
      {"stamp without substring", In("MODI_DATE", "MODI_DATE", 1, 0, "20261201", true), QString(), false},
      {"expression", In("TJ001C", "PURMA.MA002", 1, 8, "厂"), QStringLiteral("(PURMA.MA002 like '%厂%')"), false},
      {"expression number", In("UNITX", "ISNULL(X.UNITX,'')", 6, 3, "2"),
       QStringLiteral("(ISNULL(X.UNITX,'') > 2)"), false},
      {"expression not a whole word", In("UNIT", "X.UNIT", 1, 0, "a"), QStringLiteral("(MOCTJ.UNIT = 'a')"), false},
  };
  // The refused flag is an out-pointer, reset for each case, so a refusal is seen apart from an
  // empty line.
  for (const TCase& c : cases) {
    bool refused = false;
    EXPECT_EQ(BuildAdvancedCondition(c.In, &refused), c.Line) << c.Name;
    EXPECT_EQ(refused, c.Refused) << c.Name;
  }
  TQBEAdvancedInput noTable = In("TJ001", "TJ001", 1, 0, "x");
  // A table name of only blanks counts as none, so the field goes unqualified.
  noTable.TableName = QStringLiteral(" ");
  EXPECT_EQ(BuildAdvancedCondition(noTable), QStringLiteral("(TJ001 = 'x')"));
  // The first line of the advanced memo carries no connector. Each later one is prefixed with two
  // spaces, the connector and a space, which is the form the memo text takes in the form tests.
  EXPECT_EQ(AdvancedLine(false, QStringLiteral("OR"), QStringLiteral("(a)")), QStringLiteral("(a)"));
  EXPECT_EQ(AdvancedLine(true, QStringLiteral("OR"), QStringLiteral("(a)")), QStringLiteral("  OR (a)"));
  EXPECT_EQ(AdvancedLine(true, QStringLiteral("AND"), QStringLiteral("(a)")), QStringLiteral("  AND (a)"));
}

TEST(QBEOrderBy, ItemsQualifiedUnlessAnExpressionAndDirectionsAppended) {
  const QString exprs = QStringLiteral("PURMA.MA002 TJ001C");
  // Each sort item is "caption\tfield" plus a descending flag. Blanks before the tab do not reach
  // the output. A field found whole in exprs, such as PURMA.MA002, is left unqualified.
  const QList<TQBESortItem> items = {{QStringLiteral("供应商     \tTJ001"), false},
                                     {QStringLiteral("名称\tPURMA.MA002"), true},
                                     {QStringLiteral("数量\tTJ006"), true}};
  EXPECT_EQ(BuildOrderBy(items, QStringLiteral("MOCTJ"), exprs),
            QStringLiteral("MOCTJ.TJ001 asc,PURMA.MA002 desc,MOCTJ.TJ006 desc"));
  // With no table name, fields are not qualified; an empty list gives an empty ORDER BY.
  EXPECT_EQ(BuildOrderBy(items.mid(0, 1), QString(), exprs), QStringLiteral("TJ001 asc"));
  EXPECT_EQ(BuildOrderBy({}, QStringLiteral("MOCTJ"), exprs), QString());
}

TEST(QBEWords, FieldExpressionsMatchWholeWordsOnly) {
  // The lookup matches whole words, ignoring case. "UNIT" finds B.U, not the UNITX entry; "NAME"
  // finds nothing beside NAME2; "name2" still finds C.MB002.
  const QString exprs = QStringLiteral("A.UNITX UNITX, B.U UNIT, C.MB002 NAME2");
  EXPECT_EQ(ExpressionOfField(QStringLiteral("UNIT"), exprs), QStringLiteral("B.U"));
  EXPECT_EQ(ExpressionOfField(QStringLiteral("UNITX"), exprs), QStringLiteral("A.UNITX"));
  EXPECT_EQ(ExpressionOfField(QStringLiteral("NAME"), exprs), QString());
  EXPECT_EQ(ExpressionOfField(QStringLiteral("name2"), exprs), QStringLiteral("C.MB002"));
  EXPECT_TRUE(IsWholeWordIn(QStringLiteral("B.U"), exprs));
  // "A.UNIT" is only the start of "A.UNITX", so it is not a whole word; an empty word never
  // matches.
  EXPECT_FALSE(IsWholeWordIn(QStringLiteral("A.UNIT"), exprs));
  EXPECT_FALSE(IsWholeWordIn(QString(), exprs));
}

TEST(QBEDates, TypedDatesByFormatType) {
  struct TCase {
    const char* Text;
    int Kind;
    const char* Sep;
    const char* Stored;
  };
  // Kind 1 reads year/month/day, 2 reads month/day/year, and 3 reads day-month-year with "-".
  // Kinds 4 and 5 add 1911 to the year: 93 or 093 both give 2004. Kind 6, too few or too many
  // parts, a non-digit, or only blanks all give "".
  const TCase cases[] = {
      {"2004/1/5", 1, "/", "20040105"}, {"01/05/2004", 2, "/", "20040105"}, {"05-01-2004", 3, "-", "20040105"},
      {"93/1/5", 4, "/", "20040105"},   {"093.01.05", 5, ".", "20040105"},  {"2004/1/5", 6, "/", ""},
      {"1/5", 2, "/", ""},              {"a/5/2004", 2, "/", ""},           {"  ", 1, "/", ""},
      {"2004/1/5/7", 1, "/", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DisplayDateToStored(QLatin1String(c.Text), c.Kind, QLatin1String(c.Sep)), QLatin1String(c.Stored))
        << c.Text << " kind " << c.Kind;
}

// Type codes map to three classes. Codes outside the string and numeric lists are unsupported.
TEST(QBEFieldClasses, ClassesOfTheTypeCodes) {
  for (int t : {1, 23, 24}) EXPECT_EQ(FieldClass(t), fcString) << t;
  for (int t : {2, 3, 4, 6, 7, 8, 12, 13, 25}) EXPECT_EQ(FieldClass(t), fcNumeric) << t;
  for (int t : {0, 5, 9, 10, 11, 14, 15, 16}) EXPECT_EQ(FieldClass(t), fcUnsupported) << t;
  // Only bare numeric types are written unquoted; codes 7, 8, 13 and 25 are numeric but quoted.
  for (int t : {2, 3, 4, 6, 12}) EXPECT_TRUE(IsBareNumericType(t)) << t;
  for (int t : {1, 7, 8, 13, 25}) EXPECT_FALSE(IsBareNumericType(t)) << t;
}

}  // namespace
}  // namespace vantor::test
