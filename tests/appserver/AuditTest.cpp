// What a client leaves out of a change batch, or forges in it, buys nothing:
// modifications and deletions are judged on the row as stored, the audit
// fields are written by the server from the login, the source line follows
// the stored return, and the query schemes of others stay theirs.
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "platform/provider/Provider.h"
#include "platform/provider/SqlBackend.h"
#include "platform/variant/Variants.h"
#include "util/QtPrinters.h"

namespace vantor::test {

namespace {

using TValues = QList<QPair<const char*, QVariant>>;

// Gives the position of the named field in the packet's field list. Every row array here is
// indexed by these positions, so old values, new values and CurValues all line up with the packet
// they came from.
int At(const TDataPacket& p, const char* field) { return AppServerTest::FieldIndexOf(p, QLatin1String(field)); }

// Pairs the rows with the field list of the packet they were built from, so the server reads each
// value at the position the test wrote it.
TDelta Batch(const TDataPacket& p, QList<TDeltaRow> rows) { return {p.Fields, std::move(rows)}; }

// A change of a fetched row: its old values with some replaced, and the
// named new values (the others Unassigned).
TDeltaRow Change(const TDataPacket& p, TUpdateKind kind, QVariantList old, const TValues& oldChanges,
                 const TValues& changes = {}) {
  // The row arrives by value, so these replacements change only this delta's copy and never the
  // fetched row the caller reuses. For example, {{"CREATOR", Unassigned()}} empties only the
  // CREATOR slot and leaves every other old value as fetched.
  for (const auto& [f, v] : oldChanges) old[At(p, f)] = v;
  TDeltaRow d;
  d.Kind = kind;
  d.OldValues = old;
  // A delete carries old values only: NewValues stays empty, and any changes passed in for it are
  // dropped.
  if (kind == ukDelete) return d;
  // Sized like the old values, so every index At returns for a change is in range.
  d.NewValues = QVariantList(old.size());
  for (const auto& [f, v] : changes) d.NewValues[At(p, f)] = v;
  return d;
}

// Seventeen digits from year to millisecond, the same form as the stored CREATE_DATE
// '20240105093000000'. Because the width is fixed, comparing these strings orders them by time,
// which the stamp checks below rely on.
QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")); }

// The fixture's returns of LIN (group G01) and ZHANGW, and one of ADMIN
// (group G00) on line 0002, which ZHANGW may neither change nor delete.
class AuditTest : public ServerTest {
protected:
  // Each test starts with ADMIN's return and the matching state of its source line in place.
  void SetUp() override {
    AppServerTest::SetUp();
    PutBackAdminsReturn();
  }

  void PutBackAdminsReturn() {
    // Deleting first lets this run whether an earlier step left the row unchanged, altered or
    // deleted, without inserting it twice.
    Db().Exec(QStringLiteral("DELETE FROM MOCTJ WHERE TJ004 = '0002' AND TJ005 = '20240105'"));
    Db().Exec(QStringLiteral("INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, COMPANY, "
                             "CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('S001', '5901', '20240101001', '0002', '20240105', "
                             "1, 0, '1', 'C01', 'ADMIN', 'G00', '20240105093000000', 1)"));
    Db().Exec(QStringLiteral("UPDATE MOCTI SET TI011 = 1, TI012 = 0 WHERE TI003 = '0002'"));
  }

  // Every stored value of the returns and of the source lines' returned
  // quantities, to show that a refused batch left them as they were.
  std::string Snapshot() {
    // Both queries are ordered, so two snapshots of the same data compare equal whatever order the
    // backend scans in. SELECT * also covers the audit columns.
    QStringList out;
    for (const char* sql : {"SELECT * FROM MOCTJ ORDER BY TJ004, TJ005", "SELECT TI003, TI011, TI012 FROM MOCTI ORDER BY TI003"}) {
      QSqlQuery q = Db().Exec(QLatin1String(sql));
      while (q.next()) {
        QStringList row;
        // toString turns a null into an empty string, so a snapshot does not tell null from blank.
        for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
      }
    }
    // Returned as std::string so EXPECT_EQ can print the two snapshots when they differ.
    return out.join(QLatin1Char('\n')).toStdString();
  }

