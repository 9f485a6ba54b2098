// Kernel routines of the base data module over real datasets: deleting
// across nested details with the events quiet and put back, fetching the
// next packet or going last, reopening with a condition, the search for an
// empty required field, field lists, and grid layouts in ".ugs" files.
#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "data/KnlBase.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "util/DbTestUtil.h"
#include "util/TempSuite.h"

namespace vantor::test {
namespace {

// --- field lists ---------------------------------------------------------------------------

TEST(KnlBaseFieldLists, WholeWordsAreBoundedByTheListSeparatorsOnly) {
  // Separators are comma, semicolon, colon and whitespace, including CR and LF; a letter, digit or
  // "." next to the word blocks a match. Case is ignored, and an empty text or an empty word never
  // matches. In "TJ006_A,TJ006" only the second occurrence is whole.
  const struct {
    const char* Text;
    const char* Word;
    bool Found;
  } cases[] = {
      {"cdsMain:TJ006,TJ008", "TJ006", true},     {"cdsMain:TJ006,TJ008", "TJ008", true},
      {"cdsMain:TJ0061", "TJ006", false},         {"cdsMain:XTJ006", "TJ006", false},
      {"cdsMain:tj006", "TJ006", true},           {"cdsMain:A;cdsBody1:B\r\nTJ006 ", "TJ006", true},
      {"cdsMain:TJ006_A,TJ006", "TJ006", true},   {"cdsMain:TJ006.5", "TJ006", false},
      {"", "TJ006", false},                       {"cdsMain:A", "", false},
  };
  // Cases are checked one by one; a failure names the text and the word.
  for (const auto& c : cases)
    EXPECT_EQ(ContainsWholeWord(QLatin1String(c.Text), QLatin1String(c.Word)), c.Found) << c.Text << " / " << c.Word;
}

// Groups are split on ";" and the component on ":", with spaces trimmed. Empty fields are dropped,
// and "broken" (no colon) and ":D" (no component) give no group.
TEST(KnlBaseFieldLists, GroupsNameAComponentAndItsFields) {
  const QList<TFieldListGroup> groups = SplitFieldList(QStringLiteral(" cdsMain : A, B ,;cdsBody1:C;broken;:D"));
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].Component, QStringLiteral("cdsMain"));
  EXPECT_EQ(groups[0].Fields, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(groups[1].Component, QStringLiteral("cdsBody1"));
  EXPECT_EQ(groups[1].Fields, QStringList{QStringLiteral("C")});
}

// --- deleting ----------------------------------------------------------------------------------

class KnlBaseNested : public ::testing::Test {
protected:
  // OrdersTable(3, 4) gives three orders with four nested lines each in LINES. The detail is bound
  // to that field, so it always shows the current order's lines.
  void SetUp() override {
    server->AddProvider(QStringLiteral("pvdOrders"), OrdersTable(3, 4));
    master.setObjectName(QStringLiteral("cdsMain"));
    master.SetAppServer(AppServerVariant(server));
    master.SetProviderName(QStringLiteral("pvdOrders"));
    master.Open();
    detail.setObjectName(QStringLiteral("cdsBody1"));
    detail.SetDataSetField(qobject_cast<TDataSetField*>(master.FieldByName(QStringLiteral("LINES"))));
    detail.Open();
    for (TDataSet* ds : {static_cast<TDataSet*>(&master), static_cast<TDataSet*>(&detail)}) {
      // The handlers are set with names, so a test can tell that the same handler came back after
      // a delete.
      ds->BeforeDelete.Set(QStringLiteral("BeforeDeleteRule"), [this](TDataSet*) { ++beforeDeletes; });
      ds->AfterScroll.Set(QStringLiteral("AfterScrollRule"), [this](TDataSet*) { ++afterScrolls; });
    }
  }
  // Moving the master moves the detail, so this counts the lines of one order.
  int LinesOf(int order) {
    master.Locate(QStringLiteral("ID"), order);
    return detail.RecordCount();
  }

