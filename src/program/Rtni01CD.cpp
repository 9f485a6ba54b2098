// TdmRtni01: the persistent fields of a return and their handlers, new
// records, the supplier, the chain of source-key fields and the package
// entry. The source line and the quantities are in Rtni01CDSource.cpp.
#include "program/Rtni01CD.h"

#include <QDate>

#include "data/Brokers.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "support/LibVCLs.h"

namespace vantor {

namespace {

// One persistent field as the module's design holds it.
struct TFieldDesign {
  // Name is the field's name in cdsMain and, prefixed with "cdsMain", also its object name.
  const char* Name;
  TFieldType Type;
  int Size;
  const char* Label;  // UTF-8; empty: the field name
  int Width;
  bool Visible;
  bool ReadOnly;
  const char* Handlers;  // comma-separated handler names
};

// Named values for the Visible and ReadOnly slots. kEditable is false and kLocked is true because
// both fill the ReadOnly slot.
constexpr bool kShown = true, kHidden = false, kEditable = false, kLocked = true;

// Fields are created in this order, which becomes the dataset's field order. Each handler name
// listed must be one that BindHandler knows, either from OwnBinders or from the base class.
const TFieldDesign kDesign[] = {
    {"TJ001", ftString, 10, "委外供应商", 10, kShown, kEditable, "cdsMainTJ001SetText,cdsMainTJ001Validate"},
    {"TJ001C", ftString, 10, "委外供应商名称", 10, kShown, kEditable, ""},
    {"TJ002", ftString, 4, "单别", 4, kShown, kEditable, "cdsMainTJ002Validate"},
    {"TJ003", ftString, 11, "单号", 11, kShown, kEditable, "cdsMainTJ003Validate"},
    {"TJ004", ftString, 4, "序号", 4, kShown, kEditable, "cdsMainTJ004Validate"},
    {"TJ005", ftString, 8, "验退日期", 10, kShown, kEditable,
     "DateFieldGetText,DateFieldSetText,cdsMainTJ005Validate"},
    {"TJ006", ftFloat, 0, "退回数量", 10, kShown, kEditable, "cdsMainTJ006Validate"},
    {"TJ009", ftString, 1, "来源", 12, kShown, kEditable, "cdsMainTJ009Validate"},
    {"TJ009C", ftString, 20, "批号", 20, kShown, kEditable, ""},
    {"TJ007", ftString, 255, "备注", 20, kShown, kEditable, ""},
    {"TJ101C", ftString, 20, "品号", 20, kShown, kEditable, ""},
    {"TJ102C", ftString, 60, "品名", 30, kShown, kLocked, ""},
    {"TJ103C", ftString, 60, "规格", 30, kShown, kLocked, ""},
    {"TJ104C", ftString, 8, "原进货日/原到货日", 10, kShown, kEditable,
     "DateFieldGetText,DateFieldSetText,DateFieldValidate"},
    {"TJ105C", ftFloat, 0, "原进货量/原到货量", 10, kShown, kEditable, ""},
    {"TJ106C", ftString, 4, "单位", 4, kShown, kEditable, ""},
    {"TJ008", ftFloat, 0, "退回包装数量", 10, kShown, kEditable, "cdsMainTJ008Validate"},
    {"TJ107C", ftFloat, 0, "原进货包装量/原到货包装量", 10, kShown, kLocked, ""},
    {"TJ108C", ftString, 4, "包装单位", 4, kShown, kLocked, ""},
    {"COMPANY", ftString, 10, "", 10, kShown, kEditable, ""},
    {"CREATOR", ftString, 10, "", 10, kShown, kEditable, ""},
    {"USR_GROUP", ftString, 10, "", 10, kShown, kEditable, ""},
    {"CREATE_DATE", ftString, 17, "", 23, kShown, kEditable, ""},
    {"MODIFIER", ftString, 10, "", 10, kShown, kEditable, ""},
    {"MODI_DATE", ftString, 17, "", 23, kShown, kEditable, ""},
    {"FLAG", ftFloat, 0, "", 10, kShown, kEditable, ""},
    {"TJ006C", ftFloat, 0, "品号", 10, kHidden, kEditable, ""},
    {"TJ008C", ftFloat, 0, "验退包装数量", 10, kHidden, kEditable, ""},
    {"TJ109C", ftString, 1, "定重", 1, kHidden, kEditable, ""},
};

// The user-defined fields follow the design's own fields, in this order.
struct TUdfRange {
  // First and Last are inclusive UDF numbers.
  int First, Last;
  TFieldType Type;
};
// Creation order is UDF01-06, UDF51-56, UDF07-12, UDF57-62, so the string and float groups
// alternate rather than running in numeric order.
const TUdfRange kUdfRanges[] = {{1, 6, ftString}, {51, 56, ftFloat}, {7, 12, ftString}, {57, 62, ftFloat}};

using TBinder = void (*)(TdmRtni01*, TField*, const QString&);

// One instantiation per member function lets each validate handler fit the plain TBinder function
// pointer, with the member fixed as a template argument.
template <void (TdmRtni01::*Handler)(TField*)>
void BindValidate(TdmRtni01* dm, TField* f, const QString& name) {
  f->OnValidate.Set(name, [dm](TField* field) { (dm->*Handler)(field); });
}

// Built once on first use. BindHandler matches these names case-insensitively and binds each
// handler under the spelling in this table.
const QList<QPair<QString, TBinder>>& OwnBinders() {
  static const QList<QPair<QString, TBinder>> table = {
      {QStringLiteral("cdsMainTJ001SetText"),
       [](TdmRtni01* dm, TField* f, const QString& name) {
         // The set-text handler also takes the text, so it needs its own binder instead of
         // BindValidate.
         f->OnSetText.Set(name, [dm](TField* field, const QString& text) { dm->cdsMainTJ001SetText(field, text); });
       }},
      {QStringLiteral("cdsMainTJ001Validate"), &BindValidate<&TdmRtni01::cdsMainTJ001Validate>},
      {QStringLiteral("cdsMainTJ002Validate"), &BindValidate<&TdmRtni01::cdsMainTJ002Validate>},
      {QStringLiteral("cdsMainTJ003Validate"), &BindValidate<&TdmRtni01::cdsMainTJ003Validate>},
      {QStringLiteral("cdsMainTJ004Validate"), &BindValidate<&TdmRtni01::cdsMainTJ004Validate>},
      {QStringLiteral("cdsMainTJ005Validate"), &BindValidate<&TdmRtni01::cdsMainTJ005Validate>},
      {QStringLiteral("cdsMainTJ006Validate"), &BindValidate<&TdmRtni01::cdsMainTJ006Validate>},
      {QStringLiteral("cdsMainTJ008Validate"), &BindValidate<&TdmRtni01::cdsMainTJ008Validate>},
      {QStringLiteral("cdsMainTJ009Validate"), &BindValidate<&TdmRtni01::cdsMainTJ009Validate>},
  };
  return table;
}

}  // namespace

// CreatePersistentFields runs last, after the provider name, the TJ009 control type and the scroll
// handler are set on cdsMain.
TdmRtni01::TdmRtni01(QObject* owner, IDataModuleOwner* form) : TdmSingle(owner, form) {
  setObjectName(QStringLiteral("dmRtni01"));
  MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
  MIDAS->SetAddress(QStringLiteral("127.0.0.1"));
  cdsMain->SetProviderName(QStringLiteral("pvdMain"));
  cdsMain->SetControlTypeOf(QStringLiteral("TJ009"), QStringLiteral("CustomEdit"), QStringLiteral("cboTJ009G"));
  cdsMain->AfterScroll.Set(QStringLiteral("cdsMainAfterScroll"), [this](TDataSet* ds) { cdsMainAfterScroll(ds); });
  CreatePersistentFields();
}

TdmRtni01::~TdmRtni01() = default;

void TdmRtni01::CreatePersistentFields() {
  auto make = [this](const QString& name, TFieldType type, int size, const QString& label, int width, bool visible,
                     bool readOnly, const QString& handlers) {
    TField* f = cdsMain->CreateField(type, name, size);
    // Example: the design field TJ001 gets the object name cdsMainTJ001.
    f->setObjectName(QStringLiteral("cdsMain") + name);
    // An empty label leaves the display label the field has by default.
    if (!label.isEmpty()) f->SetDisplayLabel(label);
    f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(readOnly);
    // Handler names are split on commas, empty parts are dropped and each name is trimmed, so "a,
    // b" binds a and b.
    for (const QString& handler : handlers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const bool bound = BindHandler(f, handler.trimmed());
      // An unknown handler name stops a debug build here. In a release build the assert is
      // compiled out and the name stays unbound.
      Q_ASSERT_X(bound, "TdmRtni01", "a designed handler name is no handler");
      Q_UNUSED(bound);
    }
  };
  for (const TFieldDesign& d : kDesign)
    make(QLatin1String(d.Name), d.Type, d.Size, QString::fromUtf8(d.Label), d.Width, d.Visible, d.ReadOnly,
         QLatin1String(d.Handlers));
  for (const TUdfRange& r : kUdfRanges)
    for (int n = r.First; n <= r.Last; ++n) {
      // Two-digit zero padding: 7 gives UDF07 and 51 gives UDF51.
      const QString name = QStringLiteral("UDF%1").arg(n, 2, 10, QLatin1Char('0'));
      // String UDFs get size 255 and width 20; float ones get size 0 and width 10. All are hidden,
      // editable and without handlers.
      make(name, r.Type, r.Type == ftString ? 255 : 0, QString(), r.Type == ftString ? 20 : 10, kHidden, kEditable,
           QString());
    }
}

// --- handlers by name ---------------------------------------------------------------------

QStringList TdmRtni01::HandlerNames() {
  QStringList names;
  // Own handler names come first, followed by the base class's field handler names.
  for (const auto& [name, binder] : OwnBinders()) names << name;
  return names + FieldHandlerNames();
}

bool TdmRtni01::BindHandler(TField* field, const QString& handlerName) {
  if (!field) return false;
  // Own handlers take precedence over base handlers of the same name. For a name not in this
  // table, BindFieldHandler decides the result.
  for (const auto& [name, binder] : OwnBinders())
    if (name.compare(handlerName, Qt::CaseInsensitive) == 0) {
      binder(this, field, name);
      return true;
    }
  return BindFieldHandler(field, handlerName);
}

// --- small helpers ----------------------------------------------------------------------------

IRtni01Owner* TdmRtni01::ReturnForm() const { return dynamic_cast<IRtni01Owner*>(OwnerForm()); }

TField* TdmRtni01::Field(const char* name) const { return cdsMain->FieldByName(QLatin1String(name)); }

QString TdmRtni01::Text(const char* name) const { return Field(name)->AsString(); }

void TdmRtni01::Set(const char* name, const QString& text) { SetFieldText(Field(name), text, true); }

bool TdmRtni01::SourceKeyComplete() const {
  // True only when all three key parts, TJ002, TJ003 and TJ004, are non-empty.
  return !Text("TJ002").isEmpty() && !Text("TJ003").isEmpty() && !Text("TJ004").isEmpty();
}

QString TdmRtni01::JoinedLabels(std::initializer_list<const char*> names) const {
  QStringList labels;
  for (const char* name : names) labels << Field(name)->DisplayLabel();
  // Example: labels A and B give "A+B " with a trailing space.
  return labels.join(QLatin1Char('+')) + QLatin1Char(' ');
}

// Packages count as enabled only when sys024 is exactly "3".
bool TdmRtni01::PackagesEnabled() const { return SysParam(QStringLiteral("sys024")) == QLatin1String("3"); }

// Open only when packages are enabled and the record has a package unit in TJ108C.
bool TdmRtni01::PackageEntryOpen() const { return PackagesEnabled() && !Text("TJ108C").isEmpty(); }

// --- new record -------------------------------------------------------------------------------

void TdmRtni01::InitNewRecord() {
  // The source kind comes before the kept and the host's values: set
  // afterwards it would clear a source line the host handed over, and a line
  // handed over is looked for among the lines of its kind.
  answered_.clear();
  Set("TJ009", QStringLiteral("1"));
  TdmSingle::InitNewRecord();
  const QDate today = QDate::currentDate();
  // The default date is set only when the base initialisation left TJ005 empty and the current
  // yyyyMM is not before sys011. The comparison is on text, which follows calendar order for
  // six-digit values; an empty sys011 lets every month pass.
  if (Text("TJ005").isEmpty() &&
      today.toString(QStringLiteral("yyyyMM")) >= SysParam(QStringLiteral("sys011")))
    Set("TJ005", today.toString(QStringLiteral("yyyyMMdd")));
}

// --- supplier -----------------------------------------------------------------------------------

void TdmRtni01::cdsMainTJ001SetText(TField* field, const QString& text) {
  ProviderFieldSetText(field, text, QStringLiteral("61"));
}

void TdmRtni01::cdsMainTJ001Validate(TField* field) {
  QVariant list;
  const bool found =
      LookupCodeList(field, QStringLiteral("PURMA"), list, QVariantList{field->AsString()}, QStringLiteral("01"));
  // Element 0 is the count, the supplier's columns follow; an answer that
  // ends before the status column cannot clear the supplier.
  const QVariantList row = list.toList();
  // A successful lookup is not enough on its own: the count in element 0 must be positive, and the
  // row must reach index 13, the status column.
  if (found && row.value(0).toInt() > 0 && row.size() > 13) {
    const QString status = VarToStr(row.value(13)).trimmed();
    // Status "2" and status "3" each go to Refuse with their own message code. Any other status
    // accepts the supplier and copies its name from element 1 into TJ001C.
    if (status == QLatin1String("2")) Refuse(QStringLiteral("E"), QStringLiteral("200135"));
    if (status == QLatin1String("3")) Refuse(QStringLiteral("E"), QStringLiteral("100174"));
    Set("TJ001C", VarToStr(row.value(1)));
    return;
  }
  // Reached when the lookup failed, the count was zero or the row was too short. The field's label
  // is passed as the message argument.
  Refuse(QStringLiteral("E"), QStringLiteral("000001"), {field->DisplayLabel()});
}

// --- the chain of source-key fields ---------------------------------------------------------------

void TdmRtni01::cdsMainTJ002Validate(TField*) { Set("TJ003", QString()); }

// Changing the order number clears the line number, just as changing the order kind clears the
// order number.
void TdmRtni01::cdsMainTJ003Validate(TField*) { Set("TJ004", QString()); }

void TdmRtni01::cdsMainTJ009Validate(TField* field) {
  // The form learns whether the source kind is now "1". Then all three key parts are cleared,
  // because a line is looked for among the lines of its kind.
  if (IRtni01Owner* form = ReturnForm()) form->SourceKindChanged(field->AsString() == QLatin1String("1"));
  Set("TJ002", QString());
  Set("TJ003", QString());
  Set("TJ004", QString());
}

// --- package entry and scrolling ------------------------------------------------------------------

void TdmRtni01::UpdatePackageEntry() {
  // TJ008 is editable only when the record has a package unit, and the form is told the same
  // read-only state.
  const bool readOnly = Text("TJ108C").isEmpty();
  Field("TJ008")->SetReadOnly(readOnly);
  if (IRtni01Owner* form = ReturnForm()) form->PackageEntryChanged(readOnly);
}

void TdmRtni01::cdsMainAfterScroll(TDataSet* dataSet) {
  // Base scroll handling runs first, then answered_ is cleared for the newly current record.
  TdmSingle::cdsMainAfterScroll(dataSet);
  answered_.clear();
  // Package entry is refreshed only when the owner is an IRtni01Owner. UpdatePackageEntry would
  // still set TJ008's read-only state without one; it would only skip the form notice.
  if (ReturnForm()) UpdatePackageEntry();
}

}  // namespace vantor
