#include "data/BaseCD.h"

#include "data/Brokers.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"

namespace vantor {

int TCurrencySetting::Digits(TCurrencyDigitType type) const {
  switch (type) {
    case cdtPrice: return Price;
    case cdtMoney: return Money;
    case cdtUnitCost: return UnitCost;
    case cdtCostsAmount: return CostsAmount;
  }
  return -1;
}

QString TFieldLists::Values(const QString& name) const {
  for (const TEntry& e : entries_)
    if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return e.Fields;
  return QString();
}

TdmBase::TdmBase(QObject* owner, IDataModuleOwner* form) : TdmRadical(owner, form) {
  setObjectName(QStringLiteral("dmBase"));
  cdsMain = new TwwClientDataSet(this);
  cdsMain->setObjectName(QStringLiteral("cdsMain"));
  dsMain = new TDataSource(this);
  dsMain->setObjectName(QStringLiteral("dsMain"));
  dsMain->SetDataSet(cdsMain);
  cdsMainColor = new TwwClientDataSet(this);
  cdsMainColor->setObjectName(QStringLiteral("cdsMainColor"));
  dsMainColor = new TDataSource(this);
  dsMainColor->setObjectName(QStringLiteral("dsMainColor"));
  DataModuleCreate();
}

TdmBase::~TdmBase() { DataModuleDestroy(); }

void TdmBase::DataModuleCreate() {}
void TdmBase::DataModuleDestroy() {}
bool TdmBase::IsLocalServer() const { return false; }
void TdmBase::SetKeyFields(const QString&) {}
void TdmBase::SetSelectList(const QString&) {}
void TdmBase::SetDetailSelect(const QString&) {}
void TdmBase::LoadNumberDefs(const QString&) {}
void TdmBase::ApplyCurrencyFormats(TDataSet*, TField*, const QString&) {}
void TdmBase::HookCurrencyField(TField*) {}
bool TdmBase::GetBaseDataRights(TDataSet*, const QString&, QString& denied) { denied.clear(); return true; }
bool TdmBase::OpenMainData() { return false; }
void TdmBase::ShowMainAuditFields(bool) {}
void TdmBase::SetQuantityFields(const QString&) {}
void TdmBase::ApplyNumberFormats(const QString&, int, bool) {}
int TdmBase::GetCurrencyDigits(const QString&, TCurrencyDigitType) { return -1; }
void TdmBase::ApplyAllCurrencyFormats() {}
void TdmBase::LoadNumberDisplaySettings() {}
int TdmBase::GetFieldDecimals(const QString&) { return -1; }
double TdmBase::LimitNumber(const QString&, int, bool, double value) { return value; }
void TdmBase::NumberFieldSetText(TField*, const QString&) {}
void TdmBase::MoneyFieldGetText(TField*, QString&, bool) {}
void TdmBase::QuantityFieldGetText(TField*, QString&, bool) {}
void TdmBase::cdsMainNewRecord(TDataSet*) {}
void TdmBase::cdsMainAfterEdit(TDataSet*) {}
void TdmBase::cdsMainBeforePost(TDataSet*) {}
void TdmBase::cdsMainBeforeScroll(TDataSet*) {}
void TdmBase::cdsMainAfterScroll(TDataSet*) {}
void TdmBase::cdsMainAfterOpen(TDataSet*) {}
QString TdmBase::DigitTypeName(TCurrencyDigitType) { return QString(); }
int TdmBase::MainPacketRecords() const { return 20; }
int TdmBase::QuantityRuleDecimals(const QString&) { return -1; }
int TdmBase::CurrencyRuleDecimals(const QString&) { return -1; }
QString TdmBase::ServerValue(const QString&) const { return QString(); }
QString TdmBase::SysParam(const QString&) const { return QString(); }

}  // namespace vantor
