// The root data module's field handlers and server code checks: every date
// display kind, year-months, years, month-days, times, second counts,
// percentages and number formats as tables; the validation edge cases; the
// checks that fill and clear their targets; key conditions from stored
// values; code entry by the system parameters.
#include <gtest/gtest.h>

#include "RadicalTestSupport.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "util/ScriptedDialogHost.h"

namespace vantor::test {
namespace {

// Fixture that wires the data module under test to a broker and a scripted work center. It also
// builds one dataset with string, integer, float and date fields and a single appended record,
// which every test edits in place.
class RadicalFieldsTest : public ::testing::Test {
protected:
  // The members are constructed in declaration order, and form_ comes first, so its address is
  // valid when brokers_ and dm_ receive it here.
  RadicalFieldsTest() : brokers_(nullptr, &form_), dm_(nullptr, &form_) {
    brokers_.UserID = QStringLiteral("ADMIN");
    brokers_.CompanyID = brokers_.DatabaseName = QStringLiteral("DEMO");
    // Attaching the work center to the broker routes the module's server checks and lookups to the
    // answers, counters and logs that the tests fill and read on workCenter_.
    workCenter_.Attach(brokers_);
    // The module reads the system parameters and reaches the server through this broker pointer,
    // so it must be set before any handler runs.
    dm_.Brokers = &brokers_;
    // The seven text fields share size 20. F is the scratch field for the handler tables, and the
    // others are targets, keys or the bar-code mode field.
    for (const char* name : {"F", "SUPPLIER", "NAME", "SHORT", "PHONE", "DAY", "NOTE"})
      ds_.CreateField(ftString, QLatin1String(name), 20);
    ds_.CreateField(ftInteger, QStringLiteral("SECS"));
    ds_.CreateField(ftFloat, QStringLiteral("RATE"));
    ds_.CreateField(ftFloat, QStringLiteral("QTY"));
    ds_.CreateField(ftDate, QStringLiteral("DDATE"));
    // CreateDataSet must follow every CreateField. Append then gives a current record, so every
    // later SetValue or SetText lands in that one row.
    ds_.CreateDataSet();
    ds_.Append();
  }
  TField* F(const char* name) { return ds_.FieldByName(QLatin1String(name)); }
  // The text a field shows after a handler of that name got its stored value.
  QString Shown(const char* handler, const QVariant& stored, const char* field = "F") {
    // All three handler slots are cleared first, so a handler bound by an earlier call cannot
    // convert the value or run validation on it.
    TField* f = F(field);
    f->OnGetText.Clear();
    f->OnSetText.Clear();
    f->OnValidate.Clear();
    // The raw value goes in before the handler is bound, so only the GetText handler bound next
    // shapes what Text() returns.
    f->SetValue(stored);
    // Binding fails the test if the handler name is not known, and Text() then runs the bound
    // handler on the stored value.
    EXPECT_TRUE(dm_.BindFieldHandler(f, QLatin1String(handler)));
    return f->Text();
  }
  QVariant Stored(const char* handler, const QString& typed, const char* field = "F") {
    TField* f = F(field);
    f->OnGetText.Clear();
    f->OnValidate.Clear();
    // The value is emptied first, so a handler that stores nothing leaves the field null. VarToStr
    // then shows that as the "" the tables expect for refused text.
    f->Clear();
    EXPECT_TRUE(dm_.BindFieldHandler(f, QLatin1String(handler)));
    f->SetText(typed);
    // The SetText handler is unbound after use, so later direct sets on this field are stored as
    // given.
    f->OnSetText.Clear();
    return f->Value();
  }

