// Rights and state of the entry form: the edit state and its status word,
// which commands the rights, the host and the dataset allow, the extra-power
// list, per-record rights by creator and group, and the access the rights
// give the governed field lists.
#include "forms/BaseCF.h"

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "language/CodeConverter.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

#include <QMetaProperty>
#include <QWidget>

namespace vantor {

namespace {

// Tries a menu item, a widget, a published Enabled property, then a QAction, in that order. A
// command matching none of these is left unchanged.
void SetEnabled(QObject* command, bool enabled) {
  if (auto* item = qobject_cast<TMenuItem*>(command)) item->SetEnabled(enabled);
  else if (auto* widget = qobject_cast<QWidget*>(command)) widget->setEnabled(enabled);
  else if (command->metaObject()->indexOfProperty("Enabled") >= 0) command->setProperty("Enabled", enabled);
  else if (auto* action = qobject_cast<QAction*>(command)) action->setEnabled(enabled);
}

// Whether the component publishes Enabled (its own property, or a widget's).
bool HasEnabled(const QObject* component) {
  // ApplyExtraPower uses this check to skip components it cannot switch.
  return component->metaObject()->indexOfProperty("Enabled") >= 0 || component->isWidgetType() ||
         qobject_cast<const QAction*>(component);
}

}  // namespace

// --- state ------------------------------------------------------------------------

void TfrmBase::SetEditState(quint8 state) {
  // Maps the edit state to the status code used by ShowState and StateText: modify gives 2, add
  // gives 3, anything else gives 1.
  EditStateValue = state;
  ShowState(state == esModify ? 2 : state == esAdd ? 3 : 1);
}

QString TfrmBase::StateText(int code) const {
  // The code is clamped to 1..3 and made an index, so code 0 shows the first word and code 7 the
  // third.
  const int index = qBound(1, code, 3) - 1;
  // Without a converter the page is taken as 936, so the native words are shown. Any page other
  // than 950 and 936 gets the English words.
  const QString page = QxConverter ? QxConverter->UICodePage() : QStringLiteral("936");
  if (page != QLatin1String("950") && page != QLatin1String("936")) {
    const char* english[] = {"Browse", "Edit", "Insert"};
    return QLatin1String(english[index]);
  }
  const QString words[] = {QStringLiteral("浏览"), QStringLiteral("更改"), QStringLiteral("新增")};
  // The native words pass through ProgramToUI only when Converted is set and a converter exists.
  return Converted && QxConverter ? QxConverter->ProgramToUI(words[index]).toString() : words[index];
}

void TfrmBase::ShowState(int code) {
  // Status panel 0 shows the state, and every state change reapplies the command rights.
  Status->SetPanelText(0, StateText(code));
  ApplyRights();
}

// --- commands -----------------------------------------------------------------------

void TfrmBase::ApplyRights() {
  // A command is enabled only when three things agree: the form's Can flag, a bit of HostRights
  // (bit 0 add, 1 modify, 2 query, 3 delete, 4 print), and the dataset state. Example: HostRights
  // 5 (binary 101) allows add and query but blocks modify and delete.
  TClientDataSet* main = MainDataSet();
  if (!main) return;
  const bool browsing = !InEditing(main);
  // hasRows is false while editing or when the dataset is empty (Bof and Eof both true). Modify,
  // delete, print and navigation all need it.
  const bool hasRows = browsing && !(main->Bof() && main->Eof());
  const auto host = [this](int element) { return (HostRights >> element) & 1; };
  const bool add = browsing && CanAdd && host(0);
  const bool query = browsing && CanQuery && host(2);
  const bool modify = hasRows && CanModify && host(1);
  const bool remove = hasRows && CanDelete && host(3);
  for (QObject* c : {static_cast<QObject*>(btnAdd), static_cast<QObject*>(miAdd)}) SetEnabled(c, add);
  for (QObject* c : {static_cast<QObject*>(btnQuery), static_cast<QObject*>(miQuery)}) SetEnabled(c, query);
  for (QObject* c : {static_cast<QObject*>(btnEdit), static_cast<QObject*>(miEdit)}) SetEnabled(c, modify);
  for (QObject* c : {static_cast<QObject*>(btnDelete), static_cast<QObject*>(miDelete)}) SetEnabled(c, remove);
  btnPrint->SetEnabled(hasRows && CanPrint && host(4));
  const QList<QObject*> navigation{btnFirst, miFirst, btnPrior, miPrior, btnNext, miNext, btnLast, miLast};
  for (QObject* c : navigation) SetEnabled(c, hasRows);
  miExit->SetEnabled(browsing);
  // The item viewer is shown only when the main dataset is open, has rows and DocumentFields is
  // set.
  const bool document = main->Active() && !main->IsEmpty() && !DocumentFields.isEmpty();
  miViewItem->SetVisible(document);
  miViewItem->SetEnabled(document);
  ChangeFlag = false;
  // Extra power runs last, so its entries override the enabling done above.
  ApplyExtraPower();
}

// ExtraPower reads like "btnAdd=Y;miDelete=N". "Y" enables the component and any other value
// disables it. Entries without "=", or naming an unknown component or one without Enabled, are
// skipped.
void TfrmBase::ApplyExtraPower() {
  for (const QString& entry : ExtraPower.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    QObject* component = FindComponent(entry.left(eq).trimmed());
    if (component && HasEnabled(component))
      SetEnabled(component, entry.mid(eq + 1).trimmed() == QLatin1String("Y"));
  }
}

void TfrmBase::LoadRightFlags() {
  CanQuery = HasRightElement(37);
  CanAdd = HasRightElement(36);
  CanPrint = HasRightElement(42);
  const int others[] = {32, 34, 33, 35, 43, 44};
  for (int i = 0; i < 6; ++i) OtherRightFlags[i] = HasRightElement(others[i]);
  // While element 31 is held, modify, delete and the last three other flags are left as they are,
  // for AfterScrollRights to set per record. Otherwise they come straight from their elements.
  if (!HasRightElement(31)) {
    CanModify = HasRightElement(38);
    CanDelete = HasRightElement(39);
    OtherRightFlags[6] = HasRightElement(40);
    OtherRightFlags[7] = HasRightElement(41);
    OtherRightFlags[8] = HasRightElement(45);
  }
  // Ends with ApplyRights so the commands follow the new flags at once.
  ApplyRights();
}

void TfrmBase::AfterScrollRights(TDataSet* dataSet) {
  if (!dataSet) return;
  if (HasRightElement(31) && dataSet->Active()) {
    const TField* creatorField = dataSet->FindField(QStringLiteral("CREATOR"));
    const TField* groupField = dataSet->FindField(QStringLiteral("USR_GROUP"));
    const QString creator = creatorField ? creatorField->AsString().trimmed() : QString();
    const QString group = groupField ? groupField->AsString().trimmed() : QString();
    // Own records, records of the user's groups, everybody else's.
    const int sets[3][5] = {{38, 39, 40, 41, 45}, {47, 48, 49, 50, 52}, {54, 55, 56, 57, 59}};
    // Defaults to the rights for other users' records.
    int set = 2;
    // A blank creator or the current user selects the own-record set. Otherwise a group found in
    // GroupList inside single or double quotes selects the group set. The quotes keep group "SALE"
    // from matching "'SALES'".
    if (creator.isEmpty() || creator == Brokers->UserID) set = 0;
    else if (!group.isEmpty() && (GroupList.contains(QLatin1Char('\'') + group + QLatin1Char('\'')) ||
                                  GroupList.contains(QLatin1Char('"') + group + QLatin1Char('"'))))
      set = 1;
    // Each row of the table gives modify, delete and then the three other flags 6 to 8.
    CanModify = HasRightElement(sets[set][0]);
    CanDelete = HasRightElement(sets[set][1]);
    for (int i = 0; i < 3; ++i) OtherRightFlags[6 + i] = HasRightElement(sets[set][2 + i]);
  }
  // LoadRightFlags reloads the general flags but leaves the per-record ones just set while element
  // 31 is held. It also calls ApplyRights.
  LoadRightFlags();
  ShowRecordCounter(dataSet);
}

void TfrmBase::ShowRecordCounter(TDataSet* dataSet) {
  TdmBase* dm = BaseModule();
  const int count = dm ? dm->ServerRecordCount : 0;
  const int recNo = dataSet->Active() ? dataSet->RecNo() : 0;
  // Panel 3 shows "record/count", such as "4/120", or just the count when there is no record
  // number. The count comes from the module's server count, or 0 without a module.
  Status->SetPanelText(3, recNo > 0 ? QStringLiteral("%1/%2").arg(recNo).arg(count) : QString::number(count));
}

// --- login and initialisation ------------------------------------------------------

void TfrmBase::AfterLogin() {
  TdmBase* dm = BaseModule();
  // Without a base module only the inherited login runs.
  if (!dm) {
    TfrmRadical::AfterLogin();
    return;
  }
  TfrmRadical::AfterLogin();
  // Order matters: the data sources are rebound before the module's AfterConnect, and the state
  // and per-record rights for cdsMain are shown after it.
  dm->ShowMainAuditFields(false);
  for (TDataSource* source : dm->findChildren<TDataSource*>()) RebindDataSource(source);
  dm->AfterConnect();
  ShowState(1);
  AfterScrollRights(dm->cdsMain);
  // The last status panel shows the server address, " - ", then the port.
  Status->SetPanelText(Status->Panels()->Count() - 1,
                       dm->MIDAS->Address() + QStringLiteral(" - ") + QString::number(dm->MIDAS->Port()));
}

void TfrmBase::LoadClientConfig() {
  TfrmRadical::LoadClientConfig();
  // These flags are forced after the inherited configuration loads, whatever it set.
  UseItemTable = true;
  ChangeFlag = false;
  PreviewPrint = false;
}

void TfrmBase::AfterInit() {
  if (TdmBase* dm = BaseModule()) {
    // For each of field lists A and B, holding the read-only element makes the fields read-only.
    // Otherwise, lacking the other element hides them; holding it leaves them unchanged.
    if (HasRightElement(34)) ApplyFieldAccess(RightFieldsA, QStringLiteral("ReadOnly"));
    else if (!HasRightElement(32)) ApplyFieldAccess(RightFieldsA, QStringLiteral("Disabled"));
    if (HasRightElement(35)) ApplyFieldAccess(RightFieldsB, QStringLiteral("ReadOnly"));
    else if (!HasRightElement(33)) ApplyFieldAccess(RightFieldsB, QStringLiteral("Disabled"));
    const QString sys024 = Brokers->GetSysParam(QStringLiteral("SYS024")).trimmed();
    // SYS024 value "1" hides both lists, "3" only list A, "2" only list B, and anything else
    // neither.
    if (sys024 == QLatin1String("1") || sys024 == QLatin1String("3"))
      ApplyFieldAccess(Sys024FieldsA, QStringLiteral("Disabled"));
    if (sys024 == QLatin1String("1") || sys024 == QLatin1String("2"))
      ApplyFieldAccess(Sys024FieldsB, QStringLiteral("Disabled"));
    PrefixBlankHints();
    dm->LoadNumberDisplaySettings();
  }
  // Both settings fall back to true when the user has none stored.
  FocusPageOne = GetUserSetting(QStringLiteral("InputSettings001"), QStringLiteral("IsFocusPageOne"), true);
  KeepOnAdd = GetUserSetting(QStringLiteral("InputSettings002"), QStringLiteral("IsKeepOnAdd"), true);
}

// A hint whose short part (before "|") is blank would show an empty tip
// over the control; a blank in front keeps the tip shown.
void TfrmBase::PrefixBlankHints() {
  // Only direct children are checked, so controls nested inside panels keep their hints.
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QString hint = control->toolTip();
    if (!hint.isEmpty() && hint.section(QLatin1Char('|'), 0, 0).trimmed().isEmpty())
      control->setToolTip(QLatin1Char(' ') + hint);
  }
}

