// The validator, the counter and the manager's own members against the
// real in-process server.
#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "WorkCenterFixture.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/WorkCenterServer.h"

using namespace vantor;
using vantor::test::WorkCenterTest;

namespace {

// Unwraps a variant list. A value that is not a list gives an empty list, so value(0) on it gives
// an invalid QVariant.
QVariantList Row(const QVariant& v) { return v.toList(); }

// A server object that counts what reaches it, around the real one.
class TCountingDispatch : public TDispatch {
public:
  // Counts every Invoke in calls and every SetProperty per name in puts. GetProperty and HasMember
  // pass through uncounted, so answers are unchanged while forwards are counted.
  explicit TCountingDispatch(TDispatchRef inner) : inner_(std::move(inner)) {}
  QVariant Invoke(const QString& name, QVariantList& args, TByRefMask byRef) override {
    ++calls;
    return inner_->Invoke(name, args, byRef);
  }
  QVariant GetProperty(const QString& name) override { return inner_->GetProperty(name); }
  void SetProperty(const QString& name, const QVariant& value) override {
    ++puts[name];
    inner_->SetProperty(name, value);
  }
  bool HasMember(const QString& name) override { return inner_->HasMember(name); }
  int calls = 0;
  QHash<QString, int> puts;

private:
  TDispatchRef inner_;
};

}  // namespace

TEST_F(WorkCenterTest, ValidatorForwardsAndWritesBackTheResult) {
  const QVariant validator = DispGet(VarFromDispatch(Manager()), QStringLiteral("Com_Validator"));
  struct Case {
    const char* member;
    QVariantList args;
    bool found;
    // What the by-reference result must hold afterwards.
    std::function<void(const QVariantList&)> check;
  } cases[] = {
      {"CheckValue", {"PURMA", "01", "DEMO", QVariantList{"WC01"}, QVariant()}, true,
       [](const QVariantList& a) { EXPECT_EQ(Row(a[4]).value(0).toString(), QStringLiteral("测试供应商")); }},
      {"CheckValue", {"PURMA", "01", "DEMO", QVariantList{"NOSUCH"}, QStringLiteral("stale")}, false,
       [](const QVariantList& a) { EXPECT_TRUE(VarIsEmpty(a[4])) << "a miss clears the caller's result"; }},
      // A blank database runs for the login's.
      {"QueryData", {"INVMB", "01", "", QVariantList{"WCI1"}, QVariant()}, true,
       [](const QVariantList& a) {
         ASSERT_EQ(Row(a[4]).size(), 1);
         EXPECT_EQ(Row(Row(a[4])[0]).value(0).toString(), QStringLiteral("测试螺丝"));
       }},
      // The next number among the rows whose earlier key fields match.
      {"QueryMaxSeq", {"INVMD", "MD001,MD004", QVariantList{"WCI1"}, "", "WCPROBE", "DEMO", QString()}, true,
       [this](const QVariantList& a) {
         // The expected sequence is the current highest MD004 for item WCI1 plus one; a highest of
         // 3 gives 4. The result comes back as a string in argument 6.
         const qint64 highest = Scalar(QStringLiteral("SELECT MAX(MD004) FROM INVMD WHERE MD001 = 'WCI1'")).toLongLong();
         EXPECT_EQ(a[6].toString().toLongLong(), highest + 1) << a[6].toString().toStdString();
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.member);
    TDispatchRef v = VarToDispatch(validator);
    QVariantList args = c.args;
    // One mask for every member: arguments 2, 3, 4 and 6 are by reference, which covers both
    // CheckValue's result slot (4) and QueryMaxSeq's (6).
    const QVariant found = v->Invoke(QLatin1String(c.member), args,
                                     ByRefArg(2) | ByRefArg(3) | ByRefArg(4) | ByRefArg(6));
    EXPECT_EQ(found.toBool(), c.found);
    c.check(args);
  }
}

TEST_F(WorkCenterTest, ValidatorSendsProductAndBaseLimitedOnlyWhenChanged) {
  auto counting = QSharedPointer<TCountingDispatch>::create(
      VarToDispatch(CreateOleObject(TWorkCenterServer::ServiceProgId())));
  // The counting wrapper sits in the service object's place, so every forward from the validator
  // passes through it. The second argument is left empty.
  auto server = std::make_unique<TWorkCenterServer>(counting, TDispatchRef());
  auto manager = TWorkCenterManager::Create(std::move(server));
  manager->SetLogin({QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), QStringLiteral("CHS")});
  const TDispatchRef v = VarToDispatch(manager->GetProperty(QStringLiteral("Com_Validator")));
  const auto check = [&] {
    QVariantList args{"PURMA", "01", "DEMO", QVariantList{"WC01"}, QVariant()};
    EXPECT_TRUE(v->Invoke(QStringLiteral("CheckValue"), args, ByRefArg(4)).toBool());
  };
  // The broker sets both before every check.
  for (int i = 0; i < 3; ++i) {
    v->SetProperty(QStringLiteral("ProductID"), 2);
    v->SetProperty(QStringLiteral("BaseLimited"), QStringLiteral("N"));
    check();
  }
  // Three rounds of the same values reach the server once each. The validator forwards a property
  // only when it differs from what it last sent.
  EXPECT_EQ(counting->puts.value(QStringLiteral("ProductID")), 1);
  EXPECT_EQ(counting->puts.value(QStringLiteral("BaseLimited")), 1);
  EXPECT_EQ(counting->calls, 3) << "one call per check";
  v->SetProperty(QStringLiteral("ProductID"), 3);
  check();
  // Changing ProductID to 3 forwards it a second time, while the unchanged BaseLimited stays at
  // one put.
  EXPECT_EQ(counting->puts.value(QStringLiteral("ProductID")), 2);
  EXPECT_EQ(counting->puts.value(QStringLiteral("BaseLimited")), 1);
  EXPECT_EQ(counting->GetProperty(QStringLiteral("ProductID")).toInt(), 3);
  EXPECT_EQ(counting->GetProperty(QStringLiteral("BaseLimited")).toString(), QStringLiteral("N"));
  EXPECT_EQ(v->GetProperty(QStringLiteral("ProductID")).toInt(), 3) << "kept locally as well";
}