  // Member order matters: form_ must precede brokers_ and dm_, and ds_ is destroyed before dm_.
  TRadicalFormSide form_;
  // The work center holds the scripted answers (Answers, Lookups) and records calls (CheckCalls,
  // LastCheckParams, LookupLog, LastLookup) for the assertions.
  TRadicalWorkCenter workCenter_;
  TBrokers brokers_;
  // The module under test. DateFormatKind, DateSeparator and BarCodeModeField are set per case and
  // persist between cases.
  TdmRadical dm_;
  TClientDataSet ds_;
};

// --- dates of every kind ---------------------------------------------------------------------

struct TDateKindCase {
  // Kind is written to DateFormatKind and Separator to DateSeparator before the row's checks.
  int Kind;
  const char* Separator;
  // StoredDate is yyyyMMdd text. ShownDate is both what DateFieldGetText must show and what
  // DateFieldSetText must take back to StoredDate.
  const char* StoredDate;
  const char* ShownDate;
  // Each mask ends in ";1; ", and the year mask is derived from YMMask below rather than listed.
  const char* DateMask;
  const char* ShownYM;      // of the date's first six digits
  const char* YMMask;
  const char* ShownYear;    // of its first four
};

// In this table, kinds 4 and 5 show the year less 1911: 2024 becomes 113 and 1999 becomes 88. Kind
// 5 pads that year to three digits (088). Kind 2 puts month first and kind 3 puts day first.
TEST_F(RadicalFieldsTest, EveryDateKindShowsStoresAndMasksItsForm) {
  const TDateKindCase cases[] = {
      {1, "/", "20240105", "2024/01/05", "9999/99/99;1; ", "2024/01", "9999/99;1; ", "2024"},
      {2, "/", "20240105", "01/05/2024", "99/99/9999;1; ", "01/2024", "99/9999;1; ", "2024"},
      {3, "-", "20240105", "05-01-2024", "99-99-9999;1; ", "01-2024", "99-9999;1; ", "2024"},
      {4, "/", "20240105", "113/01/05", "999/99/99;1; ", "113/01", "999/99;1; ", "113"},
      {4, ".", "19990301", "88.03.01", "999.99.99;1; ", "88.03", "999.99;1; ", "88"},
      {5, "/", "19990301", "088/03/01", "999/99/99;1; ", "088/03", "999/99;1; ", "088"},
      {5, "/", "20240105", "113/01/05", "999/99/99;1; ", "113/01", "999/99;1; ", "113"},
  };
  for (const TDateKindCase& c : cases) {
    // One test runs seven rows, so the trace labels each failure with its kind and stored date.
    SCOPED_TRACE(QStringLiteral("kind %1 %2").arg(c.Kind).arg(QLatin1String(c.StoredDate)).toStdString());
    dm_.DateFormatKind = quint32(c.Kind);
    dm_.DateSeparator = QLatin1String(c.Separator);
    const QString stored = QLatin1String(c.StoredDate);
    EXPECT_EQ(Shown("DateFieldGetText", stored), QLatin1String(c.ShownDate));
    EXPECT_EQ(Stored("DateFieldSetText", QLatin1String(c.ShownDate)), QVariant(stored));
    EXPECT_EQ(dm_.DateFieldEditMask(), QLatin1String(c.DateMask));
    // A date field holding the same day shows and takes the same text.
    EXPECT_EQ(Shown("DateFieldGetText", DateToDateTime(QDate::fromString(stored, QStringLiteral("yyyyMMdd"))),
                    "DDATE"),
              QLatin1String(c.ShownDate));
    // A date field stores a date-time number, so the stored result is read as a double and turned
    // back into a QDate for comparison.
    EXPECT_EQ(DateTimeToDate(Stored("DateFieldSetText", QLatin1String(c.ShownDate), "DDATE").toDouble()),
              QDate::fromString(stored, QStringLiteral("yyyyMMdd")));
    // Year-month handlers work on the first six stored digits, and year handlers work on the first
    // four.
    EXPECT_EQ(Shown("YMFieldGetText", stored.left(6)), QLatin1String(c.ShownYM));
    EXPECT_EQ(Stored("YMFieldSetText", QLatin1String(c.ShownYM)), QVariant(stored.left(6)));
    EXPECT_EQ(dm_.YMFieldEditMask(), QLatin1String(c.YMMask));
    EXPECT_EQ(Shown("YearFieldGetText", stored.left(4)), QLatin1String(c.ShownYear));
    EXPECT_EQ(Stored("YearFieldSetText", QLatin1String(c.ShownYear)), QVariant(stored.left(4)));
    // The year mask is the year section of the year-month mask with its tail reattached. Kind 2
    // takes "99/9999;1; ", section 1 gives "9999;1; ", cutting at ';' gives "9999", and the tail
    // makes "9999;1; ". Kind 4 with "." takes section 0 and gives "999;1; ".
    EXPECT_EQ(dm_.YearFieldEditMask(), QString::fromLatin1(c.YMMask).section(QLatin1Char(c.Separator[0]),
                                                                             c.Kind == 2 || c.Kind == 3 ? 1 : 0, c.Kind == 2 || c.Kind == 3 ? 1 : 0)
                                                   .section(QLatin1Char(';'), 0, 0) + QStringLiteral(";1; "));
  }
}

struct TTextCase {
  const char* Handler;
  int Kind;
  // An empty Stored text stands for a null value on the show side and for an empty result on the
  // store side.
  const char* Stored;   // "" : empty
  const char* Shown;
};

// Shown rows: a year-month with year 0000 or month 00 shows nothing, while a date with non-digits
// shows its raw text. Date-times add time and milliseconds, and kind 4 applies to their year as
// well.
TEST_F(RadicalFieldsTest, MonthDaysTimesSecondsAndPercentagesShowTheirStoredForm) {
  // The separator is fixed for every row here, so only the kind varies.
  dm_.DateSeparator = QStringLiteral("/");
  const TTextCase shown[] = {
      {"MDFieldGetText", 1, "0315", "03/15"},          {"MDFieldGetText", 3, "0315", "15/03"},
      {"TimeFieldGetText", 1, "0905", "09:05"},        {"YMFieldGetText", 1, "000012", ""},
      {"YMFieldGetText", 1, "202400", ""},             {"DateFieldGetText", 1, "", ""},
      {"DateFieldGetText", 1, "2024XX05", "2024XX05"}, {"YearFieldGetText", 4, "", ""},
      {"DateTimeFieldGetText", 1, "20240105093015123", "2024/01/05 09:30:15:123"},
      {"DateTimeFieldGetText", 4, "20240105093015123", "113/01/05 09:30:15:123"},
  };
  for (const TTextCase& c : shown) {
    SCOPED_TRACE(c.Handler);
    dm_.DateFormatKind = quint32(c.Kind);
    // Empty stored text is passed as Null() rather than as an empty string.
    EXPECT_EQ(Shown(c.Handler, *c.Stored ? QVariant(QLatin1String(c.Stored)) : Null()), QLatin1String(c.Shown));
  }
  // Store rows: blank mask text stores nothing, and "xx/7" stores "0007". Short parts are
  // zero-padded ("9:5" gives "0905", " 3 " gives "03"). A year-month with a blank month stores
  // nothing, and kind 4 adds 1911 back ("113/1" gives "202401").
  const TTextCase stored[] = {
      {"MDFieldSetText", 1, "0315", "03/15"},   {"MDFieldSetText", 3, "0315", "15/03"},
      {"MDFieldSetText", 1, "", "  /  "},       {"MDFieldSetText", 1, "0007", "xx/7"},
      {"TimeFieldSetText", 1, "0905", "9:5"},   {"TimeFieldSetText", 1, "", "  :  "},
      {"MonthFieldSetText", 1, "03", " 3 "},    {"MonthFieldSetText", 1, "", "  "},
      {"DayFieldSetText", 1, "07", "7"},        {"YMFieldSetText", 1, "", "2024/  "},
      {"YMFieldSetText", 4, "202401", "113/1"}, {"YearFieldSetText", 1, "", "abc"},
      {"DateFieldSetText", 1, "", "    /  /  "},
  };
  for (const TTextCase& c : stored) {
    SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(QLatin1String(c.Handler), QLatin1String(c.Shown)).toStdString());
    dm_.DateFormatKind = quint32(c.Kind);
    // VarToStr turns a null result into "", so refused and blank input compare as text.
    EXPECT_EQ(VarToStr(Stored(c.Handler, QLatin1String(c.Shown))), QLatin1String(c.Stored));
  }
}

// Typed h:m:s becomes a second count and shows with at least four hour digits. "12:3:4" gives
// 43384 seconds and shows as "0012:03:04", while 10000 hours shows all five digits.
TEST_F(RadicalFieldsTest, SecondCountsAndPercentagesRoundTrip) {
  struct TCase {
    const char* Typed;
    qint64 Seconds;
    const char* Shown;
  } seconds[] = {
      {"0", 0, "0000:00:00"},
      {"0001:00:05", 3605, "0001:00:05"},
      {"12:3:4", 12 * 3600 + 3 * 60 + 4, "0012:03:04"},
      {"10000:59:59", 10000LL * 3600 + 3599, "10000:59:59"},
  };
  for (const TCase& c : seconds) {
    SCOPED_TRACE(c.Typed);
    EXPECT_EQ(Stored("SecondFldSetText", QLatin1String(c.Typed), "SECS").toLongLong(), c.Seconds);
    // The show side gets the integer count directly, not the typed text.
    EXPECT_EQ(Shown("SecondFldGetText", c.Seconds, "SECS"), QLatin1String(c.Shown));
  }
  // Percent text is stored as a fraction and shown with two decimals and no padding. " 12.50%"
  // gives 0.125, and non-digits give 0 and show "0.00%".
  struct TPercent {
    const char* Typed;
    double Value;
    const char* Shown;
  } percents[] = {
      {" 12.50%", 0.125, "12.50%"},
      {"100.00%", 1.0, "100.00%"},
      {"  0.05%", 0.0005, "0.05%"},
      {"abc.de%", 0.0, "0.00%"},
  };
  for (const TPercent& c : percents) {
    SCOPED_TRACE(c.Typed);
    // DOUBLE_EQ tolerates the rounding in fractions such as 0.0005.
    EXPECT_DOUBLE_EQ(Stored("PercentFieldSetText", QLatin1String(c.Typed), "RATE").toDouble(), c.Value);
    EXPECT_EQ(Shown("PercentFieldGetText", c.Value, "RATE"), QLatin1String(c.Shown));
  }
  // These masks are static and do not depend on DateFormatKind or DateSeparator.
  EXPECT_EQ(TdmRadical::SecondFieldEditMask(), QStringLiteral("9999:99:99;1; "));
  EXPECT_EQ(TdmRadical::PercentFieldEditMask(), QStringLiteral("###.##%;1; "));
  EXPECT_EQ(TdmRadical::TimeFieldEditMask(), QStringLiteral("99:99;1; "));
  EXPECT_EQ(TdmRadical::MonthFieldEditMask(), QStringLiteral("99;1; "));
  EXPECT_EQ(TdmRadical::DayFieldEditMask(), QStringLiteral("99;1; "));
}

// Zero decimals give up to seven optional decimals, and 1 to 11 give that many fixed zeros. The
// table caps 14 at 11, and a negative count yields the fallback passed as the second argument.
TEST_F(RadicalFieldsTest, NumberFormatsByDecimalsAndTypedNumbersStoredAsTyped) {
  struct TCase {
    int Decimals;
    const char* Format;
  } cases[] = {{0, "#,##0.#######"}, {2, "#,##0.00"}, {11, "#,##0.00000000000"}, {14, "#,##0.00000000000"},
               {-1, "0.000"}};
  for (const TCase& c : cases)
    EXPECT_EQ(TdmRadical::NumberFieldDisplayFormat(c.Decimals, QStringLiteral("0.000")), QLatin1String(c.Format))
        << c.Decimals;
  EXPECT_EQ(TdmRadical::NumberFieldEditFormat(), QStringLiteral("##0.#######"));

  // qobject_cast gives null if QTY is not a float field, and the ASSERT stops before that null is
  // used.
  auto* qty = qobject_cast<TFloatField*>(F("QTY"));
  ASSERT_NE(qty, nullptr);
  qty->SetDisplayFormat(TdmRadical::NumberFieldDisplayFormat(0));
  qty->SetEditFormat(TdmRadical::NumberFieldEditFormat());
  for (const char* typed : {"1234.123456789", "0.000000001", "-7.5", "98765432.1"}) {
    SCOPED_TRACE(typed);
    qty->SetText(QLatin1String(typed));
    EXPECT_DOUBLE_EQ(qty->AsFloat(), QByteArray(typed).toDouble());
  }
}

// --- validation edge cases ---------------------------------------------------------------------

struct TValidateCase {
  const char* Handler;
  const char* Stored;
  // A non-empty Code means a refusal whose message must start with "E" followed by the code.
  const char* Code;  // "" : accepted
};

// The rows set the bounds. Year-months run from 175301 with months 01 to 12, and days run from 01
// to 31. Dates run from 17530101 and respect leap years, month-days allow 0229, and times must
// have four digits below 2400 with minutes below 60.
TEST_F(RadicalFieldsTest, ValidationRefusesWithTheRightCode) {
  const TValidateCase cases[] = {
      {"YMFieldValidate", "175212", "200820"}, {"YMFieldValidate", "175301", ""},
      {"YMFieldValidate", "202413", "100002"}, {"YMFieldValidate", "202400", "100002"},
      {"YMFieldValidate", "20241", "200820"},  {"DayFieldValidate", "31", ""},
      {"DayFieldValidate", "32", "000005"},    {"DayFieldValidate", "00", "000005"},
      {"MonthFieldValidate", "00", "100002"},  {"MonthFieldValidate", "13", "100002"},
      {"MonthFieldValidate", "12", ""},        {"DateFieldValidate", "17521231", "000005"},
      {"DateFieldValidate", "17530101", ""},   {"DateFieldValidate", "20230229", "000005"},
      {"DateFieldValidate", "20240229", ""},   {"MDFieldValidate", "0229", ""},
      {"MDFieldValidate", "0230", "000005"},   {"MDFieldValidate", "1301", "000005"},
      {"TimeFieldValidate", "2359", ""},       {"TimeFieldValidate", "2400", "100187"},
      {"TimeFieldValidate", "1260", "100187"}, {"TimeFieldValidate", "123", "100187"},
  };
  for (const TValidateCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.Handler), QLatin1String(c.Stored)).toStdString());
    TField* f = F("F");
    f->OnValidate.Clear();
    // "X" is stored before binding, so the validator never sees it, and it is the value that must
    // survive a refusal.
    f->SetAsString(QStringLiteral("X"));
    ASSERT_TRUE(dm_.BindFieldHandler(f, QLatin1String(c.Handler)));
    // A fresh host per row records the messages shown in that row and answers each with the reply
    // queued by Expect.
    TScriptedDialogHost dialogs;
    if (*c.Code) {
      dialogs.Expect(kMessageKind, mrOk);
      // A refusal shows one message, and once it is answered OK the set throws EAbort without
      // storing the value.
      EXPECT_THROW(f->SetAsString(QLatin1String(c.Stored)), EAbort);
      EXPECT_EQ(f->AsString(), QStringLiteral("X")) << "a refused value is not stored";
      ASSERT_EQ(dialogs.Records().size(), 1);
      EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("E") + QLatin1String(c.Code)))
          << dialogs.Last().Message.Text.toStdString();
    } else {
      EXPECT_NO_THROW(f->SetAsString(QLatin1String(c.Stored)));
      EXPECT_EQ(f->AsString(), QLatin1String(c.Stored));
      EXPECT_TRUE(dialogs.Records().isEmpty());
    }
  }
}

