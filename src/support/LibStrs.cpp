// String, number, code-page and log routines of the toolbox (the date
// routines live in LibStrsDates.cpp).
#include "support/LibStrs.h"

#include "platform/os/CodePages.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "support/VantorINI.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace vantor {

QStringList SplitLines(const QString& text) {
  // "\r\n" is tried first, so a Windows line end counts as one break. An empty text gives one
  // empty line, and a trailing break gives a trailing empty line.
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
  return text.split(kLineBreak);
}

namespace {

// A text already at or beyond the width comes back unchanged; it is never shortened.
QString Pad(const QString& text, int width, QChar pad, bool left) {
  if (text.size() >= width)
    return text;
  const QString fill(width - text.size(), pad);
  return left ? fill + text : text + fill;
}

QChar PadCharOf(const QList<int>& widthAndCharCode) {
  // The second entry is the pad character's code; a missing, zero, negative or non-16-bit code
  // gives a space.
  const int code = widthAndCharCode.size() > 1 ? widthAndCharCode[1] : ' ';
  return code > 0 && code <= 0xFFFF ? QChar(char16_t(code)) : QLatin1Char(' ');
}

// --- exact decimal rounding ---------------------------------------------------------

using Int128 = __int128;

// Any n of 0 or less gives 1.
Int128 PowerOfTen(int n) {
  Int128 p = 1;
  while (n-- > 0)
    p *= 10;
  return p;
}

// Only zero and positive values are written; RoundDigits calls this only with a kept value above
// zero.
QString Int128Text(Int128 v) {
  if (v == 0)
    return QStringLiteral("0");
  QString digits;
  while (v > 0) {
    digits.prepend(QChar(u'0' + int(v % 10)));
    v /= 10;
  }
  return digits;
}

// The value at 15 significant digits as an integer mantissa and a power of ten.
void FifteenDigits(double value, qint64* mantissa, int* exponent) {
  // The sign is dropped here because RoundDigits puts it back. In 'e' form with 14 decimals there
  // are exactly 15 significant digits, so removing the point leaves a 15-digit integer whose power
  // of ten is the printed exponent minus 14. For example, 2.675 gives "2.67500000000000e+00", so
  // mantissa 267500000000000 and exponent -14.
  const QString e = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde±XX
  const qsizetype ePos = e.indexOf(QLatin1Char('e'));
  QString digits = e.left(ePos);
  digits.remove(QLatin1Char('.'));
  *mantissa = digits.toLongLong();
  *exponent = e.mid(ePos + 1).toInt() - 14;
}

// Rounding beyond this many decimals is left alone: the 1e-12 allowance
// would then show in the result.
constexpr int kMaxRoundedDigits = 11;

// --- code pages ---------------------------------------------------------------------------

QByteArray DefaultAnsi(const QString& text) {
  // If the system code page conversion raises, the local 8-bit encoding is used instead.
  try {
    return WideCharToMultiByte(CP_ACP, text);
  } catch (const Exception&) {
    return text.toLocal8Bit();
  }
}

QString DefaultWide(const QByteArray& bytes) {
  try {
    return MultiByteToWideChar(CP_ACP, bytes);
  } catch (const Exception&) {
    return QString::fromLocal8Bit(bytes);
  }
}

template <class Convert>
QVariant ConvertVariant(const QVariant& value, const Convert& convert) {
  // Blank values pass unchanged. Lists are converted item by item, recursing into nested lists,
  // and matrices are converted cell by cell over their own bounds; each cell is passed straight to
  // convert.
  if (VarIsBlank(value))
    return value;
  if (value.typeId() == QMetaType::QVariantList) {
    QVariantList items = value.toList();
    for (QVariant& item : items)
      item = ConvertVariant(item, convert);
    return items;
  }
  if (VarIsMatrix(value)) {
    TVarMatrix matrix = VarToMatrix(value);
    for (int i = matrix.Low(1); i <= matrix.High(1); ++i)
      for (int j = matrix.Low(2); j <= matrix.High(2); ++j)
        matrix.Set(i, j, convert(matrix(i, j)));
    return QVariant::fromValue(matrix);
  }
  return convert(value);
}

}  // namespace

// --- strings ------------------------------------------------------------------------------

QString PadLeft(const QString& text, int width, QChar pad) { return Pad(text, width, pad, true); }
QString PadRight(const QString& text, int width, QChar pad) { return Pad(text, width, pad, false); }

