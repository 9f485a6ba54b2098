// The program form's life: creation, the stand-alone start, initialisation
// with the login, the handshake through the data module, rights, caption,
// keys, help and closing.
#include "forms/RadicalCF.h"

#include "data/Brokers.h"
#include "data/KnlRadical.h"
#include "data/RadicalCD.h"
#include "language/CodeConverter.h"
#include "language/LangComponents.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/LookupRequest.h"
#include "platform/variant/Variants.h"
#include "support/VantorINI.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPaintEvent>

namespace vantor {

namespace {

// The executable as the stand-alone launcher names it; see IsHosted.
const char* const kStandAloneVariable = "VANTOR_STANDALONE";

// A missing entry reads as an empty string, so a short login array leaves the user, company or
// database empty instead of failing.
QString LoginText(const QVariantList& login, int index) {
  return index < login.size() ? login.at(index).toString() : QString();
}

// Canonical paths resolve links and relative parts; a file that does not exist gives an empty
// canonical path, and the empty check means two such files never count as the same.
bool SameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

// Walks the whole parent chain, so an editor opened inside a grid's cell counts as being in the
// grid.
bool IsInGrid(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(w)) return true;
  return false;
}

TfrmRadical::TfrmRadical(QObject* owner, QWidget* parent)
    : TQXForm(owner, parent), Brokers(new TBrokers(this, this)) {
  Brokers->setObjectName(QStringLiteral("Brokers"));
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* s) { FormCreate(s); });
  OnDestroy.Set(QStringLiteral("FormDestroy"), [this](QObject* s) { FormDestroy(s); });
  OnClose.Set(QStringLiteral("FormClose"), [this](QObject* s, TCloseAction& a) { FormClose(s, a); });
  OnKeyDown.Set(QStringLiteral("FormKeyDown"), [this](QObject* s, TKeyCode& k, TShiftState sh) { FormKeyDown(s, k, sh); });
  OnKeyPress.Set(QStringLiteral("FormKeyPress"), [this](QObject* s, QChar& k) { FormKeyPress(s, k); });
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject* s) { FormShow(s); });
}

TfrmRadical::~TfrmRadical() { BeforeDestruction(); }

// --- creation -----------------------------------------------------------------

void TfrmRadical::FormCreate(QObject* sender) {
  // The base handler sets TranslateOnShow; it is cleared again because a program form translates
  // in LocalizeForm during InitForm, after the login.
  TQXForm::FormCreate(sender);
  TranslateOnShow = false;
  // Rights and host rights start full; AfterLogin and ParseRights narrow them once the server
  // answers.
  Rights = kCreationRights;
  HostRights = kAllHostRights;
  ParamText.clear();
  RunMode = 0;
  // Only a stand-alone start runs the login from here.
  if (!IsHosted()) StartStandAlone();
  for (QObject* component : Components())
    if (component->property("ImeName").isValid()) component->setProperty("ImeName", QString());
  F2PhaseValue = 0;
}

void TfrmRadical::StartStandAlone() {
  try {
    // With no host, the form creates the work centre and connects it itself.
    Brokers->WorkCenter = CreateOleObject(QStringLiteral("CorvaneWorkCenter.Manager"));
    DispCall(Brokers->WorkCenter, QStringLiteral("Connect"));
    const QVariantList login{QStringLiteral("QX"), QStringLiteral("LYUiki58"), QStringLiteral("LYUiki58"), 0,
                             QString()};
    // A false result or any exception ends in CloseOnPaint, so the window closes itself after its
    // first paint instead of during creation.
    CloseOnPaint = !InitForm(login);
  } catch (const EAbort&) {
    // An abort closes the window without any message.
    CloseOnPaint = true;
  } catch (const std::exception& e) {
    // Any other exception is shown in an error box owned by the parent widget before the window is
    // marked to close.
    TMessageRequest request = TMessageRequest::Standard(ExceptionMessage(std::current_exception()), mtError, {mbOK});
    request.Caption = QStringLiteral("Error!!");
    request.Owner = parentWidget();
    vantor::MessageDlg(request);
    CloseOnPaint = true;
  }
}

