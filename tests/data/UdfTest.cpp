// User-defined fields computed by the server: the definitions query and
// what is read from its answer, the values sent for a definition, answers
// that hold no value, a failing server, and the change rules (the field's
// own handler first, a chain of rules, a rule that reaches itself, one
// message per change).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include "RadicalTestSupport.h"
#include "SingleFormSide.h"
#include "data/libUDF.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FieldTypes.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"

namespace vantor::test {
namespace {

class UdfTest : public ::testing::Test {
protected:
  // Members are built in declaration order, so form_ exists before brokers_ takes its address as
  // owner. The counter service reaches the broker only as a dispatch variant; the test keeps
  // counter_ to write procedures and read calls. Both datasets get the same five fields and one
  // appended record, but only main_ is registered with the form.
  UdfTest() : suite_(QStringLiteral(VANTOR_BIN_DIR)), brokers_(nullptr, &form_) {
    brokers_.ProgramID = QStringLiteral("RTNI01");
    brokers_.UserID = QStringLiteral("ADMIN");
    // Both names are "DEMO", which is why every procedure call in these tests carries "DEMO" as
    // its third parameter.
    brokers_.CompanyID = brokers_.DatabaseName = QStringLiteral("DEMO");
    workCenter_.Attach(brokers_);
    counter_ = new TCounterService;
    counterRef_ = TDispatchRef(counter_);
    brokers_.CounterService = VarFromDispatch(counterRef_);

    for (TClientDataSet* ds : {&main_, &other_}) {
      ds->CreateField(ftString, QStringLiteral("TJ001"), 10);
      ds->CreateField(ftString, QStringLiteral("UDF01"), 255);
      ds->CreateField(ftString, QStringLiteral("UDF02"), 255);
      ds->CreateField(ftFloat, QStringLiteral("UDF51"));
      ds->CreateField(ftFloat, QStringLiteral("UDF52"));
      // CreateDataSet and then Append leave one record being inserted, so field setters work at
      // once and a later Post gives one record.
      ds->CreateDataSet();
      ds->Append();
    }
    main_.setObjectName(QStringLiteral("cdsMain"));
    // ResolveField searches only form_.Datasets, so names are resolved against main_ alone and
    // never against other_.
    form_.Datasets << &main_;
  }

  // FieldByName is used for names the fixture created, so the result is not checked for null.
  TField* Main(const char* name) { return main_.FieldByName(QLatin1String(name)); }

  // Definitions answered by "SimpleSql": rows of [TL006, TL013, TL012].
  void Definitions(const QList<QVariantList>& rows) {
    // QHash::insert replaces any earlier "SIMPLESQL" procedure, so each call redefines the answer.
    // The rows are captured by value so the lambda outlives the argument, and each row becomes one
    // inner array of the answer.
    counter_->Procedures.insert(QStringLiteral("SIMPLESQL"), [rows](const QVariantList&) {
      QVariantList answer;
      for (const QVariantList& r : rows) answer << QVariant(r);
      return QVariant(answer);
    });
  }
  // "QueryUDFData" answers [[f(key, values)]].
  void Compute(std::function<QString(const QString& key, const QVariantList& values)> f) {
    counter_->Procedures.insert(QStringLiteral("QUERYUDFDATA"), [f](const QVariantList& p) {
      // The key is read from parameter 0 and the related values from parameter 4. The result is
      // wrapped as a one-row, one-cell array, the only shape QueryUdfValue reads as a value.
      return QVariant(QVariantList{QVariantList{f(VarToStr(p.value(0)), p.value(4).toList())}});
    });
  }
  std::unique_ptr<TUDFFields> Hooked() {
    // The callback captures this rather than the pointer, so it reads hooked_ at change time,
    // after the assignment below has set it.
    std::unique_ptr<TUDFFields> rules =
        HookRelatedFields(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"), [this](TField* f) {
          hooked_->ApplyRules(f, &main_, &brokers_);
        });
    hooked_ = rules.get();
    return rules;
  }
  // Failures that are logged instead of shown end up in the suite's alert log, which tests search
  // for the server's message.
  QString AlertLog() const { return suite_.AlertLogText(); }

