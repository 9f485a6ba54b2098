// The provider's reading side on both backends: field metadata of the
// fixture, packets with restart and end of data, nested detail rows, the data
// request, and the protocol as an automation object answers it.
#include "ProviderTestFixture.h"

#include "platform/provider/ProviderAppServer.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using namespace vantor::test;

namespace {

// Each case gets a fresh database from TDbFixture::SetUp. When the base setup skips because no
// PostgreSQL server can start, the connection is never opened, so CreateFixture must not run;
// IsSkipped guards that.
class TProviderTest : public TDbFixture {
protected:
  void SetUp() override {
    TDbFixture::SetUp();
    if (!IsSkipped()) CreateFixture();
  }
};

// Linear search by exact, case-sensitive name. A miss records a non-fatal failure and returns a
// static default definition, so the caller's expectations go on failing on default values instead
// of crashing. The returned reference points into defs, which must outlive it.
const TPacketFieldDef& FieldNamed(const QList<TPacketFieldDef>& defs, const QString& name) {
  for (const TPacketFieldDef& f : defs)
    if (f.Name == name) return f;
  static const TPacketFieldDef none;
  ADD_FAILURE() << "no field " << name.toStdString();
  return none;
}

// Keeps the order of the definitions, so comparing with a QStringList checks both the names and
// their order.
QStringList Names(const QList<TPacketFieldDef>& defs) {
  QStringList names;
  for (const TPacketFieldDef& f : defs) names.append(f.Name);
  return names;
}

// The first column of the first row as text, or an empty string for a packet without rows. In the
// document provider that column is DOCNO.
QString FirstKey(const TDataPacket& p) { return p.Rows.isEmpty() ? QString() : p.Rows.first().first().toString(); }

// A provider that accepts a supplier code as its condition.
class TBySupplier : public TProvider {
public:
  using TProvider::TProvider;

protected:
  // The supplier code is the first element of the request list. value(0) on an empty or non-list
  // request gives an invalid variant, and so an empty code. In that case where and params are left
  // untouched and the select is unfiltered. T is the table alias set by DocsDef.
  void BuildWhere(const QVariant& request, QString& where, QVariantList& params) override {
    const QString supplier = request.toList().value(0).toString();
    if (supplier.isEmpty()) return;
    where = QStringLiteral("T.SUPP = ?");
    params = {supplier};
  }
};

}  // namespace

