// Applying change batches on both backends: a mixed batch, rows changed or
// deleted by another user, database errors, MaxErrors, nested details with
// their master, the row hook (refusing, judging the stored row, writing
// values of its own), and batches abandoned half-way.
#include "ProviderTestFixture.h"

#include "platform/variant/Variants.h"

#include <functional>

using namespace vantor;
using namespace vantor::test;

namespace {

using TValues = QList<QPair<QString, QVariant>>;

// The message expected whenever a modify or delete finds its row changed by someone else or no
// longer there.
const QString kChanged = QStringLiteral("Record not found or changed by another user");

// Places each named value at the index of the field with that name, so the list follows the
// packet's field order. Slots that are not named stay invalid QVariants, which the apply treats as
// unassigned (D002's PRICE stays 10.25). An unknown name records a test failure and its value is
// dropped.
QVariantList ByName(const QList<TPacketFieldDef>& fields, const TValues& values) {
  QVariantList out(fields.size());
  for (const auto& [name, value] : values) {
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const TPacketFieldDef& f) { return f.Name == name; });
    if (it == fields.end()) ADD_FAILURE() << "no field " << name.toStdString();
    else out[it - fields.begin()] = value;
  }
  return out;
}

TDeltaRow Insert(const QList<TPacketFieldDef>& fields, const TValues& values) {
  TDeltaRow r;
  r.Kind = ukInsert;
  r.NewValues = ByName(fields, values);
  return r;
}

// Kind is left at its default, and the tests expect rows built here to be reported as ukModify.
// OldValues is the whole fetched row, which the provider checks against what is stored.
TDeltaRow Modify(const QVariantList& fetched, const QList<TPacketFieldDef>& fields, const TValues& values) {
  TDeltaRow r;
  r.OldValues = fetched;
  r.NewValues = ByName(fields, values);
  return r;
}

// A delete carries only the fetched values and has no new values.
TDeltaRow Delete(const QVariantList& fetched) {
  TDeltaRow r;
  r.Kind = ukDelete;
  r.OldValues = fetched;
  return r;
}

class TProviderApplyTest : public TDbFixture {
protected:
  void SetUp() override {
    TDbFixture::SetUp();
    if (!IsSkipped()) CreateFixture();
  }

  // Rebuilds the three tables so every table-driven case starts from the same 45 documents.
  // Earlier cases may have inserted D100 or deleted D003. The line table is dropped before the
  // document table.
  void ResetFixture() {
    for (const char* table : {"DOCLINES", "DOCS", "SUPP"}) Run(QStringLiteral("DROP TABLE ") + QLatin1String(table));
    CreateFixture();
  }

  // Rows as the client fetched them, by their first field.
  QHash<QString, QVariantList> Fetch(TProvider& p) {
    QHash<QString, QVariantList> rows;
    // GetRecords(-1, poRestart) reads every row from the start. The key is the first field's text:
    // DOCNO for DOCS ("D002") and the code for SUPP ("S2").
    for (const QVariantList& r : p.GetRecords(-1, poRestart).Rows) rows.insert(r[0].toString(), r);
    return rows;
  }

  QVariant DocValue(const QString& docno, const QString& column) {
    return Scalar(QStringLiteral("SELECT %1 FROM DOCS WHERE DOCNO = ?").arg(column), {docno});
  }

  void SetFlagElsewhere(const QString& docno, int flag) {
    // Writes through a second connection, as another user would, so the row no longer matches what
    // this provider fetched.
    OpenSecond()->ExecChange(QStringLiteral("UPDATE DOCS SET FLAG = ? WHERE DOCNO = ?"), {flag, docno});
  }
};

// A provider whose rule refuses large quantities, and that can be told to
// fail as a lost connection would, half-way through a batch.
class TGuardedDocs : public TProvider {
public:
  using TProvider::TProvider;
  // A zero-based index of the row at which to throw. rows_ starts at 0 and only grows, so -1 never
  // matches.
  int LoseConnectionAtRow = -1;

protected:
  void BeforeUpdateRecord(TProviderChange& change) override {
    // The count is post-incremented and never reset, so it runs across every batch this object
    // applies. With LoseConnectionAtRow 2 the third row throws.
    if (rows_++ == LoseConnectionAtRow) throw ESocketConnectionError(QStringLiteral("connection lost"));
    // An EDatabaseError from the hook becomes that row's reconcile error, while the other rows of
    // the batch still apply.
    if (change.NewValue(QStringLiteral("QTY")).toDouble() > 1000)
      throw EDatabaseError(QStringLiteral("A quantity above 1000 needs approval"));
  }

private:
  int rows_ = 0;
};