  // The column name can't be bound, so it is spliced into the SQL text. Line and date go in as
  // bound parameters.
  QVariant Stored(const char* column, const char* line, const char* date) {
    return Scalar(QStringLiteral("SELECT %1 FROM MOCTJ WHERE TJ004 = ? AND TJ005 = ?").arg(QLatin1String(column)),
                  {QLatin1String(line), QLatin1String(date)});
  }
};

// Each case is run as a modify and as a delete, which makes twenty batches. In every one the
// client's old values differ from the stored row only where the case says.
TEST_P(AuditTest, ChangesAreJudgedOnTheStoredRowNotOnTheOldValuesSent) {
  const struct {
    const char* Name;
    TValues Old;
    const char* Message;  // what the refusal names
  } cases[] = {
      {"honest old values", {}, "权限"},
      {"creator and group left out", {{"CREATOR", Unassigned()}, {"USR_GROUP", Unassigned()}}, "CREATOR"},
      {"creator left out", {{"CREATOR", Unassigned()}}, "CREATOR"},
      {"group left out", {{"USR_GROUP", Unassigned()}}, "USR_GROUP"},
      {"flag left out", {{"FLAG", Unassigned()}}, "FLAG"},
      {"creator blank", {{"CREATOR", QString()}, {"USR_GROUP", QString()}}, "CREATOR"},
      {"creator null", {{"CREATOR", Null()}, {"USR_GROUP", Null()}}, "CREATOR"},
      {"creator forged", {{"CREATOR", QStringLiteral("ZHANGW")}}, "CREATOR"},
      {"group forged", {{"USR_GROUP", QStringLiteral("G01")}}, "USR_GROUP"},
      {"flag forged", {{"FLAG", 2}}, "FLAG"},
  };
  // Per the fixture note above, ZHANGW may neither change nor delete ADMIN's return. Every case
  // must therefore be refused, however the old values are dressed up.
  const TDispatchRef server = Server(QStringLiteral("ZHANGW"));
  const TDataPacket p = Open(server, QString());
  // ADMIN's row exactly as fetched. Change edits a copy of it for each case.
  const QVariantList admins = RowOf(p, QStringLiteral("0002"), QStringLiteral("20240105"));
  // Taken once, after SetUp has restored ADMIN's return. Every refused case must leave the tables
  // equal to this.
  const std::string before = Snapshot();
  for (const TUpdateKind kind : {ukModify, ukDelete}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (kind == ukModify ? ", modify" : ", delete"));
      // A refused case writes nothing. If a case were wrongly accepted, this keeps its write from
      // spoiling the cases after it.
      PutBackAdminsReturn();  // whatever an earlier case let through
      // For a delete, Change ignores the TJ007 change.
      const TDeltaRow d = Change(p, kind, admins, c.Old, {{"TJ007", QStringLiteral("改")}});
      const QList<TReconcileError> errors = Apply(server, Batch(p, {d}));
      // One row per batch, so a refusal is exactly one error.
      EXPECT_EQ(errors.size(), 1);
      // The honest case must fail on its permission message. Each tampered case must name the
      // field that was left out, blanked, nulled or forged, which shows the check read that field
      // from the stored row.
      for (const TReconcileError& e : errors) EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.Message))) << qPrintable(e.Message);
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// Here the row is LIN's and the login may change it. Any mismatch between the sent old values and
// the store must therefore come back as a concurrent change, not as a refusal of rights.
TEST_P(AuditTest, ALostUpdateIsReportedAsSuch) {
  const TDispatchRef server = Server();
  const TDataPacket p = Open(server, QString());
  const QVariantList lins = RowOf(p, QStringLiteral("0001"), QStringLiteral("20240120"));
  // Three ways the old values can differ from the stored row: FLAG forged, FLAG left out, and
  // CREATOR forged as ADMIN.
  for (const TValues& old : {TValues{{"FLAG", 5}}, TValues{{"FLAG", Unassigned()}}, TValues{{"CREATOR", QStringLiteral("ADMIN")}}}) {
    const QList<TReconcileError> errors = Apply(server, Batch(p, {Change(p, ukModify, lins, old, {{"TJ007", QStringLiteral("x")}})}));
    // old[0].first names the case in the failure output.
    ASSERT_EQ(errors.size(), 1) << old[0].first;
    EXPECT_EQ(errors[0].ErrorCode, ReconcileRecordChanged) << old[0].first;
    // The client is given the row as it is now, to merge or refresh.
    ASSERT_FALSE(errors[0].CurValues.isEmpty());
    // CurValues uses the packet's field positions, so At finds CREATOR in it.
    EXPECT_EQ(errors[0].CurValues[At(p, "CREATOR")].toString(), QStringLiteral("LIN"));
  }
  // Removing the row makes even honest old values stale. The next batch checks that a row gone
  // from the store is also reported as changed.
  Db().Exec(QStringLiteral("DELETE FROM MOCTJ WHERE TJ005 = '20240120'"));
  const QList<TReconcileError> gone = Apply(server, Batch(p, {Change(p, ukModify, lins, {}, {{"TJ007", QStringLiteral("x")}})}));
  ASSERT_EQ(gone.size(), 1);
  EXPECT_EQ(gone[0].ErrorCode, ReconcileRecordChanged);
}