TEST_P(TProviderTest, MetadataDescribesTypesSizesKeyAndReadOnlyColumns) {
  auto docs = MakeDocs(true);
  const QList<TPacketFieldDef> defs = docs->FieldDefs();
  // The selected columns come in select order, then the computed AMOUNT, and last the nested
  // DOCLINES.
  EXPECT_EQ(Names(defs), QStringList({"DOCNO", "SUPP", "SUPPNAME", "DOCDATE", "QTY", "PRICE", "LINES", "CONFIRMED",
                                      "REMARK", "PHOTO", "FLAG", "AMOUNT", "DOCLINES"}));
  // For the NUMERIC(12,3) column QTY, Size carries the scale (3), and Precision, checked below,
  // carries the total digits (12).
  struct TExpect { const char* Name; TFieldType Type; int Size; bool Required, ReadOnly, InKey; };
  const TExpect expected[] = {
      {"DOCNO", ftString, 12, true, false, true},     {"SUPP", ftString, 10, false, false, false},
      {"DOCDATE", ftFixedChar, 8, true, false, false}, {"QTY", ftBCD, 3, false, false, false},
      {"PRICE", ftFloat, 0, false, false, false},     {"LINES", ftInteger, 0, false, false, false},
      {"CONFIRMED", ftBoolean, 0, false, false, false}, {"REMARK", ftMemo, 0, false, false, false},
      {"PHOTO", ftBlob, 0, false, false, false},      {"FLAG", ftInteger, 0, false, false, false},
      {"AMOUNT", ftFloat, 0, false, true, false},
  };
  // SCOPED_TRACE labels every failed expectation with the column it belongs to.
  for (const TExpect& e : expected) {
    SCOPED_TRACE(e.Name);
    const TPacketFieldDef& f = FieldNamed(defs, QString::fromLatin1(e.Name));
    EXPECT_EQ(f.DataType, e.Type);
    EXPECT_EQ(f.Size, e.Size);
    EXPECT_EQ(f.Required, e.Required);
    EXPECT_EQ(f.ReadOnly, e.ReadOnly);
    EXPECT_EQ(f.InKey, e.InKey);
  }
  EXPECT_EQ(FieldNamed(defs, QStringLiteral("QTY")).Precision, 12);
  // The joined column declares no type: it is inferred, and read-only.
  const TPacketFieldDef& supplierName = FieldNamed(defs, QStringLiteral("SUPPNAME"));
  EXPECT_EQ(supplierName.DataType, ftString);
  EXPECT_GT(supplierName.Size, 0);
  EXPECT_TRUE(supplierName.ReadOnly);

  const TPacketFieldDef& lines = FieldNamed(defs, QStringLiteral("DOCLINES"));
  EXPECT_EQ(lines.DataType, ftDataSet);
  // LinesDef names only the table, so the children follow the CREATE TABLE column order of
  // DOCLINES.
  EXPECT_EQ(Names(lines.Children), QStringList({"DOCNO", "LINENO", "ITEM", "QTY", "FLAG"}));
  // LINENO is the second part of the composite primary key (DOCNO, LINENO).
  EXPECT_TRUE(FieldNamed(lines.Children, QStringLiteral("LINENO")).InKey);
  // The client fills a new line's link fields from these.
  EXPECT_EQ(lines.MasterFields, QStringList{"DOCNO"});
  EXPECT_EQ(lines.DetailFields, QStringList{"DOCNO"});
}

TEST_P(TProviderTest, PacketsOfTwentyWithRestartAndEof) {
  auto docs = MakeDocs();
  // A restart opens the query, and its packet carries the field metadata.
  TDataPacket p = docs->GetRecords(20, poRestart);
  EXPECT_FALSE(p.Fields.isEmpty());
  EXPECT_EQ(p.Rows.size(), 20);
  EXPECT_EQ(FirstKey(p), QStringLiteral("D001"));
  EXPECT_FALSE(p.Eof);

  // Options 0 continues the open cursor; continuation packets carry rows only, no metadata.
  p = docs->GetRecords(20, 0);
  EXPECT_TRUE(p.Fields.isEmpty());
  EXPECT_EQ(p.Rows.size(), 20);
  EXPECT_EQ(FirstKey(p), QStringLiteral("D021"));
  EXPECT_FALSE(p.Eof);

  // The fixture has 45 rows: 20 + 20 + 5. The short third packet reaches the last row and so
  // reports the end.
  p = docs->GetRecords(20, 0);
  EXPECT_EQ(p.Rows.size(), 5);
  EXPECT_EQ(p.Rows.last().first().toString(), QStringLiteral("D045"));
  EXPECT_TRUE(p.Eof);

  p = docs->GetRecords(20, 0);  // after the end: nothing, still the end
  EXPECT_TRUE(p.Rows.isEmpty());
  EXPECT_TRUE(p.Eof);

  p = docs->GetRecords(20, poRestart);  // re-runs the query
  EXPECT_EQ(FirstKey(p), QStringLiteral("D001"));
  // After the restart packet of 20, a count of -1 returns the 25 rows that remain.
  p = docs->GetRecords(-1, 0);  // all remaining rows
  EXPECT_EQ(p.Rows.size(), 25);
  EXPECT_TRUE(p.Eof);

  // A count below -1 is refused.
  EXPECT_THROW(docs->GetRecords(-2, 0), EDatabaseError);
}

