// What the entry form keeps per company and per user: the customisation
// document and the required fields it marks, user settings, grid views and
// grid settings, the form's GUID and its user-defined field calls; the
// colour-rule rows; the document viewer; quick locate in a grid.
#include "forms/BaseCF.h"

#include "controls/FDBGrid.h"
#include "controls/FDBGridModel.h"
#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "language/CodeConverter.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/ui/TabOrder.h"
#include "platform/ui/ToolBar.h"
#include "platform/variant/Variants.h"
#include "platform/xml/XmlDocument.h"
#include "query/QxSearch.h"
#include "query/QxSearchForm.h"
#include "settings/MT_Doc.h"
#include "support/LibStrs.h"

#include <QComboBox>
#include <QDateTime>
#include <QUuid>

namespace vantor {

namespace {

// Trims every name, drops empty and repeated ones, keeps the first order.
QStringList CleanNames(const QStringList& names) {
  QStringList out;
  for (const QString& n : names) {
    const QString name = n.trimmed();
    if (!name.isEmpty() && !out.contains(name)) out.append(name);
  }
  return out;
}

}  // namespace

// --- settings document and required fields ----------------------------------------

TMT_Doc* TfrmBase::GetSettings() {
  // Built once and cached; later calls return the same document.
  if (settings_) return settings_.get();
  QString text;
  try {
    // Asks the application server for the company's and program's format, converting the ANSI
    // answer with code page 936. An abort propagates, and any other failure leaves the text empty.
    if (DataModule && !VarIsBlank(DataModule->AppServer))
      text = VarToStr(VarAnsiToWide(
          DispCall(DataModule->AppServer, QStringLiteral("GetFormat"), {Brokers->CompanyID, Brokers->ProgramID}), 936));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    text.clear();
  }
  settings_ = std::make_unique<TMT_Doc>();
  settings_->Converter = QxConverter;
  // A document that fails to parse is replaced by an empty one, so callers always get a usable
  // document.
  if (!text.trimmed().isEmpty()) {
    try {
      settings_->LoadXml(text);
    } catch (const std::exception&) {
      settings_ = std::make_unique<TMT_Doc>();
      settings_->Converter = QxConverter;
    }
  }
  return settings_.get();
}

void TfrmBase::AfterShow() {
  if (RunMode != 10) ApplyUserSettings();
  // The settings may have moved controls and renumbered their tab order.
  ApplyTabOrder(this);
  LoadViews();
  AfterViews();
}

void TfrmBase::ApplyUserSettings() {
  TMT_Doc* doc = GetSettings();
  doc->ApplyComponentSettings(this);
  // Components marked Required with -1 are added to cdsMain's required fields.
  const QString marked = doc->ListComponentIDs(QStringLiteral("Components/*[Required='-1']"));
  MergeRequiredFields(RequiredFields + QStringLiteral(";cdsMain:") + marked);
}

void TfrmBase::MergeRequiredFields(const QString& list) {
  // Groups without a colon, with an empty dataset name or with no names are dropped. Example:
  // "cdsMain:A,B;cdsItem:C;cdsMain:B ,D" becomes "cdsItem:C;cdsMain:A,B,D", with the dataset spelt
  // as in its last group.
  if (list == RequiredFields) return;
  struct TGroup {
    QString DataSet;
    QStringList Fields;
  };
  QList<TGroup> groups;
  for (const QString& raw : list.split(QLatin1Char(';'))) {
    const QString group = raw.trimmed();
    const qsizetype colon = group.indexOf(QLatin1Char(':'));
    if (colon <= 0) continue;
    const QString dataSet = group.left(colon).trimmed();
    QStringList fields = group.mid(colon + 1).split(QLatin1Char(','));
    if (dataSet.isEmpty() || CleanNames(fields).isEmpty()) continue;
    // One group per dataset, at the place of its last group.
    for (qsizetype i = 0; i < groups.size(); ++i)
      if (groups.at(i).DataSet.compare(dataSet, Qt::CaseInsensitive) == 0) {
        fields = groups.at(i).Fields + fields;
        groups.removeAt(i);
        break;
      }
    groups.append({dataSet, CleanNames(fields)});
  }
  QStringList parts;
  for (const TGroup& g : groups) parts << g.DataSet + QLatin1Char(':') + g.Fields.join(QLatin1Char(','));
  RequiredFields = parts.join(QLatin1Char(';'));
}

// Appends and re-merges, so repeated names and datasets collapse into one group.
void TfrmBase::AddRequiredFields(const QString& list) { MergeRequiredFields(RequiredFields + QLatin1Char(';') + list); }

void TfrmBase::LoadGridSettings(QObject* grid) {
  if (grid) GetSettings()->ApplyGridSettings(grid, grid->objectName());
}

// Reads the user's stored XML for the company, program and section. The result is true only when
// exactly one node matches the key and its text is exactly "True". A blank answer, a missing root,
// zero or several matches, or any exception gives the default.
bool TfrmBase::GetUserSetting(const QString& section, const QString& key, bool defaultValue) {
  try {
    const QString xml = VarToStr(Brokers->GetCounter(
        QStringLiteral("GetUserDefine"), QVariantList{Brokers->CompanyID, Brokers->UserID, Brokers->ProgramID, section}));
    if (xml.trimmed().isEmpty()) return defaultValue;
    TXmlDocument doc;
    doc.LoadXml(xml);
    const TXmlNode root = doc.DocumentElement();
    if (!root) return defaultValue;
    const QList<TXmlNode> nodes = root.SelectNodes(key);
    if (nodes.size() != 1) return defaultValue;
    return nodes.first().Text() == QLatin1String("True");
  } catch (const std::exception&) {
    return defaultValue;
  }
}

// --- views ------------------------------------------------------------------------

void TfrmBase::SaveViews() {
  TdmBase* dm = BaseModule();
  if (!dm) return;
  QString code;
  GetProgramCode(code);
  // Each dataset of the module gets its view file under the user and the program code with "C"
  // appended. LoadViews reads back the same names.
  for (TDataSet* ds : dm->findChildren<TDataSet*>())
    SaveGridViewFile(Brokers->UserID, code + QLatin1Char('C'), ds, -1);
}

void TfrmBase::LoadViews() {
  TdmBase* dm = BaseModule();
  if (!dm) return;
  QString code;
  GetProgramCode(code);
  for (TDataSet* ds : dm->findChildren<TDataSet*>())
    LoadGridViewFile(Brokers->UserID, code + QLatin1Char('C'), ds, -1);
}

// --- GUID and user-defined fields ---------------------------------------------------

QString TfrmBase::GetFormGuid() {
  // The GUID is made once and kept, upper-case and without braces. A null UUID falls back to the
  // current date-time text.
  if (!FormGuid.isEmpty()) return FormGuid;
  const QUuid id = QUuid::createUuid();
  FormGuid = id.isNull() ? QDateTime::currentDateTime().toString() : id.toString(QUuid::WithoutBraces).toUpper();
  return FormGuid;
}

bool TfrmBase::UpdateUdf(const QString& name, const QString& name2, const QVariant& value, const QVariant& values) {
  // UpdateUdf and CommitUdf both pass the same form GUID, so all calls from one form share one
  // key.
  return Brokers->GetCounter(QStringLiteral("UpdateUDFFields"), QVariantList{GetFormGuid(), name, name2, value, values})
      .toBool();
}

bool TfrmBase::CommitUdf() {
  return Brokers->GetCounter(QStringLiteral("DoUpdateUDFFields"), QVariantList{GetFormGuid()}).toBool();
}

// --- colour rows ------------------------------------------------------------------

bool TfrmBase::OpenColourData(const QString& condition, const QString& extra) {
  TdmBase* dm = BaseModule();
  if (!dm) return false;
  try {
    // Returns false when the colour dataset is closed and has no provider, and on any exception.
    // AfterColourOpen runs only after a successful reopen.
    if (!dm->cdsMainColor->Active() && dm->cdsMainColor->ProviderName().isEmpty()) return false;
    const bool opened = ReopenWithCondition(dm->cdsMainColor, condition, extra);
    if (opened) AfterColourOpen();
    return opened;
  } catch (const std::exception&) {
    return false;
  }
}

bool TfrmBase::RefreshColourRow() {
  TdmBase* dm = BaseModule();
  TClientDataSet* main = MainDataSet();
  if (!dm || !main) return false;
  try {
    QString table = dm->Brokers ? dm->Brokers->ServerValues.Value(QStringLiteral("M11_TABLE")) : QString();
    const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
    QStringList terms;
    // Builds one equality per key field of the main dataset, prefixed by the M11_TABLE server
    // value and ".". Numeric and byte types stay bare; other values are quoted with inner quotes
    // doubled. Example: ID 7 and CODE O'K in table T give "T.ID=7 and T.CODE='O''K'".
    for (const QString& name : dm->KeyFields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      TField* field = main->FieldByName(name.trimmed());
      const TFieldType type = field->DataType();
      const bool bare = type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat || type == ftBytes;
      const QString value = field->AsString();
      terms << prefix + field->FieldName() + QLatin1Char('=') +
                   (bare ? value : QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                       QLatin1Char('\''));
    }
    // The condition is kept in LastCondition; any exception makes the refresh return false.
    LastCondition = terms.join(QStringLiteral(" and "));
    return ReopenWithCondition(dm->cdsMainColor, LastCondition, QString());
  } catch (const std::exception&) {
    return false;
  }
}

// --- documents --------------------------------------------------------------------

bool TfrmBase::ViewDocument() {
  TdmBase* dm = BaseModule();
  const QList<TFieldListGroup> groups = SplitFieldList(DocumentFields);
  // Only the first field of the first DocumentFields group is used.
  if (!dm || groups.isEmpty() || groups.first().Fields.isEmpty()) return false;
  TDataSet* ds = dm->findChild<TDataSet*>(groups.first().Component);
  TField* field = ds ? ds->FindField(groups.first().Fields.first()) : nullptr;
  if (!field) return false;
  QVariant result;
  // UseItemTable picks which lookup runs; the first returned value must be non-empty.
  const bool found = UseItemTable ? Brokers->CheckValue(QStringLiteral("INVMB"), QStringLiteral("12"), result, field->AsString())
                                  : Brokers->CheckValue(QStringLiteral("CMSMV"), QStringLiteral("07"), result, field->AsString());
  const QVariantList row = result.toList();
  if (!found || row.isEmpty() || VarToStr(row.at(0)).isEmpty()) return false;
  const TDispatchRef dms = VarToDispatch(CreateOleObject(QStringLiteral("DmsC.DMSClass1")));
  if (!dms) return false;
  // The second argument is passed by reference. A negative CheckOut result or an empty first
  // returned value gives false; otherwise that value is handed to ShellExecute.
  QVariantList args{QVariantList{Brokers->UserID, QStringLiteral("R"), row.at(0), row.value(1), QString()},
                    QVariantList()};
  if (dms->Invoke(QStringLiteral("CheckOut"), args, ByRefArg(1)).toInt() < 0) return false;
  const QVariantList out = args.value(1).toList();
  if (out.isEmpty() || VarToStr(out.at(0)).isEmpty()) return false;
  return ShellExecute(VarToStr(out.at(0)));
}

// --- quick locate -----------------------------------------------------------------

TFDBGrid* TfrmBase::FocusedGrid() const {
  // Climbs from the active control so a grid's cell editor still counts as the grid.
  for (QWidget* w = ActiveControl(); w; w = w->parentWidget())
    if (auto* grid = qobject_cast<TFDBGrid*>(w)) return grid;
  return nullptr;
}

void TfrmBase::mnSearchClick(QObject*) {
  if (TFDBGrid* grid = FocusedGrid()) RunQuickLocate(grid);
}

void TfrmBase::RunQuickLocate(TFDBGrid* grid) {
  // The grid is remembered for the dialog's init and select-field events.
  searchGrid_ = grid;
  qxSearchDialog1->SearchGrid = grid;
  TdmBase* dm = BaseModule();
  const bool fetch = dm ? dm->FetchOnScroll : false;
  // FetchOnScroll stays off while the dialog runs. The guard's destructor restores the earlier
  // value even when Execute throws, for example through Abort in BeforeSearch.
  struct TRestore {
    TdmBase* Module;
    bool Value;
    ~TRestore() {
      if (Module) Module->FetchOnScroll = Value;
    }
  } restore{dm, fetch};
  if (dm) dm->FetchOnScroll = false;
  qxSearchDialog1->Execute();
}

void TfrmBase::qxSearchDialog1InitDialog(QObject*, TfrmSearchDlg* form) {
  if (!form) return;
  form->setFont(ToolBar1->font());
  if (QxConverter) form->SetCaption(QxConverter->ProgramToUI(form->Caption()).toString());
  if (!searchGrid_) return;
  // Preselects the field of the grid's current column when the dialog lists it.
  const TField* field = searchGrid_->GridModel()->FieldAt(searchGrid_->currentIndex().column());
  const int index = field ? int(form->FieldNames.indexOf(field->FieldName())) : -1;
  if (index >= 0) form->cbbFields->setCurrentIndex(index);
}

void TfrmBase::qxSearchDialog1SelectField(QObject*, TfrmSearchDlg*, const QString& fieldName, const QString&) {
  if (!searchGrid_) return;
  const int column = searchGrid_->GridModel()->ColumnOf(fieldName);
  if (column >= 0)
    searchGrid_->setCurrentIndex(searchGrid_->model()->index(qMax(0, searchGrid_->currentIndex().row()), column));
}

void TfrmBase::qxSearchDialog1BeforeSearch(QObject*, TfrmSearchDlg* form) {
  // A blank search text shows an error, and Abort stops the search.
  if (!form || !form->cbbText->currentText().isEmpty()) return;
  const QString text = QxUserIntl1->UserMessages()->SearchedTextBlank;
  Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000032"),
                            {QxConverter ? QxConverter->ProgramToUI(text).toString() : text});
  Abort();
}

