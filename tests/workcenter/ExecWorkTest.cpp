// ExecWork: programs started for a module, and every failure it can answer.
#include <QApplication>
#include <QCoreApplication>
#include <QLibrary>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include "WorkCenterFixture.h"
#include "platform/variant/Variants.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/ExecWork.h"

using namespace vantor;
using vantor::test::WorkCenterTest;

namespace {

// The calls the probe module's controllers were given (WCPROBEC.so of the
// suite's package folder, loaded by the work centre).
QStringList TakeProbeCalls(const QString& suitePath) {
  QLibrary probe(suitePath + QStringLiteral("C_PKG/WCPROBEC.so"));
  using TCalls = QStringList* (*)();
  auto calls = reinterpret_cast<TCalls>(probe.resolve("WcProbeCalls"));
  if (!calls) return {QStringLiteral("probe not loaded")};
  const QStringList taken = *calls();
  calls()->clear();
  return taken;
}

// ExecWork as RunProgram calls it: var request, var object, var params,
// var integer 2, var result.
int RunProgram(const QVariant& manager, const QString& user, const QString& company,
               const QString& program, const QVariant& object, QVariant* result = nullptr) {
  QVariantList args{QVariantList{user, company, program, 77}, object,
                    QVariantList{0, 4, QVariant()}, 2, QVariant()};
  const int rc = VarToDispatch(manager)
                     ->Invoke(QStringLiteral("ExecWork"), args, TByRefMask(0x1F))
                     .toInt();
  if (result) *result = args[4];
  return rc;
}

}  // namespace

TEST_F(WorkCenterTest, ExecWorkStartsTheProgramAndLetsGoWhenItCloses) {
  auto manager = Manager();
  const QVariant m = VarFromDispatch(manager);
  TakeProbeCalls(suite_.Path());
  QVariant result;
  ASSERT_EQ(RunProgram(m, QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("wcprobe"),
                       QStringLiteral("TJ001='A'"), &result),
            0);
  EXPECT_EQ(result.toInt(), 0);
  EXPECT_EQ(TakeProbeCalls(suite_.Path()),
            (QStringList{"CreateForm [ADMIN,DEMO,DEMO,77,]", "DependencyVersion 8000",
                         "SetParams [<unassigned>,TJ001='A']", "SetRunMode 4 255 <unassigned>",
                         "SetVisible 1"}));
  EXPECT_EQ(manager->Programs().RunningCount(), 1);

  // Without an object nothing is set as start parameter.
  ASSERT_EQ(RunProgram(m, QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("WCPROBE"), QVariant()), 0);
  EXPECT_FALSE(TakeProbeCalls(suite_.Path()).join('\n').contains(QStringLiteral("SetParams")));
  EXPECT_EQ(manager->Programs().RunningCount(), 2);

  // The user closes the windows: the programs are let go of.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->close();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(manager->Programs().RunningCount(), 0);
}

TEST_F(WorkCenterTest, ExecWorkAnswersEachFailureWithItsCode) {
  struct Case {
    const char *user, *company, *program;
    int rc;
    const char* logged;  // part of the alert-log line
  } cases[] = {
      {"ADMIN", "DEMO", "NOSUCH", ewMissingFile, "no NOSUCHC.so"},
      {"ADMIN", "DEMO", "", ewMissingFile, "ExecWork "},
      {"ADMIN", "DEMO", "BROKEN", ewLoadFailed, "BROKENC.so"},
      {"WANGF", "DEMO", "WCPROBE", ewNoRunRight, "WANGF has no right"},   // group row says N
      {"ZHANGW", "DEMO", "WCPROBE", ewNoRunRight, "ZHANGW has no right"}, // no row at all
      {"NOBODY", "DEMO", "WCPROBE", ewNoRunRight, "NOBODY has no right"},
      {"ADMIN", "FAILFORM", "WCPROBE", ewCreateFailed, "CreateForm answered -1"},
      {"ADMIN", "THROWFORM", "WCPROBE", ewCreateFailed, "probe form broke"},
  };
  auto manager = Manager();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.company + " " + c.program);
    QVariant result;
    EXPECT_EQ(RunProgram(VarFromDispatch(manager), QLatin1String(c.user), QLatin1String(c.company),
                         QLatin1String(c.program), QVariant(), &result),
              c.rc);
    EXPECT_EQ(result.toInt(), c.rc);
    EXPECT_TRUE(AlertLogText().contains(QString::fromUtf8(c.logged))) << AlertLogText().toStdString();
  }
  EXPECT_EQ(manager->Programs().RunningCount(), 0) << "a failed start keeps nothing";

  // Rights the server cannot read are not a missing right.
  auto noDatabase = Manager(QStringLiteral("ADMIN"), QStringLiteral("CHS"), QStringLiteral("NODB"));
  EXPECT_EQ(RunProgram(VarFromDispatch(noDatabase), QStringLiteral("ADMIN"), QStringLiteral("DEMO"),
                       QStringLiteral("WCPROBE"), QVariant()),
            ewRightsUnreadable);
}

