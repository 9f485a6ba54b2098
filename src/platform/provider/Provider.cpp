// The provider's description turned into queries: the fields and their
// metadata, the select statement, the data request, and the cursor that sends
// rows a packet at a time. Applying a batch lives in ProviderApply.cpp.
#include "platform/provider/Provider.h"

#include "platform/provider/ProviderApply.h"
#include "platform/provider/SqlBackend.h"
#include "platform/variant/Variants.h"

#include <QRegularExpression>

namespace vantor {

namespace {

// Text of unknown length computed by the server gets this size; the field is
// read-only, so the size only guides display.
constexpr int kComputedTextSize = 255;

// A bare identifier: a letter or underscore, then letters, digits, underscores or dollars. "QTY"
// matches, while "S.NAME" and "QTY * PRICE" do not. The static compiles the pattern once for all
// callers.
const QRegularExpression& IdentifierPattern() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
  return re;
}

// Where the last " AS " outside parentheses and quotes starts, or -1.
qsizetype TopLevelAs(const QString& s) {
  // The last match wins, because found is overwritten at each hit. In "QTY * PRICE AS AMOUNT" it
  // ends at 11, the space before AS.
  qsizetype found = -1;
  int depth = 0;
  QChar quote;
  // Stopping at i + 3 < size keeps s[i + 3] in range. That is the whitespace that must follow
  // "AS".
  for (qsizetype i = 0; i + 3 < s.size(); ++i) {
    const QChar c = s[i];
    // Inside quotes, only the same quote character ends the quote. A doubled quote closes it and
    // opens it again, which leaves the text still quoted.
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      --depth;
    } else if (depth == 0 && c.isSpace() && s[i + 3].isSpace() &&
               s.mid(i + 1, 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
      found = i;
    }
  }
  return found;
}

// Table, alias and column names are compared without regard to case.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

TProviderField ParseSelectItem(const QString& item) {
  const QString s = item.trimmed();
  // A bare name is a column of the table, kept as written.
  if (IdentifierPattern().match(s).hasMatch()) return {s, {}, {}};
  const qsizetype as = TopLevelAs(s);
  // After trimming, s starts with no space, so a hit always has an expression before it.
  if (as > 0) {
    const QString expression = s.left(as).trimmed();
    // as + 4 skips " AS ". For "QTY * PRICE AS AMOUNT" the expression is "QTY * PRICE" and the
    // name is "AMOUNT".
    const QString name = s.mid(as + 4).trimmed();
    // A name that is not one identifier, as in "A AS B C", falls through to the qualified form and
    // then to the error.
    if (!expression.isEmpty() && IdentifierPattern().match(name).hasMatch())
      return {name, expression, {}};
  }
  // "S.NAME" gives the field NAME with the expression "S.NAME". AddField then decides whether S is
  // this provider's own table.
  static const QRegularExpression qualified(
      QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*\\.([A-Za-z_][A-Za-z0-9_$]*)$"));
  const QRegularExpressionMatch m = qualified.match(s);
  if (m.hasMatch()) return {m.captured(1), s, {}};
  throw EDatabaseError(
      QStringLiteral("The select item \"%1\" is neither a column nor \"expression AS name\"").arg(item));
}

// An unknown name, a change with no provider or a short value list all give an invalid QVariant
// rather than an error.
QVariant TProviderChange::OldValue(const QString& field) const {
  const int i = Provider ? Provider->FieldIndex(field) : -1;
  return i >= 0 && i < OldValues.size() ? OldValues[i] : QVariant();
}

QVariant TProviderChange::NewValue(const QString& field) const {
  const int i = Provider ? Provider->FieldIndex(field) : -1;
  return i >= 0 && i < NewValues.size() ? NewValues[i] : QVariant();
}

// Nothing is read from the server here. Prepare does that on first use.
TProvider::TProvider(QString name, TSqlBackend& backend, TProviderDef def)
    : name_(std::move(name)), backend_(backend), def_(std::move(def)) {}

TProvider::~TProvider() = default;

// --- description ----------------------------------------------------------------------

void TProvider::AddDetail(const QString& fieldName, std::shared_ptr<TProvider> detail,
                          const QStringList& masterFields, const QStringList& detailFields) {
  if (!detail) throw EDatabaseError(QStringLiteral("Provider %1: no detail provider given").arg(name_));
  // Backends are compared by address: the detail's queries must run on this very backend object.
  if (&detail->backend_ != &backend_)
    throw EDatabaseError(QStringLiteral("Provider %1: the detail %2 must use the same connection")
                             .arg(name_, detail->name_));
  if (masterFields.isEmpty() || masterFields.size() != detailFields.size())
    throw EDatabaseError(QStringLiteral("Provider %1: the detail %2 needs as many master fields as "
                                        "detail fields, and at least one").arg(name_, detail->name_));
  // A provider that is its own detail, however indirectly, would nest forever.
  QList<const TProvider*> pending{detail.get()};
  // Depth-first walk over the detail and all its own details. Reaching this provider means a
  // cycle.
  while (!pending.isEmpty()) {
    const TProvider* p = pending.takeLast();
    if (p == this)
      throw EDatabaseError(QStringLiteral("Provider %1 cannot be a detail of itself").arg(name_));
    for (const TDetailLink& l : p->details_) pending.append(l.Provider.get());
  }
  // The index lists and the query stay empty until ResolveDetail. Clearing prepared_ makes the
  // next use rebuild the fields, adding the new dataset field.
  details_.append({fieldName, std::move(detail), masterFields, detailFields, {}, {}, {}});
  prepared_ = false;
}

// Hooks and the apply ask for fields by name many times per row.
int TProvider::FieldIndex(const QString& name) const {
  // Keys are stored case-folded, so an already folded name hits at once. Any other spelling, such
  // as "Qty", is found through folding.
  const auto it = fieldIndex_.constFind(name);
  if (it != fieldIndex_.constEnd()) return *it;
  return fieldIndex_.value(name.toCaseFolded(), -1);
}

void TProvider::AppendColumn(const TColumn& c) {
  // The index is the position the column is about to take.
  fieldIndex_.insert(c.Def.Name.toCaseFolded(), int(columns_.size()));
  columns_.append(c);
}

// Stored fields are demanded for key, update-where and detail link fields. Master link fields may
// be computed.
int TProvider::RequireField(const QString& name, const QString& role, bool stored) const {
  const int i = FieldIndex(name);
  if (i < 0)
    throw EDatabaseError(QStringLiteral("Provider %1: the %2 %3 is not one of its fields").arg(name_, role, name));
  if (stored && columns_[i].Column.isEmpty())
    throw EDatabaseError(QStringLiteral("Provider %1: the %2 %3 is not a column of the table %4")
                             .arg(name_, role, name, def_.Table));
  return i;
}

// Select items and joins refer to the table by its alias when it has one.
QString TProvider::Qualifier() const {
  return backend_.QuoteIdentifier(def_.Alias.isEmpty() ? def_.Table : def_.Alias);
}

// Prepare starts again from scratch, so a rebuild after AddDetail leaves nothing stale. When it
// throws, prepared_ stays false and the next use retries.
void TProvider::Prepare() {
  if (prepared_) return;
  columns_.clear();
  fieldIndex_.clear();
  selects_.clear();
  key_.clear();
  updateWhere_.clear();
  if (def_.Table.isEmpty()) throw EDatabaseError(QStringLiteral("Provider %1 names no table").arg(name_));
  // SelectSql, and so InferComputedTypes below, needs the quoted table name.
  quotedTable_ = backend_.QuoteIdentifier(def_.Table);
  const QList<TSqlColumn> table = backend_.TableColumns(def_.Table);
  QList<TProviderField> fields;
  // Select items come first, then Fields. When both are empty, every column of the table is taken
  // under its upper-cased name.
  for (const QString& item : def_.Select) fields.append(ParseSelectItem(item));
  fields.append(def_.Fields);
  if (fields.isEmpty())
    for (const TSqlColumn& c : table) fields.append({c.Name.toUpper(), {}, {}});
  for (const TProviderField& f : fields) {
    // The check ignores case, so "qty" and "QTY" clash.
    if (FieldIndex(f.Name) >= 0)
      throw EDatabaseError(QStringLiteral("Provider %1: the field %2 is selected twice").arg(name_, f.Name));
    AddField(f, table);
  }
  // The order matters. The key needs the columns, update-where starts from the key, the type
  // probe's select orders by the key, and dataset fields go after every scalar column.
  ResolveKey(table);
  ResolveUpdateWhere();
  InferComputedTypes();
  for (qsizetype i = 0; i < details_.size(); ++i) ResolveDetail(int(i));
  prepared_ = true;
}

// A plain name, or one qualified by this provider's own table, is a stored
// column; anything else the server computes.
void TProvider::AddField(const TProviderField& f, const QList<TSqlColumn>& table) {
  // Example: with alias T, "T.QTY AS AMOUNT" becomes field AMOUNT stored in column QTY. "S.NAME"
  // stays computed.
  QString column = f.Expression.isEmpty() ? f.Name : QString();
  // dot > 0 together with the identifier test rejects forms like "T.QTY + 1", which remain
  // expressions.
  const qsizetype dot = f.Expression.indexOf(QLatin1Char('.'));
  if (!f.Expression.isEmpty() && dot > 0 && IdentifierPattern().match(f.Expression.mid(dot + 1)).hasMatch()) {
    const QString qualifier = f.Expression.left(dot);
    if (SameName(qualifier, def_.Alias.isEmpty() ? def_.Table : def_.Alias))
      column = f.Expression.mid(dot + 1);
  }
  TColumn c;
  c.Def.Name = f.Name;
  c.SelectIndex = int(columns_.size());
  // A computed field is read-only. When its declared type gives ftUnknown, InferComputedTypes
  // fills the type in.
  if (column.isEmpty()) {
    const TSqlTypeInfo t = FieldTypeOfDeclared(f.DeclaredType);
    c.Def.DataType = t.DataType;
    c.Def.Size = t.Size;
    c.Def.Precision = t.Precision;
    c.Def.ReadOnly = true;
    // The parentheses keep the expression one item of the select list.
    c.SelectSql = QLatin1Char('(') + f.Expression + QLatin1Char(')');
    AppendColumn(c);
    return;
  }
  // The match ignores case, and the field keeps the table's own spelling of the column.
  auto it = std::find_if(table.begin(), table.end(), [&](const TSqlColumn& t) { return SameName(t.Name, column); });
  if (it == table.end())
    throw EDatabaseError(QStringLiteral("Provider %1: the table %2 has no column %3").arg(name_, def_.Table, column));
  c.Column = it->Name;
  c.QuotedColumn = backend_.QuoteIdentifier(it->Name);
  // A column of unknown type is sent as memo.
  c.Def.DataType = it->Type.DataType == ftUnknown ? ftMemo : it->Type.DataType;
  c.Def.Size = it->Type.Size;
  c.Def.Precision = it->Type.Precision;
  c.Def.Required = it->NotNull;
  // Qualifying the column keeps it distinct from a same-named column of a joined table.
  c.SelectSql = Qualifier() + QLatin1Char('.') + c.QuotedColumn;
  AppendColumn(c);
}

// Explicit KeyFields win. Otherwise the table's primary-key columns are mapped, in KeyPosition
// order, to the fields that select them. For example, ORDERNO at position 1 and LINE at 2 give the
// key [ORDERNO, LINE].
void TProvider::ResolveKey(const QList<TSqlColumn>& table) {
  QStringList names = def_.KeyFields;
  if (names.isEmpty()) {
    QList<TSqlColumn> keyColumns;
    for (const TSqlColumn& c : table)
      if (c.KeyPosition > 0) keyColumns.append(c);
    std::sort(keyColumns.begin(), keyColumns.end(),
              [](const TSqlColumn& a, const TSqlColumn& b) { return a.KeyPosition < b.KeyPosition; });
    for (const TSqlColumn& c : keyColumns) {
      auto it = std::find_if(columns_.begin(), columns_.end(),
                             [&](const TColumn& k) { return SameName(k.Column, c.Name); });
      if (it == columns_.end())
        throw EDatabaseError(QStringLiteral("Provider %1: the key column %2 of the table %3 is not selected")
                                 .arg(name_, c.Name, def_.Table));
      names.append(it->Def.Name);
    }
  }
  if (names.isEmpty())
    throw EDatabaseError(QStringLiteral("Provider %1: the table %2 has no primary key; name the key fields")
                             .arg(name_, def_.Table));
  for (const QString& n : names) {
    const int i = RequireField(n, QStringLiteral("key field"), true);
    // A field named twice counts once in the key.
    if (!key_.contains(i)) key_.append(i);
    columns_[i].Def.InKey = true;
  }
}

// An UpdateWhere set to an empty list guards by the key alone. FLAG is added only when it is unset
// and FLAG is a stored column.
void TProvider::ResolveUpdateWhere() {
  updateWhere_ = key_;
  QStringList names;
  if (def_.UpdateWhere) {
    names = *def_.UpdateWhere;
  } else {
    const int flag = FieldIndex(QStringLiteral("FLAG"));
    if (flag >= 0 && !columns_[flag].Column.isEmpty()) names.append(columns_[flag].Def.Name);
  }
  for (const QString& n : names) {
    const int i = RequireField(n, QStringLiteral("update-where field"), true);
    if (!updateWhere_.contains(i)) updateWhere_.append(i);
  }
}

// Expressions that declare no type take the type of their result column.
void TProvider::InferComputedTypes() {
  // The probe query runs only when some expression still lacks a type.
  bool any = false;
  for (const TColumn& c : columns_) any = any || (c.Column.isEmpty() && c.Def.DataType == ftUnknown);
  if (!any) return;
  // "1 = 0" returns no rows but still describes the result columns. A limit of 0 adds no limit
  // clause.
  const QList<TSqlTypeInfo> types = backend_.ResultTypes(SelectSql(QStringLiteral("1 = 0"), 0));
  for (TColumn& c : columns_) {
    if (!c.Column.isEmpty() || c.Def.DataType != ftUnknown) continue;
    // SelectIndex is the field's position among the scalar columns. Dataset fields are left out of
    // the select and come last, so it is also the result column.
    const TSqlTypeInfo t = c.SelectIndex < types.size() ? types[c.SelectIndex] : TSqlTypeInfo{};
    c.Def.DataType = t.DataType == ftUnknown ? ftString : t.DataType;
    c.Def.Size = t.Size;
    // For example, string text of size 0 becomes 255.
    if (c.Def.DataType == ftString && c.Def.Size <= 0) c.Def.Size = kComputedTextSize;
  }
}

void TProvider::ResolveDetail(int index) {
  TDetailLink& link = details_[index];
  TProvider& detail = *link.Provider;
  // The detail is prepared first, recursively, so the FieldDefs copied below are final.
  detail.Prepare();
  link.MasterIndexes.clear();
  link.DetailIndexes.clear();
  for (const QString& f : link.MasterFields)
    link.MasterIndexes.append(RequireField(f, QStringLiteral("master field"), false));
  for (const QString& f : link.DetailFields)
    link.DetailIndexes.append(detail.RequireField(f, QStringLiteral("detail link field"), true));
  // The dataset field's name must not clash with a field that Prepare has already built.
  if (FieldIndex(link.FieldName) >= 0)
    throw EDatabaseError(QStringLiteral("Provider %1: the dataset field %2 clashes with a field")
                             .arg(name_, link.FieldName));
  TColumn c;
  c.Def.Name = link.FieldName;
  c.Def.DataType = ftDataSet;
  c.Def.Children = detail.FieldDefs();
  c.Def.MasterFields = link.MasterFields;
  c.Def.DetailFields = link.DetailFields;
  // SelectIndex stays -1: a dataset field is not in the select.
  c.Detail = index;
  AppendColumn(c);
}

// Calling Prepare here makes FieldDefs a valid first call.
QList<TPacketFieldDef> TProvider::FieldDefs() {
  Prepare();
  QList<TPacketFieldDef> defs;
  defs.reserve(columns_.size());
  for (const TColumn& c : columns_) defs.append(c.Def);
  return defs;
}

// --- statements ------------------------------------------------------------------------

QString TProvider::SelectSql(const QString& where, int limit) const {
  // Dataset fields are not part of the select. The requested order comes first, then the key
  // columns.
  QStringList select, order;
  for (const TColumn& c : columns_)
    if (c.Detail < 0) select.append(c.SelectSql);
  if (!order_.isEmpty()) order.append(order_);
  for (int k : key_) order.append(columns_[k].SelectSql);
  QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quotedTable_;
  if (!def_.Alias.isEmpty()) sql += QLatin1Char(' ') + backend_.QuoteIdentifier(def_.Alias);
  if (!def_.Joins.trimmed().isEmpty()) sql += QLatin1Char(' ') + def_.Joins.trimmed();
  if (!where.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
  // Example: ORDERS with alias T, key ORDERNO and where "T.QTY > ?" give SELECT T.ORDERNO, … FROM
  // ORDERS T WHERE T.QTY > ? ORDER BY T.ORDERNO. Identifiers are rendered by the backend, and the
  // backend's limit clause follows.
  return sql + backend_.LimitClause(limit);
}

// A condition on the given columns of this provider's table, for the select.
QString TProvider::ColumnsWhere(const QList<int>& indexes, const QVariantList& values,
                                QVariantList& params) const {
  // values must be at least as long as indexes. Indexes [ORDERNO, LINE] with values [7, null] give
  // "ORDERNO = ? AND LINE IS NULL" and params [7]. Blank values add no parameter, so params stay
  // aligned with the placeholders.
  QStringList parts;
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    const TColumn& c = columns_[indexes[i]];
    if (VarIsBlank(values[i])) {
      parts.append(c.SelectSql + QStringLiteral(" IS NULL"));
    } else {
      parts.append(c.SelectSql + QStringLiteral(" = ?"));
      params.append(backend_.ToSql(values[i], c.Def.DataType));
    }
  }
  return parts.join(QStringLiteral(" AND "));
}

// --- data request -------------------------------------------------------------------------

void TProvider::BuildWhere(const QVariant& request, QString& where, QVariantList& params) {
  QVariant condition = request;
  // A [condition, extra] list is judged by its first element, and an empty list counts as blank.
  if (request.typeId() == QMetaType::QVariantList) {
    const QVariantList list = request.toList();
    condition = list.isEmpty() ? QVariant() : list.first();
  }
  // A string of only spaces is also no condition.
  if (VarIsBlank(condition) || (VarIsStr(condition) && condition.toString().trimmed().isEmpty())) return;
  throw EDatabaseError(QStringLiteral("The provider %1 does not accept a condition").arg(name_));
}

// Nothing is stored unless both hooks succeed, so a refused request keeps the previous one. The
// new request takes effect at the next cursor open, not on an open cursor.
QVariant TProvider::DataRequest(const QVariant& data) {
  Prepare();  // a condition hook may ask for the fields
  QString where;
  QVariantList params;
  BuildWhere(data, where, params);
  QString order;
  BuildOrder(data, order);
  request_ = data;
  where_ = where;
  order_ = order;
  whereParams_ = params;
  return QVariant();
}

// --- packets ---------------------------------------------------------------------------------

// The statement stays prepared; finishing it lets go of its snapshot.
void TProvider::EndCursor(TCursorState state) {
  // csClosed makes the next GetRecords reopen the cursor. csDone makes FetchRow report the end
  // until a restart. The detail queries are dropped as well, so the next packet prepares them
  // again.
  if (cursor_) cursor_->finish();
  cursor_.reset();
  pending_.reset();
  for (TDetailLink& l : details_) l.Query.reset();
  state_ = state;
}

void TProvider::CloseCursor() { EndCursor(csClosed); }

// Conditions come and go (a client may try many), so only a few selects are
// kept; the usual handful of a program stays prepared.
void TProvider::OpenCursor() {
  // The cache is keyed by the full SQL text. When it reaches 16 entries it is emptied all at once.
  constexpr int kMaxKeptSelects = 16;
  // The previous cursor is finished before a new one starts.
  EndCursor(csClosed);
  const QString sql = SelectSql(where_, RowLimit());
  std::shared_ptr<QSqlQuery> q = selects_.value(sql);
  if (!q) {
    if (selects_.size() >= kMaxKeptSelects) selects_.clear();
    q = std::make_shared<QSqlQuery>(backend_.PrepareCursor(sql));
    selects_.insert(sql, q);
  }
  try {
    backend_.Run(*q, whereParams_);
  } catch (...) {
    selects_.remove(sql);  // a failed statement is prepared afresh next time
    throw;
  }
  // The cursor shares the cached query, so the next restart with the same SQL reuses it.
  cursor_ = std::move(q);
  state_ = csOpen;
}

TDataPacket TProvider::GetRecords(int count, int options) {
  // count 0 is allowed. It sends no rows but still reads one row ahead to set Eof.
  if (count < -1)
    throw EDatabaseError(QStringLiteral("Provider %1: %2 rows asked for; a packet holds -1 (all) or more")
                             .arg(name_).arg(count));
  Prepare();
  TDataPacket p;
  // Field metadata is sent only on restart. A first call without poRestart opens the cursor but
  // sends no Fields.
  if (options & poRestart) {
    p.Fields = FieldDefs();
    OpenCursor();
  } else if (state_ == csClosed) {
    // After csDone, no reopen happens: packets come back empty with Eof set until poRestart.
    OpenCursor();
  }
  try {
    QVariantList row;
    while ((count < 0 || p.Rows.size() < count) && FetchRow(row)) p.Rows.append(row);
    // HasMore reads one row ahead into pending_. The next packet returns that row first.
    p.Eof = !HasMore();
  } catch (...) {
    // After a failure the cursor is closed, so the next call starts from the first row again.
    EndCursor(csClosed);
    throw;
  }
  if (p.Eof) EndCursor(csDone);
  return p;
}

// A row read ahead by HasMore is returned before the cursor is read further.
bool TProvider::FetchRow(QVariantList& row) {
  if (pending_) {
    row = std::move(*pending_);
    pending_.reset();
    return true;
  }
  if (state_ != csOpen) return false;
  if (cursor_->next()) {
    row = ConvertRow(*cursor_);
    return true;
  }
  // An exhausted cursor is checked with the backend and then ended as csDone.
  TSqlBackend::CheckCursor(*cursor_);
  EndCursor(csDone);
  return false;
}

bool TProvider::HasMore() {
  // A single buffered row is enough to answer.
  if (pending_) return true;
  QVariantList row;
  if (!FetchRow(row)) return false;
  pending_ = std::move(row);
  return true;
}

QVariantList TProvider::ScalarRow(const QSqlQuery& q) const {
  // The row has one slot per field. Dataset slots keep a default QVariant.
  QVariantList row(columns_.size());
  for (qsizetype i = 0; i < columns_.size(); ++i) {
    const TColumn& c = columns_[i];
    if (c.Detail >= 0) continue;
    try {
      row[i] = backend_.FromSql(q.value(c.SelectIndex), c.Def.DataType);
    } catch (const EDatabaseError& e) {
      // Conversion errors are rethrown with the provider and field name added.
      throw EDatabaseError(QStringLiteral("Provider %1, field %2: %3").arg(name_, c.Def.Name, e.Message()));
    }
  }
  return row;
}

QVariantList TProvider::ConvertRow(const QSqlQuery& q) {
  // Scalars come first because DetailRows reads the master's link values from this row.
  QVariantList row = ScalarRow(q);
  for (qsizetype i = 0; i < columns_.size(); ++i)
    if (columns_[i].Detail >= 0) row[i] = DetailRows(details_[columns_[i].Detail], row);
  return row;
}

// Example: a master row with ORDERNO 7 and the link ORDERNO→ORDERNO runs the detail select with
// "ORDERNO = ?" and params [7].
QVariant TProvider::DetailRows(TDetailLink& link, const QVariantList& masterRow) {
  TProvider& detail = *link.Provider;
  QVariantList keys;
  for (int m : link.MasterIndexes) keys.append(masterRow[m]);
  // A master without link values has no details; "= NULL" would say the same
  // more slowly.
  if (std::any_of(keys.begin(), keys.end(), [](const QVariant& v) { return VarIsBlank(v); }))
    return QVariantList();
  // Each row of the detail is converted by its own ConvertRow, which fills that row's own dataset
  // fields.
  QVariantList params;
  const QString where = detail.ColumnsWhere(link.DetailIndexes, keys, params);
  // The detail select is prepared once per packet and run again for each master row.
  if (!link.Query) link.Query = backend_.PrepareCursor(detail.SelectSql(where, 0));
  QSqlQuery& q = *link.Query;
  backend_.Run(q, params);
  QVariantList rows;
  while (q.next()) rows.append(QVariant(detail.ConvertRow(q)));
  TSqlBackend::CheckCursor(q);
  // Finishing after each master row lets the next master row run the same query again.
  q.finish();
  return rows;
}

// --- apply --------------------------------------------------------------------------------------

bool TProvider::IsStoredField(int index) const {
  // The index is range-checked, and the result is false for computed and dataset fields.
  return index >= 0 && index < columns_.size() && !columns_[index].Column.isEmpty();
}

// Only the table itself is read: what joins and expressions add is the
// server's to compute, never something a change is judged on.
QVariantList TProvider::StoredRow(const TProviderChange& change) const {
  // Only stored columns are selected, in field order. The running counter at maps each result
  // column back to its field.
  QStringList columns, where;
  QVariantList params;
  for (const TColumn& c : columns_)
    if (!c.Column.isEmpty()) columns.append(c.QuotedColumn);
  for (int k : key_) {
    const TColumn& c = columns_[k];
    // The key's original values decide which row is read. A missing one is refused, and a null one
    // is matched with IS NULL and adds no parameter.
    const QVariant v = change.OldValues.value(k);
    if (VarIsEmpty(v))
      throw EDatabaseError(QStringLiteral("The original value of the key field %1 is missing").arg(c.Def.Name));
    where.append(c.QuotedColumn + (VarIsNull(v) ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?")));
    if (!VarIsNull(v)) params.append(backend_.ToSql(v, c.Def.DataType));
  }
  // Every modified or deleted row reads its stored self: prepared once.
  const std::shared_ptr<QSqlQuery> kept = backend_.ExecKept(
      QStringLiteral("SELECT %1 FROM %2 WHERE %3")
          .arg(columns.join(QStringLiteral(", ")), quotedTable_, where.join(QStringLiteral(" AND "))),
      params);
  QSqlQuery& q = *kept;
  // The destructor finishes the query on every way out, including a conversion that throws.
  const struct TFinish {
    QSqlQuery& Q;
    ~TFinish() { Q.finish(); }
  } finish{q};
  // No row gives an empty list: the change's row no longer exists as keyed.
  if (!q.next()) {
    TSqlBackend::CheckCursor(q);
    return {};
  }
  // Slots for computed and dataset fields keep a default QVariant.
  QVariantList row(columns_.size());
  int at = 0;
  for (qsizetype i = 0; i < columns_.size(); ++i)
    if (!columns_[i].Column.isEmpty()) row[i] = backend_.FromSql(q.value(at++), columns_[i].Def.DataType);
  return row;
}

QList<TReconcileError> TProvider::ApplyUpdates(const TDelta& delta, int maxErrors, int& errorCount) {
  // Prepare runs first so that the apply sees the resolved columns, key and update-where fields.
  Prepare();
  TProviderApply apply(*this, delta);
  return apply.Run(maxErrors, errorCount);
}

}  // namespace vantor
