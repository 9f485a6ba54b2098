// Text entered into fields of each type: what is stored, and the error a
// user sees for bad input — after which the record is as it was. Text
// longer than a text field's Size is cut to it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "ClientDataSetFixture.h"
#include "platform/os/Exceptions.h"

namespace vantor::test {
namespace {

// One row of the conversion table: a field of Type and Size gets Input through SetText. A non-null
// Stored means the entry must be taken and read back by AsString as exactly that text. A null
// Stored means the entry must be refused with an EConvertError whose message contains Error.
struct TConversionCase {
  TFieldType Type;
  int Size;
  const char* Input;
  const char* Stored;  // AsString afterwards; nullptr when the input is refused
  const char* Error;   // part of the message when refused
};

// Each parameter builds its own dataset with a single field V of the case's type and size, so no
// case sees a value or state left by another.
class FieldConversionTable : public ::testing::TestWithParam<TConversionCase> {
protected:
  void SetUp() override {
    const TConversionCase& c = GetParam();
    ds.FieldDefs().Add(QStringLiteral("V"), c.Type, c.Size);
    ds.CreateDataSet();
    // Append puts the dataset into insert state before the test starts; the test writes straight
    // away, and BadInputTest below shows that assigning outside edit state throws EDatabaseError.
    ds.Append();
    field = ds.FieldByName(QStringLiteral("V"));
  }
  TClientDataSet ds;
  TField* field = nullptr;
};

// Taken inputs are compared in the field's display form, not as typed: for example " 7 " comes
// back as "7", "1,234" as "1234" and "13:05" as "13:05:00".
TEST_P(FieldConversionTable, ConvertsOrRefusesWithAClearMessage) {
  const TConversionCase& c = GetParam();
  const QString input = QString::fromUtf8(c.Input);
  if (c.Stored) {
    field->SetText(input);
    EXPECT_EQ(field->AsString(), QString::fromUtf8(c.Stored)) << c.Input;
    return;
  }
  // A valid value first: it must survive the refused entry.
  switch (c.Type) {
    // Each type first gets a value it can hold, so the final comparison shows that the refusal
    // restored it. Dates and date-times take a date text, times a time text, booleans true, and
    // every other type, strings included, the text "1".
    case ftDate: case ftDateTime: field->SetAsString(QStringLiteral("2001/01/01")); break;
    case ftTime: field->SetAsString(QStringLiteral("01:00")); break;
    case ftBoolean: field->SetAsBoolean(true); break;
    default: field->SetAsString(QStringLiteral("1")); break;
  }
  // The earlier value is read back as text, so one comparison works for every type.
  const QString before = field->AsString();
  try {
    field->SetText(input);
    // ADD_FAILURE lets the test go on, so the value check below still runs and reports the
    // overwritten value when an input is wrongly taken.
    ADD_FAILURE() << "accepted " << c.Input;
  } catch (const EConvertError& e) {
    EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Error))) << e.Message().toStdString();
    // Besides saying what is wrong, the message must name the field, in quotes as 'V'.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("'V'"))) << "names the field: " << e.Message().toStdString();
  }
  EXPECT_EQ(field->AsString(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Types, FieldConversionTable,
    ::testing::Values(
        TConversionCase{ftInteger, 0, "42", "42", nullptr}, TConversionCase{ftInteger, 0, " 7 ", "7", nullptr},
        TConversionCase{ftInteger, 0, "1,234", "1234", nullptr}, TConversionCase{ftInteger, 0, "", "", nullptr},
        TConversionCase{ftInteger, 0, "abc", nullptr, "'abc' is not a valid integer value"},
        TConversionCase{ftInteger, 0, "1.5", nullptr, "'1.5' is not a valid integer value"},
        TConversionCase{ftInteger, 0, "99999999999", nullptr, "The allowed range is"},
        TConversionCase{ftSmallint, 0, "40000", nullptr, "The allowed range is -32768 to 32767"},
        TConversionCase{ftWord, 0, "-1", nullptr, "The allowed range is 0 to 65535"},
        TConversionCase{ftLargeint, 0, "9000000000", "9000000000", nullptr},
        TConversionCase{ftFloat, 0, "3.25", "3.25", nullptr}, TConversionCase{ftFloat, 0, "1,234.5", "1234.5", nullptr},
        TConversionCase{ftFloat, 0, "1e3", "1000", nullptr}, TConversionCase{ftFloat, 0, "-0.5", "-0.5", nullptr},
        TConversionCase{ftFloat, 0, "1,5", nullptr, "'1,5' is not a valid floating point value"},
        TConversionCase{ftFloat, 0, "abc", nullptr, "is not a valid floating point value"},
        TConversionCase{ftCurrency, 0, "12.34567", "12.3457", nullptr},
        TConversionCase{ftBCD, 2, "1.005", "1.01", nullptr},
        TConversionCase{ftString, 5, "abcde", "abcde", nullptr},
        TConversionCase{ftString, 5, "你好世界呀", "你好世界呀", nullptr},
        TConversionCase{ftString, 5, "abcdef", "abcde", nullptr},
        TConversionCase{ftDate, 0, "2002/03/04", "2002/03/04", nullptr},
        TConversionCase{ftDate, 0, "2002-3-4", "2002/03/04", nullptr},
        TConversionCase{ftDate, 0, "20020304", "2002/03/04", nullptr},
        TConversionCase{ftDate, 0, "2002/13/40", nullptr, "'2002/13/40' is not a valid date"},
        TConversionCase{ftDate, 0, "2002/02/30", nullptr, "is not a valid date"},
        TConversionCase{ftTime, 0, "13:05", "13:05:00", nullptr},
        TConversionCase{ftTime, 0, "25:00", nullptr, "'25:00' is not a valid time"},
        TConversionCase{ftDateTime, 0, "2002/03/04 10:20:30", "2002/03/04 10:20:30", nullptr},
        TConversionCase{ftBoolean, 0, "t", "True", nullptr}, TConversionCase{ftBoolean, 0, "FALSE", "False", nullptr},
        TConversionCase{ftBoolean, 0, "maybe", nullptr, "'maybe' is not a valid boolean value"}));

// An empty text does not clear every type alike: the integer field becomes null, while the string
// field stays non-null and holds an empty string.
TEST(FieldConversion, EmptyTextEmptiesNumbersButNotText) {
  TClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("N"), ftInteger);
  ds.FieldDefs().Add(QStringLiteral("S"), ftString, 10);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("N"))->SetText(QString());
  ds.FieldByName(QStringLiteral("S"))->SetText(QString());
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("N"))->IsNull());
  EXPECT_FALSE(ds.FieldByName(QStringLiteral("S"))->IsNull());
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QString());
}