// The end is known exactly: a last packet that takes the last row says so,
// and a request for no rows gives the metadata alone.
TEST_P(TProviderTest, EofIsExactWhenRowsEndOnAPacketBoundary) {
  // Keeps D001..D040, exactly two full packets of 20.
  Run(QStringLiteral("DELETE FROM DOCS WHERE DOCNO > ?"), {QStringLiteral("D040")});
  auto docs = MakeDocs();
  // A count of 0 returns the metadata and no rows; Eof stays false because rows remain.
  TDataPacket p = docs->GetRecords(0, poRestart);
  EXPECT_FALSE(p.Fields.isEmpty());
  EXPECT_TRUE(p.Rows.isEmpty());
  EXPECT_FALSE(p.Eof);
  EXPECT_FALSE(docs->GetRecords(20, 0).Eof);
  // This second packet takes the 40th and last row and reports the end at once, without a further
  // empty request.
  p = docs->GetRecords(20, 0);
  EXPECT_EQ(p.Rows.size(), 20);
  EXPECT_TRUE(p.Eof);

  // On an empty table the first packet after a restart already reports the end.
  Run(QStringLiteral("DELETE FROM DOCS"));
  p = docs->GetRecords(20, poRestart);
  EXPECT_TRUE(p.Rows.isEmpty());
  EXPECT_TRUE(p.Eof);
}

TEST_P(TProviderTest, RowsCarryStoredJoinedComputedAndNullValues) {
  auto docs = MakeDocs();
  const TDataPacket p = docs->GetRecords(3, poRestart);
  ASSERT_EQ(p.Rows.size(), 3);
  // Cells are looked up by field name through FieldIndex, so the checks do not depend on column
  // positions.
  auto at = [&](int row, const char* name) { return p.Rows[row][docs->FieldIndex(QString::fromLatin1(name))]; };
  EXPECT_EQ(at(0, "DOCNO"), QVariant(QStringLiteral("D001")));
  EXPECT_EQ(at(0, "SUPPNAME"), QVariant(QStringLiteral("第一供应商")));
  EXPECT_EQ(at(0, "DOCDATE"), QVariant(QStringLiteral("20240101")));
  EXPECT_DOUBLE_EQ(at(0, "QTY").toDouble(), 1.5);
  // The database computes AMOUNT as T.QTY * T.PRICE. For D001 that is (1 × 1.5) × 10.25 = 15.375.
  EXPECT_DOUBLE_EQ(at(0, "AMOUNT").toDouble(), 1.5 * 10.25);
  EXPECT_EQ(at(0, "LINES"), QVariant(1));
  // The fixture sets CONFIRMED for odd document numbers: D001 is true, D002 false.
  EXPECT_EQ(at(0, "CONFIRMED"), QVariant(true));
  EXPECT_EQ(at(1, "CONFIRMED"), QVariant(false));
  EXPECT_EQ(at(0, "REMARK"), QVariant(QStringLiteral("含'引号'的备注")));
  // The four bytes, including a zero and high bytes, come back unchanged.
  EXPECT_EQ(at(0, "PHOTO"), QVariant(QByteArray("\x00\x01\xfe\xff", 4)));
  // Only D001 is given a photo by the fixture.
  EXPECT_TRUE(VarIsNull(at(1, "PHOTO")));
  EXPECT_TRUE(VarIsNull(at(2, "SUPP")));      // D003 has no supplier ...
  EXPECT_TRUE(VarIsNull(at(2, "SUPPNAME")));  // ... so the join finds no name
}

TEST_P(TProviderTest, NestedDetailRowsComeWithEachMaster) {
  auto docs = MakeDocs(true);
  const TDataPacket p = docs->GetRecords(3, poRestart);
  const int lines = docs->FieldIndex(QStringLiteral("DOCLINES"));
  ASSERT_GE(lines, 0);
  // The DOCLINES cell holds a list of detail rows, each itself a list in the child field order
  // DOCNO, LINENO, ITEM, QTY, FLAG. So index 2 is ITEM and index 1 is LINENO.
  const QVariantList first = p.Rows[0][lines].toList();
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[0].toList()[2], QVariant(QStringLiteral("BOLT")));
  EXPECT_EQ(first[1].toList()[1], QVariant(2));
  EXPECT_EQ(p.Rows[1][lines].toList().size(), 1);
  // D003 has no lines, yet its cell is an empty list, not a null value.
  EXPECT_EQ(p.Rows[2][lines].typeId(), QMetaType::QVariantList);
  EXPECT_TRUE(p.Rows[2][lines].toList().isEmpty());
  // The packet is well-formed for the client's reader.
  EXPECT_NO_THROW(PacketFromVariant(PacketToVariant(p)));
}

