// The money rendering of the data grid: layout of the boxes, the text that
// goes into them and the painting.
#include "controls/FDBGridCurrency.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <cmath>

#include "platform/db/FormatFloat.h"
#include "platform/ui/Colors.h"

namespace vantor {

namespace {

// Upper bound for DigitalNumber and MaxLength; the setters ignore larger values.
constexpr int kMaxDigits = 18;

// Builds the FormatFloat pattern for a fixed number of decimals: 2 gives "0.00" and 0 gives "0",
// so the text always carries exactly that many fractional digits.
QString FormatOf(int decimals) {
  return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

}  // namespace

// The negative font starts as a copy of the default currency font. Parsing the default names and
// measuring the fonts both end in Change, so OnChange and Changed already fire during
// construction.
TCurrencyStyle::TCurrencyStyle(QObject* owner) : QObject(owner) {
  negativeFont_ = currencyFont_;
  SetCurrencyNames(currencyNames_);
  MeasureFonts();
}

void TCurrencyStyle::Change() {
  OnChange(this);
  emit Changed();
}

// Bold, italic, underline and strike-out are removed so every box holds a plain digit. The
// measurements are then taken again.
void TCurrencyStyle::SetCurrencyFont(const QFont& f) {
  QFont plain = f;
  plain.setBold(false);
  plain.setItalic(false);
  plain.setUnderline(false);
  plain.setStrikeOut(false);
  currencyFont_ = plain;
  MeasureFonts();
}

void TCurrencyStyle::MeasureFonts() {
  const QFontMetrics fm(currencyFont_);
  engWidth_ = fm.horizontalAdvance(QLatin1Char('0'));
  engHeight_ = fm.boundingRect(QStringLiteral("09")).height();
  // The Chinese unit characters are drawn narrower than their natural
  // width: about one and a half digit widths over two.
  const QString fen = QStringLiteral("分");
  QFont chn = currencyFont_;
  // The unit font's pixel size is the character's height in the currency font, never below 1.
  chn.setPixelSize(qMax(1, fm.boundingRect(fen).height()));
  const int natural = QFontMetrics(chn).horizontalAdvance(fen);
  // For example, a digit 8 px wide gives wanted (8 + 4) / 2 = 6. A natural advance of 12 then
  // gives stretch 50, halving the character. The stretch is clamped to 1..4000 and is left unset
  // when either width is zero.
  const int wanted = (engWidth_ + engWidth_ / 2) / 2;
  if (natural > 0 && wanted > 0) chn.setStretch(qBound(1, 100 * wanted / natural, 4000));
  const QFontMetrics cm(chn);
  chnWidth_ = cm.horizontalAdvance(fen);
  chnHeight_ = cm.boundingRect(fen).height();
  Change();
}

// Decimals must stay below the digit count, so at least one integer box remains. Values out of
// range are ignored without notice.
void TCurrencyStyle::SetDecimalNumber(int v) {
  if (v < 0 || v >= digitalNumber_) return;
  SetAndChange(decimalNumber_, v);
}

// The digit count may not fall below the current decimals or exceed kMaxDigits. Because each
// setter checks the other, raising both may need DigitalNumber set first.
void TCurrencyStyle::SetDigitalNumber(int v) {
  if (v < decimalNumber_ || v > kMaxDigits) return;
  SetAndChange(digitalNumber_, v);
}

// Unlike the other setters this sends no change notice, and values out of range are dropped.
void TCurrencyStyle::SetMaxLength(int v) {
  if (v >= 0 && v <= kMaxDigits) maxLength_ = v;
}

// Sign and magnitude are stored apart. An unchanged value returns before notifying.
void TCurrencyStyle::SetValue(double v) {
  const bool negative = v < 0;
  const double magnitude = std::fabs(v);
  if (negative == negative_ && magnitude == magnitude_) return;
  negative_ = negative;
  magnitude_ = magnitude;
  Change();
}

// Entries split on semicolons or line breaks, each "NAME" or "NAME=decimals". Names are
// lower-cased and the first of duplicates wins. A missing, non-numeric or negative count stores
// -1. For example "Amount=2;Tax" gives amount 2 and tax -1.
void TCurrencyStyle::SetCurrencyNames(const QString& names) {
  currencyNames_ = names;
  names_.clear();
  QString text = names;
  text.replace(QLatin1Char(';'), QLatin1Char('\n'));
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString entry = raw.trimmed();
    if (entry.isEmpty()) continue;
    const int eq = entry.indexOf(QLatin1Char('='));
    const QString name = (eq < 0 ? entry : entry.left(eq)).trimmed().toLower();
    if (name.isEmpty() || names_.contains(name)) continue;
    bool ok = false;
    const int decimals = eq < 0 ? -1 : entry.mid(eq + 1).trimmed().toInt(&ok);
    names_.insert(name, ok && decimals >= 0 ? decimals : -1);
  }
  Change();
}

// Lookup ignores case. A stored -1 resolves to DecimalNumber at call time, so a later
// DecimalNumber change reaches every name listed without a count.
int TCurrencyStyle::DecimalsOf(const QString& fieldName) const {
  const auto it = names_.constFind(fieldName.toLower());
  if (it == names_.constEnd()) return -1;
  return it.value() >= 0 ? it.value() : decimalNumber_;
}

QFont TCurrencyStyle::DrawingFont(bool negative) const {
  return negative && showNegativeFont_ ? negativeFont_ : currencyFont_;
}

TCurrencyStyle::TBoxLayout TCurrencyStyle::Layout(int width, bool negative) const {
  TBoxLayout lay;
  lay.LineWidth = gridLineWidth_;
  const int l = lay.LineWidth;
  if (fixColWidth_) {
    lay.BoxWidth = QFontMetrics(DrawingFont(negative)).horizontalAdvance(QLatin1Char('0')) + 1;
    lay.Boxes = lay.BoxWidth + l > 0 ? width / (l + lay.BoxWidth) : 0;
  } else {
    lay.Boxes = digitalNumber_;
    lay.BoxWidth = lay.Boxes > 0 ? (width - l * (lay.Boxes - 1)) / lay.Boxes : 0;
  }
  // Too narrow for a single box: nothing but the background.
  if (lay.Boxes <= 0 || lay.BoxWidth <= 0) {
    lay.Boxes = 0;
    lay.BoxWidth = 0;
  }
  // The leftover pixels go to the left edge (BoxLeft adds them), so boxes end flush right. In the
  // example above, 100 - 9 - 90 = 1. With no boxes the whole width is slack.
  lay.Slack = lay.Boxes > 0 ? width - l * (lay.Boxes - 1) - lay.Boxes * lay.BoxWidth : width;
  return lay;
}

// p is the decimal point, which needs no box, and s reserves a box for the symbol. When the text
// does not fit, every integer and decimal box gets '#'. For example, 5 boxes, 2 decimals and
// 1234.56 give 5 + 1 - 7 < 0, so the text becomes "###.##".
QString TCurrencyStyle::ValueText(int boxes, int decimals, double value, bool* tooLong) const {
  const int p = decimals > 0 ? 1 : 0;
  const int s = symbol_.isEmpty() ? 0 : 1;
  // With ShowNegativeSign off the minus is dropped. Otherwise the '-' takes a box of its own as
  // part of the integer text.
  const double shown = value < 0 && !showNegativeSign_ ? -value : value;
  QString text = FormatFloat(FormatOf(decimals), shown);
  *tooLong = boxes + p - int(text.size()) < s;
  if (*tooLong) {
    text = QString(boxes - decimals - s, QLatin1Char('#'));
    if (p) text += QLatin1Char('.') + QString(decimals, QLatin1Char('#'));
  }
  return text;
}

// Integer characters end just before the decimal boxes, and the fraction fills the last boxes. For
// example, 10 boxes, 2 decimals and 123.45 put "123" in boxes 5..7 and "45" in 8..9.
QStringList TCurrencyStyle::BoxTexts(int boxes, int decimals, double value) const {
  QStringList out;
  for (int i = 0; i < boxes; ++i) out << QString();
  const int s = symbol_.isEmpty() ? 0 : 1;
  // No room for one integer box beside the decimals and the symbol.
  if (boxes - decimals - s < 1) {
    for (QString& box : out) box = QStringLiteral("#");
    return out;
  }
  bool tooLong = false;
  const QString text = ValueText(boxes, decimals, value, &tooLong);
  const int point = decimals > 0 ? int(text.indexOf(QLatin1Char('.'))) : int(text.size());
  const QString integral = text.left(point);
  const QString fraction = decimals > 0 ? text.mid(point + 1) : QString();
  const int firstInt = boxes - decimals - int(integral.size());
  for (int k = 0; k < integral.size(); ++k) out[firstInt + k] = integral.at(k);
  for (int k = 0; k < decimals && k < fraction.size(); ++k) out[boxes - decimals + k] = fraction.at(k);
  if (s) {
    // The symbol goes in box 0 when aligned or when only one box is free. Otherwise it goes just
    // left of the first integer character. The fit test keeps firstInt at least 1 here.
    const int freeBoxes = firstInt;
    out[symbolAligned_ || freeBoxes == 1 ? 0 : firstInt - 1] = symbol_;
  }
  return out;
}

// When the style is off or the field is unlisted, nothing is drawn and false is answered, so the
// caller draws the cell itself.
bool TCurrencyStyle::DrawCurrencyCell(QPainter* painter, const QRect& rect, const QString& fieldName, double value,
                                      const QColor& cellColor) {
  if (!enabled_) return false;
  const int decimals = DecimalsOf(fieldName);
  if (decimals < 0) return false;
  DrawCurrency(painter, rect, false, 0, decimals, value, cellColor);
  return true;
}

void TCurrencyStyle::DrawCurrency(QPainter* painter, const QRect& rect, bool blank, int lineTopOffset, int decimals,
                                  double value, const QColor& cellColor) {
  if (!enabled_) return;
  const bool negative = value < 0;
  painter->save();
  // The clip reaches lineTopOffset pixels above the cell so the separator lines can extend upward.
  // The clip is intersected with the painter's own and restored on both exits.
  painter->setClipRect(rect.adjusted(0, -lineTopOffset, 0, 0), Qt::IntersectClip);
  const QFont font = DrawingFont(negative);
  painter->setFont(font);
  // The cell's colour is used when ColorUseGridCellColor is on and one is passed, otherwise Color.
  // NegativeColor overrides both when ShowNegativeColor is on.
  QColor background = colorUseCell_ && cellColor.isValid() ? cellColor : ColorToQColor(color_);
  if (negative && showNegativeColor_) background = ColorToQColor(negativeColor_);
  painter->fillRect(rect, background);

  const TBoxLayout lay = Layout(rect.width(), negative);
  const int n = lay.Boxes;
  for (int i = 1; i < n; ++i) {
    int c = gridLineColor_;
    if (i == n - decimals)
      c = decimalColor_;
    else if ((n - decimals - i) % 3 == 0)
      c = kilobitColor_;
    painter->fillRect(QRect(lay.LineLeft(rect.left(), i), rect.top() - lineTopOffset, lay.LineWidth,
                            rect.height() + lineTopOffset),
                      ColorToQColor(c));
  }
  // The lines are drawn even when the digits are skipped: no boxes, blank, or zero under
  // ZeroEmpty.
  if (n == 0 || blank || (zeroEmpty_ && value == 0)) {
    painter->restore();
    return;
  }
  const QFontMetrics fm(font);
  const int h = rect.height();
  const int textTop = textLayout_ == tlTop ? 0 : textLayout_ == tlBottom ? h - fm.height() : (h - fm.height()) / 2 + 1;
  // Single digits are centred in their box by half the spare width.
  const int digitOffset = (lay.BoxWidth - fm.horizontalAdvance(QLatin1Char('0'))) / 2;
  const QStringList texts = BoxTexts(n, decimals, value);
  for (int i = 0; i < n; ++i) {
    const QString& t = texts.at(i);
    if (t.isEmpty()) continue;
    const int left = lay.BoxLeft(rect.left(), i);
    // Single characters other than the symbol are placed at the baseline. The symbol and longer
    // texts are centred in the box rectangle instead.
    if (t.size() == 1 && t != symbol_)
      painter->drawText(QPoint(left + digitOffset, rect.top() + textTop + fm.ascent()), t);
    else
      painter->drawText(QRect(left, rect.top() + textTop, lay.BoxWidth, fm.height()), Qt::AlignHCenter | Qt::AlignTop, t);
  }
  painter->restore();
}

}  // namespace vantor