TEST_F(RadicalFieldsTest, SecondsTypedOutOfRangeAreRefused) {
  // Minutes or seconds of 60, non-digit text and a time with only two parts are all refused with
  // code 100187.
  for (const char* typed : {"0001:60:00", "0001:00:60", "abc", "1:2"}) {
    SCOPED_TRACE(typed);
    TScriptedDialogHost dialogs;
    dialogs.Expect(kMessageKind, mrOk);
    // The count 5 is set before binding, so it goes in as is and must remain after each refusal.
    F("SECS")->SetAsInteger(5);
    ASSERT_TRUE(dm_.BindFieldHandler(F("SECS"), QStringLiteral("SecondFldSetText")));
    EXPECT_THROW(F("SECS")->SetText(QLatin1String(typed)), EAbort);
    EXPECT_EQ(F("SECS")->AsInteger(), 5);
    EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("E100187")));
    // The handler is unbound at the end of each pass so the next pass's SetAsInteger is stored
    // directly.
    F("SECS")->OnSetText.Clear();
  }
}

TEST_F(RadicalFieldsTest, HandlersAreFoundByNameOnly) {
  // Lookup ignores case, and the bound handler then reports its canonical name.
  EXPECT_TRUE(dm_.BindFieldHandler(F("F"), QStringLiteral("datefieldgettext")));
  EXPECT_EQ(F("F")->OnGetText.Name(), QStringLiteral("DateFieldGetText"));
  // An unknown name or a null field is reported as false rather than thrown.
  EXPECT_FALSE(dm_.BindFieldHandler(F("F"), QStringLiteral("NoSuchHandler")));
  EXPECT_FALSE(dm_.BindFieldHandler(nullptr, QStringLiteral("DateFieldGetText")));
  EXPECT_TRUE(TdmRadical::FieldHandlerNames().contains(QStringLiteral("SecondFldSetText")));
}