// The first element of the request is the condition, and the second element is not checked. A
// blank or whitespace-only condition, or no request at all, is accepted; any real condition is
// refused by the base provider.
TEST_P(TProviderTest, DefaultDataRequestAcceptsOnlyAnEmptyCondition) {
  auto docs = MakeDocs();
  EXPECT_NO_THROW(docs->DataRequest(QVariantList{QString(), QStringLiteral("extra")}));
  EXPECT_NO_THROW(docs->DataRequest(QVariantList{QStringLiteral("   "), QString()}));
  EXPECT_NO_THROW(docs->DataRequest(QVariant()));
  EXPECT_THROW(docs->DataRequest(QVariantList{QStringLiteral("DOCNO = 'D001'"), QString()}), EDatabaseError);
  // The refused request left no filter behind: a restart still sees all 45 documents.
  EXPECT_EQ(docs->GetRecords(-1, poRestart).Rows.size(), 45);
}

TEST_P(TProviderTest, ConditionHookFiltersTheNextRestart) {
  TBySupplier docs(QStringLiteral("pvdDocs"), Db(), DocsDef());
  // The request is only stored; it filters the select at the next restart.
  docs.DataRequest(QVariantList{QStringLiteral("S2"), QString()});
  TDataPacket p = docs.GetRecords(-1, poRestart);
  // The fixture gives S2 to documents with i % 3 == 2, that is D002, D005, … D044: 15 documents.
  EXPECT_EQ(p.Rows.size(), 15);
  // Column 1 is SUPP in the select of DocsDef.
  for (const QVariantList& row : p.Rows) EXPECT_EQ(row[1], QVariant(QStringLiteral("S2")));
  // An empty supplier makes BuildWhere leave the select unfiltered again.
  docs.DataRequest(QVariantList{QString(), QString()});
  EXPECT_EQ(docs.GetRecords(-1, poRestart).Rows.size(), 45);
}

// A select is prepared once and run again at every restart: a restart sees
// what another connection wrote since, binds the values of its own request,
// and starts from the first row even when the last cursor was left open.
TEST_P(TProviderTest, ARestartRunsTheKeptSelectAfresh) {
  TBySupplier docs(QStringLiteral("pvdDocs"), Db(), DocsDef());
  // Each call stores a new supplier condition and then restarts, so the kept select runs with that
  // request's bound value.
  const auto restart = [&](const char* supplier, int count) {
    docs.DataRequest(QVariantList{QLatin1String(supplier), QString()});
    return docs.GetRecords(count, poRestart);
  };
  EXPECT_EQ(restart("S2", -1).Rows.size(), 15);
  auto other = OpenSecond();
  // The insert is committed on a second connection, outside this provider. D000 sorts before every
  // fixture key, so it becomes the first row.
  other->ExecChange(QStringLiteral("INSERT INTO DOCS (DOCNO, SUPP, DOCDATE, FLAG) VALUES (?, ?, ?, 1)"),
                    {QStringLiteral("D000"), QStringLiteral("S2"), QStringLiteral("20240101")});
  const TDataPacket s2 = restart("S2", -1);
  EXPECT_EQ(s2.Rows.size(), 16);
  EXPECT_EQ(FirstKey(s2), QStringLiteral("D000"));
  // S1 has 15 documents (i % 3 == 1), so this cursor is left open with 10 rows unread.
  EXPECT_EQ(restart("S1", 5).Rows.size(), 5);  // left open after five rows
  const TDataPacket again = restart("S1", -1);
  EXPECT_EQ(again.Rows.size(), 15);
  EXPECT_EQ(FirstKey(again), QStringLiteral("D001"));
  for (const QVariantList& row : again.Rows) EXPECT_EQ(row[1], QVariant(QStringLiteral("S1")));
}

