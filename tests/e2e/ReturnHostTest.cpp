// What the host asks of the return program: a new return started with the
// host's values (run mode 7) whose save closes the window with result 1; a
// return printed at once (run mode 5) by the report program, here into a
// PDF that is read back; and a return saved through an application server
// reached over TCP.
#include "ReturnWindowFixture.h"

#include "appserver/ServerAuthority.h"
#include "entry/DLLBaseCtrller.h"
#include "platform/remote/SocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <functional>
#include <memory>

using namespace vantor;
using vantor::test::ReturnWindowTest;
using vantor::test::Str;

namespace {

class ReturnHost : public ReturnWindowTest {
protected:
  // Lets the loop run until the condition holds or ten seconds pass.
  static bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QThread::msleep(5);
    }
    return condition();
  }
  static QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      ADD_FAILURE() << "pdftotext could not read " << pdf.toStdString() << ": "
                    << p.readAllStandardError().toStdString();
      return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  void TearDown() override {
    // The window lets go of its connections before the server goes.
    ReturnWindowTest::TearDown();
    daemon_.reset();
  }

  std::unique_ptr<TSocketServer> daemon_;
};

// The same save against the server daemon's own executable, as a company
// runs it: the window, the work centre and the lookups all reach nexsrvd.
TEST_F(ReturnHost, ThroughTheServerDaemonAReturnIsSavedAsInProcess) {
  QProcess daemon;
  daemon.start(QStringLiteral(VANTOR_BIN_DIR "/nexsrvd"),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                QStringLiteral("--data"), suite_.FilePath(QStringLiteral("c_Data"))});
  ASSERT_TRUE(daemon.waitForReadyRead(20000)) << "nexsrvd did not start";
  const QRegularExpressionMatch port =
      QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(daemon.readAllStandardOutput()));
  ASSERT_TRUE(port.hasMatch());
  PointClientAt(port.captured(1).toInt());
  const int before = Returns();
  ASSERT_TRUE(Start());
  AddReceiptReturn("0001", "20250120", "30", "3", QStringLiteral("外观不良"));
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  ASSERT_EQ(Returns(), before + 1);
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0001", "20250120").toDouble(), 30);
  EXPECT_EQ(Returned("TI011", "0001"), 30);
  DropEdit();
  EXPECT_TRUE(Close());
  daemon.terminate();
  EXPECT_TRUE(daemon.waitForFinished(10000));
}

}  // namespace