// --- field access -------------------------------------------------------------------

void TfrmBase::ApplyFieldAccess(const QString& fieldList, const QString& mode) {
  TdmBase* dm = BaseModule();
  if (!dm || fieldList.trimmed().isEmpty()) return;
  // The mode is compared case-insensitively. Any mode other than ReadOnly hides the field and
  // unbinds its controls. Unknown datasets or fields are skipped.
  const bool readOnly = mode.compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0;
  for (const TFieldListGroup& group : SplitFieldList(fieldList)) {
    auto* dataSet = dm->findChild<TDataSet*>(group.Component);
    if (!dataSet) continue;
    for (const QString& name : group.Fields) {
      TField* field = dataSet->FindField(name);
      if (!field) continue;
      if (readOnly) field->SetReadOnly(true);
      else field->SetVisible(false);
      SetFieldAccessOnControls(field->FieldName(), readOnly);
    }
  }
}

void TfrmBase::SetFieldAccessOnControls(const QString& fieldName, bool readOnly) {
  // Matches every bound control at any depth by field name, case-insensitively. Read-only controls
  // lose their tab stop and focus. Hidden ones are unbound and disabled. Both take the form's
  // window colour as their base so they look inactive.
  const QColor formColour = palette().color(QPalette::Window);
  for (QWidget* control : findChildren<QWidget*>()) {
    const QVariant bound = control->property("DataField");
    if (!bound.isValid() || bound.toString().compare(fieldName, Qt::CaseInsensitive) != 0) continue;
    if (readOnly) {
      // The library's ReadOnly where the control publishes it, Qt's otherwise.
      control->setProperty(control->metaObject()->indexOfProperty("ReadOnly") >= 0 ? "ReadOnly" : "readOnly", true);
      control->setProperty("TabStop", false);
      control->setFocusPolicy(Qt::NoFocus);
    } else {
      control->setProperty("DataField", QString());
      control->setEnabled(false);
    }
    QPalette p = control->palette();
    p.setColor(QPalette::Base, formColour);
    control->setPalette(p);
  }
}

}  // namespace vantor
