// The shell's command line and the small text forms it reads: options and
// their refusals, rights masks, run-mode field values, the printed return
// value of a modal run, and the ini line finder behind the one-line errors.
#include "shell/ModeValue.h"
#include "shell/ShellOptions.h"
#include "shell/ShellReport.h"
#include "shell/SuiteCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

// Builds a command line with "vantor" in the program-name slot, so each case lists only the
// options. The parser does not take that first entry as the program: Cmd({}) is refused with "no
// program named".
QStringList Cmd(std::initializer_list<const char*> args) {
  QStringList list{QStringLiteral("vantor")};
  for (const char* a : args) list << QString::fromUtf8(a);
  return list;
}

// Row 0 and row 1 of a 2 x n mode value, as "F1,F2|V1,V2".
QString MatrixText(const QVariant& v) {
  // Returns a marker text instead of failing, so a mismatch in the caller's EXPECT_EQ shows what
  // kind of value came back.
  if (!VarIsMatrix(v)) return QStringLiteral("<not a matrix>");
  const TVarMatrix m = VarToMatrix(v);
  // Only row bounds 0..1 with columns starting at 0 are accepted. The column count comes from
  // High(2), so a value with three pairs prints three cells in each row.
  if (m.Low(1) != 0 || m.High(1) != 1 || m.Low(2) != 0) return QStringLiteral("<bad bounds>");
  QStringList rows;
  for (int i = 0; i <= 1; ++i) {
    QStringList cells;
    // Row 0 holds the field names and row 1 the values. For example, TJ003=A001;TJ010=3 prints as
    // "TJ003,TJ010|A001,3".
    for (int j = 0; j <= m.High(2); ++j) cells << m(i, j).toString();
    rows << cells.join(QLatin1Char(','));
  }
  return rows.join(QLatin1Char('|'));
}

}  // namespace

TEST(ShellOptions, ParsesTheCommandLine) {
  // The program name comes back upper-cased ("rtni01" gives "RTNI01"). Options that are not given
  // stay empty optionals, as the last check shows for RunMode.
  const TShellOptions o = ParseShellOptions(
      Cmd({"--user", "DS", "--company", "C01", "--database", "DEMO", "--run-mode", "7", "--param",
           "TJ001='A'", "rtni01"}));
  EXPECT_EQ(o.User, QStringLiteral("DS"));
  EXPECT_EQ(o.Company, QStringLiteral("C01"));
  EXPECT_EQ(o.Database, QStringLiteral("DEMO"));
  EXPECT_EQ(o.RunMode.value_or(-1), 7);
  EXPECT_EQ(o.Param.value_or(QString()), QStringLiteral("TJ001='A'"));
  EXPECT_EQ(o.Program, QStringLiteral("RTNI01"));
  EXPECT_FALSE(ParseShellOptions(Cmd({"RTNI01"})).RunMode.has_value());
}