// Text read as a number: "12x" throws EConvertError, while spaces around the digits are ignored,
// so "  12 " reads as 12 and 12.0.
TEST(FieldConversion, ReadingTextAsANumberNamesTheBadText) {
  TClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("S"), ftString, 10);
  ds.CreateDataSet();
  ds.AppendRecord({QStringLiteral("12x")});
  EXPECT_THROW(ds.FieldByName(QStringLiteral("S"))->AsInteger(), EConvertError);
  // Edit is needed before the assignment, because writes outside edit or insert state are refused.
  ds.Edit();
  ds.FieldByName(QStringLiteral("S"))->SetAsString(QStringLiteral("  12 "));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsInteger(), 12);
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("S"))->AsFloat(), 12.0);
}

// Text longer than a text field's Size is cut to it, whichever way it is
// assigned; Size counts UTF-16 units and a surrogate pair is never split.
struct TTruncationCase {
  // What is the readable case name, which also becomes the gtest parameter name. Stored is what
  // every way of assigning Input must leave, both before and after the post.
  const char* What;
  TFieldType Type;
  int Size;
  QString Input;
  QString Stored;
};

// Unlike the conversion fixture, SetUp leaves the dataset closed to edits, because the test
// appends and posts on its own.
class FieldTruncationTable : public ::testing::TestWithParam<TTruncationCase> {
protected:
  void SetUp() override {
    const TTruncationCase& c = GetParam();
    ds.FieldDefs().Add(QStringLiteral("V"), c.Type, c.Size);
    ds.CreateDataSet();
    field = ds.FieldByName(QStringLiteral("V"));
  }
  TClientDataSet ds;
  TField* field = nullptr;
};

