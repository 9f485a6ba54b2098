// The broker's side of the work-centre protocol, seen from a work centre
// that records what it is sent: the argument shapes and by-reference
// write-back of every service, the lookup protocol's phases, the coded
// message dialogs, and the failures that must reach the alert log.
#include "data/Brokers.h"

#include "../support/SupportFixture.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "data/TestFormSide.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"

#include <QDirIterator>
#include <gtest/gtest.h>

namespace vantor::test {
namespace {

// One call as the work centre or a service received it.
struct TCall {
  // Name the member was registered under in Record, for example "CheckValue", which is what
  // Calls() filters on.
  QString Member;
  // Copied before the answer runs, so the slots an answer fills (4 for CheckValue and QueryData, 6
  // for QueryMaxSeq, 3 for GetPhrase2) show what the broker sent, not what was written back.
  QVariantList Args;
};

// A work centre whose services answer from what the test put in, and keep
// every call.
class TRecordingWorkCenter {
public:
  // The services are wired up once here and answer only from the public fields below, so a test
  // changes an answer by assigning to a field before calling the broker.
  TRecordingWorkCenter() {
    // The order sets the indices used later: 0 is the manager that Object() returns, 1 the
    // validator, 2 the lookup window and 3 the counter, as Ref(1..3) below expects.
    for (TScriptObject* o : {manager_, validator_, pickWin_, counter_})
      objects_.append(TDispatchRef(o));
    // The manager hands out its services as properties, each one resolved through objects_ by
    // index.
    manager_->Property(QStringLiteral("Com_Validator"), [this] { return Ref(1); });
    manager_->Property(QStringLiteral("Com_PickWin"), [this] { return Ref(2); });
    manager_->Property(QStringLiteral("Com_Counter"), [this] { return Ref(3); });
    // The manager's product is 1; the lookup test expects this value in slot 10 of the request.
    manager_->Property(QStringLiteral("ProductID"), [] { return QVariant(1); });
    // Looks up kind and code joined, so "E" and "000001" read Messages["E000001"]; an unknown key
    // answers an empty string.
    Record(manager_, "GetMessage", [this](QVariantList& a) { return Messages.value(VarToStr(a[0]) + VarToStr(a[1])); });
    // Answers whatever the test last set; the default of 0 is what RunReport treats as success.
    Record(manager_, "ExecWork", [this](QVariantList&) { return ExecWorkAnswer; });
    // Shared by CheckValue and QueryData: writes CheckAnswer into by-reference slot 4 and returns
    // true only when the test has set an answer, so an empty CheckAnswer means "not found".
    auto check = [this](QVariantList& a) {
      a[4] = CheckAnswer;
      return QVariant(!VarIsEmpty(CheckAnswer));
    };
    Record(validator_, "CheckValue", check);
    Record(validator_, "QueryData", check);
    // Writes the next number into by-reference slot 6 and always reports success.
    Record(validator_, "QueryMaxSeq", [](QVariantList& a) {
      a[6] = QStringLiteral("20260001");
      return QVariant(true);
    });
    // Only the setter matters: it keeps what the broker assigns, and the first test expects 2
    // here.
    validator_->Property(
        QStringLiteral("ProductID"), [] { return QVariant(); }, [this](const QVariant& v) { ProductId = v; });
    // Kept the same way, so a test can see what the broker assigned.
    validator_->Property(
        QStringLiteral("BaseLimited"), [] { return QVariant(); }, [this](const QVariant& v) { BaseLimited = v; });
    // A 2x2 matrix where the second index picks a parameter and the first gives its name (0) and
    // value (1), so SYS001 maps to "2" and zkm002 maps to "DEMO".
    Record(counter_, "GetSysInfo", [](QVariantList&) {
      TVarMatrix m(0, 1, 0, 1);
      m.Set(0, 0, QStringLiteral("SYS001"));
      m.Set(1, 0, QStringLiteral("2"));
      m.Set(0, 1, QStringLiteral("zkm002"));
      m.Set(1, 1, QStringLiteral("DEMO"));
      return QVariant::fromValue(m);
    });
    // Answers the name query used by RunProgram and GetProgramName2 with whatever the test set.
    Record(counter_, "GETCOUNTER", [this](QVariantList&) { return CounterAnswer; });
    // A single row whose first column is "S001"; the lookup test expects LookupData to return
    // these rows and to write them into its result.
    Record(pickWin_, "F2GetData", [](QVariantList&) {
      return QVariant(QVariantList{QVariantList{QStringLiteral("S001"), QStringLiteral("华东")}});
    });
    // Writes the phrase into slot 3 whatever the answer is; the test expects the broker to return
    // it only when the answer is 1 and to return an empty string when it is -1.
    Record(pickWin_, "GetPhrase2", [this](QVariantList& a) {
      a[3] = QStringLiteral("外观不良");
      return QVariant(PhraseAnswer);
    });
    // Throws the way a service without this member would, and GetCalcValue is expected to turn
    // that into the update message.
    Record(pickWin_, "GetCalcValue", [](QVariantList&) -> QVariant {
      throw EOleError(QStringLiteral("Unknown name"));
    });
  }

