// Operating-system services: paths, folders, the desktop opener, libraries
// and the module file name of an address.
#include "platform/os/SysUtils.h"
#include "platform/ui/DialogHost.h"
#include "util/QtPrinters.h"
#include "util/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

// Each case lists a path and what the four helpers should return for it. The extension starts at
// the last dot of the file name only, so the dot in the folder "/opt/suite.d/" gives no extension.
// In "name.tar.gz" only ".gz" counts, so replacing it leaves "name.tar.ini".
TEST(PathTest, FileNameHelpers) {
  const struct {
    const char* Path;
    const char* FilePath;
    const char* FileName;
    const char* Ext;
    const char* WithIni;
  } cases[] = {
      {"/opt/suite/C_PKG/RTNI01C.so", "/opt/suite/C_PKG/", "RTNI01C.so", ".so", "/opt/suite/C_PKG/RTNI01C.ini"},
      {"/opt/suite.d/readme", "/opt/suite.d/", "readme", "", "/opt/suite.d/readme.ini"},
      {"name.tar.gz", "", "name.tar.gz", ".gz", "name.tar.ini"},
      {"/opt/suite/", "/opt/suite/", "", "", "/opt/suite/.ini"},
      {"", "", "", "", ".ini"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.Path), c.FilePath) << c.Path;
    EXPECT_EQ(ExtractFileName(c.Path), c.FileName) << c.Path;
    EXPECT_EQ(ExtractFileExt(c.Path), c.Ext) << c.Path;
    // ChangeFileExt appends the new extension when there is none to replace, so "readme" gets
    // ".ini", a path ending in "/" gets "/opt/suite/.ini", and an empty path gets just ".ini".
    EXPECT_EQ(ChangeFileExt(c.Path, ".ini"), c.WithIni) << c.Path;
  }
  // An empty new extension removes the old one without adding anything.
  EXPECT_EQ(ChangeFileExt("/a/b.log", ""), "/a/b");
}

