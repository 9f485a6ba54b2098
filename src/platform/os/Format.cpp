// Format's parser walks the text once; a specifier it cannot fill is copied
// through untouched, so a broken message still reaches the user readable.
#include "platform/os/Format.h"

#include "platform/variant/Variants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vantor {

namespace {

struct TSpec {
  std::optional<int> Index;
  bool LeftAlign = false;
  std::optional<int> Width;
  std::optional<int> Precision;
  QChar Type;  // lower case
};

// Integer values only: whole floating-point numbers count (the server sends
// counts as either), text and Booleans do not.
std::optional<qint64> IntegerOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
      return v.toLongLong();
    case QMetaType::ULongLong:
      if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
      return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18) return std::nullopt;
      return qint64(d);
    }
    default:
      return std::nullopt;
  }
}

std::optional<double> NumberOf(const QVariant& v) {
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return v.toDouble();
  if (const auto n = IntegerOf(v)) return double(*n);
  if (v.typeId() == QMetaType::ULongLong) return v.toDouble();
  return std::nullopt;
}

QString LeastDigits(QString digits, std::optional<int> precision) {
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative) digits.remove(0, 1);
  if (precision && digits.size() < *precision)
    digits.prepend(QString(*precision - digits.size(), QLatin1Char('0')));
  return negative ? QLatin1Char('-') + digits : digits;
}

// Groups the whole part of a fixed-point text in thousands.
QString Grouped(const QString& fixed) {
  const bool negative = fixed.startsWith(QLatin1Char('-'));
  const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
  const qsizetype start = negative ? 1 : 0;
  const qsizetype end = dot < 0 ? fixed.size() : dot;
  QString out = fixed.left(start);
  for (qsizetype i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) out += QLatin1Char(',');
    out += fixed[i];
  }
  return out + fixed.mid(end);
}

// Scientific form with the exponent as the component library writes it:
// sign and at least three digits (1.5E+003).
QString Scientific(double v, int digits) {
  QString text = QString::number(v, 'e', qMax(0, digits - 1));
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e < 0) return text.toUpper();  // inf, nan
  const QString mantissa = text.left(e);
  const QChar sign = text[e + 1];
  QString exponent = text.mid(e + 2);
  while (exponent.size() < 3)
    exponent.prepend(QLatin1Char('0'));
  return mantissa + QLatin1Char('E') + sign + exponent;
}

