// The layout of the return voucher on an A4 page: company and title, the
// return's particulars in a ruled grid, the quantities against those of the
// source line, the remark, signature fields and a footer with the printing
// time. Everything is measured in millimetres and turned into the device's
// units at its resolution, so the preview, the printer and a PDF file get
// the same page.
#pragma once

#include <QDateTime>
#include <QPageLayout>
#include <QRectF>

#include "rtnr01/ReturnVoucher.h"
#include "rtnr01/VoucherTexts.h"

class QPagedPaintDevice;
class QPainter;

namespace vantor {

// A4 portrait with margins of 15 mm.
QPageLayout VoucherPageLayout();

// Paints the voucher into area (device units of the painter's device). The
// painter must be active.
void PaintVoucher(QPainter& painter, const QRectF& area, const TReturnVoucher& voucher,
                  const TVoucherTexts& texts, const QDateTime& printedAt);

// Paints the voucher on a printer or PDF writer whose page layout is already
// set: begins a painter, paints into the page's paint rectangle and ends.
// False when the device could not be painted on or its output could not be
// finished (an unwritable file, a printer that refused the job).
bool PrintVoucher(QPagedPaintDevice& device, const TReturnVoucher& voucher,
                  const TVoucherTexts& texts, const QDateTime& printedAt);

}  // namespace vantor
