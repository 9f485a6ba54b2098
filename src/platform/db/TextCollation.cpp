// Collation through ICU: the locale setting, collators and their sort keys.
#include "platform/db/TextCollation.h"

#include "platform/os/Exceptions.h"

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <QReadWriteLock>
#include <vector>

namespace vantor {
namespace {

// SetCollationLocale writes the locale string while Current, on any thread, reads it through
// CollationLocale, so both go through this lock.
QReadWriteLock localeLock;
// A function-local static is built on its first call, so the "en" default is in place however
// early the first caller runs.
QString& LocaleSetting() {
  static QString locale = QStringLiteral("en");
  return locale;
}

const UChar* Utf16(const QString& s) { return reinterpret_cast<const UChar*>(s.utf16()); }

}  // namespace

void SetCollationLocale(const QString& locale) {
  QWriteLocker lock(&localeLock);
  // A blank or all-space locale falls back to "en"; any other is stored trimmed, so " zh_CN " and
  // "zh_CN" count as the same locale in Current's cache check.
  LocaleSetting() = locale.trimmed().isEmpty() ? QStringLiteral("en") : locale.trimmed();
}

QString CollationLocale() {
  QReadLocker lock(&localeLock);
  return LocaleSetting();
}

// Case and outer spaces are ignored, so " eng " gives "en"; any other code, the empty one
// included, gives "zh_CN".
QString CollationLocaleOfLanguage(const QString& langType) {
  const QString lang = langType.trimmed().toUpper();
  if (lang == QLatin1String("ENG")) return QStringLiteral("en");
  if (lang == QLatin1String("CHT")) return QStringLiteral("zh_TW");
  return QStringLiteral("zh_CN");
}

std::shared_ptr<const TTextCollator> TTextCollator::Open(const QString& locale, bool caseInsensitive) {
  UErrorCode err = U_ZERO_ERROR;
  // ICU takes the locale id as a C string, so the name is passed as Latin-1 bytes.
  UCollator* c = ucol_open(locale.toLatin1().constData(), &err);
  if (U_FAILURE(err) || !c)
    throw Exception(QStringLiteral("No collation for locale '%1': %2")
                        .arg(locale, QString::fromLatin1(u_errorName(err))));
  if (caseInsensitive) ucol_setStrength(c, UCOL_SECONDARY);
  return std::shared_ptr<const TTextCollator>(new TTextCollator(c));
}

// A collator is used by one thread at a time, so each thread keeps its own;
// opening one again is cheap once ICU has loaded the locale's rules.
std::shared_ptr<const TTextCollator> TTextCollator::Current(bool caseInsensitive) {
  struct TCached {
    QString Locale;
    std::shared_ptr<const TTextCollator> Collator;
  };
  // Each thread keeps two slots, slot 1 for case-insensitive. A slot is reopened when the
  // process-wide locale differs from the one it was filled with, so a SetCollationLocale call
  // reaches each thread at its next Current.
  thread_local TCached cached[2];
  TCached& slot = cached[caseInsensitive ? 1 : 0];
  const QString locale = CollationLocale();
  if (!slot.Collator || slot.Locale != locale) slot = {locale, Open(locale, caseInsensitive)};
  return slot.Collator;
}

TTextCollator::~TTextCollator() { ucol_close(collator_); }

void TTextCollator::AppendSortKey(const QString& text, std::string& out) const {
  uint8_t buffer[256];
  // ucol_getSortKey returns the key's full length even when the buffer is too small, so a key of
  // up to 256 bytes is complete here and is copied straight from the stack.
  const int32_t n = ucol_getSortKey(collator_, Utf16(text), int32_t(text.size()), buffer, sizeof buffer);
  if (size_t(n) <= sizeof buffer) {
    out.append(reinterpret_cast<const char*>(buffer), size_t(n));
    return;
  }
  // A longer key, say 300 bytes, is made again into a heap buffer of exactly the reported 300
  // bytes.
  std::vector<uint8_t> large(static_cast<size_t>(n));
  ucol_getSortKey(collator_, Utf16(text), int32_t(text.size()), large.data(), n);
  out.append(reinterpret_cast<const char*>(large.data()), large.size());
}

int TTextCollator::Compare(const QString& a, const QString& b) const {
  // Any result other than less or greater means equal and gives 0.
  switch (ucol_strcoll(collator_, Utf16(a), int32_t(a.size()), Utf16(b), int32_t(b.size()))) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    default: return 0;
  }
}

}  // namespace vantor
