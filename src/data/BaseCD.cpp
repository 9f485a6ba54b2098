// TdmBase: components, lifecycle, the main dataset's handlers, the opening
// of the main data, the select lists and the base-data rights check. The
// number rules are in BaseCDNumbers.cpp.
#include "data/BaseCD.h"

#include <QSet>
#include <algorithm>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "platform/db/DataSetGuards.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "support/LibStrs.h"

namespace vantor {

namespace {

// Packet size given to both datasets at construction. MainPacketRecords keeps it only until an
// opening with a positive server maximum replaces it on cdsMain.
constexpr int kDesignPacketRecords = 20;

// Letters, digits, '_' and '$' count as part of a name, so FindKeyword turns down FROM inside
// "FROM_DATE" or "XFROM".
bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Where keyword starts in sql at or after from as a word of its own (letter
// case ignored); with topLevel only outside parentheses. -1 when nowhere.
qsizetype FindKeyword(const QString& sql, const QString& keyword, qsizetype from, bool topLevel) {
  // Depth is counted from the start of sql even when from is later, so topLevel judges parentheses
  // opened before from as well.
  int depth = 0;
  for (qsizetype i = 0; i + keyword.size() <= sql.size(); ++i) {
    const QChar c = sql[i];
    if (c == QLatin1Char('(')) ++depth;
    // A stray ')' never pushes depth below zero, so one unmatched closing parenthesis cannot make
    // later text look nested more deeply.
    if (c == QLatin1Char(')') && depth > 0) --depth;
    if (i < from || (topLevel && depth > 0)) continue;
    if (sql.mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0) continue;
    const qsizetype end = i + keyword.size();
    // Both neighbours must be non-name characters or the text's edge. Example: "SELECT A FROM T"
    // with "FROM" returns 9, while "FROM(" also matches because '(' is not a name character.
    if ((i == 0 || !IsIdentifierChar(sql[i - 1])) && (end == sql.size() || !IsIdentifierChar(sql[end]))) return i;
  }
  return -1;
}

// The first comma outside parentheses, -1 when none.
qsizetype TopLevelComma(const QString& text) {
  // Example: "A,(B,C)" gives 1 and "SUM(A,B)" gives -1.
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('(')) ++depth;
    else if (text[i] == QLatin1Char(')') && depth > 0) --depth;
    else if (text[i] == QLatin1Char(',') && depth == 0) return i;
  }
  return -1;
}

// The columns after the first one, upper case, aliases without " AS ".
QString ColumnsAfterFirst(const QString& selectPart) {
  // The text is upper-cased before the comma is searched, so the whole result is upper case.
  QString text = selectPart.toUpper();
  const qsizetype comma = TopLevelComma(text);
  // Example: "select ID, name as N, qty" becomes "NAME N, QTY". With no top-level comma the whole
  // text, including its only column, is kept.
  text = comma < 0 ? text : text.mid(comma + 1);
  // Only " AS " with a space on each side is replaced; an AS next to a tab or line break stays.
  return text.trimmed().replace(QStringLiteral(" AS "), QStringLiteral(" "));
}

}  // namespace

// An unknown name gives "", the same as an entry whose list is empty.
QString TFieldLists::Values(const QString& name) const {
  for (const TEntry& e : entries_)
    if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return e.Fields;
  return QString();
}

int TCurrencySetting::Digits(TCurrencyDigitType type) const {
  // A currency kept without Found gives -1 for every digit type.
  if (!Found) return -1;
  switch (type) {
    case cdtPrice: return Price;
    case cdtMoney: return Money;
    case cdtUnitCost: return UnitCost;
    case cdtCostsAmount: return CostsAmount;
  }
  // Reached only for a value outside the four enumerators.
  return -1;
}

