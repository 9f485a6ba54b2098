// Small conversions that every server object shares: answer rows as the
// variant arrays clients expect, the server's time stamp as the audit
// fields store it, and a client's value read as a number.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace vantor {

// Rows of columns as one array of arrays.
QVariantList RowsToVariant(const QList<QVariantList>& rows);
// The server's time as "yyyyMMddHHmmsszzz", moved by whole days.
QString ServerStamp(qint64 offsetDays = 0);
// A client's value as a number: Null and empty count as 0; false for text
// that is no number, for arrays and for objects.
bool ReadNumber(const QVariant& v, double* out);

}  // namespace vantor
