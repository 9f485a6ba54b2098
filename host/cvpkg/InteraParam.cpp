// Conversions fall back to the text as it is, so a combo without an owner's
// converters still shows its rows.
#include "cvpkg/InteraParam.h"

#include "platform/variant/Variants.h"

namespace vantor {

QString TInteraParam::ProgramText(const QString& text) const {
  return ProgramToUI ? VarToStr(ProgramToUI(text)) : text;
}

QString TInteraParam::DBText(const QVariant& value) const {
  if (VarIsBlank(value)) return QString();
  return DBToUI && VarIsStr(value) ? VarToStr(DBToUI(value)) : VarToStr(value);
}

int TInteraReturn::RowCount() const { return VarIsArray(Value) ? int(Value.toList().size()) : 0; }

}  // namespace vantor
