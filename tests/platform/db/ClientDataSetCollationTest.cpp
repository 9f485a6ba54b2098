// The order of an index under the collation of the interface language, and
// the searches and placements that must agree with it: Locate by binary
// search, posted rows, rows fetched into a sorted view, the exact-match
// cache after edits.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <functional>

#include "ClientDataSetFixture.h"
#include "platform/db/RowStore.h"
#include "platform/db/TextCollation.h"

namespace vantor::test {
namespace {

QVariant Text(const char* utf8) { return utf8 ? QVariant(QString::fromUtf8(utf8)) : Null(); }

// A dataset of its own: ID, NAME (text), QTY (float), CNT (integer), rows
// posted in the order given, so that ID is the order of arrival.
class ClientDataSetCollationTest : public ::testing::Test {
protected:
  void TearDown() override { SetCollationLocale(QString()); }

  void OpenRows(const QList<QVariantList>& rows) {
    ds.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    ds.FieldDefs().Add(QStringLiteral("QTY"), ftFloat);
    ds.FieldDefs().Add(QStringLiteral("CNT"), ftInteger);
    ds.CreateDataSet();
    int id = 0;
    for (const QVariantList& r : rows) {
      ds.Append();
      F("ID")->SetValue(++id);
      F("NAME")->SetValue(r.value(0, Null()));
      F("QTY")->SetValue(r.value(1, Null()));
      F("CNT")->SetValue(r.value(2, Null()));
      ds.Post();
    }
  }
  void OpenNames(const QStringList& names) {
    QList<QVariantList> rows;
    for (const QString& n : names) rows << QVariantList{n};
    OpenRows(rows);
  }
  // Back to no index and no fields, for the next case of a table.
  void Reset() {
    ds.SetIndexFieldNames(QString());
    ds.Close();
    ds.FieldDefs().Clear();
    ds.IndexDefs().Clear();
  }
  TField* F(const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }
  QList<int> Ids() {
    QList<int> ids;
    for (int r = 0; r < ds.RecordCount(); ++r) {
      TDataSet::TReadScope scope(&ds, r);
      ids << F("ID")->AsInteger();
    }
    return ids;
  }
  QStringList Names() {
    QStringList names;
    for (int r = 0; r < ds.RecordCount(); ++r) {
      TDataSet::TReadScope scope(&ds, r);
      names << F("NAME")->AsString();
    }
    return names;
  }
  // Every name is found by Locate (a binary search on the index) at the
  // place the sort gave it.
  void ExpectLocateAgreesWithOrder(const char* where) {
    const QStringList names = Names();
    for (int i = 0; i < names.size(); ++i) {
      ASSERT_TRUE(ds.Locate(QStringLiteral("NAME"), names[i])) << where << " " << names[i].toStdString();
      EXPECT_EQ(ds.RecNo(), i + 1) << where << " " << names[i].toStdString();
    }
  }

