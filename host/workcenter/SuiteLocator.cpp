// Suite layout as the shell and the work centre see it.
#include "workcenter/SuiteLocator.h"

#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Registry.h"
#include "platform/os/SuiteRegistry.h"
#include "platform/os/SysUtils.h"

#include <QDir>

namespace vantor {

// Each value in [WorkDLLPath] is a folder, and entries with no value are skipped. A relative value
// is joined straight onto installFolder, which therefore must end in a delimiter: "/opt/s/" with
// the value "Pkg2" gives "/opt/s/Pkg2/".
QStringList PackageFoldersOf(const QString& installFolder, const QString& iniFile) {
  const TIniFile ini(iniFile);
  QStringList folders;
  for (const QString& line : ini.ReadSectionValues(QStringLiteral("WorkDLLPath"))) {
    // section with only a start index keeps everything after the first '=', so a value that itself
    // contains '=' stays whole.
    const QString value = line.section(QLatin1Char('='), 1).trimmed();
    if (value.isEmpty()) continue;
    folders << IncludeTrailingPathDelimiter(QDir::isAbsolutePath(value) ? value
                                                                        : installFolder + value);
  }
  if (folders.isEmpty()) folders << installFolder + QStringLiteral("C_PKG/");
  return folders;
}

// The host, language and port keep the TSuiteLayout defaults whenever the ini leaves them blank.
TSuiteLayout LocateSuite() {
  const QString install = ReadSuiteRegistryValue(QStringLiteral("ClientPath")).trimmed();
  if (install.isEmpty())
    throw Exception(
        QStringLiteral(
            "the registry file %1 names no suite folder (ClientPath of Software\\ZKM\\Vantor)")
            .arg(TRegistry::FileName()));
  TSuiteLayout layout;
  layout.InstallFolder = IncludeTrailingPathDelimiter(install);
  const QString iniFile = layout.InstallFolder + QStringLiteral("VantorC.ini");
  layout.PackageFolders = PackageFoldersOf(layout.InstallFolder, iniFile);
  const TIniFile ini(iniFile);
  const QString section = QStringLiteral("Server Information");
  const QString host = ini.ReadString(section, QStringLiteral("ComputerName"), QString()).trimmed();
  if (!host.isEmpty()) layout.ServerHost = host;
  const QString language =
      ini.ReadString(QStringLiteral("Client Components"), QStringLiteral("LangType"), QString());
  if (!language.trimmed().isEmpty()) layout.Language = language.trimmed();
  const QString port = ini.ReadString(section, QStringLiteral("ServerPort"), QString()).trimmed();
  // ok starts true, so a blank port keeps the default 211 and passes the range check. A
  // non-numeric port fails toInt, and 0 or any value above 65535 is refused as well.
  bool ok = true;
  if (!port.isEmpty()) layout.ServerPort = port.toInt(&ok);
  if (!ok || layout.ServerPort <= 0 || layout.ServerPort > 65535)
    throw Exception(
        QStringLiteral("%1: ServerPort \"%2\" is not a port number").arg(iniFile, port));
  return layout;
}

}  // namespace vantor