  // The manager, which is the value the fixture assigns to brokers.WorkCenter.
  QVariant Object() const { return VarFromDispatch(objects_[0]); }
  // Returns calls in the order they were made; value(0) on an empty result gives a TCall with no
  // Args, so the index checks that follow would fail instead of crashing.
  QList<TCall> Calls(const QString& member) const {
    QList<TCall> out;
    for (const TCall& c : calls_)
      if (c.Member == member) out.append(c);
    return out;
  }

  // Keyed by kind and code, for example "E000032"; the templates use %s for their arguments.
  QMap<QString, QString> Messages;
  // All empty except ExecWorkAnswer, so CheckValue and QueryData report "not found" until a test
  // sets CheckAnswer.
  QVariant CheckAnswer, CounterAnswer, ExecWorkAnswer = 0, ProductId, BaseLimited;
  int PhraseAnswer = 1;

private:
  // Indices 1 to 3 follow the order set in the constructor.
  QVariant Ref(int i) const { return VarFromDispatch(objects_[i]); }
  // Registers the member so that each call is appended to calls_ before the test's answer runs,
  // which keeps calls in order even when an answer throws.
  void Record(TScriptObject* o, const char* member, std::function<QVariant(QVariantList&)> answer) {
    // The name is captured by value because member is a pointer to a literal that the lambda
    // outlives.
    o->Method(QString::fromLatin1(member), [this, name = QString::fromLatin1(member), answer](QVariantList& a) {
      calls_.append({name, a});
      return answer(a);
    });
  }

  // These are initialised before the constructor body runs, so the loop there can wrap all four in
  // objects_.
  TScriptObject* manager_ = new TScriptObject;
  TScriptObject* validator_ = new TScriptObject;
  TScriptObject* pickWin_ = new TScriptObject;
  TScriptObject* counter_ = new TScriptObject;
  // Holds the dispatch references in the fixed order manager, validator, lookup window, counter.
  QList<TDispatchRef> objects_;
  // Every call to every service, in the order made.
  QList<TCall> calls_;
};

class BrokersTest : public TSupportTest {
protected:
  // ClientPath points at the suite folder, and AlertLog() reads the Log folder under SuitePath().
  void SetUp() override {
    TSupportTest::SetUp();
    WriteRegistry(QStringLiteral("ClientPath=%1\n").arg(SuitePath()));
    brokers.UserID = QStringLiteral("ZHANGW");
    brokers.CompanyID = QStringLiteral("DEMO");
    brokers.DatabaseName = QStringLiteral("DEMO");
    brokers.ProgramID = QStringLiteral("RTNI01");
    // Each test starts with the recording work centre; tests that need none, or a broken one,
    // replace it.
    brokers.WorkCenter = center.Object();
  }

  // Every alert-log line written during the test.
  QString AlertLog() const {
    // Joins every file in the Log folder; a file that cannot be opened is skipped, and a missing
    // folder gives an empty string.
    QString all;
    QDirIterator it(SuitePath() + QStringLiteral("Log"), QDir::Files);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
    }
    return all;
  }

