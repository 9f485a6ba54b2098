// PickWinS.Class1, the lookup-data object. Its one provider, "pvdF2Win",
// serves the rows of a catalogue lookup (ADMLW) to the lookup combo: the
// combo's data request is the lookup request of the program module (the
// 14-element open parameters or the 19-element request: table, kind,
// parameters, ..., database), and AS_DataRequest answers what the window
// needs to show them: [columns, captions, key columns, title]. The rows
// then come with AS_GetRecords a packet at a time.
//
//   F2GetData(request [, filter])        -> rows of columns (no window); with a
//                                           filter only rows that contain it
//   F2Columns(table, kind [, language [, database]]) -> as AS_DataRequest
//
// Property DatabaseName: the database of requests that name none.
// Properties UserID and CompanyID: the login of requests that name none
// (the open parameters do not); with the request's BaseLimited "Y" a lookup
// of a base table lists the rows within the user's ranges only
// (BaseLimitedCalls.h).
// Property MaxRows (read-only): the most rows a lookup answers.
#pragma once

#include <QString>
#include <QVariant>

#include "appserver/CompanyDb.h"
#include "platform/db/DataPacket.h"
#include "platform/dispatch/Dispatch.h"

namespace vantor {

class TCatalogue;
struct TLookupDef;

class TPickWinS : public TDispatchObject {
public:
  static QString ProgId();  // "PickWinS.Class1"

  TPickWinS();
  TCompanyDbPool& Pool() { return pool_; }

  QVariant F2GetData(const QVariant& request, const QString& filter = QString());
  QVariant Describe(const QString& table, const QString& kind, TMessageLanguage language,
                    const QString& database);

private:
  struct TRequest {
    QString Table, Kind, Database, User, Company;
    QVariant Params, BaseLimited;
  };
  TRequest ParseRequest(const QVariant& request) const;
  // The request's lookup, kept to the login's ranges when the request asks;
  // params become the values of its query.
  TLookupDef LookupOf(TCatalogue& catalogue, TCompanyDb& db, const TRequest& r,
                      QVariantList& params) const;
  TCompanyDb& Db(const QString& database);
  QVariant DataRequest(const QVariant& request);
  QVariant GetRecords(int count, int options);
  static QVariant Description(const TLookupDef& d, TMessageLanguage language);

  TCompanyDbPool pool_;
  QString database_, user_, company_;
  TDataPacket rows_;    // of the last data request
  qsizetype next_ = 0;  // first row not yet sent
};

}  // namespace vantor
