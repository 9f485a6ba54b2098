// Base-data limits kept by the server: the rows of a user limited to some
// suppliers are all the providers send (whatever the client asks, and also
// when it asks without a data request), all GetRecCount counts and all
// GetBaseLimitedRecs permits; a change that touches a row outside the limits,
// or would bring one in, comes back as a reconcile error with the server's
// coded message and writes nothing. Checks and lookups of suppliers marked
// BaseLimited "Y" keep to the same ranges.
//
// The rules of these cases, for the fixture's company C01 (the seed maps
// MOCTJ.TJ001 to the suppliers): group G01 (ZHANGW, LIN) sees S001 only;
// LIN's own range S002..S003 replaces her group's; G02 (WANGF) and ADMIN
// are not limited. A third return, of the arrival line, is LIN's for S002.
#include <QSet>
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/PickWinS.h"
#include "platform/os/Exceptions.h"
#include "platform/provider/SqlBackend.h"
#include "platform/remote/SessionLogin.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

// Seeds base-data ranges and a third return on top of the common fixture. Each test then compares
// what each user is sent, counted or allowed.
class BaseLimitsTest : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Seeding is skipped when the base setup skipped the test or failed fatally.
    if (IsSkipped() || HasFatalFailure()) return;
    // Each row is company, group or user, table, and a supplier range from BL004 to BL005. The G02
    // range belongs to company OTHER, so it does not limit WANGF in C01.
    Db().Exec(QStringLiteral(
        "INSERT INTO ADMBL (BL001, BL002, BL003, BL004, BL005) VALUES "
        "('C01', 'G01', 'PURMA', 'S001', 'S001'), ('C01', 'LIN', 'PURMA', 'S002', 'S003'), "
        "('OTHER', 'G02', 'PURMA', 'S003', 'S003')"));
    Db().Exec(QStringLiteral(
        "INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, COMPANY, "
        "CREATOR, USR_GROUP, FLAG) VALUES ('S002', '5801', '20240201001', '0001', '20240205', 5, "
        "0, '2', 'C01', 'LIN', 'G01', 1)"));
  }

  // The suppliers of the rows a packet holds, one per row.
  static QStringList Suppliers(const TDataPacket& p) {
    QStringList out;
    // Field gives the TJ001 position within this packet.
    for (const QVariantList& r : p.Rows) out.append(VarToStr(r[Field(p, QStringLiteral("TJ001"))]));
    // Sorted so comparisons don't depend on row order. Duplicates are kept, so two S001 rows count
    // twice.
    out.sort();
    return out;
  }

  // The client's key of a row: the key fields padded to their sizes, joined by "-".
  static QString KeyOf(const TDataPacket& p, const QVariantList& row) {
    QStringList parts;
    for (const char* f : {"TJ002", "TJ003", "TJ004", "TJ005"}) {
      const int i = Field(p, QLatin1String(f));
      // leftJustified pads to the field size with spaces but does not cut longer values. Keys take
      // the form "5901    -20240101001-0001-20240110", with padding up to each size.
      parts.append(VarToStr(row[i]).leftJustified(p.Fields[i].Size, QLatin1Char(' ')));
    }
    return parts.join(QLatin1Char('-'));
  }

  QString OutsideMessage(const QString& code) {
    // Message 900013 of module 'S' is read from ADMMG, and each "%s %s" in it is replaced by a
    // fixed prefix plus the code. The result must equal the refusal text exactly.
    return VarToStr(Scalar(QStringLiteral("SELECT MG003 FROM ADMMG WHERE MG001 = 'S' AND MG002 = '900013'")))
        .replace(QStringLiteral("%s %s"), QStringLiteral("供应商 ") + code);
  }
};

// The arguments are taken by value, so anything written back into them is lost. Only the return
// value is used.
QVariant Call(const TDispatchRef& o, const char* member, QVariantList args = {}) {
  return o->Invoke(QLatin1String(member), args);
}

// Unlike Change in AuditTest, a delete also gets a NewValues list, all invalid QVariants except
// the named fields.
TDeltaRow Change(const TDataPacket& p, const QVariantList& row, TUpdateKind kind,
                 const QList<QPair<const char*, QVariant>>& values = {}) {
  TDeltaRow d;
  d.Kind = kind;
  d.OldValues = row;
  for (int i = 0; i < row.size(); ++i) d.NewValues.append(QVariant());
  for (const auto& [f, v] : values) d.NewValues[AppServerTest::FieldIndexOf(p, QLatin1String(f))] = v;
  return d;
}

}  // namespace