TdmBase::TdmBase(QObject* owner, IDataModuleOwner* form) : TdmRadical(owner, form) {
  setObjectName(QStringLiteral("dmBase"));
  cdsMain = new TwwClientDataSet(this);
  cdsMain->setObjectName(QStringLiteral("cdsMain"));
  // Fetch on demand is off; cdsMainBeforeScroll fetches further packets itself through FetchOnEof
  // while FetchOnScroll is set.
  cdsMain->SetFetchOnDemand(false);
  cdsMain->SetPacketRecords(kDesignPacketRecords);
  cdsMain->SetRemoteServer(MIDAS);
  cdsMain->SetValidateWithMask(true);
  // Each handler is registered under a name and calls back into this module through the captured
  // this. cdsMain is created with this module as its parent.
  cdsMain->BeforeOpen.Set(QStringLiteral("cdsMainBeforeOpen"), [this](TDataSet* ds) { cdsMainBeforeOpen(ds); });
  cdsMain->AfterOpen.Set(QStringLiteral("cdsMainAfterOpen"), [this](TDataSet* ds) { cdsMainAfterOpen(ds); });
  cdsMain->AfterEdit.Set(QStringLiteral("cdsMainAfterEdit"), [this](TDataSet* ds) { cdsMainAfterEdit(ds); });
  cdsMain->BeforePost.Set(QStringLiteral("cdsMainBeforePost"), [this](TDataSet* ds) { cdsMainBeforePost(ds); });
  cdsMain->BeforeScroll.Set(QStringLiteral("cdsMainBeforeScroll"), [this](TDataSet* ds) { cdsMainBeforeScroll(ds); });
  cdsMain->AfterScroll.Set(QStringLiteral("cdsMainAfterScroll"), [this](TDataSet* ds) { cdsMainAfterScroll(ds); });
  cdsMain->OnNewRecord.Set(QStringLiteral("cdsMainNewRecord"), [this](TDataSet* ds) { cdsMainNewRecord(ds); });
  dsMain = new TDataSource(this);
  dsMain->setObjectName(QStringLiteral("dsMain"));
  dsMain->SetDataSet(cdsMain);
  // The colour dataset gets the same packet and server settings; OpenMainData sets its provider
  // and opens it.
  cdsMainColor = new TwwClientDataSet(this);
  cdsMainColor->setObjectName(QStringLiteral("cdsMainColor"));
  cdsMainColor->SetFetchOnDemand(false);
  cdsMainColor->SetPacketRecords(kDesignPacketRecords);
  cdsMainColor->SetRemoteServer(MIDAS);
  cdsMainColor->SetValidateWithMask(true);
  dsMainColor = new TDataSource(this);
  dsMainColor->setObjectName(QStringLiteral("dsMainColor"));
  // Runs last, once every component exists, so the base's create step and the field resets below
  // see the datasets.
  DataModuleCreate();
}

TdmBase::~TdmBase() { DataModuleDestroy(); }

void TdmBase::DataModuleCreate() {
  // The base runs first. Then fetching on scroll and all four number display options are switched
  // on, and every rule list and the currency cache are emptied.
  TdmRadical::DataModuleCreate();
  FetchOnScroll = true;
  NumberDefs.clear();
  DecimalFieldLists.Clear();
  CurrencyFieldLists.Clear();
  CurrencySettings.clear();
  MoneyAutoZero = MoneyThousand = QuantityAutoZero = QuantityThousand = true;
}

void TdmBase::DataModuleDestroy() {
  DecimalFieldLists.Clear();
  CurrencyFieldLists.Clear();
  CurrencySettings.clear();
  // Each child dataset is closed in its own try, so one failure is logged and the rest still
  // close.
  for (TDataSet* ds : findChildren<TDataSet*>()) {
    try {
      ds->Close();
    } catch (const std::exception& e) {
      // Going away regardless: a close that fails must not stop the rest.
      WriteAlertLog(objectName(), ExceptionMessage(e), QStringLiteral("D"));
    }
  }
  // The connection is dropped only after all datasets are closed, and before the base's teardown.
  if (MIDAS->Connected()) MIDAS->SetConnected(false);
  TdmRadical::DataModuleDestroy();
  NumberDefs.clear();
}

// --- server values ------------------------------------------------------------------

QString TdmBase::ServerValue(const QString& name) const {
  // Without Brokers every server value is empty, so table, key and select lists come out empty.
  return Brokers ? Brokers->ServerValues.Value(name) : QString();
}