TEST_F(ReturnHost, RunMode7StartsAReturnWithTheHostsValuesAndItsSaveClosesTheWindow) {
  const int before = Returns();
  ASSERT_TRUE(Start({QStringLiteral("--run-mode"), QStringLiteral("7"), QStringLiteral("--mode-value"),
                     QStringLiteral("TJ001=E2E1;TJ007=预设备注")}));
  ASSERT_TRUE(Editing()) << "the window opens adding";
  EXPECT_EQ(Shows("edTJ001"), QStringLiteral("E2E1"));
  EXPECT_EQ(Shows("txtTJ001C"), QStringLiteral("测试供应商")) << "the preset supplier is checked as a typed one";
  EXPECT_EQ(Shows("edTJ007"), QStringLiteral("预设备注"));
  Type("edTJ002", QStringLiteral("ZZ01"));
  Type("edTJ003", QStringLiteral("E2E0001"));
  Type("edTJ004", QStringLiteral("0001"));
  Type("edTJ005", QStringLiteral("20250120"));
  Type("edTJ006", QStringLiteral("30"));
  Type("edTJ008", QStringLiteral("3"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());

  EXPECT_TRUE(WaitFor([&] { return session_->Finished(); })) << "the save closes the window";
  TDLLBaseController* ctrl = session_->Controller();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_TRUE(ctrl->IsFormFreed());
  EXPECT_EQ(ctrl->FormResultCode, 1);
  ASSERT_EQ(Returns(), before + 1);
  EXPECT_EQ(Return("TJ001", "ZZ01", "E2E0001", "0001", "20250120").toString(), QStringLiteral("E2E1"));
  EXPECT_EQ(Return("TJ007", "ZZ01", "E2E0001", "0001", "20250120").toString(), QStringLiteral("预设备注"));
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0001", "20250120").toDouble(), 30);
  EXPECT_EQ(Returned("TI011", "0001"), 30);
}

// A host that knows the source line hands it over too: the line's item and
// open quantity are filled as when the user types it.
TEST_F(ReturnHost, RunMode7TakesTheSourceLineFromTheHost) {
  const int before = Returns();
  ASSERT_TRUE(Start({QStringLiteral("--run-mode"), QStringLiteral("7"), QStringLiteral("--mode-value"),
                     QStringLiteral("TJ001=E2E1;TJ002=ZZ01;TJ003=E2E0001;TJ004=0002;TJ005=20250320;TJ007=预设备注")}));
  ASSERT_TRUE(Editing());
  EXPECT_EQ(Shows("edTJ003"), QStringLiteral("E2E0001"));
  EXPECT_EQ(Shows("edTJ004"), QStringLiteral("0002"));
  EXPECT_EQ(Shows("edTJ101C"), QStringLiteral("E2I1"));
  EXPECT_EQ(Shows("edTJ006").toDouble(), 30) << "50 received, 20 returned before";
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_TRUE(WaitFor([&] { return session_->Finished(); })) << "the save closes the window";
  EXPECT_EQ(session_->Controller()->FormResultCode, 1);
  ASSERT_EQ(Returns(), before + 1);
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0002", "20250320").toDouble(), 30);
  EXPECT_EQ(Returned("TI011", "0002"), 50);
}

// Run mode 5 prints the current return at once: the report program asks
// for a printer, and the user chooses a PDF file.
TEST_F(ReturnHost, RunMode5PrintsTheCurrentReturnThroughTheReportProgram) {
  const QString pdf = suite_.FilePath(QStringLiteral("return.pdf"));
  dialogs_.Expect(QStringLiteral("RTNR01Print"), [pdf](TDialogRecord& r) -> TModalResult {
    auto* dialog = qobject_cast<QPrintDialog*>(r.Form.data());
    if (!dialog) {
      ADD_FAILURE() << "the report program's print dialog is no print dialog";
      return mrCancel;
    }
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(pdf);
    return mrOk;
  });
  ASSERT_TRUE(Start({QStringLiteral("--run-mode"), QStringLiteral("5"), QStringLiteral("--param"),
                     QStringLiteral("TJ003 = 'E2E0001'")}));
  EXPECT_TRUE(WaitFor([&] { return dialogs_.PendingAnswers() == 0; })) << "nothing was printed";
  ASSERT_TRUE(QFileInfo::exists(pdf));
  const QString text = PdfText(pdf);
  for (const QString& part : {QStringLiteral("委外验退单"), QStringLiteral("ZZ01-E2E0001-0002"),
                              QStringLiteral("测试供应商"), QStringLiteral("E2I1"), QStringLiteral("旧备注")})
    EXPECT_TRUE(text.contains(part)) << part.toStdString() << " is not on the voucher:\n" << text.toStdString();
  EXPECT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
  EXPECT_FALSE(Editing());
}

// A print that fails says why; a print the user cancels says nothing.
TEST_F(ReturnHost, AFailedPrintIsReportedWithItsReasonAndACancelledOneIsNot) {
  const struct {
    const char* Name;
    bool Cancel;
    QString Shown;
  } cases[] = {
      {"the printer cannot write", false, QStringLiteral("单据没有打印：打印失败（-10）")},
      {"the user cancels", true, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString cannotWrite = suite_.FilePath(QStringLiteral("no/such/folder/return.pdf"));
    dialogs_.Clear();
    dialogs_.Expect(QStringLiteral("RTNR01Print"), [&](TDialogRecord& r) -> TModalResult {
      if (c.Cancel) return mrCancel;
      auto* dialog = qobject_cast<QPrintDialog*>(r.Form.data());
      if (!dialog) return mrCancel;
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setOutputFileName(cannotWrite);
      return mrOk;
    });
    if (!c.Cancel) dialogs_.Expect(kMessageKind, mrOk);
    ASSERT_TRUE(Start({QStringLiteral("--run-mode"), QStringLiteral("5"), QStringLiteral("--param"),
                       QStringLiteral("TJ003 = 'E2E0001'")}));
    EXPECT_TRUE(WaitFor([&] { return dialogs_.PendingAnswers() == 0; }));
    const QStringList shown = Shown();
    if (c.Shown.isEmpty()) {
      EXPECT_EQ(dialogs_.Records().size(), 1) << Str(shown) << ": only the print dialog";
    } else {
      ASSERT_EQ(dialogs_.Records().size(), 2) << Str(shown);
      EXPECT_EQ(shown.last(), c.Shown);
    }
    EXPECT_FALSE(QFileInfo::exists(cannotWrite));
    EXPECT_TRUE(Close());
  }
}

// The same save as a user makes it, with the application server behind a
// socket: the window's data and lookup connections go over TCP.
TEST_F(ReturnHost, OverTcpAReturnIsSavedAsInProcess) {
  daemon_ = ServeOverTcp();
  const int before = Returns();
  ASSERT_TRUE(Start());
  EXPECT_TRUE(WaitFor([&] { return daemon_->ConnectionCount() >= 3; }))
      << daemon_->ConnectionCount() << ": the work centre's connection and the window's two";

  AddReceiptReturn("0001", "20250120", "30", "3", QStringLiteral("外观不良"));
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  ASSERT_EQ(Returns(), before + 1);
  EXPECT_EQ(Return("TJ006", "ZZ01", "E2E0001", "0001", "20250120").toDouble(), 30);
  EXPECT_EQ(Return("CREATOR", "ZZ01", "E2E0001", "0001", "20250120").toString(), QStringLiteral("ADMIN"));
  EXPECT_EQ(Returned("TI011", "0001"), 30);
  EXPECT_EQ(Returned("TI012", "0001"), 3);
  DropEdit();
}