  TTempSuite suite_;
  TSingleFormSide form_;
  TRadicalWorkCenter workCenter_;
  TBrokers brokers_;
  TCounterService* counter_;
  TDispatchRef counterRef_;
  TClientDataSet main_, other_;
  TUDFFields* hooked_ = nullptr;
};

// --- loading ---------------------------------------------------------------------------------

TEST_F(UdfTest, TheDefinitionsQueryNamesTheModeThePageAndTheProgramQuoted) {
  // Only an exact "Y" or "N" picks a TL012 condition; an empty mode and a lower-case "y" both fall
  // back to " 1=1 ".
  struct TCase {
    const char* Mode;
    const char* Condition;
  } cases[] = {{"Y", " TL012 <> '' "}, {"N", " TL012 = '' "}, {"", " 1=1 "}, {"y", " 1=1 "}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    // Calls are cleared per case so index 0 is always this case's query.
    counter_->Calls.clear();
    Definitions({});
    // The program ID contains a quote, which the expected SQL doubles to 'RT''01'.
    LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("RT'01"), QStringLiteral("Z01"), QLatin1String(c.Mode));
    ASSERT_EQ(counter_->Calls.size(), 1);
    EXPECT_EQ(counter_->Calls[0].Name, QStringLiteral("SimpleSql"));
    const QString expected =
        QStringLiteral(" SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 AND "
                       "TL010 = 'Y'  WHERE ") +
        QLatin1String(c.Condition) +
        QStringLiteral(" AND TK003 = 'Y' AND TL005 = 'Z01' AND TL003 = 'RT''01' ORDER BY TL011 ");
    // The parameters are the SQL text, the column list, the database name and a literal "N".
    const QVariantList params{expected, QStringLiteral("TL006,TL013,TL012"), QStringLiteral("DEMO"),
                              QStringLiteral("N")};
    EXPECT_EQ(counter_->Calls[0].Params, params);
  }
}

TEST_F(UdfTest, EachRowIsADefinitionWithItsRelatedFieldsResolvedByTheForm) {
  // The related text is split on ';', and pieces are trimmed with empty ones dropped. "TJ001;
  // NOSUCH" gives two items, and "TJ001;;UDF01;" also gives two. Empty text and a null both give
  // none.
  Definitions({{"UDF01", "K01", "TJ001; NOSUCH"}, {"UDF02", "K02", ""}, {"UDF51", "K51", Null()},
               {"UDF52", "K52", "TJ001;;UDF01;"}});
  const std::unique_ptr<TUDFFields> defs =
      LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"), QStringLiteral("A"));
  struct TExpected {
    const char* FieldName;
    const char* Key;
    QStringList Related;
    QList<TField*> Fields;
  } expected[] = {
      {"UDF01", "K01", {"TJ001", "NOSUCH"}, {Main("TJ001"), nullptr}},
      {"UDF02", "K02", {}, {}},
      {"UDF51", "K51", {}, {}},
      {"UDF52", "K52", {"TJ001", "UDF01"}, {Main("TJ001"), Main("UDF01")}},
  };
  ASSERT_EQ(defs->Count(), 4);
  for (int i = 0; i < defs->Count(); ++i) {
    SCOPED_TRACE(i);
    const TUDFField* d = defs->Items(i);
    EXPECT_EQ(d->FieldName, QLatin1String(expected[i].FieldName));
    EXPECT_EQ(d->Key, QLatin1String(expected[i].Key));
    EXPECT_EQ(d->Collection(), defs.get());
    ASSERT_EQ(d->RelatedFields().Count(), expected[i].Related.size());
    for (int r = 0; r < d->RelatedFields().Count(); ++r) {
      EXPECT_EQ(d->RelatedFields().Items(r)->FieldName, expected[i].Related[r]);
      // An unresolved name such as NOSUCH stays in the list with a null field rather than being
      // dropped.
      EXPECT_EQ(d->RelatedFields().Items(r)->Field.data(), expected[i].Fields[r]);
      EXPECT_EQ(d->RelatedFields().Items(r)->Index(), r);
    }
  }
  EXPECT_EQ(defs->Items(0)->RelatedFields().FindByField(Main("TJ001")), defs->Items(0)->RelatedFields().Items(0));
  EXPECT_EQ(defs->Items(0)->RelatedFields().FindByField(Main("UDF01")), nullptr);
  // Searching for null must not match the unresolved NOSUCH item, whose field is also null.
  EXPECT_EQ(defs->Items(0)->RelatedFields().FindByField(nullptr), nullptr) << "an unresolved item is no match";
}

