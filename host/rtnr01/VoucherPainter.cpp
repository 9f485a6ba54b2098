// Painting the return voucher. The page is built top to bottom by a small
// layout object that keeps the painter, the scale from millimetres to device
// units and the current height.
#include "rtnr01/VoucherPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTextOption>

namespace vantor {

namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kRule(0x50, 0x50, 0x50);
const QColor kLabelFill(0xEE, 0xF1, 0xF5);
// Millimetres of line that a signature needs at least.
constexpr double kSignatureRoom = 28;

// Rows are written as positional initialisers in this member order, so {text, width, false,
// Qt::AlignLeft, true} is a bold, left-aligned value cell. Reordering the fields would silently
// change every row.
struct TCell {
  QString Text;
  double Width = 0;       // mm
  bool Label = false;     // a caption cell: shaded, centred
  Qt::Alignment Align = Qt::AlignLeft;
  bool Bold = false;
};

class TVoucherLayout {
public:
  TVoucherLayout(QPainter& painter, const QRectF& area, const QStringList& families)
      : p_(painter), area_(area), families_(families) {
    // Device units per millimetre, from the device's horizontal logical dpi. Every width and
    // height that callers pass is in millimetres and goes through Mm.
    scale_ = painter.device()->logicalDpiX() / 25.4;
  }

  double Mm(double mm) const { return mm * scale_; }
  // With the voucher page layout the area is A4 less 15 mm on each side: 180 mm wide and 267 mm
  // high.
  double Width() const { return area_.width() / scale_; }
  double Height() const { return area_.height() / scale_; }
  double Y() const { return y_; }
  void Skip(double mm) { y_ += mm; }

  QFont Font(double points, bool bold = false) const {
    QFont f;
    f.setFamilies(families_);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
  }

  // One line of text across the page at the current height.
  void Line(const QString& text, double points, bool bold, Qt::Alignment align, double height) {
    p_.setFont(Font(points, bold));
    p_.setPen(kInk);
    p_.drawText(Rect(0, y_, Width(), height), int(align | Qt::AlignVCenter), text);
    y_ += height;
  }

  // The title with a double rule under its own width.
  void Title(const QString& text, double points, double height) {
    const QFont font = Font(points, true);
    p_.setFont(font);
    p_.setPen(kInk);
    const QRectF box = Rect(0, y_, Width(), height);
    p_.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
    // The rules reach 4 mm past each end of the measured text, not across the page. The thicker
    // one (0.5 mm) sits 1 mm above the thinner one.
    const double textWidth = QFontMetricsF(font, p_.device()).horizontalAdvance(text) / scale_;
    const double left = (Width() - textWidth) / 2 - 4, right = (Width() + textWidth) / 2 + 4;
    Rule(left, right, y_ + height - 1.2, 0.5);
    Rule(left, right, y_ + height - 0.2, 0.2);
    y_ += height;
  }

  // A row of ruled cells; labels are shaded and centred.
  void Row(const QList<TCell>& cells, double height, double points = 10) {
    // Cells go left to right from the area's left edge, each at its own width. Callers choose the
    // widths so that they add up to Width().
    double x = 0;
    for (const TCell& c : cells) {
      const QRectF box = Rect(x, y_, c.Width, height);
      if (c.Label) p_.fillRect(box, kLabelFill);
      p_.setPen(QPen(kRule, Mm(0.25)));
      p_.setBrush(Qt::NoBrush);
      p_.drawRect(box);
      // Label cells are always drawn at 10 pt bold and centred, whatever size the row asks for.
      const QFont font = Font(c.Label ? 10 : points, c.Bold || c.Label);
      p_.setFont(font);
      p_.setPen(kInk);
      const QRectF inner = box.adjusted(Mm(2), 0, -Mm(2), 0);
      // Elided to the cell's inner width, which is 2 mm in from each side, so the text stays on
      // one line inside its box.
      const QString shown =
          QFontMetricsF(font, p_.device()).elidedText(c.Text, Qt::ElideRight, inner.width());
      const Qt::Alignment align = c.Label ? Qt::AlignHCenter : c.Align;
      p_.drawText(inner, int(align | Qt::AlignVCenter), shown);
      x += c.Width;
    }
    y_ += height;
  }

  // A captioned box whose text wraps; text that does not fit is cut at the
  // last whole line that does.
  void TextBox(const QString& caption, double captionWidth, const QString& text, double height) {
    // The caption is drawn as a one-cell row, then y_ is stepped back so that the text box shares
    // the same band to its right.
    Row({{caption, captionWidth, true}}, height);
    y_ -= height;
    const QRectF box = Rect(captionWidth, y_, Width() - captionWidth, height);
    p_.setPen(QPen(kRule, Mm(0.25)));
    p_.drawRect(box);
    p_.setFont(Font(10));
    p_.setPen(kInk);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // save and restore keep the clip from limiting anything drawn after the box.
    p_.save();
    p_.setClipRect(box);
    p_.drawText(box.adjusted(Mm(2), Mm(1.5), -Mm(2), -Mm(1.5)), text, option);
    p_.restore();
    y_ += height;
  }

