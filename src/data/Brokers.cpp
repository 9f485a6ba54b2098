// The broker's calls on the work centre and its services. Every member is
// late-bound; by-reference arguments are marked so that the services can
// write their answers back.
#include "data/Brokers.h"

#include "language/CodeConverter.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "platform/variant/Variants.h"

#include <QApplication>

namespace vantor {

namespace {

// LogFailure appends "-" and its place number to this name, so a validator failure is logged under
// "Class Brokers-201".
const QString kLogName = QStringLiteral("Class Brokers");

// A slot counts as a service only when it holds a dispatch with a non-null interface. An empty
// QVariant or a dispatch around null both answer false, and each call then takes its "no service"
// return.
bool IsObject(const QVariant& v) { return VarIsDispatch(v) && !VarToDispatch(v).isNull(); }

// The answer of a check as one list of values: a one-dimensional array
// as it is, the first row of a matrix, anything else as no values.
QStringList TextsOfRow(const QVariant& row) {
  QStringList out;
  // For a matrix, the columns of dimension 2 are read at the lowest index of dimension 1. For
  // example, a 2×5 matrix yields the 5 texts of its first row.
  if (VarIsMatrix(row)) {
    const TVarMatrix m = VarToMatrix(row);
    for (int j = m.Low(2); j <= m.High(2); ++j)
      out.append(VarToStr(m.At(m.Low(1), j)));
  } else {
    // A scalar or invalid QVariant converts to an empty list, which LoadProgramInfo treats as no
    // program row.
    for (const QVariant& v : row.toList())
      out.append(VarToStr(v));
  }
  return out;
}

// Row 0 of an answer of rows of columns, or the answer itself when it is one
// row already.
QVariant FirstRow(const QVariant& answer) {
  const QVariantList rows = answer.toList();
  if (rows.isEmpty()) return QVariant();
  // If element 0 is itself a list, the answer is rows of columns and element 0 is returned.
  // Otherwise the flat answer is returned whole. An empty or non-list answer gives an invalid
  // QVariant.
  return rows.first().typeId() == QMetaType::QVariantList ? rows.first() : answer;
}

}  // namespace

// form_ may be null. Each member falls back without it: handle 0, code page "936", product 3, no
// converter and no caption.
TBrokers::TBrokers(QObject* owner, IBrokerOwner* form) : QObject(owner), form_(form) {
  setObjectName(QStringLiteral("Brokers"));
}

TBrokers::~TBrokers() = default;

void TBrokers::LogFailure(int place, const QString& message) const {
  WriteAlertLog(kLogName + QLatin1Char('-') + QString::number(place), message, QStringLiteral("D"));
}

qint64 TBrokers::OwnerHandle() const { return form_ ? form_->WindowHandle() : 0; }

QString TBrokers::UICodePage() const {
  const TCodeConverter* c = form_ ? form_->Converter() : nullptr;
  // Without a converter the interface page is "936", so the "437" and "950" tests elsewhere fail.
  return c ? c->UICodePage() : QStringLiteral("936");
}

// Texts of the program and of the message table are simplified Chinese; a
// form that shows traditional characters converts them as its data.
QString TBrokers::ConvertForDB(const QString& text) const {
  const TCodeConverter* c = form_ ? form_->Converter() : nullptr;
  if (!c) return text;
  // The direction comes from the converter's database mode. cdNone leaves the text unchanged.
  const int direction = DirectionOfMode(c->DBConvertMode());
  return direction == cdNone ? text : c->ConvertText(direction, text);
}

// --- services ----------------------------------------------------------------------

bool TBrokers::AttachServices() {
  // Cleared first so that a successful call leaves AttachError empty.
  attachError_.clear();
  if (!IsObject(WorkCenter)) {
    attachError_ = QStringLiteral("no work centre was handed to the program");
    return false;
  }
  try {
    // Each entry ties a ServiceMask bit to the member slot it fills and to the work-centre
    // property that yields the service.
    const struct {
      quint8 Bit;
      QVariant* Slot;
      const char* Member;
    } services[] = {{smValidator, &Validator, "Com_Validator"},
                    {smLookupService, &LookupService, "Com_PickWin"},
                    {smCounterService, &CounterService, "Com_Counter"}};
    // A service is fetched only when its bit is set and its slot is not already an object, so a
    // repeated call keeps the services it has. Mask 10 (2|8) fetches only the validator and the
    // counter service.
    for (const auto& s : services)
      if ((ServiceMask & s.Bit) && !IsObject(*s.Slot))
        *s.Slot = DispGet(WorkCenter, QString::fromLatin1(s.Member));
    // This runs after the loop because it needs the validator. If the validator was masked out,
    // CheckValue answers false and ProgramName stays empty.
    LoadProgramInfo();
    return true;
  } catch (const std::exception& e) {
    attachError_ = QString::fromUtf8(e.what());
    LogFailure(101, attachError_);
    for (int i = 0; i < 3; ++i)
      QApplication::beep();
    return false;
  }
}

bool TBrokers::LoadSysParams() {
  if (!IsObject(CounterService)) return false;
  QVariantList args{CompanyID};
  // Argument 0 is by reference, but it is a copy in args, so a write-back never reaches CompanyID.
  const QVariant answer = VarToDispatch(CounterService)->Invoke(QStringLiteral("GetSysInfo"), args, ByRefArg(0));
  if (!VarIsMatrix(answer)) return false;
  const TVarMatrix m = VarToMatrix(answer);
  // The answer needs a names row, a values row and at least one column. Otherwise SysParams keeps
  // its old contents.
  if (m.Count(1) < 2 || m.Count(2) == 0) return false;
  SysParams.Clear();
  // Each column j is one pair: name at row Low(1), value at the next row. A 2×3 matrix sets three
  // parameters.
  for (int j = m.Low(2); j <= m.High(2); ++j)
    SysParams.Set(VarToStr(m.At(m.Low(1), j)), VarToStr(m.At(m.Low(1) + 1, j)));
  return true;
}

void TBrokers::LoadProgramInfo() {
  // Only ProgramName is reset. When the check fails, ProgramRow, ReportProgram, ProgramFlag and
  // ProgramKind keep their earlier values.
  ProgramName.clear();
  QVariant answer;
  if (!CheckValue(QStringLiteral("ADMMB"), QStringLiteral("06"), answer, QVariantList{ProgramID, DatabaseName}))
    return;
  const QStringList r = TextsOfRow(FirstRow(answer));
  if (r.isEmpty()) return;
  // Columns are read by position: 0 name, 1 report program, 7 flag, 8 kind letter, 9 alternative
  // name. value() gives "" past the end, so a short row yields flag false and kind 0.
  ProgramRow = r;
  ProgramName = r.value(0);
  ReportProgram = r.value(1);
  ProgramFlag = r.value(7) == QLatin1String("Y");
  const QString kind = r.value(8);
  ProgramKind = kind == QLatin1String("W") ? 1 : kind == QLatin1String("E") ? 2 : kind == QLatin1String("Z") ? 3 : 0;
  // The tenth column replaces the name only under interface code page "437".
  if (r.size() > 9 && UICodePage() == QLatin1String("437")) ProgramName = r.value(9);
}

// The validator is told the product and the base limit before each check;
// a validator that cannot take them still answers the check.
void TBrokers::PrepareValidator() {
  try {
    // Without a form the product sent is 3.
    DispPut(Validator, QStringLiteral("ProductID"), form_ ? form_->ProductKind() : 3);
    DispPut(Validator, QStringLiteral("BaseLimited"), ServerValues.Value(QStringLiteral("BaseLimited")));
  } catch (const std::exception&) {
  }
}

bool TBrokers::CallValidator(const char* member, const QString& table, const QString& kind, QVariant& result,
                             const QVariant& params) {
  // Without a validator the answer is false and result is left untouched.
  if (!IsObject(Validator)) return false;
  try {
    PrepareValidator();
    // (table, kind, var database, var params, var result)
    QVariantList args{table, kind, DatabaseName, params, result};
    const QVariant answer = VarToDispatch(Validator)->Invoke(QString::fromLatin1(member), args,
                                                             ByRefArg(2) | ByRefArg(3) | ByRefArg(4));
    result = args[4];
    // result is copied back even when the service answers false.
    return answer.toBool();
  } catch (const std::exception& e) {
    LogFailure(201, QStringLiteral("%1 %2/%3: %4").arg(QLatin1String(member), table, kind, QString::fromUtf8(e.what())));
    return false;
  }
}

bool TBrokers::CheckValue(const QString& table, const QString& kind, QVariant& result, const QVariant& params) {
  return CallValidator("CheckValue", table, kind, result, params);
}

bool TBrokers::QueryData(const QString& table, const QString& kind, QVariant& result, const QVariant& params) {
  return CallValidator("QueryData", table, kind, result, params);
}

QVariant TBrokers::GetCounter(const QString& name, const QVariant& params) {
  if (!IsObject(CounterService)) return QVariant();
  QVariantList args{name, params, QVariantList{CompanyID, DatabaseName}};
  // name and params are by reference, but only the return value is used. Exceptions propagate;
  // GetProgramName2 catches them.
  return VarToDispatch(CounterService)->Invoke(QStringLiteral("GETCOUNTER"), args, ByRefArg(0) | ByRefArg(1));
}

int TBrokers::GetProductID() { return DispGet(WorkCenter, QStringLiteral("ProductID")).toInt(); }

QVariant TBrokers::LookupData(const QString& table, const QString& kind, QVariant& result,
                              const TLookupOptions& o) {
  // Without a form the phase is 0, so the phase 1 and 2 branches only run with form_ set.
  const int phase = form_ ? form_->F2Phase() : 0;
  if (phase == 1) {
    // The lookup combo opens the window itself; it only wants the request.
    form_->SetF2OpenParams(QVariantList{table, kind, o.Params, 1, o.Text, DatabaseName,
                                        form_->ProductKind(), o.CallerTexts[0], o.CallerTexts[1],
                                        o.CallerTexts[2], ServerValues.Value(QStringLiteral("BaseLimited")),
                                        QString(), QString(), QStringLiteral("9")});
    // Cleared and returned so that the caller sees no choice while the combo opens its own window.
    result = QVariant();
    return result;
  }
  if (phase == 2) {
    // The choice the combo handed back is the answer; the lookup service is not called.
    result = form_->F2ReturnValue();
    return result;
  }
  result = QVariant();
  if (!IsObject(LookupService)) return result;
  // If GetProductID throws, product stays 3.
  int product = 3;
  try {
    product = GetProductID();
  } catch (const std::exception&) {
  }
  const bool full = form_ && (form_->HasRight(33) || form_->HasRight(35));
  const bool first = form_ && (form_->HasRight(32) || form_->HasRight(34));
  // The element positions match TLookupOptions: 3 Option, 4 Text, 7 window, 9 SecondOption, 11..13
  // CallerTexts. A Window of 0 sends the owner form's handle. Without a form both right flags are
  // false.
  QVariantList request{table, kind, o.Params, o.Option, o.Text, CompanyID, DatabaseName,
                       o.Window ? o.Window : OwnerHandle(), 1, o.SecondOption, product,
                       o.CallerTexts[0], o.CallerTexts[1], o.CallerTexts[2],
                       ServerValues.Value(QStringLiteral("BaseLimited")), full, first, WorkCenter, UserID};
  QVariantList args{QVariant(request)};
  // The whole request travels as one by-reference argument. Exceptions from the service propagate
  // to the caller.
  result = VarToDispatch(LookupService)->Invoke(QStringLiteral("F2GetData"), args, ByRefArg(0));
  return result;
}

bool TBrokers::QueryMaxSeq(TDataSet* dataSet, const QString& table, QString& number, const QString& dateText,
                           const QString& fieldList) {
  // Set first so that every false return carries "unKnow".
  number = QStringLiteral("unKnow");
  if (!IsObject(Validator)) return false;
  try {
    // Only names followed by a comma send their value: the last key field
    // is the one being numbered.
    QVariantList values;
    const QStringList names = fieldList.split(QLatin1Char(','));
    // The loop stops before the last name. For example, "A,B,C" sends the texts of A and B, and
    // "A,B," sends A and B as well. A name with no such field, or a null dataSet, sends an empty
    // text.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
      TField* f = dataSet ? dataSet->FindField(names[i].trimmed()) : nullptr;
      values.append(f ? f->Text() : QString());
    }
    PrepareValidator();
    QVariantList args{table, fieldList, QVariant(values), dateText, ProgramID, DatabaseName, QString()};
    TByRefMask all = 0;
    // All seven arguments are by reference. The proposed number comes back in the seventh,
    // args[6].
    for (int i = 0; i < 7; ++i)
      all |= ByRefArg(i);
    if (!VarToDispatch(Validator)->Invoke(QStringLiteral("QueryMaxSeq"), args, all).toBool()) return false;
    number = VarToStr(args[6]);
    return true;
  } catch (const std::exception& e) {
    LogFailure(301, QStringLiteral("QueryMaxSeq %1: %2").arg(table, QString::fromUtf8(e.what())));
    number = QStringLiteral("unKnow");
    return false;
  }
}