// The shell runs on the original platform from its own folder, so the
// executable's path told a hosted start apart. Here the shell, the tests and
// any launcher are plain executables wherever they lie, and the module's code
// is linked straight into the test executables, so neither the path nor the
// file holding the code can tell. Only the stand-alone launcher knows what it
// is: it says so in VANTOR_STANDALONE before it creates the form. Every other
// process hosts the module.
bool TfrmRadical::IsHosted() {
  // Once ModuleFileName is known, a name ending in .exe means stand-alone; any other name is
  // hosted unless it is the running executable itself.
  if (!ModuleFileName.isEmpty()) {
    if (ExtractFileExt(ModuleFileName).compare(QLatin1String(".exe"), Qt::CaseInsensitive) == 0) return false;
    return !SameFile(ModuleFileName, QCoreApplication::applicationFilePath());
  }
  // Example: with VANTOR_STANDALONE=1 the executable's path is recorded, so later calls take the
  // branch above, where SameFile matches it and they again answer stand-alone.
  if (qEnvironmentVariable(kStandAloneVariable) != QLatin1String("1")) return true;
  ModuleFileName = QCoreApplication::applicationFilePath();
  return false;
}

// --- initialisation -----------------------------------------------------------

bool TfrmRadical::InitForm(const QVariant& loginArray) {
  // The window stays hidden while it initialises.
  Hide();
  const QVariantList login = loginArray.toList();
  // A stand-alone start gets an empty matrix as its extra value; a hosted one needs at least five
  // login entries and takes entry 4.
  if (!IsHosted()) {
    ExtraLoginValue = QVariant::fromValue(TVarMatrix(0, 0, 0, 0));
  } else if (login.size() - 1 > 3) {
    ExtraLoginValue = login.at(4);
  } else {
    // The close is queued, so initialisation still runs to its end and the window closes only once
    // control is back in the event loop.
    Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000038"));
    QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
  }
  try {
    // A broker that raises here leaves product kind 3, the value the field starts with.
    ProductKindValue = Brokers->GetProductID();
  } catch (const std::exception&) {
    ProductKindValue = 3;
  }
  LoadClientConfig();
  Brokers->UserID = LoginText(login, 0);
  Brokers->CompanyID = LoginText(login, 1);
  Brokers->DatabaseName = LoginText(login, 2);
  QString code;
  GetProgramCode(code);
  // Upper-cased here too because GetProgramCode is virtual and an override may return any case.
  Brokers->ProgramID = code.toUpper();
  // Without the work centre's services every check, lookup and message of
  // the window would fail one by one; better to say why now.
  if (!Brokers->AttachServices())
    throw EOleError(QStringLiteral("%1: the work centre's services are not available%2")
                        .arg(Brokers->ProgramID,
                             Brokers->AttachError().isEmpty() ? QString() : QStringLiteral(": ") + Brokers->AttachError()));
  // System parameters are loaded before AfterLogin, which reads SYS001 and SYS002 from them.
  Brokers->LoadSysParams();
  AfterLogin();
  // Localisation comes after AfterLogin, which has already given any data module the broker and
  // the date settings.
  LocalizeForm();
  LocalizeModule();
  // Example: program name "Stock" and a ZKM002 value "HQ" give the caption "Stock[HQ]".
  SetCaption(Brokers->ProgramName + QLatin1Char('[') + Brokers->GetSysParam(QStringLiteral("ZKM002")) + QLatin1Char(']'));
  QFont formFont = font();
  TCodeConverter::ApplyFontCharset(QxConverter->UIConvertMode(), formFont);
  setFont(formFont);
  AfterInit();
  // The host window handle is login entry 3; an array of three entries or fewer leaves 0.
  HostWindow = login.size() > 3 ? login.at(3).toLongLong() : 0;
  // A blank report program from the broker keeps whatever ReportProgram already holds.
  if (!Brokers->GetReportProgram().trimmed().isEmpty()) ReportProgram = Brokers->GetReportProgram();
  ConfigDatabase = Brokers->DatabaseName;
  return true;
}

