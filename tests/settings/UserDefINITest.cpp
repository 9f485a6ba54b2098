// The workstation's default voucher formats in UserDef.ini.
#include "settings/UserDefINI.h"

#include "util/TempSuite.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vantor;
using namespace vantor::test;

namespace {

// Tests TUserDefIni, which keeps a default voucher format per program and document kind in the
// suite's UserDef.ini. FormatKey joins the program and the kind with an underscore and writes each
// "=" as $EQUAL$, since a bare "=" would split the ini line into key and value. An unset key
// answers "<New>". Setting "<new>" in any case, or clearing, removes the key. Programs are looked
// up ignoring case.
TEST(UserDefIni, KeysEncodeTheDocumentKind) {
  const struct {
    const char* program;
    const char* kind;
    const char* key;
  } cases[] = {
      {"RTNR01", "A=B", "RTNR01_A$EQUAL$B"},
      {"RTNR01", "==", "RTNR01_$EQUAL$$EQUAL$"},
      {"RTNR01", "5801", "RTNR01_5801"},
      {"RTNR01", "", "RTNR01_"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TUserDefIni::FormatKey(QString::fromUtf8(c.program), QString::fromUtf8(c.kind)),
              QString::fromUtf8(c.key));
}

TEST(UserDefIni, MissingFileAnswersNewAndIsCreatedByTheFirstSet) {
  TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
  TUserDefIni ini;
  // The path is always UserDef.ini in the suite folder. The file appears only with the first set,
  // and Entries holds the written key=value lines.
  EXPECT_EQ(ini.IniPath, suite.FilePath(QStringLiteral("UserDef.ini")));
  ASSERT_FALSE(QFile::exists(ini.IniPath));
  for (const char* kind : {"A=B", "5801", ""})
    EXPECT_EQ(ini.GetDefaultFormat(QStringLiteral("RTNR01"), QString::fromUtf8(kind)), QStringLiteral("<New>"));
  ini.SetDefaultFormat(QStringLiteral("RTNR01"), QStringLiteral("A=B"), QStringLiteral("格式一"));
  EXPECT_TRUE(QFile::exists(ini.IniPath));
  EXPECT_EQ(ini.Entries, QStringList{QStringLiteral("RTNR01_A$EQUAL$B=格式一")});
}

TEST(UserDefIni, SetGetClearThroughTheFile) {
  TTempSuite suite(QStringLiteral(VANTOR_BIN_DIR));
  const struct {
    const char* action;   // set, clear
    const char* program;
    const char* kind;
    const char* format;
    const char* askProgram;
    const char* expected;  // what a fresh object answers afterwards
  } steps[] = {
      {"set", "RTNR01", "A=B", "格式一", "RTNR01", "格式一"},
      {"set", "RTNR01", "A=B", "Format 👍", "rtnr01", "Format 👍"},  // looked up ignoring case
      {"set", "RTNR01", "A", "other", "RTNR01", "other"},
      {"set", "RTNR01", "A=B", "<new>", "RTNR01", "<New>"},          // removes the key
      {"set", "RTNR01", "A", "again", "RTNR01", "again"},
      {"clear", "RTNR01", "A", "", "RTNR01", "<New>"},
  };
  TUserDefIni ini;
  for (const auto& s : steps) {
    const QString program = QString::fromUtf8(s.program), kind = QString::fromUtf8(s.kind);
    if (QByteArray(s.action) == "set")
      ini.SetDefaultFormat(program, kind, QString::fromUtf8(s.format));
    else
      ini.ClearDefaultFormat(program, kind);
    EXPECT_EQ(ini.GetDefaultFormat(QString::fromUtf8(s.askProgram), kind), QString::fromUtf8(s.expected))
        << s.action << " " << s.kind << " " << s.format;
    // A fresh object reads the file again, so this shows that every set and clear was written at
    // once.
    TUserDefIni fresh;
    EXPECT_EQ(fresh.GetDefaultFormat(QString::fromUtf8(s.askProgram), kind), QString::fromUtf8(s.expected))
        << s.action << " " << s.kind << " " << s.format;
  }
}

}  // namespace