  QSharedPointer<TMemoryAppServer> server{new TMemoryAppServer};
  TClientDataSet master;
  TClientDataSet detail;
  int beforeDeletes = 0;
  int afterScrolls = 0;
};

// Order 1 is emptied with events suspended and order 2 with events live; only the live run fires
// BeforeDelete, once per line, 4 in all.
TEST_F(KnlBaseNested, ANestedDatasetLosesEveryRowAndTheOtherOrdersKeepTheirs) {
  const struct {
    bool Suspend;
    int BeforeDeletes;
  } cases[] = {{true, 0}, {false, 4}};
  int order = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Suspend);
    beforeDeletes = 0;
    master.Locate(QStringLiteral("ID"), order);
    ASSERT_EQ(detail.RecordCount(), 4);
    EXPECT_TRUE(DeleteAllRecords(&detail, true, c.Suspend));
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_EQ(beforeDeletes, c.BeforeDeletes);
    EXPECT_EQ(detail.BeforeDelete.Name(), QStringLiteral("BeforeDeleteRule")) << "handlers back";
    EXPECT_EQ(detail.AfterScroll.Name(), QStringLiteral("AfterScrollRule"));
    EXPECT_FALSE(detail.ControlsDisabled());
    ++order;
  }
  // Order 3 was never touched and keeps its four lines.
  EXPECT_EQ(LinesOf(3), 4);
  EXPECT_EQ(LinesOf(1), 0);
}

// On a master only the current record goes, 3 orders becoming 2, and the lines of the other orders
// stay.
TEST_F(KnlBaseNested, AMasterLosesItsCurrentRecordWithItsDetails) {
  master.Locate(QStringLiteral("ID"), 2);
  EXPECT_TRUE(DeleteAllRecords(&master, true, true));
  EXPECT_EQ(master.RecordCount(), 2);
  EXPECT_FALSE(master.Locate(QStringLiteral("ID"), 2));
  EXPECT_EQ(LinesOf(1), 4);
  EXPECT_EQ(beforeDeletes, 0);
  EXPECT_EQ(master.BeforeDelete.Name(), QStringLiteral("BeforeDeleteRule"));
}

// A read-only detail makes the delete throw; the handlers and controls must still be restored and
// no row lost.
TEST_F(KnlBaseNested, EventsComeBackWhenADeleteRaises) {
  master.Locate(QStringLiteral("ID"), 1);
  detail.SetReadOnly(true);
  EXPECT_THROW(DeleteAllRecords(&detail, true, true), Exception);
  EXPECT_EQ(detail.BeforeDelete.Name(), QStringLiteral("BeforeDeleteRule"));
  EXPECT_EQ(detail.AfterScroll.Name(), QStringLiteral("AfterScrollRule"));
  EXPECT_FALSE(detail.ControlsDisabled());
  EXPECT_EQ(detail.RecordCount(), 4);
}

// A closed dataset and a null pointer both return false instead of throwing.
TEST(KnlBaseDelete, NothingToDoWithoutAnOpenDataset) {
  TClientDataSet closed;
  EXPECT_FALSE(DeleteAllRecords(&closed, true, true));
  EXPECT_FALSE(DeleteAllRecords(nullptr, true, true));
}

// --- fetching and reopening -----------------------------------------------------------------

class KnlBaseItems : public ::testing::Test {
protected:
  KnlBaseItems() : suite_(QStringLiteral(VANTOR_BIN_DIR)) {}
  // 100 rows in packets of 40 with fetch on demand off, so rows beyond 40 arrive only through an
  // explicit fetch.
  void SetUp() override {
    server->AddProvider(QStringLiteral("pvdMain"), ItemsTable(100));
    items.setObjectName(QStringLiteral("cdsMain"));
    items.SetAppServer(AppServerVariant(server));
    items.SetProviderName(QStringLiteral("pvdMain"));
    items.SetPacketRecords(40);
    items.SetFetchOnDemand(false);
    items.Open();
  }
  TTempSuite suite_;
  QSharedPointer<TMemoryAppServer> server{new TMemoryAppServer};
  TClientDataSet items;
};

// At the end one more packet is fetched (40 rows become 80); anywhere else the dataset only moves
// to its last row.
TEST_F(KnlBaseItems, FetchNextOrLastFetchesAtTheEndAndOtherwiseGoesLast) {
  while (!items.Eof()) items.Next();
  ASSERT_EQ(items.RecordCount(), 40);
  FetchNextOrLast(&items);
  EXPECT_EQ(items.RecordCount(), 80) << "the next packet at the end";
  items.First();
  FetchNextOrLast(&items);
  EXPECT_EQ(items.RecNo(), items.RecordCount()) << "otherwise the last row";
}