// ZHANGW, limited to S001, sees the two S001 returns. LIN's own S002..S003 replaces her group's
// range, so she sees only S002. ADMIN and WANGF see all three.
TEST_P(BaseLimitsTest, ProvidersSendAndCountOnlyTheRowsTheUserMaySee) {
  const struct {
    const char* User;
    QStringList Suppliers;
    const char* BaseLimited;
  } cases[] = {
      {"ADMIN", {"S001", "S001", "S002"}, "N"},
      {"WANGF", {"S001", "S001", "S002"}, "N"},
      {"ZHANGW", {"S001", "S001"}, "Y"},
      {"LIN", {"S002"}, "Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.User);
    const TDispatchRef server = Server(QLatin1String(c.User));
    // SvrData answers name=value lines separated by CRLF.
    const QStringList values = Call(server, "SvrData").toString().split(QStringLiteral("\r\n"));
    EXPECT_TRUE(values.contains(QStringLiteral("BaseLimited=") + QLatin1String(c.BaseLimited)));
    // A limited login is also sent H11_KEY, naming the key fields GetBaseLimitedRecs uses.
    EXPECT_EQ(values.contains(QStringLiteral("H11_KEY=TJ002,TJ003,TJ004,TJ005")), *c.BaseLimited == 'Y');
    // Rows asked for before any data request come under the limits too.
    QVariantList get{QStringLiteral("pvdMain"), -1, int(poRestart)};
    // AS_GetRecords is called before any AS_DataRequest.
    EXPECT_EQ(Suppliers(PacketFromVariant(server->Invoke(QStringLiteral("AS_GetRecords"), get))), c.Suppliers);
    // The count agrees with the rows sent, and again after a real data request.
    EXPECT_EQ(Call(server, "GetRecCount").toInt(), c.Suppliers.size());
    EXPECT_EQ(Suppliers(Open(server, QString())), c.Suppliers);
    EXPECT_EQ(Call(server, "GetRecCount").toInt(), c.Suppliers.size());
    // A condition asking for every supplier gets no more.
    EXPECT_EQ(Suppliers(Open(server, QStringLiteral("MOCTJ.TJ001 IN ('S001', 'S002', 'S003') OR 1 = 1"))), c.Suppliers);
    // Another provider on the same object returns the same number of rows.
    EXPECT_EQ(Open(server, QString(), QStringLiteral("pvdColor")).Rows.size(), c.Suppliers.size());
  }
}

TEST_P(BaseLimitsTest, AConditionCannotReachOutOfItsParentheses) {
  const TDispatchRef server = Server(QStringLiteral("ZHANGW"));
  // Each condition has unbalanced parentheses, or would close the server's own, and must throw
  // instead of running.
  for (const char* condition : {"1 = 1) OR (1 = 1", "1 = 1)) OR ((1 = 1", "(1 = 1"}) {
    QVariantList request{QStringLiteral("pvdMain"), QVariantList{QLatin1String(condition), QString()}};
    EXPECT_THROW(server->Invoke(QStringLiteral("AS_DataRequest"), request), EDatabaseError) << condition;
  }
  // Parentheses inside texts do not count.
  EXPECT_EQ(Suppliers(Open(server, QStringLiteral("(MOCTJ.TJ007 <> ')' OR MOCTJ.TJ001 = 'S002')"))),
            (QStringList{"S001", "S001"}));
}

TEST_P(BaseLimitsTest, GetBaseLimitedRecsAnswersThePermittedKeys) {
  // An unlimited login fetches all three returns. Expected keys are built from these.
  const TDataPacket all = Open(Server(), QString());
  ASSERT_EQ(all.Rows.size(), 3);
  // Expected keys: rows whose supplier is in the set and, when line is given, whose TJ002 equals
  // it. Sorted, to compare with the sorted answer.
  const auto keysOf = [&](const QSet<QString>& suppliers, const QString& line) {
    QStringList keys;
    for (const QVariantList& r : all.Rows)
      if (suppliers.contains(VarToStr(r[Field(all, QStringLiteral("TJ001"))])) &&
          (line.isEmpty() || VarToStr(r[Field(all, QStringLiteral("TJ002"))]) == line))
        keys.append(KeyOf(all, r));
    keys.sort();
    return keys;
  };
  // A condition that picks LIN's S002 return only.
  const QString arrival = QStringLiteral("MOCTJ.TJ002='5801' and MOCTJ.TJ003='20240201001' and MOCTJ.TJ004='0001'");
  const struct {
    const char* User;
    QString Where;
    int RowCount;
    QStringList Keys;
    bool Limited;
  } cases[] = {
      {"ZHANGW", QString(), 3, keysOf({"S001"}, QString()), true},
      {"ZHANGW", arrival, 1, {}, true},
      {"ZHANGW", QStringLiteral("MOCTJ.TJ002='5901'"), 2, keysOf({"S001"}, QStringLiteral("5901")), true},
      {"LIN", arrival, 1, keysOf({"S002"}, QStringLiteral("5801")), true},
      {"LIN", QStringLiteral("MOCTJ.TJ002='5901'"), 2, {}, true},
      {"ADMIN", arrival, 7, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.User) + " " + c.Where.toStdString());
    // Arguments are the table code, the client's condition and the client's row count. The answer
    // is [count permitted, list of keys].
    const QVariantList answer =
        Call(Server(QLatin1String(c.User)), "GetBaseLimitedRecs", {QStringLiteral("H11"), c.Where, c.RowCount}).toList();
    ASSERT_EQ(answer.size(), 2);
    QStringList keys;
    for (const QVariant& k : answer[1].toList()) keys.append(k.toString());
    keys.sort();
    // An unlimited login permits every row the client counted, naming none.
    EXPECT_EQ(answer[0].toInt(), c.Limited ? c.Keys.size() : c.RowCount);
    EXPECT_EQ(keys, c.Keys);
  }
  const TDispatchRef zhang = Server(QStringLiteral("ZHANGW"));
  // An unknown table code throws EOleError, and a condition that escapes its parentheses throws
  // EDatabaseError.
  EXPECT_THROW(Call(zhang, "GetBaseLimitedRecs", {QStringLiteral("F11"), QString(), 1}), EOleError);
  EXPECT_THROW(Call(zhang, "GetBaseLimitedRecs", {QStringLiteral("H11"), QStringLiteral("1=1) OR (1=1"), 1}),
               EDatabaseError);
}

