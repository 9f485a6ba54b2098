// Message texts filled from values as the message table writes them, and
// broken texts shown as they stand instead of failing.
#include "platform/os/Format.h"

#include "platform/variant/Variants.h"
#include "util/QtPrinters.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

struct TFormatCase {
  const char* Format;
  QVariantList Args;
  const char* Expected;
};

// Lets gtest name a failing case by its message text alone instead of printing the bytes of the
// whole struct.
void PrintTo(const TFormatCase& c, std::ostream* os) { *os << c.Format; }

class FormatCases : public ::testing::TestWithParam<TFormatCase> {};

// Both instantiations below run through this one check, so a table row needs only the text, the
// values and the expected result.
TEST_P(FormatCases, FillsAsTheMessageTableWritesIt) {
  const TFormatCase& c = GetParam();
  // Text and expectation are UTF-8 literals converted the same way, so Chinese characters compare
  // as equal QStrings.
  EXPECT_EQ(Format(QString::fromUtf8(c.Format), c.Args), QString::fromUtf8(c.Expected));
}

// Worked rows: "%.3d" of -5 gives "-005", because the precision pads the digits while the sign
// stays in front. "%.*f" takes its precision from the value before it, so 3 then 1.23456 gives
// "1.235". In "%1:s %0:s %s" the plain "%s" goes on from the index after the last one used, so the
// output is "b a b".
INSTANTIATE_TEST_SUITE_P(
    Specifiers, FormatCases,
    ::testing::Values(
        TFormatCase{"[%s]作业程序文档不存在!", {QStringLiteral("RTNI01")}, "[RTNI01]作业程序文档不存在!"},
        TFormatCase{"%S and %s", {QStringLiteral("a"), 7}, "a and 7"},
        TFormatCase{"%d|%D|%.2d|%.3d|%.4d", {5, -5, 5, -5, 123456}, "5|-5|05|-005|123456"},
        TFormatCase{"%.2x %X %.4x", {10, 255, -1}, "0A FF FFFFFFFF"},
        TFormatCase{"%3.2f|%8.2f|%-8.2f|%f", {2.5, -3.14159, 1.0, 7}, "2.50|   -3.14|1.00    |7.00"},
        TFormatCase{"%.*f|%.*d", {3, 1.23456, 4, 42}, "1.235|0042"},
        TFormatCase{"%n|%.0n", {1234567.891, -1234.5}, "1,234,567.89|-1,235"},
        TFormatCase{"%e", {1234.5}, "1.23450000000000E+003"},
        TFormatCase{"%g|%g|%g", {0.5, 1e20, 1234.5}, "0.5|1E20|1234.5"},
        TFormatCase{"%5s|%-5s|%.2s", {QStringLiteral("ab"), QStringLiteral("ab"), QStringLiteral("abc")},
                    "   ab|ab   |ab"},
        TFormatCase{"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        TFormatCase{"100%% 完成", {}, "100% 完成"},
        TFormatCase{"%d of a whole double", {3.0}, "3 of a whole double"},
        TFormatCase{"%s is null, %s unassigned", {Null(), QVariant()}, " is null,  unassigned"}));

// A specifier left unfilled still uses up its value: in "%d then %s" the text "text" cannot fill
// %d, and %s then takes "next".
INSTANTIATE_TEST_SUITE_P(
    BrokenTextsStandAsWritten, FormatCases,
    ::testing::Values(
        TFormatCase{"打折 50% off", {}, "打折 50% off"},
        TFormatCase{"尾巴 %", {}, "尾巴 %"},
        TFormatCase{"%s 和 %s", {QStringLiteral("一")}, "一 和 %s"},
        TFormatCase{"no values: %d %.2f", {}, "no values: %d %.2f"},
        TFormatCase{"%d then %s", {QStringLiteral("text"), QStringLiteral("next")}, "%d then next"},
        TFormatCase{"%d", {2.5}, "%d"},
        TFormatCase{"%f", {QStringLiteral("1.5")}, "%f"},
        TFormatCase{"%s", {QVariantList{1, 2}}, "%s"},
        TFormatCase{"%.*f", {QStringLiteral("x"), 1.5}, "%.*f"},
        TFormatCase{"%m %p %q", {1, 2, 3}, "%m %p %q"},
        TFormatCase{"%9:s", {QStringLiteral("a")}, "%9:s"}));

}  // namespace
}  // namespace vantor