// The three assignment paths run on one appended record. Each starts with Clear, so a value left
// by the previous path cannot hide a cut that is not made. The post checks that the cut value is
// what gets stored, and AppendRecord checks the same cut on the whole-record path.
TEST_P(FieldTruncationTable, EveryAssignmentCutsToSize) {
  const TTruncationCase& c = GetParam();
  // The field must report the Size it was defined with, including 0, or the expectations below
  // would not match.
  ASSERT_EQ(field->Size(), c.Size);
  const std::function<void(TField*, const QString&)> assignments[] = {
      [](TField* f, const QString& s) { f->SetAsString(s); },
      [](TField* f, const QString& s) { f->SetValue(s); },
      [](TField* f, const QString& s) { f->SetText(s); },
  };
  ds.Append();
  for (const auto& assign : assignments) {
    field->Clear();
    assign(field, c.Input);
    EXPECT_EQ(field->AsString(), c.Stored);
  }
  ds.Post();
  EXPECT_EQ(field->AsString(), c.Stored);
  ds.AppendRecord({c.Input});
  EXPECT_EQ(field->AsString(), c.Stored);
}

// Seven characters from the basic plane, one UTF-16 unit each, so left(n) keeps exactly n
// characters.
const QString kCjk = QString::fromUtf8("你好世界呀朋友");
// U+1F600 and U+20000 each take two UTF-16 units.
const QString kPairs = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600\U00020000");

// Traced with kPairs, six units: "a", "b", then pairs at units 2-3 and 4-5. Size 3 would end
// inside the first pair, so only "ab" is kept. Size 4 ends right after that pair and keeps it.
// Size 5 would split the second pair and falls back to four units. Size 0 leaves 300 characters
// uncut.
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldTruncationTable,
    ::testing::Values(
        TTruncationCase{"ASCII", ftString, 5, QStringLiteral("abcdefgh"), QStringLiteral("abcde")},
        TTruncationCase{"ASCII that fits", ftString, 5, QStringLiteral("abcde"), QStringLiteral("abcde")},
        TTruncationCase{"fixed char", ftFixedChar, 3, QStringLiteral("ABCD"), QStringLiteral("ABC")},
        TTruncationCase{"CJK", ftWideString, 5, kCjk, kCjk.left(5)},
        TTruncationCase{"CJK in a string field", ftString, 2, kCjk, kCjk.left(2)},
        TTruncationCase{"a pair at the cut", ftWideString, 3, kPairs, kPairs.left(2)},
        TTruncationCase{"a pair before the cut", ftWideString, 4, kPairs, kPairs.left(4)},
        TTruncationCase{"a pair after the cut", ftString, 2, kPairs, QStringLiteral("ab")},
        TTruncationCase{"the second pair at the cut", ftString, 5, kPairs, kPairs.left(4)},
        TTruncationCase{"size 0 is not limited", ftString, 0, QString(300, QLatin1Char('x')),
                        QString(300, QLatin1Char('x'))}),
    [](const ::testing::TestParamInfo<TTruncationCase>& info) {
      // gtest parameter names may hold only ASCII letters, digits and underscores, so every other
      // character becomes "_", and "a pair at the cut" runs as a_pair_at_the_cut.
      QString name = QString::fromLatin1(info.param.What);
      name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
      return name.toStdString();
    });

// The braced GUID text is exactly 38 characters and fills the Size. One character more is refused
// with EConvertError rather than cut, and the earlier GUID stays.
TEST(FieldTruncation, AGuidTooLongIsRefusedNotCut) {
  TClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("G"), ftGuid, 38);
  ds.CreateDataSet();
  ds.Append();
  TField* g = ds.FieldByName(QStringLiteral("G"));
  const QString guid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
  g->SetAsString(guid);
  EXPECT_THROW(g->SetAsString(guid + QLatin1Char('9')), EConvertError);
  EXPECT_EQ(g->AsString(), guid);
}

