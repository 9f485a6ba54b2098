// The field rules of a return on entry: the designed fields open on the
// server's rows, a new record's defaults, the supplier, the chain of source
// key fields, the fill from a receipt or arrival line, every refusal with
// its message, unit conversion and the open quantities by return date.
#include "Rtni01CDSupport.h"

#include <QDate>

#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::test::ReturnModuleTest;

namespace {

using ReturnRules = ReturnModuleTest;

// The fixture has already connected the module, so cdsMain is open on the server's rows before any
// record is begun. The test checks the designed labels, object names, read-only and visibility
// flags, and the handler names bound to field events. Binding a handler name the module lacks must
// report failure.
TEST_F(ReturnRules, TheDesignedFieldsOpenOnTheProvidersRows) {
  ASSERT_TRUE(dm_.cdsMain->Active());
  EXPECT_GT(dm_.cdsMain->RecordCount(), 0);
  EXPECT_EQ(F("TJ004")->DisplayLabel(), QStringLiteral("序号"));
  EXPECT_EQ(F("TJ001")->objectName(), QStringLiteral("cdsMainTJ001"));
  EXPECT_TRUE(F("TJ102C")->ReadOnly());
  EXPECT_FALSE(F("TJ006C")->Visible());
  EXPECT_FALSE(F("UDF62")->Visible());
  EXPECT_EQ(F("TJ005")->OnValidate.Name(), QStringLiteral("cdsMainTJ005Validate"));
  EXPECT_EQ(F("TJ005")->OnGetText.Name(), QStringLiteral("DateFieldGetText"));
  EXPECT_EQ(F("TJ001")->OnSetText.Name(), QStringLiteral("cdsMainTJ001SetText"));
  QString combo;
  // ControlTypeOf returns the control type and writes the combo's name through the pointer it is
  // given.
  EXPECT_EQ(dm_.cdsMain->ControlTypeOf(QStringLiteral("TJ009"), &combo), QStringLiteral("CustomEdit"));
  EXPECT_EQ(combo, QStringLiteral("cboTJ009G"));
  EXPECT_FALSE(dm_.BindHandler(F("TJ001"), QStringLiteral("NoSuchHandler")));
}

// Begin cancels any edit, sets form state 2, refreshes the server date and appends. The new record
// then holds today as yyyyMMdd and source kind "1", and it tells the form once, with true, that
// the kind is receipt.
TEST_F(ReturnRules, ANewRecordTakesTodayAndAReceiptSourceUnlessThePeriodIsClosed) {
  Begin();
  EXPECT_EQ(S("TJ005"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
  EXPECT_EQ(S("TJ009"), QStringLiteral("1"));
  EXPECT_EQ(form_.KindChanges, QList<bool>{true});
  EXPECT_EQ(S("CREATOR"), QStringLiteral("ADMIN"));

  // A closed period that lies after this month: the date stays for the user.
  dm_.cdsMain->Cancel();
  // SYS011 of 999912 puts the closed period after the current month. ClearKeptValues drops the
  // TJ005 kept from the last record (SetUp keeps TJ005), so the empty date comes from the
  // closed-period rule and not from a carried-over value.
  brokers_.SetSysParam(QStringLiteral("SYS011"), QStringLiteral("999912"));
  dm_.ClearKeptValues();
  Begin();
  EXPECT_TRUE(S("TJ005").isEmpty());
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnRules, ASupplierFillsItsName) {
  Begin();
  F("TJ001")->SetText(QStringLiteral("WC01"));
  EXPECT_EQ(S("TJ001C"), QStringLiteral("测试供应商"));
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnRules, AReceiptLineFillsTheRecordAndProposesWhatIsOpen) {
  Begin();
  EnterReceiptLine();
  EXPECT_EQ(S("TJ101C"), QStringLiteral("WCI1"));
  EXPECT_EQ(S("TJ102C"), QStringLiteral("测试螺丝"));
  EXPECT_EQ(S("TJ103C"), QStringLiteral("M6"));
  EXPECT_EQ(S("TJ104C"), QStringLiteral("20250110"));
  EXPECT_EQ(N("TJ105C"), 100);
  EXPECT_EQ(S("TJ106C"), QStringLiteral("个"));
  EXPECT_EQ(N("TJ107C"), 10);
  EXPECT_EQ(S("TJ108C"), QStringLiteral("箱"));
  EXPECT_EQ(S("TJ109C"), QStringLiteral("N"));
  EXPECT_EQ(N("TJ006C"), 100);
  EXPECT_EQ(N("TJ008C"), 10);
  EXPECT_EQ(N("TJ006"), 100) << "the whole open quantity is proposed";
  EXPECT_EQ(N("TJ008"), 10);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << "filling shows no quantity message";
  EXPECT_TRUE(form_.Convert) << "the conversion switch is on once a line is entered";
  EXPECT_FALSE(dm_.FillingSourceLine.toBool());
  EXPECT_FALSE(F("TJ008")->ReadOnly());
  EXPECT_EQ(form_.PackageReadOnly, std::optional<bool>(false));
  dm_.cdsMain->Cancel();
}

// Kind "2" reads the arrival table MOCCD, here 60 个 / 6 箱 on 20250115, and the form is told the
// kind is no longer receipt.
TEST_F(ReturnRules, AnArrivalLineFillsFromTheArrivalTable) {
  Begin();
  EnterLine("2", "ZZ02", "WC0001", "0001");
  EXPECT_EQ(form_.KindChanges.last(), false);
  EXPECT_EQ(S("TJ101C"), QStringLiteral("WCI1"));
  EXPECT_EQ(S("TJ104C"), QStringLiteral("20250115"));
  EXPECT_EQ(N("TJ105C"), 60);
  EXPECT_EQ(S("TJ106C"), QStringLiteral("个"));
  EXPECT_EQ(N("TJ107C"), 6);
  EXPECT_EQ(S("TJ108C"), QStringLiteral("箱"));
  EXPECT_EQ(N("TJ006C"), 60);
  EXPECT_EQ(N("TJ008C"), 6);
  EXPECT_EQ(N("TJ006"), 60);
  EXPECT_EQ(N("TJ008"), 6);
  // The same key as a receipt line does not exist.
  F("TJ009")->SetAsString(QStringLiteral("1"));
  // With kind "1" the key ZZ02-WC0001-0001 is looked up among receipt lines, where the fixture has
  // no ZZ02 row.
  const QString text = Refused([&] { EnterLine("1", "ZZ02", "WC0001", "0001"); });
  EXPECT_TRUE(text.contains(QStringLiteral("单别+单号+序号  资料不存在!"))) << text.toStdString();
  dm_.cdsMain->Cancel();
}

// The key fields form a chain TJ009 > TJ002 > TJ003 > TJ004. Changing one clears every later one
// and leaves the earlier ones alone.
TEST_F(ReturnRules, EachKeyFieldClearsTheLaterOnes) {
  Begin();
  EnterReceiptLine();
  F("TJ003")->SetAsString(QStringLiteral("WC0002"));
  EXPECT_TRUE(S("TJ004").isEmpty());
  EXPECT_EQ(S("TJ002"), QStringLiteral("ZZ01"));
  F("TJ004")->SetAsString(QString());
  F("TJ002")->SetAsString(QStringLiteral("ZZ09"));
  EXPECT_TRUE(S("TJ003").isEmpty());
  EnterReceiptLine();
  F("TJ009")->SetAsString(QStringLiteral("2"));
  EXPECT_TRUE(S("TJ002").isEmpty());
  EXPECT_TRUE(S("TJ003").isEmpty());
  EXPECT_TRUE(S("TJ004").isEmpty());
  EXPECT_EQ(form_.KindChanges.last(), false);
  dm_.cdsMain->Cancel();
}

// One refused entry per row; the Name text is used only as the scoped trace.
struct TRefusal {
  const char* Name;
  const char* Field;
  const char* Value;
  bool AfterLine;        // the receipt line 0001 is entered first
  const char* Message;   // what the server's text becomes
};

const TRefusal kRefusals[] = {
    {"unknown supplier", "TJ001", "NOPE", false, "委外供应商 资料不存在!"},
    {"suspended supplier", "TJ001", "WC02", false, "该供应商已暂停交易!"},
    {"closed supplier", "TJ001", "WC03", false, "该供应商已停止交易!"},
    {"invalid date", "TJ005", "20251340", false, "日期不正确!"},
    {"invalid source date", "TJ104C", "20250231", false, "日期不正确!"},
    {"date in the closed period", "TJ005", "20191231", false, "单据日期不可早于关账年月!"},
    {"date before the source line", "TJ005", "20250109", true, "验退日期 不可早于原单据日期!"},
    {"quantity zero", "TJ006", "0", true, "退回数量 必须大于零!"},
    {"negative quantity", "TJ006", "-5", true, "退回数量 必须大于零!"},
    {"quantity above what is open", "TJ006", "100.5", true, "验退数量不可大于可退数量!"},
    {"packages zero", "TJ008", "0", true, "退回包装数量 必须大于零!"},
    {"packages above what is open", "TJ008", "11", true, "验退包装数量不可大于可退包装数量!"},
};

// Each case starts a fresh record. TJ001 is typed through SetText because its rule runs on
// set-text, while the others are assigned through SetAsString.
TEST_F(ReturnRules, EveryFieldRuleRefusesWithItsMessageAndKeepsTheValue) {
  for (const TRefusal& c : kRefusals) {
    SCOPED_TRACE(c.Name);
    Begin();
    if (c.AfterLine) EnterReceiptLine();
    TField* f = F(c.Field);
    const QVariant before = f->Value();
    const QString text = Refused([&] {
      if (f == F("TJ001"))
        f->SetText(QLatin1String(c.Value));
      else
        f->SetAsString(QLatin1String(c.Value));
    });
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Message))) << text.toStdString();
    // The refusal aborts before the value is stored, so the field still holds its earlier value.
    EXPECT_EQ(f->Value(), before);
    EXPECT_NE(dm_.cdsMain->State(), dsBrowse) << "the record stays in edit";
  }
  dm_.cdsMain->Cancel();
}

