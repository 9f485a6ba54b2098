// The work centre's lookup service, Com_PickWin: the windows a module opens
// to let the user pick a value — rows of a catalogue lookup, a date, a
// stored phrase, a special character, or a computed number. Modules reach it
// late-bound; every window is shown through the dialog host, so a test can
// drive it with keys.
//
//   F2GetData(request)                       -> rows of columns, Unassigned on cancel
//   ShowInputDay([minguoFlag, YYYYMMDD, db]) -> YYYYMMDD, "" on cancel
//   GetPhrase2(user, company, handle, text)  -> 0 and the phrase in text, < 0 on cancel
//   ShowCharaters(user, company, mode, flag, handle) -> the picked characters
//   GetCalcValue(text, handle)               -> the computed value as text
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/dispatch/Dispatch.h"
#include "workcenter/WorkCenterLogin.h"

namespace vantor {

struct TPhrase;

class TPickWinService : public TDispatchObject {
public:
  // lookupServer: a "PickWinS.Class1" object, in process or remote; service:
  // the "Nexsrv01S.Service" object (message texts, phrases); login: asked at
  // every call, so a later login of the shell is seen.
  TPickWinService(TDispatchRef lookupServer, TDispatchRef service,
                  std::function<TWorkCenterLogin()> login);

  QVariant F2GetData(const QVariant& request);
  QString ShowInputDay(const QVariant& request);
  int GetPhrase2(const QString& user, const QString& company, const QVariant& handle,
                 QString& text);
  QString ShowCharaters(const QVariant& user, const QVariant& company, const QVariant& mode,
                        const QVariant& flag, const QVariant& handle);
  QString GetCalcValue(const QString& text, const QVariant& handle);

private:
  TWorkCenterLogin Login() const;
  // The user's own phrases, then those shared by every user.
  QList<TPhrase> Phrases(const QString& user, const QString& company);

  TDispatchRef lookupServer_;
  TDispatchRef service_;
  std::function<TWorkCenterLogin()> login_;
};

}  // namespace vantor
