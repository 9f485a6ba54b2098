// The report program RTNR01 as the work centre runs it: created by class name
// from the suite's registration file, reading a return through the server's
// own counter service on the fixture's database, and writing the voucher to
// a PDF, to the printer after the print dialog, or showing it in a preview.
// What the voucher says is read back out of the PDF with pdftotext.
//
// To look at the vouchers, set VANTOR_RTNR01_OUT to a folder: every PDF a
// case writes is copied there.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

#include "AppServerFixture.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"
#include "util/TempSuite.h"

namespace vantor::test {

namespace {

// The dialog kinds and answers of the report, as its header names them; the
// test does not link the library, it loads it as the work centre does.
const QString kPreview = QStringLiteral("RTNR01Preview");
const QString kPrint = QStringLiteral("RTNR01Print");
const QString kPageSetup = QStringLiteral("RTNR01PageSetup");
constexpr int kDone = 0, kNotFound = -1, kCancelled = -2, kFailed = -3;

// A return of the fixture's arrival line with a remark, beside the
// fixture's two receipt-line returns.
const char* kArrivalReturn =
    "INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ007, TJ008, TJ009, COMPANY, "
    "CREATOR, USR_GROUP, FLAG) VALUES ('S001', '5801', '20240201001', '0001', '20240205', 4, "
    "'外观划伤, 退回返修', 0, '2', 'C01', 'LIN', 'G01', 1)";

QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                        QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext could not read " << pdf.toStdString() << ": "
                  << p.errorString().toStdString() << p.readAllStandardError().toStdString();
    return QString();
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

void KeepForLooking(const QString& pdf, const QString& name) {
  const QString out = qEnvironmentVariable("VANTOR_RTNR01_OUT");
  if (out.isEmpty() || !QFileInfo::exists(pdf)) return;
  QDir().mkpath(out);
  QFile::remove(QDir(out).filePath(name + QStringLiteral(".pdf")));
  QFile::copy(pdf, QDir(out).filePath(name + QStringLiteral(".pdf")));
}

// The window as the user sees it, for the same folder.
void KeepWindowForLooking(QWidget* window, const QString& name) {
  const QString out = qEnvironmentVariable("VANTOR_RTNR01_OUT");
  if (out.isEmpty()) return;
  QDir().mkpath(out);
  window->show();
  QApplication::processEvents();
  window->grab().save(QDir(out).filePath(name + QStringLiteral(".png")));
  window->hide();
}

struct TReturnKey {
  const char* Type;
  const char* Number;
  const char* Line;
  const char* Date;
  QVariant Keys() const {
    return QVariantList{QString::fromUtf8(Type), QString::fromUtf8(Number),
                        QString::fromUtf8(Line), QString::fromUtf8(Date)};
  }
};

const TReturnKey kReceiptReturn{"5901", "20240101001", "0001", "20240110"};
const TReturnKey kArrivalKey{"5801", "20240201001", "0001", "20240205"};

class Rtnr01Test : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db().Exec(QString::fromUtf8(kArrivalReturn));
    ASSERT_TRUE(out_.isValid());
    suite_ = std::make_unique<TTempSuite>(QStringLiteral(VANTOR_BIN_DIR));
    report_ = CreateOleObject(QStringLiteral("RTNR01.Report"));
  }
  void TearDown() override {
    report_ = QVariant();
    suite_.reset();
    ServerTest::TearDown();
  }

  QString OutFile(const QString& name) const { return out_.filePath(name); }

  QVariant Run(const QVariant& keys, bool preview, const QString& pdf = QString()) {
    QVariantList args{VarFromDispatch(Service()), QStringLiteral("FIX"), keys, preview};
    if (!pdf.isNull()) args.append(pdf);
    return VarToDispatch(report_)->Invoke(QStringLiteral("Run"), args);
  }

  // A text of the fixture's database, so that expectations follow its rows.
  QString DbText(const QString& sql) { return VarToStr(Scalar(sql)).trimmed(); }

  QString Quantity(double value) {
    const int decimals = DbText(QStringLiteral(
        "SELECT SP003 FROM ADMSP WHERE SP001 = '' AND SP002 = 'SYS068'")).toInt();
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', decimals);
  }

  QTemporaryDir out_;
  std::unique_ptr<TTempSuite> suite_;
  QVariant report_;
};