// Before the end nothing is fetched. At the end a packet is fetched, and the source's own change
// handler and the dataset's controls must be back afterwards.
TEST_F(KnlBaseItems, FetchOnEofActsOnlyAtTheEndInBrowseState) {
  TDataSource source;
  source.SetDataSet(&items);
  source.OnDataChange.Set(QStringLiteral("OwnChange"), [](TField*) {});
  items.First();
  FetchOnEof(&items, &source);
  EXPECT_EQ(items.RecordCount(), 40) << "not at the end";
  while (!items.Eof()) items.Next();
  FetchOnEof(&items, &source);
  EXPECT_EQ(items.RecordCount(), 80);
  EXPECT_EQ(source.OnDataChange.Name(), QStringLiteral("OwnChange"));
  EXPECT_FALSE(items.ControlsDisabled());
}

// "All" in any case and an empty string are both sent as an empty condition; anything else is sent
// as it stands, with the extra text as the request's second element.
TEST_F(KnlBaseItems, ReopenSendsTheConditionWithAllMeaningNone) {
  const struct {
    const char* Condition;
    const char* Sent;
  } cases[] = {{"All", ""}, {"aLL", ""}, {"ID > 90", "ID > 90"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Condition);
    EXPECT_TRUE(ReopenWithCondition(&items, QLatin1String(c.Condition), QStringLiteral("extra")));
    const QVariantList request = server->Requests.last().toList();
    EXPECT_EQ(request.value(0).toString(), QLatin1String(c.Sent));
    EXPECT_EQ(request.value(1).toString(), QStringLiteral("extra"));
    EXPECT_TRUE(items.Active());
  }
}

// A server that refuses one condition.
class TRefusingServer : public TMemoryAppServer {
public:
  // Refuses only a data request whose condition, the first element of the second argument,
  // contains BAD.
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    if (name.compare(QLatin1String("AS_DataRequest"), Qt::CaseInsensitive) == 0 &&
        VarToStr(args.value(1).toList().value(0)).contains(QLatin1String("BAD")))
      throw EOleError(QStringLiteral("no such column BAD"));
    return TMemoryAppServer::Invoke(name, args, byRef);
  }
};

// After a refused condition the dataset stays open with the rows of the last good condition, and
// the error goes to the log file named for today.
TEST_F(KnlBaseItems, ARefusedConditionKeepsTheRowsAndIsLogged) {
  QSharedPointer<TMemoryAppServer> refusing(new TRefusingServer);
  refusing->AddProvider(QStringLiteral("pvdMain"), ItemsTable(10));
  TClientDataSet cds;
  cds.SetAppServer(AppServerVariant(refusing));
  cds.SetProviderName(QStringLiteral("pvdMain"));
  ASSERT_TRUE(ReopenWithCondition(&cds, QStringLiteral("ID > 4"), QString()));
  const int rows = cds.RecordCount();
  EXPECT_FALSE(ReopenWithCondition(&cds, QStringLiteral("BAD = 1"), QString()));
  EXPECT_TRUE(cds.Active());
  EXPECT_EQ(cds.RecordCount(), rows);
  QFile log(AlertLogFileName(AlertLogFolder(), QStringLiteral("knlBase-103"), QStringLiteral("D"), QDate::currentDate()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("no such column BAD")));
}

// --- required fields ---------------------------------------------------------------------------