TEST(ShellOptions, RunModeRightsModeValueAndModal) {
  // --rights without --run-mode still makes WantsRunMode true, even with a mask of 0. Without
  // --rights the mask passed on is 0xFF. Mode 10 keeps its value as plain text, and --modal is
  // accepted after the program name too.
  const struct {
    std::initializer_list<const char*> Args;
    int RunMode;        // -1: none given
    quint32 Rights;     // what SetRunMode receives
    bool WantsRunMode;  // whether SetRunMode is called at all
    const char* Value;  // matrix as "F|V", a plain text, or "" for none
    bool Modal;
  } cases[] = {
      {{"RTNI01"}, -1, 0xFF, false, "", false},
      {{"--run-mode", "3", "RTNI01"}, 3, 0xFF, true, "", false},
      {{"--rights", "0x15", "RTNI01"}, -1, 0x15, true, "", false},
      {{"--rights", "9", "--run-mode", "1", "RTNI01"}, 1, 9, true, "", false},
      {{"--rights", "0", "RTNI01"}, -1, 0, true, "", false},
      {{"--run-mode", "7", "--mode-value", "TJ003=A001;TJ010=3", "RTNI01"}, 7, 0xFF, true,
       "TJ003,TJ010|A001,3", false},
      // The value may come before the mode it goes with.
      {{"--mode-value", "TJ004=x", "--run-mode", "8", "RTNI01"}, 8, 0xFF, true, "TJ004|x", false},
      {{"--run-mode", "10", "--mode-value", "R-1;a=b", "RTNI01"}, 10, 0xFF, true, "R-1;a=b", false},
      {{"--modal", "RTNI01"}, -1, 0xFF, false, "", true},
      {{"RTNI01", "--modal", "--run-mode", "5"}, 5, 0xFF, true, "", true},
  };
  // The trace prints the joined command line, so a failing case can be named.
  for (const auto& c : cases) {
    const QStringList args = Cmd(c.Args);
    SCOPED_TRACE(args.join(' ').toStdString());
    const TShellOptions o = ParseShellOptions(args);
    EXPECT_EQ(o.RunMode.value_or(-1), c.RunMode);
    EXPECT_EQ(o.HostRights(), c.Rights);
    EXPECT_EQ(o.WantsRunMode(), c.WantsRunMode);
    EXPECT_EQ(o.Modal, c.Modal);
    const QString expected = QString::fromUtf8(c.Value);
    // An empty expectation means ModeValue must be an invalid QVariant. Run mode 10 is compared as
    // raw text, and every other mode as a matrix through MatrixText.
    if (expected.isEmpty())
      EXPECT_FALSE(o.ModeValue.isValid());
    else if (c.RunMode == 10)
      EXPECT_EQ(o.ModeValue, QVariant(expected));
    else
      EXPECT_EQ(MatrixText(o.ModeValue), expected);
  }
}

// Each refusal must be an EShellUsage whose message holds the reason and has no line break. A bare
// "--user" is refused for its missing value before any check that pairs options.
TEST(ShellOptions, RefusesBadCommandLinesInOneLine) {
  const struct {
    std::initializer_list<const char*> Args;
    const char* Reason;
  } cases[] = {
      {{}, "no program named"},
      {{"--user"}, "--user needs a value"},
      {{"--run-mode", "seven", "RTNI01"}, "--run-mode takes a number"},
      {{"--colour", "RTNI01"}, "unknown option --colour"},
      {{"RTNI01", "RTNR01"}, "more than one program named"},
      {{"--user", "DS", "RTNI01"}, "--user needs --company and --database"},
      {{"--password", "x", "RTNI01"}, "--password needs --user"},
      {{"--param", "@/nonexistent/param.txt", "RTNI01"}, "cannot read /nonexistent/param.txt"},
      {{"--rights", "0x1FFFFFFFF", "RTNI01"}, "--rights takes a 32-bit mask"},
      {{"--rights", "all", "RTNI01"}, "--rights takes a 32-bit mask"},
      {{"--mode-value", "TJ003=A", "RTNI01"}, "--mode-value needs --run-mode"},
      {{"--run-mode", "3", "--mode-value", "TJ003=A", "RTNI01"}, "goes with --run-mode 7, 8 or 10"},
      {{"--run-mode", "7", "--mode-value", "TJ003", "RTNI01"}, "has no \"=\""},
      {{"--run-mode", "8", "--mode-value", "@/nonexistent/v.txt", "RTNI01"}, "cannot read"},
  };
  for (const auto& c : cases) {
    const QStringList args = Cmd(c.Args);
    SCOPED_TRACE(args.join(' ').toStdString());
    // ADD_FAILURE is used rather than FAIL because FAIL would return from the test and skip the
    // remaining cases.
    try {
      ParseShellOptions(args);
      ADD_FAILURE() << "accepted";
    } catch (const EShellUsage& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Reason))) << e.what();
      EXPECT_FALSE(e.Message().contains(QLatin1Char('\n'))) << e.what();
    }
  }
}