// Each case is sent as GETCOUNTER(name, params), with the context appended only when given.
// UnitConvert, sent without one, shows the login's company and database being used instead.
TEST_F(WorkCenterTest, CounterRunsEveryNamedProcedure) {
  const TDispatchRef counter =
      VarToDispatch(Manager()->GetProperty(QStringLiteral("Com_Counter")));
  const QVariant context = QVariantList{"DEMO", "DEMO"};
  struct Case {
    const char* name;
    QVariantList params;
    QVariant context;
    std::function<void(const QVariant&)> check;
  } cases[] = {
      {"SimpleSql", {"SELECT MA002 FROM PURMA WHERE MA001 = 'WC01'", "MA002", "DEMO", "N"}, context,
       [](const QVariant& r) { EXPECT_EQ(Row(Row(r).value(0)).value(0).toString(), QStringLiteral("测试供应商")); }},
      // Without a context the login's company and database are used.
      {"UnitConvert", {"WCI1", 2, "箱", "个"}, QVariant(),
       [](const QVariant& r) { EXPECT_DOUBLE_EQ(Row(r).value(0).toDouble(), 20.0); }},
      {"SetUserDefine", {"DEMO", "ADMIN", "WCPROBE", "Grid/Width", "120"}, context,
       [](const QVariant& r) { EXPECT_TRUE(r.toBool()); }},
      {"GetUserDefine", {"DEMO", "ADMIN", "WCPROBE", "Grid"}, context,
       [](const QVariant& r) { EXPECT_TRUE(r.toString().contains(QStringLiteral("120"))) << r.toString().toStdString(); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantList args{QString::fromLatin1(c.name), c.params};
    if (!VarIsEmpty(c.context)) args.append(c.context);
    // Arguments 0 and 1 are by reference for every procedure.
    c.check(counter->Invoke(QStringLiteral("GETCOUNTER"), args, ByRefArg(0) | ByRefArg(1)));
  }
  // A procedure the server refuses is an error, never an empty answer.
  QVariantList bad{QStringLiteral("UnitConvert"), QVariantList{"WCI1", 2, "吨", "个"}, context};
  // Converting to a unit with no conversion row, and calling an unknown procedure, must both
  // throw.
  EXPECT_THROW(counter->Invoke(QStringLiteral("GETCOUNTER"), bad), Exception);
  QVariantList unknown{QStringLiteral("NoSuchProcedure"), QVariantList{}, context};
  EXPECT_THROW(counter->Invoke(QStringLiteral("GETCOUNTER"), unknown), Exception);

  QVariantList sys{QStringLiteral("DEMO")};
  const QVariant info = counter->Invoke(QStringLiteral("GetSysInfo"), sys, ByRefArg(0));
  ASSERT_TRUE(info.canConvert<TVarMatrix>());
  const TVarMatrix m = info.value<TVarMatrix>();
  // Count(2) of the returned matrix must equal the number of distinct SP002 values among the
  // blank-company and DEMO rows.
  const int count = Scalar(QStringLiteral("SELECT COUNT(DISTINCT SP002) FROM ADMSP WHERE SP001 IN ('', 'DEMO')")).toInt();
  EXPECT_EQ(m.Count(2), count);
}

TEST_F(WorkCenterTest, GetMessageInTheLoginsLanguageAndQuietOnFailure) {
  struct Case {
    const char *language, *column;
  } cases[] = {{"CHS", "MG003"}, {"CHT", "MG004"}, {"ENG", "MG005"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The expected text is read from the table itself, so the test follows the demo data rather
    // than fixed strings.
    const QString expected =
        Scalar(QStringLiteral("SELECT %1 FROM ADMMG WHERE MG001 = 'E' AND MG002 = '000001'")
                   .arg(QLatin1String(c.column)))
            .toString();
    ASSERT_FALSE(expected.isEmpty());
    const QVariant manager = VarFromDispatch(Manager(QStringLiteral("ADMIN"), QLatin1String(c.language)));
    EXPECT_EQ(DispCall(manager, QStringLiteral("GetMessage"), {"E", "000001"}).toString(), expected);
  }
  // A database that does not exist: the server raises, the manager answers
  // "" and says why in the alert log.
  const QVariant broken = VarFromDispatch(Manager(QStringLiteral("ADMIN"), QStringLiteral("CHS"), QStringLiteral("NODB")));
  // text starts non-empty, so an empty result proves GetMessage returned "" rather than leaving
  // text unassigned.
  QString text = QStringLiteral("untouched");
  EXPECT_NO_THROW(text = DispCall(broken, QStringLiteral("GetMessage"), {"E", "000001"}).toString());
  EXPECT_EQ(text, QString());
  EXPECT_TRUE(AlertLogText().contains(QStringLiteral("GetMessage E/000001"))) << AlertLogText().toStdString();
}

TEST_F(WorkCenterTest, ManagerMembers) {
  const QVariant manager = VarFromDispatch(Manager());
  EXPECT_EQ(DispCall(manager, QStringLiteral("DependencyVersion")).toInt(), 8000);
  EXPECT_EQ(DispGet(manager, QStringLiteral("ProductID")).toInt(), TWorkCenterManager::kProductId);
  EXPECT_NO_THROW(DispCall(manager, QStringLiteral("Connect")));
  // The services are the same objects at every read.
  EXPECT_EQ(VarToDispatch(DispGet(manager, QStringLiteral("Com_Counter"))),
            VarToDispatch(DispGet(manager, QStringLiteral("Com_Counter"))));
  // The lookup service is made once, on first read.
  const TDispatchRef pick = VarToDispatch(DispGet(manager, QStringLiteral("Com_PickWin")));
  EXPECT_TRUE(pick->HasMember(QStringLiteral("F2GetData")));
  EXPECT_EQ(pick, VarToDispatch(DispGet(manager, QStringLiteral("Com_PickWin"))));
}

TEST_F(WorkCenterTest, CallHelpOpensTheTopicOrSaysThereIsNone) {
  // Writes one help page under the suite folder and replaces the shell opener with a recorder that
  // always reports success. Each case then either opens exactly that file with no dialog, or opens
  // nothing and shows one message in the login's language.
  QDir(suite_.Path()).mkpath(QStringLiteral("Help/RTN"));
  suite_.WriteFile(QStringLiteral("Help/RTN/RTNI01.html"), "<html>help</html>");
  QList<QUrl> opened;
  TShellOpenerScope opener([&](const QUrl& url) {
    opened.append(url);
    return true;
  });
  struct Case {
    const char* language;
    QVariant topic;
    bool opens;
    const char* said;  // part of the message when nothing opens
  } cases[] = {
      {"CHS", QVariantList{"RTN", "RTNI01"}, true, ""},
      {"ENG", QVariantList{"RTN", "RTNI02"}, false, "No help is installed for RTN/RTNI02"},
      {"CHS", QVariantList{"RTN", "RTNI02"}, false, "尚未安装“RTN/RTNI02”的说明"},
      {"CHT", QVariantList{"RTN", "RTNI02"}, false, "尚未安裝「RTN/RTNI02」的說明"},
      // Nothing outside the Help folder is opened.
      {"ENG", QVariantList{"..", "vantor"}, false, "No help is installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic.toList().value(1).toString().toStdString());
    opened.clear();
    TScriptedDialogHost dialogs;
    // A message is expected only when nothing opens. The dialog host is made per case so records
    // never carry over.
    if (!c.opens) dialogs.Expect(kMessageKind, mrOk);
    const QVariant manager = VarFromDispatch(Manager(QStringLiteral("ADMIN"), QLatin1String(c.language)));
    DispCall(manager, QStringLiteral("CallHelp"), {c.topic});
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1);
      // The opened URL must be the local file URL of the page written above.
      EXPECT_EQ(opened[0].toLocalFile(), suite_.FilePath(QStringLiteral("Help/RTN/RTNI01.html")));
      EXPECT_TRUE(dialogs.Records().isEmpty());
    } else {
      EXPECT_TRUE(opened.isEmpty());
      ASSERT_EQ(dialogs.Records().size(), 1);
      EXPECT_TRUE(dialogs.Records()[0].Text().contains(QString::fromUtf8(c.said)))
          << dialogs.Records()[0].Text().toStdString();
    }
  }
}