  TClientDataSet ds;
};

TEST_F(ClientDataSetCollationTest, TextSortsByTheCollationOfTheLocale) {
  // Each input is in code-point order, which every expected order breaks.
  const struct {
    const char* Locale;
    QStringList Names;
    QStringList Sorted;
  } cases[] = {
      // pinyin: a, bo, cheng
      {"zh_CN", {"成", "波", "阿"}, {"阿", "波", "成"}},
      // bei, chong, shang, tian
      {"zh_CN", {"上海", "北京", "天津", "重庆"}, {"北京", "重庆", "上海", "天津"}},
      // er, san, yi
      {"zh_CN", {"一", "三", "二"}, {"二", "三", "一"}},
      // one, two, three strokes
      {"zh_TW", {"一", "三", "二"}, {"一", "二", "三"}},
      // 王 has four strokes, 張 and 陳 eleven
      {"zh_TW", {"張", "王", "陳"}, {"王", "張", "陳"}},
      {"en", {"B", "Z", "a", "b"}, {"a", "b", "B", "Z"}},
      // unset: the English order too
      {"", {"B", "Z", "a", "b"}, {"a", "b", "B", "Z"}},
  };
  for (const auto& c : cases) {
    SetCollationLocale(QString::fromLatin1(c.Locale));
    OpenNames(c.Names);
    ds.SetIndexFieldNames(QStringLiteral("NAME"));
    EXPECT_EQ(Names(), c.Sorted) << c.Locale;
    ExpectLocateAgreesWithOrder(c.Locale);
    // The value comparison of the store agrees with the index.
    for (int i = 1; i < c.Sorted.size(); ++i)
      EXPECT_LT(CompareStored(c.Sorted[i - 1], c.Sorted[i], false), 0) << c.Locale << " " << i;
    Reset();
  }
}

TEST_F(ClientDataSetCollationTest, TheLocaleIsTakenWhenTheIndexIsBuilt) {
  SetCollationLocale(QStringLiteral("zh_CN"));
  OpenNames({"一", "三", "二"});
  ds.SetIndexFieldNames(QStringLiteral("NAME"));
  SetCollationLocale(QStringLiteral("zh_TW"));
  // Still the pinyin order, and searches still follow it.
  EXPECT_EQ(Names(), (QStringList{"二", "三", "一"}));
  ExpectLocateAgreesWithOrder("kept");
  ds.SetIndexFieldNames(QStringLiteral("NAME"));
  EXPECT_EQ(Names(), (QStringList{"一", "二", "三"}));
  ExpectLocateAgreesWithOrder("rebuilt");
}

TEST_F(ClientDataSetCollationTest, CaseInsensitiveIndexKeepsCaseVariantsInArrivalOrder) {
  OpenNames({"beta", "Alpha", "alpha", "BETA", "Gamma"});
  ds.SetIndexFieldNames(QStringLiteral("NAME"));
  EXPECT_EQ(Names(), (QStringList{"alpha", "Alpha", "beta", "BETA", "Gamma"}));
  ds.IndexDefs().Add(QStringLiteral("ci"), QStringLiteral("NAME"), ixCaseInsensitive);
  ds.SetIndexName(QStringLiteral("ci"));
  EXPECT_EQ(Names(), (QStringList{"Alpha", "alpha", "beta", "BETA", "Gamma"}));
  // An exact Locate finds the exact text inside its run of case variants.
  const struct {
    const char* Wanted;
    TLocateOptions Options;
    int RecNo;  // 0: not found
  } cases[] = {
      {"alpha", {}, 2}, {"Alpha", {}, 1}, {"BETA", {}, 4}, {"ALPHA", {}, 0},
      {"ALPHA", loCaseInsensitive, 1}, {"gam", loPartialKey | loCaseInsensitive, 5},
  };
  for (const auto& c : cases) {
    ds.First();
    EXPECT_EQ(ds.Locate(QStringLiteral("NAME"), QString::fromLatin1(c.Wanted), c.Options), c.RecNo != 0)
        << c.Wanted;
    if (c.RecNo != 0) {
      EXPECT_EQ(ds.RecNo(), c.RecNo) << c.Wanted;
    }
  }
}

TEST_F(ClientDataSetCollationTest, NullsComeFirstAscendingLastDescendingAndTiesKeepArrival) {
  OpenRows({{Text("b"), 2.5, 3},
            {Text(nullptr), -0.5, Null()},
            {Text("a"), Null(), -7},
            {Text("b"), -2.5, 3},
            {Text(nullptr), 1e10, 0},
            {Text("c"), 0.0, 12}});
  const struct {
    const char* Fields;
    const char* Descending;
    QList<int> Ids;
  } cases[] = {
      {"NAME", "", {2, 5, 3, 1, 4, 6}},
      {"NAME", "NAME", {6, 1, 4, 3, 2, 5}},
      {"QTY", "", {3, 4, 2, 6, 1, 5}},
      {"QTY", "QTY", {5, 1, 6, 2, 4, 3}},
      {"CNT", "", {2, 3, 5, 1, 4, 6}},
      {"NAME;QTY", "QTY", {5, 2, 3, 1, 4, 6}},
      {"NAME;QTY", "NAME", {6, 4, 1, 3, 2, 5}},
  };
  for (const auto& c : cases) {
    TIndexDef& def = ds.IndexDefs().Add(QStringLiteral("x"), QString::fromLatin1(c.Fields));
    def.DescFields = QString::fromLatin1(c.Descending);
    ds.SetIndexName(QString());
    ds.SetIndexName(QStringLiteral("x"));
    EXPECT_EQ(Ids(), c.Ids) << c.Fields << " desc " << c.Descending;
  }
  // A Null key is found where the index put the first Null.
  ds.SetIndexFieldNames(QStringLiteral("NAME"));
  ASSERT_TRUE(ds.Locate(QStringLiteral("NAME"), Null()));
  EXPECT_EQ(F("ID")->AsInteger(), 2);
  ASSERT_TRUE(ds.Locate(QStringLiteral("NAME;QTY"), QVariantList{QStringLiteral("b"), -2.5}));
  EXPECT_EQ(F("ID")->AsInteger(), 4);
}

TEST_F(ClientDataSetCollationTest, PostedRowsLandWhereASortWouldPutThem) {
  const struct {
    const char* Locale;
    const char* Posted;
  } cases[] = {{"zh_CN", "重庆"}, {"zh_CN", "阿"}, {"zh_TW", "二"}, {"zh_TW", "龍"}, {"en", "b"}, {"en", "A"}};
  for (const auto& c : cases) {
    SetCollationLocale(QString::fromLatin1(c.Locale));
    OpenNames({"一", "三", "北京", "上海", "a", "B", "天津"});
    ds.IndexDefs().Add(QStringLiteral("desc"), QStringLiteral("NAME"), ixDescending);
    for (const char* index : {"", "desc"}) {
      if (*index)
        ds.SetIndexName(QString::fromLatin1(index));
      else
        ds.SetIndexFieldNames(QStringLiteral("NAME"));
      ds.Append();
      F("ID")->SetAsInteger(100);
      F("NAME")->SetAsString(QString::fromUtf8(c.Posted));
      ds.Post();
      const int placed = ds.RecNo();
      const QList<int> ids = Ids();
      // Sorting again changes nothing: the row was put in its place.
      if (*index)
        ds.SetIndexName(QString::fromLatin1(index));
      else
        ds.SetIndexFieldNames(QStringLiteral("NAME"));
      EXPECT_EQ(Ids(), ids) << c.Locale << " " << c.Posted << " " << index;
      EXPECT_EQ(ds.RecNo(), placed) << c.Locale << " " << c.Posted << " " << index;
      ExpectLocateAgreesWithOrder(c.Locale);
      ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 100));
      ds.Delete();
    }
    Reset();
  }
}