void TfrmRadical::AfterLogin() {
  bool ok = false;
  // A blank or non-numeric SYS001 value falls back to date kind 1.
  DateKind = Brokers->GetSysParam(QStringLiteral("SYS001")).trimmed().toInt(&ok);
  if (!ok) DateKind = 1;
  DateSeparatorText = Brokers->GetSysParam(QStringLiteral("SYS002"));
  // Without a data module the handshake is skipped and the rights stay as they were created.
  if (!DataModule) return;
  DataModule->Brokers = Brokers;
  // A form whose handshake failed would keep the rights it was created
  // with, add, modify and delete among them: it must not open at all, and
  // holds no command right meanwhile.
  Rights = kNoCommandRights;
  if (!DataModule->ConnectServer())
    throw EOleError(QStringLiteral("%1: the application server refused the login of user %2 to company %3")
                        .arg(Brokers->ProgramID, Brokers->UserID, Brokers->CompanyID));
  // After ConnectServer, the server's values give the user's group and the three strings
  // ParseRights decodes.
  Brokers->UserGroup = Brokers->ServerValues.Value(QStringLiteral("USER_GROUP"));
  ParseRights(Brokers->ServerValues.Value(QStringLiteral("POWER_DATA")),
              Brokers->ServerValues.Value(QStringLiteral("GROUP_LIST")),
              Brokers->ServerValues.Value(QStringLiteral("EX_POWER")));
  DataModule->DateFormatKind = quint32(DateKind);
  DataModule->DateSeparator = DateSeparatorText;
  // The SQL type is asked of the application server by name.
  SqlType = DispCall(DataModule->AppServer, QStringLiteral("WhatIs"), {QStringLiteral("SQLTYPE")}).toInt();
}

void TfrmRadical::LoadClientConfig() {
  TVantorIniC ini;
  ini.ReadSettings();
  ConfigClientPath = ini.WorkPath;
  ConfigIniPath = ini.IniFileName;
  ConfigCreateGif = ini.CreateGifBeforeSendEF;
  ConfigReserved = 0;
}

void TfrmRadical::LocalizeForm() {
  // Conversion runs before translation, and the screen fonts are applied last, after both have
  // changed the texts.
  ConvertOnce();
  TranslateForm(this);
  QxConverter->ApplyScreenFonts();
}

void TfrmRadical::LocalizeModule() {
  if (!DataModule) return;
  // The module's text conversion is installed before its translation.
  DataModule->InstallTextConversion();
  TranslateModule(DataModule);
}

TDataModuleClass TfrmRadical::DataModuleClass() const {
  // A derived form may return its own factory; the form owns the module it makes.
  return [](QObject* owner, IDataModuleOwner* form) { return new TdmRadical(owner, form); };
}

// --- rights -------------------------------------------------------------------

void TfrmRadical::ParseRights(const QString& powerData, const QString& groupList, const QString& extraPower) {
  // Rights drop to no commands first, so an empty power string leaves exactly that set after its
  // error message.
  Rights = kNoCommandRights;
  GroupList = groupList;
  ExtraPower = extraPower;
  if (powerData.isEmpty()) {
    Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000004"));
    return;
  }
  // Example: "A,y,N,NY,YN,NNY" grants 0..14 and 37, then 30 (field 1 is 'y'), 38 (field 3,
  // character 2), 46 (field 4, character 1) and 55 (field 5, character 3); field 0 is not read
  // here.
  const QStringList f = powerData.split(QLatin1Char(','));
  const auto field = [&](int i) { return i < f.size() ? f.at(i) : QString(); };
  // Character n (from 1) of a field is the letter.
  const auto is = [&](int i, int n, QChar letter) { return field(i).size() >= n && field(i).at(n - 1) == letter; };
  const auto yes = [&](int i) { return field(i) == QLatin1String("Y") || field(i) == QLatin1String("y"); };
  // The field pages 0..14 and element 37 are granted whenever power data is present.
  TRightSet r = RightRange(0, 14) | RightBit(37);
  if (yes(1)) r |= RightBit(30);
  if (yes(2)) r |= RightBit(31);
  // Each pair maps a character position of field 3 to a right: a 'Y' at position 7 grants 32,
  // while an 'R' there grants 34.
  const int f3Yes[][2] = {{2, 38}, {3, 39}, {4, 40}, {5, 41}, {6, 42}, {7, 32}, {8, 33}, {9, 36}, {10, 43}, {11, 44}, {12, 45}};
  for (const auto& [n, element] : f3Yes)
    if (is(3, n, QLatin1Char('Y'))) r |= RightBit(element);
  if (is(3, 7, QLatin1Char('R'))) r |= RightBit(34);
  if (is(3, 8, QLatin1Char('R'))) r |= RightBit(35);
  // Positions 1 to 7 of fields 4 and 5 grant elements 46..52 and 53..59.
  for (int n = 1; n <= 7; ++n) {
    if (is(4, n, QLatin1Char('Y'))) r |= RightBit(45 + n);
    if (is(5, n, QLatin1Char('Y'))) r |= RightBit(52 + n);
  }
  Rights = r;
}

