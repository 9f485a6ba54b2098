// Edit masks: what a mask becomes for Qt's line edit, which texts it takes
// and in what form it keeps them, and the dataset refusing a text that does
// not fit only while it validates with masks.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSetFixture.h"
#include "platform/db/EditMask.h"
#include "platform/os/Exceptions.h"

namespace vantor::test {
namespace {

struct TTranslation {
  const char* Mask;
  const char* Qt;
  bool SaveLiterals;
  char Blank;
};

TEST(EditMaskTest, TranslatesToQtInputMasks) {
  const TTranslation cases[] = {
      // the masks of the program's date, time and number fields
      {"9999/99/99;1; ", "0000/00/00; ", true, ' '},
      {"99/99/9999;1; ", "00/00/0000; ", true, ' '},
      {"99/99/99;1; ", "00/00/00; ", true, ' '},
      {"999/99/99;1; ", "000/00/00; ", true, ' '},
      {"99/99;1; ", "00/00; ", true, ' '},
      {"9999/99;1; ", "0000/00; ", true, ' '},
      {"99;1; ", "00; ", true, ' '},
      {"99:99;1; ", "00:00; ", true, ' '},
      {"9999:99:99;1; ", "0000:00:00; ", true, ' '},
      {"###.##%;1; ", "###.##%; ", true, ' '},
      // required digits, literals not kept, another blank
      {"000-00;0;_", "999-99;_", false, '_'},
      {"00;1;*", "99;*", true, '*'},
      // no further parts: literals kept and "_" for blanks
      {"LL-ll", "AA-aa;_", true, '_'},
      {"99;1;", "00;_", true, '_'},
      {"AaCc", "NnXx;_", true, '_'},
      // case switches; "<>" turns the rule off
      {">LL<ll<>cc", ">AA<aa!xx;_", true, '_'},
      {">l0l", ">a9a;_", true, '_'},
      // escaped mask characters and literals that Qt would read as its own
      {"\\A\\9-0;1;*", "\\A\\9-9;*", true, '*'},
      {"X0N", "\\X9\\N;_", true, '_'},
      {"B#H", "\\B#\\H;_", true, '_'},
      {"{0}[0]", "\\{9\\}\\[9\\];_", true, '_'},
      {"0\\;0;1;#", "9\\;9;#", true, '#'},
      {"0\\\\0", "9\\\\9;_", true, '_'},
      // "_" is a literal blank, "!" has no Qt counterpart
      {"99_99", "00 00;_", true, '_'},
      {"!999", "000;_", true, '_'},
      {"", "", true, '_'},
  };
  for (const TTranslation& c : cases) {
    SCOPED_TRACE(c.Mask);
    const TEditMask mask(QString::fromLatin1(c.Mask));
    EXPECT_EQ(mask.QtInputMask(), QString::fromLatin1(c.Qt));
    EXPECT_EQ(mask.SaveLiterals(), c.SaveLiterals);
    EXPECT_EQ(mask.BlankChar(), QLatin1Char(c.Blank));
  }
}

TEST(EditMaskTest, SeparatorPlaceholdersTakeTheGivenSeparators) {
  const TEditMask mask(QStringLiteral("9999/99/99 99:99;1; "), TMaskSeparators{QLatin1Char('-'), QLatin1Char('.')});
  EXPECT_EQ(mask.QtInputMask(), QStringLiteral("0000-00-00 00.00; "));
  QString kept;
  EXPECT_TRUE(mask.Format(QStringLiteral("2024-01-05 12.30"), &kept));
  EXPECT_EQ(kept, QStringLiteral("2024-01-05 12.30"));
  EXPECT_FALSE(mask.Format(QStringLiteral("2024/01/05 12:30"), &kept));
}

struct TFormatCase {
  const char* Mask;
  const char* Text;
  bool Fits;
  const char* Kept;     // what the field keeps when it fits
  const char* Problem;  // part of the reason when it does not
};

TEST(EditMaskTest, FormatsTextsThatFitAndRefusesTheRest) {
  const TFormatCase cases[] = {
      {"9999/99/99;1; ", "2024/01/05", true, "2024/01/05", ""},
      {"9999/99/99;1; ", "    /  /  ", true, "    /  /  ", ""},
      {"9999/99/99;1; ", "20240105", true, "2024/01/05", ""},   // the input characters alone
      {"9999/99/99;1; ", "2024/01", true, "2024/01/  ", ""},    // shorter: the rest is empty
      {"9999/99/99;1; ", "2024/1/5", false, "", "character 7 must be a digit"},
      {"9999/99/99;1; ", "2024-01-05", false, "", "character 5 must be '/'"},
      {"9999/99/99;1; ", "2024/0a/05", false, "", "character 7 must be a digit"},
      {"9999/99/99;1; ", "2024/01/05/", false, "", "longer than the 10 characters"},
      {"99/99/9999;1; ", "05/01/2024", true, "05/01/2024", ""},
      {"99:99;1; ", "  :  ", true, "  :  ", ""},
      {"99:99;1; ", "12:3", true, "12:3 ", ""},
      {"99:99;1; ", "1230", true, "12:30", ""},
      {"9999:99:99;1; ", "0012:30:45", true, "0012:30:45", ""},
      {"###.##%;1; ", " 12.50%", true, " 12.50%", ""},
      {"###.##%;1; ", "-12.5 %", true, "-12.5 %", ""},
      {"###.##%;1; ", "12a.00%", false, "", "character 3 must be a digit, '+' or '-'"},
      // literals not kept: either form is taken, the literals are dropped
      {"000-00;0;_", "123-45", true, "12345", ""},
      {"000-00;0;_", "12345", true, "12345", ""},
      {"000-00;0;_", "12_-45", false, "", "character 3 is required"},
      {"000-00;0;_", "1-45", false, "", "character 2 must be a digit"},
      // the blank character counts as empty; it is kept as a blank
      {"99-99;1;_", "1_-_2", true, "1 - 2", ""},
      // case rules change letters; a letter position refuses a digit
      {">LL<ll;1;_", "abCD", true, "ABcd", ""},
      {">LL<ll;1;_", "a1cd", false, "", "character 2 must be a letter"},
      {"LL;1;_", "中文", true, "中文", ""},
      {"CC;1;_", "中1", true, "中1", ""},
      {"AA;1;_", "a-", false, "", "character 2 must be a letter or digit"},
      // "!" fills from the right: missing characters lead
      {"!999;1;_", "12", true, " 12", ""},
      {"999;1;_", "12", true, "12 ", ""},
      // an empty text clears the field whatever the mask
      {"00;1;_", "", true, "", ""},
  };
  for (const TFormatCase& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    SCOPED_TRACE(std::string(c.Mask) + " <- '" + c.Text + "'");
    QString kept = QStringLiteral("untouched");
    QString problem;
    const bool fits = TEditMask(QString::fromLatin1(c.Mask)).Format(text, &kept, &problem);
    EXPECT_EQ(fits, c.Fits) << problem.toStdString();
    if (c.Fits)
      EXPECT_EQ(kept, QString::fromUtf8(c.Kept));
    else
      EXPECT_TRUE(problem.contains(QString::fromUtf8(c.Problem))) << problem.toStdString();
  }
}

TEST(EditMaskTest, EachDistinctMaskIsCompiledOnce) {
  const auto first = TEditMask::Compiled(QStringLiteral("9999/99/99;1; "));
  const auto again = TEditMask::Compiled(QStringLiteral("9999/99/99;1; "));
  const auto other = TEditMask::Compiled(QStringLiteral("99/99/9999;1; "));
  EXPECT_EQ(first.get(), again.get());
  EXPECT_NE(first.get(), other.get());
  EXPECT_EQ(other->QtInputMask(), QStringLiteral("00/00/0000; "));
}

// --- the dataset ---------------------------------------------------------------------------

class FieldMaskTest : public TItemsTest {
protected:
  void SetUp() override {
    OpenItems(2);
    F("NAME")->SetEditMask(QStringLiteral("9999/99/99;1; "));
    F("CODE")->SetEditMask(QStringLiteral("0000/00/00;0; "));
    cds->Edit();
  }
};

TEST_F(FieldMaskTest, WithoutValidationAnyTextIsTaken) {
  ASSERT_FALSE(cds->ValidateWithMask());
  F("NAME")->SetText(QStringLiteral("not a date"));
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("not a date"));
  F("CODE")->SetText(QStringLiteral("2024/01/05"));
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("2024/01/05"));
}