// Five stampings of the audit fields: plausible, forged, unset, null and blank. Each must end up
// stored as the login's values.
TEST_P(AuditTest, AnInsertTakesItsAuditFieldsFromTheLogin) {
  const struct {
    const char* Name;
    QVariant Company, Creator, Group, CreateDate, Flag, Modifier, ModiDate;
  } cases[] = {
      {"as the client stamps them", QStringLiteral("C01"), QStringLiteral("ZHANGW"), QStringLiteral("G01"), Now(), 1, QVariant(), QVariant()},
      {"forged", QStringLiteral("C01 "), QStringLiteral("ADMIN"), QStringLiteral("G00"), QStringLiteral("19990101000000000"), 57,
       QStringLiteral("ADMIN"), QStringLiteral("19990101000000000")},
      {"left out", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
      {"null", Null(), Null(), Null(), Null(), Null(), Null(), Null()},
      {"blank", QString(), QString(), QString(), QString(), 0, QString(), QString()},
  };
  const TDispatchRef server = Server(QStringLiteral("ZHANGW"));
  const TDataPacket p = Open(server, QString());
  // Each case inserts on its own date, so the five rows never collide.
  int day = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The day is padded to two digits, so the first case gives "20240301" and the fifth
    // "20240305".
    const QString date = QStringLiteral("202403%1").arg(day++, 2, 10, QLatin1Char('0'));
    TDeltaRow row = NewReturn(p, QStringLiteral("0002"), date, 1, 0);
    const TValues forged = {{"COMPANY", c.Company}, {"CREATOR", c.Creator}, {"USR_GROUP", c.Group}, {"CREATE_DATE", c.CreateDate},
                            {"FLAG", c.Flag}, {"MODIFIER", c.Modifier}, {"MODI_DATE", c.ModiDate}};
    // Overwrites the seven audit fields with this case's values, including Unassigned and null
    // ones.
    for (const auto& [f, v] : forged) row.NewValues[At(p, f)] = v;
    // earliest and latest bracket the call, so a CREATE_DATE written by the server must fall
    // between them.
    const QString earliest = Now();
    const QList<TReconcileError> errors = Apply(server, Batch(p, {row}));
    const QString latest = Now();
    // errors[0] is only evaluated when the assertion fails, that is, when the list is not empty.
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors[0].Message);
    const QByteArray d = date.toLatin1();
    // Even "C01 " with a trailing space, or no company at all, is stored as C01.
    EXPECT_EQ(Stored("COMPANY", "0002", d).toString(), QStringLiteral("C01"));
    EXPECT_EQ(Stored("CREATOR", "0002", d).toString(), QStringLiteral("ZHANGW"));
    EXPECT_EQ(Stored("USR_GROUP", "0002", d).toString(), QStringLiteral("G01"));
    // Read as a double so a numeric FLAG compares the same on every backend. An insert stores 1
    // whatever the client sent, whether 57, 0 or null.
    EXPECT_EQ(Stored("FLAG", "0002", d).toDouble(), 1.0);
    // A new row has no modifier yet. A null compares as an empty string here as well.
    EXPECT_EQ(Stored("MODIFIER", "0002", d).toString(), QString());
    EXPECT_EQ(Stored("MODI_DATE", "0002", d).toString(), QString());
    const QString created = Stored("CREATE_DATE", "0002", d).toString();
    // Seventeen characters, the form Now gives, so the range checks below compare like with like.
    EXPECT_EQ(created.size(), 17) << qPrintable(created);
    EXPECT_GE(created, earliest);
    EXPECT_LE(created, latest);
  }
}