TEST_F(ClientDataSetCollationTest, EditedRowsMoveToTheirPlace) {
  SetCollationLocale(QStringLiteral("zh_CN"));
  OpenNames({"北京", "上海", "天津"});
  ds.SetIndexFieldNames(QStringLiteral("NAME"));
  ASSERT_TRUE(ds.Locate(QStringLiteral("NAME"), QStringLiteral("天津")));
  ds.Edit();
  F("NAME")->SetAsString(QStringLiteral("阿"));  // a: before bei
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(Names(), (QStringList{"阿", "北京", "上海"}));
  ExpectLocateAgreesWithOrder("after edit");
}

}  // namespace

// Fetched packets merge into a sorted view: many rows at once are sorted in
// with the rest, a few are placed one by one; both keep ties in arrival order.
class ClientDataSetPacketOrderTest : public TItemsTest {};

TEST_F(ClientDataSetPacketOrderTest, FetchedRowsMergeInKeyOrder) {
  const int rows = 150;
  for (int packet : {60, 4}) {
    OpenItems(rows, packet, false);
    cds->SetIndexFieldNames(QStringLiteral("DAY"));  // id % 28: many ties
    while (cds->GetNextPacket() > 0) {
    }
    QList<int> expected;
    for (int id = 1; id <= rows; ++id) expected << id;
    std::stable_sort(expected.begin(), expected.end(), [](int a, int b) { return a % 28 < b % 28; });
    EXPECT_EQ(Ids(), expected) << packet;
    cds.reset();
    server.reset(new TMemoryAppServer);
  }
}