TEST_F(KnlBaseItems, TheFirstEmptyRequiredFieldIsOneTheUserCanFill) {
  // Row 1 gets a CODE of spaces and a cleared NAME; ID and QTY stay filled.
  items.First();
  items.Edit();
  items.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("   "));
  items.FieldByName(QStringLiteral("NAME"))->Clear();
  const struct TCase {
    const char* Name;
    const char* Fields;
    const char* ReadOnly;   // field made read-only
    const char* Invisible;  // field hidden
    const char* Found;      // "" for none
  } cases[] = {
      {"blank text is empty", "cdsMain:CODE,NAME", "", "", "CODE"},
      {"read-only is skipped", "cdsMain:CODE,NAME", "CODE", "", "NAME"},
      {"hidden is skipped", "cdsMain:CODE,NAME", "", "CODE", "NAME"},
      {"a filled field is not empty", "cdsMain:ID,QTY", "", "", ""},
      {"unknown names are skipped", "cdsMain:NOSUCH,NAME", "", "", "NAME"},
      {"another dataset's group", "cdsBody1:CODE;cdsOther:NAME", "", "", ""},
      {"component name in any case", "CDSMAIN:NAME", "", "", "NAME"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case resets read-only and visibility on every field, so one case's settings do not
    // carry over into the next.
    for (TField* f : items.Fields()) {
      f->SetReadOnly(f->FieldName() == QLatin1String(c.ReadOnly));
      f->SetVisible(f->FieldName() != QLatin1String(c.Invisible));
    }
    // Preset to a non-null value, so the check below proves the search writes null when it finds
    // nothing.
    TField* found = reinterpret_cast<TField*>(1);
    EXPECT_EQ(FindEmptyRequiredField(&items, QLatin1String(c.Fields), found), *c.Found != 0);
    EXPECT_EQ(found ? found->FieldName() : QString(), QLatin1String(c.Found));
  }
}

// --- grid layouts ------------------------------------------------------------------------------

