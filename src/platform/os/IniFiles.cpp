// TIniFile: file access, caching by file stamp and atomic writes.
#include "platform/os/IniFiles.h"

#include "platform/os/Exceptions.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace vantor {

// The sign is stripped before the base prefix, so "-$10" and "+0x1F" are accepted while "$-10"
// fails the digit check. The 20-character cap keeps toULongLong within range of any text that
// passes.
bool ParseIniInteger(const QString& text, int* value) {
  QString s = text.trimmed();
  bool negative = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    negative = s.startsWith(QLatin1Char('-'));
    s.remove(0, 1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s.remove(0, 1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s.remove(0, 2);
  }
  if (s.isEmpty() || s.size() > 20)
    return false;
  // Only ASCII digits count. QChar::isDigit alone would also accept digits of other scripts.
  for (QChar c : s)
    if (!(c.isDigit() && c.unicode() < 128) && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
      return false;
  bool ok = false;
  const qulonglong magnitude = s.toULongLong(&ok, base);
  if (!ok)
    return false;
  // Hexadecimal text covers all 32 bits: "$FFFFFFFF" is -1, as programs expect.
  const qulonglong limit = base == 16 ? 0xFFFFFFFFull
                                      : qulonglong(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
  // For decimal text a negative sign allows one more, so "-2147483648" fits and "2147483648" does
  // not. Hex is checked against 32 bits regardless of sign.
  if (magnitude > limit)
    return false;
  // Hex wraps through quint32: "$FFFFFFFF" gives 4294967295, which becomes -1, and "-$1" gives -1,
  // which becomes 0xFFFFFFFF and then -1 again.
  const qint64 signedValue = negative ? -qint64(magnitude) : qint64(magnitude);
  *value = base == 16 ? int(quint32(signedValue)) : int(signedValue);
  return true;
}

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {}

// A failed stat gives a stamp with Exists false and all fields zero, so a missing file compares
// equal to the previous missing-file stamp and is not loaded again.
TIniFile::TStamp TIniFile::StampNow() const {
  TStamp stamp;
  struct stat st;
  if (::stat(QFile::encodeName(fileName_).constData(), &st) != 0)
    return stamp;
  stamp.Exists = true;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  // Nanoseconds, so two writes within the same second still give different stamps.
  stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

// The document and error are reset first, so every failure leaves an empty document. The stamp is
// recorded even when reading fails, so an unreadable file is not tried again until its stamp
// changes.
void TIniFile::Load(const TStamp& stamp) const {
  doc_ = TIniDocument();
  readError_.clear();
  stamp_ = stamp;
  loaded_ = true;
  if (!stamp.Exists)
    return;
  struct stat st;
  if (::stat(QFile::encodeName(fileName_).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    readError_ = QStringLiteral("it is not a regular file");
    return;
  }
  QFile file(fileName_);
  if (!file.open(QIODevice::ReadOnly)) {
    readError_ = file.errorString();
    return;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    readError_ = file.errorString();
    return;
  }
  doc_ = TIniDocument::Parse(bytes);
}

// While a batch runs or unsaved changes exist, memory is what counts, and the disk is not checked.
// Reloading here would throw those changes away.
const TIniDocument& TIniFile::Document() const {
  if (updateDepth_ > 0 || dirty_)
    return doc_;
  const TStamp now = StampNow();
  if (!loaded_ || !(now == stamp_))
    Load(now);
  return doc_;
}

// QSaveFile writes to a temporary file that commit renames into place. On failure this throws
// before doc_ or dirty_ change, so pending changes survive for a retry. The stamp is taken after
// commit, so our own write is not mistaken for another process's edit.
void TIniFile::Save(const TIniDocument& doc, const QString& what) {
  QSaveFile file(fileName_);
  const QByteArray bytes = doc.Serialize();
  const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!ok)
    throw EInOutError(QStringLiteral("Cannot write %1 to \"%2\": %3").arg(what, fileName_, file.errorString()));
  doc_ = doc;
  stamp_ = StampNow();
  loaded_ = true;
  dirty_ = false;
}

// The edit returns whether it changed anything; when it returns false, nothing is written.
template <class Edit>
void TIniFile::Change(const QString& what, Edit edit) {
  // Outside a batch, dirty_ means an earlier save failed: this edit joins those changes and the
  // save is tried again at once.
  if (updateDepth_ > 0 || dirty_) {
    if (!readError_.isEmpty())
      throw EInOutError(QStringLiteral("Cannot write %1 to \"%2\": the file exists but cannot be read (%3)")
                            .arg(what, fileName_, readError_));
    if (edit(doc_))
      dirty_ = true;
    if (updateDepth_ == 0)
      Save(doc_, what);
    return;
  }
  Load(StampNow());  // a write always starts from what is on disk now
  if (!readError_.isEmpty())
    throw EInOutError(QStringLiteral("Cannot write %1 to \"%2\": the file exists but cannot be read (%3)")
                          .arg(what, fileName_, readError_));
  // The edit works on a copy, so if Save throws, doc_ still matches the disk.
  TIniDocument changed = doc_;
  if (edit(changed))
    Save(changed, what);
}

// Only the outermost level loads, and not while changes are unsaved, which a reload would lose.
void TIniFile::BeginUpdate() {
  if (updateDepth_++ == 0 && !dirty_)
    Load(StampNow());
}

// An EndUpdate without a matching BeginUpdate is ignored.
void TIniFile::EndUpdate() {
  if (updateDepth_ == 0)
    return;
  if (--updateDepth_ == 0)
    UpdateFile();
}

// Clears dirty_ for all levels, so an outer batch still running loses its changes as well and goes
// on from the reloaded disk text.
void TIniFile::CancelUpdate() {
  if (updateDepth_ == 0)
    return;
  --updateDepth_;
  dirty_ = false;
  Load(StampNow());  // the batch's changes are gone, an outer batch's too
}

void TIniFile::UpdateFile() {
  if (dirty_)
    Save(doc_, QStringLiteral("the changed entries"));
}

// Value reports whether the key is present, so a present but empty value returns "" rather than
// the default.
QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const {
  QString value;
  return Document().Value(section, ident, &value) ? value : defaultValue;
}

// A missing key reads as "", which fails to parse and so gives the default.
int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
  int value = 0;
  return ParseIniInteger(ReadString(section, ident, QString()), &value) ? value : defaultValue;
}

// A value such as "yes" is no integer, so the default comes back through ReadInteger's own
// default.
bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const {
  bool ok = false;
  const double value = ReadString(section, ident, QString()).toDouble(&ok);
  return ok && std::isfinite(value) ? value : defaultValue;
}

// The refusal is checked before Change, so an unwritable name or value neither loads nor writes
// the file.
void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  const QString what = QStringLiteral("[%1] %2").arg(section.trimmed(), ident.trimmed());
  const QString refusal = TIniDocument::CheckWritable(section, ident, value);
  if (!refusal.isEmpty())
    throw EConvertError(QStringLiteral("Cannot write %1 to \"%2\": %3").arg(what, fileName_, refusal));
  Change(what, [&](TIniDocument& doc) { return doc.SetValue(section, ident, value); });
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// 15 significant digits, for example 0.1 is written as "0.1" and not with binary noise.
void TIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
  WriteString(section, ident, QString::number(value, 'g', 15));
}

QStringList TIniFile::ReadSection(const QString& section) const {
  QStringList keys;
  for (const auto& entry : Document().Entries(section))
    keys.append(entry.first);
  return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList lines;
  for (const auto& entry : Document().Entries(section))
    lines.append(entry.first + QLatin1Char('=') + entry.second);
  return lines;
}

QStringList TIniFile::ReadSections() const { return Document().SectionNames(); }

bool TIniFile::SectionExists(const QString& section) const { return Document().HasSection(section); }

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
  return Document().Value(section, ident, nullptr);
}

// If the section is absent, the edit reports no change and the file is not rewritten.
void TIniFile::EraseSection(const QString& section) {
  Change(QStringLiteral("the removal of [%1]").arg(section.trimmed()),
         [&](TIniDocument& doc) { return doc.EraseSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
  Change(QStringLiteral("the removal of [%1] %2").arg(section.trimmed(), ident.trimmed()),
         [&](TIniDocument& doc) { return doc.DeleteKey(section, ident); });
}

}  // namespace vantor