// The shortest general form: no trailing zeros, exponent without "+" or
// leading zeros (1E20, 1E-5).
QString General(double v, int digits) {
  QString text = QString::number(v, 'g', qBound(1, digits, 18)).toUpper();
  const qsizetype e = text.indexOf(QLatin1Char('E'));
  if (e < 0) return text;
  QString exponent = text.mid(e + 1);
  const bool negative = exponent.startsWith(QLatin1Char('-'));
  exponent.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
    exponent.remove(0, 1);
  return text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

// The text for one value; nothing when the value does not fit the type.
std::optional<QString> Render(const TSpec& s, const QVariant& v) {
  const char type = char(s.Type.unicode());
  switch (type) {
    case 'd':
    case 'u': {
      auto n = IntegerOf(v);
      if (!n) return std::nullopt;
      if (type == 'u' && *n < 0) n = qint64(quint32(*n));
      return LeastDigits(QString::number(*n), s.Precision);
    }
    case 'x': {
      const auto n = IntegerOf(v);
      if (!n) return std::nullopt;
      // Negative values show their two's complement, 32 bits while they fit.
      const quint64 bits = *n < 0 && *n >= std::numeric_limits<qint32>::min() ? quint32(*n) : quint64(*n);
      return LeastDigits(QString::number(bits, 16).toUpper(), s.Precision);
    }
    case 'f':
    case 'n': {
      const auto d = NumberOf(v);
      if (!d) return std::nullopt;
      const QString fixed = QString::number(*d, 'f', qBound(0, s.Precision.value_or(2), 18));
      return type == 'n' ? Grouped(fixed) : fixed;
    }
    case 'e': {
      const auto d = NumberOf(v);
      if (!d) return std::nullopt;
      return Scientific(*d, qBound(1, s.Precision.value_or(15), 18));
    }
    case 'g': {
      const auto d = NumberOf(v);
      if (!d) return std::nullopt;
      return General(*d, s.Precision.value_or(15));
    }
    case 's': {
      if (VarIsArray(v)) return std::nullopt;
      const QString text = VarToStr(v);
      return s.Precision ? text.left(qMax(0, *s.Precision)) : text;
    }
    default:
      return std::nullopt;
  }
}

// Reads a number or "*" (taken from the values); false for "*" when no
// value is left or it is no integer.
bool ReadCount(const QString& f, qsizetype& i, const QVariantList& args, int& next,
               std::optional<int>& out) {
  if (i < f.size() && f[i] == QLatin1Char('*')) {
    ++i;
    if (next >= args.size()) return false;
    const auto n = IntegerOf(args[next++]);
    if (!n) return false;
    out = int(std::clamp<qint64>(*n, -1000000, 1000000));
    return true;
  }
  if (i < f.size() && f[i].isDigit()) {
    qint64 n = 0;
    while (i < f.size() && f[i].isDigit() && f[i].unicode() < 128)
      n = qMin<qint64>(n * 10 + f[i++].digitValue(), 1000000);
    out = int(n);
  }
  return true;
}

bool IsType(QChar c) {
  static const QString kTypes = QStringLiteral("duxfengs");
  return kTypes.contains(c.toLower());
}

}  // namespace

QString Format(const QString& f, const QVariantList& args) {
  QString out;
  out.reserve(f.size() + 16 * args.size());
  int next = 0;
  qsizetype i = 0;
  while (i < f.size()) {
    const qsizetype percent = f.indexOf(QLatin1Char('%'), i);
    if (percent < 0) {
      out += QStringView(f).mid(i);
      break;
    }
    out += QStringView(f).mid(i, percent - i);
    if (percent + 1 < f.size() && f[percent + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i = percent + 2;
      continue;
    }
    // Parse one specifier; on any fault the text from the "%" on is copied
    // as it stands and the walk goes on after the "%".
    TSpec s;
    qsizetype j = percent + 1;
    bool ok = true;
    std::optional<int> first;
    ok = ReadCount(f, j, args, next, first);
    if (ok && first && j < f.size() && f[j] == QLatin1Char(':')) {
      s.Index = first;
      first.reset();
      ++j;
    }
    if (ok && !first && j < f.size() && f[j] == QLatin1Char('-')) {
      s.LeftAlign = true;
      ++j;
    }
    if (ok && !first) ok = ReadCount(f, j, args, next, first);
    s.Width = first;
    if (ok && j < f.size() && f[j] == QLatin1Char('.')) {
      ++j;
      std::optional<int> precision;
      ok = ReadCount(f, j, args, next, precision);
      s.Precision = precision.value_or(0);
    }
    ok = ok && j < f.size() && IsType(f[j]);
    if (ok) {
      s.Type = f[j].toLower();
      if (s.Index) next = *s.Index;
      std::optional<QString> text;
      if (next >= 0 && next < args.size()) text = Render(s, args[next]);
      if (next < args.size()) ++next;
      if (text) {
        const int pad = s.Width ? *s.Width - int(text->size()) : 0;
        if (pad > 0 && !s.LeftAlign) out += QString(pad, QLatin1Char(' '));
        out += *text;
        if (pad > 0 && s.LeftAlign) out += QString(pad, QLatin1Char(' '));
        i = j + 1;
        continue;
      }
      out += QStringView(f).mid(percent, j + 1 - percent);
      i = j + 1;
      continue;
    }
    out += QLatin1Char('%');
    i = percent + 1;
  }
  return out;
}

}  // namespace vantor
