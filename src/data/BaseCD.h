// TdmBase: the data module of an entry program's main dataset. On top of
// the connection and field handlers of TdmRadical it owns cdsMain with its
// data source and the colour-rule dataset, stamps the audit fields, fetches
// rows packet by packet while the user scrolls, formats and limits numbers
// by the currency, quantity and column-size rules the server holds, and
// answers which rows of a dataset the user's base-data rights cover.
//
// A field list names fields of one or more dataset components: groups
// separated by ";", each "component:FIELD1,FIELD2".
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/RadicalCD.h"

namespace vantor {

class TDataSource;

enum TCurrencyDigitType { cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount };

// The decimal counts of one currency (columns MF003..MF006 of CMSMF). A
// code the server does not know is kept as a setting without Found, so it
// is asked for once; it gives no decimals rule (-1), never 0.
struct TCurrencySetting {
  QString Code;
  bool Found = false;
  int Price = 0;
  int Money = 0;
  int UnitCost = 0;
  int CostsAmount = 0;
  int Digits(TCurrencyDigitType type) const;
};

// Named field lists in the order added: the name says what the list is for
// (a decimal count, or a currency source and digit type); an entry may carry
// a number of its own (the decimal count that overrides the name).
class TFieldLists {
public:
  struct TEntry {
    QString Name;
    QString Fields;
    std::optional<int> Tag;
  };
  void Add(const QString& name, const QString& fields, std::optional<int> tag = std::nullopt) {
    entries_.append({name, fields, tag});
  }
  // The fields of the first entry of that name (letter case ignored).
  QString Values(const QString& name) const;
  const QList<TEntry>& Entries() const { return entries_; }
  int Count() const { return int(entries_.size()); }
  bool IsEmpty() const { return entries_.isEmpty(); }
  void Clear() { entries_.clear(); }

private:
  QList<TEntry> entries_;
};

class TdmBase : public TdmRadical {
  Q_OBJECT

public:
  explicit TdmBase(QObject* owner = nullptr, IDataModuleOwner* form = nullptr);
  ~TdmBase() override;

  // --- components ---
  TwwClientDataSet* cdsMain;
  TDataSource* dsMain;
  TwwClientDataSet* cdsMainColor;
  TDataSource* dsMainColor;

  // --- fields ---
  QString KeyFields;
  QString SelectList;
  QString DetailSelectList;
  QString DetailJoins;
  QStringList NumberDefs;  // "FIELD=precision.scale"
  int ServerRecordCount = 0;
  bool FetchOnScroll = true;
  QString QuantityFields;
  QString MainTable;
  bool MoneyAutoZero = true;
  bool MoneyThousand = true;
  bool QuantityAutoZero = true;
  bool QuantityThousand = true;
  TFieldLists DecimalFieldLists;   // name: decimal count 0..10
  QString QuantityDecimals;        // "sys068" once read
  TFieldLists CurrencyFieldLists;  // name: source "||" digit type
  QMap<QString, TCurrencySetting> CurrencySettings;  // by currency code

  // --- overridable operations ---
  virtual bool IsLocalServer() const;
  virtual void SetKeyFields(const QString& text);
  virtual void SetSelectList(const QString& sql);
  virtual void SetDetailSelect(const QString& sql);
  virtual void AfterConnect() {}
  virtual void LoadNumberDefs(const QString& tableName);
  virtual void ApplyCurrencyFormats(TDataSet* dataSet, TField* field, const QString& currencyCode);
  virtual void HookCurrencyField(TField* field);
  // True when every row of the dataset is covered; otherwise Denied lists
  // the keys refused ("ALL" when nothing is).
  virtual bool GetBaseDataRights(TDataSet* dataSet, const QString& prefix, QString& denied);
  virtual bool CanModify() { return true; }
  bool OpenMainData() override;
  virtual void ShowMainAuditFields(bool show);

  // --- numbers ---
  void SetQuantityFields(const QString& list);
  void ApplyNumberFormats(const QString& list, int decimals, bool money);
  // -1 when the currency has no setting.
  int GetCurrencyDigits(const QString& code, TCurrencyDigitType digitType);
  void ApplyAllCurrencyFormats();
  void LoadNumberDisplaySettings();
  // -1 when no rule gives the field a number of decimals.
  int GetFieldDecimals(const QString& fieldName);
  // The value, or 0 when it does not fit the field's column size.
  double LimitNumber(const QString& fieldName, int decimals, bool report, double value);

  // --- handlers ---
  void NumberFieldSetText(TField* field, const QString& text);
  void MoneyFieldGetText(TField* field, QString& text, bool displayText);
  void QuantityFieldGetText(TField* field, QString& text, bool displayText);

  void DataModuleCreate();
  void DataModuleDestroy();
  void cdsMainNewRecord(TDataSet* dataSet);
  void cdsMainAfterEdit(TDataSet* dataSet);
  void cdsMainBeforePost(TDataSet* dataSet);
  void cdsMainBeforeScroll(TDataSet* dataSet);
  void cdsMainAfterScroll(TDataSet* dataSet);
  void cdsMainAfterOpen(TDataSet* dataSet);
  void cdsMainBeforeOpen(TDataSet* /*dataSet*/) {}

  static QString DigitTypeName(TCurrencyDigitType type);

protected:
  // The packet size OpenMainData gives the main datasets.
  int MainPacketRecords() const;
  // The decimals of the quantity rule, then of the decimal lists (-1: none).
  int QuantityRuleDecimals(const QString& fieldName);
  // The decimals of the currency rule (-1: none).
  int CurrencyRuleDecimals(const QString& fieldName);
  QString ServerValue(const QString& name) const;
  QString SysParam(const QString& name) const;
  // A dataset component by name: the module's, else the form's.
  TDataSet* FindDataSetComponent(const QString& name) const;
  // A field component by name among the module's datasets.
  TField* FindFieldComponent(const QString& name) const;
  // The display format of a number with decimals (-1: none) and options.
  static QString NumberDisplayFormat(int decimals, bool thousand, bool autoZero);
  // LimitNumber for a field whose label the messages name.
  double LimitFieldNumber(const QString& fieldName, const QString& label, int decimals, bool report, double value);
};

}  // namespace vantor