  // Fields to sign: caption, then a line to sign on. They share one row
  // when every line keeps room for a signature, else they go two to a row.
  void Signatures(const QStringList& captions, const QStringList& values, double height) {
    const QFont font = Font(10, true);
    const QFontMetricsF metrics(font, p_.device());
    QList<double> widths;
    double needed = 0;
    for (const QString& c : captions) {
      // Each caption's width in millimetres plus 1.5 mm. needed adds kSignatureRoom for each line
      // to sign on.
      widths.append(metrics.horizontalAdvance(c + QStringLiteral(":")) / scale_ + 1.5);
      needed += widths.last() + kSignatureRoom;
    }
    // Example: four captions of about 15 mm need 4 × (15 + 28) = 172 ≤ 180, so all four share one
    // row and each gets 45 mm. Beyond 180 mm they go two to a row at 90 mm each.
    const int perRow = needed <= Width() ? int(captions.size()) : 2;
    const double part = Width() / perRow;
    for (int i = 0; i < captions.size(); ++i) {
      // Each new row starts height + 6 mm lower; with the 8 mm height PaintVoucher passes, that is
      // 14 mm.
      if (i > 0 && i % perRow == 0) y_ += height + 6;
      const double x = (i % perRow) * part;
      p_.setFont(font);
      p_.setPen(kInk);
      p_.drawText(Rect(x, y_, widths[i], height), Qt::AlignLeft | Qt::AlignBottom,
                  captions[i] + QStringLiteral(":"));
      // The line starts after the caption and ends 4 mm short of the next field.
      const double lineLeft = x + widths[i], lineRight = x + part - 4;
      Rule(lineLeft, lineRight, y_ + height, 0.2);
      // Values pair with captions by index; a missing or empty value leaves the line blank.
      if (i < values.size() && !values[i].isEmpty()) {
        const QFont valueFont = Font(10);
        p_.setFont(valueFont);
        const QRectF box = Rect(lineLeft + 1, y_, lineRight - lineLeft - 2, height - 0.6);
        p_.drawText(box, Qt::AlignLeft | Qt::AlignBottom,
                    QFontMetricsF(valueFont, p_.device())
                        .elidedText(values[i], Qt::ElideRight, box.width()));
      }
    }
    y_ += height;
  }

  // Left and right texts at the bottom of the area, under a thin rule.
  void Footer(const QString& left, const QString& right) {
    // Placed from the area's height, not from y_, so the footer always sits at the bottom: 261 mm
    // down on a 267 mm area.
    const double top = Height() - 6;
    Rule(0, Width(), top, 0.2);
    p_.setFont(Font(8.5));
    p_.setPen(kInk);
    p_.drawText(Rect(0, top + 1, Width(), 5), Qt::AlignLeft | Qt::AlignVCenter, left);
    p_.drawText(Rect(0, top + 1, Width(), 5), Qt::AlignRight | Qt::AlignVCenter, right);
  }

private:
  QRectF Rect(double x, double y, double w, double h) const {
    // Millimetres measured from the area's top-left corner, turned into device coordinates.
    return QRectF(area_.left() + Mm(x), area_.top() + Mm(y), Mm(w), Mm(h));
  }

  void Rule(double x1, double x2, double y, double widthMm) {
    p_.setPen(QPen(kInk, Mm(widthMm)));
    p_.drawLine(QPointF(area_.left() + Mm(x1), area_.top() + Mm(y)),
                QPointF(area_.left() + Mm(x2), area_.top() + Mm(y)));
  }

  QPainter& p_;
  QRectF area_;
  QStringList families_;
  double scale_ = 1;
  double y_ = 0;  // mm from the top of the area
};

// Example: {" A1 ", "", "B"} with "  " gives "A1  B". Blank parts are dropped and the rest are
// trimmed.
QString JoinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& s : parts)
    if (!s.trimmed().isEmpty()) kept.append(s.trimmed());
  return kept.join(separator);
}