void ExpectHolds(const QString& text, const QStringList& expected, const std::string& where) {
  QString flat = text;
  flat.remove(QLatin1Char(' '));
  for (const QString& e : expected) {
    QString want = e;
    want.remove(QLatin1Char(' '));
    EXPECT_TRUE(flat.contains(want)) << where << ": the voucher lacks \"" << e.toStdString()
                                     << "\"\n--- text ---\n" << text.toStdString();
  }
}

}  // namespace

// One case per language and source kind: the PDF holds every particular of
// the return, its source line and item, in the words of the language.
TEST_P(Rtnr01Test, PdfHoldsTheVoucher) {
  const QString sep = QStringLiteral("/");
  const QString supplier = DbText(QStringLiteral("SELECT MA002 FROM PURMA WHERE MA001 = 'S001'"));
  const QString company = DbText(QStringLiteral("SELECT MB002 FROM ZKMMB WHERE MB001 = 'C01'"));
  const auto item = [this](const char* code, const char* column) {
    return DbText(QStringLiteral("SELECT %1 FROM INVMB WHERE MB001 = '%2'")
                      .arg(QLatin1String(column), QLatin1String(code)));
  };
  const auto user = [this](const char* code) {
    return DbText(QStringLiteral("SELECT MA002 FROM ZKMMA WHERE MA001 = '%1'").arg(code));
  };
  struct TCase {
    const char* Name;
    TReturnKey Key;
    const char* Language;   // the report's property; empty: the suite's ini
    const char* IniLanguage;
    QStringList Expected;
  } cases[] = {
      {"receipt, simplified", kReceiptReturn, "CHS", "ENG",
       {company, QStringLiteral("委外验退单"), QStringLiteral("委外供应商"), QStringLiteral("S001"),
        supplier, QStringLiteral("1.委外进货单"), QStringLiteral("原进货单"),
        QStringLiteral("5901-20240101001-0001"), QStringLiteral("2024/01/10"),
        QStringLiteral("2024/01/01"), QStringLiteral("L240101"), QStringLiteral("I001"),
        item("I001", "MB002"), item("I001", "MB003"), item("I001", "MB004"),
        item("I001", "MB005"), Quantity(100), Quantity(20), Quantity(10), Quantity(2),
        user("ZHANGW"), QStringLiteral("ZHANGW"), QStringLiteral("打印时间")}},
      {"arrival, English from the ini", kArrivalKey, "", "ENG",
       {company, QStringLiteral("Subcontract Inspection Return"), QStringLiteral("Supplier"),
        QStringLiteral("Subcontract arrival"), QStringLiteral("Arrival line"),
        QStringLiteral("5801-20240201001-0001"), QStringLiteral("2024") + sep +
        QStringLiteral("02") + sep + QStringLiteral("05"), QStringLiteral("I003"),
        item("I003", "MB002"), item("I003", "MB003"), Quantity(30), Quantity(4),
        QStringLiteral("外观划伤, 退回返修"), user("LIN"), QStringLiteral("Printed")}},
      {"arrival, traditional", kArrivalKey, "CHT", "CHS",
       {QStringLiteral("委外驗退單"), QStringLiteral("2.委外到貨單"), QStringLiteral("原到貨單"),
        QStringLiteral("備註"), QStringLiteral("外观划伤, 退回返修")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    suite_->WriteFile(QStringLiteral("VantorC.ini"),
                      QStringLiteral("[Client Components]\nLangType=%1\n")
                          .arg(QLatin1String(c.IniLanguage))
                          .toUtf8());
    DispPut(report_, QStringLiteral("Language"), QString::fromLatin1(c.Language));
    const QString pdf = OutFile(QString::fromLatin1(c.Name) + QStringLiteral(".pdf"));
    ASSERT_EQ(Run(c.Key.Keys(), false, pdf).toInt(), kDone);
    KeepForLooking(pdf, QStringLiteral("%1-%2").arg(BackendName({GetParam(), 0}).c_str(), c.Name));
    ExpectHolds(PdfText(pdf), c.Expected, c.Name);
  }
}

// The company's own parameters win over those for every company: its date
// separator and its number of decimals shape the voucher's dates and
// quantities.
TEST_P(Rtnr01Test, CompanyParametersShapeDatesAndQuantities) {
  Db().Exec(QStringLiteral("INSERT INTO ADMSP (SP001, SP002, SP003, SP004) VALUES "
                           "('C01', 'SYS002', '-', ''), ('C01', 'SYS068', '1', '')"));
  const QString pdf = OutFile(QStringLiteral("company.pdf"));
  DispPut(report_, QStringLiteral("Language"), QStringLiteral("CHS"));
  ASSERT_EQ(Run(kReceiptReturn.Keys(), false, pdf).toInt(), kDone);
  const QString text = PdfText(pdf);
  ExpectHolds(text, {QStringLiteral("2024-01-10"), QStringLiteral("2024-01-01")}, "dates");
  // Each quantity is a text of its own: "20.0" must not be part of "20.000".
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.append(line.trimmed());
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (double q : {100.0, 20.0, 10.0, 2.0})
    EXPECT_TRUE(lines.contains(english.toString(q, 'f', 1)))
        << english.toString(q, 'f', 1).toStdString() << " is not a line of\n"
        << text.toStdString();
}

// A key that names no return, however it is spelt, answers "not found" and
// leaves no file; keys that would change the statement are only compared.
TEST_P(Rtnr01Test, MissingReturnWritesNothing) {
  const TReturnKey missing[] = {
      {"5901", "20240101001", "0001", "20240111"},
      {"5901", "20240101001", "0002", "20240110"},
      {"5801", "20240201001", "0001", "20240110"},
      {"59'01", "20240101001", "0001", "20240110"},
      {"5901", "' OR '1'='1", "0001", "20240110"},
      {"5901", "20240101001", "0001", "20240110' OR TJ005 <> '"},
      {"", "", "", ""},
  };
  int i = 0;
  for (const TReturnKey& key : missing) {
    SCOPED_TRACE(key.Number);
    const QString pdf = OutFile(QStringLiteral("missing%1.pdf").arg(i++));
    EXPECT_EQ(Run(key.Keys(), false, pdf).toInt(), kNotFound);
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
  TScriptedDialogHost dialogs;  // and no window either way
  EXPECT_EQ(Run(missing[0].Keys(), true).toInt(), kNotFound);
  EXPECT_EQ(Run(missing[0].Keys(), false).toInt(), kNotFound);
  EXPECT_TRUE(dialogs.Records().isEmpty());
}

// Arguments of the wrong shape are refused with a message, not guessed at.
TEST_P(Rtnr01Test, RefusesMalformedCalls) {
  const QVariant service = VarFromDispatch(Service());
  const QVariant keys = kReceiptReturn.Keys();
  const struct {
    const char* Name;
    QVariantList Args;
  } cases[] = {
      {"too few arguments", {service, QStringLiteral("FIX"), keys}},
      {"keys not an array", {service, QStringLiteral("FIX"), QStringLiteral("5901"), false}},
      {"three keys", {service, QStringLiteral("FIX"),
                      QVariantList{QStringLiteral("5901"), QStringLiteral("20240101001"),
                                   QStringLiteral("0001")}, false}},
      {"a key that is an array", {service, QStringLiteral("FIX"),
                                  QVariantList{QStringLiteral("5901"), QVariantList{},
                                               QStringLiteral("0001"), QStringLiteral("20240110")},
                                  false}},
      {"no counter object", {QStringLiteral("counter"), QStringLiteral("FIX"), keys, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QVariantList args = c.Args;
    EXPECT_THROW(VarToDispatch(report_)->Invoke(QStringLiteral("Run"), args), Exception);
  }
}

// A file that cannot be made is a failed print, and what stood at a
// writable path before a refused call is left as it was.
TEST_P(Rtnr01Test, UnwritablePdfIsAFailure) {
  const QString nowhere = OutFile(QStringLiteral("no/such/folder/voucher.pdf"));
  EXPECT_EQ(Run(kReceiptReturn.Keys(), false, nowhere).toInt(), kFailed);
  EXPECT_FALSE(QFileInfo::exists(nowhere));
  const QString kept = OutFile(QStringLiteral("kept.pdf"));
  QFile f(kept);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("earlier");
  f.close();
  EXPECT_EQ(Run(TReturnKey{"5901", "x", "0001", "20240110"}.Keys(), false, kept).toInt(),
            kNotFound);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("earlier"));
}

// The fixture's own instantiation of ServerTest comes along with it; this
// program's cases are those of Rtnr01Test.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ServerTest);

INSTANTIATE_TEST_SUITE_P(Backends, Rtnr01Test, ::testing::Values(bkSqlite, bkPostgres),
                         ServerTest::BackendName);

// The windows run on SQLite only: they do not depend on the backend.
class Rtnr01WindowTest : public Rtnr01Test {};

// The test answers the print dialog as a user who chooses to print to a PDF
// file would; the voucher then lands in that file.
TDialogAnswer PrintToFile(const QString& pdf) {
  return [pdf](TDialogRecord& r) {
    auto* dialog = qobject_cast<QPrintDialog*>(r.Form.data());
    if (!dialog) {
      ADD_FAILURE() << "the print dialog is no QPrintDialog";
      return TModalResult(mrCancel);
    }
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(pdf);
    return TModalResult(mrOk);
  };
}

TEST_P(Rtnr01WindowTest, PrintDialogThenPrinter) {
  const QString pdf = OutFile(QStringLiteral("printed.pdf"));
  {
    TScriptedDialogHost dialogs;
    dialogs.Expect(kPrint, PrintToFile(pdf));
    EXPECT_EQ(Run(kReceiptReturn.Keys(), false).toInt(), kDone);
  }
  ExpectHolds(PdfText(pdf), {QStringLiteral("委外验退单"), QStringLiteral("5901-20240101001-0001")},
              "printed");
  const QString cancelled = OutFile(QStringLiteral("cancelled.pdf"));
  TScriptedDialogHost dialogs;
  dialogs.Expect(kPrint, [cancelled](TDialogRecord& r) {
    qobject_cast<QPrintDialog*>(r.Form.data())->printer()->setOutputFileName(cancelled);
    return TModalResult(mrCancel);
  });
  EXPECT_EQ(Run(kReceiptReturn.Keys(), false).toInt(), kCancelled);
  EXPECT_FALSE(QFileInfo::exists(cancelled));
}

// The preview shows one page of the voucher; its print button goes through
// the host to the print dialog; a cancelled print dialog returns to the
// preview, a printed voucher closes it; page setup goes through the host too.
TEST_P(Rtnr01WindowTest, PreviewPrintsThroughTheHost) {
  const QString pdf = OutFile(QStringLiteral("from-preview.pdf"));
  TScriptedDialogHost dialogs;
  dialogs.Expect(kPreview, [&dialogs, pdf](TDialogRecord& r) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(r.Form.data());
    if (!preview) {
      ADD_FAILURE() << "the preview is no QPrintPreviewDialog";
      return TModalResult(mrCancel);
    }
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    auto* print = preview->findChild<QAction*>(QStringLiteral("actPrint"));
    auto* setup = preview->findChild<QAction*>(QStringLiteral("actPageSetup"));
    if (!pages || !print || !setup) {
      ADD_FAILURE() << "the preview lacks its pages or its print or page-setup button";
      return TModalResult(mrCancel);
    }
    pages->updatePreview();
    EXPECT_EQ(pages->pageCount(), 1);
    KeepWindowForLooking(preview, QStringLiteral("preview"));
    dialogs.Expect(kPageSetup, mrCancel);
    setup->trigger();
    dialogs.Expect(kPrint, mrCancel);
    print->trigger();
    EXPECT_EQ(ModalResultOf(preview), mrNone) << "a cancelled print closed the preview";
    dialogs.Expect(kPrint, PrintToFile(pdf));
    print->trigger();
    EXPECT_EQ(ModalResultOf(preview), mrOk) << "the printed preview stayed open";
    return ModalResultOf(preview);
  });
  EXPECT_EQ(Run(kArrivalKey.Keys(), true).toInt(), kDone);
  ExpectHolds(PdfText(pdf), {QStringLiteral("5801-20240201001-0001"), QStringLiteral("I003")},
              "preview");
  QStringList kinds;
  for (const TDialogRecord& r : dialogs.Records()) kinds.append(r.Kind);
  EXPECT_EQ(kinds, (QStringList{kPreview, kPageSetup, kPrint, kPrint}));
}

// Closing the preview without printing is no failure and prints nothing.
TEST_P(Rtnr01WindowTest, PreviewClosedUnprinted) {
  TScriptedDialogHost dialogs;
  dialogs.Expect(kPreview, mrCancel);
  EXPECT_EQ(Run(kReceiptReturn.Keys(), true).toInt(), kDone);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Rtnr01WindowTest, ::testing::Values(bkSqlite),
                         ServerTest::BackendName);

}  // namespace vantor::test
