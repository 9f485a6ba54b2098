// The order of text as a user of the interface language reads it. Text
// columns of a client dataset sort by the collation of one process-wide
// locale, which the shell sets from the login's interface language (pinyin
// for simplified Chinese, strokes for traditional, the English order for
// English). Until something sets it the order is the English one, so that
// every program that never logs in sorts alike.
//
// A collator turns text into a sort key: bytes whose plain byte order is the
// collation order. Sorting computes the key of each row once and compares
// bytes from then on, instead of collating two strings per comparison.
#pragma once

#include <QString>
#include <memory>
#include <string>

struct UCollator;

namespace vantor {

// The locale whose collation orders text from now on ("zh_CN", "zh_TW",
// "en"...). Datasets take it when their index is built; one already sorted
// keeps its order until it sorts again.
void SetCollationLocale(const QString& locale);
QString CollationLocale();

// The collation locale of an interface language of the client ini: CHS,
// CHT, ENG; like the login window, any other reads as CHS.
QString CollationLocaleOfLanguage(const QString& langType);

class TTextCollator {
public:
  // A collator of that locale; ignoring case compares at secondary strength
  // (accents still count, case does not). Raises Exception when the
  // collation library cannot open one.
  static std::shared_ptr<const TTextCollator> Open(const QString& locale, bool caseInsensitive);
  // The collator of the current collation locale.
  static std::shared_ptr<const TTextCollator> Current(bool caseInsensitive);
  ~TTextCollator();
  TTextCollator(const TTextCollator&) = delete;
  TTextCollator& operator=(const TTextCollator&) = delete;

  // Appends the sort key of text, its closing zero byte included: no key
  // is a prefix of another, so keys can be strung together field by field.
  void AppendSortKey(const QString& text, std::string& out) const;
  // -1, 0 or 1, in the same order as the sort keys.
  int Compare(const QString& a, const QString& b) const;

private:
  explicit TTextCollator(UCollator* c) : collator_(c) {}
  UCollator* collator_;
};

}  // namespace vantor