// Seven audit columns get fixed labels, are hidden when shown with false, and the two date columns
// get the date-time display handler. TJ001 is not an audit column, so it keeps its own name as
// label and stays visible.
TEST_F(RadicalFieldsTest, AuditFieldsAreLabelledShownAndRecognisedByName) {
  TClientDataSet audit;
  const char* names[] = {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG", "TJ001"};
  for (const char* n : names) audit.CreateField(ftString, QLatin1String(n), 17);
  audit.CreateDataSet();
  dm_.LabelAuditFields(&audit);
  dm_.ShowAuditFields(&audit, false);
  const char* labels[] = {"公司编号", "录入者", "组编号", "录入日期", "更改者", "更改日期", "标识", "TJ001"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(names[i]);
    TField* f = audit.FieldByName(QLatin1String(names[i]));
    // IsAuditField is given the lower-case name, so the expected matches show it does not depend
    // on case.
    EXPECT_EQ(TdmRadical::IsAuditField(QString::fromLatin1(names[i]).toLower()), i < 7);
    EXPECT_EQ(f->DisplayLabel(), QString::fromUtf8(labels[i]));
    EXPECT_EQ(f->Visible(), i == 7);
    EXPECT_EQ(f->OnGetText.Name(), i == 3 || i == 5 ? QStringLiteral("DateTimeFieldGetText") : QString());
  }
  // The labelling and hiding must leave the dataset's controls enabled.
  EXPECT_FALSE(audit.ControlsDisabled());
}

// --- code checks through the server ------------------------------------------------------------

struct TFillCase {
  const char* Name;
  const char* Code;        // typed into SUPPLIER
  // "E" refuses with a message, "W" or "w" warns and lets the user cancel, and "N" reports a miss
  // without a message.
  const char* Severity;
  // Target fields are filled in order from the answer's values, and an empty entry skips that
  // value.
  const char* Targets;
  QVariant Answer;         // the validator's answer for the code (invalid: not found)
  bool Expected;
  // Aborts means the call throws EAbort instead of returning Expected.
  bool Aborts;
  const char* Name_;       // NAME afterwards
  const char* Short;       // SHORT afterwards
  const char* Phone;       // PHONE afterwards
  // ServerCalls is the expected number of validator calls on the work center.
  int ServerCalls;
  const char* Shown = "";  // the message shown; "": none
  TModalResult Reply = mrOk;  // the user's answer to it
};

// A found code fills its targets in order, and an answer shorter than the target list clears the
// rest. An emptied code clears all targets and returns true without a server call. A missing code
// clears the targets, then reports by severity, and a found code never shows the warning.
TEST_F(RadicalFieldsTest, CheckCodeAndFillFillsAndClearsItsTargets) {
  const QVariant full = QVariantList{QStringLiteral("测试供应商"), QStringLiteral("测试"), QStringLiteral("021-1")};
  const QVariant shorter = QVariantList{QStringLiteral("只有名称")};
  const TFillCase cases[] = {
      {"found", "S001", "E", "NAME,SHORT,PHONE", full, true, false, "测试供应商", "测试", "021-1", 1},
      {"column skipped", "S001", "E", "NAME,,PHONE", full, true, false, "测试供应商", "old", "021-1", 1},
      {"answer shorter than targets", "S001", "E", "NAME,SHORT,PHONE", shorter, true, false, "只有名称", "", "", 1},
      {"emptied code", "", "E", "NAME,SHORT,PHONE", full, true, false, "", "", "", 0},
      {"not found, silent", "S009", "N", "NAME,SHORT,PHONE", QVariant(), false, false, "", "", "", 1},
      {"not found, error", "S009", "E", "NAME,SHORT,PHONE", QVariant(), false, true, "", "", "", 1, "E000001:SUPPLIER"},
      {"not found, warning accepted", "S009", "W", "NAME,SHORT,PHONE", QVariant(), false, false, "", "", "", 1,
       "W000004:SUPPLIER"},
      {"not found, warning cancelled", "S009", "w", "NAME,SHORT,PHONE", QVariant(), false, true, "", "", "", 1,
       "W000004:SUPPLIER", mrCancel},
      {"found, warning never shown", "S001", "W", "NAME", full, true, false, "测试供应商", "old", "old", 1},
  };
  for (const TFillCase& c : cases) {
    SCOPED_TRACE(c.Name);
    workCenter_.Answers.clear();
    workCenter_.CheckCalls = 0;
    // Answers are keyed table, "01" and code joined by '|'. A row with no answer leaves the key
    // out, so the code is not found.
    if (c.Answer.isValid()) workCenter_.Answers.insert(QStringLiteral("PURMA|01|") + QLatin1String(c.Code), c.Answer);
    // The targets start as "old", so a skipped target can be told apart from a cleared one.
    for (const char* f : {"NAME", "SHORT", "PHONE"}) F(f)->SetAsString(QStringLiteral("old"));
    F("SUPPLIER")->SetAsString(QLatin1String(c.Code));
    TScriptedDialogHost dialogs;
    // The host receives a reply only when a message is expected. The size check then catches any
    // unexpected dialog.
    if (*c.Shown) dialogs.Expect(kMessageKind, c.Reply);
    if (c.Aborts) {
      EXPECT_THROW(dm_.CheckCodeAndFill(F("SUPPLIER"), QStringLiteral("PURMA"), QLatin1String(c.Severity), QVariant(),
                                        QLatin1String(c.Targets)),
                   EAbort);
    } else {
      EXPECT_EQ(dm_.CheckCodeAndFill(F("SUPPLIER"), QStringLiteral("PURMA"), QLatin1String(c.Severity), QVariant(),
                                     QLatin1String(c.Targets)),
                c.Expected);
    }
    ASSERT_EQ(dialogs.Records().size(), *c.Shown ? 1 : 0);
    if (*c.Shown)
      EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QLatin1String(c.Shown))) << dialogs.Last().Message.Text.toStdString();
    EXPECT_EQ(F("NAME")->AsString(), QString::fromUtf8(c.Name_));
    EXPECT_EQ(F("SHORT")->AsString(), QString::fromUtf8(c.Short));
    EXPECT_EQ(F("PHONE")->AsString(), QString::fromUtf8(c.Phone));
    EXPECT_EQ(workCenter_.CheckCalls, c.ServerCalls);
  }
}