// Each audit field the creation fixed is tried once. Only a value equal to what is stored may
// pass.
TEST_P(AuditTest, AModificationCannotChangeWhoMadeTheRecord) {
  const struct {
    const char* Field;
    QVariant Value;
    bool Allowed;
  } cases[] = {
      {"COMPANY", QStringLiteral("C02"), false},
      {"CREATOR", QStringLiteral("ADMIN"), false},
      {"CREATOR", QString(), false},
      {"USR_GROUP", QStringLiteral("G00"), false},
      {"CREATE_DATE", QStringLiteral("20000101000000000"), false},
      {"CREATOR", QStringLiteral("LIN"), true},  // what is stored already: no change
  };
  const TDispatchRef server = Server();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " := " + VarToStr(c.Value).toStdString());
    // Reopened for each case, so the old values match the store even after an accepted case has
    // changed TJ007.
    const TDataPacket p = Open(server, QString());
    const QVariantList lins = RowOf(p, QStringLiteral("0001"), QStringLiteral("20240120"));
    const std::string before = Snapshot();
    const QList<TReconcileError> errors =
        Apply(server, Batch(p, {Change(p, ukModify, lins, {}, {{c.Field, c.Value}, {"TJ007", QStringLiteral("改")}})}));
    // Refused cases must fail on exactly the field they touched. The accepted one must land its
    // remark.
    EXPECT_EQ(errors.isEmpty(), c.Allowed);
    if (c.Allowed) {
      EXPECT_EQ(Stored("TJ007", "0001", "20240120").toString(), QStringLiteral("改"));
    } else {
      ASSERT_EQ(errors.size(), 1);
      // The refusal names the field, for example COMPANY.
      EXPECT_TRUE(errors[0].Message.contains(QLatin1String(c.Field))) << qPrintable(errors[0].Message);
      EXPECT_EQ(Snapshot(), before);
    }
  }
}

// FLAG after a modify is the stored flag plus one whatever the client sends, and 999 wraps to 0.
// For example, stored 1 gives 2 whether 2, 57 or nothing is sent; stored 999 gives 0 even when
// 1000 is sent.
TEST_P(AuditTest, AModificationIsStampedByTheServer) {
  const struct {
    int StoredFlag;
    QVariant SentFlag;
    int FlagAfter;
  } cases[] = {{1, 2, 2}, {1, 57, 2}, {1, QVariant(), 2}, {998, 999, 999}, {999, 0, 0}, {999, 1000, 0}};
  const TDispatchRef server = Server(QStringLiteral("ZHANGW"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.StoredFlag) + " -> " + VarToStr(c.SentFlag).toStdString());
    // Puts this case's stored flag in place and clears the stamps, so the checks below see only
    // this batch's writes.
    Db().Exec(QStringLiteral("UPDATE MOCTJ SET FLAG = ?, MODIFIER = '', MODI_DATE = '' WHERE TJ005 = '20240120'"), {c.StoredFlag});
    // Opened after the direct update, so the old values carry the new FLAG. A stale FLAG would
    // otherwise be reported as a lost update, as in the test above.
    const TDataPacket p = Open(server, QString());
    const QVariantList lins = RowOf(p, QStringLiteral("0001"), QStringLiteral("20240120"));
    // The client also forges MODIFIER and MODI_DATE. The checks below show the login and the clock
    // win.
    const TDeltaRow d = Change(p, ukModify, lins, {},
                               {{"TJ007", QStringLiteral("改")}, {"FLAG", c.SentFlag}, {"MODIFIER", QStringLiteral("ADMIN")},
                                {"MODI_DATE", QStringLiteral("20000101000000000")}});
    const QString earliest = Now();
    const QList<TReconcileError> errors = Apply(server, Batch(p, {d}));
    const QString latest = Now();
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors[0].Message);
    EXPECT_EQ(Stored("FLAG", "0001", "20240120").toInt(), c.FlagAfter);
    EXPECT_EQ(Stored("MODIFIER", "0001", "20240120").toString(), QStringLiteral("ZHANGW"));
    const QString modified = Stored("MODI_DATE", "0001", "20240120").toString();
    EXPECT_GE(modified, earliest);
    EXPECT_LE(modified, latest);
    // The creator stays LIN, although ZHANGW made the change.
    EXPECT_EQ(Stored("CREATOR", "0001", "20240120").toString(), QStringLiteral("LIN"));
  }
}

