// TCurrencyStyle: the accountant's rendering of money columns in the data
// grid. Every digit sits in a box of its own; a line in one colour stands
// for the decimal point and lines in another mark the thousands, so that
// amounts in a column line up digit by digit.
//
// How many boxes a cell has is worked out for that cell alone: with
// FixColWidth the boxes follow from the cell width, which differs from column
// to column, so the published DigitalNumber is never overwritten by a
// drawing. A cell too narrow for one box is filled with its background.
// Colours are TColor values (BGR integers, system colours negative). The
// colour header is included by the .cpp only: another colour header of the
// controls declares the same names, and the generated meta-object code sees
// every header of the module at once.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>

#include "platform/db/DBEvents.h"

class QPainter;

namespace vantor {

class TCurrencyStyle : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool _Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool FixColWidth READ FixColWidth WRITE SetFixColWidth)
  Q_PROPERTY(QFont CurrencyFont READ CurrencyFont WRITE SetCurrencyFont)
  Q_PROPERTY(int CHNWidth READ CHNWidth)
  Q_PROPERTY(int CHNHeight READ CHNHeight)
  Q_PROPERTY(int ENGWidth READ ENGWidth)
  Q_PROPERTY(int ENGHeight READ ENGHeight)
  Q_PROPERTY(QString CurrencySymbol READ CurrencySymbol WRITE SetCurrencySymbol)
  Q_PROPERTY(bool CurrencySymbolAligned READ CurrencySymbolAligned WRITE SetCurrencySymbolAligned)
  Q_PROPERTY(int DecimalNumber READ DecimalNumber WRITE SetDecimalNumber)
  Q_PROPERTY(int DecimalSeparatorColor READ DecimalSeparatorColor WRITE SetDecimalSeparatorColor)
  Q_PROPERTY(int DigitalNumber READ DigitalNumber WRITE SetDigitalNumber)
  Q_PROPERTY(int GridLineColor READ GridLineColor WRITE SetGridLineColor)
  Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
  Q_PROPERTY(int KilobitSeparatorColor READ KilobitSeparatorColor WRITE SetKilobitSeparatorColor)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
  Q_PROPERTY(int NegativeColor READ NegativeColor WRITE SetNegativeColor)
  Q_PROPERTY(QFont NegativeFont READ NegativeFont WRITE SetNegativeFont)
  Q_PROPERTY(bool ShowNegativeColor READ ShowNegativeColor WRITE SetShowNegativeColor)
  Q_PROPERTY(bool ShowNegativeFont READ ShowNegativeFont WRITE SetShowNegativeFont)
  Q_PROPERTY(bool ShowNegativeSign READ ShowNegativeSign WRITE SetShowNegativeSign)
  Q_PROPERTY(TTextLayout TextLayout READ TextLayout WRITE SetTextLayout)
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(bool ColorUseGridCellColor READ ColorUseGridCellColor WRITE SetColorUseGridCellColor)
  Q_PROPERTY(bool ZeroEmpty READ ZeroEmpty WRITE SetZeroEmpty)
  Q_PROPERTY(QString CurrencyNames READ CurrencyNames WRITE SetCurrencyNames)