QString PadLeft(const QString& text, const QList<int>& widthAndCharCode) {
  // The first entry is the width; an empty list gives width 0, so the text comes back unchanged.
  return PadLeft(text, widthAndCharCode.value(0), PadCharOf(widthAndCharCode));
}

QString PadRight(const QString& text, const QList<int>& widthAndCharCode) {
  return PadRight(text, widthAndCharCode.value(0), PadCharOf(widthAndCharCode));
}

// The printf precision sets the least number of digits. ZeroPad(3, 7) gives "007", ZeroPad(3, -5)
// gives "-005", and ZeroPad(2, 1234) gives "1234".
QString ZeroPad(int width, qint64 value) {
  // At least one digit, so that 0 never comes out as an empty text.
  return QString::asprintf("%.*lld", qBound(1, width, 64), static_cast<long long>(value));
}

QString GetToken(const QString& text, const QString& separator, int index) {
  // Tokens are counted from 1. Checking the count first keeps an index past the end from returning
  // an empty section by accident; with an empty separator, only index 1 is valid, and it returns
  // the whole text.
  if (index < 1 || index > TokenCount(text, separator))
    return QString();
  if (separator.isEmpty())
    return text;
  return text.section(separator, index - 1, index - 1);
}

int TokenCount(const QString& text, const QString& separator) {
  if (text.isEmpty())
    return 0;
  // Empty tokens count: "a,,b" has 3 tokens, while an empty text has none.
  return separator.isEmpty() ? 1 : int(text.count(separator)) + 1;
}

// The head and its separator are removed from text. "a;b;c" with ";" returns "a" and leaves "b;c".
// When there is no separator, the whole text is returned and text is left empty.
QString CutToken(QString& text, const QString& separator) {
  const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
  if (at < 0) {
    QString head;
    head.swap(text);
    return head;
  }
  const QString head = text.left(at);
  text.remove(0, at + separator.size());
  return head;
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText, bool trim) {
  QString result = text;
  // If old and new are equal without regard to case, nothing is replaced, and the text is only
  // trimmed when asked.
  if (!oldText.isEmpty() && oldText.compare(newText, Qt::CaseInsensitive) != 0) {
    if (newText.contains(oldText)) {
      // Looking again would find the replacement itself for ever.
      result.replace(oldText, newText);
    } else {
      // An occurrence made by a replacement can start at most old - 1
      // characters before it; anything further left was searched already.
      qsizetype at = result.indexOf(oldText);
      // Occurrences made by a replacement are replaced too. For example, "aaa" with "aa" to "a"
      // becomes "aa" and then "a".
      while (at >= 0) {
        result.replace(at, oldText.size(), newText);
        at = result.indexOf(oldText, qMax<qsizetype>(0, at - oldText.size() + 1));
      }
    }
  }
  return trim ? result.trimmed() : result;
}

// Only this exact text counts; "localhost" or another 127.x address does not.
bool IsLoopbackAddress(const QString& text) { return text == QLatin1String("127.0.0.1"); }

QString TranslateButtonCaption(const QString& buttonName) {
  static const QHash<QString, QString> captions = {
      {QStringLiteral("Yes"), QStringLiteral("是(&Y)")},       {QStringLiteral("No"), QStringLiteral("否(&N)")},
      {QStringLiteral("OK"), QStringLiteral("确定")},          {QStringLiteral("Cancel"), QStringLiteral("取消")},
      {QStringLiteral("Abort"), QStringLiteral("中断(&A)")},   {QStringLiteral("Retry"), QStringLiteral("重试(&R)")},
      {QStringLiteral("Ignore"), QStringLiteral("忽略(&I)")},  {QStringLiteral("All"), QStringLiteral("全部(&A)")},
      {QStringLiteral("NoToAll"), QStringLiteral("全否(&o)")}, {QStringLiteral("YesToAll"), QStringLiteral("全是(&A)")},
      {QStringLiteral("Help"), QStringLiteral("帮助(&H)")},
  };
  // A button name without a caption in the table comes back as it was given.
  return captions.value(buttonName, buttonName);
}

// --- variants and numbers -----------------------------------------------------------------

QVariant VarIIf(bool condition, const QVariant& ifTrue, const QVariant& ifFalse) {
  // Both values are worked out by the caller before the choice is made.
  return condition ? ifTrue : ifFalse;
}