// With no params or blank text, the field's own value is sent. A single value goes as a one-item
// list, and an array goes as is.
TEST_F(RadicalFieldsTest, CheckCodeParamsListsAndUniqueness) {
  workCenter_.Answers.insert(QStringLiteral("PURMA|01|S001"), QVariantList{QStringLiteral("A"), QStringLiteral("B")});
  workCenter_.Answers.insert(QStringLiteral("PURMA|01|K1"), QVariantList{QStringLiteral("x")});
  F("SUPPLIER")->SetAsString(QStringLiteral("S001"));
  QVariant result;
  struct TParamsCase {
    const char* Name;
    QVariant Params;
    QVariantList Sent;
  } params[] = {
      {"none", QVariant(), {QStringLiteral("S001")}},
      {"blank text", QStringLiteral("  "), {QStringLiteral("S001")}},
      {"a single value", QStringLiteral("S001"), {QStringLiteral("S001")}},
      {"an array", QVariantList{QStringLiteral("S001"), 2}, {QStringLiteral("S001"), 2}},
  };
  for (const TParamsCase& c : params) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(dm_.CheckCode(F("SUPPLIER"), QStringLiteral("PURMA"), QStringLiteral("E"), result, c.Params));
    EXPECT_EQ(workCenter_.LastCheckParams, c.Sent);
  }
  QVariant list;
  EXPECT_TRUE(dm_.LookupCodeList(F("SUPPLIER"), QStringLiteral("PURMA"), list));
  // A found code yields the answer's value count first (2), then the values. A miss returns false
  // with just the count 0.
  EXPECT_EQ(list, QVariant(QVariantList{2, QStringLiteral("A"), QStringLiteral("B")}));
  F("SUPPLIER")->SetAsString(QStringLiteral("S404"));
  EXPECT_FALSE(dm_.LookupCodeList(F("SUPPLIER"), QStringLiteral("PURMA"), list));
  EXPECT_EQ(list, QVariant(QVariantList{0}));

  // Uniqueness: the key texts in order; an existing key refuses.
  F("NAME")->SetAsString(QStringLiteral("K1"));
  F("SHORT")->SetAsString(QStringLiteral("K2"));
  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  // Keys are gathered from the listed fields in order (K1, K2). Because an answer is registered
  // for K1, the key counts as existing and "E" refuses with E000002.
  EXPECT_THROW(dm_.CheckCodeUnique(F("NAME"), QStringLiteral("PURMA"), QStringLiteral("E"),
                                   QStringLiteral("NAME,SHORT")),
               EAbort);
  EXPECT_EQ(workCenter_.LastCheckParams, (QVariantList{QStringLiteral("K1"), QStringLiteral("K2")}));
  EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("E000002:NAME")));
  dialogs.Expect(kMessageKind, mrCancel);
  // The "W" severity shows W000005. Cancel aborts, while OK makes the call return false.
  EXPECT_THROW(dm_.CheckCodeUnique(F("NAME"), QStringLiteral("PURMA"), QStringLiteral("W")), EAbort);
  EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("W000005:NAME")));
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(dm_.CheckCodeUnique(F("NAME"), QStringLiteral("PURMA"), QStringLiteral("W")));
  // K9 has no registered answer, so the key is unique and the call returns true.
  F("NAME")->SetAsString(QStringLiteral("K9"));
  EXPECT_TRUE(dm_.CheckCodeUnique(F("NAME"), QStringLiteral("PURMA"), QStringLiteral("E")));
}

