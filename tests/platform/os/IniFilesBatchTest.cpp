// TIniFile batches: many writes between BeginUpdate and EndUpdate reach the
// disk as one write, reads in between see them, a cancelled batch leaves the
// file alone, and the values of a grid layout come back as they were written.
#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "util/QtPrinters.h"
#include "util/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace vantor;

namespace {

// Counts the writes of files in a folder: every write of a TIniFile makes
// one new directory entry, the file itself when it is new, else the finished
// copy that is then renamed over the old file.
class TWriteCounter {
public:
  explicit TWriteCounter(const QString& dir) {
    // Non-blocking, so Take stops once the queue is empty instead of waiting. Only IN_CREATE is
    // watched, so rewriting an existing file in place would not be counted.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_CREATE);
  }
  ~TWriteCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  TWriteCounter(const TWriteCounter&) = delete;
  TWriteCounter& operator=(const TWriteCounter&) = delete;
  bool Ok() const { return fd_ >= 0; }
  // Counts every creation queued since the watch began or since the last Take; read returns -1
  // once the queue is drained, and that ends the loop.
  int Take() {
    alignas(inotify_event) char buffer[8192];
    int count = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->mask & IN_CREATE) ++count;
        // Each record is the fixed header followed by len bytes of name, so the next record starts
        // here.
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return count;
  }

private:
  int fd_ = -1;
};

// The starting file: OLD must vanish when the layout is saved, and [Other] must survive untouched.
const QByteArray kLayout =
    "[cdsMain]\n"
    "TJ001=0;80\n"
    "OLD=9;10\n"
    "[Other]\n"
    "Keep=me\n";

// What a grid-layout save does: the section erased, every field written.
void SaveLayout(TIniFile& ini) {
  // Erasing first is why OLD is missing from kLayoutSaved and why cdsMain is written again after
  // [Other].
  ini.EraseSection("cdsMain");
  ini.WriteString("cdsMain", "TJ001", "0;96");
  ini.WriteString("cdsMain", "TJ004", "1;120;#,##0.000");
  ini.WriteInteger("cdsMain", "Count", 2);
}

const QByteArray kLayoutSaved =
    "[Other]\n"
    "Keep=me\n"
    "[cdsMain]\n"
    "TJ001=0;96\n"
    "TJ004=1;120;#,##0.000\n"
    "Count=2\n";

// Before null means no file exists at the start. Writes is the number of new directory entries
// that TWriteCounter must see.
struct TBatchCase {
  const char* Name;
  QByteArray Before;
  std::function<void(TIniFile&)> Run;
  QByteArray After;
  int Writes;
};

void PrintTo(const TBatchCase& c, std::ostream* os) { *os << c.Name; }

// Without a batch, each of the four calls in SaveLayout writes the file, which gives 4. Every
// batched variant writes it only once.
const TBatchCase kBatchCases[] = {
    {"ManyWritesOneFile", kLayout,
     [](TIniFile& i) {
       i.BeginUpdate();
       SaveLayout(i);
       i.EndUpdate();
     },
     kLayoutSaved, 1},
    {"WithoutBatchEachWriteIsAFile", kLayout, [](TIniFile& i) { SaveLayout(i); }, kLayoutSaved, 4},
    {"NestedBatchesWriteAtTheOutermostEnd", kLayout,
     [](TIniFile& i) {
       i.BeginUpdate();
       i.BeginUpdate();
       SaveLayout(i);
       i.EndUpdate();
       // The inner EndUpdate only closes one level, so nothing has been written yet.
       EXPECT_TRUE(i.Updating());
       i.EndUpdate();
     },
     kLayoutSaved, 1},
    {"ScopedBatchCommitted", kLayout,
     [](TIniFile& i) {
       TIniUpdate batch(i);
       SaveLayout(i);
       batch.Commit();
     },
     kLayoutSaved, 1},
    {"UnchangedValuesWriteNothing", kLayout,
     [](TIniFile& i) {
       i.BeginUpdate();
       // Both writes match what is already stored; "other"/"KEEP" are expected to find
       // "Other"/"Keep", so nothing changes and the file is never written.
       i.WriteString("cdsMain", "TJ001", "0;80");
       i.WriteString("other", "KEEP", "me");
       i.EndUpdate();
     },
     kLayout, 0},
    {"CancelledBatchLeavesTheFile", kLayout,
     [](TIniFile& i) {
       i.BeginUpdate();
       SaveLayout(i);
       i.CancelUpdate();
       // Once cancelled, reads show the disk again, so OLD, erased inside the batch, is back.
       EXPECT_EQ(i.ReadString("cdsMain", "OLD", ""), "9;10");
     },
     kLayout, 0},
    {"ScopeLeftByAnExceptionWritesNothing", kLayout,
     [](TIniFile& i) {
       try {
         TIniUpdate batch(i);
         SaveLayout(i);
         // A key containing "=" throws EConvertError. The TIniUpdate destructor then runs without
         // Commit and ends the batch with nothing written.
         i.WriteString("cdsMain", "bad=key", "x");
         batch.Commit();
       } catch (const EConvertError&) {
       }
       EXPECT_FALSE(i.Updating());
     },
     kLayout, 0},
    {"UpdateFileWritesInsideABatch", kLayout,
     [](TIniFile& i) {
       i.BeginUpdate();
       i.WriteString("Other", "Keep", "changed");
       // Writes at once inside the batch; EndUpdate writes the later change, giving two writes.
       i.UpdateFile();
       i.WriteString("Other", "More", "1");
       i.EndUpdate();
     },
     "[cdsMain]\nTJ001=0;80\nOLD=9;10\n[Other]\nKeep=changed\nMore=1\n", 2},
    {"NewFileMadeByABatch", QByteArray(),
     [](TIniFile& i) {
       i.BeginUpdate();
       i.WriteString("A", "X", "1");
       i.WriteBool("A", "Y", true);
       i.EndUpdate();
     },
     "[A]\nX=1\nY=1\n", 1},
};