  // Declared before brokers, so owner and center exist when brokers is built with &owner, and they
  // are destroyed after it.
  TTestFormSide owner;
  TRecordingWorkCenter center;
  TBrokers brokers{nullptr, &owner};
};

// The program row comes back through CheckValue's slot 4, and the parameters come back through
// GetSysInfo's matrix.
TEST_F(BrokersTest, AttachesServicesAndLoadsTheProgramRowAndParameters) {
  // Given this row, the test expects columns 0, 1 and 7 to become ProgramName, ReportProgram and
  // ProgramFlag, with ProgramKind coming out as 2.
  center.CheckAnswer = QVariantList{QStringLiteral("委外验退"), QStringLiteral("RTNR01"), "c2", "c3", "c4",
                                    "c5", "c6", QStringLiteral("Y"), QStringLiteral("E"), QStringLiteral("Returns")};
  ASSERT_TRUE(brokers.AttachServices());
  EXPECT_EQ(brokers.ProgramName, QStringLiteral("委外验退"));
  EXPECT_EQ(brokers.ReportProgram, QStringLiteral("RTNR01"));
  EXPECT_TRUE(brokers.ProgramFlag);
  EXPECT_EQ(brokers.ProgramKind, 2);
  // The program row is asked of table ADMMB with code 06 and company DEMO; slot 3 is the key list,
  // program id and then company.
  const TCall check = center.Calls(QStringLiteral("CheckValue")).value(0);
  EXPECT_EQ(check.Args.mid(0, 3), (QVariantList{QStringLiteral("ADMMB"), QStringLiteral("06"), QStringLiteral("DEMO")}));
  EXPECT_TRUE(VarSame(check.Args[3], QVariantList{QStringLiteral("RTNI01"), QStringLiteral("DEMO")}));
  EXPECT_EQ(center.ProductId, QVariant(2)) << "the validator is told the form's product kind";

  // Names are matched regardless of case ("sys001" finds SYS001, "ZKM002" finds zkm002), and an
  // unknown name gives an empty string.
  ASSERT_TRUE(brokers.LoadSysParams());
  EXPECT_EQ(brokers.GetSysParam(QStringLiteral("sys001")), QStringLiteral("2"));
  EXPECT_EQ(brokers.GetSysParam(QStringLiteral("ZKM002")), QStringLiteral("DEMO"));
  EXPECT_EQ(brokers.GetSysParam(QStringLiteral("SYS999")), QString());
}

// With no work centre set, every service call must fail quietly: false, empty or -1, and no
// exception.
TEST_F(BrokersTest, WithoutAWorkCenterNothingAttachesAndServicesAnswerEmpty) {
  brokers.WorkCenter = QVariant();
  EXPECT_FALSE(brokers.AttachServices());
  EXPECT_FALSE(brokers.AttachError().isEmpty());
  QVariant result = QStringLiteral("old");
  EXPECT_FALSE(brokers.CheckValue(QStringLiteral("PURMA"), QStringLiteral("01"), result, QVariantList{}));
  EXPECT_TRUE(VarIsEmpty(brokers.GetCounter(QStringLiteral("SimpleSql"), QVariantList{})));
  EXPECT_TRUE(VarIsEmpty(brokers.LookupData(QStringLiteral("PURMA"), QStringLiteral("01"), result)));
  EXPECT_EQ(brokers.GetMessageText(QStringLiteral("E"), QStringLiteral("000001")), QString());
  EXPECT_EQ(brokers.RunProgram(QStringLiteral("RTNI02"), QVariant(), true, QVariant()), -1);
}

// The manager throws when the validator is read, so AttachServices fails and keeps the message
// word for word.
TEST_F(BrokersTest, ServicesThatCannotBeAttachedSayWhy) {
  TScriptObject* manager = new TScriptObject;
  manager->Property(QStringLiteral("Com_Validator"), []() -> QVariant {
    throw Exception(QStringLiteral("cannot connect to 10.0.0.9:211: connection refused"));
  });
  brokers.WorkCenter = VarFromDispatch(TDispatchRef(manager));
  EXPECT_FALSE(brokers.AttachServices());
  EXPECT_EQ(brokers.AttachError(), QStringLiteral("cannot connect to 10.0.0.9:211: connection refused"));
  EXPECT_TRUE(AlertLog().contains(brokers.AttachError()));
  // Attaching again with a working centre must clear the earlier error.
  brokers.WorkCenter = center.Object();
  EXPECT_TRUE(brokers.AttachServices());
  EXPECT_EQ(brokers.AttachError(), QString());
}

// The validator is replaced directly, so AttachServices is not needed; the throw must become a
// false result and a log line.
TEST_F(BrokersTest, AFailingCheckAnswersFalseAndIsWrittenToTheAlertLog) {
  TScriptObject* broken = new TScriptObject;
  broken->Method(QStringLiteral("CheckValue"), [](QVariantList&) -> QVariant {
    throw Exception(QStringLiteral("cannot connect to 127.0.0.2:211: connection refused"));
  });
  brokers.Validator = VarFromDispatch(TDispatchRef(broken));
  QVariant result;
  EXPECT_FALSE(brokers.CheckValue(QStringLiteral("PURMA"), QStringLiteral("01"), result, QVariantList{"S001"}));
  EXPECT_TRUE(AlertLog().contains(QStringLiteral("connection refused"))) << AlertLog().toStdString();
}

// BaseLimited is switched on and the owner holds rights 33 and 34, to check slots 14 to 16 of the
// request.
TEST_F(BrokersTest, LookupRequestAndItsPhases) {
  ASSERT_TRUE(brokers.AttachServices());
  brokers.ServerValues.Set(QStringLiteral("BaseLimited"), QStringLiteral("Y"));
  owner.Rights = {33, 34};
  QVariant result;
  // With phase 0 the request goes to F2GetData, and the rows it returns are also written into
  // result.
  const QVariant rows = brokers.LookupData(QStringLiteral("PURMA"), QStringLiteral("01"), result,
                                           {QVariantList{QStringLiteral("x")}, false, QStringLiteral("S0")});
  EXPECT_EQ(VarToStr(rows.toList().value(0).toList().value(0)), QStringLiteral("S001"));
  EXPECT_TRUE(VarSame(result, rows));
  // The whole request travels as the first argument, a list of 19 slots.
  const QVariantList r = center.Calls(QStringLiteral("F2GetData")).value(0).Args.value(0).toList();
  ASSERT_EQ(r.size(), 19);
  EXPECT_EQ(r[0], QVariant(QStringLiteral("PURMA")));
  EXPECT_EQ(r[4], QVariant(QStringLiteral("S0")));
  EXPECT_EQ(r[5], QVariant(QStringLiteral("DEMO")));
  EXPECT_EQ(r[7].toLongLong(), 4711) << "the owner form's handle when the caller gives none";
  EXPECT_EQ(r[8], QVariant(1));
  EXPECT_EQ(r[10], QVariant(1)) << "the work centre's product";
  EXPECT_EQ(r[14], QVariant(QStringLiteral("Y")));
  EXPECT_EQ(r[15], QVariant(true));  // 33 or 35
  EXPECT_EQ(r[16], QVariant(true));  // 32 or 34
  EXPECT_TRUE(VarIsDispatch(r[17]));
  EXPECT_EQ(r[18], QVariant(QStringLiteral("ZHANGW")));

  // In phase 1 the broker is expected to hand 14 open parameters to the owner form and return
  // empty; in phase 2 it returns the owner's ReturnValue; neither phase calls F2GetData.
  owner.Phase = 1;
  EXPECT_TRUE(VarIsEmpty(brokers.LookupData(QStringLiteral("PURMA"), QStringLiteral("01"), result)));
  const QVariantList open = owner.OpenParams.toList();
  ASSERT_EQ(open.size(), 14);
  EXPECT_EQ(open[3], QVariant(1));
  EXPECT_EQ(open[13], QVariant(QStringLiteral("9")));
  owner.Phase = 2;
  owner.ReturnValue = QVariantList{QVariantList{QStringLiteral("S002")}};
  EXPECT_TRUE(VarSame(brokers.LookupData(QStringLiteral("PURMA"), QStringLiteral("01"), result), owner.ReturnValue));
  EXPECT_EQ(center.Calls(QStringLiteral("F2GetData")).size(), 1) << "phases 1 and 2 send nothing";
}

// For each kind the test checks the dialog type, the buttons, whether a default button is set, the
// caption and the filled-in text.
TEST_F(BrokersTest, CodedMessagesByKind) {
  center.Messages[QStringLiteral("E000001")] = QStringLiteral("[%s]不存在");
  center.Messages[QStringLiteral("W000009")] = QStringLiteral("数量超过 50% 了");
  const struct {
    const char* Kind;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    bool HasDefault;
  } cases[] = {
      {"E", mtError, {mbOK}, true},
      {"T", mtError, {mbYes, mbNo, mbCancel, mbYesToAll}, false},
      {"C", mtWarning, mbOKCancel, true},
      {"D", mtWarning, mbYesNoCancel, false},
      {"I", mtInformation, {mbOK}, true},
      {"Q", mtConfirmation, mbOKCancel, true},
      {"X", mtCustom, {mbOK}, true},
  };
  for (const auto& c : cases) {
    // T gets no T000001 entry, yet its text is still expected to start with "[S9]不存在".
    if (c.Kind[0] != 'T') center.Messages[QString::fromLatin1(c.Kind) + QStringLiteral("000001")] = QStringLiteral("[%s]不存在");
    // A new host for each case; Expect queues the OK answer that this dialog will get.
    TScriptedDialogHost dialogs;
    dialogs.Expect(kMessageKind, mrOk);
    brokers.ShowCodedMessage(QString::fromLatin1(c.Kind), QStringLiteral("000001"), {QStringLiteral("S9")});
    const TMessageRequest& m = dialogs.Last().Message;
    EXPECT_EQ(m.DlgType, c.Type) << c.Kind;
    EXPECT_EQ(m.Buttons, c.Buttons) << c.Kind;
    EXPECT_EQ(m.DefaultButton.has_value(), c.HasDefault) << c.Kind;
    EXPECT_EQ(m.Caption, QStringLiteral("委外验退[DEMO]"));
    EXPECT_TRUE(m.Text.startsWith(QStringLiteral("[S9]不存在"))) << m.Text.toStdString();
    // Passes whether the OK caption is left unset or is set to 确定.
    EXPECT_EQ(m.ButtonCaptions.value(mbOK, QStringLiteral("确定")), QStringLiteral("确定"));
  }
  // One hook run for each of the seven cases above.
  EXPECT_EQ(owner.Messages, 7) << "the after-message hook runs after each";

  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  // Kind T is expected to add a continue question on a new line after the message.
  brokers.ShowCodedMessage(QStringLiteral("T"), QStringLiteral("000001"), {QStringLiteral("S9")});
  EXPECT_TRUE(dialogs.Last().Message.Text.contains(QStringLiteral("\n是否继续?")));
  // A stray "%" in the table's text is shown as it stands.
  dialogs.Expect(kMessageKind, mrOk);
  brokers.ShowCodedMessage(QStringLiteral("W"), QStringLiteral("000009"));
  EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("数量超过 50% 了")));
  // A warning aborts unless answered OK.
  dialogs.Expect(kMessageKind, mrCancel);
  // The same call with its last argument false returns mrCancel instead of throwing.
  EXPECT_THROW(brokers.ShowCodedMessage(QStringLiteral("W"), QStringLiteral("000009")), EAbort);
  dialogs.Expect(kMessageKind, mrCancel);
  EXPECT_EQ(brokers.ShowCodedMessage(QStringLiteral("W"), QStringLiteral("000009"), {}, 936, false), mrCancel);
}