// --- program code and help -----------------------------------------------------

QString TfrmRadical::ProgramCodeOf(const QString& moduleFileName) {
  // The name is cut at its first dot and then back to its last digit; a name with no digit before
  // the dot gives an empty code.
  const QString name = ExtractFileName(moduleFileName);
  qsizetype end = name.indexOf(QLatin1Char('.'));
  if (end < 0) end = name.size();
  while (end > 0 && !name.at(end - 1).isDigit()) --end;
  return name.left(end).toUpper();
}

void TfrmRadical::GetProgramCode(QString& code) const { code = ProgramCodeOf(ModuleFileName); }

QString TfrmRadical::HelpPrefix(const QString& programCode) {
  // Examples: "RTNQ07" gives "1407", "RTNA12" gives "6412" and "RTNM03" gives "8403"; any other
  // fourth character gives no prefix, and then ShowHelp does nothing.
  if (programCode.size() < 4) return QString();
  const QChar c = programCode.at(3).toUpper();
  QString digit;
  if (c == QLatin1Char('I') || c == QLatin1Char('Q')) digit = QStringLiteral("1");
  else if (c == QLatin1Char('A')) digit = QStringLiteral("6");
  else if (c == QLatin1Char('M')) digit = QStringLiteral("8");
  else return QString();
  return digit + (c == QLatin1Char('I') ? QStringLiteral("1") : QStringLiteral("4")) + programCode.right(2);
}

void TfrmRadical::ShowHelp() {
  QString code;
  GetProgramCode(code);
  const QString prefix = HelpPrefix(code);
  if (prefix.isEmpty()) return;
  QString topic;
  GetHelpTopic(prefix, topic);
  // The work centre's help gets the first three characters of the code together with the topic.
  DispCall(Brokers->WorkCenter, QStringLiteral("CallHelp"), {QVariantList{code.left(3), topic}});
}

void TfrmRadical::GetHelpTopic(const QString& prefix, QString& topic) const {
  // The default topic is the prefix followed by "0000" ("11010000" for "1101"); it stays when the
  // form is not active or has no focused control.
  topic = prefix + QStringLiteral("0000");
  QWidget* control = ActiveControl();
  if (!isActiveWindow() || !control) return;
  // A control's own non-zero HelpContext takes precedence over any field-based topic.
  const int context = control->property("HelpContext").toInt();
  if (context != 0) {
    topic = QString::number(context);
    return;
  }
  QString fieldName;
  QString part;
  if (const auto* view = [&]() -> const QAbstractItemView* {
        for (QWidget* w = control; w; w = w->parentWidget())
          if (auto* v = qobject_cast<QAbstractItemView*>(w)) return v;
        return nullptr;
      }()) {
    fieldName = view->property("SelectedField").toString();
    part = QStringLiteral("2");
  } else {
    fieldName = control->property("DataField").toString();
    QObject* source = control->property("DataSource").value<QObject*>();
    QObject* dataSet = source ? source->property("DataSet").value<QObject*>() : nullptr;
    // A bound control yields a field topic only when its data set is named cdsMain; any other
    // control keeps the default topic.
    if (!dataSet || dataSet->objectName() != QLatin1String("cdsMain")) return;
    part = QStringLiteral("1");
  }
  // Example: prefix "1101" and field "AB123X" of cdsMain give "1101" + "1" + "123" = "11011123"; a
  // field whose third character is not a digit keeps the default.
  if (fieldName.size() >= 3 && fieldName.at(2).isDigit()) topic = prefix + part + fieldName.mid(2, 3);
}

// --- showing, painting, closing -----------------------------------------------

void TfrmRadical::FormShow(QObject* sender) {
  TQXForm::FormShow(sender);
  if (isMinimized()) showNormal();
  AfterShow();
  raise();
  activateWindow();
}

void TfrmRadical::FormPaint(QObject*) {
  // Queued, so the close happens after the paint event returns rather than inside it.
  if (CloseOnPaint) QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
}

void TfrmRadical::paintEvent(QPaintEvent* e) {
  TQXForm::paintEvent(e);
  FormPaint(this);
}

// The host window is repainted by the host's own toolkit here; nothing to refresh.
void TfrmRadical::FormResize(QObject*) {}