void PaintParticulars(TVoucherLayout& l, const TReturnVoucher& v, const TVoucherTexts& t) {
  // On a 180 mm area each value cell is (180 − 52) / 2 = 64 mm wide, so a row of two labels and
  // two values fills the width exactly.
  const double label = 26, value = (l.Width() - 2 * label) / 2;
  const QString date = VoucherDate(v.ReturnDate, v.DateSeparator);
  const QString supplier = JoinNonEmpty(
      {v.SupplierCode, v.SupplierName,
       v.SupplierFullName != v.SupplierName ? v.SupplierFullName : QString()},
      QStringLiteral("  "));
  const double h = 9;
  l.Row({{t.Supplier, label, true}, {supplier, l.Width() - label}}, h);
  l.Row({{t.SourceKind, label, true}, {t.SourceKindValue, value},
         {t.ReturnDate, label, true}, {date, value, false, Qt::AlignLeft, true}}, h);
  l.Row({{t.SourceDocument, label, true}, {v.SourceLine(), value},
         {t.SourceDate, label, true}, {VoucherDate(v.SourceDate, v.DateSeparator), value}}, h);
  l.Row({{t.Item, label, true}, {v.ItemCode, value},
         {t.LotNumber, label, true}, {v.LotNumber, value}}, h);
  l.Row({{t.ItemName, label, true}, {v.ItemName, value},
         {t.ItemSpec, label, true}, {v.ItemSpec, value}}, h);
}

void PaintQuantities(TVoucherLayout& l, const TReturnVoucher& v, const TVoucherTexts& t) {
  // 40 + 30 + 2 × 55 = 180 mm on the usual area.
  const double first = 40, unit = 30, rest = (l.Width() - first - unit) / 2;
  const int d = v.QuantityDecimals;
  const double h = 9;
  l.Row({{t.QuantityHeader, first, true}, {t.Unit, unit, true}, {t.SourceQuantity, rest, true},
         {t.Returned, rest, true}}, h);
  l.Row({{t.Quantity, first, true}, {v.Unit, unit, false, Qt::AlignHCenter},
         {VoucherNumber(v.SourceQuantity, d), rest, false, Qt::AlignRight},
         {VoucherNumber(v.Quantity, d), rest, false, Qt::AlignRight, true}}, h, 11);
  // The packages row appears only when the voucher has packages, so this block is 18 or 27 mm
  // tall.
  if (v.HasPackages())
    l.Row({{t.Packages, first, true}, {v.PackageUnit, unit, false, Qt::AlignHCenter},
           {VoucherNumber(v.SourcePackages, d), rest, false, Qt::AlignRight},
           {VoucherNumber(v.Packages, d), rest, false, Qt::AlignRight, true}}, h, 11);
}

}  // namespace

QPageLayout VoucherPageLayout() {
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                     QPageLayout::Millimeter);
}

void PaintVoucher(QPainter& painter, const QRectF& area, const TReturnVoucher& v,
                  const TVoucherTexts& t, const QDateTime& printedAt) {
  // save and restore return the caller's painter to its own state, including the render hints.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  TVoucherLayout l(painter, area, t.FontFamilies);
  // The heights stack up as 9 + 13 + 7 + 45 + 6 + 18 (or 27) + 6 + 24 + 16 = 144 (or 153) mm
  // before the signatures, well above the footer at 261 mm.
  l.Line(v.CompanyName, 14, true, Qt::AlignHCenter, 9);
  l.Title(t.Title, 20, 13);
  l.Skip(7);
  PaintParticulars(l, v, t);
  l.Skip(6);
  PaintQuantities(l, v, t);
  l.Skip(6);
  l.TextBox(t.Remark, 26, v.Remark, 24);
  l.Skip(16);
  const QString creator = JoinNonEmpty({v.CreatorName, v.Creator.isEmpty() ? QString()
                                                       : QStringLiteral("(%1)").arg(v.Creator)},
                                       QStringLiteral(" "));
  l.Signatures(t.Signatures, {creator}, 8);
  const QString separator = v.DateSeparator;
  // The date parts use the voucher's own separator: "/" gives yyyy/MM/dd HH:mm:ss.
  const QString printed =
      printedAt.toString(QStringLiteral("yyyy%1MM%1dd HH:mm:ss").arg(separator));
  // The voucher is always one page, so the page text is filled with 1 of 1.
  l.Footer(QStringLiteral("RTNR01    %1: %2").arg(t.Printed, printed), t.PageOfPages.arg(1).arg(1));
  painter.restore();
}

bool PrintVoucher(QPagedPaintDevice& device, const TReturnVoucher& voucher,
                  const TVoucherTexts& texts, const QDateTime& printedAt) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // Only the size of the paint rectangle is used. The area starts at 0,0, the painter's origin on
  // the page's paintable part.
  const QRect paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
  PaintVoucher(painter, QRectF(QPointF(0, 0), QSizeF(paintRect.size())), voucher, texts,
               printedAt);
  // The result of end() is returned because PDF output and printer jobs are finished there, and
  // that is where they can fail.
  return painter.end();
}

}  // namespace vantor
