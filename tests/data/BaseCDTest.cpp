// The base data module over a scripted server and work centre: the select
// lists of SQL texts, opening with the server's packet size, fetching on
// scroll, the main dataset's handlers, number entry and display by the
// quantity, decimal and currency rules, the column-size limits, the user's
// display options and the base-data rights check.
#include <gtest/gtest.h>

#include "BaseTestSupport.h"
#include "platform/os/AlertLog.h"
#include "platform/db/DataSource.h"
#include "util/ScriptedDialogHost.h"

#include <QDate>
#include <QFile>

namespace vantor::test {
namespace {

using BaseTest = BaseFixture;

// --- select lists -----------------------------------------------------------------------

TEST_F(BaseTest, SelectListsKeepTheColumnsAfterTheFirstAndTheJoinsAsWritten) {
  // Each case feeds the same SQL to SetSelectList and SetDetailSelect. Both lists drop the first
  // column and turn "x as y" into "x y", as "tj002 as Name2" becoming "TJ002 NAME2" shows.
  // DetailJoins keeps the joins in their own letter case, from the first join keyword up to WHERE.
  struct TCase {
    const char* Name;
    const char* Sql;
    const char* SelectList;
    const char* DetailList;
    const char* Joins;
  } cases[] = {
      {"aliases lose AS", "select TJ001, tj002 as Name2, TJ003 from MOCTJ", "TJ002 NAME2, TJ003", "TJ002 NAME2, TJ003",
       ""},
      {"a column that starts with from", "select TJ001, FROMDATE from MOCTJ", "FROMDATE", "FROMDATE", ""},
      {"joins in their letter case up to where",
       "Select A.K, B.N From A Left Join B On B.K = A.K inner join C on C.K=A.K Where A.K > 0", "B.N", "B.N",
       " Left Join B On B.K = A.K inner join C on C.K=A.K"},
      {"the earliest join keyword starts", "select A.K, A.N from A RIGHT JOIN B ON B.K=A.K LEFT JOIN C ON C.K=A.K",
       "A.N", "A.N", " RIGHT JOIN B ON B.K=A.K LEFT JOIN C ON C.K=A.K"},
      {"a left function in the condition is no join", "select A.K, A.N from A where left(A.N,1) = 'X'", "A.N", "A.N",
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both setters get the same text, so one case checks the main and the detail parser against
    // the same expectations.
    dm_.SetSelectList(QLatin1String(c.Sql));
    dm_.SetDetailSelect(QLatin1String(c.Sql));
    EXPECT_EQ(dm_.SelectList, QLatin1String(c.SelectList));
    EXPECT_EQ(dm_.DetailSelectList, QLatin1String(c.DetailList));
    // An empty Joins means no join keyword came before WHERE. The "left(" in a condition and a
    // column named FROMDATE must not be taken for keywords.
    EXPECT_EQ(dm_.DetailJoins, QLatin1String(c.Joins));
  }
}

// The FROM and WHERE inside the subquery are skipped because they sit inside parentheses. The main
// FROM is only the one at depth zero, and the joins stop at the outer WHERE even though another
// subquery follows it.
TEST_F(BaseTest, DetailSelectFindsTheFromOutsideParentheses) {
  const QString sql = QStringLiteral(
      "SELECT D.K, (SELECT MAX(X.Q) FROM X WHERE X.K = D.K) AS MQ, SUBSTRING(D.N,1,2) AS SN, D.C "
      "FROM D left outer join E on E.K = D.K WHERE D.K IN (SELECT K FROM F)");
  dm_.SetDetailSelect(sql);
  // The subquery and the SUBSTRING call survive whole with their commas. Only the AS before each
  // alias is removed.
  EXPECT_EQ(dm_.DetailSelectList, QStringLiteral("(SELECT MAX(X.Q) FROM X WHERE X.K = D.K) MQ, SUBSTRING(D.N,1,2) SN, D.C"));
  EXPECT_EQ(dm_.DetailJoins, QStringLiteral(" left outer join E on E.K = D.K"));
}

// SetKeyFields compares without letter case, so the lower-case repeat keeps the first spelling. A
// different list replaces it.
TEST_F(BaseTest, KeyFieldsChangeOnlyWhenTheyDifferBeyondLetterCase) {
  dm_.SetKeyFields(QStringLiteral("TJ001,TJ002"));
  dm_.SetKeyFields(QStringLiteral("tj001,tj002"));
  EXPECT_EQ(dm_.KeyFields, QStringLiteral("TJ001,TJ002"));
  dm_.SetKeyFields(QStringLiteral("TJ003"));
  EXPECT_EQ(dm_.KeyFields, QStringLiteral("TJ003"));
}

TEST_F(BaseTest, TheServerIsLocalOnlyAtTheLoopbackAddress) {
  const struct {
    const char* Address;
    bool Local;
  } cases[] = {{"127.0.0.1", true}, {"127.0.0.2", false}, {"", false}, {"localhost", false}};
  for (const auto& c : cases) {
    dm_.MIDAS->SetAddress(QLatin1String(c.Address));
    EXPECT_EQ(dm_.IsLocalServer(), c.Local) << c.Address;
  }
}

// --- opening ------------------------------------------------------------------------------

TEST_F(BaseTest, OpenMainDataTakesTheServersPacketSizeCappedAtFortyOrKeepsTheDesignersTwenty) {
  // A null MaxRecord means no MAX_RECORD line is sent. Empty, zero, negative and non-numeric
  // values all keep 20, and larger values are capped, so "25" gives 25 and "100" gives 40.
  const struct {
    const char* MaxRecord;  // null: no such value
    int Packet;
  } cases[] = {{nullptr, 20}, {"", 20}, {"0", 20}, {"many", 20}, {"-5", 20}, {"25", 25}, {"40", 40}, {"100", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MaxRecord ? c.MaxRecord : "missing");
    // A fresh module per case keeps one case's packet size from reaching the next.
    TBaseModule dm(nullptr, &form_);
    dm.Brokers = &brokers_;
    TDispatchRef ref(new TBaseServer);
    // Both providers hold 120 rows, more than any packet, so the first fetch fills exactly one
    // packet.
    static_cast<TBaseServer&>(*ref).Tables().AddProvider(QStringLiteral("pvdMain"), EntryTable(120));
    static_cast<TBaseServer&>(*ref).Tables().AddProvider(QStringLiteral("pvdColor"), EntryTable(120));
    dm.MIDAS->SetAppServer(VarFromDispatch(ref));
    dm.AppServer = VarFromDispatch(ref);
    dm.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    QStringList values{QStringLiteral("M11_TABLE=MOCTJ")};
    if (c.MaxRecord) values << QStringLiteral("MAX_RECORD=") + QLatin1String(c.MaxRecord);
    brokers_.ServerValues.SetLines(values);
    ASSERT_TRUE(dm.OpenMainData());
    EXPECT_EQ(dm.cdsMain->PacketRecords(), c.Packet);
    // Only the first packet is fetched on open. With packet 25 and 120 rows on the server,
    // RecordCount is 25.
    EXPECT_EQ(dm.cdsMain->RecordCount(), c.Packet);
    // The colour dataset is opened from pvdColor with the same packet size as cdsMain.
    EXPECT_TRUE(dm.cdsMainColor->Active());
    EXPECT_EQ(dm.cdsMainColor->PacketRecords(), c.Packet);
    EXPECT_EQ(dm.cdsMainColor->ProviderName(), QStringLiteral("pvdColor"));
  }
}

// SYS150 "Y" and "Yes" make the module parse the M11 and D11 select lists. "N" and empty leave
// SelectList and DetailJoins empty, while table, keys and record count are read either way.
TEST_F(BaseTest, OpenMainDataReadsTheTableKeysAndSelectListsAndIgnoresAMissingColourProvider) {
  const struct {
    const char* Sys150;
    bool Lists;
  } cases[] = {{"Y", true}, {"Yes", true}, {"N", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sys150);
    TBaseModule dm(nullptr, &form_);
    dm.Brokers = &brokers_;
    TDispatchRef ref(new TBaseServer);
    auto& server = static_cast<TBaseServer&>(*ref);
    // Only pvdMain is registered. The colour open therefore fails, yet OpenMainData still succeeds
    // and cdsMainColor stays closed.
    server.Tables().AddProvider(QStringLiteral("pvdMain"), EntryTable(5));
    // The server's record count is stored as ServerRecordCount.
    server.RecCount = 5;
    dm.MIDAS->SetAppServer(VarFromDispatch(ref));
    dm.AppServer = VarFromDispatch(ref);
    dm.cdsMain->SetProviderName(QStringLiteral("pvdMain"));
    brokers_.SetSysParam(QStringLiteral("SYS150"), QLatin1String(c.Sys150));
    brokers_.ServerValues.SetLines({QStringLiteral("M11_TABLE=MOCTJ"), QStringLiteral("M11_KEY=ID,CODE"),
                                    QStringLiteral("M11_SELECT=SELECT ID, CODE AS C, QTY FROM MOCTJ"),
                                    QStringLiteral("D11_SELECT=SELECT L.ID, L.N FROM L Inner Join M ON M.K=L.K")});
    ASSERT_TRUE(dm.OpenMainData()) << "the colour rows are an extra";
    EXPECT_FALSE(dm.cdsMainColor->Active());
    EXPECT_EQ(dm.MainTable, QStringLiteral("MOCTJ"));
    EXPECT_EQ(dm.KeyFields, QStringLiteral("ID,CODE"));
    EXPECT_EQ(dm.ServerRecordCount, 5);
    // From "SELECT ID, CODE AS C, QTY" the first column ID is dropped and the alias loses AS.
    EXPECT_EQ(dm.SelectList, c.Lists ? QStringLiteral("CODE C, QTY") : QString());
    EXPECT_EQ(dm.DetailJoins, c.Lists ? QStringLiteral(" Inner Join M ON M.K=L.K") : QString());
    EXPECT_EQ(dm.cdsMain->FieldByName(QStringLiteral("CREATOR"))->DisplayLabel(), QStringLiteral("录入者"));
    // Hiding the audit fields hides MODI_DATE but leaves data columns such as CODE visible.
    dm.ShowMainAuditFields(false);
    EXPECT_FALSE(dm.cdsMain->FieldByName(QStringLiteral("MODI_DATE"))->Visible());
    EXPECT_TRUE(dm.cdsMain->FieldByName(QStringLiteral("CODE"))->Visible());
  }
}

// OpenMain(300) opens with a packet of 40. Each Next past the end fetches one more packet: 40, 80,
// and so on to 280, then a last packet of 20 reaches 300.
TEST_F(BaseTest, ScrollingPastTheLastRowFetchesTheNextPacketOfForty) {
  ASSERT_TRUE(OpenMain(300));
  TDataSet* cds = dm_.cdsMain;
  int changes = 0;
  // A named change handler is installed so the test can check that the fetch puts back the same
  // one.
  dm_.dsMain->OnDataChange.Set(QStringLiteral("dsMainDataChange"), [&changes](TField*) { ++changes; });
  int expected = 40;
  EXPECT_EQ(cds->RecordCount(), expected);
  while (expected < 300) {
    while (!cds->Eof()) cds->Next();
    ASSERT_EQ(cds->RecordCount(), expected) << "no row fetched before the end";
    cds->Next();
    // The count grows by 40 per fetch and stops at the server's 300 rows.
    expected = std::min(expected + 40, 300);
    ASSERT_EQ(cds->RecordCount(), expected);
  }
  // After every fetch, controls are enabled again and dsMain's OnDataChange holds the original
  // named handler.
  EXPECT_FALSE(cds->ControlsDisabled());
  EXPECT_TRUE(dm_.dsMain->OnDataChange.Assigned()) << "the change handler is back";
  EXPECT_EQ(dm_.dsMain->OnDataChange.Name(), QStringLiteral("dsMainDataChange"));

  // With FetchOnScroll off, reopening gives the first 40 rows, and Next at the end stays at 40.
  dm_.FetchOnScroll = false;
  dm_.cdsMain->Close();
  dm_.cdsMain->Open();
  while (!cds->Eof()) cds->Next();
  cds->Next();
  EXPECT_EQ(cds->RecordCount(), 40) << "without FetchOnScroll the end stays the end";
}

// When the fetch throws, the exception passes out of Next, but controls are still re-enabled and
// the change handler restored.
TEST_F(BaseTest, AFetchThatFailsPutsTheControlsAndTheChangeHandlerBack) {
  ASSERT_TRUE(OpenMain(100));
  dm_.dsMain->OnDataChange.Set(QStringLiteral("dsMainDataChange"), [](TField*) {});
  while (!dm_.cdsMain->Eof()) dm_.cdsMain->Next();
  // Setting this only after reaching Eof lets the first packet load normally, so only the scroll
  // fetch fails.
  Server().FetchFails = true;
  EXPECT_THROW(dm_.cdsMain->Next(), Exception);
  EXPECT_FALSE(dm_.cdsMain->ControlsDisabled());
  EXPECT_EQ(dm_.dsMain->OnDataChange.Name(), QStringLiteral("dsMainDataChange"));
}

// --- the main dataset's handlers -----------------------------------------------------------

TEST_F(BaseTest, NewRecordsAreStampedInitialisedAndFilledAndEditsStampedOnlyInModifyState) {
  // Append runs the init hook once. It stamps CREATOR with the user ADMIN, sets FLAG to -1 and
  // turns null numeric fields into 0.
  ASSERT_TRUE(OpenMain(3));
  dm_.cdsMain->Append();
  EXPECT_EQ(dm_.InitCalls, 1);
  EXPECT_EQ(Main("CREATOR")->AsString(), QStringLiteral("ADMIN"));
  EXPECT_EQ(Main("FLAG")->AsInteger(), -1);
  EXPECT_FALSE(Main("AMT")->IsNull()) << "null numbers become 0";
  EXPECT_EQ(Main("AMT")->AsFloat(), 0.0);
  dm_.cdsMain->Cancel();

  // Only form state 1 stamps MODIFIER on Edit. States 0 and 2 leave it empty.
  const struct {
    quint8 State;
    const char* Modifier;
  } cases[] = {{0, ""}, {2, ""}, {1, "ADMIN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.State);
    form_.State = c.State;
    dm_.cdsMain->First();
    dm_.cdsMain->Edit();
    EXPECT_EQ(Main("MODIFIER")->AsString(), QLatin1String(c.Modifier));
    // Cancel drops the stamp, so each case starts from the stored row.
    dm_.cdsMain->Cancel();
  }
}

// Post asks the form's required-field check. When it answers false, Post throws EAbort and the
// dataset stays in dsEdit. The second, successful Post makes the check count 2.
TEST_F(BaseTest, APostTheFormRefusesIsAbortedAndScrollRightsFailuresAreSwallowed) {
  ASSERT_TRUE(OpenMain(3));
  form_.State = 1;
  dm_.cdsMain->Edit();
  Main("CODE")->SetAsString(QStringLiteral("X"));
  form_.RequiredAnswer = false;
  EXPECT_THROW(dm_.cdsMain->Post(), EAbort);
  EXPECT_EQ(dm_.cdsMain->State(), dsEdit);
  form_.RequiredAnswer = true;
  dm_.cdsMain->Post();
  EXPECT_EQ(form_.RequiredChecks, 2);

  // A failing scroll-rights check is called once and swallowed, and Next still moves to row 2.
  form_.ScrollRightsFail = true;
  const int before = form_.ScrollRightsCalls;
  EXPECT_NO_THROW(dm_.cdsMain->Next());
  EXPECT_EQ(form_.ScrollRightsCalls, before + 1);
  EXPECT_EQ(dm_.cdsMain->RecNo(), 2);
}

// --- decimals and number entry -----------------------------------------------------------

class NumberTest : public BaseFixture {
protected:
  // The counter answers only SimpleSql. It takes the quoted literal after MF001=, undoubles its
  // quotes and returns the Currencies rows with that code. Every query text is kept in Queries.
  void SetUp() override {
    // CMSMF rows: code, price, money, unit cost, costs amount.
    workCenter_.Counter = [this](const QString& name, const QVariantList& p) -> QVariant {
      if (name != QLatin1String("SimpleSql")) return QVariant();
      Queries << VarToStr(p.value(0));
      // The code as the database reads the quoted literal.
      QString literal = VarToStr(p.value(0)).section(QStringLiteral("MF001="), 1);
      // A literal that is not quoted at both ends gets no rows.
      if (!literal.startsWith(QLatin1Char('\'')) || !literal.endsWith(QLatin1Char('\''))) return QVariant();
      const QString code = literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
      // Every quote in the code must come from a doubled pair. For 'A''B' the inner text has 2
      // quotes and the code A'B has 1, so 1*2 == 2 passes; an inner A'B would give 2 != 1 and no
      // rows.
      if (code.count(QLatin1Char('\'')) * 2 != literal.mid(1, literal.size() - 2).count(QLatin1Char('\'')))
        return QVariant();  // a quote that ends the literal early
      QVariantList rows;
      for (const QVariantList& row : Currencies)
        if (VarToStr(row.value(0)) == code) rows << QVariant(row);
      return rows;
    };
    // AMT gets 2 decimals from a decimal list.
    dm_.DecimalFieldLists.Add(QStringLiteral("2"), QStringLiteral("cdsMain:AMT"));
    // PRICE takes the price digits of the currency in the CUR field.
    dm_.CurrencyFieldLists.Add(QStringLiteral("CUR||cdtPrice"), QStringLiteral("cdsMain:PRICE"));
    // Column sizes as total digits and decimals: AMT=5.2 allows values up to 999.99. FREE has no
    // decimal rule but a 9.4 column.
    dm_.NumberDefs << QStringLiteral("AMT=5.2") << QStringLiteral("FREE=9.4");
    ASSERT_TRUE(OpenMain(3));
    // Quantity fields are set after the open, so QTY is formatted by the quantity rule.
    dm_.SetQuantityFields(QStringLiteral("cdsMain:QTY"));
    form_.State = 1;
    // State 1 and Edit let each test write into the first row.
    dm_.cdsMain->Edit();
  }
  QList<QVariantList> Currencies = {{QStringLiteral("RMB"), 4, 2, 4, 2},
                                    {QStringLiteral("NTD"), 3, 0, 3, 0},
                                    {QStringLiteral("A'B"), 1, 1, 1, 1}};
  QStringList Queries;
};

// Text has commas and blanks removed, is rounded to the field's decimals, then checked against the
// column size. "999.994" rounds to 999.99 and fits, but "999.995" rounds to 1000 and overflows.
// That shows a message with the name and limit and stores 0. Unparseable text stores 0 with no
// message.
TEST_F(NumberTest, EnteredNumbersAreRoundedToTheFieldsDecimalsAndLimitedToTheColumnSize) {
  const struct TCase {
    const char* Field;
    const char* Text;
    double Stored;
    const char* Message;  // "" for none
  } cases[] = {
      {"AMT", "", 0, ""},
      {"AMT", "   ", 0, ""},
      {"AMT", "12.345", 12.35, ""},
      {"AMT", "1,2.5", 12.5, ""},
      {"AMT", "999.99", 999.99, ""},
      {"AMT", "999.994", 999.99, ""},
      {"AMT", "1000", 0, "E100280:AMT|999.99"},
      {"AMT", "999.995", 0, "E100280:AMT|999.99"},
      {"AMT", "-999.99", -999.99, ""},
      {"AMT", "-1000", 0, "E100288:AMT|-999.99"},
      {"AMT", "12x", 0, ""},
      {"QTY", "1,234.5678", 1234.568, ""},
      {"PRICE", "1.23456", 1.2346, ""},
      {"FREE", "2.75", 2.75, ""},
      {"FREE", "1,234.5678", 1234.5678, ""},
      {"FREE", "99999.9995", 99999.9995, ""},
  };
  TScriptedDialogHost dialogs;
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 <- \"%2\"").arg(QLatin1String(c.Field), QLatin1String(c.Text)).toStdString());
    TField* f = Main(c.Field);
    // Presetting 77 shows that empty or bad text stores 0 rather than keeping the old value.
    f->SetAsFloat(77);
    const qsizetype shown = dialogs.Records().size();
    // Only cases with a message script a dialog, answered OK. The others check that no dialog was
    // shown.
    if (*c.Message) dialogs.Expect(kMessageKind, mrOk);
    dm_.NumberFieldSetText(f, QLatin1String(c.Text));
    EXPECT_NEAR(f->AsFloat(), c.Stored, 1e-9);
    if (*c.Message) {
      ASSERT_EQ(dialogs.Records().size(), shown + 1);
      EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QLatin1String(c.Message))) << dialogs.Last().Message.Text.toStdString();
    } else {
      EXPECT_EQ(dialogs.Records().size(), shown);
    }
  }
}

