// Tokenizing and rewriting SQL text.
#include "appserver/SqlText.h"

#include <QRegularExpression>

#include "platform/os/Exceptions.h"

namespace vantor {

// Matches only Word tokens, ignoring case, so the same letters inside a string, comment or quoted
// name never count as the keyword.
bool TSqlToken::Is(const char* word) const {
  return Kind == Word && Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool TSqlToken::IsSymbol(const char* s) const { return Kind == Symbol && Text == QLatin1String(s); }

namespace {

bool IsWordChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Reads a run closed by `close`, doubled closers standing for themselves.
int QuotedEnd(const QString& s, int start, QChar close, const char* what) {
  // Returns one past the closer. For the text 'it''s' starting at 0, the doubled quote at 3 and 4
  // is skipped and the answer is 6. An unclosed run throws, quoting up to 40 characters from its
  // start.
  for (int i = start + 1; i < s.size(); ++i) {
    if (s[i] != close) continue;
    if (i + 1 < s.size() && s[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  throw EDatabaseError(
      QStringLiteral("SQL text ends inside %1: %2").arg(QLatin1String(what), s.mid(start, 40)));
}

int SymbolLength(const QString& s, int i) {
  // Two-character operators are tried first so that "<=" stays one Symbol; every other symbol, ";"
  // and "(" included, is one character long.
  static const char* two[] = {"<=", ">=", "<>", "!=", "||", "==", "<<", ">>"};
  for (const char* t : two)
    if (s.mid(i, 2) == QLatin1String(t)) return 2;
  return 1;
}

int NextToken(const QString& s, int i, TSqlToken::TKind& kind) {
  const QChar c = s[i];
  if (c.isSpace()) {
    int j = i;
    while (j < s.size() && s[j].isSpace())
      ++j;
    kind = TSqlToken::Space;
    return j;
  }
  if (c == QLatin1Char('-') && s.mid(i, 2) == QLatin1String("--")) {
    const int nl = s.indexOf(QLatin1Char('\n'), i);
    kind = TSqlToken::Comment;
    // The comment stops before the newline, which then becomes a Space token; with no newline it
    // runs to the end of the text.
    return nl < 0 ? int(s.size()) : nl;
  }
  if (c == QLatin1Char('/') && s.mid(i, 2) == QLatin1String("/*")) {
    const int end = s.indexOf(QLatin1String("*/"), i + 2);
    if (end < 0) throw EDatabaseError(QStringLiteral("SQL text ends inside a comment"));
    kind = TSqlToken::Comment;
    return end + 2;
  }
  if (c == QLatin1Char('\'')) {
    kind = TSqlToken::String;
    return QuotedEnd(s, i, c, "a string");
  }
  if (c == QLatin1Char('"')) {
    kind = TSqlToken::QuotedName;
    return QuotedEnd(s, i, c, "a quoted name");
  }
  if (c == QLatin1Char('[')) {
    kind = TSqlToken::QuotedName;
    return QuotedEnd(s, i, QLatin1Char(']'), "a bracketed name");
  }
  // "?12" is a single Param token, while a bare "?" has length 1, which is how PlanPlaceholders
  // tells the two apart.
  if (c == QLatin1Char('?')) {
    int j = i + 1;
    while (j < s.size() && s[j].isDigit())
      ++j;
    kind = TSqlToken::Param;
    return j;
  }
  // A dot starts a number only when a digit follows, so in "t.a" it stays a Symbol. \G pins the
  // match to i.
  if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < s.size() && s[i + 1].isDigit())) {
    static const QRegularExpression number(
        QStringLiteral("\\G(\\d*\\.?\\d+|\\d+\\.)([eE][-+]?\\d+)?"));
    const auto m = number.match(s, i);
    kind = TSqlToken::Number;
    return i + int(m.capturedLength());
  }
  // Digits are handled above, so a Word never starts with one.
  if (IsWordChar(c)) {
    int j = i;
    while (j < s.size() && IsWordChar(s[j]))
      ++j;
    kind = TSqlToken::Word;
    return j;
  }
  kind = TSqlToken::Symbol;
  return i + SymbolLength(s, i);
}

}  // namespace

QVector<TSqlToken> TokenizeSql(const QString& sql) {
  QVector<TSqlToken> tokens;
  int i = 0;
  // Each step advances and the tokens cover every character, so JoinTokens gives back the original
  // text.
  while (i < sql.size()) {
    TSqlToken::TKind kind;
    const int end = NextToken(sql, i, kind);
    tokens.append({kind, sql.mid(i, end - i)});
    i = end;
  }
  return tokens;
}

QString JoinTokens(const QVector<TSqlToken>& tokens) {
  QString s;
  for (const TSqlToken& t : tokens)
    s += t.Text;
  return s;
}

QStringList SplitStatements(const QString& script) {
  QStringList out;
  QString current;
  for (const TSqlToken& t : TokenizeSql(script)) {
    // A ";" inside a string or quoted name belongs to that token, so only real separators split
    // the script; empty statements are dropped.
    if (t.Kind == TSqlToken::Comment) continue;
    if (t.IsSymbol(";")) {
      if (!current.trimmed().isEmpty()) out.append(current.trimmed());
      current.clear();
      continue;
    }
    current += t.Text;
  }
  if (!current.trimmed().isEmpty()) out.append(current.trimmed());
  return out;
}

int PlaceholderCount(const QString& sql) { return PlanPlaceholders(sql).Count; }

TPlaceholderPlan PlanPlaceholders(const QString& sql) {
  QVector<TSqlToken> tokens = TokenizeSql(sql);
  TPlaceholderPlan plan;
  int next = 0, highest = 0;
  for (TSqlToken& t : tokens) {
    if (t.Kind != TSqlToken::Param) continue;
    // A bare "?" numbers itself among the bare ones only. For "a=? AND b=?3 AND c=?", Order is
    // 0,2,1 and Count is 3. Every token is then rewritten to "?", so Positional binds in textual
    // order.
    const bool bare = t.Text.size() == 1;
    const int number = bare ? ++next : t.Text.mid(1).toInt();
    if (!bare) highest = qMax(highest, number);
    plan.Order.append(number - 1);
    plan.Names.append(t.Text);
    t.Text = QStringLiteral("?");
  }
  plan.Count = qMax(highest, next);
  plan.Positional = JoinTokens(tokens);
  return plan;
}

QVariantList BindPlaceholders(const TPlaceholderPlan& plan, const QVariantList& params) {
  QVariantList bound;
  bound.reserve(plan.Order.size());
  for (qsizetype i = 0; i < plan.Order.size(); ++i) {
    const int index = plan.Order[i];
    // Also catches "?0", whose index is -1.
    if (index < 0 || index >= params.size())
      throw EDatabaseError(QStringLiteral("The placeholder %1 has no value (%2 given)")
                               .arg(plan.Names[i])
                               .arg(params.size()));
    bound.append(params[index]);
  }
  return bound;
}

QString ExpandPlaceholders(const QString& sql, const QVariantList& params, QVariantList& bound) {
  TPlaceholderPlan plan = PlanPlaceholders(sql);
  bound = BindPlaceholders(plan, params);
  return plan.Positional;
}

bool IsPlainIdentifier(const QString& name) {
  // ASCII letters, digits and underscore only, not starting with a digit; an empty name fails.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return plain.match(name).hasMatch();
}

}  // namespace vantor