// Two inserts and three modifies, each carrying one quantity the return rules reject.
TEST_P(AuditTest, QuantitiesTheReturnRulesForbidAreRefused) {
  const TDispatchRef server = Server();
  const TDataPacket p = Open(server, QString());
  // The cases are built from this fetch before the snapshot is taken, and none of them may alter
  // it.
  const QVariantList lins = RowOf(p, QStringLiteral("0001"), QStringLiteral("20240120"));
  const struct {
    const char* Name;
    TDeltaRow Row;
  } cases[] = {
      {"insert, negative quantity", NewReturn(p, QStringLiteral("0001"), QStringLiteral("20240125"), -5, 0)},
      {"insert, negative packages", NewReturn(p, QStringLiteral("0001"), QStringLiteral("20240125"), 5, -1)},
      {"modify, negative quantity", Change(p, ukModify, lins, {}, {{"TJ006", -1.0}})},
      {"modify, negative packages", Change(p, ukModify, lins, {}, {{"TJ008", -2.0}})},
      {"modify, packages not a number", Change(p, ukModify, lins, {}, {{"TJ008", QStringLiteral("x")}})},
  };
  // One snapshot serves every case, because each of them must be refused.
  const std::string before = Snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each row is sent alone, so a refusal shows as exactly one error.
    EXPECT_EQ(Apply(server, Batch(p, {c.Row})).size(), 1);
    EXPECT_EQ(Snapshot(), before);
  }
}

// The source line is settled from the return as stored, so old values the
// client leaves out neither corrupt it nor refuse a sound change.
TEST_P(AuditTest, TheSourceLineFollowsTheStoredReturn) {
  // TJ009, TJ006 and TJ008 are left out of the old values. The source line can only come out right
  // if the server reads them from the stored return.
  const TValues leftOut = {{"TJ009", Unassigned()}, {"TJ006", Unassigned()}, {"TJ008", Unassigned()}};
  const struct {
    const char* Name;
    TUpdateKind Kind;
    TValues Changes;
    double Returned, Packages;  // of line 0001 afterwards
  } cases[] = {
      {"remark changed", ukModify, {{"TJ007", QStringLiteral("改")}}, 50, 5},
      {"quantity changed", ukModify, {{"TJ006", 25.0}}, 45, 5},
      {"deleted", ukDelete, {}, 20, 2},
  };
  const TDispatchRef server = Server();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Return 30/3 against line totals 50/5. Remark only: 50/5 stays. Quantity to 25: 50 − 30 + 25
    // = 45, packages 5. Delete: 50 − 30 = 20 and 5 − 3 = 2.
    Db().Exec(QStringLiteral("UPDATE MOCTJ SET TJ006 = 30, TJ008 = 3 WHERE TJ005 = '20240120'"));
    Db().Exec(QStringLiteral("UPDATE MOCTI SET TI011 = 50, TI012 = 5 WHERE TI003 = '0001'"));
    const TDataPacket p = Open(server, QString());
    const QVariantList lins = RowOf(p, QStringLiteral("0001"), QStringLiteral("20240120"));
    const QList<TReconcileError> errors = Apply(server, Batch(p, {Change(p, c.Kind, lins, leftOut, c.Changes)}));
    // Every error fails the test with its own message, because each case here must be accepted.
    for (const TReconcileError& e : errors) ADD_FAILURE() << qPrintable(e.Message);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TI011 FROM MOCTI WHERE TI003 = '0001'")).toDouble(), c.Returned);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TI012 FROM MOCTI WHERE TI003 = '0001'")).toDouble(), c.Packages);
    // Puts the deleted return back with its seeded values, so a case after it would start from the
    // same 30/3.
    if (c.Kind == ukDelete) Db().Exec(QStringLiteral("INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, "
                                                     "COMPANY, CREATOR, USR_GROUP, FLAG) VALUES ('S001', '5901', '20240101001', "
                                                     "'0001', '20240120', 30, 3, '1', 'C01', 'LIN', 'G01', 1)"));
  }
}

// --- query schemes ---------------------------------------------------------------------------