QString TdmBase::SysParam(const QString& name) const { return Brokers ? Brokers->GetSysParam(name) : QString(); }

// Local only when the address text is exactly the IPv4 loopback; "localhost" does not count.
bool TdmBase::IsLocalServer() const { return MIDAS->Address() == QLatin1String("127.0.0.1"); }

void TdmBase::SetKeyFields(const QString& text) {
  // A text that differs only in letter case keeps the old text.
  if (KeyFields.compare(text, Qt::CaseInsensitive) != 0) KeyFields = text;
}

void TdmBase::SetSelectList(const QString& sql) {
  // The first FROM anywhere is used, even inside a subquery, unlike SetDetailSelect.
  const qsizetype from = FindKeyword(sql, QStringLiteral("FROM"), 0, false);
  SelectList = ColumnsAfterFirst(from < 0 ? sql : sql.left(from));
}

void TdmBase::SetDetailSelect(const QString& sql) {
  // A top-level FROM is tried first so a subquery in the column list does not cut it short. Any
  // FROM is the fallback, for example when the whole statement is in parentheses.
  qsizetype from = FindKeyword(sql, QStringLiteral("FROM"), 0, true);
  if (from < 0) from = FindKeyword(sql, QStringLiteral("FROM"), 0, false);
  DetailSelectList = ColumnsAfterFirst(from < 0 ? sql : sql.left(from));
  // Cleared before the early returns, so a statement without FROM or joins leaves no joins from an
  // earlier call.
  DetailJoins.clear();
  if (from < 0) return;
  // Joins stand between FROM and WHERE: a LEFT( or RIGHT( in the condition
  // is a function, not a join.
  const qsizetype where = FindKeyword(sql, QStringLiteral("WHERE"), from + 4, true);
  const qsizetype end = where < 0 ? sql.size() : where;
  qsizetype join = -1;
  // The earliest LEFT, RIGHT or INNER between FROM and WHERE wins. Example: "... FROM T1 INNER
  // JOIN T2 ON x LEFT JOIN T3 ON y WHERE z" gives " INNER JOIN T2 ON x LEFT JOIN T3 ON y".
  for (const char* word : {"LEFT", "RIGHT", "INNER"}) {
    const qsizetype at = FindKeyword(sql, QLatin1String(word), from + 4, false);
    if (at >= 0 && at < end && (join < 0 || at < join)) join = at;
  }
  if (join < 0) return;
  // The join text is trimmed, then stored with one leading space.
  DetailJoins = QLatin1Char(' ') + sql.mid(join, end - join).trimmed();
}

void TdmBase::LoadNumberDefs(const QString& tableName) {
  if (!Brokers) return;
  QVariant rows;
  // Each row is field, precision, scale. A failed query leaves NumberDefs as it was.
  if (!Brokers->QueryData(QStringLiteral("NUMFD"), QStringLiteral("01"), rows, QVariantList{tableName})) return;
  QSet<QString> known;
  // Names already listed, upper-cased, so repeated loads and duplicate rows keep the first
  // definition. Example: row ("QTY", 16, 6) adds "QTY=16.6".
  for (const QString& line : NumberDefs) known.insert(line.section(QLatin1Char('='), 0, 0).trimmed().toUpper());
  for (const QVariant& row : rows.toList()) {
    const QVariantList cells = row.toList();
    const QString field = VarToStr(cells.value(0)).trimmed();
    if (field.isEmpty() || known.contains(field.toUpper())) continue;
    known.insert(field.toUpper());
    NumberDefs.append(field + QLatin1Char('=') + VarToStr(cells.value(1)).trimmed() + QLatin1Char('.') +
                      VarToStr(cells.value(2)).trimmed());
  }
}

// --- opening ----------------------------------------------------------------------------

int TdmBase::MainPacketRecords() const {
  // Missing, zero or not a number: the designer's packet size stays.
  const int serverMax = Brokers ? Brokers->GetMaxRecord() : 0;
  // This is cdsMain's current setting, which after an earlier opening is that opening's packet
  // size, not necessarily the design value.
  return serverMax > 0 ? serverMax : cdsMain->PacketRecords();
}