// Numbers are turned into text and then cut like any other text at Size 4: 3.14159 is kept as
// "3.14", and 1234567 as "1234" with no error, even though the stored digits no longer equal the
// number.
TEST(FieldTruncation, NumbersAssignedToATextFieldAreCutToo) {
  TClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("S"), ftString, 4);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("S"))->SetAsFloat(3.14159);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("3.14"));
  ds.FieldByName(QStringLiteral("S"))->SetAsInteger(1234567);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QStringLiteral("1234"));
}

// A search key is compared whole: a longer key does not find the row its
// first characters name.
TEST(FieldTruncation, ALongerKeyFindsNothing) {
  // Locate does not cut the key to the field's Size before comparing, so "ABCDE" misses the row
  // that holds "ABCD".
  TClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("S"), ftString, 4);
  ds.CreateDataSet();
  ds.AppendRecord({QStringLiteral("ABCD")});
  EXPECT_FALSE(ds.Locate(QStringLiteral("S"), QStringLiteral("ABCDE")));
  EXPECT_TRUE(ds.Locate(QStringLiteral("S"), QStringLiteral("ABCD")));
}

// Uses TItemsTest's items dataset and its F field lookup with no setup of its own.
class BadInputTest : public TItemsTest {};

// A change to NAME is made first, so the record is already modified. Each refused entry must leave
// its own field's value unchanged by VarSame, and leave the dataset in edit state with its
// modified flag set. The post then stores NAME together with the untouched ID, CODE and QTY as a
// single change.
TEST_F(BadInputTest, ARefusedEntryLeavesTheRecordAsItWas) {
  OpenItems(3);
  cds->Edit();
  F("NAME")->SetText(QStringLiteral("changed"));
  const struct {
    const char* Field;
    const char* Text;
  } bad[] = {{"ID", "abc"}, {"DAY", "2002/13/40"}, {"QTY", "1..2"}};
  for (const auto& b : bad) {
    const QVariant before = F(b.Field)->Value();
    EXPECT_THROW(F(b.Field)->SetText(QString::fromLatin1(b.Text)), EConvertError) << b.Field;
    EXPECT_TRUE(VarSame(F(b.Field)->Value(), before)) << b.Field;
  }
  EXPECT_EQ(cds->State(), dsEdit);
  EXPECT_TRUE(cds->Modified());
  cds->Post();
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("changed"));
  EXPECT_EQ(F("ID")->AsInteger(), 1);
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("C0001"));
  EXPECT_DOUBLE_EQ(F("QTY")->AsFloat(), 1.5);
  EXPECT_EQ(cds->ChangeCount(), 1);
}

// An entry longer than CODE holds is cut to its first ten characters instead of being refused, so
// the post succeeds and records one change.
TEST_F(BadInputTest, AnOverLongEntryIsCutNotRefused) {
  OpenItems(1);
  cds->Edit();
  F("CODE")->SetText(QStringLiteral("much too long text"));
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("much too l"));
  cds->Post();
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("much too l"));
}

// Writing in browse state throws EDatabaseError. After Edit, a field marked read-only throws the
// same error type with exactly this message. NAME keeps its first value either way.
TEST_F(BadInputTest, AssigningOutsideEditStateOrToAReadOnlyFieldIsRefused) {
  OpenItems(2);
  EXPECT_THROW(F("NAME")->SetAsString(QStringLiteral("x")), EDatabaseError);
  cds->Edit();
  F("NAME")->SetReadOnly(true);
  try {
    F("NAME")->SetAsString(QStringLiteral("x"));
    ADD_FAILURE() << "read-only field written";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Field 'NAME' cannot be modified"));
  }
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("Name 1"));
}

}  // namespace
}  // namespace vantor::test