double RoundDigits(int digits, double value) {
  // Infinity and NaN are returned as they are, and a zero of either sign becomes +0.0.
  if (!std::isfinite(value) || value == 0)
    return value == 0 ? 0.0 : value;
  digits = qMax(0, digits);
  qint64 mantissa = 0;
  int exponent = 0;
  FifteenDigits(value, &mantissa, &exponent);
  const double sign = value < 0 ? -1.0 : 1.0;
  const double fifteen = QString::number(value, 'g', 15).toDouble();
  // Beyond 11 decimals, or when the 15th significant digit already sits at or above the wanted
  // decimal place, only the rounding to 15 significant digits is done.
  if (digits > kMaxRoundedDigits || exponent >= -digits)
    return fifteen;  // nothing beyond the wanted decimals
  // After the early return above, digits is at most 11 here and the exponent is below zero. So
  // scaled stays below 10^26, well within 128 bits.
  if (exponent + 14 < -12)
    return 0.0;  // below 1e-12: rounds to zero at any kept precision
  // In units of 10^unit, add the 1e-12 allowance, then round half up.
  const int unit = qMin(exponent, -12);
  // Rounding works on the magnitude with the sign put back at the end, so halves go away from
  // zero. For 2.675 with 2 digits: unit is -14, scaled is 267500000000100, step is 10^12, kept is
  // 267. The remainder times two reaches step, so kept becomes 268, which is written as "2.68".
  const Int128 scaled = Int128(mantissa) * PowerOfTen(exponent - unit) + PowerOfTen(-12 - unit);
  const Int128 step = PowerOfTen(-digits - unit);
  Int128 kept = scaled / step;
  if ((scaled % step) * 2 >= step)
    ++kept;
  if (kept == 0)
    return 0.0;
  QString text = Int128Text(kept);
  if (digits > 0) {
    // The kept integer is padded to at least one digit before the point: kept 5 with 2 digits
    // becomes "005" and then "0.05".
    text = PadLeft(text, digits + 1, QLatin1Char('0'));
    text.insert(text.size() - digits, QLatin1Char('.'));
  }
  return sign * text.toDouble();
}

int CompareFloat(double a, double b) {
  // Both values are rounded to 15 significant digits before they are compared. For example,
  // 0.1+0.2 becomes 0.3, so it compares equal to 0.3.
  const double x = QString::number(a, 'g', 15).toDouble();
  const double y = QString::number(b, 'g', 15).toDouble();
  // The allowance is absolute, so values under 1e-10 in size always compare equal.
  if (std::fabs(x - y) < 1e-10)
    return 0;
  return x < y ? -1 : 1;
}

// --- Unicode and code-page bytes ------------------------------------------------------------

QByteArray WideToAnsiCP(const QString& text, int codePage) {
  // A code page that cannot convert the text falls back to the system code page, and from there to
  // the local 8-bit encoding.
  try {
    return WideCharToMultiByte(codePage, text);
  } catch (const Exception&) {
    return DefaultAnsi(text);
  }
}

QString AnsiToWideCP(const QByteArray& bytes, int codePage) {
  try {
    return MultiByteToWideChar(codePage, bytes);
  } catch (const Exception&) {
    return DefaultWide(bytes);
  }
}

QVariant VarWideToAnsi(const QVariant& value, int codePage) {
  try {
    // Only text values are converted; numbers, dates and other values are passed through
    // unchanged. If an exception is raised, it is logged and the original value is returned.
    return ConvertVariant(value, [codePage](const QVariant& v) {
      return v.typeId() == QMetaType::QString ? QVariant(WideToAnsiCP(v.toString(), codePage)) : v;
    });
  } catch (const std::exception& e) {
    WriteAlertLog(QStringLiteral("libstrs"), QStringLiteral("LINE[2735] ") + QString::fromUtf8(e.what()),
                  QStringLiteral("D"));
    return value;
  }
}

QVariant VarAnsiToWide(const QVariant& value, int codePage) {
  try {
    // Only byte arrays are decoded; every other value is passed through unchanged.
    return ConvertVariant(value, [codePage](const QVariant& v) {
      return v.typeId() == QMetaType::QByteArray ? QVariant(AnsiToWideCP(v.toByteArray(), codePage)) : v;
    });
  } catch (const std::exception& e) {
    WriteAlertLog(QStringLiteral("libstrs"), QStringLiteral("LINE[115] ") + QString::fromUtf8(e.what()),
                  QStringLiteral("D"));
    return value;
  }
}

}  // namespace vantor
