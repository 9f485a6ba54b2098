// The printed words of the return voucher in the three interface languages.
// The captions that depend on the source (receipt or arrival) switch as
// they do on the entry form.
#pragma once

#include <QString>
#include <QStringList>

namespace vantor {

enum class TVoucherLanguage { Chs, Cht, Eng };

// "CHS", "CHT", "ENG" in any case; anything else reads as simplified Chinese,
// as the login dialog reads it.
TVoucherLanguage VoucherLanguageOf(const QString& langType);

struct TVoucherTexts {
  QString Title;            // 委外验退单
  QString Supplier, SourceKind, SourceKindValue;
  QString SourceDocument, SourceDate, LotNumber, ReturnDate;
  QString Item, ItemName, ItemSpec;
  QString QuantityHeader, Unit, SourceQuantity, Returned;
  QString Quantity, Packages;
  QString Remark;
  QStringList Signatures;   // 制单, 审核, 仓库, 供应商签收
  QString Creator, Printed;
  QString PageOfPages;      // "%1", "%2": page and page count
  QString DocumentTitle;    // the PDF's and the print job's title

  // The font families that hold the language's characters, best first.
  QStringList FontFamilies;
};

TVoucherTexts VoucherTexts(TVoucherLanguage language, bool fromArrival);

}  // namespace vantor