// The quantity is first set to 30, so that typing 100 is a real change. A value equal to what is
// open passes, because only a larger one is refused.
TEST_F(ReturnRules, TheOpenQuantitiesThemselvesAreAccepted) {
  Begin();
  EnterReceiptLine();
  F("TJ006")->SetAsString(QStringLiteral("30"));
  F("TJ006")->SetText(QStringLiteral("100"));
  F("TJ008")->SetText(QStringLiteral("10"));
  EXPECT_EQ(N("TJ006"), 100);
  EXPECT_EQ(N("TJ008"), 10);
  EXPECT_TRUE(dialogs_.Records().isEmpty());
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnRules, AnUnknownLineClearsTheKeyAndTheQuantitiesAndLeavesTheChecksOn) {
  Begin();
  EnterReceiptLine();
  const QString text = Refused([&] { F("TJ004")->SetAsString(QStringLiteral("0009")); });
  EXPECT_TRUE(text.contains(QStringLiteral("单别+单号+序号  资料不存在!"))) << text.toStdString();
  EXPECT_TRUE(S("TJ002").isEmpty());
  EXPECT_TRUE(S("TJ003").isEmpty());
  EXPECT_TRUE(S("TJ004").isEmpty());
  EXPECT_TRUE(S("TJ101C").isEmpty()) << "no item of the line entered before is left";
  EXPECT_EQ(N("TJ006"), 0);
  EXPECT_EQ(N("TJ008"), 0);
  EXPECT_FALSE(dm_.FillingSourceLine.toBool());
  // A refused line must not leave the open-quantity checks switched off.
  EnterReceiptLine();
  const QString over = Refused([&] { F("TJ006")->SetAsString(QStringLiteral("101")); });
  EXPECT_TRUE(over.contains(QStringLiteral("验退数量不可大于可退数量!"))) << over.toStdString();
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnRules, ALineWithoutPackageUnitLocksThePackageQuantity) {
  Begin();
  EnterReceiptLine("0003");
  EXPECT_TRUE(S("TJ108C").isEmpty());
  EXPECT_TRUE(F("TJ008")->ReadOnly());
  EXPECT_EQ(form_.PackageReadOnly, std::optional<bool>(true));
  EXPECT_EQ(N("TJ006"), 30);
  F("TJ004")->SetAsString(QString());
  F("TJ004")->SetAsString(QStringLiteral("0001"));
  EXPECT_FALSE(F("TJ008")->ReadOnly());
  EXPECT_EQ(form_.PackageReadOnly, std::optional<bool>(false));
  dm_.cdsMain->Cancel();
}