// --- key conditions --------------------------------------------------------------------------

TEST_F(RadicalFieldsTest, KeyConditionsUseStoredValuesNotDisplayText) {
  // Kind 4 makes DAY show "113/01/05". The condition must still use the stored "20240105".
  dm_.DateFormatKind = 4;
  F("DAY")->SetAsString(QStringLiteral("20240105"));
  ASSERT_TRUE(dm_.BindFieldHandler(F("DAY"), QStringLiteral("DateFieldGetText")));
  ASSERT_EQ(F("DAY")->Text(), QStringLiteral("113/01/05"));
  F("NAME")->SetAsString(QStringLiteral("O'Neil"));
  // A custom display handler upper-cases NAME. The condition must use the stored "O'Neil" with its
  // quote doubled.
  F("NAME")->OnGetText.Set(QStringLiteral("Shout"), [](TField* f, QString& t, bool) { t = f->AsString().toUpper(); });
  auto* qty = qobject_cast<TFloatField*>(F("QTY"));
  // The thousands-separator format changes only the display. Numbers appear unquoted and at full
  // value, so QTY gives 1234.5 and SECS gives -3.
  qty->SetDisplayFormat(QStringLiteral("#,##0.00"));
  qty->SetAsFloat(1234.5);
  F("SECS")->SetAsInteger(-3);
  F("DDATE")->SetAsDateTime(DateToDateTime(QDate(2024, 2, 29)));
  struct TCase {
    const char* Fields;
    const char* Alias;
    const char* Columns;
    const char* Where;
  } cases[] = {
      {"DAY,NAME", "A", "", "A.DAY='20240105' and A.NAME='O''Neil'"},
      {"QTY,SECS", "", "", "QTY=1234.5 and SECS=-3"},
      {"M.NAME,DDATE,MISSING", "A", "B.TJ003,TJ005", "B.TJ003='O''Neil' and A.TJ005='20240229'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fields);
    QString where;
    // Each alias is prefixed to column names that lack their own. Columns map to fields by
    // position, so "M.NAME" matches NAME and takes "B.TJ003", while DDATE takes "TJ005" as
    // yyyyMMdd text. MISSING, which is absent from the dataset, adds no term.
    TdmRadical::BuildKeyWhere(&ds_, QLatin1String(c.Fields), where, QLatin1String(c.Alias), QLatin1String(c.Columns));
    EXPECT_EQ(where, QLatin1String(c.Where));
  }
}

// --- code entry ------------------------------------------------------------------------------

struct TEntryCase {
  const char* Name;
  const char* Handler;      // Provider, Customer, Cost or BarCode
  const char* Rule;         // the handler's system parameter
  const char* Typed;
  QStringList Found;        // "TABLE|KIND" lookups that answer a row
  const char* Stored;       // the field afterwards ("before" when untouched)
  QStringList Asked;        // "TABLE|KIND" of every lookup sent, in order
  QVariant Params = QVariant();  // the caller's, for Cost and BarCode
  QVariant Sent = QVariant();    // the last lookup's parameters; invalid: the typed text
  const char* Mode = nullptr;    // BarCodeModeField's text; null: no such field
  const char* Table = "";        // the caller's table for Cost and BarCode; "": default
};

// Each handler reads its own parameter: SYS055 supplier, SYS054 customer, SYS056 cost and SYS053
// item. Rule "1" stores the typed text without a lookup. Rule "2" looks up with the kind plus one
// (61 to 62, 66 to 67, 63 to 64). The tabled "0", "3" or empty values use the kind itself, and an
// unknown rule leaves the item field untouched.
TEST_F(RadicalFieldsTest, CodeEntryFollowsTheSystemParameters) {
  // When the caller passes params, they are sent in place of the typed text, except for the
  // bar-code lookup in INVMH.
  const QVariant params = QVariantList{QStringLiteral("P1"), QStringLiteral("P2")};
  const TEntryCase cases[] = {
      {"supplier stored as typed", "Provider", "1", "s0", {"PURMA|61", "PURMA|62"}, "s0", {}},
      {"supplier lookup with the next kind", "Provider", "2", "s0", {"PURMA|62"}, "S001", {"PURMA|62"}},
      {"supplier lookup with the kind", "Provider", "0", "s0", {"PURMA|61"}, "S001", {"PURMA|61"}},
      {"supplier not found", "Provider", "0", "s0", {}, "s0", {"PURMA|61"}},
      {"supplier emptied", "Provider", "0", "", {"PURMA|61"}, "", {}},
      {"customer stored as typed", "Customer", "1", "c1", {"COPMA|61"}, "c1", {}},
      {"customer lookup 62", "Customer", "2", "c1", {"COPMA|62"}, "S001", {"COPMA|62"}},
      {"customer lookup 61", "Customer", "", "c1", {"COPMA|61"}, "S001", {"COPMA|61"}},
      {"customer not found", "Customer", "3", "c1", {}, "c1", {"COPMA|61"}},
      {"customer emptied", "Customer", "2", "", {"COPMA|62"}, "", {}},
      {"cost stored as typed", "Cost", "1", "5101", {"ACTMA|66"}, "5101", {}},
      {"cost lookup with the next kind", "Cost", "2", "5101", {"ACTMA|67"}, "S001", {"ACTMA|67"}},
      {"cost lookup with the kind", "Cost", "0", "5101", {"ACTMA|66"}, "S001", {"ACTMA|66"}},
      {"cost with the caller's table and params", "Cost", "0", "5101", {"CMSME|66"}, "S001", {"CMSME|66"},
       params, params, nullptr, "CMSME"},
      {"cost not found", "Cost", "2", "5101", {}, "5101", {"ACTMA|67"}},
      {"cost emptied", "Cost", "0", "", {"ACTMA|66"}, "", {}},
      {"item stored as typed", "BarCode", "1", "i1", {"INVMB|63"}, "i1", {}},
      {"item lookup with the next kind", "BarCode", "2", "i1", {"INVMB|64"}, "S001", {"INVMB|64"}},
      {"item lookup with the kind", "BarCode", "3", "i1", {"INVMB|63"}, "S001", {"INVMB|63"}},
      {"item with the caller's params", "BarCode", "3", "i1", {"INVMB|63"}, "S001", {"INVMB|63"}, params, params},
      {"item not found", "BarCode", "3", "i1", {}, "i1", {"INVMB|63"}},
      {"item rule unknown: left alone", "BarCode", "9", "i1", {"INVMB|63"}, "before", {}},
      {"item emptied", "BarCode", "9", "", {"INVMB|63"}, "", {}},
      {"bar code found in INVMH", "BarCode", "1", "690123", {"INVMH|01"}, "S001", {"INVMH|01"},
       params, QVariantList{QStringLiteral("690123")}, "2"},
      {"bar code missed, the rule goes on", "BarCode", "3", "690123", {"INVMB|63"}, "S001",
       {"INVMH|01", "INVMB|63"}, QVariant(), QVariant(), "2"},
      {"bar code missed, stored by the rule", "BarCode", "1", "690123", {}, "690123", {"INVMH|01"},
       QVariant(), QVariantList{QStringLiteral("690123")}, "2"},
      {"bar-code mode 1 skips INVMH", "BarCode", "3", "690123", {"INVMH|01", "INVMB|63"}, "S001", {"INVMB|63"},
       QVariant(), QVariant(), "1"},
      {"bar-code mode empty skips INVMH", "BarCode", "1", "690123", {"INVMH|01"}, "690123", {}, QVariant(),
       QVariant(), ""},
  };
  TField* mode = F("NOTE");
  for (const TEntryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString handler = QLatin1String(c.Handler);
    // All four parameters are blanked each pass, so only the handler's own rule is set.
    for (const char* p : {"SYS053", "SYS054", "SYS055", "SYS056"}) brokers_.SetSysParam(QLatin1String(p), QString());
    brokers_.SetSysParam(QLatin1String(handler == QLatin1String("Provider")   ? "SYS055"
                                       : handler == QLatin1String("Customer") ? "SYS054"
                                       : handler == QLatin1String("Cost")     ? "SYS056"
                                                                              : "SYS053"),
                         QLatin1String(c.Rule));
    workCenter_.Lookups.clear();
    workCenter_.LastLookup.clear();
    workCenter_.LookupLog.clear();
    // Each found key answers one row, and a hit stores that row's first column, "S001".
    for (const QString& key : c.Found)
      workCenter_.Lookups.insert(key, QVariantList{QVariantList{QStringLiteral("S001"), QStringLiteral("测试")}});
    // The mode field is attached only when a row names a mode. With mode "2", INVMH kind 01 is
    // tried first with the typed text alone, and a miss falls through to the rule. Modes "1" and
    // "" skip INVMH.
    mode->SetAsString(c.Mode ? QLatin1String(c.Mode) : QString());
    dm_.BarCodeModeField = c.Mode ? mode : nullptr;
    TField* field = F("SUPPLIER");
    // The "before" value tells an untouched field apart from one that stored the typed text.
    field->SetAsString(QStringLiteral("before"));
    const QString typed = QLatin1String(c.Typed);
    // Supplier, cost and item get their default kinds 61, 66 and 63, while the customer handler
    // takes none and its rows show kind 61.
    if (handler == QLatin1String("Provider")) dm_.ProviderFieldSetText(field, typed, QStringLiteral("61"));
    else if (handler == QLatin1String("Customer")) dm_.CustomerFieldSetText(field, typed);
    else if (handler == QLatin1String("Cost")) dm_.CostFieldSetText(field, typed, c.Params, QStringLiteral("66"), QLatin1String(c.Table));
    else dm_.BarCodeFieldSetText(field, typed, c.Params, QStringLiteral("63"), QLatin1String(c.Table));
    EXPECT_EQ(field->AsString(), QLatin1String(c.Stored));
    EXPECT_EQ(workCenter_.LookupLog, c.Asked);
    if (!c.Asked.isEmpty()) {
      // Position 2 of the last lookup must hold the caller's or INVMH parameters, or else the
      // typed text. Positions 3 and 9 must hold fixed false and true.
      EXPECT_EQ(workCenter_.LastLookup.value(2), c.Sent.isValid() ? c.Sent : QVariant(QVariantList{typed}));
      EXPECT_EQ(workCenter_.LastLookup.value(3), QVariant(false));
      EXPECT_EQ(workCenter_.LastLookup.value(9), QVariant(true));
    }
  }
  // ds_ is destroyed before dm_, so the module must not keep a pointer to one of its fields.
  dm_.BarCodeModeField = nullptr;
}

}  // namespace
}  // namespace vantor::test