// --- pickers of the lookup service ---------------------------------------------------

QString TBrokers::ShowInputDay(bool minguo, const QString& text) {
  if (!IsObject(LookupService)) return QString();
  QVariantList args{QVariant(QVariantList{minguo, text, DatabaseName})};
  return VarToStr(VarToDispatch(LookupService)->Invoke(QStringLiteral("ShowInputDay"), args, ByRefArg(0)));
}

QString TBrokers::GetPhrase(const QString& text) {
  if (!IsObject(LookupService)) return QString();
  QVariantList args{UserID, CompanyID, OwnerHandle(), text};
  const QVariant answer = VarToDispatch(LookupService)->Invoke(QStringLiteral("GetPhrase2"), args, ByRefArg(3));
  // A negative answer means no phrase. Otherwise the phrase is read back from by-reference
  // argument 3.
  if (answer.toInt() < 0) return QString();
  return VarToStr(args[3]);
}

QVariant TBrokers::ShowCharaters(int mode, bool flag, const QString& user, const QString& company,
                                 const QString& handle) {
  if (!IsObject(LookupService)) return QVariant();
  // An empty user, company or handle falls back to the login's values and to the owner form's
  // handle as decimal text.
  QVariantList args{user.isEmpty() ? UserID : user, company.isEmpty() ? CompanyID : company, mode, flag,
                    handle.isEmpty() ? QString::number(OwnerHandle()) : handle};
  return VarToDispatch(LookupService)
      ->Invoke(QStringLiteral("ShowCharaters"), args, ByRefArg(0) | ByRefArg(1) | ByRefArg(2) | ByRefArg(4));
}

