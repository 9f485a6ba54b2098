// The texts the query form hands to its entry form: the WHERE condition
// built from the condition grid or from the advanced page's inputs, and the
// ORDER BY list. Kept apart from the widgets so that every rule can be run
// on plain values.
//
// Nothing typed into the grid reaches the SQL text unchecked: the field
// must be one the form offers (its expression is the form's, never the
// cell's), the operator must be one of the known codes, the connector is
// AND or OR, numbers are parsed and written back in their own form, and
// texts are quoted with their quotes doubled. The advanced page's memo is
// free SQL by design; the server's read-only guard is what keeps it safe.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "query/QxQBERecordInfo.h"

namespace vantor {

enum TQBEFieldClass { fcUnsupported, fcString, fcNumeric };
TQBEFieldClass FieldClass(int dataType);
// Types the advanced page writes without quotes (everything else is quoted).
bool IsBareNumericType(int dataType);

struct TQBEOperator {
  QString Caption;
  QString Code;
};
// The default operator lines ("caption<TAB>code", CR LF between lines).
QString DefaultOperatorLines();
QList<TQBEOperator> ParseOperatorLines(const QString& text);
// The code of a cell's text: the code of the caption it shows, else the text.
QString OperatorCode(const QList<TQBEOperator>& operators, const QString& cell);
bool IsKnownOperatorCode(const QString& code);

// Whole words are bounded by the start or end of the text or one of line
// feed, carriage return, blank, ",", ":", ";".
int WholeWordIndex(const QString& word, const QString& text, int from = 0);
bool IsWholeWordIn(const QString& word, const QString& text);
// The SQL expression that FieldExpressions ("EXPR NAME, ...") gives the
// field name, matched as a whole word; empty when the name is not there.
QString ExpressionOfField(const QString& fieldName, const QString& fieldExpressions);
bool IsStampField(const QString& fieldName);

QString QuoteSql(const QString& text);
// The shortest decimal form of the number text parses to; empty when it is
// not a number.
QString ShortestNumber(const QString& text);
// A typed date "a<sep>b<sep>c" as "yyyymmdd" by the date format type.
QString DisplayDateToStored(const QString& text, int formatKind, const QString& separator);

// --- general page ---------------------------------------------------------------------------

struct TQBEGridRow {
  QString Field, Operator, Value, Connector;
};

struct TQBERenderContext {
  const TRecordInfoList* Infos = nullptr;
  QList<TQBEOperator> Operators;
  QString DateMask, YMMask;
  int DateKind = 1;
  QString DateSeparator = QStringLiteral("/");
  std::function<QString(const QString&)> YMToStored;  // typed year-month -> "yyyymm"
  bool SqlType = false;
};

// Why a row was refused; the numbers are the form's message lines.
enum TQBERefusal { qrNone = -1, qrUnknownOperator = 12, qrNotANumber = 13 };

struct TQBECondition {
  QString Text;       // the comparison, without its connector
  QString Connector;  // "AND" or "OR"
  TQBERefusal Refusal = qrNone;
  QString Offending;  // the refused cell text
};

QString NormalConnector(const QString& connector);
// One grid row; an empty Text when the row states nothing.
TQBECondition RenderGridRow(const TQBEGridRow& row, const TQBERenderContext& context);
// The rows joined by their connectors, each in parentheses, the last
// connector dropped.
QString BuildWhere(const QList<TQBECondition>& rows);

// --- advanced page --------------------------------------------------------------------------

struct TQBEAdvancedInput {
  QString FieldName;   // FieldNames at the field combo's index
  QString Expression;  // the combo text after its TAB
  int DataType = 1;
  int OperatorIndex = 0;  // CbOperator's index
  QString Value;
  QString TableName;
  QString FieldExpressions;
  bool SqlType = false;
};
// "(…)"; empty when nothing is produced. A value that a bare numeric field
// cannot take sets refused.
QString BuildAdvancedCondition(const TQBEAdvancedInput& in, bool* refused = nullptr);
QString AdvancedLine(bool memoHasLines, const QString& logic, const QString& condition);

struct TQBESortItem {
  QString Text;  // "label<TAB>name or expression"
  bool Descending = false;
};
QString BuildOrderBy(const QList<TQBESortItem>& items, const QString& tableName,
                     const QString& fieldExpressions);

}  // namespace vantor
