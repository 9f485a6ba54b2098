// The report program's automation class and its three ways out: a PDF
// file, the printer after the print dialog, and the print preview.
#include "rtnr01/Rtnr01Report.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QPdfWriter>

#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "platform/os/SuiteRegistry.h"
#include "platform/ui/DialogHost.h"
#include "platform/variant/Variants.h"
#include "rtnr01/VoucherPainter.h"

namespace vantor {

namespace {

// Constructed at namespace scope, so the pairing of the ProgId with a factory that makes a new
// TRtnr01Report is set up during static initialisation, before any call can arrive.
const TOleClassRegistrar registrar(TRtnr01Report::ProgId(),
                                   [] { return TDispatchRef(new TRtnr01Report); });

// Yields an empty string when the client path is blank or the ini's "Client Components" section
// has no LangType; Language() then falls back to "CHS".
QString SuiteLanguage() {
  const QString folder = SuiteClientPath().trimmed();
  if (folder.isEmpty()) return QString();
  const TIniFile ini(QDir(folder).filePath(QStringLiteral("VantorC.ini")));
  return ini.ReadString(QStringLiteral("Client Components"), QStringLiteral("LangType"), QString())
      .trimmed();
}

// The preview's toolbar action whose text is the dialog's own caption for
// it; matched by that caption so that a translated Qt finds it too.
QAction* PreviewAction(QPrintPreviewDialog& dialog, const QString& caption) {
  // Qt marks mnemonics with '&', so "&Print" is compared as "Print". The first matching action
  // wins; null when none matches, and the caller then leaves that button alone.
  for (QAction* a : dialog.findChildren<QAction*>()) {
    QString text = a->text();
    text.remove(QLatin1Char('&'));
    if (text == caption) return a;
  }
  return nullptr;
}

}  // namespace

QString TRtnr01Report::ProgId() { return QStringLiteral("RTNR01.Report"); }

TRtnr01Report::TRtnr01Report() {
  // a.value(4) gives a default QVariant for a four-argument call instead of reading past the end
  // of the list.
  Method(QStringLiteral("Run"), [this](QVariantList& a) {
    if (a.size() < 4 || a.size() > 5)
      throw EOleError(QStringLiteral("RTNR01.Report.Run expects (counter, database, keys, "
                                     "preview [, pdfFile]), not %1 argument(s)")
                          .arg(a.size()));
    // The counter and the keys are not checked here: the keys may arrive as an array and are taken
    // apart by VoucherKeys.
    if (VarIsArray(a[1]) || VarIsArray(a[3]) || VarIsArray(a.value(4)))
      throw EOleError(QStringLiteral(
          "RTNR01.Report.Run: the database, preview and pdfFile arguments are plain values"));
    return QVariant(Run(a[0], VarToStr(a[1]).trimmed(), a[2], a[3].toBool(),
                        VarToStr(a.value(4)).trimmed()));
  });
  // The setter trims, so a value of blanks is stored as empty and Language() then reads the client
  // ini again on each call.
  Property(
      QStringLiteral("Language"), [this] { return QVariant(language_); },
      [this](const QVariant& v) { language_ = VarToStr(v).trimmed(); });
}

QString TRtnr01Report::Language() const {
  // Example: property unset, ini LangType " cht " gives "cht"; VoucherLanguageOf uppercases it, so
  // the voucher comes out in traditional Chinese.
  if (!language_.isEmpty()) return language_;
  const QString fromIni = SuiteLanguage();
  return fromIni.isEmpty() ? QStringLiteral("CHS") : fromIni;
}

int TRtnr01Report::Run(const QVariant& counter, const QString& database, const QVariant& keys,
                       bool preview, const QString& pdfFile) {
  const QStringList keyValues = VoucherKeys(keys);
  const std::optional<TReturnVoucher> found = Read(counter, database, keyValues);
  // Returns before any member changes, so a miss leaves the previous call's voucher, texts and
  // time in place.
  if (!found) return rcNotFound;
  voucher_ = *found;
  // Must follow the assignment of voucher_, because the captions switch on whether this voucher
  // comes from an arrival.
  texts_ = VoucherTexts(VoucherLanguageOf(Language()), voucher_.FromArrival());
  // Taken once per call, so every preview repaint and the final print show the same printing time.
  printedAt_ = QDateTime::currentDateTime();
  // A PDF path overrides the preview flag and opens no window.
  if (!pdfFile.isEmpty()) return WritePdf(pdfFile);
  return preview ? Preview() : PrintWithDialog();
}

std::optional<TReturnVoucher> TRtnr01Report::Read(const QVariant& counter,
                                                  const QString& database,
                                                  const QStringList& keys) const {
  const TDispatchRef service = VarToDispatch(counter);
  // GETCOUNTER is called with the name "SimpleSql", the query, its columns, the database and "N",
  // then an empty value and the database.
  QVariantList args{QStringLiteral("SimpleSql"),
                    QVariantList{VoucherQuery(keys), VoucherColumns(), database,
                                 QStringLiteral("N")},
                    QVariantList{QString(), database}};
  return VoucherFromAnswer(
      service->Invoke(QStringLiteral("GETCOUNTER"), args, ByRefArg(0) | ByRefArg(1)));
}

QString TRtnr01Report::JobTitle() const {
  return QStringLiteral("%1 %2 %3")
      .arg(texts_.DocumentTitle, voucher_.SourceLine(),
           VoucherDate(voucher_.ReturnDate, voucher_.DateSeparator));
}

// Written through a save file: a failure half-way leaves whatever was at
// the path before, never half a PDF.
int TRtnr01Report::WritePdf(const QString& fileName) const {
  // The writer lives in an inner scope so that it is gone before cancelWriting or commit acts on
  // the file.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return rcPrintFailed;
  bool painted = false;
  {
    QPdfWriter writer(&file);
    writer.setPageLayout(VoucherPageLayout());
    // At 600 dpi the layout's scale is 600 / 25.4 ≈ 23.6 device units per millimetre.
    writer.setResolution(600);
    writer.setTitle(JobTitle());
    writer.setCreator(QStringLiteral("RTNR01"));
    painted = PrintVoucher(writer, voucher_, texts_, printedAt_);
  }
  if (!painted) {
    file.cancelWriting();
    return rcPrintFailed;
  }
  // commit can still fail (for example when the finished file cannot replace the target), and that
  // also answers rcPrintFailed.
  return file.commit() ? rcDone : rcPrintFailed;
}

int TRtnr01Report::PrintOn(QPrinter& printer, QWidget* owner) const {
  QPrintDialog dialog(&printer, owner);
  dialog.setWindowTitle(texts_.Title);
  // Any result other than mrOk, including closing the dialog, counts as cancelled.
  if (ShowModal(&dialog, kRtnr01PrintKind) != mrOk) return rcCancelled;
  return PrintVoucher(printer, voucher_, texts_, printedAt_) ? rcDone : rcPrintFailed;
}

int TRtnr01Report::PrintWithDialog() const {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(VoucherPageLayout());
  printer.setDocName(JobTitle());
  printer.setCreator(QStringLiteral("RTNR01"));
  // No owner: the print dialog of the non-preview path has no parent window.
  return PrintOn(printer, nullptr);
}

// The preview's print and page-setup buttons would open Qt's dialogs past
// the dialog host; they are taken over here: print runs the print dialog
// through the host and closes the preview once the voucher is printed,
// page setup runs through the host and refreshes the preview.
void TRtnr01Report::RouteThroughHost(QPrintPreviewDialog& dialog, QPrinter& printer,
                                     int& outcome) const {
  // QPrintPreviewDialog::tr gives the caption in the same translation context that Qt uses for its
  // own toolbar, so the match holds under a translated Qt.
  if (QAction* print = PreviewAction(dialog, QPrintPreviewDialog::tr("Print"))) {
    // Drops the action's connections to the dialog, so Qt's own print handler no longer runs
    // alongside the one below.
    print->disconnect(&dialog);
    print->setObjectName(QStringLiteral("actPrint"));
    print->setShortcut(QKeySequence::Print);
    print->setToolTip(texts_.Title);
    // The references point at locals of Preview. They stay valid because the dialog is the
    // connection's context and is destroyed before the printer and outcome it was declared after.
    QObject::connect(print, &QAction::triggered, &dialog, [this, &dialog, &printer, &outcome] {
      const int rc = PrintOn(printer, &dialog);
      if (rc == rcCancelled) return;  // back in the preview
      outcome = rc;
      // rcPrintFailed is recorded but keeps the preview open; a later successful print overwrites
      // it with rcDone and closes the preview.
      if (rc == rcDone) SetModalResult(&dialog, mrOk);
    });
  }
  if (QAction* setup = PreviewAction(dialog, QPrintPreviewDialog::tr("Page setup"))) {
    setup->disconnect(&dialog);
    setup->setObjectName(QStringLiteral("actPageSetup"));
    QObject::connect(setup, &QAction::triggered, &dialog, [&dialog, &printer] {
      QPageSetupDialog pageSetup(&printer, &dialog);
      if (ShowModal(&pageSetup, kRtnr01PageSetupKind) != mrOk) return;
      // Repaints the pages so that a new paper size or margin shows at once.
      if (auto* widget = dialog.findChild<QPrintPreviewWidget*>()) widget->updatePreview();
    });
  }
}

int TRtnr01Report::Preview() const {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(VoucherPageLayout());
  printer.setDocName(JobTitle());
  printer.setCreator(QStringLiteral("RTNR01"));
  QPrintPreviewDialog dialog(&printer);
  dialog.setWindowTitle(JobTitle());
  dialog.resize(900, 1000);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [this](QPrinter* target) {
                     // The result is ignored here; only a real print through the routed button
                     // sets the outcome.
                     PrintVoucher(*target, voucher_, texts_, printedAt_);
                   });
  // Starts as rcDone, so closing the preview without printing answers rcDone.
  int outcome = rcDone;
  RouteThroughHost(dialog, printer, outcome);
  // The dialog's own result is ignored; the outcome comes only from the print action above.
  ShowModal(&dialog, kRtnr01PreviewKind);
  return outcome;
}

}  // namespace vantor