// An apply between two packets neither breaks the cursor nor repeats or
// skips rows.
TEST_P(TProviderTest, CursorContinuesAcrossAnApplyBatch) {
  auto docs = MakeDocs();
  // The first packet reads D001..D020 and leaves the cursor open.
  docs->GetRecords(20, poRestart);
  TDelta d;
  d.Fields = docs->FieldDefs();
  TDeltaRow r;
  // Positions not set below stay default-constructed variants. The old row names D030 by its key
  // and the FLAG value it holds; the new row sets only REMARK.
  QVariantList old(d.Fields.size()), now(d.Fields.size());
  old[0] = QStringLiteral("D030");
  old[docs->FieldIndex(QStringLiteral("FLAG"))] = 1;
  now[docs->FieldIndex(QStringLiteral("REMARK"))] = QStringLiteral("changed");
  r.OldValues = old;
  r.NewValues = now;
  d.Rows = {r};
  int errors = -1;
  // The returned list holds the rows that could not be applied. errors starts at -1, so checking 0
  // shows the count was written.
  EXPECT_TRUE(docs->ApplyUpdates(d, 0, errors).isEmpty());
  EXPECT_EQ(errors, 0);
  TDataPacket p = docs->GetRecords(20, 0);
  ASSERT_EQ(p.Rows.size(), 20);
  EXPECT_EQ(FirstKey(p), QStringLiteral("D021"));
  // 20 + 20 + 5 = 45: the apply made the cursor neither repeat nor skip a row.
  EXPECT_EQ(docs->GetRecords(-1, 0).Rows.size(), 5);
}

TEST_P(TProviderTest, BadDescriptionsAreRefusedWithTheirReason) {
  // Each case alters its own copy of DocsDef and gives the text its error message must contain.
  struct TBad { const char* Name; std::function<void(TProviderDef&)> Change; const char* MessagePart; };
  const TBad cases[] = {
      {"unknown column", [](TProviderDef& d) { d.Select.append(QStringLiteral("NOPE")); }, "has no column NOPE"},
      {"unknown table", [](TProviderDef& d) { d.Table = QStringLiteral("NOTABLE"); }, "does not exist"},
      {"key not selected", [](TProviderDef& d) { d.Select.removeFirst(); }, "key column"},
      {"selected twice", [](TProviderDef& d) { d.Select.append(QStringLiteral("T.QTY AS DOCNO")); }, "twice"},
      {"bad select item", [](TProviderDef& d) { d.Select.append(QStringLiteral("QTY +")); }, "neither a column"},
      {"computed update guard", [](TProviderDef& d) { d.UpdateWhere = QStringList{QStringLiteral("AMOUNT")}; }, "not a column"},
  };
  for (const TBad& c : cases) {
    SCOPED_TRACE(c.Name);
    TProviderDef def = DocsDef();
    c.Change(def);
    // The provider is built outside the try, so construction must accept the bad description; the
    // first FieldDefs call is what refuses it.
    TProvider p(QStringLiteral("pvdBad"), Db(), def);
    try {
      p.FieldDefs();
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.MessagePart))) << e.what();
    }
  }
  auto docs = MakeDocs();
  // A provider cannot be added as its own detail.
  EXPECT_THROW(docs->AddDetail(QStringLiteral("SELF"), docs, {QStringLiteral("DOCNO")}, {QStringLiteral("DOCNO")}),
               EDatabaseError);
}

// --- the protocol through the automation object ----------------------------------------------