void TfrmRadical::resizeEvent(QResizeEvent* e) {
  TQXForm::resizeEvent(e);
  FormResize(this);
}

void TfrmRadical::FormClose(QObject*, TCloseAction&) {
  if (!DataModule) return;
  // Both socket connections are dropped on closing; either one may be null.
  for (TSocketConnection* connection : {DataModule->MIDAS, DataModule->scLookUpData})
    if (connection && connection->Connected()) connection->SetConnected(false);
}

void TfrmRadical::FormDestroy(QObject*) {}

qint64 TfrmRadical::WindowHandle() const { return qint64(const_cast<TfrmRadical*>(this)->winId()); }

// --- keys ---------------------------------------------------------------------

void TfrmRadical::FormKeyDown(QObject*, TKeyCode& key, TShiftState shift) {
  QWidget* control = ActiveControl();
  switch (key) {
    case VK_F1: ShowHelp(); break;
    // The F2 key goes through CallLookup in phase 0, the phase in which a lookup window opens,
    // rather than calling F2Lookup directly.
    case VK_F2: CallLookup(key, control, 0); break;
    case VK_F3: F3Lookup(key, control); break;
    case VK_F4: F4Lookup(key, control); break;
    case VK_F11: F11Lookup(key, control); break;
    default:
      // Ctrl+Alt+V, without Shift, shows the properties of the module's file.
      if (key == TKeyCode('V') && shift.Contains(ssCtrl) && shift.Contains(ssAlt) && !shift.Contains(ssShift))
        ShowFileProperties(ModuleFileName);
  }
}

void TfrmRadical::FormKeyPress(QObject*, QChar& key) {
  // Enter outside a grid is swallowed and moves the focus to the next control; inside a grid it is
  // left for the grid.
  if (key != QChar(VK_RETURN)) return;
  QWidget* control = ActiveControl();
  if (IsInGrid(control)) return;
  key = QChar();
  focusNextChild();
}

void TfrmRadical::LookupRequest(int message, QWidget* control) {
  // The key is a local copy, so any change a handler makes to it does not reach the window that
  // posted the request.
  TKeyCode key = 0;
  switch (message) {
    case WM_LOOKUP_F2: CallLookup(VK_F2, control, 0); return;
    case WM_LOOKUP_F3: key = VK_F3; F3Lookup(key, control); return;
    case WM_LOOKUP_F4: key = VK_F4; F4Lookup(key, control); return;
    case WM_LOOKUP_F11: key = VK_F11; F11Lookup(key, control); return;
    default: return;
  }
}

// The control is focused only if it exists, lies outside any grid, is enabled and visible, and
// accepts focus; otherwise nothing happens.
void TfrmRadical::FocusUnlessInGrid(QWidget* control) {
  if (control && !IsInGrid(control) && control->isEnabled() && control->isVisible() &&
      control->focusPolicy() != Qt::NoFocus)
    control->setFocus();
}

void TfrmRadical::F2Lookup(TKeyCode&, QWidget* control) { FocusUnlessInGrid(control); }
void TfrmRadical::F3Lookup(TKeyCode&, QWidget* control) { FocusUnlessInGrid(control); }
void TfrmRadical::F4Lookup(TKeyCode&, QWidget* control) { FocusUnlessInGrid(control); }
void TfrmRadical::F11Lookup(TKeyCode&, QWidget* control) { FocusUnlessInGrid(control); }

// --- other programs -------------------------------------------------------------

int TfrmRadical::RunWorkProgram(const QString& programId, const QString& paramText) {
  return Brokers->RunProgram(programId, paramText, true, QVariantList{0, 0, QVariant()});
}

void TfrmRadical::GetProgramName(const QString& programId, QString& name) { name = Brokers->GetProgramName2(programId); }

// --- conversions ----------------------------------------------------------------

QVariant TfrmRadical::DBToUI(const QVariant& value) const { return QxConverter->DBToUI(value); }
QVariant TfrmRadical::ProgramToUI(const QVariant& value) const { return QxConverter->ProgramToUI(value); }
QVariant TfrmRadical::UIToProgram(const QVariant& value) const { return QxConverter->UIToProgram(value); }
QVariant TfrmRadical::ConvertVariant(int direction, const QVariant& value) const {
  return QxConverter->ConvertVariant(direction, value);
}

}  // namespace vantor