// A provider that judges a change on the row as stored, refusing it as
// changed when the REMARK the client had is not the stored one, and writes
// a remark of its own into every row it lets through.
class TStampingDocs : public TProvider {
public:
  using TProvider::TProvider;
  // The stored row of the last modify or delete the hook judged, kept for the test to inspect.
  QVariantList LastStored;

protected:
  void BeforeUpdateRecord(TProviderChange& change) override {
    const int remark = FieldIndex(QStringLiteral("REMARK"));
    if (change.Kind != ukInsert) {
      LastStored = StoredRow(change);
      // An empty stored row means nothing is stored under the row's key.
      if (LastStored.isEmpty()) throw ERecordChanged(QStringLiteral("gone"));
      if (LastStored[remark] != change.OldValues[remark]) throw ERecordChanged(QStringLiteral("REMARK is not as fetched"));
    }
    // Deletes carry no new values, so only inserts and modifies get the stamp. The stamp replaces
    // whatever REMARK the client sent.
    if (change.Kind != ukDelete) change.NewValues[remark] = QStringLiteral("stamped");
  }
};

}  // namespace

// One insert, one modify and one delete in a single batch with MaxErrors 0, so any error would
// undo all three.
TEST_P(TProviderApplyTest, MixedBatchInsertsUpdatesAndDeletes) {
  auto docs = MakeDocs();
  auto fetched = Fetch(*docs);
  TDelta d;
  d.Fields = docs->FieldDefs();
  d.Rows = {Insert(d.Fields, {{"DOCNO", "D100"}, {"SUPP", "S1"}, {"DOCDATE", "20240301"}, {"QTY", 2.5},
                              {"CONFIRMED", true}, {"REMARK", QStringLiteral("新单")}, {"FLAG", 1}, {"AMOUNT", 999.0}}),
            Modify(fetched["D002"], d.Fields, {{"QTY", 7.5}, {"REMARK", Null()}, {"SUPPNAME", "ignored"}}),
            Delete(fetched["D003"])};
  // Starts at -1 so the test can see that ApplyUpdates sets it.
  int errorCount = -1;
  const QList<TReconcileError> errors = docs->ApplyUpdates(d, 0, errorCount);
  EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? "" : errors[0].Message.toStdString());
  EXPECT_EQ(errorCount, 0);

  EXPECT_DOUBLE_EQ(DocValue("D100", "QTY").toDouble(), 2.5);
  EXPECT_EQ(DocValue("D100", "REMARK").toString(), QStringLiteral("新单"));
  EXPECT_TRUE(DocValue("D100", "PRICE").isNull());  // not given: left to the table
  EXPECT_DOUBLE_EQ(DocValue("D002", "QTY").toDouble(), 7.5);
  EXPECT_TRUE(DocValue("D002", "REMARK").isNull());
  EXPECT_DOUBLE_EQ(DocValue("D002", "PRICE").toDouble(), 10.25);  // unassigned: untouched
  // A field the modify did not name keeps its stored value.
  EXPECT_EQ(DocValue("D002", "DOCDATE").toString(), QStringLiteral("20240102"));
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D003'"), 0);
  // 45 rows plus D100 minus D003 gives 45 again.
  EXPECT_EQ(Count("DOCS"), 45);
  // No transaction is left open after the apply, whether it committed or not.
  EXPECT_FALSE(Db().InTransaction());
}