class KnlBaseGrid : public KnlBaseItems {
protected:
  // The default grid folder, as the last test confirms; user folders sit below it.
  QString Shared() const { return suite_.Path() + QStringLiteral("c_Data/"); }
  TNumericField* Qty() { return static_cast<TNumericField*>(items.FieldByName(QStringLiteral("QTY"))); }
  // Creates the folder when needed and writes RTNI01.ugs there.
  void WriteUgs(const QString& folder, const QString& text) {
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("RTNI01.ugs"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
};

// Entries read "index;width;format" (see "QTY=3;55;0.0" below), so a format that itself holds ";"
// sections must survive a save and load; NAME is moved first to check field order too.
TEST_F(KnlBaseGrid, ALayoutRoundTripsWithAFormatHoldingSections) {
  Qty()->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00;0"));
  Qty()->SetDisplayWidth(17);
  items.FieldByName(QStringLiteral("NAME"))->SetIndex(0);
  SaveGridViewFile(QStringLiteral("ADMIN"), QStringLiteral("RTNI01"), &items, -1);
  ASSERT_TRUE(QFile::exists(Shared() + QStringLiteral("ADMIN/RTNI01.ugs"))) << "saved into the user's folder";

  // A second dataset over the same provider starts with the default layout, so everything checked
  // after the load comes from the file.
  TClientDataSet again;
  again.setObjectName(QStringLiteral("cdsMain"));
  again.SetAppServer(AppServerVariant(server));
  again.SetProviderName(QStringLiteral("pvdMain"));
  again.Open();
  LoadGridViewFile(QStringLiteral("ADMIN"), QStringLiteral("RTNI01"), &again, -1);
  auto* qty = static_cast<TNumericField*>(again.FieldByName(QStringLiteral("QTY")));
  EXPECT_EQ(qty->DisplayFormat(), QStringLiteral("#,##0.00;-#,##0.00;0"));
  EXPECT_EQ(qty->DisplayWidth(), 17);
  QStringList order, saved;
  for (TField* f : again.Fields()) order << f->FieldName();
  for (TField* f : items.Fields()) saved << f->FieldName();
  EXPECT_EQ(order, saved);
}

// The shared file gives width 55. An empty user, or a user without a folder, reads it; ADMIN's own
// file gives 66. That file has no format, so "0.0" from the earlier load remains.
TEST_F(KnlBaseGrid, AMissingUserFolderFallsBackToTheSharedOne) {
  WriteUgs(Shared(), QStringLiteral("[cdsMain]\nQTY=3;55;0.0\n"));
  const struct {
    const char* User;
    bool UserFile;
    int Width;
  } cases[] = {{"", false, 55}, {"NOBODY", false, 55}, {"ADMIN", true, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.User);
    if (c.UserFile) WriteUgs(Shared() + QLatin1String(c.User) + QLatin1Char('/'), QStringLiteral("[cdsMain]\nQTY=3;66\n"));
    LoadGridViewFile(QLatin1String(c.User), QStringLiteral("RTNI01"), &items, -1);
    EXPECT_EQ(Qty()->DisplayWidth(), c.Width);
  }
  EXPECT_EQ(Qty()->DisplayFormat(), QStringLiteral("0.0"));
}

// An entry is skipped when its index is not a number (NAME=x), when the width is missing (CODE=1),
// when the field is unknown, or when it is empty (DAY). QTY shows that all three parts are
// applied.
TEST_F(KnlBaseGrid, MalformedEntriesAreSkippedAndOlderFilesRead) {
  const int nameWidth = items.FieldByName(QStringLiteral("NAME"))->DisplayWidth();
  WriteUgs(Shared(), QStringLiteral("[cdsMain]\nNAME=x;99\nCODE=1\nQTY=2;44;#,##0.000\nNOSUCH=1;5\nDAY=;;\n"));
  LoadGridViewFile(QString(), QStringLiteral("RTNI01"), &items, -1);
  EXPECT_EQ(items.FieldByName(QStringLiteral("NAME"))->DisplayWidth(), nameWidth);
  EXPECT_EQ(Qty()->DisplayWidth(), 44);
  EXPECT_EQ(Qty()->DisplayFormat(), QStringLiteral("#,##0.000"));
  EXPECT_EQ(Qty()->Index(), 2);
}

// cdsMain never gets a suffix. A name containing cdsBody, in any case, gets "_" and the index when
// the index is 0 or more; -1 leaves the name as it is.
TEST_F(KnlBaseGrid, SectionsOfBodyDatasetsCarryTheirIndex) {
  const struct {
    const char* Name;
    int Index;
    const char* Section;
  } cases[] = {{"cdsMain", -1, "cdsMain"}, {"cdsMain", 2, "cdsMain"}, {"cdsBody1", 2, "cdsBody1_2"},
               {"xCdsBodyA", 0, "xCdsBodyA_0"}, {"cdsBody1", -1, "cdsBody1"}};
  for (const auto& c : cases) {
    TClientDataSet ds;
    ds.setObjectName(QLatin1String(c.Name));
    EXPECT_EQ(GridViewSection(&ds, c.Index), QLatin1String(c.Section));
  }
}

// Saving rewrites the whole cdsMain section, one "index;width" key per field, and leaves the
// cdsBody1_0 section untouched.
TEST_F(KnlBaseGrid, SavingReplacesTheSectionAndLeavesOthers) {
  WriteUgs(Shared(), QStringLiteral("[cdsMain]\nOLDFIELD=1;2\n[cdsBody1_0]\nX=0;10\n"));
  SaveGridViewFile(QString(), QStringLiteral("RTNI01"), &items, -1);
  const TIniFile ini(Shared() + QStringLiteral("RTNI01.ugs"));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("cdsMain"), QStringLiteral("OLDFIELD")));
  EXPECT_EQ(ini.ReadSection(QStringLiteral("cdsMain")).size(), items.FieldCount());
  EXPECT_EQ(ini.ReadString(QStringLiteral("cdsBody1_0"), QStringLiteral("X"), QString()), QStringLiteral("0;10"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("cdsMain"), QStringLiteral("CODE"), QString()),
            QStringLiteral("1;%1").arg(items.FieldByName(QStringLiteral("CODE"))->DisplayWidth()));
}

// With no ini the folder is c_Data/ under the suite; GridViewDataPath in VantorC.ini is resolved
// against the suite path and gets a trailing slash.
TEST_F(KnlBaseGrid, TheFolderIsTheIniValueOrTheDefault) {
  EXPECT_EQ(GridViewFolder(), Shared());
  suite_.WriteFile(QStringLiteral("VantorC.ini"),
                   QByteArray("[Client Components]\nLangType=CHS\nGridViewDataPath=layouts\n"
                              "[Server Information]\nComputerName=127.0.0.1\n"));
  EXPECT_EQ(GridViewFolder(), suite_.Path() + QStringLiteral("layouts/"));
}

}  // namespace
}  // namespace vantor::test