void TfrmBase::qxSearchDialog1AfterSearch(QObject*, TfrmSearchDlg* form, bool& found) {
  if (found || !form) return;
  QString text = QxUserIntl1->UserMessages()->SearchedTextNotFound;
  if (QxConverter) text = QxConverter->ProgramToUI(text).toString();
  // The not-found message has "%s" replaced by the searched text.
  Brokers->ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000032"),
                            {QString(text).replace(QStringLiteral("%s"), form->cbbText->currentText())});
}

// --- date combos ------------------------------------------------------------------

void TfrmBase::DateFieldDBComboDlgExit(QObject* sender) {
  auto* control = qobject_cast<QWidget*>(sender);
  TdmBase* dm = BaseModule();
  if (!control || !dm) return;
  QString text = control->property("Text").toString();
  // Separators are stripped so a date emptied to "  /  /  " counts as blank.
  for (const QString& separator : {DateSeparatorText, QStringLiteral("/"), QStringLiteral("-")})
    if (!separator.isEmpty()) text.remove(separator);
  if (!text.trimmed().isEmpty()) return;
  auto* source = qobject_cast<TDataSource*>(control->property("DataSource").value<QObject*>());
  TDataSet* ds = source ? source->DataSet() : nullptr;
  TField* field = ds ? ds->FindField(control->property("DataField").toString()) : nullptr;
  // The field is cleared only when it is writable, holds a value, uses the module's date edit
  // mask, and its dataset is already editing or inserting.
  if (!field || field->ReadOnly() || field->IsNull() || field->AsString().isEmpty()) return;
  if (field->EditMask() != dm->DateFieldEditMask()) return;
  if (ds->State() != dsEdit && ds->State() != dsInsert) return;
  field->Clear();
}

}  // namespace vantor
