// The workstation's default voucher formats.
#include "settings/UserDefINI.h"

#include "platform/os/IniFiles.h"
#include "support/VantorINI.h"

#include <QFileInfo>

namespace vantor {

namespace {

// Section of UserDef.ini that every read, write and delete of this class goes to.
const QString kSection = QStringLiteral("VoucherFormatDef");

}  // namespace

const QString TUserDefIni::kNoFormat = QStringLiteral("<New>");

TUserDefIni::TUserDefIni() {
  // The folder may come without a trailing slash, so one is added before the file name is joined
  // to it.
  QString folder = TVantorIniC().ClientPath;
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  IniPath = folder + QStringLiteral("UserDef.ini");
  Reload();
}

// The list is cleared first, so a file that is missing or was deleted leaves no entries at all
// rather than the old ones.
void TUserDefIni::Reload() {
  Entries.clear();
  if (QFileInfo::exists(IniPath))
    Entries = TIniFile(IniPath).ReadSectionValues(kSection);
}

QString TUserDefIni::FormatKey(const QString& programID, const QString& documentKind) {
  // The kind is copied because QString::replace changes its string; for example program "P01" and
  // kind "Sale=1" give the key "P01_Sale$EQUAL$1".
  QString kind = documentKind;
  return programID + QLatin1Char('_') + kind.replace(QLatin1Char('='), QStringLiteral("$EQUAL$"));
}

QString TUserDefIni::GetDefaultFormat(const QString& programID, const QString& documentKind) const {
  const QString key = FormatKey(programID, documentKind);
  for (const QString& entry : Entries) {
    // Only the first "=" splits the entry, so a format name may itself contain "="; a line without
    // any "=" is skipped.
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    if (equals >= 0 && entry.left(equals).compare(key, Qt::CaseInsensitive) == 0)
      return entry.mid(equals + 1);
  }
  return kNoFormat;
}

void TUserDefIni::SetDefaultFormat(const QString& programID, const QString& documentKind,
                                   const QString& formatName) {
  // Both branches write to the file itself, and the Reload after them brings Entries back in line
  // with it.
  TIniFile ini(IniPath);
  if (formatName.compare(kNoFormat, Qt::CaseInsensitive) == 0)
    ini.DeleteKey(kSection, FormatKey(programID, documentKind));
  else
    ini.WriteString(kSection, FormatKey(programID, documentKind), formatName);
  Reload();
}

void TUserDefIni::ClearDefaultFormat(const QString& programID, const QString& documentKind) {
  TIniFile(IniPath).DeleteKey(kSection, FormatKey(programID, documentKind));
  Reload();
}

}  // namespace vantor
