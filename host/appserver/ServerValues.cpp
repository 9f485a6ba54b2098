// Conversions shared by the server objects.
#include "appserver/ServerValues.h"

#include <QDateTime>

#include "platform/dispatch/Dispatch.h"
#include "platform/variant/Variants.h"

namespace vantor {

// Each row becomes one QVariant holding its column list, so the answer is an array of arrays in
// row order.
QVariantList RowsToVariant(const QList<QVariantList>& rows) {
  QVariantList out;
  out.reserve(rows.size());
  for (const QVariantList& r : rows)
    out.append(QVariant(r));
  return out;
}

QString ServerStamp(qint64 offsetDays) {
  // Days are added before formatting; a one-day offset at noon gives tomorrow's stamp ending in
  // 120000000.
  return QDateTime::currentDateTime()
      .addDays(offsetDays)
      .toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

bool ReadNumber(const QVariant& v, double* out) {
  // A blank value succeeds as 0, so callers cannot tell it from an entered zero.
  if (VarIsBlank(v)) {
    *out = 0;
    return true;
  }
  if (VarIsArray(v) || VarIsDispatch(v)) return false;
  bool ok = false;
  *out = v.toDouble(&ok);
  return ok;
}

}  // namespace vantor