QString TBrokers::GetCalcValue(const QString& text) {
  try {
    if (!IsObject(LookupService)) return QString();
    QVariantList args{text, OwnerHandle()};
    return VarToStr(VarToDispatch(LookupService)->Invoke(QStringLiteral("GetCalcValue"), args, ByRefArg(0)));
  } catch (const std::exception&) {
    // Any exception from the call shows coded message E/000032 with this fixed text. The text is
    // converted to the interface when the form has a converter.
    const TCodeConverter* c = form_ ? form_->Converter() : nullptr;
    const QString text = QStringLiteral("请更新PickWinC.dll");
    ShowCodedMessage(QStringLiteral("E"), QStringLiteral("000032"), {c ? VarToStr(c->DBToUI(text)) : text});
    return QString();
  }
}

// --- values --------------------------------------------------------------------------

int TBrokers::GetMaxRecord() const {
  bool ok = false;
  const int n = ServerValues.Value(QStringLiteral("MAX_RECORD")).trimmed().toInt(&ok);
  // A non-numeric value gives 0, and numbers are clamped to 0..40. For example, " 55" gives 40 and
  // "-3" gives 0.
  return ok ? qBound(0, n, 40) : 0;
}

QString TBrokers::GetProgramName2(const QString& programId) {
  const QString columns = QStringLiteral("MB002,MB011,MB012,MB013");
  // QuotedStr quotes the id inside the statement.
  const QString query = QStringLiteral("SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001=") + QuotedStr(programId);
  try {
    const QVariant answer =
        GetCounter(QStringLiteral("SimpleSQL"), QVariantList{query, columns, DatabaseName, QStringLiteral("N")});
    const QVariantList rows = answer.toList();
    if (!rows.isEmpty()) {
      const QVariantList row = rows.first().toList();
      // Column 1 (MB011) under code page "437", otherwise column 0 (MB002).
      const int column = UICodePage() == QLatin1String("437") ? 1 : 0;
      if (column < row.size()) return VarToStr(row[column]);
    }
  } catch (const std::exception& e) {
    LogFailure(401, QStringLiteral("GetProgramName2 %1: %2").arg(programId, QString::fromUtf8(e.what())));
  }
  // The id itself is returned when there is no row, no such column, or the query throws.
  return programId;
}

}  // namespace vantor