TEST_F(UdfTest, AFailingDefinitionsQueryGivesNoDefinitionsAndIsLogged) {
  // No "SimpleSql" procedure: the service raises.
  const std::unique_ptr<TUDFFields> defs =
      LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"), QStringLiteral("N"));
  EXPECT_EQ(defs->Count(), 0);
  EXPECT_TRUE(AlertLog().contains(QStringLiteral("no procedure named SimpleSql"))) << AlertLog().toStdString();
}

// --- computing one definition -----------------------------------------------------------------

TEST_F(UdfTest, ValuesAreTheRelatedTextsOrTheOverridesOfUnresolvedNames) {
  Definitions({{"UDF01", "K01", "TJ001;NOSUCH"}});
  const auto defs =
      LoadUdfDefinitions(&brokers_, &form_, QStringLiteral("RTNI01"), QStringLiteral("Z01"), QStringLiteral("Y"));
  ASSERT_EQ(defs->Count(), 1);
  Main("TJ001")->SetAsString(QStringLiteral("S01"));
  // The result echoes the second value, so each case can see what was sent for the unresolved
  // NOSUCH.
  Compute([](const QString& key, const QVariantList& v) { return key + QLatin1Char(':') + VarToStr(v.value(1)); });
  // Overrides are "NAME=value" texts, matched case-insensitively against unresolved names only.
  // "nosuch=abc" fills NOSUCH, while "TJ001=zzz" is ignored because TJ001 resolved and sends its
  // own text "S01".
  struct TCase {
    const char* Name;
    QStringList Overrides;
    const char* Sent;
  } cases[] = {
      {"no override: empty", {}, ""},
      {"override by name, any case", {"OTHER=x", "nosuch=abc"}, "abc"},
      {"override of the resolved field is not used", {"TJ001=zzz"}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    counter_->Calls.clear();
    QString value;
    EXPECT_TRUE(QueryUdfValue(&brokers_, defs->Items(0), c.Overrides, value));
    ASSERT_EQ(counter_->Calls.size(), 1);
    // The values list follows related-field order, with TJ001's text first and then the NOSUCH
    // value or an empty string.
    const QVariantList sent{QStringLiteral("K01"), QString(), QStringLiteral("DEMO"), QStringLiteral("N"),
                            QVariantList{QStringLiteral("S01"), QLatin1String(c.Sent)}};
    EXPECT_EQ(counter_->Calls[0].Name, QStringLiteral("QueryUDFData"));
    EXPECT_EQ(counter_->Calls[0].Params, sent);
    EXPECT_EQ(value, QStringLiteral("K01:") + QLatin1String(c.Sent));
  }
}

// Only an outer array whose first element is a non-empty array counts. Its first cell becomes the
// text, so 12.5 gives "12.5", and every other shape returns false.
TEST_F(UdfTest, OnlyAnArrayWhoseFirstElementIsAnArrayGivesAValue) {
  struct TCase {
    const char* Name;
    QVariant Answer;
    bool Found;
    const char* Value;
  } cases[] = {
      {"one row", QVariantList{QVariantList{QStringLiteral("v"), QStringLiteral("w")}}, true, "v"},
      {"number", QVariantList{QVariantList{12.5}}, true, "12.5"},
      {"no row", QVariantList{}, false, ""},
      {"row without cells", QVariantList{QVariantList{}}, false, ""},
      {"flat array", QVariantList{QStringLiteral("x")}, false, ""},
      {"text", QStringLiteral("text"), false, ""},
      {"unassigned", QVariant(), false, ""},
      {"null", Null(), false, ""},
  };
  TUDFFields defs;
  // The definition is built by hand, so it has a key but no related fields, and the values list is
  // empty.
  TUDFField* d = defs.Add();
  d->Key = QStringLiteral("K");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Capturing c by reference is enough because the procedure is replaced each iteration before
    // it is called.
    counter_->Procedures.insert(QStringLiteral("QUERYUDFDATA"), [&c](const QVariantList&) { return c.Answer; });
    // The "stale" start shows the output is overwritten with an empty string even when no value is
    // found.
    QString value = QStringLiteral("stale");
    EXPECT_EQ(QueryUdfValue(&brokers_, d, {}, value), c.Found);
    EXPECT_EQ(value, QLatin1String(c.Value));
  }
}