TEST(ShellOptions, HelpWinsAndNamesWhatTheShellReads) {
  // "--colour" alone is refused, but when "--help" is also present the parse succeeds with Help
  // set.
  EXPECT_TRUE(ParseShellOptions(Cmd({"--colour", "--help"})).Help);
  const QString help = ShellHelp();
  // The help text must name every environment variable, option and file listed here.
  for (const char* needed : {"VANTOR_REGISTRY", "VANTOR_CODEPAGE", "VANTOR_DATA_DIR", "--rights",
                             "--mode-value", "--modal", "--password", "demo.login"})
    EXPECT_TRUE(help.contains(QLatin1String(needed))) << needed;
}

// Masks are decimal or hex with a 0x or 0X prefix, with surrounding blanks trimmed, and cover the
// full 32-bit range. Anything past 0xFFFFFFFF, negatives, a bare "0x", empty text, exponent
// notation and bad hex digits all give nullopt.
TEST(ShellOptions, RightsMasks) {
  const struct {
    const char* Text;
    std::optional<quint32> Mask;
  } cases[] = {
      {"255", 255u},        {"0x1F", 31u},        {"0X10", 16u},       {" 8 ", 8u},
      {"0", 0u},            {"4294967295", 0xFFFFFFFFu}, {"0xffffffff", 0xFFFFFFFFu},
      {"4294967296", std::nullopt}, {"0x100000000", std::nullopt}, {"-1", std::nullopt},
      {"0x", std::nullopt}, {"", std::nullopt},   {"1e3", std::nullopt}, {"0x1G", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseRightsMask(QString::fromUtf8(c.Text)), c.Mask);
  }
}

TEST(ModeValue, PairsAsTypedOnTheCommandLine) {
  const struct {
    const char* Text;
    const char* Matrix;  // "F|V" rows, or empty when refused
    const char* Reason;
  } cases[] = {
      {"TJ003=A001;TJ010=3", "TJ003,TJ010|A001,3", ""},
      {"TJ003=A001;", "TJ003|A001", ""},  // a trailing ";" ends nothing
      {" TJ003 =A", "TJ003|A", ""},       // blanks around a field name go
      {"TJ005= a ", "TJ005| a ", ""},     // a value keeps its blanks
      {"TJ005=", "TJ005|", ""},
      {"TJ005=a=b", "TJ005|a=b", ""},     // only the first "=" separates
      {"TJ005=a\\;b;TJ006=c", "TJ005,TJ006|a;b,c", ""},
      {"TJ005=a\\\\;TJ006=c", "TJ005,TJ006|a\\,c", ""},
      {"TJ005=x\\=y", "TJ005|x=y", ""},
      {"TJ005=C:\\dir\\f", "TJ005|C:\\dir\\f", ""},  // other backslashes stay
      {"TJ005=end\\", "TJ005|end\\", ""},
      {"", "", "no FIELD=VALUE given"},
      {";;", "", "no FIELD=VALUE given"},
      {"TJ003", "", "has no \"=\""},
      {"=A001", "", "without a field name"},
      {"TJ 003=A", "", "is not a field name"},
      {"TJ003\\=X=A", "", "is not a field name"},
      {"tj003=A;TJ003=B", "", "named twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A non-empty Matrix means the text must be accepted. The result is wrapped in a QVariant so
    // MatrixText checks it the same way as ModeValue.
    if (*c.Matrix) {
      EXPECT_EQ(MatrixText(QVariant::fromValue(ParseModeValuePairs(QString::fromUtf8(c.Text)))),
                QString::fromUtf8(c.Matrix));
      continue;
    }
    // Each refusal's message starts with "--mode-value: " and then gives the reason.
    try {
      ParseModeValuePairs(QString::fromUtf8(c.Text));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QLatin1String("--mode-value: "))) << e.what();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Reason))) << e.what();
    }
  }
}

