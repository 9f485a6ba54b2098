// TBrokers: a form's gateway to the shell's work centre and its three
// services (validator, lookup service, counter service). The rest of the
// program calls typed operations here instead of late-bound members; the
// broker adds the login context every call carries, keeps the program row,
// the system parameters and the server values for local lookups, and shows
// coded messages from the server's message table.
//
// Failures: checks and queries answer false on any failure, after writing it
// to the alert log, so that a rule's "not found" path runs but the failure is
// never silent; a missing service answers Unassigned or empty.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/BrokerOwner.h"
#include "data/NameValues.h"
#include "platform/ui/DialogHost.h"

namespace vantor {

class TDataSet;

// Bits of TBrokers::ServiceMask: which services AttachServices obtains.
enum : quint8 { smValidator = 2, smLookupService = 4, smCounterService = 8 };

// What a caller adds to a lookup request besides table, kind and parameters.
struct TLookupOptions {
  QVariant Params;            // array of values
  bool Option = false;        // element 3 (code-entry handlers: false)
  QString Text;               // element 4 (the current text)
  qint64 Window = 0;          // element 7; 0: the owner form's handle
  bool SecondOption = true;   // element 9 (code-entry handlers: true)
  QString CallerTexts[3];     // elements 11..13
};

class TBrokers : public QObject {
  Q_OBJECT

public:
  explicit TBrokers(QObject* owner = nullptr, IBrokerOwner* form = nullptr);
  ~TBrokers() override;

  void SetOwnerForm(IBrokerOwner* form) { form_ = form; }
  IBrokerOwner* OwnerForm() const { return form_; }

  // --- login context and program row ---
  QString ProgramID, UserID, UserGroup, CompanyID, DatabaseName;
  QString ProgramName;
  QString ReportProgram;
  QStringList ProgramRow;  // every column of the program record as read
  bool ProgramFlag = false;
  quint8 ProgramKind = 0;   // "W" 1, "E" 2, "Z" 3, else 0

  TNameValues SysParams;
  TNameValues ServerValues;
  quint8 ServiceMask = 15;  // as created: every service

  QVariant WorkCenter;
  QVariant LookupService;
  QVariant Validator;
  QVariant CounterService;

  // --- services ---
  bool AttachServices();
  // Why the last AttachServices failed ("" after a success), for the form
  // to tell the user instead of opening half-working.
  const QString& AttachError() const { return attachError_; }
  bool LoadSysParams();
  void SetSysParam(const QString& name, const QString& value) { SysParams.Set(name, value); }
  QString GetSysParam(const QString& name) const { return SysParams.Value(name); }
  void LoadProgramInfo();

  bool CheckValue(const QString& table, const QString& kind, QVariant& result, const QVariant& params);
  bool QueryData(const QString& table, const QString& kind, QVariant& result, const QVariant& params);
  QVariant GetCounter(const QString& name, const QVariant& params);
  QVariant LookupData(const QString& table, const QString& kind, QVariant& result,
                      const TLookupOptions& options = {});
  // The next number proposed for the key field that ends fieldList; false
  // (number "unKnow") when the validator has none or fails.
  bool QueryMaxSeq(TDataSet* dataSet, const QString& table, QString& number, const QString& dateText,
                   const QString& fieldList);

  // --- messages ---
  QString GetMessageText(const QString& kind, const QString& code);
  TModalResult ShowCodedMessage(const QString& kind, const QString& code, const QVariantList& args = {},
                                int codePage = 936, bool abortOnWarning = true, int defaultButton = 2);

  // --- pickers of the lookup service ---
  QString ShowInputDay(bool minguo, const QString& text);
  QString GetPhrase(const QString& text);
  QVariant ShowCharaters(int mode, bool flag, const QString& user = QString(),
                         const QString& company = QString(), const QString& handle = QString());
  QString GetCalcValue(const QString& text);

  // --- other programs ---
  int RunProgram(const QString& programId, const QVariant& object, bool report, const QVariant& params);
  // True when the work centre printed or previewed (its answer >= 0).
  bool RunReport(const QVariant& object, const QVariant& params);
  // The work centre's answer to the last RunReport: 0 or more printed; -8
  // the user cancelled; -9 no such record; -10 printing failed; -1 no
  // report program; -2 it could not be loaded; -4, -5 no right to run it;
  // other negatives: it failed otherwise; kNoWorkCenter without one.
  int LastReportAnswer = 0;
  static constexpr int kNoWorkCenter = -100;

  // --- values ---
  int GetProductID();
  int GetMaxRecord() const;
  QString GetProgramName() const { return ProgramName; }
  QString GetReportProgram() const { return ReportProgram; }
  QString GetProgramName2(const QString& programId);

private:
  void PrepareValidator();
  bool CallValidator(const char* member, const QString& table, const QString& kind, QVariant& result,
                     const QVariant& params);
  QString UICodePage() const;
  QString ConvertForDB(const QString& text) const;
  qint64 OwnerHandle() const;
  void LogFailure(int place, const QString& message) const;

  IBrokerOwner* form_;
  QString attachError_;
};

}  // namespace vantor
