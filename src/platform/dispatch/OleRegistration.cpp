// The class registration file of the suite folder.
#include "platform/dispatch/OleRegistration.h"

#include "platform/os/IniFiles.h"
#include "platform/os/SuiteRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace vantor {

namespace {
const QString kFileName = QStringLiteral("ComClasses.ini");
const QString kSection = QStringLiteral("Classes");
}  // namespace

QString DefaultOleRegistrationFile() {
  const QString folder = SuiteClientPath();
  // With no suite folder configured the name is empty, and OleLibraryFor then finds no library for
  // any ProgID.
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(kFileName);
}

QString OleLibraryFor(const QString& registrationFile, const QString& progId) {
  if (registrationFile.isEmpty()) return QString();
  const TIniFile ini(registrationFile);
  const QString library = ini.ReadString(kSection, progId, QString());
  if (library.isEmpty()) return QString();
  // The library entry is resolved against the registration file's own folder, so "lib/x.so" in a
  // file of folder F gives F/lib/x.so.
  return QFileInfo(QFileInfo(registrationFile).dir(), library).absoluteFilePath();
}

}  // namespace vantor
