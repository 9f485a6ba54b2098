// The report program RTNR01 as an automation class: the work centre creates
// "RTNR01.Report" by name when a program asks it to print the voucher of an
// inspection return, and calls its one method
//
//   Run(counter, database, keys, preview [, pdfFile]) -> integer
//     counter   the work centre's counter service (any object with
//               GETCOUNTER(var name, var params, [company, database]))
//     database  the company database the return lives in
//     keys      [TJ002, TJ003, TJ004, TJ005], the return's key
//     preview   true: a print preview from which the user may print;
//               false: the print dialog, then the printer
//     pdfFile   when given and not empty: the voucher is written to this
//               PDF file, with no window at all
//   answers rcDone, rcNotFound (nothing shown or written), rcCancelled (the
//   user left the print dialog) or rcPrintFailed (the printer or the file
//   could not be written). Arguments of the wrong shape and failures of the
//   server raise EOleError or the server's own error, as any automation
//   call does.
//
// The property Language ("CHS", "CHT", "ENG") chooses the voucher's words;
// left empty, the LangType of the suite's client ini decides.
//
// Every window goes through the dialog host, under the kinds below; the
// preview's own print and page-setup buttons are routed through it too, so
// that no dialog of the report runs outside the host.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/dispatch/Dispatch.h"
#include "rtnr01/ReturnVoucher.h"
#include "rtnr01/VoucherTexts.h"

class QPrintPreviewDialog;
class QPrinter;

namespace vantor {

inline const QString kRtnr01PreviewKind = QStringLiteral("RTNR01Preview");
inline const QString kRtnr01PrintKind = QStringLiteral("RTNR01Print");
inline const QString kRtnr01PageSetupKind = QStringLiteral("RTNR01PageSetup");

enum : int { rcDone = 0, rcNotFound = -1, rcCancelled = -2, rcPrintFailed = -3 };

class TRtnr01Report : public TDispatchObject {
public:
  static QString ProgId();  // "RTNR01.Report"

  TRtnr01Report();

  int Run(const QVariant& counter, const QString& database, const QVariant& keys, bool preview,
          const QString& pdfFile);

  // The language in force: the property when set, else the client ini's.
  QString Language() const;

private:
  std::optional<TReturnVoucher> Read(const QVariant& counter, const QString& database,
                                     const QStringList& keys) const;
  int WritePdf(const QString& fileName) const;
  int PrintWithDialog() const;
  int Preview() const;
  // Print dialog, then the printer; the outcome as Run answers it.
  int PrintOn(QPrinter& printer, QWidget* owner) const;
  void RouteThroughHost(QPrintPreviewDialog& dialog, QPrinter& printer, int& outcome) const;
  QString JobTitle() const;

  QString language_;
  // The voucher of the call in progress.
  TReturnVoucher voucher_;
  TVoucherTexts texts_;
  QDateTime printedAt_;
};

}  // namespace vantor
