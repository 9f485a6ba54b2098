// The voucher's words. Each entry holds simplified, traditional and English
// text side by side, so that a caption cannot be missing in one language.
#include "rtnr01/VoucherTexts.h"

namespace vantor {

namespace {

// The strings are UTF-8 literals and are decoded with fromUtf8 when picked.
struct TTriple {
  const char* Chs;
  const char* Cht;
  const char* Eng;
};

// Simplified Chinese is the fall-through: the Chs case only breaks out to the final return.
QString Pick(const TTriple& t, TVoucherLanguage language) {
  switch (language) {
    case TVoucherLanguage::Cht: return QString::fromUtf8(t.Cht);
    case TVoucherLanguage::Eng: return QString::fromUtf8(t.Eng);
    case TVoucherLanguage::Chs: break;
  }
  return QString::fromUtf8(t.Chs);
}

// Receipt and arrival forms of the captions that follow the source kind.
struct TSourcePair {
  TTriple Receipt, Arrival;
  // Example: Of(true) on kSourceDate gives the "Arrived on" entry; Of(false) gives "Received on".
  const TTriple& Of(bool arrival) const { return arrival ? Arrival : Receipt; }
};

const TSourcePair kSourceKind{{"1.委外进货单", "1.委外進貨單", "1. Subcontract receipt"},
                              {"2.委外到货单", "2.委外到貨單", "2. Subcontract arrival"}};
const TSourcePair kSourceDocument{{"原进货单", "原進貨單", "Receipt line"},
                                  {"原到货单", "原到貨單", "Arrival line"}};
const TSourcePair kSourceDate{{"原进货日", "原進貨日", "Received on"},
                              {"原到货日", "原到貨日", "Arrived on"}};
const TSourcePair kSourceQuantity{{"原进货量", "原進貨量", "Received"},
                                  {"原到货量", "原到貨量", "Arrived"}};

}  // namespace

TVoucherLanguage VoucherLanguageOf(const QString& langType) {
  // Trimmed and uppercased first, so " eng " selects English.
  const QString l = langType.trimmed().toUpper();
  if (l == QLatin1String("CHT")) return TVoucherLanguage::Cht;
  if (l == QLatin1String("ENG")) return TVoucherLanguage::Eng;
  return TVoucherLanguage::Chs;
}

TVoucherTexts VoucherTexts(TVoucherLanguage language, bool fromArrival) {
  // Every caption below passes through this picker, so all of them follow the same language.
  const auto p = [language](const TTriple& t) { return Pick(t, language); };
  TVoucherTexts t;
  t.Title = p({"委外验退单", "委外驗退單", "Subcontract Inspection Return"});
  t.Supplier = p({"委外供应商", "委外供應商", "Supplier"});
  t.SourceKind = p({"来源", "來源", "Source"});
  t.SourceKindValue = p(kSourceKind.Of(fromArrival));
  t.SourceDocument = p(kSourceDocument.Of(fromArrival));
  t.SourceDate = p(kSourceDate.Of(fromArrival));
  t.LotNumber = p({"批号", "批號", "Lot no."});
  t.ReturnDate = p({"验退日期", "驗退日期", "Return date"});
  t.Item = p({"品号", "品號", "Item"});
  t.ItemName = p({"品名", "品名", "Description"});
  t.ItemSpec = p({"规格", "規格", "Specification"});
  // Empty in English, so the quantity grid's corner label cell prints blank there.
  t.QuantityHeader = p({"项目", "項目", ""});
  t.Unit = p({"单位", "單位", "Unit"});
  t.SourceQuantity = p(kSourceQuantity.Of(fromArrival));
  t.Returned = p({"退回", "退回", "Returned"});
  t.Quantity = p({"数量", "數量", "Quantity"});
  t.Packages = p({"包装数量", "包裝數量", "Packages"});
  t.Remark = p({"备注", "備註", "Remark"});
  t.Signatures = QStringList{p({"制单", "製單", "Prepared by"}), p({"审核", "審核", "Approved by"}),
                             p({"仓库", "倉庫", "Warehouse"}),
                             p({"供应商签收", "供應商簽收", "Received by supplier"})};
  t.Creator = p({"制单人", "製單人", "Prepared by"});
  t.Printed = p({"打印时间", "列印時間", "Printed"});
  t.PageOfPages = p({"第 %1 页 / 共 %2 页", "第 %1 頁 / 共 %2 頁", "Page %1 of %2"});
  // The print job and PDF title reuse the voucher title, in the chosen language.
  t.DocumentTitle = t.Title;
  // Traditional Chinese puts a TC font family first. Simplified Chinese and English share the SC
  // list.
  if (language == TVoucherLanguage::Cht)
    t.FontFamilies = QStringList{QStringLiteral("Noto Sans CJK TC"),
                                 QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("WenQuanYi Micro Hei")};
  else
    t.FontFamilies = QStringList{QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Droid Sans Fallback")};
  return t;
}

}  // namespace vantor
