// The calls of Nexsrv01S.Class1 and PickWinS.Class1 and the answers'
// shapes: the login and its values, the colour rows, the saved query
// schemes, the customisation document, the lookup provider; and over TCP,
// that a malformed call gets a clear error while the server keeps serving.
#include <QHostAddress>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include "AppServerFixture.h"
#include "appserver/AppDatabase.h"
#include "appserver/Nexsrv01S.h"
#include "appserver/PickWinS.h"
#include "TcpSession.h"
#include "appserver/ServerAuthority.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/SocketServer.h"
#include "platform/variant/Variants.h"

namespace vantor::test {

namespace {

// Invokes a member by name on the dispatch object and returns its answer; a call with no arguments
// passes an empty list.
QVariant Call(const TDispatchRef& o, const char* member, QVariantList args = {}) {
  return o->Invoke(QLatin1String(member), args);
}

}  // namespace

// Each case is a login list and the code Connect must answer. 0 accepts, and the accepted rows
// show that the program and database are matched whatever their case. A list too short or with a
// non-text user gives 1. A company that is not the login's, whether listed in ZKMMB (C02) or not
// (C09), gives 2. An unknown database or one written as a path gives 3. An unknown user gives 4,
// an unknown program 5, and a user without the right to run gives 6.
TEST_P(ServerTest, ConnectAcceptsOnlyAKnownLoginWithTheRightToRun) {
  // C02 is added so that code 2 is checked for a company that exists in ZKMMB as well as for one
  // that does not.
  Db().Exec(QStringLiteral("INSERT INTO ZKMMB (MB001, MB002, MB003) VALUES ('C02', '别家公司', 'OTHER')"));
  const struct {
    QVariantList Login;
    int Code;
  } cases[] = {
      {{QStringLiteral("rtni01"), QStringLiteral("ADMIN"), QStringLiteral("C01"), QStringLiteral("FIX"), true, false}, 0},
      {{QStringLiteral("RTNI01"), QStringLiteral("WANGF"), QStringLiteral("C01"), QStringLiteral("fix"), true, false}, 0},
      {{QStringLiteral("RTNI01"), QStringLiteral("ADMIN")}, 1},
      {{QStringLiteral("RTNI01"), QVariantList{}, QStringLiteral("C01"), QStringLiteral("FIX")}, 1},
      {{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("C02"), QStringLiteral("FIX"), true, false}, 2},
      {{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("C09"), QStringLiteral("FIX"), true, false}, 2},
      {{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("C01"), QStringLiteral("NODB"), true, false}, 3},
      {{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("C01"), QStringLiteral("../FIX"), true, false}, 3},
      {{QStringLiteral("RTNI01"), QStringLiteral("NOBODY"), QStringLiteral("C01"), QStringLiteral("FIX"), true, false}, 4},
      {{QStringLiteral("RTNX99"), QStringLiteral("ADMIN"), QStringLiteral("C01"), QStringLiteral("FIX"), true, false}, 5},
      {{QStringLiteral("RTNI01"), QStringLiteral("NORIGHT"), QStringLiteral("C01"), QStringLiteral("FIX"), true, false}, 6},
  };
  for (const auto& c : cases) {
    // A fresh object per case, so no earlier successful Connect can leave the object logged in for
    // a later case.
    TDispatchRef server(new TNexsrv01S);
    QVariantList args{QVariant(c.Login)};
    // On failure the user name is printed, since it tells the cases apart better than the code.
    EXPECT_EQ(server->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt(), c.Code) << VarToStr(c.Login.value(1)).toStdString();
    // A refused login must leave the object unusable: SvrData then throws rather than answering
    // for nobody.
    if (c.Code != 0) {
      EXPECT_THROW(Call(server, "SvrData"), EOleError);
    }
  }
}

// SvrData answers one text of key=value lines joined by CRLF. The first lines checked differ by
// user; WANGF's case checks no GROUP_LIST line.
TEST_P(ServerTest, SvrDataAnswersTheLoginsValues) {
  const struct { const char* User; QStringList Lines; } cases[] = {
      {"ADMIN", {"USER_GROUP=G00", "POWER_DATA=Y,Y,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY", "GROUP_LIST='G00'"}},
      {"ZHANGW", {"USER_GROUP=G01", "POWER_DATA=Y,Y,Y,YYYYYYYYYNNN,YYYNNNN,NNNNNNN", "GROUP_LIST='G01'"}},
      {"WANGF", {"USER_GROUP=G02", "POWER_DATA=Y,Y,N,NNNNNYNNNNNN,NNNNNNN,NNNNNNN"}},
  };
  for (const auto& c : cases) {
    const QStringList lines = Call(Server(QLatin1String(c.User)), "SvrData").toString().split(QStringLiteral("\r\n"));
    for (const QString& l : c.Lines) EXPECT_TRUE(lines.contains(l)) << c.User << " " << qPrintable(l);
    // Lines every one of the three users gets alike, whatever their group or powers.
    for (const char* l : {"BaseLimited=N", "MAX_RECORD=40", "M11_TABLE=MOCTJ", "M11_KEY=TJ002,TJ003,TJ004,TJ005", "EX_POWER="})
      EXPECT_TRUE(lines.contains(QLatin1String(l))) << l;
    // The M11_SELECT line is long, so only its start is compared.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
      return l.startsWith(QLatin1String("M11_SELECT=SELECT MOCTJ.COMPANY, MOCTJ.TJ001, PURMA.MA002 AS TJ001C"));
    }));
  }
  const TDispatchRef server = Server();
  EXPECT_EQ(Call(server, "WhatIs", {QStringLiteral("SQLTYPE")}).toInt(), 0);
  // Member names are matched without regard to case: "Whatis" reaches the same member as "WhatIs"
  // above. TODAY answers the current date as yyyyMMdd.
  EXPECT_EQ(Call(server, "Whatis", {QStringLiteral("TODAY")}).toString(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
  // For H11_ with count 3 the answer is the count echoed back with an empty list of records.
  EXPECT_EQ(Call(server, "GetBaseLimitedRecs", {QStringLiteral("H11_"), QStringLiteral("x"), 3}).toList(),
            (QVariantList{3, QVariantList()}));
}

TEST_P(ServerTest, ColourRowsFollowTheMainRows) {
  // Raising TJ006 on the row dated 20240110 makes that row meet the colour condition, while the
  // other row of receipt 0001 does not.
  Db().Exec(QStringLiteral("UPDATE MOCTJ SET TJ006 = 120 WHERE TJ005 = '20240110'"));
  const TDispatchRef server = Server();
  const TDataPacket colour = Open(server, QStringLiteral("MOCTJ.TJ004 = '0001'"), QStringLiteral("pvdColor"));
  // The colour packet has one row per main row matching the condition, here two, whether or not a
  // colour applies.
  ASSERT_EQ(colour.Rows.size(), 2);
  QStringList names;
  for (const TPacketFieldDef& f : colour.Fields) names.append(f.Name);
  // The key fields come first, then one column per enabled component of the colour document.
  EXPECT_EQ(names, (QStringList{"TJ002", "TJ003", "TJ004", "TJ005", "gdHead", "edTJ006"}));  // edTJ007 is not enabled
  // The row order is not fixed, so the row meeting the condition is chosen by its date in TJ005
  // (column 3).
  const QVariantList big = colour.Rows[VarToStr(colour.Rows[0][3]) == QLatin1String("20240110") ? 0 : 1];
  // A colour answer is one text of name=value pairs separated by semicolons, ending with the
  // message.
  EXPECT_EQ(big[4].toString(), QStringLiteral("bkcolor=15532027;colorx=255;bold=N;italic=N;msg=大量验退"));
  // edTJ006 gets the same text as gdHead.
  EXPECT_EQ(big[5].toString(), big[4].toString());
  const QVariantList small = colour.Rows[VarToStr(colour.Rows[0][3]) == QLatin1String("20240110") ? 1 : 0];
  // A row that meets no condition gets an empty text rather than a null.
  EXPECT_EQ(small[4].toString(), QString());
  // Even an empty delta built on the colour packet's fields is refused: the colour provider takes
  // no updates.
  QVariantList apply{QStringLiteral("pvdColor"), DeltaToVariant({colour.Fields, {}}), 0};
  EXPECT_THROW(server->Invoke(QStringLiteral("AS_ApplyUpdates"), apply), EDatabaseError);
}

TEST_P(ServerTest, QuerySchemesAreTheUsersOwn) {
  const TDispatchRef admin = Server(), other = Server(QStringLiteral("ZHANGW"));
  // A scheme list: name, user, date, program, content, active page, and at index 6 whether an
  // existing scheme of that name may be replaced.
  const QVariantList scheme{QStringLiteral("本月验退"), QStringLiteral("ADMIN"), QStringLiteral("20240131"), QStringLiteral("RTNI01"),
                            QStringLiteral("500\x07"), 0, false};
  // InsertConTable answers an empty text on success and a message on refusal.
  EXPECT_EQ(Call(admin, "InsertConTable", {QVariant(scheme)}).toString(), QString());
  EXPECT_FALSE(Call(admin, "InsertConTable", {QVariant(scheme)}).toString().isEmpty());  // exists, no replace
  QVariantList replace = scheme;
  replace[6] = true;
  EXPECT_EQ(Call(admin, "InsertConTable", {QVariant(replace)}).toString(), QString());
  // ZHANGW may not write a scheme whose user is ADMIN.
  EXPECT_FALSE(Call(other, "InsertConTable", {QVariant(scheme)}).toString().isEmpty());  // not ZHANGW's
  // LoadTable fills the pvdConSave provider for the user and program. AS_GetRecords with count -1
  // from poRestart then reads all of it.
  Call(admin, "LoadTable", {QVariantList{QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}});
  QVariantList get{QStringLiteral("pvdConSave"), -1, int(poRestart)};
  TDataPacket p = PacketFromVariant(admin->Invoke(QStringLiteral("AS_GetRecords"), get));
  // One row only: the replacing insert overwrote the first scheme instead of adding a second.
  ASSERT_EQ(p.Rows.size(), 1);
  EXPECT_EQ(p.Rows[0][Field(p, QStringLiteral("NCONDITION"))].toString(), QStringLiteral("本月验退"));
  EXPECT_EQ(p.Rows[0][Field(p, QStringLiteral("ActivePage"))].toInt(), 0);
  // Another user loading ADMIN's schemes is refused with an exception rather than a message text.
  EXPECT_THROW(Call(other, "LoadTable", {QVariantList{QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}}), EDatabaseError);
  // ChangeConName takes the old key and the new key, each as name, user and program.
  EXPECT_EQ(Call(admin, "ChangeConName", {QVariantList{QStringLiteral("本月验退"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01")},
                                          QVariantList{QStringLiteral("上月验退"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}})
                .toString(), QString());
  // After the rename the old name no longer exists, so deleting it answers a message.
  EXPECT_FALSE(Call(admin, "DeleteConTable", {QVariantList{QStringLiteral("本月验退"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}})
                   .toString().isEmpty());
  EXPECT_EQ(Call(admin, "DeleteConTable", {QVariantList{QStringLiteral("上月验退"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01")}})
                .toString(), QString());
  // Deleting the renamed scheme leaves DOCUS empty, so DOCUS holds the saved schemes.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUS")).toInt(), 0);
}

TEST_P(ServerTest, CustomisationDocumentByCompanyAndProgram) {
  // ADMFM is keyed by company (FM001) and program (FM002); FM003 holds the document.
  Db().Exec(QStringLiteral("INSERT INTO ADMFM (FM001, FM002, FM003) VALUES ('C01', 'RTNI01', '<MT_Doc><Components/></MT_Doc>')"));
  const TDispatchRef server = Server();
  EXPECT_EQ(Call(server, "GetFormat", {QStringLiteral("C01"), QStringLiteral("RTNI01")}).toString(),
            QStringLiteral("<MT_Doc><Components/></MT_Doc>"));
  // A company with no row gets an empty text, not an error.
  EXPECT_EQ(Call(server, "GetFormat", {QStringLiteral("C02"), QStringLiteral("RTNI01")}).toString(), QString());
}

TEST_P(ServerTest, LookupProviderServesTheCatalogueLookups) {
  // The lookup provider is a separate object from TNexsrv01S, used without a Connect.
  TDispatchRef pick(new TPickWinS);
  // The full request: table, kind, params, ..., database at 6.
  QVariantList request{QStringLiteral("MOCTI"), QStringLiteral("07"), QVariantList{QStringLiteral("S001"), QVariant()}};
  // Positions 3 to 18 are filled with nulls, except position 6, which carries the database name.
  for (int i = 3; i < 19; ++i) request.append(i == 6 ? QVariant(QStringLiteral("FIX")) : QVariant());
  QVariantList args{QStringLiteral("pvdF2Win"), QVariant(request)};
  // The description has four parts: field names, their captions, a third part of three entries,
  // and a fourth.
  const QVariantList description = pick->Invoke(QStringLiteral("AS_DataRequest"), args).toList();
  ASSERT_EQ(description.size(), 4);
  EXPECT_EQ(description[0].toList().mid(0, 3), (QVariantList{QStringLiteral("TI001"), QStringLiteral("TI002"), QStringLiteral("TI003")}));
  EXPECT_EQ(description[1].toList().value(0).toString(), QStringLiteral("单别"));
  EXPECT_EQ(description[2].toList().size(), 3);
  // Fetching one record from poRestart gives the first packet with Eof unset, because a second
  // record remains.
  QVariantList first{QStringLiteral("pvdF2Win"), 1, int(poRestart)};
  TDataPacket p = PacketFromVariant(pick->Invoke(QStringLiteral("AS_GetRecords"), first));
  ASSERT_EQ(p.Rows.size(), 1);
  EXPECT_FALSE(p.Eof);
  EXPECT_EQ(p.Fields.size(), 11);
  // Count -1 fetches the rest; two open receipt lines in all means one row here and Eof set.
  QVariantList rest{QStringLiteral("pvdF2Win"), -1, 0};
  p = PacketFromVariant(pick->Invoke(QStringLiteral("AS_GetRecords"), rest));
  EXPECT_EQ(p.Rows.size(), 1);  // both receipt lines are still open
  EXPECT_TRUE(p.Eof);
  // Without a window: the rows alone; supplier lookup by typed prefix.
  QVariantList byPrefix{QVariantList{QStringLiteral("PURMA"), QStringLiteral("61"), QVariantList{QStringLiteral("S00")}, false, QString(),
                                     QStringLiteral("C01"), QStringLiteral("FIX")}};
  // F2GetData answers the rows themselves as a list of lists. Kind 61 with prefix S00 matches
  // three suppliers, S001 first.
  const QVariantList rows = pick->Invoke(QStringLiteral("F2GetData"), byPrefix).toList();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toList().value(0).toString(), QStringLiteral("S001"));
  // An unknown lookup kind raises an error rather than answering no rows.
  QVariantList bad{QVariantList{QStringLiteral("PURMA"), QStringLiteral("99"), QVariantList{}}};
  EXPECT_THROW(pick->Invoke(QStringLiteral("F2GetData"), bad), EDatabaseError);
}

TEST_P(ServerTest, MalformedCallsOverTcpGetClearErrorsAndTheServerKeepsServing) {
  // The session starts a daemon in this process and opens a connection for ADMIN (see
  // TcpSession.h).
  TTcpSession tcp(DataDir(), QStringLiteral("ADMIN"));
  const QVariant server = tcp.Server();
  const QVariant login = QVariantList{QStringLiteral("RTNI01"), QStringLiteral("ADMIN"), QStringLiteral("C01"), QStringLiteral("FIX"), true, false};
  // The login list is the same as the first accepted case of the Connect test.
  EXPECT_EQ(DispCall(server, QStringLiteral("Connect"), {login}).toInt(), 0);
  // Each case is a call whose arguments are wrong in count, type or name. Each must raise an
  // exception whose message holds the given words. The AS_ApplyUpdates case has no expected words,
  // so for it only a non-empty message is required.
  const struct { const char* Member; QVariantList Args; const char* Message; } cases[] = {
      {"AS_GetRecords", {QStringLiteral("pvdMain")}, "expects at least 3 argument(s), got 1"},
      {"AS_GetRecords", {QStringLiteral("pvdMain"), QStringLiteral("many"), 0}, "must be a whole number"},
      {"AS_DataRequest", {QVariantList{1}, QString()}, "must be a text"},
      {"AS_DataRequest", {QStringLiteral("pvdNothing"), QString()}, "no provider named"},
      {"AS_ApplyUpdates", {QStringLiteral("pvdMain"), QStringLiteral("not a batch"), 0}, ""},
      {"GetFormat", {QStringLiteral("C01")}, "expects at least 2 argument(s), got 1"},
      {"NoSuchMember", {}, "Unknown name"},
  };
  for (const auto& c : cases) {
    try {
      DispCall(server, QLatin1String(c.Member), c.Args);
      // Reached only when the call returned normally.
      ADD_FAILURE() << "accepted " << c.Member;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << c.Member << ": " << qPrintable(e.Message());
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
  // After all the refusals the same connection still answers. section on CR takes the first line
  // of SvrData, which for ADMIN is the group.
  EXPECT_EQ(DispCall(server, QStringLiteral("SvrData")).toString().section(QLatin1Char('\r'), 0, 0), QStringLiteral("USER_GROUP=G00"));
  // A well-formed data request on pvdMain answers a null variant.
  EXPECT_EQ(DispCall(server, QStringLiteral("AS_DataRequest"), {QStringLiteral("pvdMain"), QVariantList{QString(), QString()}}), QVariant());
  // Count -1 from poRestart reads all of pvdMain: two rows.
  const TDataPacket p = PacketFromVariant(DispCall(server, QStringLiteral("AS_GetRecords"), {QStringLiteral("pvdMain"), -1, 1}));
  EXPECT_EQ(p.Rows.size(), 2);
  tcp.Connection().Close();
  tcp.Daemon().Stop();
}

}  // namespace vantor::test
