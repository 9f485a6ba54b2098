// The return window's commands: the lookups behind F2, adding and
// modifying with the open quantities refreshed, the save with its quantity
// checks and the source line settled on the server, the delete, printing
// through the report program, and Enter in the remark.
#include "program/Rtni01CF.h"

#include "controls/ZkmEdit.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "data/Brokers.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/os/Exceptions.h"
#include "platform/os/Format.h"
#include "platform/os/SysUtils.h"

namespace vantor {

namespace {

QString FieldText(const TDataSet* ds, const char* name) {
  const TField* f = ds ? ds->FindField(QLatin1String(name)) : nullptr;
  return f ? f->AsString() : QString();
}

// The field a control edits. While the user types in a lookup combo the
// focus is on the combo's inner edit, which names no field itself: the
// combo does.
QString DataFieldOf(const QWidget* control) {
  if (const auto* combo = qobject_cast<const TQxBtnDBCombo*>(control->parentWidget())) return combo->DataField();
  return control->property("DataField").toString();
}

}  // namespace

// --- lookups ----------------------------------------------------------------------

void TfrmRtni01::F2Lookup(TKeyCode& key, QWidget* control) {
  TfrmSingle::F2Lookup(key, control);
  TdmRtni01* dm = ReturnModule();
  if (key == 0 || !control || !dm) return;
  TClientDataSet* main = dm->cdsMain;
  const QString name = DataFieldOf(control).toUpper();
  if (name == QLatin1String("TJ001")) {
    FillFromLookup(main->FieldByName(QStringLiteral("TJ001")), QString(), false, false, QVariant(), QStringLiteral("01"),
                   QStringLiteral("PURMA"));
  } else if (name == QLatin1String("TJ002")) {
    const bool receipt = FieldText(main, "TJ009") == QLatin1String("1");
    const QVariantList params{FieldText(main, "TJ001"), FieldText(main, "TJ002")};
    FillFromLookup(main->FieldByName(QStringLiteral("TJ002")), QStringLiteral("TJ002,TJ003,TJ004"), false, false,
                   params, receipt ? QStringLiteral("07") : QStringLiteral("02"),
                   receipt ? QStringLiteral("MOCTI") : QStringLiteral("MOCCD"));
  } else if (name == QLatin1String("TJ005")) {
    PickDate(main->FieldByName(QStringLiteral("TJ005")));
  } else if (name == QLatin1String("TJ007")) {
    PickPhrase(main->FieldByName(QStringLiteral("TJ007")));
  }
}

// --- add and modify ---------------------------------------------------------------

bool TfrmRtni01::DoAdd(bool keep) {
  const bool added = TfrmSingle::DoAdd(keep);
  UnitConvertOnValue = true;
  if (TdmRtni01* dm = ReturnModule()) dm->UpdatePackageEntry();
  return added;
}

bool TfrmRtni01::DoModify() {
  const bool modifying = TfrmSingle::DoModify();
  UnitConvertOnValue = true;
  TdmRtni01* dm = ReturnModule();
  if (!dm) return modifying;
  dm->UpdatePackageEntry();
  // Other returns may have taken their share of the line since it was read.
  if (modifying) dm->RefreshOpenQuantities();
  return modifying;
}

// --- save and delete --------------------------------------------------------------

QString TfrmRtni01::SourceLineCondition() const {
  const TDataSet* main = MainDataSet();
  return QStringLiteral(" TI001 = ") + QuotedStr(FieldText(main, "TJ002")) + QStringLiteral(" AND TI002 = ") +
         QuotedStr(FieldText(main, "TJ003")) + QStringLiteral(" AND TI003 = ") + QuotedStr(FieldText(main, "TJ004"));
}

// The server settles the receipt line's returned totals; its answer is not
// examined, the save or delete goes on.
void TfrmRtni01::SettleSourceLine(const QString& rule) {
  const QString date = FieldText(MainDataSet(), "TJ005");
  try {
    UpdateUdf(QStringLiteral("RTNI01"), rule, SourceLineCondition(), QVariantList{date});
    CommitUdf();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
  }
}

bool TfrmRtni01::DoSave() {
  TdmRtni01* dm = ReturnModule();
  if (!dm) return false;
  if (!dm->CheckReturnQuantities()) return false;
  if (EditStateValue == esAdd) SettleSourceLine(QStringLiteral("P01D"));
  else if (EditStateValue == esModify) SettleSourceLine(QStringLiteral("P02D"));
  return TfrmSingle::DoSave();
}

bool TfrmRtni01::CheckRequired(TDataSet* dataSet) {
  if (!TfrmSingle::CheckRequired(dataSet)) return false;
  TdmRtni01* dm = ReturnModule();
  return !dm || dataSet != dm->cdsMain || dm->CheckBeforeSave();
}

bool TfrmRtni01::DoDelete(bool confirm) {
  TClientDataSet* main = MainDataSet();
  if (!main || !main->Active() || main->IsEmpty()) return false;
  SettleSourceLine(QStringLiteral("P03D"));
  const bool deleted = TfrmSingle::DoDelete(confirm);
  SetEditState(esBrowse);
  return deleted;
}

// --- printing ---------------------------------------------------------------------

bool TfrmRtni01::BuildPrintRequest(QVariant& request, QVariant& options) {
  TdmRtni01* dm = ReturnModule();
  if (!dm) return false;
  const QVariant autoKey = dm->AutoKey && EditStateValue == esAdd ? QVariant(KeyFieldValue) : QVariant();
  return dm->BuildPrintRequest(ReportProgram, WindowHandle(), false, request, options, autoKey);
}

bool TfrmRtni01::DoPrint() {
  if (!TfrmSingle::DoPrint()) return false;
  QVariant request, options;
  if (!BuildPrintRequest(request, options)) return false;
  if (PreviewPrint) {
    QVariantList o = options.toList();
    if (!o.isEmpty()) o[0] = true;
    options = o;
  }
  if (Brokers->RunReport(request, options)) return true;
  ReportPrintFailure(Brokers->LastReportAnswer);
  return false;
}

// The user learns why nothing was printed; a print the user cancelled
// needs no word.
void TfrmRtni01::ReportPrintFailure(int answer) {
  struct TReason {
    int Answer;
    const char* Key;
    const char* Text;
  };
  static const TReason reasons[] = {
      {-1, "sNoReportProgram", "找不到报表程序"},     {-2, "sReportNotLoaded", "报表程序无法载入"},
      {-4, "sReportRightsUnread", "无法读取报表程序的权限"}, {-5, "sNoReportRight", "没有执行报表程序的权限"},
      {-9, "sNoReportRecord", "找不到要打印的单据"}, {-10, "sPrintingFailed", "打印失败"},
      {TBrokers::kNoWorkCenter, "sNoWorkCenter", "没有工作中心，无法打印"},
  };
  if (answer == -8) return;
  QString reason = GetText(QStringLiteral("TfrmRtni01"), QStringLiteral("sReportFailed"), true,
                           QStringLiteral("报表程序无法执行"));
  for (const TReason& r : reasons)
    if (r.Answer == answer)
      reason = GetText(QStringLiteral("TfrmRtni01"), QLatin1String(r.Key), true, QString::fromUtf8(r.Text));
  const QString text = GetText(QStringLiteral("TfrmRtni01"), QStringLiteral("sPrintNotDone"), true,
                               QStringLiteral("单据没有打印：%s（%d）"));
  ShowConvertedMessage(Format(text, {reason, answer}), mtError, {mbOK});
}

// --- keys -------------------------------------------------------------------------

void TfrmRtni01::FormKeyPress(QObject* sender, QChar& key) {
  if (key == QChar(VK_RETURN) && ActiveControl() == edTJ007 && ReturnModule() && EditStateValue != esBrowse) {
    const bool packages = Brokers->GetSysParam(QStringLiteral("SYS024")).trimmed() == QLatin1String("3");
    // With packages counted, an item with a package unit goes on to its
    // package quantity first.
    key = QChar();
    if (!packages || edTJ108C->text().trimmed().isEmpty()) {
      DoSave();
      return;
    }
    // Not left to the single-table form: the page's last control is taken
    // from the focus the package quantity had for the record shown when
    // the window opened, so it may well be the remark, and Enter would save.
    edTJ008->setFocus();
    return;
  }
  TfrmSingle::FormKeyPress(sender, key);
}

}  // namespace vantor