bool TdmBase::OpenMainData() {
  const int packet = MainPacketRecords();
  cdsMain->SetPacketRecords(packet);
  MainTable = ServerValue(QStringLiteral("M11_TABLE"));
  SetKeyFields(ServerValue(QStringLiteral("M11_KEY")));
  // The select lists are parsed only when SYS150 starts with an upper-case 'Y'; otherwise they
  // keep their earlier values.
  if (SysParam(QStringLiteral("SYS150")).startsWith(QLatin1Char('Y'))) {
    SetSelectList(ServerValue(QStringLiteral("M11_SELECT")));
    SetDetailSelect(ServerValue(QStringLiteral("D11_SELECT")));
  }
  // A failure to open the main data propagates to the caller; only the colour opening below is
  // shielded.
  cdsMain->Open();
  LabelAuditFields(cdsMain);
  try {
    cdsMainColor->SetPacketRecords(packet);
    cdsMainColor->SetRemoteServer(MIDAS);
    cdsMainColor->SetProviderName(QStringLiteral("pvdColor"));
    cdsMainColor->Open();
  } catch (const std::exception&) {
    // Colour rules are an extra; the records open without them.
  }
  // The result reflects cdsMain alone, whatever happened to the colour dataset.
  return cdsMain->Active();
}

void TdmBase::ShowMainAuditFields(bool show) { ShowAuditFields(cdsMain, show); }

// --- the main dataset's handlers -----------------------------------------------------

void TdmBase::cdsMainNewRecord(TDataSet* dataSet) {
  // Audit stamp, then the overridable InitNewRecord, then FillNullFields, in that order.
  StampAuditFields(dataSet);
  InitNewRecord();
  FillNullFields(dataSet);
}

void TdmBase::cdsMainAfterEdit(TDataSet* dataSet) {
  // Audit fields are stamped only when an owner form exists and reports EditState 1.
  if (OwnerForm() && OwnerForm()->EditState() == 1) StampAuditFields(dataSet);
}

void TdmBase::cdsMainBeforePost(TDataSet* dataSet) {
  // Without an owner form nothing is checked and the post goes ahead.
  if (OwnerForm() && !OwnerForm()->CheckRequired(dataSet)) Abort();
}

void TdmBase::cdsMainBeforeScroll(TDataSet* dataSet) {
  // Clearing FetchOnScroll stops the extra packet fetches before each scroll.
  if (FetchOnScroll) FetchOnEof(qobject_cast<TClientDataSet*>(dataSet), dsMain);
}

void TdmBase::cdsMainAfterScroll(TDataSet* dataSet) {
  if (!OwnerForm()) return;
  try {
    OwnerForm()->AfterScrollRights(dataSet);
  } catch (const std::exception&) {
    // Rights shown on the toolbar are refreshed on the next scroll; a
    // failure here must not stop the user moving through the rows.
  }
}

void TdmBase::cdsMainAfterOpen(TDataSet* /*dataSet*/) {
  ApplyAllCurrencyFormats();
  // When AppServer is not a dispatch interface, ServerRecordCount keeps its earlier value.
  if (VarIsDispatch(AppServer)) ServerRecordCount = DispCall(AppServer, QStringLiteral("GetRecCount")).toInt();
}

// --- base-data rights ---------------------------------------------------------------

