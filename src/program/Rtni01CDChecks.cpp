// TdmRtni01: the record rules checked before a return is saved, and the
// report program's request for printing one.
#include "program/Rtni01CD.h"

#include "data/Brokers.h"
#include "platform/db/Field.h"
#include "support/LibStrs.h"

namespace vantor {

bool TdmRtni01::CheckBeforeSave() {
  // A modified return keeps its source line and date; only a new one is
  // checked against the server.
  if (OwnerForm() && OwnerForm()->EditState() == 1) return true;
  // A line this entry has asked about already is not asked again: the
  // server, which settles the line when the return is saved, refuses a
  // line that has gone meanwhile.
  if (answered_ != SourceQuestion() &&
      !CheckCodeAndFill(Field("TJ002"), SourceTable(), QStringLiteral("N"), SourceKey(), QString(), SourceKind())) {
    Message(QStringLiteral("E"), QStringLiteral("000001"), {JoinedLabels({"TJ002", "TJ003", "TJ004"})});
    return false;
  }
  // One source line is returned at most once per return date.
  if (!CheckCodeUnique(Field("TJ002"), QStringLiteral("MOCTJ"), QStringLiteral("N"),
                       QStringLiteral("TJ002,TJ003,TJ004,TJ005"), QStringLiteral("01"))) {
    Message(QStringLiteral("E"), QStringLiteral("000002"), {JoinedLabels({"TJ002", "TJ003", "TJ004", "TJ005"})});
    return false;
  }
  return true;
}

bool TdmRtni01::CheckReturnQuantities() {
  if (CompareFloat(Field("TJ006")->AsFloat(), Field("TJ006C")->AsFloat()) > 0) {
    Message(QStringLiteral("E"), QStringLiteral("100033"));
    return false;
  }
  // A package quantity the user cannot change is no reason to refuse.
  if (PackageEntryOpen() && CompareFloat(Field("TJ008")->AsFloat(), Field("TJ008C")->AsFloat()) > 0) {
    Message(QStringLiteral("E"), QStringLiteral("100397"));
    return false;
  }
  return true;
}

bool TdmRtni01::BuildPrintRequest(const QString& reportProgram, qint64 windowHandle, bool preview,
                                  QVariant& request, QVariant& options, const QVariant& autoKeyValue) const {
  request = QVariantList{Brokers ? Brokers->UserID : QString(), Brokers ? Brokers->CompanyID : QString(),
                         reportProgram, windowHandle};
  QVariantList values{Text("TJ002"), Text("TJ003"), Text("TJ004"), Text("TJ005")};
  const bool adding = OwnerForm() && OwnerForm()->EditState() == 2;
  if (AutoKey && adding && autoKeyValue.isValid()) values[1] = autoKeyValue;
  options = QVariantList{preview, QVariant(values)};
  return true;
}

}  // namespace vantor