TEST_F(NumberTest, ALimitFollowsTheColumnAndTheFieldsDecimals) {
  const struct TCase {
    const char* Def;  // "" for no entry
    int Decimals;
    double Value;
    double Result;
  } cases[] = {
      {"5.2", 2, 999.99, 999.99},  {"5.2", 2, 1000, 0},       {"5.2", 1, 999.95, 0},
      {"5.2", 1, 999.9, 999.9},    {"5.2", 0, 999.5, 0},      {"5.2", -1, 999.5, 999.5},
      {"5.2", 3, 999.99, 999.99},  {"5.2", 2, -1000, 0},      {"5.0", 2, 99999, 99999},
      {"5.0", 2, 100000, 0},       {"3.3", 2, 12345, 12345},  {"", 2, 1e12, 1e12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 decimals %2 value %3").arg(QLatin1String(c.Def)).arg(c.Decimals).arg(c.Value).toStdString());
    // Each case resets NumberDefs with an unrelated entry, so the lookup must match LIM by name.
    dm_.NumberDefs = QStringList{QStringLiteral("OTHER=1.0")};
    if (*c.Def) dm_.NumberDefs << QStringLiteral("LIM=") + QLatin1String(c.Def);
    EXPECT_DOUBLE_EQ(dm_.LimitNumber(QStringLiteral("LIM"), c.Decimals, false, c.Value), c.Result);
  }
}

// Quantity fields take SYS068 when it is a number, otherwise 3, and they win over decimal lists.
// Names must match whole. Groups split on ";" and names on ",", with line breaks ignored. A "#tag"
// on a decimal entry overrides its name, and a name of 11 gives -1.
TEST_F(NumberTest, DecimalsComeFromWholeNamesInTheListsInTheirOrder) {
  const struct TCase {
    const char* Name;
    const char* Quantity;
    const char* Decimal;  // entry "n" or "n#tag"
    const char* DecimalFields;
    const char* Sys068;  // null: missing
    const char* Field;
    int Decimals;
  } cases[] = {
      {"quantity with sys068", "cdsMain:QTY", "", "", "4", "QTY", 4},
      {"quantity without sys068", "cdsMain:QTY", "", "", nullptr, "QTY", 3},
      {"sys068 not a number", "cdsMain:QTY", "", "", "x", "QTY", 3},
      {"quantity wins over a decimal list", "cdsMain:QTY", "1", "cdsMain:QTY", "2", "QTY", 2},
      {"a longer name is not the field", "cdsMain:QTY2", "", "", "2", "QTY", -1},
      {"a shorter name is not the field", "cdsMain:QT", "", "", "2", "QTY", -1},
      {"name in a later group", "cdsMain:A;cdsBody1:B,\r\nQTY", "", "", "2", "QTY", 2},
      {"decimal list by name", "", "1", "cdsMain:X,AMT", nullptr, "AMT", 1},
      {"decimal list prefix only", "", "1", "cdsMain:AMTX", nullptr, "AMT", -1},
      {"decimal list tag wins", "", "1#5", "cdsMain:AMT", nullptr, "AMT", 5},
      {"decimal name out of range", "", "11", "cdsMain:AMT", nullptr, "AMT", -1},
      {"empty name", "cdsMain:QTY", "", "", "2", "", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh module and brokers per case keep the fixture's parameters and lists out of the
    // lookup.
    TBaseModule dm(nullptr, &form_);
    TBrokers brokers(nullptr, &form_);
    dm.Brokers = &brokers;
    if (c.Sys068) brokers.SetSysParam(QStringLiteral("sys068"), QLatin1String(c.Sys068));
    dm.QuantityFields = QLatin1String(c.Quantity);
    if (*c.Decimal) {
      // "1#5" splits into the list name 1 and the override 5.
      const QStringList parts = QString::fromLatin1(c.Decimal).split(QLatin1Char('#'));
      dm.DecimalFieldLists.Add(parts[0], QLatin1String(c.DecimalFields),
                               parts.size() > 1 ? std::optional<int>(parts[1].toInt()) : std::nullopt);
    }
    EXPECT_EQ(dm.GetFieldDecimals(QLatin1String(c.Field)), c.Decimals);
  }
}

// Digits come from one CMSMF query per code. RMB was read during the open and NTD, A'B and XXX
// once each, making 4 queries. An empty code is never queried, and unknown codes give -1.
TEST_F(NumberTest, CurrencyDigitsAreAskedOncePerCodeWithTheCodeQuoted) {
  const struct TCase {
    const char* Code;
    TCurrencyDigitType Type;
    int Digits;
  } cases[] = {{"RMB", cdtPrice, 4},       {"RMB", cdtMoney, 2},       {"RMB", cdtUnitCost, 4},
               {"RMB", cdtCostsAmount, 2}, {"NTD", cdtMoney, 0},       {"NTD", cdtUnitCost, 3},
               {"A'B", cdtMoney, 1},       {"XXX", cdtMoney, -1},      {"", cdtMoney, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(dm_.GetCurrencyDigits(QLatin1String(c.Code), c.Type), c.Digits);
  }
  // RMB was asked when cdsMain opened (PRICE follows CUR); each other code once.
  EXPECT_EQ(Queries.size(), 4);
  EXPECT_TRUE(Queries.contains(QStringLiteral(
      "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='A''B'")));
  // The extra counter arguments are the field list, the company DEMO and "N".
  const QVariantList sent = workCenter_.CounterParams.last().toList();
  EXPECT_EQ(sent.mid(1), (QVariantList{QStringLiteral("MF001,MF003,MF004,MF005,MF006"), QStringLiteral("DEMO"),
                                       QStringLiteral("N")}));
  // XXX's -1 is cached per code, not per digit type, so a price lookup sends no query.
  EXPECT_EQ(dm_.GetCurrencyDigits(QStringLiteral("XXX"), cdtPrice), -1);
  EXPECT_EQ(Queries.size(), 4) << "an unknown code is remembered too";
}

// AutoZero pads to the field's decimals and Thousand adds separators. QTY has 3 decimals and RMB
// prices 4, so 1234.56785 shows as "1,234.5679". Without AutoZero, 2.5 stays "2.5". An unknown
// currency shows the value as it is.
TEST_F(NumberTest, QuantitiesAndMoneyAreShownWithTheUsersOptions) {
  const struct TCase {
    const char* Field;
    const char* Currency;
    double Value;
    bool AutoZero;
    bool Thousand;
    const char* Shown;
  } cases[] = {
      {"QTY", "RMB", 2.5, false, true, "2.5"},
      {"QTY", "RMB", 2.5, true, true, "2.500"},
      {"QTY", "RMB", 1234.5, true, true, "1,234.500"},
      {"QTY", "RMB", 1234.5, true, false, "1234.500"},
      {"QTY", "RMB", 2, false, false, "2"},
      {"PRICE", "RMB", 1234.56785, true, true, "1,234.5679"},
      {"PRICE", "RMB", 2.5, false, true, "2.5"},
      {"PRICE", "NTD", 1234.5678, true, false, "1234.568"},
      {"PRICE", "XXX", 2.125, true, true, "2.125"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.Field), QLatin1String(c.Currency)).arg(c.Value).toStdString());
    Main("CUR")->SetAsString(QLatin1String(c.Currency));
    Main(c.Field)->SetAsFloat(c.Value);
    // The quantity and money options are set alike, so one case covers whichever rule the field
    // uses.
    dm_.QuantityAutoZero = dm_.MoneyAutoZero = c.AutoZero;
    dm_.QuantityThousand = dm_.MoneyThousand = c.Thousand;
    EXPECT_EQ(Main(c.Field)->DisplayText(), QLatin1String(c.Shown));
  }
  // A null field shows empty text, not 0.
  Main("QTY")->Clear();
  EXPECT_EQ(Main("QTY")->DisplayText(), QString());
}

// The edit format is "##0." plus one "#" per decimal, and -1 gives seven. Unknown fields, unknown
// datasets and the text field CODE are skipped, and handlers are bound only to numeric fields.
TEST_F(NumberTest, FormatsFollowTheDecimalsAndKeepHandlersAlreadyBound) {
  const struct {
    int Decimals;
    const char* EditFormat;
  } cases[] = {{-1, "##0.#######"}, {0, "##0."}, {2, "##0.##"}, {5, "##0.#####"}};
  for (const auto& c : cases) {
    dm_.ApplyNumberFormats(QStringLiteral("cdsMain:FREE,NOSUCH,CODE;cdsNone:FREE"), c.Decimals, true);
    EXPECT_EQ(static_cast<TNumericField*>(Main("FREE"))->EditFormat(), QLatin1String(c.EditFormat)) << c.Decimals;
  }
  EXPECT_EQ(Main("FREE")->OnGetText.Name(), QStringLiteral("MoneyFieldGetText"));
  EXPECT_EQ(Main("FREE")->OnSetText.Name(), QStringLiteral("NumberFieldSetText"));
  EXPECT_FALSE(Main("CODE")->OnSetText.Assigned()) << "text fields are left alone";

  // A handler already bound to OnGetText is kept when formats are applied again.
  Main("AMT")->OnGetText.Set(QStringLiteral("OwnGetText"), [](TField*, QString& t, bool) { t = QStringLiteral("own"); });
  dm_.ApplyNumberFormats(QStringLiteral("cdsMain:AMT"), 2, false);
  EXPECT_EQ(Main("AMT")->OnGetText.Name(), QStringLiteral("OwnGetText"));
  // BeforePost is named again after ApplyNumberFormats, so the events are put back once the
  // formats are set.
  EXPECT_EQ(dm_.cdsMain->BeforePost.Name(), QStringLiteral("cdsMainBeforePost")) << "events back after the formats";

  // Bound through the field: typing goes through the rules.
  Main("FREE")->SetText(QStringLiteral("1,5.25"));
  EXPECT_DOUBLE_EQ(Main("FREE")->AsFloat(), 15.25);
}

// After the open, PRICE carries RMB's 4 price digits. Once CUR is hooked, each change of CUR
// reformats PRICE: NTD gives 3 digits and an unknown code the 7-digit default.
TEST_F(NumberTest, AHookedCurrencyFieldReformatsItsAmountsWhenItChanges) {
  auto* price = static_cast<TNumericField*>(Main("PRICE"));
  EXPECT_EQ(price->EditFormat(), QStringLiteral("##0.####")) << "RMB prices after the open";
  dm_.HookCurrencyField(Main("CUR"));
  Main("CUR")->SetAsString(QStringLiteral("NTD"));
  EXPECT_EQ(price->EditFormat(), QStringLiteral("##0.###"));
  Main("CUR")->SetAsString(QStringLiteral("XXX"));
  EXPECT_EQ(price->EditFormat(), QStringLiteral("##0.#######")) << "no rule for an unknown currency";

  // Hooking a field that already has an OnChange leaves that handler in place.
  Main("CODE")->OnChange.Set(QStringLiteral("OwnChange"), [](TField*) {});
  dm_.HookCurrencyField(Main("CODE"));
  EXPECT_EQ(Main("CODE")->OnChange.Name(), QStringLiteral("OwnChange"));
}

// A list key starting with SYS003 reads the currency from that system parameter instead of a
// field. With NTD, FREE gets the money digits, 0.
TEST_F(NumberTest, TheSystemCurrencyGivesTheDecimalsOfItsSource) {
  brokers_.SetSysParam(QStringLiteral("SYS003"), QStringLiteral("NTD"));
  dm_.CurrencyFieldLists.Add(QStringLiteral("SYS003||cdtMoney"), QStringLiteral("cdsMain:FREE"));
  EXPECT_EQ(dm_.GetFieldDecimals(QStringLiteral("FREE")), 0);
  Main("CUR")->SetAsString(QStringLiteral("NTD"));
  EXPECT_EQ(dm_.GetFieldDecimals(QStringLiteral("PRICE")), 3);
}

// The XML comes from GetUserDefine for the company, user and program. Node text is compared
// without case, so "TRUE" and "True" are true and "no" is false. In a parsed document missing
// nodes count as true. Empty, malformed or failed answers leave all four false.
TEST_F(BaseTest, DisplayOptionsComeFromTheUsersStoredSetting) {
  const struct TCase {
    const char* Name;
    const char* Xml;  // null: the counter raises
    bool QAuto, QThousand, MAuto, MThousand;
  } cases[] = {
      {"nothing stored", "", false, false, false, false},
      {"all four",
       "<NumberFieldsSetting Enabled=\"True\"><QuantityFieldAutoZero>false</QuantityFieldAutoZero>"
       "<QuantityFieldThousand>TRUE</QuantityFieldThousand><MoneyFieldAutoZero>True</MoneyFieldAutoZero>"
       "<MoneyFieldThousand>no</MoneyFieldThousand></NumberFieldsSetting>",
       false, true, true, false},
      {"missing nodes are true", "<NumberFieldsSetting Enabled=\"True\"><MoneyFieldThousand>False</MoneyFieldThousand></NumberFieldsSetting>",
       true, true, true, false},
      {"not a document", "<NumberFieldsSetting><QuantityFieldAutoZero>", false, false, false, false},
      {"the service fails", nullptr, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    workCenter_.Counter = [&c](const QString& name, const QVariantList& p) -> QVariant {
      EXPECT_EQ(name, QStringLiteral("GetUserDefine"));
      EXPECT_EQ(p, (QVariantList{QStringLiteral("DEMO"), QStringLiteral("ADMIN"), QStringLiteral("RTNI01"),
                                 QStringLiteral("NumberFieldsSetting")}));
      // A throwing counter stands for a failed service call, which must not escape
      // LoadNumberDisplaySettings.
      if (!c.Xml) throw EOleError(QStringLiteral("service down"));
      return QString::fromUtf8(c.Xml);
    };
    // Each case starts from all false, so any true value came from the stored setting.
    dm_.QuantityAutoZero = dm_.QuantityThousand = dm_.MoneyAutoZero = dm_.MoneyThousand = false;
    dm_.LoadNumberDisplaySettings();
    EXPECT_EQ(dm_.QuantityAutoZero, c.QAuto);
    EXPECT_EQ(dm_.QuantityThousand, c.QThousand);
    EXPECT_EQ(dm_.MoneyAutoZero, c.MAuto);
    EXPECT_EQ(dm_.MoneyThousand, c.MThousand);
  }
}

// The query returns name, size and decimals per column. Each is added as "name=size.decimals" only
// if no entry has that name, so AMT keeps 9.4 and TJ006 is added once over two loads. OTHER adds
// nothing.
TEST_F(BaseTest, ColumnSizesAreLoadedOncePerField) {
  workCenter_.Query = [](const QVariantList& p) -> QVariant {
    if (p.value(0).toString() != QLatin1String("MOCTJ")) return QVariant();
    return QVariantList{QVariantList{QStringLiteral("TJ006"), 16, 3}, QVariantList{QStringLiteral("AMT"), 5, 2}};
  };
  dm_.NumberDefs << QStringLiteral("AMT=9.4");
  dm_.LoadNumberDefs(QStringLiteral("MOCTJ"));
  dm_.LoadNumberDefs(QStringLiteral("MOCTJ"));
  dm_.LoadNumberDefs(QStringLiteral("OTHER"));
  EXPECT_EQ(dm_.NumberDefs, (QStringList{QStringLiteral("AMT=9.4"), QStringLiteral("TJ006=16.3")}));
  // The first query asks for the table with the key NUMFD|01|MOCTJ.
  EXPECT_EQ(workCenter_.QueryAsked.first(), QStringLiteral("NUMFD|01|MOCTJ"));
}

// --- base-data rights ----------------------------------------------------------------------

class RightsTest : public BaseFixture {
protected:
  // Eight rows with MAX_RECORD 40 load at once. The H11 keys are CODE and CUR of MOCTJ.
  void SetUp() override {
    ASSERT_TRUE(OpenMain(8, {QStringLiteral("MAX_RECORD=40"), QStringLiteral("M11_TABLE=MOCTJ"),
                             QStringLiteral("M11_KEY=CODE"), QStringLiteral("H11_KEY=MOCTJ.CODE,CUR"),
                             QStringLiteral("H11_TABLE=MOCTJ")}));
  }
  // The key of entry row id as the server builds it: values padded to the
  // field sizes, joined by "-".
  static QString Key(int id) {
    // A zero-padded id padded to 10 characters, then "-RMB": id 3 gives "C0003     -RMB".
    return QStringLiteral("C%1").arg(id, 4, 10, QLatin1Char('0')).leftJustified(10, QLatin1Char(' ')) +
           QStringLiteral("-RMB");
  }
  // The answer is a count followed by the permitted keys; the count defaults to the number of ids.
  static QVariant Permitted(const QList<int>& ids, int count = -1) {
    QVariantList keys;
    for (int id : ids) keys << Key(id);
    return QVariantList{count < 0 ? int(ids.size()) : count, keys};
  }
};

// No answer or an empty answer permits all, and a count of 0 refuses all, naming "ALL". Refused
// keys are joined by ";". After four, a fifth refused row adds "..." instead of more names.
TEST_F(RightsTest, TheAnswerDecidesAndDeniedNamesUpToFourKeys) {
  const struct TCase {
    const char* Name;
    QVariant Answer;
    bool Result;
    QString Denied;
  } cases[] = {
      {"no answer", QVariant(), true, QString()},
      {"an empty answer", QVariantList{}, true, QString()},
      {"nothing permitted", QVariantList{0}, false, QStringLiteral("ALL")},
      {"every row", Permitted({1, 2, 3, 4, 5, 6, 7, 8}), true, QString()},
      {"two refused", Permitted({1, 2, 4, 5, 6, 8}), false, Key(3) + QLatin1Char(';') + Key(7)},
      {"four refused", Permitted({1, 3, 5, 7}), false, QStringList{Key(2), Key(4), Key(6), Key(8)}.join(QLatin1Char(';'))},
      {"more than four refused", Permitted({8}), false,
       QStringList{Key(1), Key(2), Key(3), Key(4), QStringLiteral("...")}.join(QLatin1Char(';'))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Server().LimitedAnswer = c.Answer;
    dm_.cdsMain->First();
    // MoveBy(2) from the first row lands on row 3. The check must return there after walking the
    // rows.
    dm_.cdsMain->MoveBy(2);
    // "stale" shows that the denied text is always rewritten, even to empty.
    QString denied = QStringLiteral("stale");
    EXPECT_EQ(dm_.GetBaseDataRights(dm_.cdsMain, QStringLiteral("H11"), denied), c.Result);
    EXPECT_EQ(denied, c.Denied);
    EXPECT_EQ(dm_.cdsMain->RecNo(), 3) << "back on the row it was on";
    EXPECT_FALSE(dm_.cdsMain->ControlsDisabled());
  }
}

// The condition is built from the posted value with its quote doubled: 'O''K'. The prefix H11_ is
// sent as given; the next test shows F11 gains "_". The third argument is the row count, 8, and
// the first two are passed by reference.
TEST_F(RightsTest, TheConditionIsBuiltFromStoredValuesAndFailuresCountAsPermitted) {
  form_.State = 1;
  dm_.cdsMain->Edit();
  Main("CODE")->SetAsString(QStringLiteral("O'K"));
  dm_.cdsMain->Post();
  Server().LimitedAnswer = Permitted({1, 2, 3, 4, 5, 6, 7, 8});
  QString denied;
  dm_.GetBaseDataRights(dm_.cdsMain, QStringLiteral("H11_"), denied);
  ASSERT_EQ(Server().LimitedArgs.size(), 3);
  EXPECT_EQ(Server().LimitedArgs[0], QVariant(QStringLiteral("H11_")));
  EXPECT_EQ(Server().LimitedArgs[1], QVariant(QStringLiteral("MOCTJ.CODE='O''K'")));
  EXPECT_EQ(Server().LimitedArgs[2].toInt(), 8);
  EXPECT_EQ(Server().LimitedByRef & (ByRefArg(0) | ByRefArg(1)), ByRefArg(0) | ByRefArg(1));

  // A failing rights call counts as permitted and clears denied. It writes "rights table
  // unavailable" to today's alert log for RTNI01.
  Server().LimitedFails = true;
  denied = QStringLiteral("stale");
  EXPECT_TRUE(dm_.GetBaseDataRights(dm_.cdsMain, QStringLiteral("H11"), denied));
  EXPECT_EQ(denied, QString());
  QFile log(AlertLogFileName(AlertLogFolder(), QStringLiteral("RTNI01"), QStringLiteral("D"), QDate::currentDate()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("rights table unavailable")));
}

// A body dataset is checked with D11_KEY and D11_TABLE and the F11_KEY column. Keys come padded to
// the field size of 10, so the refused B2 is named as "B2        ".
TEST_F(RightsTest, DetailRightsTakeTheBodysKeysAndTable) {
  auto* body = new TClientDataSet(&dm_);
  body->setObjectName(QStringLiteral("cdsBody1"));
  body->CreateField(ftString, QStringLiteral("TK002"), 10);
  body->CreateDataSet();
  for (const char* key : {"B1", "B2"}) {
    body->Append();
    body->FieldByName(QStringLiteral("TK002"))->SetAsString(QLatin1String(key));
    body->Post();
  }
  brokers_.ServerValues.Set(QStringLiteral("D11_KEY"), QStringLiteral("TK002"));
  brokers_.ServerValues.Set(QStringLiteral("D11_TABLE"), QStringLiteral("MOCTK"));
  brokers_.ServerValues.Set(QStringLiteral("F11_KEY"), QStringLiteral("MOCTK.TK002"));
  Server().LimitedAnswer = QVariantList{1, QVariantList{QStringLiteral("B1        ")}};
  QString denied;
  EXPECT_FALSE(dm_.GetBaseDataRights(body, QStringLiteral("F11"), denied));
  EXPECT_EQ(denied, QStringLiteral("B2        "));
  ASSERT_EQ(Server().LimitedArgs.size(), 3);
  EXPECT_EQ(Server().LimitedArgs[0], QVariant(QStringLiteral("F11_")));
  // The condition uses the unpadded value of the current row, B2, the row last appended.
  EXPECT_EQ(Server().LimitedArgs[1], QVariant(QStringLiteral("MOCTK.TK002='B2'")));
  EXPECT_EQ(Server().LimitedArgs[2].toInt(), 2);
}

// An empty dataset is permitted at once and the server is not called.
TEST_F(RightsTest, AnEmptyDatasetIsNotAsked) {
  const int before = Server().LimitedCalls;
  TClientDataSet empty;
  QString denied;
  EXPECT_TRUE(dm_.GetBaseDataRights(&empty, QStringLiteral("H11"), denied));
  EXPECT_EQ(Server().LimitedCalls, before);
}

}  // namespace
}  // namespace vantor::test
