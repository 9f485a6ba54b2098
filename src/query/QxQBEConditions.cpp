#include "query/QxQBEConditions.h"

#include <QLocale>

#include <cmath>

namespace vantor {

TQBEFieldClass FieldClass(int dataType) {
  switch (dataType) {
    case 1: case 23: case 24:
      return fcString;
    case 2: case 3: case 4: case 6: case 7: case 8: case 12: case 13: case 25:
      return fcNumeric;
    default:
      return fcUnsupported;
  }
}

bool IsBareNumericType(int dataType) {
  return dataType == 2 || dataType == 3 || dataType == 4 || dataType == 6 || dataType == 12;
}

QString DefaultOperatorLines() {
  return QStringLiteral(
      "等于\t=\r\n大于或等于\t>=\r\n小于或等于\t<=\r\n大于\t>\r\n小于\t<\r\n不等于\t<>\r\n"
      "起始于\tLLIKE\r\n终止于\tRLIKE\r\n包含\tILIKE\r\n存在于\tIN");
}

QList<TQBEOperator> ParseOperatorLines(const QString& text) {
  QList<TQBEOperator> result;
  QString normal = text;
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  for (const QString& line : normal.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const int tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    result.append({line.left(tab), line.mid(tab + 1).trimmed()});
  }
  return result;
}

QString OperatorCode(const QList<TQBEOperator>& operators, const QString& cell) {
  const QString text = cell.trimmed();
  for (const TQBEOperator& op : operators)
    if (op.Caption == text) return op.Code;
  return text;
}

bool IsKnownOperatorCode(const QString& code) {
  static const QStringList known = {QStringLiteral("="),     QStringLiteral(">="),
                                    QStringLiteral("<="),    QStringLiteral(">"),
                                    QStringLiteral("<"),     QStringLiteral("<>"),
                                    QStringLiteral("LLIKE"), QStringLiteral("RLIKE"),
                                    QStringLiteral("ILIKE"), QStringLiteral("IN")};
  return known.contains(code.trimmed().toUpper());
}

namespace {

bool IsWordBound(const QString& text, int at) {
  if (at < 0 || at >= text.size()) return true;
  static const QString bounds = QStringLiteral("\n\r ,:;");
  return bounds.contains(text[at]);
}

}  // namespace

int WholeWordIndex(const QString& word, const QString& text, int from) {
  if (word.isEmpty()) return -1;
  for (int at = text.indexOf(word, from, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
    if (IsWordBound(text, at - 1) && IsWordBound(text, at + int(word.size()))) return at;
  return -1;
}

bool IsWholeWordIn(const QString& word, const QString& text) {
  return WholeWordIndex(word.trimmed(), text) >= 0;
}

QString ExpressionOfField(const QString& fieldName, const QString& fieldExpressions) {
  const int at = WholeWordIndex(fieldName, fieldExpressions);
  if (at < 0) return QString();
  const QString before = fieldExpressions.left(at);
  return before.mid(before.lastIndexOf(QLatin1Char(',')) + 1).trimmed();
}

bool IsStampField(const QString& fieldName) {
  return fieldName.compare(QLatin1String("CREATE_DATE"), Qt::CaseInsensitive) == 0 ||
         fieldName.compare(QLatin1String("MODI_DATE"), Qt::CaseInsensitive) == 0;
}

QString QuoteSql(const QString& text) {
  QString doubled = text;
  doubled.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString ShortestNumber(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(v)) return QString();
  return QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest);
}

QString DisplayDateToStored(const QString& text, int formatKind, const QString& separator) {
  const QString t = text.trimmed();
  if (t.isEmpty() || separator.isEmpty()) return QString();
  const QStringList parts = t.split(separator);
  if (parts.size() != 3) return QString();
  int n[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return QString();
  }
  int y, m, d;
  switch (formatKind) {
    case 1: y = n[0]; m = n[1]; d = n[2]; break;
    case 2: y = n[2]; m = n[0]; d = n[1]; break;
    case 3: y = n[2]; m = n[1]; d = n[0]; break;
    case 4: case 5: y = n[0] + 1911; m = n[1]; d = n[2]; break;
    default: return QString();
  }
  return QStringLiteral("%1%2%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// --- general page ---------------------------------------------------------------------------

QString NormalConnector(const QString& connector) {
  return connector.trimmed().compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0
             ? QStringLiteral("OR")
             : QStringLiteral("AND");
}

namespace {

QString Pattern(const QString& code, const QString& value) {
  if (code == QLatin1String("LLIKE")) return value + QLatin1Char('%');
  if (code == QLatin1String("RLIKE")) return QLatin1Char('%') + value;
  return QLatin1Char('%') + value + QLatin1Char('%');
}

bool IsPattern(const QString& code) {
  return code == QLatin1String("LLIKE") || code == QLatin1String("RLIKE") ||
         code == QLatin1String("ILIKE");
}

// "(a,b,...)" of an IN row; refusal set when a numeric item is no number.
QString InList(const QString& value, const TRecordInfo& info, bool numeric, TQBECondition& out) {
  QStringList items;
  for (const QString& raw : value.split(QLatin1Char(','))) {
    const QString item = raw.trimmed();
    if (item.isEmpty()) continue;
    if (!numeric) {
      items << QuoteSql(info.StoredOf(item));
      continue;
    }
    const QString number = ShortestNumber(item);
    if (number.isEmpty()) {
      out.Refusal = qrNotANumber;
      out.Offending = item;
      return QString();
    }
    items << number;
  }
  return items.join(QLatin1Char(','));
}

QString ConvertDates(const QString& value, const TRecordInfo& info, const TQBERenderContext& c) {
  if (!info.EditMask.isEmpty() && info.EditMask == c.DateMask)
    return DisplayDateToStored(value, c.DateKind, c.DateSeparator);
  if (!info.EditMask.isEmpty() && info.EditMask == c.YMMask)
    return c.YMToStored ? c.YMToStored(value) : value;
  return value;
}

}  // namespace

TQBECondition RenderGridRow(const TQBEGridRow& row, const TQBERenderContext& c) {
  TQBECondition out;
  out.Connector = NormalConnector(row.Connector);
  const QString caption = row.Field.trimmed();
  const QString code = OperatorCode(c.Operators, row.Operator).toUpper();
  QString value = row.Value;
  if (caption.isEmpty() || code.isEmpty() || value.trimmed().isEmpty()) return out;
  const TRecordInfo* info = c.Infos ? c.Infos->FindByCaption(caption) : nullptr;
  if (!info) return out;
  if (!IsKnownOperatorCode(code)) {
    out.Refusal = qrUnknownOperator;
    out.Offending = row.Operator.trimmed();
    return out;
  }
  if (info->DateStamp && c.SqlType) return out;
  const bool in = code == QLatin1String("IN");
  if (!in) value = ConvertDates(info->StoredOf(value), *info, c);
  if (value.trimmed().isEmpty()) return out;
  const QString expr =
      info->DateStamp ? QStringLiteral("SUBSTRING(%1,1,8)").arg(info->SqlExpr) : info->SqlExpr;
  const bool numeric = FieldClass(info->DataType) == fcNumeric;
  if (in) {
    const QString list = InList(value, *info, numeric, out);
    if (out.Refusal != qrNone || list.isEmpty()) return out;
    out.Text = expr + QStringLiteral(" IN (") + list + QLatin1Char(')');
    return out;
  }
  if (numeric) {
    // A number is written in its own form, so nothing else typed survives;
    // what is no number is refused rather than dropped, which would quietly
    // widen the query the user asked for.
    const QString number = ShortestNumber(value);
    if (number.isEmpty()) {
      out.Refusal = qrNotANumber;
      out.Offending = value.trimmed();
      return out;
    }
    value = number;
  }
  QString op = code;
  if (IsPattern(code)) {
    op = QStringLiteral("like");
    value = QuoteSql(Pattern(code, value));
  } else if (!numeric) {
    value = QuoteSql(value);
  }
  out.Text = (expr + QLatin1Char(' ') + op + QLatin1Char(' ') + value).trimmed();
  return out;
}

QString BuildWhere(const QList<TQBECondition>& rows) {
  QList<const TQBECondition*> rendered;
  for (const TQBECondition& r : rows)
    if (!r.Text.isEmpty()) rendered << &r;
  QString where;
  for (qsizetype i = 0; i < rendered.size(); ++i) {
    const bool isAnd = NormalConnector(rendered[i]->Connector) == QLatin1String("AND");
    // The blank before ")" after an AND row and the two blanks before a
    // joining OR are how these texts have always read.
    where += QStringLiteral(" (") + rendered[i]->Text + (isAnd ? QStringLiteral(" ) ") : QStringLiteral(") "));
    if (i + 1 < rendered.size()) where += isAnd ? QStringLiteral("AND") : QStringLiteral(" OR");
  }
  return where;
}

// --- advanced page --------------------------------------------------------------------------

QString BuildAdvancedCondition(const TQBEAdvancedInput& in, bool* refused) {
  if (refused) *refused = false;
  static const char* const ops[] = {"=", ">=", "<=", ">", "<", "<>", "like", "like", "like"};
  if (in.OperatorIndex < 0 || in.OperatorIndex > 8) return QString();
  const QString op = QLatin1String(ops[in.OperatorIndex]);
  const bool pattern = in.OperatorIndex >= 6;
  QString value = in.Value;
  if (in.OperatorIndex == 6) value = value + QLatin1Char('%');
  if (in.OperatorIndex == 7) value = QLatin1Char('%') + value;
  if (in.OperatorIndex == 8) value = QLatin1Char('%') + value + QLatin1Char('%');
  const bool bare = IsBareNumericType(in.DataType) && !pattern;
  if (bare) {
    value = ShortestNumber(value);
    if (value.isEmpty()) {
      if (refused) *refused = true;
      return QString();
    }
  } else {
    value = QuoteSql(value);
  }
  if (IsWholeWordIn(in.Expression, in.FieldExpressions) && !in.Expression.trimmed().isEmpty())
    return QStringLiteral("(%1 %2 %3)").arg(in.Expression.trimmed(), op, value);
  const QString q = in.TableName.trimmed().isEmpty() ? QString() : in.TableName.trimmed() + QLatin1Char('.');
  if (IsStampField(in.FieldName)) {
    if (in.SqlType) return QString();
    return QStringLiteral("(SUBSTRING(%1%2 ,1,8 ) %3 %4)").arg(q, in.FieldName, op, value);
  }
  return QStringLiteral("(%1%2 %3 %4)").arg(q, in.FieldName, op, value);
}

QString AdvancedLine(bool memoHasLines, const QString& logic, const QString& condition) {
  if (!memoHasLines) return condition;
  return QStringLiteral("  ") + NormalConnector(logic) + QLatin1Char(' ') + condition;
}

QString BuildOrderBy(const QList<TQBESortItem>& items, const QString& tableName,
                     const QString& fieldExpressions) {
  QString text;
  for (const TQBESortItem& item : items) {
    const int tab = item.Text.indexOf(QLatin1Char('\t'));
    QString name = (tab >= 0 ? item.Text.mid(tab + 1) : item.Text).trimmed();
    if (name.isEmpty()) continue;
    if (!IsWholeWordIn(name, fieldExpressions) && !tableName.trimmed().isEmpty())
      name = tableName.trimmed() + QLatin1Char('.') + name;
    text += name + (item.Descending ? QStringLiteral(" desc,") : QStringLiteral(" asc,"));
  }
  text.chop(text.endsWith(QLatin1Char(',')) ? 1 : 0);
  return text;
}

}  // namespace vantor
