// SQL as text: a tokenizer that knows strings, quoted names, comments and
// placeholders, the splitting of scripts into statements, and the rewriting
// of the dialect the client emits into the one the server's database
// speaks. The client writes its SQL for a database with "$$TABLE" and
// "DB..TABLE" prefixes, "SELECT TOP n", SUBSTRING, LEN, ISNULL and "+"
// between texts; SQLite wants bare table names, LIMIT, SUBSTR, LENGTH,
// IFNULL and "||"; PostgreSQL the same but COALESCE for ISNULL, and its
// quoted names in double quotes and lower case, as its tables were made.
//
// Client SQL is also held to a shape here, before the authorizer sees it:
// one statement, no comments, no placeholders, no other database.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace vantor {

struct TSqlToken {
  enum TKind { Space, Comment, Word, QuotedName, String, Number, Param, Symbol };
  TKind Kind = Space;
  QString Text;
  bool Is(const char* word) const;  // a Word, compared without case
  bool IsSymbol(const char* s) const;
};

// Raises EDatabaseError for an unterminated string, quoted name or comment.
QVector<TSqlToken> TokenizeSql(const QString& sql);
QString JoinTokens(const QVector<TSqlToken>& tokens);

// Statements of a script, without comments, in order; empty ones dropped.
QStringList SplitStatements(const QString& script);

// The highest ?N of a statement, or the number of bare "?".
int PlaceholderCount(const QString& sql);

// Numbered placeholders (?1, ?2, ?1 again) turned into plain positional ones,
// the form every driver binds: the statement's text so rewritten, and for
// each "?" of it the index of the value it takes. Bare "?" take the values
// in order. Made once per text, it binds any number of calls.
struct TPlaceholderPlan {
  QString Positional;
  QList<int> Order;      // value index per positional "?"
  QStringList Names;     // the placeholder as written, for messages
  int Count = 0;         // as PlaceholderCount
};
TPlaceholderPlan PlanPlaceholders(const QString& sql);
// The values in the plan's order. Raises EDatabaseError when a placeholder
// has no value.
QVariantList BindPlaceholders(const TPlaceholderPlan& plan, const QVariantList& params);

// PlanPlaceholders and BindPlaceholders in one.
QString ExpandPlaceholders(const QString& sql, const QVariantList& params, QVariantList& bound);

// Letters, digits and "_", starting with a letter or "_".
bool IsPlainIdentifier(const QString& name);

struct TDialectContext {
  QString Database;           // the company database the connection works in
  QSet<QString> TextColumns;  // upper-case names of text columns, for "+"
  bool Postgres = false;      // else SQLite
};

// Rewrites one statement or condition of the client for the context's
// database. Raises
// EDatabaseError, with a message that says what was refused, for stacked
// statements, comments, placeholders and names of another database.
QString RewriteClientSql(const QString& sql, const TDialectContext& context);

}  // namespace vantor