TEST_F(WorkCenterTest, RunRightFollowsTheServersRule) {
  auto manager = Manager();
  const TDispatchRef service = VarToDispatch(CreateOleObject(QStringLiteral("Nexsrv01S.Service")));
  service->SetProperty(QStringLiteral("DatabaseName"), QStringLiteral("DEMO"));
  struct Case {
    const char *user, *program;
    bool may;
  } cases[] = {
      {"ADMIN", "WCPROBE", true},   // own row
      {"LIN", "RTNI01", true},      // group row
      {"WANGF", "WCPROBE", false},  // group row says N
      {"ZHANGW", "WCPROBE", false}, // no row
      {"O'NEIL", "WCPROBE", false}, // a quote in a name is data, not SQL
  };
  for (const Case& c : cases)
    EXPECT_EQ(TExecWork::CanRun(service, QLatin1String(c.user), QLatin1String(c.program)), c.may)
        << c.user << " " << c.program;
}

// The print command's request: the report program prints the return through
// the print dialog, which the user answers with a PDF file here.
TEST_F(WorkCenterTest, ExecWorkPrintsAReturnThroughItsReportProgram) {
  auto manager = Manager();
  const QVariant m = VarFromDispatch(manager);
  const QString keysSql = QStringLiteral("SELECT TJ002 || '|' || TJ003 || '|' || TJ004 || '|' || TJ005 "
                                         "FROM MOCTJ ORDER BY TJ002, TJ003, TJ004, TJ005 LIMIT 1");
  const QStringList keys = Scalar(keysSql).toString().split(QLatin1Char('|'));
  ASSERT_EQ(keys.size(), 4);
  const QString pdf = suite_.FilePath(QStringLiteral("voucher.pdf"));

  auto print = [&](const QVariantList& what) {
    QVariantList args{QVariantList{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("RTNR01"), 0},
                      QVariant(), QVariantList{6, 0, what}, 0, QVariant()};
    return VarToDispatch(m)->Invoke(QStringLiteral("ExecWork"), args, TByRefMask(0x1F)).toInt();
  };
  {
    TScriptedDialogHost dialogs;
    dialogs.Expect(QStringLiteral("RTNR01Print"), [&](TDialogRecord& r) {
      auto* dialog = qobject_cast<QPrintDialog*>(r.Form.data());
      if (!dialog) return TModalResult(mrCancel);
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setOutputFileName(pdf);
      return TModalResult(mrOk);
    });
    EXPECT_EQ(print({false, QVariantList{keys[0], keys[1], keys[2], keys[3]}}), 0);
  }
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000)) << "pdftotext";
  const QString voucher = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(voucher.contains(keys[1])) << voucher.toStdString();
  const QString supplier = Scalar(QStringLiteral("SELECT MA002 FROM PURMA JOIN MOCTJ ON MA001 = TJ001 WHERE TJ002 = '%1' "
                                                 "AND TJ003 = '%2' AND TJ004 = '%3' AND TJ005 = '%4'")
                                      .arg(keys[0], keys[1], keys[2], keys[3]))
                               .toString();
  EXPECT_TRUE(voucher.contains(supplier)) << supplier.toStdString();

  // A return that does not exist prints nothing and says so with its code.
  EXPECT_LT(print({false, QVariantList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X")}}), 0);
  // An unknown report program is a missing file.
  QVariantList args{QVariantList{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("NOREPORT"), 0},
                    QVariant(), QVariantList{6, 0, QVariantList{true, QVariantList{}}}, 0, QVariant()};
  EXPECT_EQ(VarToDispatch(m)->Invoke(QStringLiteral("ExecWork"), args, TByRefMask(0x1F)).toInt(), ewMissingFile);
}