TEST_P(TProviderTest, AppServerAnswersTheProtocolByName) {
  TProviderAppServer server(SharedDb());
  server.AddProvider(QStringLiteral("pvdDocs"), DocsDef());
  // Provider names are compared without case, so PVDDOCS clashes with pvdDocs.
  EXPECT_THROW(server.AddProvider(QStringLiteral("PVDDOCS"), DocsDef()), EDatabaseError);

  // Both the provider name and the member name are matched without case.
  QVariantList request{QStringLiteral("pvddocs"), QVariantList{QString(), QString()}};
  server.Invoke(QStringLiteral("as_datarequest"), request);
  // The arguments are the provider name, the row count and the options, in that order.
  QVariantList args{QStringLiteral("pvdDocs"), 20, int(poRestart)};
  TDataPacket p = PacketFromVariant(server.Invoke(QStringLiteral("AS_GetRecords"), args));
  EXPECT_EQ(p.Rows.size(), 20);
  EXPECT_FALSE(p.Fields.isEmpty());

  // Change FLAG of D001 through a batch, with the error count by reference.
  TDelta d;
  d.Fields = p.Fields;
  TDeltaRow r;
  // The old values are the full first row, D001. The new values are default-constructed except
  // FLAG, which is set to 2.
  r.OldValues = p.Rows[0];
  r.NewValues = QVariantList(d.Fields.size());
  r.NewValues[server.ProviderByName(QStringLiteral("pvdDocs")).FieldIndex(QStringLiteral("FLAG"))] = 2;
  d.Rows = {r};
  // The fourth argument, 99, is only a placeholder. ByRefArg(3) makes the server write the error
  // count back into apply[3].
  QVariantList apply{QStringLiteral("pvdDocs"), DeltaToVariant(d), 0, 99};
  const QVariant errors = server.Invoke(QStringLiteral("AS_ApplyUpdates"), apply, ByRefArg(3));
  EXPECT_TRUE(ReconcileErrorsFromVariant(errors).isEmpty());
  EXPECT_EQ(apply[3], QVariant(0));
  // The change is read back from the table itself, not through the provider.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT FLAG FROM DOCS WHERE DOCNO = 'D001'")).toInt(), 2);
}

TEST_P(TProviderTest, AppServerRefusesBadArgumentsWithoutChangingAnything) {
  TProviderAppServer server(SharedDb());
  server.AddProvider(QStringLiteral("pvdDocs"), DocsDef());
  struct TBadCall { const char* Member; QVariantList Args; const char* MessagePart; };
  // The batch is well formed but names a field NOPE, so only the provider's own field check can
  // refuse it.
  TDelta unknownField;  // a sound batch that names a field the provider lacks
  unknownField.Fields.append(TPacketFieldDef());
  unknownField.Fields[0].Name = QStringLiteral("NOPE");
  unknownField.Fields[0].DataType = ftString;
  TDeltaRow gone;
  gone.Kind = ukDelete;
  gone.OldValues = {1};
  unknownField.Rows = {gone};
  // The cases cover an unknown provider, a wrong argument count, a wrong argument type and bad
  // batches. Each gives a text its message must contain.
  const TBadCall calls[] = {
      {"AS_GetRecords", {QStringLiteral("pvdNone"), 20, 1}, "no provider named \"pvdNone\""},
      {"AS_GetRecords", {QStringLiteral("pvdDocs"), 20}, "expects 3 arguments"},
      {"AS_GetRecords", {QStringLiteral("pvdDocs"), QStringLiteral("many"), 1}, "must be an integer"},
      {"AS_GetRecords", {42, 20, 1}, "must be a text"},
      {"AS_DataRequest", {QStringLiteral("pvdDocs")}, "expects 2 arguments"},
      {"AS_ApplyUpdates", {QStringLiteral("pvdDocs"), QStringLiteral("not a batch"), 0, 0}, "Malformed change batch"},
      {"AS_ApplyUpdates", {QStringLiteral("pvdDocs"), DeltaToVariant(unknownField), 0, 0}, "not one of the provider"},
  };
  for (const TBadCall& c : calls) {
    SCOPED_TRACE(c.Member);
    QVariantList args = c.Args;
    try {
      server.Invoke(QString::fromLatin1(c.Member), args);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.MessagePart))) << e.what();
    }
  }
  // No refused call changed DOCS: it still holds the fixture's 45 rows.
  EXPECT_EQ(Count(QStringLiteral("DOCS")), 45);
}

// Every case runs once per backend; BackendName gives the readable suffix of each instance.
INSTANTIATE_TEST_SUITE_P(Backends, TProviderTest, ::testing::Values(bkSqlite, bkPostgres), TDbFixture::BackendName);