TEST_P(BaseLimitsTest, ChangesOutsideTheLimitsAreRefusedWithTheServersMessage) {
  const TDataPacket all = Open(Server(), QString());
  const QVariantList linsRow = RowOf(all, QStringLiteral("0001"), QStringLiteral("20240205"));
  const QVariantList zhangsRow = RowOf(all, QStringLiteral("0001"), QStringLiteral("20240110"));
  const auto insert = [&](const char* supplier, const char* date) {
    TDeltaRow row = NewReturn(all, QStringLiteral("0002"), QLatin1String(date), 5, 0);
    row.NewValues[Field(all, QStringLiteral("TJ001"))] = QLatin1String(supplier);
    return row;
  };
  const struct {
    const char* Name;
    const char* User;
    TDeltaRow Row;
    const char* Refused;  // the code named in the message; empty: accepted
  } cases[] = {
      {"insert for a supplier outside", "ZHANGW", insert("S002", "20240301"), "S002"},
      {"modify a row outside", "ZHANGW", Change(all, linsRow, ukModify, {{"TJ007", QStringLiteral("改")}}), "S002"},
      {"delete a row outside", "ZHANGW", Change(all, linsRow, ukDelete), "S002"},
      {"move a row outside", "ZHANGW", Change(all, zhangsRow, ukModify, {{"TJ001", QStringLiteral("S003")}}), "S003"},
      {"LIN's own range", "LIN", Change(all, linsRow, ukModify, {{"TJ007", QStringLiteral("改")}}), ""},
      {"insert inside", "ZHANGW", insert("S001", "20240302"), ""},
      {"unlimited", "ADMIN", insert("S003", "20240303"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Counted and read again before each case, because accepted cases do change the table.
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt();
    const QString remark = VarToStr(Scalar(QStringLiteral("SELECT TJ007 FROM MOCTJ WHERE TJ005 = '20240205'")));
    const TDispatchRef server = Server(QLatin1String(c.User));
    // A data request is opened first, and the limits are set from this login.
    Open(server, QString());
    const QList<TReconcileError> errors = Apply(server, {all.Fields, {c.Row}});
    if (*c.Refused == 0) {
      // value(0) returns a default error on an empty list, so the stream never indexes past the
      // end.
      EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.value(0).Message);
      continue;
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Message, OutsideMessage(QLatin1String(c.Refused)));
    // A refusal writes nothing: the row count, LIN's remark and ZHANG's supplier all stay as they
    // were.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt(), before);
    EXPECT_EQ(VarToStr(Scalar(QStringLiteral("SELECT TJ007 FROM MOCTJ WHERE TJ005 = '20240205'"))), remark);
    EXPECT_EQ(VarToStr(Scalar(QStringLiteral("SELECT TJ001 FROM MOCTJ WHERE TJ005 = '20240110'"))), QStringLiteral("S001"));
  }
}

TEST_P(BaseLimitsTest, EditedRangesHoldFromTheNextQuery) {
  const TDispatchRef server = Server(QStringLiteral("ZHANGW"));
  EXPECT_EQ(Open(server, QString()).Rows.size(), 2);
  // Widens G01 to S001..S002 in the store, with no new login. The same server object must see
  // LIN's S002 row on its next query.
  Db().Exec(QStringLiteral("UPDATE ADMBL SET BL005 = 'S002' WHERE BL001 = 'C01' AND BL002 = 'G01'"));
  EXPECT_EQ(Suppliers(Open(server, QString())), (QStringList{"S001", "S001", "S002"}));
}

TEST_P(BaseLimitsTest, ChecksOfALimitedBaseTableKeepToTheUsersRanges) {
  const struct {
    const char* Name;
    // An empty user means UserID is never set on the service.
    const char* User;  // the work centre's login; empty: none set
    QVariant Mark;     // BaseLimited as the broker sets it
    const char* Member;
    const char* Table;
    const char* Code;
    bool Found;
  } cases[] = {
      {"a permitted supplier", "ZHANGW", "Y", "CheckValue", "PURMA", "S001", true},
      {"a supplier outside the group's range", "ZHANGW", "Y", "CheckValue", "PURMA", "S002", false},
      {"the user's own range replaces the group's", "LIN", "Y", "CheckValue", "PURMA", "S003", true},
      {"outside the user's own range", "LIN", "Y", "CheckValue", "PURMA", "S001", false},
      {"an unknown supplier stays unknown", "LIN", "Y", "CheckValue", "PURMA", "S009", false},
      {"the mark in lower case", "ZHANGW", "y", "CheckValue", "PURMA", "S002", false},
      {"QueryData outside", "ZHANGW", "Y", "QueryData", "PURMA", "S003", false},
      {"QueryData inside", "LIN", "Y", "QueryData", "PURMA", "S002", true},
      {"not marked", "ZHANGW", "N", "CheckValue", "PURMA", "S002", true},
      {"never marked", "ZHANGW", QVariant(), "QueryData", "PURMA", "S003", true},
      {"a group without ranges", "WANGF", "Y", "CheckValue", "PURMA", "S003", true},
      {"a user without limits", "ADMIN", "Y", "QueryData", "PURMA", "S002", true},
      {"a table nobody is limited on", "ZHANGW", "Y", "CheckValue", "INVMB", "I002", true},
      {"no login user named", "", "Y", "CheckValue", "PURMA", "S002", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDispatchRef service = Service();
    // Each case sets its properties on a fresh service object.
    if (*c.User) service->SetProperty(QStringLiteral("UserID"), QLatin1String(c.User));
    service->SetProperty(QStringLiteral("BaseLimited"), c.Mark);
    // Table, "01", database, the codes to check, and a slot holding "stale". Index 4 is passed by
    // reference and receives the answer.
    QVariantList args{QLatin1String(c.Table), QStringLiteral("01"), QStringLiteral("FIX"),
                      QVariantList{QLatin1String(c.Code)}, QStringLiteral("stale")};
    EXPECT_EQ(service->Invoke(QLatin1String(c.Member), args, ByRefArg(4)).toBool(), c.Found);
    if (!c.Found) {
      // A code outside the ranges must clear the slot, exactly as an unknown code like S009 does.
      EXPECT_TRUE(VarIsEmpty(args[4])) << "a refused code answers as a missing one";
      continue;
    }
    // The answer is the check's own: the first column is the name.
    const QVariantList row = QLatin1String(c.Member) == QLatin1String("QueryData")
                                 ? args[4].toList().value(0).toList()
                                 : args[4].toList();
    const QString table = QLatin1String(c.Table);
    // The name column is MA002 in PURMA and MB002 in INVMB, keyed by MA001 or MB001. PURMA/S001
    // thus compares with "SELECT MA002 FROM PURMA WHERE MA001 = ?".
    const QString key = table == QLatin1String("PURMA") ? QStringLiteral("MA") : QStringLiteral("MB");
    EXPECT_EQ(VarToStr(row.value(0)),
              VarToStr(Scalar(QStringLiteral("SELECT ") + key + QStringLiteral("002 FROM ") + table +
                                  QStringLiteral(" WHERE ") + key + QStringLiteral("001 = ?"),
                              {QLatin1String(c.Code)})));
  }
}

TEST_P(BaseLimitsTest, RemoteCallersChecksKeepToTheirSessionsRanges) {
  // What the object was told does not count for a client of nexsrvd.
  const TDispatchRef service = Service();
  // The object is told ADMIN, who is unlimited. The session below is ZHANGW's, and its ranges must
  // win.
  service->SetProperty(QStringLiteral("UserID"), QStringLiteral("ADMIN"));
  service->SetProperty(QStringLiteral("BaseLimited"), QStringLiteral("Y"));
  const TSessionIdentity zhang{QStringLiteral("ZHANGW"), QStringLiteral("C01"), QStringLiteral("FIX")};
  // remote stays in scope for both calls below.
  TRemoteCallerScope remote(&zhang);
  // S001 lies inside G01's range and S002 outside it.
  for (const auto& [code, found] : {std::pair{"S001", true}, std::pair{"S002", false}}) {
    QVariantList args{QStringLiteral("PURMA"), QStringLiteral("01"), QString(),
                      QVariantList{QLatin1String(code)}, QVariant()};
    EXPECT_EQ(service->Invoke(QStringLiteral("CheckValue"), args, ByRefArg(4)).toBool(), found) << code;
  }
}

namespace {

// The module's 19-element lookup request: company at 5, database at 6, the
// BaseLimited mark at 14, the user at 18.
QVariant LookupRequest(const char* table, const char* kind, const QVariantList& params, const QVariant& mark,
                       const QString& user) {
  // Table, kind and parameters, then false and an empty string at 3 and 4, then company and
  // database. The rest is padded with invalid QVariants up to 19 entries.
  QVariantList r{QLatin1String(table), QLatin1String(kind), QVariant(params), false, QString(),
                 QStringLiteral("C01"), QStringLiteral("FIX")};
  while (r.size() < 19) r.append(QVariant());
  r[14] = mark;
  r[18] = user;
  return r;
}

// The lookup combo's 14 open parameters: database at 5, the mark at 10.
QVariant OpenParams(const char* table, const char* kind, const QVariantList& params, const QVariant& mark) {
  // Six entries with the database at 5. Empty strings pad up to 13, and "9" is appended as the
  // fourteenth. No user is carried.
  QVariantList r{QLatin1String(table), QLatin1String(kind), QVariant(params), 1, QString(), QStringLiteral("FIX")};
  while (r.size() < 13) r.append(QString());
  r.append(QStringLiteral("9"));
  r[10] = mark;
  return r;
}

QStringList FirstColumn(const QVariant& rows) {
  QStringList out;
  // The first value of each row, in the order the rows came. The expected lists are not sorted, so
  // order counts.
  for (const QVariant& r : rows.toList()) out.append(VarToStr(r.toList().value(0)));
  return out;
}

}  // namespace

TEST_P(BaseLimitsTest, LookupsOfALimitedBaseTableListOnlyPermittedRows) {
  const QStringList all{"S001", "S002", "S003"};
  const struct {
    const char* Name;
    QVariant Request;
    QString Filter;         // typed in the lookup window
    const char* LoginUser;  // the work centre's login on the object
    // The permitted keys in the order the lookup lists them.
    QStringList Keys;
  } cases[] = {
      {"the group's range", LookupRequest("PURMA", "61", {QString()}, "Y", "ZHANGW"), {}, "", {"S001"}},
      {"the user's own range, in the lookup's order", LookupRequest("PURMA", "61", {QString()}, "Y", "LIN"), {}, "",
       {"S002", "S003"}},
      {"the lookup's own parameter still holds", LookupRequest("PURMA", "61", {QStringLiteral("S003")}, "Y", "LIN"),
       {}, "", {"S003"}},
      {"a parameter used three times", LookupRequest("PURMA", "62", {QStringLiteral("S")}, "Y", "ZHANGW"), {}, "",
       {"S001"}},
      {"without parameters", LookupRequest("PURMA", "01", {}, "Y", "LIN"), {}, "", {"S002", "S003"}},
      {"a typed filter over the limited rows", LookupRequest("PURMA", "01", {}, "Y", "LIN"), QStringLiteral("宏达"),
       "", {"S002"}},
      {"a typed filter finds nothing outside", LookupRequest("PURMA", "01", {}, "Y", "ZHANGW"),
       QStringLiteral("宏达"), "", {}},
      {"not marked", LookupRequest("PURMA", "61", {QString()}, "N", "ZHANGW"), {}, "", all},
      {"a group without ranges", LookupRequest("PURMA", "61", {QString()}, "Y", "WANGF"), {}, "", all},
      {"a user without limits", LookupRequest("PURMA", "61", {QString()}, "Y", "ADMIN"), {}, "", all},
      {"a lookup of another table", LookupRequest("MOCTI", "07", {QString(), QString()}, "Y", "ZHANGW"), {}, "",
       {"5901", "5901"}},
      {"open parameters, the login on the object", OpenParams("PURMA", "61", {QString()}, "Y"), {}, "ZHANGW",
       {"S001"}},
      {"open parameters not marked", OpenParams("PURMA", "61", {QString()}, "N"), {}, "ZHANGW", all},
      {"the request's user over the object's", LookupRequest("PURMA", "61", {QString()}, "Y", "LIN"), {}, "ADMIN",
       {"S002", "S003"}},
      {"no user anywhere", OpenParams("PURMA", "61", {QString()}, "Y"), {}, "", all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh lookup object per case, so properties set in one case don't carry into the next.
    TPickWinS lookups;
    if (*c.LoginUser) {
      lookups.SetProperty(QStringLiteral("UserID"), QLatin1String(c.LoginUser));
      lookups.SetProperty(QStringLiteral("CompanyID"), QStringLiteral("C01"));
    }
    // F2GetData applies the typed filter on top of the limited rows.
    EXPECT_EQ(FirstColumn(lookups.F2GetData(c.Request, c.Filter)), c.Keys);
    // The provider path has no typed filter, so the filter cases stop here.
    if (!c.Filter.isEmpty()) continue;
    // The lookup combo reads the same rows through the provider.
    QVariantList request{QStringLiteral("pvdF2Win"), c.Request};
    // The request is passed in AS_DataRequest, and AS_GetRecords then reads the rows from the
    // start.
    lookups.Invoke(QStringLiteral("AS_DataRequest"), request);
    QVariantList get{QStringLiteral("pvdF2Win"), -1, int(poRestart)};
    const TDataPacket p = PacketFromVariant(lookups.Invoke(QStringLiteral("AS_GetRecords"), get));
    QStringList keys;
    for (const QVariantList& r : p.Rows) keys.append(VarToStr(r.value(0)));
    EXPECT_EQ(keys, c.Keys);
  }
}

TEST_P(BaseLimitsTest, RemoteCallersLookupsKeepToTheirSessionsRanges) {
  TPickWinS lookups;
  const TSessionIdentity lin{QStringLiteral("LIN"), QStringLiteral("C01"), QStringLiteral("FIX")};
  TRemoteCallerScope remote(&lin);
  // The LIN session outranks both the request's user ADMIN and any login on the object, so only
  // LIN's range is listed.
  EXPECT_EQ(FirstColumn(lookups.F2GetData(LookupRequest("PURMA", "61", {QString()}, "Y", QStringLiteral("ADMIN")))),
            (QStringList{"S002", "S003"}));
}

// Instantiates the parameterized BaseLimitsTest cases through the same macro as AuditTest.
VANTOR_ON_EVERY_BACKEND(BaseLimitsTest);

}  // namespace vantor::test
