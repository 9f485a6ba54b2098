// TdmRadical: the root of the program's data modules. It owns the socket
// connections to the application server (the program's data object and the
// lookup-data object), performs the server handshake for its form, keeps
// the server date the audit stamps carry, fills and shows the seven audit
// fields, and offers the field handlers that derived modules bind by name:
// dates of every display kind, month-days, year-months, years, months,
// days, times, second counts, percentages, number formats and code entry
// resolved through the server.
//
// Stored forms: dates "YYYYMMDD", year-months "YYYYMM", month-days "MMDD",
// times "HHMM", months and days two digits, second counts as integers shown
// "HHHH:MM:SS". Display forms follow DateFormatKind (1 y/m/d, 2 m/d/y,
// 3 d/m/y, 4 and 5 with Republic-of-China years of at least two and three
// digits) and DateSeparator.
//
// A refusing rule shows its coded message through the broker and ends in
// the silent abort. Everything the module asks of its form goes through
// IDataModuleOwner; handlers it detaches or events it suspends for a moment
// are put back by scope guards, also when the routine raises.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/DataModuleOwner.h"

namespace vantor {

class TBrokers;
class TClientDataSet;
class TDataSet;
class TField;
class TSocketConnection;
class TwwClientDataSet;
struct TReconcileError;

class TdmRadical : public QObject {
  Q_OBJECT

public:
  // The program's server object when a derived module names none.
  static inline const QString kDataServerClass = QStringLiteral("NEXSRV01S.Class1");
  static inline const QString kLookupServerClass = QStringLiteral("PickWinS.Class1");

  explicit TdmRadical(QObject* owner = nullptr, IDataModuleOwner* form = nullptr);
  ~TdmRadical() override;

  void SetOwnerForm(IDataModuleOwner* form) { form_ = form; }
  IDataModuleOwner* OwnerForm() const { return form_; }

  // --- components ---
  QObject* SOB;                         // never attached: one server per connection
  TSocketConnection* MIDAS;             // the program's data object
  TwwClientDataSet* cdsSaveCondition;   // saved query conditions
  TSocketConnection* scLookUpData;      // the lookup-data object

  // --- fields ---
  quint32 DateFormatKind = 1;
  QString DateSeparator = QStringLiteral("/");
  bool ConnectFlag = false;
  QString ServerDate;
  QVariant AppServer;
  QPointer<TField> BarCodeModeField;
  TBrokers* Brokers = nullptr;  // the form's; not owned

  // --- overridable operations ---
  virtual void InitNewRecord() {}
  virtual void StampAuditFields(TDataSet* dataSet);
  virtual bool OpenMainData() { return false; }
  // True when the server accepted the login. A server that refused it
  // refuses the values asked next with its reason, which raises, as do
  // connection failures.
  virtual bool ConnectServer();
  virtual bool ConnectLookupServer();
  virtual bool ApplyDataSet(TClientDataSet* dataSet);
  virtual void OpenNestedDataSets();

  // --- audit fields ---
  static bool IsAuditField(const QString& name);
  void ShowAuditFields(TDataSet* dataSet, bool show);
  void LabelAuditFields(TDataSet* dataSet);
  void RefreshServerDate();
  void FillNullFields(TDataSet* dataSet);

  // --- codes checked by the server ---
  bool CheckCode(TField* field, const QString& table, const QString& severity, QVariant& result,
                 const QVariant& params = QVariant(), const QString& kind = QStringLiteral("01"));
  bool CheckCodeAndFill(TField* field, const QString& table, const QString& severity, const QVariant& params,
                        const QString& targetList, const QString& kind = QStringLiteral("01"));
  bool LookupCode(TField* field, const QString& table, QVariant& result, const QVariant& params = QVariant(),
                  const QString& kind = QStringLiteral("01"));
  bool LookupCodeList(TField* field, const QString& table, QVariant& list, const QVariant& params = QVariant(),
                      const QString& kind = QStringLiteral("01"));
  bool CheckCodeUnique(TField* field, const QString& table, const QString& severity,
                       const QString& keyList = QString(), const QString& kind = QStringLiteral("01"));

  // --- texts and conditions ---
  void InstallTextConversion();
  // The condition "alias.COLUMN='value' and ..." of the fields' stored
  // values: text quoted with quotes doubled, numbers in invariant form,
  // dates as YYYYMMDD; never the display text a handler makes of them.
  static void BuildKeyWhere(TDataSet* dataSet, const QString& fieldList, QString& where,
                            const QString& defaultAlias, const QString& columnList = QString());
  // Sends a new condition to the dataset's provider and opens it again.
  // When the server refuses it the user is told and the rows already
  // fetched stay as they were; false then.
  bool ReopenWithCondition(TClientDataSet* dataSet, const QString& condition, const QString& extra = QString());
  // A refused row of a change batch: shown to the user and written to the
  // alert log under the program ID.
  void ReportReconcileError(const TReconcileError& error);