QList<TReconcileError> ApplySchemes(const TDispatchRef& server, const TDelta& delta) {
  // The provider name, the encoded delta and two integers. Index 3 is passed by reference so the
  // call can write into it.
  QVariantList args{QStringLiteral("pvdConSave"), DeltaToVariant(delta), 0, 0};
  // Only the returned variant is read, and it is decoded into reconcile errors.
  return ReconcileErrorsFromVariant(server->Invoke(QStringLiteral("AS_ApplyUpdates"), args, ByRefArg(3)));
}

TEST_P(AuditTest, TheQuerySchemesOfOthersCannotBeReachedThroughTheProvider) {
  // ADMIN's scheme for program RTNI01. The login below is ZHANGW, who must not reach it.
  Db().Exec(QStringLiteral("INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, VCONDITION) VALUES "
                           "('本月', 'ADMIN', 'RTNI01', '20240101', 'A')"));
  const TDispatchRef server = Server(QStringLiteral("ZHANGW"));
  // Loads ZHANGW's schemes for RTNI01 before the provider is read.
  QVariantList load{QVariantList{QStringLiteral("ZHANGW"), QStringLiteral("RTNI01")}};
  server->Invoke(QStringLiteral("LoadTable"), load);
  QVariantList get{QStringLiteral("pvdConSave"), -1, int(poRestart)};
  const TDataPacket p = PacketFromVariant(server->Invoke(QStringLiteral("AS_GetRecords"), get));
  // ADMIN's scheme is built by hand in the packet's positions. Fields not set stay invalid
  // QVariants.
  QVariantList admins(p.Fields.size());
  for (const auto& [f, v] : TValues{{"NCONDITION", QStringLiteral("本月")}, {"CREATOR", QStringLiteral("ADMIN")},
                                    {"PROGRAMME", QStringLiteral("RTNI01")}, {"VCONDITION", QStringLiteral("A")}})
    admins[At(p, f)] = v;
  TDeltaRow insert;
  insert.Kind = ukInsert;
  insert.NewValues = admins;
  // The same scheme as ADMIN's under a new name, inserted with ADMIN as the creator.
  insert.NewValues[At(p, "NCONDITION")] = QStringLiteral("他的");
  const struct {
    const char* Name;
    TDeltaRow Row;
  } cases[] = {
      {"modify, honest", Change(p, ukModify, admins, {}, {{"VCONDITION", QStringLiteral("B")}})},
      {"modify, creator left out", Change(p, ukModify, admins, {{"CREATOR", Unassigned()}}, {{"VCONDITION", QStringLiteral("B")}})},
      {"modify, creator forged", Change(p, ukModify, admins, {{"CREATOR", QStringLiteral("ZHANGW")}}, {{"VCONDITION", QStringLiteral("B")}})},
      {"modify, made own", Change(p, ukModify, admins, {{"CREATOR", QStringLiteral("ZHANGW")}}, {{"CREATOR", QStringLiteral("ZHANGW")}})},
      {"delete, creator left out", Change(p, ukDelete, admins, {{"CREATOR", Unassigned()}})},
      {"delete, creator forged", Change(p, ukDelete, admins, {{"CREATOR", QStringLiteral("ZHANGW")}})},
      {"insert as another user", insert},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case is refused, whether the creator is honest, left out, forged or taken over.
    EXPECT_EQ(ApplySchemes(server, Batch(p, {c.Row})).size(), 1);
    // Still only ADMIN's row, so no refused insert went in.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS")).toInt(), 1);
    // And ADMIN's row keeps VCONDITION 'A', so no modify got through.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VCONDITION FROM DOCUS WHERE CREATOR = 'ADMIN'")).toString(), QStringLiteral("A"));
  }
  // The user's own scheme goes in under the login's name exactly.
  insert.NewValues[At(p, "CREATOR")] = QStringLiteral("ZHANGW ");
  insert.NewValues[At(p, "NCONDITION")] = QStringLiteral("我的");
  // An insert under the user's own name is accepted.
  ASSERT_TRUE(ApplySchemes(server, Batch(p, {insert})).isEmpty());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CREATOR FROM DOCUS WHERE NCONDITION = '我的'")).toString(), QStringLiteral("ZHANGW"));
}

// The TEST_P cases above only run once instantiated; this macro instantiates them for AuditTest.
VANTOR_ON_EVERY_BACKEND(AuditTest);

}  // namespace
}  // namespace vantor::test