class IniBatchTest : public ::testing::TestWithParam<TBatchCase> {
protected:
  QString PathOf(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_P(IniBatchTest, WritesTheFileOnceAtTheEnd) {
  const TBatchCase& c = GetParam();
  if (!c.Before.isNull()) WriteFileBytes(PathOf("layout.ugs"), c.Before);
  TIniFile ini(PathOf("layout.ugs"));
  // Started after the file is opened, so only the writes made by Run are counted.
  TWriteCounter writes(dir_.path());
  ASSERT_TRUE(writes.Ok());
  c.Run(ini);
  EXPECT_EQ(writes.Take(), c.Writes);
  EXPECT_EQ(ReadFileBytes(PathOf("layout.ugs")), c.After);
  EXPECT_FALSE(ini.Updating());
  // This object and a fresh reader see the same file.
  TIniFile fresh(PathOf("layout.ugs"));
  // Compares this object's in-memory view with a fresh parse of the disk.
  EXPECT_EQ(ini.ReadSections(), fresh.ReadSections());
  for (const QString& section : fresh.ReadSections())
    EXPECT_EQ(ini.ReadSectionValues(section), fresh.ReadSectionValues(section)) << section.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, IniBatchTest, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class IniBatchFileTest : public IniBatchTest {};

TEST_F(IniBatchFileTest, ReadsInsideABatchSeeItsWritesNotTheDisk) {
  WriteFileBytes(PathOf("layout.ugs"), kLayout);
  TIniFile ini(PathOf("layout.ugs"));
  ini.BeginUpdate();
  SaveLayout(ini);
  // Reads come from the batch's pending state: keys in the order written, and OLD gone.
  EXPECT_EQ(ini.ReadSection("cdsMain"), QStringList({"TJ001", "TJ004", "Count"}));
  EXPECT_EQ(ini.ReadString("cdsMain", "TJ004", ""), "1;120;#,##0.000");
  EXPECT_EQ(ini.ReadInteger("cdsMain", "Count", 0), 2);
  EXPECT_FALSE(ini.ValueExists("cdsMain", "OLD"));
  // The disk keeps the old bytes until EndUpdate.
  EXPECT_EQ(ReadFileBytes(PathOf("layout.ugs")), kLayout);
  ini.EndUpdate();
  EXPECT_EQ(ReadFileBytes(PathOf("layout.ugs")), kLayoutSaved);
}

TEST_F(IniBatchFileTest, AFailedWriteAtTheEndKeepsTheChangesForAnotherTry) {
  const QString path = PathOf("later/layout.ugs");
  TIniFile ini(path);
  ini.BeginUpdate();
  ini.WriteString("cdsMain", "TJ001", "0;96");
  // The batch still ends, but the pending change stays in memory for the next UpdateFile.
  EXPECT_THROW(ini.EndUpdate(), EInOutError);  // the folder is missing
  EXPECT_FALSE(ini.Updating());
  EXPECT_EQ(ini.ReadString("cdsMain", "TJ001", ""), "0;96");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("later"));
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(path), QByteArray("[cdsMain]\nTJ001=0;96\n"));
}

TEST_F(IniBatchFileTest, AnUnreadableFileRefusesTheBatchsWrites) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ugs"));  // a folder where the file should be
  TIniFile ini(PathOf("folder.ugs"));
  ini.BeginUpdate();
  // The path is a directory, so the write fails. EndUpdate then runs without throwing and leaves
  // the folder in place.
  EXPECT_THROW(ini.WriteString("S", "K", "v"), EInOutError);
  ini.EndUpdate();
  EXPECT_TRUE(QFileInfo(PathOf("folder.ugs")).isDir());
}

// Grid layouts keep index, width and display format in one value separated
// by ";"; display formats and other values may hold "=", "#" and ";" too.
TEST_F(IniBatchFileTest, LayoutValuesComeBackAsWritten) {
  // Values with "=", ";", "#" or "[" anywhere, a non-ASCII key and an empty value must all read
  // back unchanged, with keys in the order written.
  const struct {
    const char* Key;
    QString Value;
  } values[] = {
      {"TJ001", "0;64"},
      {"TJ004", "3;120;#,##0.000"},
      {"TJ005", "4;90;#,##0.00;(#,##0.00);0"},
      {"TJ006", "5;80;\"=\"0.00"},
      {"TJ007", "a=b;c==d"},
      {"TJ008", "=starts with equals"},
      {"TJ009", ";starts with a semicolon"},
      {"TJ010", "#starts with a hash"},
      {"TJ011", "[bracketed]"},
      {"备注", "6;200;委外验退"},
      {"EMPTY", ""},
  };
  {
    // The scope closes this object after Commit, so the reader below sees only what reached the
    // disk.
    TIniFile ini(PathOf("RTNI01.ugs"));
    TIniUpdate batch(ini);
    ini.EraseSection("cdsBody1_0");
    for (const auto& v : values) ini.WriteString("cdsBody1_0", v.Key, v.Value);
    batch.Commit();
  }
  TIniFile fresh(PathOf("RTNI01.ugs"));
  QStringList keys;
  for (const auto& v : values) {
    EXPECT_EQ(fresh.ReadString("cdsBody1_0", v.Key, "<missing>"), v.Value) << v.Key;
    keys << QString::fromUtf8(v.Key);
  }
  EXPECT_EQ(fresh.ReadSection("cdsBody1_0"), keys);
}

}  // namespace