public:
  enum TTextLayout { tlTop = 0, tlCenter = 1, tlBottom = 2 };
  Q_ENUM(TTextLayout)

  // Where the boxes of a cell of a given width go.
  struct TBoxLayout {
    int Boxes = 0;      // N
    int BoxWidth = 0;   // B
    int Slack = 0;      // S, left free at the left edge
    int LineWidth = 0;  // L
    // Box i (0-based) of a cell starting at x = left.
    int BoxLeft(int left, int i) const { return left + Slack + i * (LineWidth + BoxWidth); }
    // The line before box i (1..Boxes-1).
    int LineLeft(int left, int i) const { return BoxLeft(left, i) - LineWidth; }
  };

  explicit TCurrencyStyle(QObject* owner = nullptr);

  // Copies only the currency font, as assigning one style to another does.
  void Assign(const TCurrencyStyle& other) { SetCurrencyFont(other.CurrencyFont()); }

  // Draws a money field's value into its cell when the style is on and the
  // field is one of CurrencyNames; answers whether it drew. `cellColor` is
  // the cell's background as the grid painted it.
  bool DrawCurrencyCell(QPainter* painter, const QRect& rect, const QString& fieldName, double value,
                        const QColor& cellColor = QColor());
  // Draws a value in boxes; `blank` draws the empty boxes only.
  void DrawCurrency(QPainter* painter, const QRect& rect, bool blank, int lineTopOffset, int decimals,
                    double value, const QColor& cellColor = QColor());
  // The boxes of a cell `width` pixels wide drawn for a value of this sign.
  TBoxLayout Layout(int width, bool negative = false) const;
  // The decimals of a field listed in CurrencyNames; -1 when it is not listed.
  int DecimalsOf(const QString& fieldName) const;
  // The characters drawn for a value, one per box ("" for an empty box), in
  // a cell of `boxes` boxes: what DrawCurrency paints, for callers that
  // print or measure.
  QStringList BoxTexts(int boxes, int decimals, double value) const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { SetAndChange(enabled_, v); }
  bool FixColWidth() const { return fixColWidth_; }
  void SetFixColWidth(bool v) { SetAndChange(fixColWidth_, v); }
  QFont CurrencyFont() const { return currencyFont_; }
  void SetCurrencyFont(const QFont& f);
  int CHNWidth() const { return chnWidth_; }
  int CHNHeight() const { return chnHeight_; }
  int ENGWidth() const { return engWidth_; }
  int ENGHeight() const { return engHeight_; }
  QString CurrencySymbol() const { return symbol_; }
  void SetCurrencySymbol(const QString& s) { SetAndChange(symbol_, s); }
  bool CurrencySymbolAligned() const { return symbolAligned_; }
  void SetCurrencySymbolAligned(bool v) { SetAndChange(symbolAligned_, v); }
  int DecimalNumber() const { return decimalNumber_; }
  void SetDecimalNumber(int v);
  int DecimalSeparatorColor() const { return decimalColor_; }
  void SetDecimalSeparatorColor(int c) { SetAndChange(decimalColor_, c); }
  int DigitalNumber() const { return digitalNumber_; }
  void SetDigitalNumber(int v);
  int GridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(int c) { SetAndChange(gridLineColor_, c); }
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int w) { SetAndChange(gridLineWidth_, qMax(0, w)); }
  int KilobitSeparatorColor() const { return kilobitColor_; }
  void SetKilobitSeparatorColor(int c) { SetAndChange(kilobitColor_, c); }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  int NegativeColor() const { return negativeColor_; }
  void SetNegativeColor(int c) { SetNegative(negativeColor_, c); }
  QFont NegativeFont() const { return negativeFont_; }
  void SetNegativeFont(const QFont& f) { SetNegative(negativeFont_, f); }
  bool ShowNegativeColor() const { return showNegativeColor_; }
  void SetShowNegativeColor(bool v) { SetNegative(showNegativeColor_, v); }
  bool ShowNegativeFont() const { return showNegativeFont_; }
  void SetShowNegativeFont(bool v) { SetNegative(showNegativeFont_, v); }
  bool ShowNegativeSign() const { return showNegativeSign_; }
  void SetShowNegativeSign(bool v) { SetNegative(showNegativeSign_, v); }
  TTextLayout TextLayout() const { return textLayout_; }
  void SetTextLayout(TTextLayout v) { SetAndChange(textLayout_, v); }
  double Value() const { return negative_ ? -magnitude_ : magnitude_; }
  void SetValue(double v);
  int Color() const { return color_; }
  void SetColor(int c) { color_ = c; }
  bool ColorUseGridCellColor() const { return colorUseCell_; }
  void SetColorUseGridCellColor(bool v) { SetAndChange(colorUseCell_, v); }
  bool ZeroEmpty() const { return zeroEmpty_; }
  void SetZeroEmpty(bool v) { SetAndChange(zeroEmpty_, v); }
  QString CurrencyNames() const { return currencyNames_; }
  void SetCurrencyNames(const QString& names);

  TEvent<void(QObject*)> OnChange{QStringLiteral("OnChange")};

signals:
  // Every visible change; the grid repaints on it.
  void Changed();

private:
  template <class T>
  void SetAndChange(T& member, const T& v) {
    if (member == v) return;
    member = v;
    Change();
  }
  // The negative-value settings show only while the stored value is negative.
  template <class T>
  void SetNegative(T& member, const T& v) {
    if (member == v) return;
    member = v;
    if (negative_) Change();
  }
  void Change();
  void MeasureFonts();
  QFont DrawingFont(bool negative) const;
  QString ValueText(int boxes, int decimals, double value, bool* tooLong) const;

  bool enabled_ = false;
  bool fixColWidth_ = true;
  QFont currencyFont_;
  int chnWidth_ = 0, chnHeight_ = 0, engWidth_ = 0, engHeight_ = 0;
  QString symbol_;
  bool symbolAligned_ = false;
  int decimalNumber_ = 2;
  int decimalColor_ = 0x0000FF;
  int digitalNumber_ = 10;
  int gridLineColor_ = 0xC0C0C0;
  int gridLineWidth_ = 1;
  int kilobitColor_ = 0x008000;
  int maxLength_ = 18;
  int negativeColor_ = 0x0000FF;
  QFont negativeFont_;
  bool showNegativeColor_ = false;
  bool showNegativeFont_ = false;
  bool showNegativeSign_ = true;
  TTextLayout textLayout_ = tlCenter;
  double magnitude_ = 0;
  bool negative_ = false;
  int color_ = 0xFFFFFF;
  bool colorUseCell_ = true;
  bool zeroEmpty_ = false;
  QString currencyNames_ = QStringLiteral(";;");
  QHash<QString, int> names_;  // lower-case field name -> decimals (-1: the default)
};

}  // namespace vantor