TEST_F(UdfTest, AServerFailureIsLoggedAndLeavesTheFieldSoTheRecordStillPosts) {
  Definitions({{"UDF01", "K01", "TJ001"}});
  counter_->Procedures.insert(QStringLiteral("QUERYUDFDATA"), [](const QVariantList&) -> QVariant {
    throw EOleError(QStringLiteral("rule K01 cannot be computed"));
  });
  const auto rules = Hooked();
  Main("UDF01")->SetAsString(QStringLiteral("before"));
  // No Expect is registered, so an empty record list shows the failure was logged but never shown.
  TScriptedDialogHost dialogs;  // nothing is shown
  Main("TJ001")->SetAsString(QStringLiteral("S01"));
  EXPECT_EQ(counter_->CallsOf(QStringLiteral("QueryUDFData")), 1);
  EXPECT_EQ(Main("UDF01")->AsString(), QStringLiteral("before"));
  EXPECT_TRUE(AlertLog().contains(QStringLiteral("rule K01 cannot be computed"))) << AlertLog().toStdString();
  // The unchanged field must not block posting; the one inserted record becomes the dataset's only
  // record.
  EXPECT_NO_THROW(main_.Post());
  EXPECT_EQ(main_.RecordCount(), 1);
  EXPECT_TRUE(dialogs.Records().isEmpty());
}

// --- change rules -------------------------------------------------------------------------------

TEST_F(UdfTest, TheFieldsOwnHandlerRunsFirstThenItsDefinitionsAreWritten) {
  QStringList order;
  // The handler is set before hooking so HookRelatedFields can keep it; the hooked field then
  // answers with the name "ApplyUdfRule".
  Main("TJ001")->OnChange.Set(QStringLiteral("cdsMainTJ001Change"), [&](TField* f) {
    order << QStringLiteral("own:") + f->AsString();
  });
  Definitions({{"UDF01", "K01", "TJ001"}, {"UDF02", "K02", "TJ001"}, {"UDF51", "K51", ""}});
  Compute([&](const QString& key, const QVariantList& v) {
    order << key;
    return key + QLatin1Char('/') + VarToStr(v.value(0));
  });
  const auto rules = Hooked();
  EXPECT_EQ(Main("TJ001")->OnChange.Name(), QStringLiteral("ApplyUdfRule"));
  Main("TJ001")->SetAsString(QStringLiteral("S01"));
  // The own handler sees the new text first, and then definitions are computed in definition
  // order; UDF51 has no related field and is not run.
  EXPECT_EQ(order, (QStringList{"own:S01", "K01", "K02"}));
  EXPECT_EQ(Main("UDF01")->AsString(), QStringLiteral("K01/S01"));
  EXPECT_EQ(Main("UDF02")->AsString(), QStringLiteral("K02/S01"));
  EXPECT_EQ(Main("UDF51")->AsString(), QString()) << "a definition without related fields acts on new records only";

  // Unhooking puts back the original handler name and behaviour, so the later change runs only the
  // own handler.
  rules->Unhook();
  EXPECT_EQ(Main("TJ001")->OnChange.Name(), QStringLiteral("cdsMainTJ001Change"));
  order.clear();
  Main("TJ001")->SetAsString(QStringLiteral("S02"));
  EXPECT_EQ(order, QStringList{"own:S02"});
}