bool TdmBase::GetBaseDataRights(TDataSet* dataSet, const QString& prefix, QString& denied) {
  denied.clear();
  // A null, closed or empty dataset counts as fully covered, with denied empty.
  if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
  QString pre = prefix;
  // Example: "M11" becomes "M11_", so the column list comes from server value "M11_KEY".
  if (!pre.contains(QLatin1Char('_'))) pre += QLatin1Char('_');
  const QString columnList = ServerValue(pre + QStringLiteral("KEY"));
  // A prefix starting with F in either case reads the detail: key and table from the D11 values,
  // and keys from the child dataset named cdsBody1.
  const bool detail = pre.startsWith(QLatin1Char('F'), Qt::CaseInsensitive);
  const QString keyFields = detail ? ServerValue(QStringLiteral("D11_KEY")) : KeyFields;
  const QString alias = detail ? ServerValue(QStringLiteral("D11_TABLE")) : ServerValue(pre + QStringLiteral("TABLE"));
  TDataSet* keyed = detail ? findChild<TDataSet*>(QStringLiteral("cdsBody1")) : cdsMain;
  const QString logName = Brokers ? Brokers->ProgramID : objectName();
  QVariant answer;
  const int rows = dataSet->RecordCount();
  try {
    QString where;
    // With no keyed dataset the condition stays empty and the server is asked without one.
    if (keyed) BuildKeyWhere(keyed, keyFields, where, alias, columnList);
    QVariantList args{pre, where, rows};
    answer = VarToDispatch(AppServer)->Invoke(QStringLiteral("GetBaseLimitedRecs"), args, ByRefArg(0) | ByRefArg(1));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    WriteAlertLog(logName, QStringLiteral("BaseCD-876(对单身或子单身加基础数据权限时出错):") + ExceptionMessage(e),
                  QStringLiteral("D"));
    return true;
  }
  // A blank, non-array or empty answer also counts as fully covered.
  if (VarIsBlank(answer) || !VarIsArray(answer) || answer.toList().isEmpty()) return true;
  try {
    const QVariantList r = answer.toList();
    // The first element is the number of permitted rows: 0 denies everything, and a negative count
    // or one equal to the row count permits all.
    const int permitted = r.value(0).toInt();
    if (permitted == 0) {
      denied = QStringLiteral("ALL");
      return false;
    }
    if (permitted < 0 || permitted == rows) return true;
    QSet<QString> keys;
    // The second element holds the permitted keys, compared as strings.
    for (const QVariant& k : r.value(1).toList()) keys.insert(VarToStr(k));
    QList<TField*> columns;
    for (const QString& c : columnList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      // Entries may be qualified as "T.COL"; only the part after the last dot is used, and columns
      // the dataset lacks are dropped.
      const QString name = c.section(QLatin1Char('.'), -1).trimmed();
      if (TField* f = dataSet->FindField(name)) columns.append(f);
    }
    // Both guards last until the end of this try block, across the whole row walk.
    TControlsDisabled quiet(dataSet);
    TPositionKept kept(dataSet);
    QStringList refused;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      QStringList parts;
      // Each value is padded with spaces to its field's size and joined with '-'. Example: "A1" in
      // a 4-wide field and "X" in a 3-wide one give "A1  -X  ".
      for (TField* f : columns) parts.append(f->AsString().leftJustified(f->Size(), QLatin1Char(' ')));
      const QString key = parts.join(QLatin1Char('-'));
      if (keys.contains(key)) continue;
      // At most four refused keys are listed; a fifth becomes "..." and ends the walk, so six
      // refusals read "k1;k2;k3;k4;...".
      if (refused.size() == 4) {
        refused.append(QStringLiteral("..."));
        break;
      }
      refused.append(key);
    }
    denied = refused.join(QLatin1Char(';'));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    WriteAlertLog(logName, QStringLiteral("BaseCD-876(解读对单身或子单身加基础数据权限的结果时出错):") + ExceptionMessage(e),
                  QStringLiteral("D"));
  }
  // After a partial count the result is false even when every key matched (denied then empty). A
  // failure reading the answer also ends here.
  return false;
}

// The names match the enumerators; ParseDigitType reads the digit type in currency list names back
// through them.
QString TdmBase::DigitTypeName(TCurrencyDigitType type) {
  switch (type) {
    case cdtPrice: return QStringLiteral("cdtPrice");
    case cdtMoney: return QStringLiteral("cdtMoney");
    case cdtUnitCost: return QStringLiteral("cdtUnitCost");
    case cdtCostsAmount: return QStringLiteral("cdtCostsAmount");
  }
  return QString();
}

}  // namespace vantor
