// TfrmRadical: the base of every program window the shell opens. It adds
// what a program form needs of the host: the broker to the work centre's
// services, the data module and its handshake with the application server,
// the login context, the user's rights on the program, the help key, the
// lookup (F2) protocol shared by the F2 key and the lookup combo, the start
// parameters and run mode the controller sets, and the window caption.
//
// One F2 routine of a program serves three callers: the F2 key (phase 0, a
// lookup window opens), the lookup combo asking what to open (phase 1, the
// broker keeps the request instead of opening a window) and the combo
// handing back a choice (phase 2, the broker answers with that choice). The
// phase and the handed-back value are reset however the routine ends, so a
// rule that aborts inside it cannot leave the next F2 key in a stale phase.
#pragma once

#include "data/BrokerOwner.h"
#include "data/DataModuleOwner.h"
#include "forms/QXForm.h"
#include "platform/ui/KeyCodes.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>

class QLineEdit;
class QPaintEvent;

namespace vantor {

class TBrokers;
class TdmRadical;
class TDataSet;
class TField;
class TInteraParam;
class TInteraReturn;

// Rights 0..63 and host rights 0..8 as bit sets of their element numbers.
using TRightSet = quint64;
using THostRightSet = quint16;
constexpr TRightSet RightBit(int element) { return TRightSet(1) << element; }
constexpr TRightSet RightRange(int first, int last) {
  TRightSet set = 0;
  for (int e = first; e <= last; ++e) set |= RightBit(e);
  return set;
}

// Makes the program's data module; the form owns what it makes.
using TDataModuleClass = std::function<TdmRadical*(QObject* owner, IDataModuleOwner* form)>;

class TfrmRadical : public TQXForm, public IBrokerOwner, public IDataModuleOwner {
  Q_OBJECT

public:
  // The rights of a form before the server said anything: every field page,
  // every command, no refused page.
  static constexpr TRightSet kCreationRights = RightRange(0, 14) | RightRange(22, 59);
  // What is left when the server gave no power data: no command at all.
  static constexpr TRightSet kNoCommandRights = RightRange(15, 29);
  static constexpr THostRightSet kAllHostRights = 0x1FF;

  explicit TfrmRadical(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TfrmRadical() override;

  // --- fields ---
  int DateKind = 1;
  QString DateSeparatorText;
  QString Version;
  TRightSet Rights = kCreationRights;
  THostRightSet HostRights = kAllHostRights;
  TdmRadical* DataModule = nullptr;  // owned
  int SqlType = 0;
  QVariant ExtraLoginValue;
  int ProductKindValue = 3;
  QString ParamText;
  QVariant ParamValue;
  quint8 RunMode = 0;
  QString ReportProgram;
  qint64 HostWindow = 0;
  QString GroupList;
  TBrokers* Brokers;  // owned
  QVariant ModeValue;
  QVariant ReturnValue;
  int ResultCode = 0;
  QString ConfigDatabase;
  QString ConfigClientPath;
  quint8 ConfigReserved = 0;
  QString ConfigIniPath;
  QString ModuleFileName;
  QString ExtraPower;
  QString ConfigCreateGif;
  quint8 F2PhaseValue = 0;
  bool FastInput = false;
  bool CloseOnPaint = false;
  QVariant F2OpenParams;
  QVariant F2ReturnValueData;

  bool HasRightElement(int element) const { return element >= 0 && element < 64 && (Rights & RightBit(element)); }

  // --- overridable operations ---
  virtual void F2Lookup(TKeyCode& key, QWidget* control);
  virtual void F3Lookup(TKeyCode& key, QWidget* control);
  virtual void F4Lookup(TKeyCode& key, QWidget* control);
  virtual void F11Lookup(TKeyCode& key, QWidget* control);
  virtual void AfterShow() {}
  virtual void AfterCreate() {}
  virtual void AfterInit() {}
  virtual void AfterLogin();
  virtual void LoadClientConfig();
  virtual int RunWorkProgram(const QString& programId, const QString& paramText);
  virtual void GetProgramName(const QString& programId, QString& name);
  virtual void ApplyUserSettings() {}
  virtual void BindUDFControls() {}
  // Raises when the form cannot work: the services or the application
  // server refused, or the server could not be reached. The window must
  // not be shown then.
  virtual bool InitForm(const QVariant& loginArray);
  virtual void ApplyRights() {}
  virtual TDataModuleClass DataModuleClass() const;
  virtual void GetProgramCode(QString& code) const;
  virtual void GetHelpTopic(const QString& prefix, QString& topic) const;

  // --- operations ---
  void SetModuleFileName(const QString& fileName) { ModuleFileName = fileName; }
  bool IsHosted();
  void LocalizeForm();
  void LocalizeModule();
  void ParseRights(const QString& powerData, const QString& groupList, const QString& extraPower);
  void PickDate(TField* field);
  void PickPhrase(TField* field);
  void FillFromLookup(TField* field, const QString& fieldList, bool option, bool secondOption,
                      const QVariant& params, const QString& lookupName, const QString& tableName);
  void RebindDataSource(QObject* component);
  void ShowHelp();
  void ArrangeToolButtons(QWidget* toolbar);

  // The help prefix of a program code ("RTNI01" gives "1101"); empty when
  // the code's fourth character has no help book.
  static QString HelpPrefix(const QString& programCode);
  // The program code in a module's file name ("rtni01c.so" gives "RTNI01").
  static QString ProgramCodeOf(const QString& moduleFileName);

  // --- conversions of the converter ---
  QVariant DBToUI(const QVariant& value) const;
  QVariant ProgramToUI(const QVariant& value) const;
  QVariant UIToProgram(const QVariant& value) const;
  QVariant ConvertVariant(int direction, const QVariant& value) const;

  // --- published handlers ---
  void FormCreate(QObject* sender);
  void FormDestroy(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);
  void FormKeyDown(QObject* sender, TKeyCode& key, TShiftState shift);
  void FormKeyPress(QObject* sender, QChar& key);
  void FormResize(QObject* sender);
  void FormShow(QObject* sender);
  void FormPaint(QObject* sender);
  void GetBaseClassParam(QObject* sender, TInteraParam* param);
  void SetReturn(QObject* sender, TInteraReturn* result);

  // --- IBrokerOwner ---
  QWidget* DialogOwner() override { return this; }
  qint64 WindowHandle() const override;
  QString Caption() const override { return TQXForm::Caption(); }
  const TCodeConverter* Converter() const override { return QxConverter; }
  int F2Phase() const override { return F2PhaseValue; }
  void SetF2OpenParams(const QVariant& params) override { F2OpenParams = params; }
  QVariant F2ReturnValue() const override { return F2ReturnValueData; }
  bool HasRight(int element) const override { return HasRightElement(element); }
  int ProductKind() const override { return ProductKindValue; }

  // --- IDataModuleOwner ---
  quint8 EditState() const override { return 0; }

protected:
  void LookupRequest(int message, QWidget* control) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void StartStandAlone();
  void CallLookup(TKeyCode key, QWidget* control, quint8 phase);
  void FocusUnlessInGrid(QWidget* control);
  QLineEdit* FocusedEdit() const;
  QString CurrentEditText(TField* field) const;
  void AssignLookupRow(TField* field, const QStringList& names, const QVariantList& row, bool& first);
  void ShowInCustomEdit(TDataSet* dataSet, const QString& fieldName, const QString& text) const;
};

// True when the widget is an item view (a grid) or lies inside one.
bool IsInGrid(const QWidget* widget);

}  // namespace vantor
