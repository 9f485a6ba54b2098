// Kernel routines of the root data module; see KnlRadical.h.
#include "data/KnlRadical.h"

#include <QDir>
#include <QFileInfo>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetGuards.h"
#include "platform/db/Field.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/Exceptions.h"
#include "platform/os/SysUtils.h"
#include "support/LibRTTI.h"
#include "support/LibStrs.h"

namespace vantor {

bool IsNestedDataSet(TDataSet* ds) {
  auto* cds = qobject_cast<TClientDataSet*>(ds);
  return cds && cds->DataSetField();
}

namespace {

const QString kFlag = QStringLiteral("FLAG");

// Writes |FLAG| into the current record when it is negative; the caller has
// suspended the events.
void MakeFlagPositive(TDataSet* ds) {
  TField* flag = ds->FindField(kFlag);
  if (!flag) return;
  const int value = FlagValue(ds);
  if (value >= 0) return;
  if (ds->State() != dsEdit && ds->State() != dsInsert) ds->Edit();
  flag->SetAsString(QString::number(-value));
  ds->Post();
}

void NormalizeDetails(TDataSet* ds, bool deep) {
  if (!deep) return;
  for (TField* f : ds->Fields())
    if (auto* df = qobject_cast<TDataSetField*>(f))
      if (TDataSet* nested = df->NestedDataSet(); nested && nested->Active())
        NormalizeFlags(nested, deep);
}

}  // namespace

int FlagValue(TDataSet* dataSet) {
  TField* flag = dataSet ? dataSet->FindField(kFlag) : nullptr;
  if (!flag || flag->IsNull()) return 0;
  bool ok = false;
  const double v = flag->AsString().trimmed().toDouble(&ok);
  return ok ? int(v) : 0;
}

int NextFlagStamp(int count) { return -((count + 1) % 1000); }

void NormalizeFlags(TDataSet* dataSet, bool deep) {
  if (!dataSet || !dataSet->Active()) return;
  if (IsNestedDataSet(dataSet)) {
    TControlsDisabled quiet(dataSet);
    TDataSetEventsSuspension suspended(dataSet);
    dataSet->Last();
    while (!dataSet->Bof()) {
      NormalizeDetails(dataSet, deep);
      MakeFlagPositive(dataSet);
      dataSet->Prior();
    }
    return;
  }
  NormalizeDetails(dataSet, deep);
  // A detail's change puts its master into edit: that edit is posted here
  // too, so the batch never leaves with a record half open.
  const bool open = dataSet->State() == dsEdit || dataSet->State() == dsInsert;
  if (FlagValue(dataSet) < 0 || open) {
    TControlsDisabled quiet(dataSet);
    TDataSetEventsSuspension suspended(dataSet);
    MakeFlagPositive(dataSet);
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) dataSet->Post();
  }
}

bool ApplyWithFlags(TClientDataSet* dataSet) {
  if (!dataSet) return false;
  try {
    // The record the user is still on is posted the ordinary way first: its
    // BeforePost (required fields, rules) must see it before anything is
    // sent, which it would not while NormalizeFlags holds the events.
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) dataSet->Post();
    NormalizeFlags(dataSet, true);
    return dataSet->ApplyUpdates(0) == 0;
  } catch (const Exception& e) {
    WriteAlertLog(QStringLiteral("Class knlRadical-311"), e.Message(), QStringLiteral("D"));
    throw;
  } catch (const std::exception& e) {
    WriteAlertLog(QStringLiteral("Class knlRadical-311"), QString::fromUtf8(e.what()), QStringLiteral("D"));
    throw;
  }
}

bool ReopenKeepingRows(TClientDataSet* dataSet, const QVariant& request, QString& refusal) {
  refusal.clear();
  if (!dataSet) return false;
  try {
    TClientDataSet probe;
    probe.SetProviderName(dataSet->ProviderName());
    probe.SetAppServer(dataSet->AppServer());
    probe.SetPacketRecords(1);
    probe.DataRequest(request);
    probe.Open();
    probe.Close();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    refusal = e.Message();
    return false;
  } catch (const std::exception& e) {
    refusal = QString::fromUtf8(e.what());
    return false;
  }
  dataSet->Close();
  dataSet->DataRequest(request);
  dataSet->Open();
  return true;
}

void LogReconcileError(const QString& logName, const QString& prefix, const TReconcileError& error) {
  WriteAlertLog(logName, prefix + QStringLiteral("Context :") + error.Context, QStringLiteral("D"));
  WriteAlertLog(logName, prefix + QStringLiteral("PreviousError :") + QString::number(error.PreviousError),
                QStringLiteral("D"));
}

bool ShowFileProperties(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.exists()) return false;
  return ShellExecute(QDir::toNativeSeparators(info.absolutePath()));
}

}  // namespace vantor
