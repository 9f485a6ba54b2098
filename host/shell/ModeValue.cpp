// Parsing of the run-mode field values typed by a person or a script.
#include "shell/ModeValue.h"

#include "platform/os/Exceptions.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace vantor {

namespace {

// Line is the file line where the pair started, used in error messages. SawEquals tells "A=" (a
// field with an empty value) from "A" (no "=" at all).
struct TPair {
  QString Field, Value;
  bool SawEquals = false;
  int Line = 1;
};

bool IsEscapable(QChar c) {
  return c == QLatin1Char(';') || c == QLatin1Char('=') || c == QLatin1Char('\\');
}

// Splits into pairs, resolving the escapes; nothing is judged yet.
QList<TPair> SplitPairs(const QString& text, bool fromFile) {
  const QChar separator = fromFile ? QLatin1Char('\n') : QLatin1Char(';');
  QList<TPair> pairs;
  TPair current;
  int line = 1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar c = text[i];
    // A backslash escapes only ";", "=" and "\". Before any other character, or at the very end,
    // it is kept as an ordinary character, so "C:\dir" stays as typed.
    const bool escaped = c == QLatin1Char('\\') && i + 1 < text.size() && IsEscapable(text[i + 1]);
    if (escaped) {
      // An escaped character is appended as text. It neither separates pairs nor ends the field
      // name, even when it is an "=" before the first real one.
      c = text[++i];
    } else if (c == separator) {
      pairs.append(current);
      if (fromFile) ++line;
      current = TPair{};
      current.Line = line;
      continue;
    } else if (fromFile && c == QLatin1Char('\r')) {
      continue;
    } else if (c == QLatin1Char('=') && !current.SawEquals) {
      current.SawEquals = true;
      continue;
    }
    (current.SawEquals ? current.Value : current.Field).append(c);
  }
  // The last pair is appended even when it is empty. Text that ends in a separator therefore gives
  // an empty pair, which the parser skips.
  pairs.append(current);
  return pairs;
}

}  // namespace

TVarMatrix ParseModeValuePairs(const QString& text, bool fromFile, const QString& source) {
  static const QRegularExpression fieldName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  QStringList fields, values;
  QSet<QString> seen;
  for (const TPair& pair : SplitPairs(text, fromFile)) {
    // Field names are trimmed but values are kept exactly, so "A = 1 " gives the field A and the
    // value " 1 ".
    const QString field = pair.Field.trimmed();
    auto bad = [&](const QString& why) {
      const QString where = fromFile ? QStringLiteral("%1 line %2").arg(source).arg(pair.Line)
                                     : QStringLiteral("--mode-value");
      throw Exception(QStringLiteral("%1: %2").arg(where, why));
    };
    if (!pair.SawEquals) {
      if (field.isEmpty()) continue;  // blank, or a trailing ";"
      if (fromFile && field.startsWith(QLatin1Char('#'))) continue;
      bad(QStringLiteral("\"%1\" has no \"=\" between field and value").arg(field));
    }
    // In a file, a line starting with "#" is a comment whether or not it holds "=".
    if (fromFile && field.startsWith(QLatin1Char('#'))) continue;
    if (field.isEmpty()) bad(QStringLiteral("a value \"%1\" without a field name").arg(pair.Value));
    if (!fieldName.match(field).hasMatch())
      bad(QStringLiteral("\"%1\" is not a field name (letters, digits and _)").arg(field));
    // Names are compared in upper case, so tj003 and TJ003 clash as duplicates.
    if (seen.contains(field.toUpper())) bad(QStringLiteral("field %1 is named twice").arg(field));
    seen.insert(field.toUpper());
    fields << field;
    values << pair.Value;
  }
  // Reached for empty text, or for text holding only blanks and comments.
  if (fields.isEmpty())
    throw Exception(QStringLiteral("%1: no FIELD=VALUE given")
                        .arg(fromFile ? source : QStringLiteral("--mode-value")));
  // Rows run 0..1 and columns 0..n-1. For "TJ003=A001;TJ010=3" this gives m(0,0)=TJ003,
  // m(1,0)=A001, m(0,1)=TJ010 and m(1,1)=3.
  TVarMatrix m(0, 1, 0, int(fields.size()) - 1);
  for (int j = 0; j < fields.size(); ++j) {
    m.Set(0, j, fields[j]);
    m.Set(1, j, values[j]);
  }
  return m;
}

}  // namespace vantor
