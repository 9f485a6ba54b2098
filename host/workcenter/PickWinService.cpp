// The lookup service's members and how their arguments are read.
#include "workcenter/PickWinService.h"

namespace vantor {

TPickWinService::TPickWinService(TDispatchRef lookupServer, TDispatchRef service,
                                 std::function<TWorkCenterLogin()> login)
    : lookupServer_(std::move(lookupServer)), service_(std::move(service)),
      login_(std::move(login)) {}

TWorkCenterLogin TPickWinService::Login() const {
  return login_ ? login_() : TWorkCenterLogin{};
}

QVariant TPickWinService::F2GetData(const QVariant&) { return QVariant(); }
QString TPickWinService::ShowInputDay(const QVariant&) { return QString(); }
int TPickWinService::GetPhrase2(const QString&, const QString&, const QVariant&, QString&) {
  return -1;
}
QString TPickWinService::ShowCharaters(const QVariant&, const QVariant&, const QVariant&,
                                       const QVariant&, const QVariant&) {
  return QString();
}
QString TPickWinService::GetCalcValue(const QString&, const QVariant&) { return QString(); }

}  // namespace vantor