TEST(ModeValue, PairsFromAFileOneALine) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("values.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("# the supplier and the quantity\r\nTJ003=A;B\r\n\r\nTJ010=3\\\\\nTJ011=\xE5\xA4\x87\n");
  f.close();
  const TShellOptions o = ParseShellOptions(
      {QStringLiteral("vantor"), QStringLiteral("--run-mode"), QStringLiteral("7"),
       QStringLiteral("--mode-value"), QLatin1Char('@') + file, QStringLiteral("RTNI01")});
  EXPECT_EQ(MatrixText(o.ModeValue), QStringLiteral("TJ003,TJ010,TJ011|A;B,3\\,备"));

  // A fault names the file and its line.
  try {
    ParseModeValuePairs(QStringLiteral("TJ003=A\n\nTJ010\n"), true, file);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), file + QStringLiteral(" line 3: \"TJ010\" has no \"=\" between field "
                                                 "and value"));
  }
}

TEST(ModeValue, PlainValueOfModeTenFromAFileLosesItsLineEnd) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("v.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Mode 10 takes the file's content as one plain value: ";" and "=" stay, and only the trailing
  // CRLF is removed.
  f.write("R-0001;x=y\r\n");
  f.close();
  const TShellOptions o = ParseShellOptions(
      {QStringLiteral("vantor"), QStringLiteral("--run-mode"), QStringLiteral("10"),
       QStringLiteral("--mode-value"), QLatin1Char('@') + file, QStringLiteral("RTNI01")});
  EXPECT_EQ(o.ModeValue, QVariant(QStringLiteral("R-0001;x=y")));
}

TEST(ShellReport, ReturnValueAsPrinted) {
  // The table is a 2 x 2 matrix with both dimensions 0..1; its Null cell must print as an empty
  // field.
  TVarMatrix table(0, 1, 0, 1);
  table.Set(0, 0, QStringLiteral("TJ001"));
  table.Set(0, 1, 2);
  table.Set(1, 0, QStringLiteral("B"));
  table.Set(1, 1, Null());
  const struct {
    QVariant Value;
    const char* Printed;
  } cases[] = {
      {QVariant(), ""},
      {Null(), ""},
      {QStringLiteral("R-0001"), "R-0001\n"},
      {12.5, "12.5\n"},
      {QVariantList{QStringLiteral("a"), 1, QVariant()}, "a\n1\n\n"},
      {QVariantList{QVariantList{QStringLiteral("a"), 1}, QVariantList{QStringLiteral("b"), 2}},
       "a\t1\nb\t2\n"},
      {QVariant::fromValue(table), "TJ001\t2\nB\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Printed);
    EXPECT_EQ(FormatReturnValue(c.Value), QString::fromUtf8(c.Printed));
  }
}

TEST(ShellReport, MessagesBecomeOneLine) {
  // Each line is trimmed and empty lines are dropped; the rest are joined with "; ". For example,
  // "a\n  b\r\n\nc " becomes "a; b; c".
  EXPECT_EQ(OneLine(QStringLiteral("a\n  b\r\n\nc ")), QStringLiteral("a; b; c"));
  EXPECT_EQ(OneLine(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(SuiteCheck, FindsTheLineOfAKeyAsTheIniReaderDoes) {
  const QByteArray ini =
      "; comment\n[Client Components]\nLangType=CHS\n[Server Information]\n"
      "; ServerPort=1\nComputerName=x\n  serverport = 21a\nServerPort=2\n[server information]\n"
      "ServerPort=3\n";
  const struct {
    const char *Section, *Key;
    int Line;
  } cases[] = {
      {"Server Information", "ServerPort", 7},  // first key of the first section
      {"SERVER INFORMATION", "computername", 6},
      {"Client Components", "LangType", 3},
      {"Client Components", "ServerPort", 0},
      {"WorkDLLPath", "Client", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(IniKeyLine(ini, QLatin1String(c.Section), QLatin1String(c.Key)), c.Line);
  }
}