// Item WCW1 is marked Y for fixed weight, with 25 公斤 to a 包. So 250 ÷ 25 = 10 包, and 4 × 25 = 100
// 公斤. Each conversion switches the form's Convert flag back on.
TEST_F(ReturnRules, FixedWeightQuantitiesConvertToPackagesAndBack) {
  Begin();
  EnterReceiptLine("0002");
  ASSERT_EQ(S("TJ109C"), QStringLiteral("Y"));
  EXPECT_EQ(N("TJ006"), 500);
  EXPECT_EQ(N("TJ008"), 20);
  F("TJ006")->SetText(QStringLiteral("250"));
  EXPECT_EQ(N("TJ008"), 10) << "250 公斤 are 10 包 of 25";
  EXPECT_TRUE(form_.Convert) << "the switch is on again after the conversion";
  F("TJ008")->SetText(QStringLiteral("4"));
  EXPECT_EQ(N("TJ006"), 100) << "4 包 are 100 公斤";
  EXPECT_TRUE(form_.Convert);

  // Switched off by the form, nothing converts.
  form_.Convert = false;
  // With Convert off, TJ008 keeps the 4 set above.
  F("TJ006")->SetText(QStringLiteral("300"));
  EXPECT_EQ(N("TJ008"), 4);

  // An item not sold by fixed weight keeps both quantities apart.
  form_.Convert = true;
  // TJ004 is cleared first so that 0001 is entered as a new line. Its item WCI1 is not sold by
  // fixed weight, so TJ008 keeps the proposed 10.
  F("TJ004")->SetAsString(QString());
  F("TJ004")->SetAsString(QStringLiteral("0001"));
  F("TJ006")->SetText(QStringLiteral("50"));
  EXPECT_EQ(N("TJ008"), 10);
  EXPECT_TRUE(dialogs_.Records().isEmpty());
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnRules, WithoutPackageEntryThePackageQuantityIsNeitherCheckedNorConverted) {
  // sys024 of "1" turns package entry off. In that state TJ008 keeps 20 after 250 is typed, and
  // both 0 and 99 are accepted without a message.
  brokers_.SetSysParam(QStringLiteral("sys024"), QStringLiteral("1"));
  Begin();
  EnterReceiptLine("0002");
  F("TJ006")->SetText(QStringLiteral("250"));
  EXPECT_EQ(N("TJ008"), 20) << "no conversion";
  F("TJ008")->SetText(QStringLiteral("0"));
  F("TJ008")->SetText(QStringLiteral("99"));
  EXPECT_EQ(N("TJ008"), 99) << "no check";
  EXPECT_TRUE(dialogs_.Records().isEmpty());
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnRules, TheOpenQuantitiesFollowTheReturnDateButTheQuantitiesStay) {
  // The earlier return takes 40 个 / 4 箱 on 20250115. Today's default date is later than that, so
  // 100 - 40 = 60 is open. On 20250112 the return has not yet happened, so all 100 is open again.
  Scalar(QString::fromUtf8(vantor::test::kEarlierReturn));
  Begin();
  EnterReceiptLine();
  EXPECT_EQ(N("TJ006C"), 60) << "the earlier return took 40";
  EXPECT_EQ(N("TJ008C"), 6);
  EXPECT_EQ(N("TJ006"), 60);
  F("TJ005")->SetAsString(QStringLiteral("20250112"));
  EXPECT_EQ(N("TJ006C"), 100) << "before the earlier return everything is open";
  EXPECT_EQ(N("TJ008C"), 10);
  EXPECT_EQ(N("TJ006"), 60);
  F("TJ006")->SetText(QStringLiteral("100"));
  F("TJ005")->SetAsString(QStringLiteral("20250120"));
  EXPECT_EQ(N("TJ006C"), 60);
  EXPECT_EQ(N("TJ006"), 100) << "a later date leaves the entered quantity alone";
  EXPECT_EQ(N("TJ008"), 6) << "as proposed when the line was entered";

  // The form refreshes the open quantities when a return is modified.
  F("TJ006C")->SetAsString(QStringLiteral("1"));
  EXPECT_TRUE(dm_.RefreshOpenQuantities());
  EXPECT_EQ(N("TJ006C"), 60);
  EXPECT_TRUE(dialogs_.Records().isEmpty());
  dm_.cdsMain->Cancel();
}

}  // namespace