// The exact-match search of fields outside the index scans first, then
// answers from a hash: neither may see rows as they were before a change.
class ClientDataSetLocateCacheTest : public TItemsTest {
protected:
  int LocateCode(const QString& code) {
    return cds->Locate(QStringLiteral("CODE"), code) ? F("ID")->AsInteger() : 0;
  }
};

TEST_F(ClientDataSetLocateCacheTest, ChangesBetweenSearchesAreSeen) {
  const struct {
    const char* What;
    std::function<void(TClientDataSet&)> Change;
    const char* Code;
    int Id;  // what the search answers after the change; 0: nothing
  } cases[] = {
      {"edit away", [](TClientDataSet& d) {
         d.SetRecNo(9);
         d.Edit();
         d.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("Z9"));
         d.Post();
       }, "C0009", 0},
      {"edit into", [](TClientDataSet& d) {
         d.SetRecNo(3);
         d.Edit();
         d.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("C0009"));
         d.Post();
       }, "C0009", 3},
      {"delete before", [](TClientDataSet& d) {
         d.SetRecNo(2);
         d.Delete();
       }, "C0009", 9},
      {"insert a twin first", [](TClientDataSet& d) {
         d.First();
         d.Insert();
         d.FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
         d.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("C0009"));
         d.Post();
       }, "C0009", 50},
      {"index change", [](TClientDataSet& d) {
         d.SetRecNo(4);
         d.Edit();
         d.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("C0009"));
         d.Post();
         d.IndexDefs().Add(QStringLiteral("desc"), QStringLiteral("ID"), ixDescending);
         d.SetIndexName(QStringLiteral("desc"));
       }, "C0009", 9},
  };
  // Changes move the cursor themselves: another search in between would
  // drop the cache for a reason of its own.
  for (const auto& c : cases) {
    OpenItems(12);
    // Twice: the first search scans, the second builds the hash.
    EXPECT_EQ(LocateCode(QStringLiteral("C0009")), 9) << c.What;
    EXPECT_EQ(LocateCode(QStringLiteral("C0009")), 9) << c.What;
    c.Change(*cds);
    for (int twice = 0; twice < 2; ++twice)
      EXPECT_EQ(LocateCode(QString::fromLatin1(c.Code)), c.Id) << c.What << " search " << twice;
  }
}

TEST_F(ClientDataSetLocateCacheTest, ScanAndHashAnswerTheFirstMatchInViewOrder) {
  OpenItems(12);
  for (int id : {4, 10}) {
    cds->Locate(QStringLiteral("ID"), id);
    cds->Edit();
    F("CODE")->SetAsString(QStringLiteral("TWIN"));
    cds->Post();
  }
  cds->IndexDefs().Add(QStringLiteral("desc"), QStringLiteral("ID"), ixDescending);
  for (const char* index : {"", "desc"}) {
    cds->SetIndexName(QString::fromLatin1(index));
    const int first = *index ? 10 : 4;
    EXPECT_EQ(LocateCode(QStringLiteral("TWIN")), first) << index;
    EXPECT_EQ(LocateCode(QStringLiteral("TWIN")), first) << index;
    EXPECT_EQ(LocateCode(QStringLiteral("C0010")), 0) << index;
  }
}

}  // namespace vantor::test