TEST(PathTest, TrailingDelimiter) {
  EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/suite"), "/opt/suite/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/suite/"), "/opt/suite/");
  // An empty path still gets the delimiter, so the result is never empty.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/opt/suite/"), "/opt/suite");
  // The root keeps its slash, because stripping it would leave an empty path.
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(FolderTest, ExistsAndForce) {
  QTemporaryDir dir;
  const QString file = dir.filePath("f.txt");
  WriteFileBytes(file, "x");
  EXPECT_TRUE(FileExists(file));
  // FileExists is true only for regular files, and DirectoryExists only for folders, so each
  // rejects the other kind and the empty path.
  EXPECT_FALSE(FileExists(dir.path())) << "a folder is no file";
  EXPECT_FALSE(FileExists(dir.filePath("missing")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(dir.path()));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_FALSE(DirectoryExists(""));

  const QString deep = dir.filePath("a/b/c");
  // Every missing level of "a/b/c" is created in one call.
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder is success";
  // A regular file standing where a folder level should be makes the call fail instead of
  // replacing the file.
  EXPECT_FALSE(ForceDirectories(file + "/sub")) << "a file blocks the way";
  EXPECT_FALSE(ForceDirectories(""));
}

TEST(FolderTest, TempPathAndUser) {
  QTemporaryDir dir;
  TScopedEnv env("TMPDIR", dir.path().toLocal8Bit());
  // GetTempPath follows TMPDIR while the scoped variable is set, and always ends in the delimiter.
  EXPECT_EQ(GetTempPath(), dir.path() + "/");
  EXPECT_FALSE(GetUserName().isEmpty());
  EXPECT_FALSE(GetUserName().contains('/'));
}

// Each test runs with a recording opener installed. opened_ collects every URL handed to it, and
// answer_ is what it reports back, which ShellExecute then returns.
class ShellExecuteTest : public ::testing::Test {
protected:
  QList<QUrl> opened_;
  bool answer_ = true;
  // Members are initialised in declaration order, so opened_ and answer_ already exist when scope_
  // installs the lambda that uses them.
  TShellOpenerScope scope_{[this](const QUrl& url) {
    opened_.append(url);
    return answer_;
  }};
};

// Local paths, absolute or relative, become file URLs, with relative ones resolved against the
// current directory. Text that has a scheme is passed on as a URL unchanged.
TEST_F(ShellExecuteTest, PathsBecomeFileUrls) {
  EXPECT_TRUE(ShellExecute("/tmp/report 1.xls"));
  EXPECT_TRUE(ShellExecute("relative.xls"));
  EXPECT_TRUE(ShellExecute("https://example.invalid/help?x=1"));
  EXPECT_TRUE(ShellExecute("mailto:someone@example.invalid"));
  ASSERT_EQ(opened_.size(), 4);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile("/tmp/report 1.xls"));
  EXPECT_EQ(opened_[1], QUrl::fromLocalFile(QDir::current().absoluteFilePath("relative.xls")));
  EXPECT_EQ(opened_[2], QUrl("https://example.invalid/help?x=1"));
  EXPECT_EQ(opened_[3].scheme(), "mailto");
}

TEST_F(ShellExecuteTest, ReportsRefusalAndIgnoresEmptyPaths) {
  answer_ = false;
  EXPECT_FALSE(ShellExecute("/tmp/x.xls"));
  // Text that is only blank returns false without reaching the opener, so only the first call is
  // recorded.
  EXPECT_FALSE(ShellExecute("  "));
  EXPECT_EQ(opened_.size(), 1);
}

// While the inner scope lives it replaces the fixture's opener, and when it ends the fixture's
// opener is active again.
TEST_F(ShellExecuteTest, ScopesNestAndRestore) {
  QList<QUrl> inner;
  {
    TShellOpenerScope scope([&](const QUrl& url) {
      inner.append(url);
      return true;
    });
    ShellExecute("/a");
  }
  ShellExecute("/b");
  EXPECT_EQ(inner, QList<QUrl>({QUrl::fromLocalFile("/a")}));
  EXPECT_EQ(opened_, QList<QUrl>({QUrl::fromLocalFile("/b")}));
}

// The variable lives in the test executable's own data, so its address must map back to the
// application file.
int gLocalData = 7;

TEST(ModuleTest, ModuleFileNameOfAddresses) {
  // The default dialog host is an object inside the platform library.
  const QString platform = ModuleFileNameOf(TDialogHost::Current());
  EXPECT_TRUE(platform.endsWith("/libvplatform.so")) << platform.toStdString();
  EXPECT_TRUE(QFileInfo(platform).isAbsolute());
  EXPECT_TRUE(FileExists(platform));
  // Both sides are reduced to canonical paths, so symbolic links or relative parts in either one
  // cannot make equal files compare unequal.
  EXPECT_EQ(QFileInfo(ModuleFileNameOf(&gLocalData)).canonicalFilePath(),
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  EXPECT_EQ(ModuleFileNameOf(nullptr), "");
}

TEST(ModuleTest, LoadLibraryResolvesAndReportsErrors) {
  const QString platform = ModuleFileNameOf(TDialogHost::Current());
  HMODULE module = LoadLibrary(platform);
  ASSERT_NE(module, nullptr) << LastLibraryError().toStdString();
  // A successful load leaves no error text behind.
  EXPECT_TRUE(LastLibraryError().isEmpty());
  void* abort = GetProcAddress(module, "_ZN6vantor5AbortEv");
  ASSERT_NE(abort, nullptr) << LastLibraryError().toStdString();
  // A symbol resolved through the handle lies in the same file, so ModuleFileNameOf maps its
  // address back to the library path.
  EXPECT_EQ(ModuleFileNameOf(abort), platform);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  // A failed lookup returns null and leaves an error that names the missing symbol.
  EXPECT_TRUE(LastLibraryError().contains("NoSuchExport")) << LastLibraryError().toStdString();
  EXPECT_TRUE(FreeLibrary(module));
  // A null handle is reported as failure.
  EXPECT_FALSE(FreeLibrary(nullptr));

  QTemporaryDir dir;
  const QString missing = dir.filePath("missing.so");
  // Both a missing file and a file that is not a library fail with null and leave an error. For
  // the missing file the error names it.
  EXPECT_EQ(LoadLibrary(missing), nullptr);
  EXPECT_TRUE(LastLibraryError().contains("missing.so")) << LastLibraryError().toStdString();
  const QString notALibrary = dir.filePath("text.so");
  WriteFileBytes(notALibrary, "just text");
  EXPECT_EQ(LoadLibrary(notALibrary), nullptr);
  EXPECT_FALSE(LastLibraryError().isEmpty());
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

}  // namespace

namespace {

// QuotedStr wraps the text in single quotes and doubles each quote inside. "''" becomes six
// quotes: the two outer ones plus two for each inner quote. Non-ASCII text passes through
// unchanged.
TEST(QuotedStrTest, QuotesAndDoublesEveryQuote) {
  const struct {
    const char* Text;
    const char* Quoted;
  } cases[] = {{"", "''"}, {"RTNI01", "'RTNI01'"}, {"O'NEIL", "'O''NEIL'"}, {"''", "''''''"}, {"委外'验退", "'委外''验退'"}};
  for (const auto& c : cases)
    EXPECT_EQ(QuotedStr(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Quoted)) << c.Text;
}

}  // namespace
