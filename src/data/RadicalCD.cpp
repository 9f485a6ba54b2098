// TdmRadical: connections, handshake, audit fields, server code checks,
// text conversion and conditions. The field handlers are in
// RadicalCDFields.cpp.
#include "data/RadicalCD.h"

#include <QDate>

#include "data/Brokers.h"
#include "data/KnlRadical.h"
#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "support/LibStrs.h"
#include "support/LibVCLs.h"
#include "support/VantorINI.h"

namespace vantor {

namespace {

// One audit column: its field name, the language key of its display label, and the default text
// passed along with that key.
struct TAuditField {
  const char* Name;
  const char* Key;
  const char* Default;
};

const TAuditField kAuditFields[] = {
    {"COMPANY", "sCompany", "公司编号"},      {"CREATOR", "sCreator", "录入者"},
    {"USR_GROUP", "sGroup", "组编号"},        {"CREATE_DATE", "sCreateDate", "录入日期"},
    {"MODIFIER", "sModifier", "更改者"},      {"MODI_DATE", "sModiDate", "更改日期"},
    {"FLAG", "sFlag", "标识"},
};

void WriteText(TField* field, const QString& text) {
  // A null field, meaning a column the dataset lacks, is skipped, so datasets missing some audit
  // columns can still be stamped.
  if (field) SetFieldText(field, text, true);
}

// The flag count the record had on the server: the fetched FLAG of a
// modified record, or the current one of a record not yet changed.
int ServerFlagCount(TDataSet* ds, TField* flag) {
  // Example: a record fetched with FLAG 5 is stamped -6. After a refused batch, the row may hold
  // 6, but OldValue still answers 5, so the next edit stamps -6 again, not -7. A blank old value
  // falls back to the current FLAG, and an old value that is not a number counts as 0.
  auto* cds = qobject_cast<TClientDataSet*>(ds);
  if (cds && cds->UpdateStatus() == usModified) {
    const QVariant old = flag->OldValue();
    bool ok = false;
    const double v = VarToStr(old).trimmed().toDouble(&ok);
    if (!VarIsBlank(old)) return ok ? int(v) : 0;
  }
  return FlagValue(ds);
}

}  // namespace

TdmRadical::TdmRadical(QObject* owner, IDataModuleOwner* form) : QObject(owner), form_(form) {
  setObjectName(QStringLiteral("dmRadical"));
  // Every component is a child of this object, so the findChildren walks in OpenNestedDataSets and
  // InstallTextConversion reach the datasets made here.
  SOB = new QObject(this);
  SOB->setObjectName(QStringLiteral("SOB"));
  MIDAS = new TSocketConnection(this);
  MIDAS->setObjectName(QStringLiteral("MIDAS"));
  MIDAS->SetSupportCallbacks(false);
  cdsSaveCondition = new TwwClientDataSet(this);
  cdsSaveCondition->setObjectName(QStringLiteral("cdsSaveCondition"));
  cdsSaveCondition->SetProviderName(QStringLiteral("pvdConSave"));
  cdsSaveCondition->SetRemoteServer(MIDAS);
  cdsSaveCondition->SetStoreDefs(true);
  cdsSaveCondition->SetValidateWithMask(true);
  cdsSaveCondition->IndexDefs().Add(QStringLiteral("Index1"), QStringLiteral("NCONDITION;CREATOR;PROGRAMME"));
  cdsSaveCondition->SetIndexName(QStringLiteral("Index1"));
  // scLookUpData starts on the loopback address; ConnectLookupServer later points it at MIDAS's
  // address and port.
  scLookUpData = new TSocketConnection(this);
  scLookUpData->setObjectName(QStringLiteral("scLookUpData"));
  scLookUpData->SetServerGUID(QStringLiteral("{BB19C8CE-93C6-11D2-B924-0080C8938389}"));
  scLookUpData->SetServerName(kLookupServerClass);
  scLookUpData->SetAddress(QStringLiteral("127.0.0.1"));
  scLookUpData->SetSupportCallbacks(false);
  DataModuleCreate();
}

TdmRadical::~TdmRadical() { DataModuleDestroy(); }

// ConnectFlag is sent to the server with the login data in ConnectServer.
void TdmRadical::DataModuleCreate() { ConnectFlag = true; }

// --- connections --------------------------------------------------------------------

void TdmRadical::ConnectTo(TSocketConnection* connection, const QString& address, int port,
                           const QString& serverClass, QVariant* server) {
  connection->SetConnected(false);
  connection->SetAddress(address);
  connection->SetObjectBroker(nullptr);
  connection->SetPort(port);
  // Over TCP the connection creates the server object itself, by this name.
  connection->SetServerName(serverClass);
  // A connection still open after SetConnected(false) is left alone, and server is not written.
  if (connection->Connected()) return;
  if (IsLoopbackAddress(address)) {
    // The server lives in this process: no socket at all.
    const QVariant object = CreateOleObject(serverClass);
    connection->SetAppServer(object);
    if (server) *server = object;
    return;
  }
  // The loopback test comes first, so only a remote target needs an address. An empty one fails
  // here, before any socket is tried.
  if (address.trimmed().isEmpty())
    throw ESocketConnectionError(
        QStringLiteral("No application server is configured: VantorC.ini names no ServerIP"));
  connection->SetConnected(true);
  if (server) *server = connection->AppServer();
}

bool TdmRadical::ConnectServer() {
  QString host;
  // By default the host is empty and the port is the connection's default. The ini's server list
  // replaces them only when it reads without error and has at least two rows in its first
  // dimension. Host and port come from the first entry of the second dimension, and a port that is
  // not a positive integer keeps the default.
  int port = TSocketConnection::DefaultPort;
  {
    TVantorIniC ini;
    ini.ReadSettings();
    if (ini.ErrorCode.isEmpty() && VarIsMatrix(ini.ServerList)) {
      const TVarMatrix list = VarToMatrix(ini.ServerList);
      if (list.Count(2) > 0 && list.Count(1) > 1) {
        host = VarToStr(list(list.Low(1), list.Low(2))).trimmed();
        bool ok = false;
        const int p = VarToStr(list(list.Low(1) + 1, list.Low(2))).toInt(&ok);
        if (ok && p > 0) port = p;
      }
    }
  }
  // A server name set on MIDAS beforehand wins over kDataServerClass.
  const QString serverClass = MIDAS->ServerName().isEmpty() ? kDataServerClass : MIDAS->ServerName();
  ConnectTo(MIDAS, host, port, serverClass, &AppServer);
  // Without a dispatch object the answer is false, before any broker is needed.
  if (!VarIsDispatch(AppServer)) return false;
  if (!Brokers) throw EInvalidOperation(QStringLiteral("TdmRadical.ConnectServer: no broker assigned"));

  // The login data travels as one argument, which holds a list of six values.
  QVariantList args{QVariant(QVariantList{Brokers->ProgramID, Brokers->UserID, Brokers->CompanyID,
                                          Brokers->DatabaseName, ConnectFlag, Brokers->ProgramFlag})};
  const int result = VarToDispatch(AppServer)->Invoke(QStringLiteral("Connect"), args, ByRefArg(0)).toInt();
  // The server values are asked for whatever Connect answered: a server
  // that refused the login refuses them too, with the login's reason, and
  // that exception is what the form shows the user.
  // The server ends its lines with CR LF; a CR left on a value would travel
  // on into the audit stamps and the checks' marks.
  Brokers->ServerValues.SetLines(SplitLines(VarToStr(DispCall(AppServer, QStringLiteral("SvrData")))));
  // The lookup connection copies MIDAS's address and port, so it must follow MIDAS. The data is
  // opened only after both connections exist.
  ConnectLookupServer();
  OpenMainData();
  OpenNestedDataSets();
  // Only a Connect result of 0 counts as success; the connections and the opened data stay in
  // place either way.
  return result == 0;
}

bool TdmRadical::ConnectLookupServer() {
  ConnectTo(scLookUpData, MIDAS->Address(), MIDAS->Port(), kLookupServerClass, nullptr);
  return true;
}

void TdmRadical::OpenNestedDataSets() {
  for (TClientDataSet* cds : findChildren<TClientDataSet*>())
    if (cds->DataSetField() && !cds->Active()) cds->Open();
}

void TdmRadical::RefreshServerDate() {
  if (!VarIsDispatch(AppServer)) return;
  try {
    // Any failure of the server call sets ServerDate to the local date as yyyyMMdd. Without a
    // dispatch object it stays unchanged.
    ServerDate = VarToStr(DispCall(AppServer, QStringLiteral("Whatis"), {QStringLiteral("TODAY")}));
  } catch (const std::exception&) {
    ServerDate = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  }
}

bool TdmRadical::ApplyDataSet(TClientDataSet* dataSet) { return ApplyWithFlags(dataSet); }

// --- audit fields ---------------------------------------------------------------------

bool TdmRadical::IsAuditField(const QString& name) {
  // The name is compared without case against the seven names in kAuditFields.
  for (const TAuditField& a : kAuditFields)
    if (name.compare(QLatin1String(a.Name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TdmRadical::StampAuditFields(TDataSet* dataSet) {
  if (!dataSet || !Brokers) return;
  auto field = [dataSet](const char* name) { return dataSet->FindField(QLatin1String(name)); };
  TField* flag = field("FLAG");
  // A negative FLAG marks a record already stamped since the last apply, so a second pass keeps
  // the first stamp and its dates. States other than insert and edit stamp nothing.
  const int current = FlagValue(dataSet);
  if (dataSet->State() == dsInsert) {
    if (current < 0) return;
    WriteText(field("COMPANY"), Brokers->CompanyID);
    WriteText(field("CREATOR"), Brokers->UserID);
    WriteText(field("CREATE_DATE"), ServerDate);
    WriteText(field("USR_GROUP"), Brokers->UserGroup);
    // -1 is the first version, the value NextFlagStamp(0) gives.
    WriteText(flag, QStringLiteral("-1"));
  } else if (dataSet->State() == dsEdit) {
    if (current < 0) return;
    WriteText(field("MODIFIER"), Brokers->UserID);
    WriteText(field("MODI_DATE"), ServerDate);
    if (!flag) return;
    auto* cds = qobject_cast<TClientDataSet*>(dataSet);
    // A record not yet on the server stays a first version whatever is
    // retried; a modified one counts from what the server holds, so a
    // refused batch sent again carries the same FLAG, and 999 wraps once.
    const bool unsent = cds && cds->UpdateStatus() == usInserted;
    // Example: a fetched 998 gives -999. A fetched 999 gives 0, which is not negative, so a later
    // edit stamps again, from the same fetched value.
    WriteText(flag, QString::number(unsent ? -1 : NextFlagStamp(ServerFlagCount(dataSet, flag))));
  }
}

void TdmRadical::ShowAuditFields(TDataSet* dataSet, bool show) {
  if (!dataSet) return;
  for (TField* f : dataSet->Fields())
    if (IsAuditField(f->FieldName())) {
      f->SetVisible(show);
      f->SetReadOnly(show);
    }
}

void TdmRadical::LabelAuditFields(TDataSet* dataSet) {
  if (!dataSet) return;
  // The guard re-enables the controls even when a label lookup or a handler assignment raises.
  dataSet->DisableControls();
  struct TEnable {
    TDataSet* ds;
    ~TEnable() { ds->EnableControls(); }
  } enable{dataSet};
  for (const TAuditField& a : kAuditFields) {
    TField* f = dataSet->FindField(QLatin1String(a.Name));
    if (!f) continue;
    f->SetDisplayLabel(GetLangMessage(dtClient, QStringLiteral("TdmRadical"), QLatin1String(a.Key),
                                      QString::fromUtf8(a.Default)));
    if (f->FieldName().compare(QLatin1String("CREATE_DATE"), Qt::CaseInsensitive) == 0 ||
        f->FieldName().compare(QLatin1String("MODI_DATE"), Qt::CaseInsensitive) == 0)
      f->OnGetText.Set(QStringLiteral("DateTimeFieldGetText"),
                       [this](TField* fld, QString& text, bool display) { DateTimeFieldGetText(fld, text, display); });
  }
}

void TdmRadical::FillNullFields(TDataSet* dataSet) {
  if (!dataSet) return;
  for (TField* f : dataSet->Fields()) {
    // Only null data fields of string, wide string, fixed char, smallint, integer or float type
    // are filled: text with "" and numbers with "0". Memo, date and other types stay null.
    if (!f->IsNull() || f->FieldKind() != fkData) continue;
    const TFieldType t = f->DataType();
    const bool text = t == ftString || t == ftWideString || t == ftFixedChar;
    const bool number = t == ftSmallint || t == ftInteger || t == ftFloat;
    if (!text && !number) continue;
    // Detached for the moment so that no rule refuses an empty default; the
    // guard puts it back even when the write raises.
    struct TReattach {
      TField* f;
      TEventHandler saved;
      ~TReattach() { f->OnValidate.Restore(saved); }
    } reattach{f, f->OnValidate.Save()};
    f->OnValidate.Clear();
    SetFieldText(f, text ? QString() : QStringLiteral("0"), true);
  }
}

// --- messages and texts ---------------------------------------------------------------

void TdmRadical::Message(const QString& kind, const QString& code, const QVariantList& args) {
  if (Brokers) Brokers->ShowCodedMessage(kind, code, args);
}

void TdmRadical::Refuse(const QString& kind, const QString& code, const QVariantList& args) {
  Message(kind, code, args);
  // The coded message comes first, then Abort. Without a broker only the Abort happens.
  Abort();
}

QString TdmRadical::UIToDB(const QString& text) const {
  // Without a form or a converter, text passes unchanged in both directions.
  const TCodeConverter* c = form_ ? form_->Converter() : nullptr;
  return c ? VarToStr(c->UIToDB(text)) : text;
}

QString TdmRadical::DBToUI(const QString& text) const {
  const TCodeConverter* c = form_ ? form_->Converter() : nullptr;
  return c ? VarToStr(c->DBToUI(text)) : text;
}

bool TdmRadical::InEditOrInsert(TField* field) const {
  TDataSet* ds = field ? field->DataSet() : nullptr;
  return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

void TdmRadical::InstallTextConversion() {
  for (TwwClientDataSet* cds : findChildren<TwwClientDataSet*>()) {
    cds->DisableControls();
    struct TEnable {
      TDataSet* ds;
      ~TEnable() { ds->EnableControls(); }
    } enable{cds};
    for (TField* f : cds->Fields()) {
      // Every field's label is converted whatever its type. Only string, wide string, fixed char
      // and memo fields also get value conversion.
      f->SetDisplayLabel(DBToUI(f->DisplayLabel()));
      const TFieldType t = f->DataType();
      if (t != ftString && t != ftWideString && t != ftFixedChar && t != ftMemo) continue;
      // Handlers already assigned are kept, so a field with its own text handling is not
      // converted.
      if (!f->OnGetText.Assigned())
        f->OnGetText.Set(QStringLiteral("DOGetText"),
                         [this](TField* fld, QString& text, bool display) { DOGetText(fld, text, display); });
      if (!f->OnSetText.Assigned())
        f->OnSetText.Set(QStringLiteral("DOSetText"), [this](TField* fld, const QString& text) { DOSetText(fld, text); });
    }
  }
}

// The display flag is ignored, so edit text and display text are the same converted value.
void TdmRadical::DOGetText(TField* field, QString& text, bool) { text = DBToUI(field->AsString()); }

void TdmRadical::DOSetText(TField* field, const QString& text) { field->SetAsString(UIToDB(text)); }

}  // namespace vantor
