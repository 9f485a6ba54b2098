// The calculator: an expression of numbers, + - * / and parentheses typed
// on the keyboard; the value shows as the user types, Enter answers it,
// Esc cancels. A bad expression is named in the window and Enter then
// answers nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "workcenter/PickWinText.h"

class QLabel;
class QLineEdit;

namespace vantor {

struct TCalcResult {
  std::optional<double> Value;
  QString Error;  // when there is no value: what is wrong, in the window's language
};

// Thousands separators "," are ignored, so a field's shown value can be
// taken as it is.
TCalcResult EvaluateExpression(const QString& expression, const TPickWinText& text);
// Up to 10 decimals, without trailing zeros: 1/4 gives "0.25", 10/2 "5".
QString FormatCalcValue(double value);

class TCalculator : public QDialog {
  Q_OBJECT

public:
  TCalculator(const TPickWinText& text, const QString& start, QWidget* parent = nullptr);

  QString Picked() const { return picked_; }
  QLineEdit* Expression() const { return expression_; }
  QString ResultLine() const;
  QString ErrorLine() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Evaluate();

  TPickWinText text_;
  QString picked_;
  QLineEdit* expression_;
  QLabel* result_;
  QLabel* error_;
};

}  // namespace vantor