// ExecWork refuses with -5; the broker is expected to fetch the program's name through GETCOUNTER,
// fill the E000032 template with it, and pass -5 back unchanged.
TEST_F(BrokersTest, RunProgramShowsWhyTheWorkCentreRefused) {
  ASSERT_TRUE(brokers.AttachServices());
  center.ExecWorkAnswer = -5;
  center.CounterAnswer = QVariantList{QVariantList{QStringLiteral("委外进货"), QStringLiteral("Receipts")}};
  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  center.Messages[QStringLiteral("E000032")] = QStringLiteral("%s");
  EXPECT_EQ(brokers.RunProgram(QStringLiteral("PURI09"), QStringLiteral("TJ002='A'"), true, QVariant()), -5);
  EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("[委外进货]作业程序无运行作业权限!")))
      << dialogs.Last().Message.Text.toStdString();
  // Slot 0 identifies the user, company, program and owner handle; slot 2 holds the parameters and
  // slot 3 a mode, which here is 2.
  const TCall exec = center.Calls(QStringLiteral("ExecWork")).value(0);
  EXPECT_TRUE(VarSame(exec.Args[0], QVariantList{QStringLiteral("ZHANGW"), QStringLiteral("DEMO"),
                                                 QStringLiteral("PURI09"), qint64(4711)}));
  EXPECT_TRUE(VarSame(exec.Args[2], QVariantList{0, 4, QVariant()})) << "default parameters";
  EXPECT_EQ(exec.Args[3], QVariant(2));

  // A report goes through the same ExecWork member but with an empty slot 1, parameters starting
  // 6, 0 and mode 0; success depends on a 0 answer.
  center.ExecWorkAnswer = 0;
  EXPECT_TRUE(brokers.RunReport(QVariantList{QStringLiteral("RTNR01")}, QVariantList{true}));
  const TCall report = center.Calls(QStringLiteral("ExecWork")).value(1);
  EXPECT_TRUE(VarIsEmpty(report.Args[1]));
  EXPECT_TRUE(VarSame(report.Args[2], QVariantList{6, 0, QVariantList{true}}));
  EXPECT_EQ(report.Args[3], QVariant(0));
  center.ExecWorkAnswer = -1;
  EXPECT_FALSE(brokers.RunReport(QVariant(), QVariantList{}));
}

