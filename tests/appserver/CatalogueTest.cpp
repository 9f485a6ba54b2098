// The check catalogue behind CheckValue and QueryData: every check the
// program and the framework use answers its columns in the positions they
// map, and the available quantities follow the return date.
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

// One row of the table that drives CheckCatalogue: the member to call, the table and kind that
// pick the check, its parameters, and what the answer must hold.
struct TCheckCase {
  const char* Name;
  const char* Member;  // CheckValue or QueryData
  const char* Table;
  const char* Kind;
  QVariantList Params;
  // Expected result of the call; when false, the answer slot must stay empty and no column is
  // checked, so such cases give Columns 0 and no Expected values.
  bool Found;
  int Columns;                             // of the answer (of its first row for QueryData)
  QList<QPair<int, QVariant>> Expected;    // column -> value (first row for QueryData)
  int Rows = 1;                            // QueryData: rows expected
};

// Builds the table anew on each call; the test body and the instance-name generator both index it
// by the test parameter, so the order and count must stay fixed.
QList<TCheckCase> CheckCases() {
  // The three key values shared by both MOCTJ cases, which append a date as the fourth parameter.
  const QVariantList line1 = {QStringLiteral("5901"), QStringLiteral("20240101001"), QStringLiteral("0001")};
  // Puts a date in front of the same three key values, with the line defaulting to "0001"; the
  // MOCTI cases change only the date and line, so columns 13 and 14 show how the date moves the
  // available quantities: 20240115 gives 80 and 8, 20240125 gives 50 and 5, and 20240120, a
  // return's own date, still gives 80 and 8.
  const auto key = [&](const char* date, const char* line = "0001") {
    return QVariantList{QLatin1String(date), QStringLiteral("5901"), QStringLiteral("20240101001"), QLatin1String(line)};
  };
  // QueryData cases end with the expected row count; CheckValue cases keep the default of 1.
  return {
      {"supplier name and status", "CheckValue", "PURMA", "01", {QStringLiteral("S001")}, true, 13,
       {{0, QStringLiteral("华东精工")}, {1, QStringLiteral("苏州华东精工五金有限公司")}, {12, QStringLiteral("1")}}},
      {"suspended supplier", "CheckValue", "PURMA", "01", {QStringLiteral("S002")}, true, 13, {{12, QStringLiteral("2")}}},
      {"closed supplier", "CheckValue", "PURMA", "01", {QStringLiteral("S003")}, true, 13, {{12, QStringLiteral("3")}}},
      {"unknown supplier", "CheckValue", "PURMA", "01", {QStringLiteral("S999")}, false, 0, {}},
      {"receipt line before the later return", "CheckValue", "MOCTI", "09", key("20240115"), true, 15,
       {{0, QStringLiteral("不锈钢螺丝")}, {1, QStringLiteral("M6×20")}, {3, 100.0}, {4, QStringLiteral("个")},
        {6, QStringLiteral("I001")}, {8, QStringLiteral("箱")}, {9, 10.0}, {10, QStringLiteral("N")},
        {12, QStringLiteral("20240101")}, {13, 80.0}, {14, 8.0}}},
      {"receipt line after both returns", "CheckValue", "MOCTI", "09", key("20240125"), true, 15, {{13, 50.0}, {14, 5.0}}},
      {"receipt line on a return's own date", "CheckValue", "MOCTI", "09", key("20240120"), true, 15, {{13, 80.0}, {14, 8.0}}},
      {"fixed-weight receipt line", "CheckValue", "MOCTI", "09", key("20240301", "0002"), true, 15,
       {{10, QStringLiteral("Y")}, {8, QStringLiteral("包")}, {13, 50.0}, {14, 2.0}}},
      {"unknown receipt line", "CheckValue", "MOCTI", "09", key("20240301", "0009"), false, 0, {}},
      {"arrival line", "CheckValue", "MOCCD", "02",
       {QStringLiteral("20240210"), QStringLiteral("5801"), QStringLiteral("20240201001"), QStringLiteral("0001")}, true, 14,
       {{0, QStringLiteral("尼龙垫片")}, {3, QStringLiteral("个")}, {4, 30.0}, {5, 30.0}, {6, QStringLiteral("I003")},
        {10, QStringLiteral("N")}, {11, QStringLiteral("20240201")}, {12, 30.0}, {13, 0.0}}},
      {"existing return", "CheckValue", "MOCTJ", "01", line1 + QVariantList{QStringLiteral("20240110")}, true, 3, {}},
      {"new return key", "CheckValue", "MOCTJ", "01", line1 + QVariantList{QStringLiteral("20240111")}, false, 0, {}},
      {"program row", "CheckValue", "ADMMB", "06", {QStringLiteral("RTNI01"), QStringLiteral("FIX")}, true, 10,
       {{0, QStringLiteral("委外验退作业")}, {1, QStringLiteral("RTNR01")}, {7, QStringLiteral("N")}, {8, QStringLiteral("E")},
        {9, QStringLiteral("Subcontract Inspection Returns")}}},
      {"number sizes", "QueryData", "NUMFD", "01", {QStringLiteral("MOCTJ")}, true, 3, {{0, QStringLiteral("FLAG")}, {1, 3}}, 3},
      {"user-defined fields", "QueryData", "ADMMD", "03", {QStringLiteral("MOCTJ")}, true, 3,
       {{0, QStringLiteral("UDF01")}, {1, QStringLiteral("供应商全称")}}, 2},
      {"scheme name", "CheckValue", "DOCUS", "01", {QStringLiteral("x"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}, false, 0, {}},
      {"lookup link", "CheckValue", "F2LINK", "01", {QStringLiteral("1"), QStringLiteral("PURMA"), QStringLiteral("MA001")}, true, 2,
       {{0, QStringLiteral("PURMA")}, {1, QStringLiteral("01")}}},
  };
}

// The parameter is an index into CheckCases.
class CheckCatalogue : public AppServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(CheckCatalogue, AnswersItsColumns) {
  // Copied by value, because the list that CheckCases returns is a temporary.
  const TCheckCase c = CheckCases()[GetParam()];
  SCOPED_TRACE(c.Name);
  // Argument layout: table, kind, the database "FIX", the parameter list, and an empty slot that
  // receives the answer.
  QVariantList args{QLatin1String(c.Table), QLatin1String(c.Kind), QStringLiteral("FIX"), QVariant(c.Params), QVariant()};
  // Slots 2 to 4 are passed by reference, so args[4] holds the answer once the call returns.
  const bool found = Service()->Invoke(QLatin1String(c.Member), args, ByRefArg(2) | ByRefArg(3) | ByRefArg(4)).toBool();
  // A fatal assertion, so a case with the wrong outcome stops before the row is indexed.
  ASSERT_EQ(found, c.Found);
  if (!found) {
    EXPECT_TRUE(VarIsEmpty(args[4]));
    return;
  }
  QVariantList row = args[4].toList();
  // QueryData answers a list of rows; the row count is checked, and then only the first row's
  // columns are compared.
  if (QLatin1String(c.Member) == QLatin1String("QueryData")) {
    EXPECT_EQ(row.size(), c.Rows);
    row = row.first().toList();
  }
  // Guards the row[column] lookups below against running past the end of the row.
  ASSERT_EQ(row.size(), c.Columns);
  for (const auto& [column, value] : c.Expected) {
    // Doubles are compared with EXPECT_DOUBLE_EQ; everything else is compared as text through
    // VarToStr, so the int 3 expected by "number sizes" also matches a stored "3".
    if (value.typeId() == QMetaType::Double) EXPECT_DOUBLE_EQ(row[column].toDouble(), value.toDouble()) << "column " << column;
    else EXPECT_EQ(VarToStr(row[column]), VarToStr(value)) << "column " << column;
  }
}

// Creates one instance per case, over the range 0 to the case count. Each instance is named after
// its case, with every non-alphanumeric character replaced, so "supplier name and status" becomes
// "supplier_name_and_status".
INSTANTIATE_TEST_SUITE_P(Cases, CheckCatalogue, ::testing::Range(0, int(CheckCases().size())),
                         [](const auto& info) {
                           std::string n = CheckCases()[info.param].Name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Each malformed call must throw an Exception whose message contains the expected fragment. The
// cases are: too few check parameters, an unknown table and kind, a nested list where a single
// value belongs, too few arguments, and a database name that looks like a path.
TEST_P(ServerTest, MalformedChecksAreRefusedWithTheirReason) {
  const TDispatchRef service = Service();
  const struct {
    QVariantList Args;
    const char* Message;
  } cases[] = {
      {{QStringLiteral("MOCTI"), QStringLiteral("09"), QStringLiteral("FIX"), QVariantList{QStringLiteral("x")}, QVariant()},
       "needs 4 parameter(s), got 1"},
      {{QStringLiteral("NOSUCH"), QStringLiteral("01"), QStringLiteral("FIX"), QVariantList{}, QVariant()}, "no check of kind"},
      {{QStringLiteral("PURMA"), QStringLiteral("01"), QStringLiteral("FIX"), QVariantList{QVariantList{1}}, QVariant()},
       "must be a single value"},
      {{QStringLiteral("PURMA"), QStringLiteral("01")}, "expects at least 5 argument(s), got 2"},
      {{QStringLiteral("PURMA"), QStringLiteral("01"), QStringLiteral("../x"), QVariantList{}, QVariant()},
       "not a valid company database name"},
  };
  for (const auto& c : cases) {
    // A copy, because Invoke takes a list it can write into.
    QVariantList args = c.Args;
    try {
      service->Invoke(QStringLiteral("CheckValue"), args);
      // Reached only when the call did not throw.
      ADD_FAILURE() << "accepted: " << c.Message;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << qPrintable(e.Message());
    }
  }
  // The object still answers after every refusal.
  QVariantList ok{QStringLiteral("PURMA"), QStringLiteral("01"), QStringLiteral("FIX"), QStringLiteral("S001"), QVariant()};
  // Here the single parameter is a plain value rather than a one-element list, and the check is
  // still answered.
  EXPECT_TRUE(service->Invoke(QStringLiteral("CheckValue"), ok, ByRefArg(4)).toBool());
}

// The connection keeps its prepared statements, but a check an
// administrator edits counts from the next call on, and the guard judges the
// new query as it did the old.
TEST_P(ServerTest, AnEditedCheckCountsFromTheNextCall) {
  const TDispatchRef service = Service();
  // Runs the PURMA 01 check for S001 and returns the answer, which is passed back through slot 4.
  const auto check = [&] {
    QVariantList args{QStringLiteral("PURMA"), QStringLiteral("01"), QStringLiteral("FIX"), QStringLiteral("S001"), QVariant()};
    service->Invoke(QStringLiteral("CheckValue"), args, ByRefArg(4));
    return args[4].toList();
  };
  // The seeded check answers 13 columns; this is the baseline before the edit.
  ASSERT_EQ(check().size(), 13);
  // Rewrites the query text, column CK003, of the PURMA 01 check in ADMCK; the new SQL is bound as
  // the parameter.
  const QString edit = QStringLiteral("UPDATE ADMCK SET CK003 = ? WHERE CK001 = 'PURMA' AND CK002 = '01'");
  // The new query answers two columns, with ?1 taking the first check parameter; getting 2 columns
  // back on the next call shows the connection's prepared statements do not keep serving the old
  // query.
  Db().ExecChange(edit, {QStringLiteral("SELECT MA001, 'edited' FROM PURMA WHERE MA001 = ?1")});
  const QVariantList edited = check();
  ASSERT_EQ(edited.size(), 2);
  EXPECT_EQ(VarToStr(edited[1]), QStringLiteral("edited"));
  // The check's text now deletes instead of selecting.
  Db().ExecChange(edit, {QStringLiteral("DELETE FROM PURMA WHERE MA001 = ?1")});
  try {
    check();
    ADD_FAILURE() << "a check that deletes was run";
  } catch (const EDatabaseError& e) {
    // The refusal must say it is deleting from PURMA.
    EXPECT_TRUE(e.Message().contains(QLatin1String("deleting from PURMA"))) << qPrintable(e.Message());
  }
  // S001 is still in PURMA, so the refused query never ran.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PURMA WHERE MA001 = 'S001'")).toInt(), 1);
}

}  // namespace
}  // namespace vantor::test