// Each related item must remember the field's original handler, not the "ApplyUdfRule" installed
// by the first definition. Otherwise a change would call the own handler twice or re-enter the
// rules.
TEST_F(UdfTest, AFieldRelatedToTwoDefinitionsKeepsItsOwnHandlerInBoth) {
  int own = 0;
  Main("TJ001")->OnChange.Set(QStringLiteral("cdsMainTJ001Change"), [&](TField*) { ++own; });
  Definitions({{"UDF01", "K01", "TJ001"}, {"UDF02", "K02", "UDF51;TJ001"}});
  Compute([](const QString& key, const QVariantList&) { return key; });
  const auto rules = Hooked();
  for (int i = 0; i < 2; ++i) {
    const TUDFRelatedField* item = rules->Items(i)->RelatedFields().FindByField(Main("TJ001"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->OnChange.Name, QStringLiteral("cdsMainTJ001Change"));
  }
  Main("TJ001")->SetAsString(QStringLiteral("S01"));
  EXPECT_EQ(own, 1);
  EXPECT_EQ(counter_->CallsOf(QStringLiteral("QueryUDFData")), 2);
}

TEST_F(UdfTest, OnlyFieldsOfTheMainDatasetRecompute) {
  Definitions({{"UDF01", "K01", "TJ001"}});
  Compute([](const QString&, const QVariantList&) { return QStringLiteral("computed"); });
  const auto rules = Hooked();
  // The field is from other_ although named like main_'s, and the second call passes no main
  // dataset; neither call computes anything.
  rules->ApplyRules(other_.FieldByName(QStringLiteral("TJ001")), &main_, &brokers_);
  rules->ApplyRules(Main("TJ001"), nullptr, &brokers_);
  EXPECT_EQ(counter_->CallsOf(QStringLiteral("QueryUDFData")), 0);
  EXPECT_TRUE(Main("UDF01")->AsString().isEmpty());
}

// Chain: TJ001 runs A, writing "A(x)" to UDF01, which runs B and writes "B(A(x))". Each other:
// writing x to UDF02 runs A, then B, whose write would restart A, so it stops after 2
// computations. Itself: A writes "A(x)" once, and UDF02 stays empty.
TEST_F(UdfTest, ARuleChainRunsAndARuleReachingItselfStops) {
  struct TCase {
    const char* Name;
    QList<QVariantList> Definitions;
    const char* Changed;
    int Computations;
    const char* Udf01;
    const char* Udf02;
  } cases[] = {
      // TJ001 -> UDF01 -> UDF02: each rule sees the value the one before wrote.
      {"chain", {{"UDF01", "A", "TJ001"}, {"UDF02", "B", "UDF01"}}, "TJ001", 2, "A(x)", "B(A(x))"},
      // UDF01 <-> UDF02: B writes UDF02 again, which would start A again.
      {"each other", {{"UDF01", "A", "UDF02"}, {"UDF02", "B", "UDF01"}}, "UDF02", 2, "A(x)", "B(A(x))"},
      // A rule related to its own field.
      {"itself", {{"UDF01", "A", "UDF01"}}, "UDF01", 1, "A(x)", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    counter_->Calls.clear();
    // Fields are cleared so one case's written values do not feed the next.
    for (const char* f : {"TJ001", "UDF01", "UDF02"}) Main(f)->Clear();
    Definitions(c.Definitions);
    Compute([](const QString& key, const QVariantList& v) {
      return key + QLatin1Char('(') + VarToStr(v.value(0)) + QLatin1Char(')');
    });
    {
      // The rules live only inside this block, so each case hooks its own freshly loaded
      // definitions.
      const auto rules = Hooked();
      Main(c.Changed)->SetAsString(QStringLiteral("x"));
    }
    EXPECT_EQ(counter_->CallsOf(QStringLiteral("QueryUDFData")), c.Computations);
    EXPECT_EQ(Main("UDF01")->AsString(), QLatin1String(c.Udf01));
    EXPECT_EQ(Main("UDF02")->AsString(), QLatin1String(c.Udf02));
  }
}

TEST_F(UdfTest, ARefusedValueIsReportedOncePerChange) {
  // Two number fields given text: both refuse; the user hears it once per change.
  Definitions({{"UDF51", "K51", "TJ001"}, {"UDF52", "K52", "TJ001"}, {"UDF01", "K01", "TJ001"}});
  Compute([](const QString& key, const QVariantList&) { return QStringLiteral("not a number ") + key; });
  const auto rules = Hooked();
  TScriptedDialogHost dialogs;
  // One expected message is answered with OK, so the record count grows from 1 to 2 across the two
  // changes, showing the once-per-change limit resets.
  dialogs.Expect(kMessageKind, mrOk);
  Main("TJ001")->SetAsString(QStringLiteral("S01"));
  ASSERT_EQ(dialogs.Records().size(), 1);
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("E000032:自定义栏位(UDF51)赋值错误")))
      << dialogs.Last().Message.Text.toStdString();
  EXPECT_EQ(Main("UDF01")->AsString(), QStringLiteral("not a number K01")) << "the fields after a refusal still get theirs";
  // The refused field is left null rather than holding part of the text.
  EXPECT_TRUE(Main("UDF51")->IsNull());

  dialogs.Expect(kMessageKind, mrOk);
  Main("TJ001")->SetAsString(QStringLiteral("S02"));
  EXPECT_EQ(dialogs.Records().size(), 2) << "a new change reports again";
}

}  // namespace
}  // namespace vantor::test