// A row whose FLAG changed since it was fetched is refused; MaxErrors decides
// whether the rest of the batch stands.
TEST_P(TProviderApplyTest, ChangedRowsAndMaxErrors) {
  // RestKept says whether the good rows (insert D100, delete D003) stand. The batch stands when
  // the number of conflicts is within MaxErrors or MaxErrors is -1. Traced: 1 conflict over 0
  // allowed is undone, 1 within 1 is kept, 2 over 1 is undone, and -1 keeps all.
  struct TCase { const char* Name; int MaxErrors; int Conflicts; bool RestKept; };
  const TCase cases[] = {
      {"no error allowed", 0, 1, false},
      {"one allowed, one found", 1, 1, true},
      {"one allowed, two found", 1, 2, false},
      {"unlimited", -1, 2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Reset for each case, because a kept batch inserts D100 and deletes D003.
    ResetFixture();
    auto docs = MakeDocs();
    auto fetched = Fetch(*docs);
    TDelta d;
    d.Fields = docs->FieldDefs();
    d.Rows = {Insert(d.Fields, {{"DOCNO", "D100"}, {"DOCDATE", "20240301"}}),
              Modify(fetched["D002"], d.Fields, {{"REMARK", "mine"}}), Delete(fetched["D003"]),
              Modify(fetched["D004"], d.Fields, {{"REMARK", "mine too"}})};
    // The other user's change comes after the fetch, so the fetched row still holds the old FLAG.
    SetFlagElsewhere("D002", 5);
    if (c.Conflicts > 1) SetFlagElsewhere("D004", 6);

    int errorCount = -1;
    // Every conflict is returned even when the batch is undone, so the error count equals
    // Conflicts in each case.
    const QList<TReconcileError> errors = docs->ApplyUpdates(d, c.MaxErrors, errorCount);
    ASSERT_EQ(errors.size(), c.Conflicts);
    EXPECT_EQ(errorCount, c.Conflicts);
    const TReconcileError& e = errors[0];
    // RowIndex is the position in d.Rows. The D002 modify is row 1 and the D004 modify is row 3.
    EXPECT_EQ(e.RowIndex, 1);
    EXPECT_EQ(e.Kind, ukModify);
    EXPECT_EQ(e.Message, kChanged);
    EXPECT_EQ(e.ErrorCode, ReconcileRecordChanged);
    EXPECT_TRUE(e.Context.contains("DOCS") && e.Context.contains("D002")) << e.Context.toStdString();
    // CurValues is the row as now stored, with one entry per packet field. This includes SUPPNAME,
    // which the table itself does not hold (compare LastStored below).
    ASSERT_EQ(e.CurValues.size(), d.Fields.size());
    EXPECT_EQ(e.CurValues[docs->FieldIndex("DOCNO")], QVariant("D002"));
    EXPECT_EQ(e.CurValues[docs->FieldIndex("FLAG")], QVariant(5));
    EXPECT_EQ(e.CurValues[docs->FieldIndex("SUPPNAME")], QVariant("Second Supplier"));
    if (c.Conflicts > 1) {
      EXPECT_EQ(errors[1].RowIndex, 3);
    }

    EXPECT_EQ(Count("DOCS", "DOCNO = 'D100'"), c.RestKept ? 1 : 0);
    EXPECT_EQ(Count("DOCS", "DOCNO = 'D003'"), c.RestKept ? 0 : 1);
    EXPECT_EQ(DocValue("D002", "REMARK").toString(), QStringLiteral("remark 2"));  // never overwritten
    EXPECT_EQ(DocValue("D002", "FLAG").toInt(), 5);
    EXPECT_FALSE(Db().InTransaction());
  }
}

// Both a modify and a delete of rows removed elsewhere are refused with the lost-update message
// and no current values. D007 in the same batch still applies, since MaxErrors is -1.
TEST_P(TProviderApplyTest, RowsDeletedByAnotherUserComeBackWithoutCurrentValues) {
  auto docs = MakeDocs();
  auto fetched = Fetch(*docs);
  OpenSecond()->ExecChange(QStringLiteral("DELETE FROM DOCS WHERE DOCNO IN (?, ?)"), {"D005", "D006"});
  TDelta d;
  d.Fields = docs->FieldDefs();
  d.Rows = {Modify(fetched["D005"], d.Fields, {{"REMARK", "late"}}), Delete(fetched["D006"]),
            Modify(fetched["D007"], d.Fields, {{"REMARK", "fine"}})};
  int errorCount = 0;
  const QList<TReconcileError> errors = docs->ApplyUpdates(d, -1, errorCount);
  ASSERT_EQ(errors.size(), 2);
  // Errors come back in row order, so the second one is the delete of D006.
  EXPECT_EQ(errors[1].Kind, ukDelete);
  for (const TReconcileError& e : errors) {
    EXPECT_EQ(e.Message, kChanged);
    EXPECT_TRUE(e.CurValues.isEmpty());
  }
  EXPECT_EQ(DocValue("D007", "REMARK").toString(), QStringLiteral("fine"));
}

// The database's own refusals, and the provider's checks of what the client
// sent, come back as reconcile errors with the message and a context; the
// good row of the same batch is applied.
TEST_P(TProviderApplyTest, DatabaseErrorsBecomeReconcileErrors) {
  struct TCase {
    const char* Name;
    std::function<TDeltaRow(const QList<TPacketFieldDef>&, QHash<QString, QVariantList>&)> Row;
    QStringList MessageParts;  // any one of them, in lower case
    const char* ContextPart;
    // Whether a row exists under the failing key. It is true for the duplicate D001 and the
    // modified D006, and false for keys that were never stored.
    bool HasCurrentValues;
  };
  const TCase cases[] = {
      {"not null violated", [](auto& f, auto&) { return Insert(f, {{"DOCNO", "D101"}, {"DOCDATE", Null()}}); },
       {"null"}, "D101", false},
      {"duplicate key", [](auto& f, auto&) { return Insert(f, {{"DOCNO", "D001"}, {"DOCDATE", "20240301"}}); },
       {"unique", "duplicate"}, "D001", true},
      {"text too long", [](auto& f, auto&) { return Insert(f, {{"DOCNO", "D1234567890123"}, {"DOCDATE", "20240301"}}); },
       {"at most 12"}, "D1234567890123", false},
      {"text into an integer", [](auto& f, auto& rows) { return Modify(rows["D006"], f, {{"LINES", "many"}}); },
       {"lines"}, "D006", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetFixture();
    auto docs = MakeDocs();
    auto fetched = Fetch(*docs);
    TDelta d;
    d.Fields = docs->FieldDefs();
    // Each failing row is followed by a good insert, which must apply regardless.
    d.Rows = {c.Row(d.Fields, fetched), Insert(d.Fields, {{"DOCNO", "D102"}, {"DOCDATE", "20240302"}})};
    int errorCount = 0;
    const QList<TReconcileError> errors = docs->ApplyUpdates(d, -1, errorCount);
    ASSERT_EQ(errors.size(), 1);
    // The wording differs between backends, so matching any of the lower-case parts is enough.
    const QString message = errors[0].Message.toLower();
    EXPECT_TRUE(std::any_of(c.MessageParts.begin(), c.MessageParts.end(),
                            [&](const QString& part) { return message.contains(part); }))
        << errors[0].Message.toStdString();
    EXPECT_TRUE(errors[0].Context.contains("DOCS") && errors[0].Context.contains(c.ContextPart))
        << errors[0].Context.toStdString();
    EXPECT_EQ(!errors[0].CurValues.isEmpty(), c.HasCurrentValues);
    EXPECT_EQ(Count("DOCS", "DOCNO = 'D102'"), 1);
    // 45 rows plus D102. The failing row adds nothing.
    EXPECT_EQ(Count("DOCS"), 46);
  }
}

// MakeDocs(true) adds the DOCLINES dataset field, whose Children describe the line rows. Details
// pair that field's index with the detail rows.
TEST_P(TProviderApplyTest, NestedDetailsApplyWithTheirMaster) {
  auto docs = MakeDocs(true);
  auto fetched = Fetch(*docs);
  TDelta d;
  d.Fields = docs->FieldDefs();
  const int linesField = docs->FieldIndex("DOCLINES");
  const QList<TPacketFieldDef>& lineFields = d.Fields[linesField].Children;
  const QVariantList d001Lines = fetched["D001"][linesField].toList();
  const QVariantList d002Lines = fetched["D002"][linesField].toList();

  TDeltaRow newDoc = Insert(d.Fields, {{"DOCNO", "D200"}, {"DOCDATE", "20240401"}});
  // The new lines name no document: they belong to their master.
  newDoc.Details = {{linesField, {Insert(lineFields, {{"LINENO", 1}, {"ITEM", "AXLE"}}),
                                  Insert(lineFields, {{"LINENO", 2}, {"ITEM", "HUB"}, {"QTY", 4}})}}};
  // A master modify with no values of its own, present only to carry its line's change.
  TDeltaRow changedLine = Modify(fetched["D001"], d.Fields, {});
  changedLine.Details = {{linesField, {Modify(d001Lines[0].toList(), lineFields, {{"QTY", 99}})}}};
  TDeltaRow removedDoc = Delete(fetched["D002"]);
  // Deleting the document carries the delete of its fetched line.
  removedDoc.Details = {{linesField, {Delete(d002Lines[0].toList())}}};
  d.Rows = {newDoc, changedLine, removedDoc};

  int errorCount = -1;
  const QList<TReconcileError> errors = docs->ApplyUpdates(d, 0, errorCount);
  EXPECT_TRUE(errors.isEmpty()) << (errors.isEmpty() ? "" : errors[0].Message.toStdString());
  EXPECT_EQ(Count("DOCLINES", "DOCNO = 'D200'"), 2);
  EXPECT_EQ(Scalar("SELECT ITEM FROM DOCLINES WHERE DOCNO = 'D200' AND LINENO = 2").toString(), QStringLiteral("HUB"));
  EXPECT_DOUBLE_EQ(Scalar("SELECT QTY FROM DOCLINES WHERE DOCNO = 'D001' AND LINENO = 1").toDouble(), 99);
  // The other line of D001 keeps its stored quantity.
  EXPECT_DOUBLE_EQ(Scalar("SELECT QTY FROM DOCLINES WHERE DOCNO = 'D001' AND LINENO = 2").toDouble(), 20);
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D002'"), 0);
  EXPECT_EQ(Count("DOCLINES", "DOCNO = 'D002'"), 0);
  // What was applied reads back through the provider.
  const TDataPacket p = docs->GetRecords(-1, poRestart);
  // r[0] is DOCNO, the first field.
  const auto d200 = std::find_if(p.Rows.begin(), p.Rows.end(), [](const QVariantList& r) { return r[0] == "D200"; });
  ASSERT_NE(d200, p.Rows.end());
  EXPECT_EQ((*d200)[linesField].toList().size(), 2);
}

// A master and its details stand or fall together.
TEST_P(TProviderApplyTest, AFailingDetailTakesItsMasterWithIt) {
  auto docs = MakeDocs(true);
  auto fetched = Fetch(*docs);
  TDelta d;
  d.Fields = docs->FieldDefs();
  const int linesField = docs->FieldIndex("DOCLINES");
  const QList<TPacketFieldDef>& lineFields = d.Fields[linesField].Children;

  TDeltaRow newDoc = Insert(d.Fields, {{"DOCNO", "D201"}, {"DOCDATE", "20240401"}});
  // Both lines use LINENO 1 in the same document, so the second insert fails and takes D201 with
  // it.
  newDoc.Details = {{linesField, {Insert(lineFields, {{"LINENO", 1}, {"ITEM", "A"}}),
                                  Insert(lineFields, {{"LINENO", 1}, {"ITEM", "B"}})}}};
  // Someone changed the line of D002 meanwhile: the document is not deleted.
  OpenSecond()->ExecChange(QStringLiteral("UPDATE DOCLINES SET FLAG = 9 WHERE DOCNO = 'D002'"));
  // D002's line changed elsewhere, so deleting the line is refused, and the document and its line
  // both stay.
  TDeltaRow removedDoc = Delete(fetched["D002"]);
  removedDoc.Details = {{linesField, {Delete(fetched["D002"][linesField].toList()[0].toList())}}};
  // D202 comes after both failures and still applies, since MaxErrors is -1.
  d.Rows = {newDoc, removedDoc, Insert(d.Fields, {{"DOCNO", "D202"}, {"DOCDATE", "20240402"}})};

  int errorCount = 0;
  const QList<TReconcileError> errors = docs->ApplyUpdates(d, -1, errorCount);
  ASSERT_EQ(errors.size(), 2);
  EXPECT_EQ(errors[0].RowIndex, 0);
  EXPECT_TRUE(errors[0].Context.contains("DOCLINES")) << errors[0].Context.toStdString();
  EXPECT_TRUE(errors[0].CurValues.isEmpty());  // the detail failed, not the row
  EXPECT_EQ(errors[1].RowIndex, 1);
  EXPECT_EQ(errors[1].Message, kChanged);
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D201'"), 0);
  EXPECT_EQ(Count("DOCLINES", "DOCNO = 'D201'"), 0);
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D002'"), 1);
  EXPECT_EQ(Count("DOCLINES", "DOCNO = 'D002'"), 1);
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D202'"), 1);
}

// Without FLAG only the key guards an update; the guard set can be widened.
TEST_P(TProviderApplyTest, UpdateWhereFieldsGuardUpdates) {
  // With UpdateWhere unset, only SUPP's key guards the update. Listing NAME adds it to the guard,
  // so a rename elsewhere makes the update a conflict.
  struct TCase { const char* Name; std::optional<QStringList> UpdateWhere; bool Refused; };
  const TCase cases[] = {{"key only", std::nullopt, false}, {"key and name", QStringList{"NAME"}, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetFixture();
    TProviderDef def;
    def.Table = "SUPP";
    def.UpdateWhere = c.UpdateWhere;
    // A provider built directly on SUPP with just a table and the guard setting.
    TProvider supp("pvdSupp", Db(), def);
    auto fetched = Fetch(supp);
    OpenSecond()->ExecChange(QStringLiteral("UPDATE SUPP SET NAME = 'Renamed' WHERE CODE = 'S2'"));
    TDelta d;
    d.Fields = supp.FieldDefs();
    d.Rows = {Modify(fetched["S2"], d.Fields, {{"NAME", "Mine"}})};
    int errorCount = 0;
    EXPECT_EQ(supp.ApplyUpdates(d, 0, errorCount).size(), c.Refused ? 1 : 0);
    // When the update is refused, the other user's name stays. When it is not refused, this user's
    // name overwrites it.
    EXPECT_EQ(Scalar("SELECT NAME FROM SUPP WHERE CODE = 'S2'").toString(), c.Refused ? "Renamed" : "Mine");
  }
}

TEST_P(TProviderApplyTest, RowHookRefusesARowOrAbandonsTheBatch) {
  TGuardedDocs docs("pvdDocs", Db(), DocsDef());
  auto fetched = Fetch(docs);
  TDelta d;
  d.Fields = docs.FieldDefs();
  d.Rows = {Modify(fetched["D010"], d.Fields, {{"QTY", 5000}}), Modify(fetched["D011"], d.Fields, {{"QTY", 50}})};
  int errorCount = 0;
  // D010 is refused by the hook's rule and keeps its stored 15, while D011 in the same batch is
  // applied.
  QList<TReconcileError> errors = docs.ApplyUpdates(d, -1, errorCount);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].Message, QStringLiteral("A quantity above 1000 needs approval"));
  EXPECT_DOUBLE_EQ(DocValue("D011", "QTY").toDouble(), 50);
  EXPECT_DOUBLE_EQ(DocValue("D010", "QTY").toDouble(), 15);

  // The connection is lost at the third row: nothing of the batch is kept.
  TGuardedDocs lost("pvdDocs", Db(), DocsDef());
  // The hook sees rows 0, 1 and 2, so the modify of D013 throws after the insert and the delete
  // have run.
  lost.LoseConnectionAtRow = 2;
  d.Rows = {Insert(d.Fields, {{"DOCNO", "D300"}, {"DOCDATE", "20240501"}}), Delete(fetched["D012"]),
            Modify(fetched["D013"], d.Fields, {{"QTY", 1}})};
  // Unlike EDatabaseError, this exception is not turned into a reconcile error: it escapes
  // ApplyUpdates. The batch's insert and delete are undone.
  EXPECT_THROW(lost.ApplyUpdates(d, -1, errorCount), ESocketConnectionError);
  EXPECT_FALSE(Db().InTransaction());
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D300'"), 0);
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D012'"), 1);
  // The connection is usable again afterwards.
  d.Rows = {Delete(fetched["D012"])};
  // The first provider applies on the same connection. Its LoseConnectionAtRow is still -1, so it
  // never throws.
  EXPECT_TRUE(docs.ApplyUpdates(d, 0, errorCount).isEmpty());
  EXPECT_EQ(Count("DOCS", "DOCNO = 'D012'"), 0);
}

// The hook sees the stored row inside the batch, its own values are
// written, and its ERecordChanged reaches the client as a lost update.
TEST_P(TProviderApplyTest, RowHookJudgesTheStoredRowAndStampsValues) {
  TStampingDocs docs("pvdDocs", Db(), DocsDef());
  auto fetched = Fetch(docs);
  TDelta d;
  d.Fields = docs.FieldDefs();
  // The fetched REMARK is altered so that it no longer matches the stored one.
  QVariantList forged = fetched["D021"];
  forged[docs.FieldIndex("REMARK")] = QStringLiteral("not what is stored");
  QVariantList missing = fetched["D022"];
  // The key is moved to a document that does not exist, so the stored row comes back empty.
  missing[docs.FieldIndex("DOCNO")] = QStringLiteral("D999");
  const struct {
    const char* Name;
    TDeltaRow Row;
    const char* Refusal;  // nullptr: applied
  } cases[] = {
      {"insert", Insert(d.Fields, {{"DOCNO", "D200"}, {"DOCDATE", "20240301"}, {"REMARK", "mine"}}), nullptr},
      {"modify", Modify(fetched["D020"], d.Fields, {{"QTY", 7}}), nullptr},
      {"delete of a row that is not there", Delete(missing), "gone"},
      {"modify, remark forged", Modify(forged, d.Fields, {{"QTY", 7}}), "REMARK is not as fetched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    d.Rows = {c.Row};
    int errorCount = 0;
    const QList<TReconcileError> errors = docs.ApplyUpdates(d, 0, errorCount);
    // The row's key: new values for an insert, fetched values otherwise.
    const QVariant docno = (c.Row.Kind == ukInsert ? c.Row.NewValues : c.Row.OldValues)[docs.FieldIndex("DOCNO")];
    if (!c.Refusal) {
      EXPECT_TRUE(errors.isEmpty());
      // The stamp replaces the "mine" the insert sent, and the QTY 7 change to D020 applies.
      EXPECT_EQ(DocValue(docno.toString(), "REMARK").toString(), QStringLiteral("stamped"));
      continue;
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Message, QLatin1String(c.Refusal));
    // An ERecordChanged from the hook carries its own message but the same lost-update code as a
    // detected conflict.
    EXPECT_EQ(errors[0].ErrorCode, ReconcileRecordChanged);
  }
  EXPECT_DOUBLE_EQ(DocValue("D020", "QTY").toDouble(), 7);
  // The forged modify was refused, so D021 keeps its fetched remark.
  EXPECT_EQ(DocValue("D021", "REMARK").toString(), fetched["D021"][docs.FieldIndex("REMARK")].toString());
  // The stored row holds the table's columns only, as the table has them.
  ASSERT_EQ(docs.LastStored.size(), d.Fields.size());
  EXPECT_EQ(docs.LastStored[docs.FieldIndex("DOCNO")], QVariant("D021"));
  EXPECT_FALSE(docs.LastStored[docs.FieldIndex("SUPPNAME")].isValid());
}

// These structural faults raise EDatabaseError from ApplyUpdates instead of per-row errors.
TEST_P(TProviderApplyTest, MalformedBatchesAreRefusedBeforeAnythingIsWritten) {
  auto docs = MakeDocs(true);
  auto fetched = Fetch(*docs);
  const QList<TPacketFieldDef> fields = docs->FieldDefs();
  TPacketFieldDef unknown;
  unknown.Name = "NOPE";
  unknown.DataType = ftInteger;
  struct TCase { const char* Name; TDelta Delta; const char* MessagePart; };
  TDeltaRow shortRow = Delete(fetched["D001"]);
  shortRow.OldValues.removeLast();
  TDeltaRow badDetail = Delete(fetched["D001"]);
  // Field 0 is DOCNO, a plain field that cannot have detail rows.
  badDetail.Details = {{0, {}}};
  TDeltaRow noKey = Delete(fetched["D001"]);
  // A null key value cannot identify the row to delete.
  noKey.OldValues[0] = QVariant();
  const TCase cases[] = {
      {"unknown field", TDelta{{unknown}, {}}, "not one of the provider"},
      {"row too short", TDelta{fields, {Insert(fields, {{"DOCNO", "D400"}, {"DOCDATE", "20240101"}}), shortRow}}, "do not match"},
      {"detail on a plain field", TDelta{fields, {badDetail}}, "not a dataset field"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int errorCount = 0;
    try {
      docs->ApplyUpdates(c.Delta, -1, errorCount);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(c.MessagePart)) << e.what();
    }
  }
  // Still 45: even the valid insert of D400 ahead of the short row was not written.
  EXPECT_EQ(Count("DOCS"), 45);
  // A row without its key is that row's error, not a guess at which row was meant.
  int errorCount = 0;
  // The keyless row comes back as an ordinary reconcile error naming the key field, and nothing is
  // deleted.
  const QList<TReconcileError> errors = docs->ApplyUpdates(TDelta{fields, {noKey}}, -1, errorCount);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].Message.contains("key field DOCNO")) << errors[0].Message.toStdString();
  EXPECT_EQ(Count("DOCS"), 45);
}

INSTANTIATE_TEST_SUITE_P(Backends, TProviderApplyTest, ::testing::Values(bkSqlite, bkPostgres),
                         TDbFixture::BackendName);