  // --- published handlers ---
  // Binds the handler of that name to the event it serves (OnGetText,
  // OnSetText or OnValidate); false for a name that is not a handler.
  bool BindFieldHandler(TField* field, const QString& handlerName);
  static QStringList FieldHandlerNames();

  void DataModuleCreate();
  void DataModuleDestroy() {}

  void DateFieldGetText(TField* field, QString& text, bool displayText);
  void DateFieldSetText(TField* field, const QString& text);
  void DateFieldValidate(TField* field);
  QString DateFieldEditMask() const;
  void DateTimeFieldGetText(TField* field, QString& text, bool displayText);
  void MDFieldGetText(TField* field, QString& text, bool displayText);
  void MDFieldSetText(TField* field, const QString& text);
  void MDFieldValidate(TField* field);
  QString MDFieldEditMask() const;
  void YMFieldGetText(TField* field, QString& text, bool displayText);
  void YMFieldSetText(TField* field, const QString& text);
  void YMFieldValidate(TField* field);
  QString YMFieldEditMask() const;
  void YearFieldGetText(TField* field, QString& text, bool displayText);
  void YearFieldSetText(TField* field, const QString& text);
  QString YearFieldEditMask() const;
  void MonthFieldSetText(TField* field, const QString& text);
  void MonthFieldValidate(TField* field);
  static QString MonthFieldEditMask() { return QStringLiteral("99;1; "); }
  void DayFieldSetText(TField* field, const QString& text);
  void DayFieldValidate(TField* field);
  static QString DayFieldEditMask() { return QStringLiteral("99;1; "); }
  void TimeFieldGetText(TField* field, QString& text, bool displayText);
  void TimeFieldSetText(TField* field, const QString& text);
  void TimeFieldValidate(TField* field);
  static QString TimeFieldEditMask() { return QStringLiteral("99:99;1; "); }
  void SecondFldGetText(TField* field, QString& text, bool displayText);
  void SecondFldSetText(TField* field, const QString& text);
  static QString SecondFieldEditMask() { return QStringLiteral("9999:99:99;1; "); }
  void PercentFieldGetText(TField* field, QString& text, bool displayText);
  void PercentFieldSetText(TField* field, const QString& text);
  static QString PercentFieldEditMask() { return QStringLiteral("###.##%;1; "); }
  // The display format for a number of decimals (negative: format unchanged).
  static QString NumberFieldDisplayFormat(int decimals, const QString& current = QString());
  static QString NumberFieldEditFormat() { return QStringLiteral("##0.#######"); }

  void ProviderFieldSetText(TField* field, const QString& text, const QString& kind);
  void CustomerFieldSetText(TField* field, const QString& text);
  void CostFieldSetText(TField* field, const QString& text, const QVariant& params = QVariant(),
                        const QString& kind = QStringLiteral("66"), const QString& table = QStringLiteral("ACTMA"));
  void BarCodeFieldSetText(TField* field, const QString& text, const QVariant& params = QVariant(),
                           const QString& kind = QStringLiteral("63"), const QString& table = QStringLiteral("INVMB"));
  void DOGetText(TField* field, QString& text, bool displayText);
  void DOSetText(TField* field, const QString& text);

protected:
  // The form's converter applied to a text; the text itself without one.
  QString UIToDB(const QString& text) const;
  QString DBToUI(const QString& text) const;
  // A coded message through the broker (nothing without one).
  void Message(const QString& kind, const QString& code, const QVariantList& args = {});
  // The message, then the silent abort.
  [[noreturn]] void Refuse(const QString& kind, const QString& code, const QVariantList& args = {});
  bool InEditOrInsert(TField* field) const;
  QString YearPartMask() const;
  QString YearText(int year) const;

private:
  void ConnectTo(TSocketConnection* connection, const QString& address, int port, const QString& serverClass,
                 QVariant* server);
  // Code entry through the broker's lookup: the rule's parameter decides.
  void ResolveCode(TField* field, const QString& converted, const QString& table, const QString& kind,
                   const QVariant& params);
  QVariant ConvertedParams(const QVariant& params) const;

  IDataModuleOwner* form_;
};

}  // namespace vantor
