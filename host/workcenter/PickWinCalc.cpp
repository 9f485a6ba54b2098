// The calculator and its expression reader.
#include "workcenter/PickWinCalc.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/DialogHost.h"

namespace vantor {

namespace {

// Recursive descent over: sum = product {(+|-) product}; product = factor
// {(*|/) factor}; factor = (+|-) factor | number | "(" sum ")".
class TExpressionReader {
public:
  // The reader holds text_ by reference, so the TPickWinText must outlive it. EvaluateExpression
  // makes and uses the reader within one call, which keeps that true.
  TExpressionReader(const QString& s, const TPickWinText& text) : s_(s), text_(text) {}

  // Leading blanks and commas are skipped first, so an all-blank line gets the "type an
  // expression" message and not a number error. An error recorded during Sum is reported before
  // any leftover text. For example, "2 x 3" reads 2, Skip stops at the 'x' with at_ 2, and the
  // message names character 3.
  TCalcResult Read() {
    Skip();
    if (at_ >= s_.size()) return Fail(text_("请输入算式", "Type an expression"));
    const double v = Sum();
    if (!error_.isEmpty()) return {std::nullopt, error_};
    if (at_ < s_.size())
      return Fail(text_("第 %1 个字符“%2”无法识别", "Unexpected \"%2\" at character %1")
                      .arg(at_ + 1)
                      .arg(s_.at(at_)));
    // Overflow in a product of long digit strings gives infinity. This check turns it into a
    // message instead of a value.
    if (!std::isfinite(v)) return Fail(text_("结果超出范围", "The result is out of range"));
    return {v, QString()};
  }

private:
  // Fail builds a finished no-value result. Error keeps only the first problem, so a follow-on
  // failure deeper in the parse cannot hide the real cause.
  TCalcResult Fail(const QString& why) { return {std::nullopt, why}; }
  void Error(const QString& why) {
    if (error_.isEmpty()) error_ = why;
  }
  // Commas count as blanks here, so thousands separators between tokens vanish too.
  void Skip() {
    while (at_ < s_.size() && (s_.at(at_).isSpace() || s_.at(at_) == QLatin1Char(',')))
      ++at_;
  }
  // Take skips blanks before and after the character it takes. Callers therefore always stand on
  // the next real character.
  bool Take(QChar c) {
    Skip();
    if (at_ < s_.size() && s_.at(at_) == c) {
      ++at_;
      Skip();
      return true;
    }
    return false;
  }
  // The loop folds left to right, so "8-2-1" is (8-2)-1 = 3. Each operand is a whole Product, so *
  // and / bind tighter than + and -.
  double Sum() {
    double v = Product();
    for (;;) {
      if (Take(QLatin1Char('+')))
        v += Product();
      else if (Take(QLatin1Char('-')))
        v -= Product();
      else
        return v;
    }
  }
  double Product() {
    double v = Factor();
    for (;;) {
      if (Take(QLatin1Char('*'))) {
        v *= Factor();
      } else if (Take(QLatin1Char('/'))) {
        const double d = Factor();
        // A zero divisor records the error and yields 0 instead of infinity. The parse runs on to
        // the end, and Read then reports the division error.
        if (d == 0 && error_.isEmpty()) Error(text_("除数不能为零", "Division by zero"));
        v = d == 0 ? 0 : v / d;
      } else {
        return v;
      }
    }
  }
  double Factor() {
    // Once an error is recorded, Factor returns 0 without consuming anything, so parsing stops
    // where it is. Read reports error_ before it looks at the unread text.
    if (!error_.isEmpty()) return 0;
    // Signs recurse, so "--3" is 3 and "-(2+1)" is -3.
    if (Take(QLatin1Char('-'))) return -Factor();
    if (Take(QLatin1Char('+'))) return Factor();
    if (Take(QLatin1Char('('))) {
      const double v = Sum();
      // A missing ")" is recorded, but the inner value is still returned so the callers can unwind
      // normally.
      if (!Take(QLatin1Char(')'))) Error(text_("缺少右括号“)”", "A closing \")\" is missing"));
      return v;
    }
    return Number();
  }
  double Number() {
    const qsizetype start = at_;
    QString digits;
    while (at_ < s_.size() && (s_.at(at_).isDigit() || s_.at(at_) == QLatin1Char('.') ||
                               s_.at(at_) == QLatin1Char(','))) {
      if (s_.at(at_) != QLatin1Char(',')) digits += s_.at(at_);
      ++at_;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    if (!ok) {
      // at_ rewinds to where the number began, so the message points at its first character. At
      // the end of input the message says the expression is incomplete instead.
      at_ = start;
      Error(at_ < s_.size() ? text_("第 %1 个字符“%2”处应为数字",
                                    "A number is expected at character %1 (\"%2\")")
                                  .arg(at_ + 1)
                                  .arg(s_.at(at_))
                            : text_("算式不完整", "The expression is incomplete"));
      return 0;
    }
    Skip();
    return v;
  }

  QString s_;
  const TPickWinText& text_;
  qsizetype at_ = 0;
  QString error_;
};

}  // namespace

TCalcResult EvaluateExpression(const QString& expression, const TPickWinText& text) {
  return TExpressionReader(expression, text).Read();
}

QString FormatCalcValue(double value) {
  // Round away the binary noise of decimal sums (0.1 + 0.2) before writing.
  const double rounded = std::round(value * 1e10) / 1e10;
  // 0.1+0.2 rounds to 0.3, and 'f' with 10 decimals writes "0.3000000000". A rounded -0 is written
  // as 0, so "-0" never appears.
  QString s = QString::number(rounded == 0 ? 0.0 : rounded, 'f', 10);
  // Trailing zeros are cut, then a bare point: 5 gives "5.0000000000", then "5.", then "5".
  while (s.endsWith(QLatin1Char('0')))
    s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

// The text is set after textChanged is connected, so a non-empty start value is evaluated through
// the signal.
TCalculator::TCalculator(const TPickWinText& text, const QString& start, QWidget* parent)
    : QDialog(parent), text_(text) {
  UsePickWinFont(this);
  setWindowTitle(text_("计算器", "Calculator"));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(text_("算式(&E)：", "&Expression:"), this);
  expression_ = new QLineEdit(this);
  prompt->setBuddy(expression_);
  result_ = new QLabel(this);
  QFont big = result_->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  result_->setFont(big);
  result_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  error_ = new QLabel(this);
  error_->setStyleSheet(QStringLiteral("color: #b00020;"));
  auto* keys = KeysHint(
      text_("可用 + - * / ( )　Enter 确定　Esc 取消", "Use + - * / ( )   Enter OK   Esc cancel"), this);
  layout->addWidget(prompt);
  layout->addWidget(expression_);
  layout->addWidget(result_);
  layout->addWidget(error_);
  layout->addWidget(keys);
  // The filter on the line edit catches Enter and focus-in before the line edit handles them.
  expression_->installEventFilter(this);
  connect(expression_, &QLineEdit::textChanged, this, &TCalculator::Evaluate);
  expression_->setText(start.trimmed());
  // This explicit call covers an empty start. Setting "" on an already empty line emits no
  // textChanged, so the labels would otherwise stay unset.
  Evaluate();
  expression_->setFocus();
  resize(380, 180);
}

QString TCalculator::ResultLine() const { return result_->text(); }
QString TCalculator::ErrorLine() const { return error_->text(); }

// The error label stays empty while the line is blank, so an untouched field shows no complaint.
// The result label shows "= value" only when there is a value.
void TCalculator::Evaluate() {
  const TCalcResult r = EvaluateExpression(expression_->text(), text_);
  result_->setText(r.Value ? QStringLiteral("= ") + FormatCalcValue(*r.Value) : QString());
  error_->setText(expression_->text().trimmed().isEmpty() ? QString() : r.Error);
}

bool TCalculator::eventFilter(QObject* watched, QEvent* event) {
  // The value a field hands in is to be worked on, not typed over: focus
  // puts the cursor after it instead of selecting it.
  if (event->type() == QEvent::FocusIn && watched == expression_) {
    // The zero-delay call runs after the line edit's own focus-in handling, which can select the
    // text. Deselecting there lets the cursor end up after the value.
    QTimer::singleShot(0, expression_, [e = expression_] {
      e->deselect();
      e->end(false);
    });
  }
  if (event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(event)->key();
    // Enter evaluates the text again instead of reading the labels. A blank line therefore does
    // show its message here, and the key is eaten so the dialog stays open. On success picked_
    // holds the same formatted text the result line shows.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      const TCalcResult r = EvaluateExpression(expression_->text(), text_);
      if (!r.Value) {
        error_->setText(r.Error);
        return true;
      }
      picked_ = FormatCalcValue(*r.Value);
      SetModalResult(this, mrOk);
      accept();
      return true;
    }
  }
  // All other keys, Esc included, go to the base filter and so reach the line edit and dialog as
  // usual.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vantor