// MAX_RECORD is found whatever its case: 100 comes back as 40, 12 stays 12, and an absent or
// non-numeric value gives 0.
TEST_F(BrokersTest, ValuesAndNames) {
  ASSERT_TRUE(brokers.AttachServices());
  const struct {
    const char* MaxRecord;
    int Expected;
  } limits[] = {{"100", 40}, {"12", 12}, {nullptr, 0}, {"many", 0}};
  for (const auto& l : limits) {
    brokers.ServerValues.Clear();
    if (l.MaxRecord) brokers.ServerValues.Set(QStringLiteral("max_record"), QString::fromLatin1(l.MaxRecord));
    EXPECT_EQ(brokers.GetMaxRecord(), l.Expected) << (l.MaxRecord ? l.MaxRecord : "absent");
  }

  // With no row returned, the name is the id itself; the id is quoted in the SQL with its
  // apostrophe doubled, so O'X becomes 'O''X'.
  center.CounterAnswer = QVariantList{};
  EXPECT_EQ(brokers.GetProgramName2(QStringLiteral("O'X")), QStringLiteral("O'X"));
  const QVariantList sent = center.Calls(QStringLiteral("GETCOUNTER")).value(0).Args.value(1).toList();
  EXPECT_EQ(VarToStr(sent.value(0)), QStringLiteral("SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='O''X'"));
  EXPECT_EQ(VarToStr(sent.value(3)), QStringLiteral("N"));

  center.PhraseAnswer = 1;
  EXPECT_EQ(brokers.GetPhrase(QStringLiteral("外")), QStringLiteral("外观不良"));
  center.PhraseAnswer = -1;
  EXPECT_EQ(brokers.GetPhrase(QStringLiteral("外")), QString());

  // The number is read from slot 6 of QueryMaxSeq.
  QString number;
  EXPECT_TRUE(brokers.QueryMaxSeq(nullptr, QStringLiteral("PURTJ"), number, QStringLiteral("2026/12/12"),
                                  QStringLiteral("TJ001,TJ002")));
  EXPECT_EQ(number, QStringLiteral("20260001"));
  const QVariantList seq = center.Calls(QStringLiteral("QueryMaxSeq")).value(0).Args;
  EXPECT_EQ(seq.value(2).toList().size(), 1) << "the numbered field sends no value";

  // A lookup service that lacks the calculator asks for an update.
  TScriptedDialogHost dialogs;
  // The E000032 template is a bare %s, so the text shown is the broker's own update message.
  center.Messages[QStringLiteral("E000032")] = QStringLiteral("%s");
  dialogs.Expect(kMessageKind, mrOk);
  EXPECT_EQ(brokers.GetCalcValue(QStringLiteral("1+2")), QString());
  EXPECT_TRUE(dialogs.Last().Message.Text.startsWith(QStringLiteral("请更新PickWinC.dll")));
}

}  // namespace
}  // namespace vantor::test