TEST_F(FieldMaskTest, WithValidationABadTextIsRefusedAndTheValueStays) {
  cds->SetValidateWithMask(true);
  bool validated = false;
  F("NAME")->OnValidate.Set(QStringLiteral("Seen"), [&](TField*) { validated = true; });
  try {
    F("NAME")->SetText(QStringLiteral("2024-01-05"));
    FAIL() << "a text that does not fit the mask was taken";
  } catch (const EDBEditError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("'2024-01-05'")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("NAME")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("character 5 must be '/'")));
  }
  EXPECT_FALSE(validated);
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("Name 1"));
}

TEST_F(FieldMaskTest, WithValidationTheFieldKeepsTheMasksForm) {
  cds->SetValidateWithMask(true);
  F("NAME")->SetText(QStringLiteral("20240105"));
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("2024/01/05"));
  F("CODE")->SetText(QStringLiteral("2024/01/05"));  // literals are not kept
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("20240105"));
  // Only Text is checked; values assigned by code pass as they are.
  F("NAME")->SetAsString(QStringLiteral("free"));
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("free"));
  // A field without a mask is not touched.
  F("QTY")->SetText(QStringLiteral("2.5"));
  EXPECT_DOUBLE_EQ(F("QTY")->AsFloat(), 2.5);
}

TEST_F(FieldMaskTest, TheTextHandlerReceivesTheMasksForm) {
  cds->SetValidateWithMask(true);
  QString received;
  F("CODE")->OnSetText.Set(QStringLiteral("Record"), [&](TField* f, const QString& text) {
    received = text;
    f->SetAsString(text);
  });
  F("CODE")->SetText(QStringLiteral("2024/01/05"));
  EXPECT_EQ(received, QStringLiteral("20240105"));
  EXPECT_THROW(F("CODE")->SetText(QStringLiteral("2024/01/x5")), EDBEditError);
  EXPECT_EQ(received, QStringLiteral("20240105"));
}

}  // namespace
}  // namespace vantor::test
