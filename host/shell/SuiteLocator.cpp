// Suite layout as the shell sees it.
#include "shell/SuiteLocator.h"

#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Registry.h"

#include <QDir>

namespace vantor {

namespace {
QString WithSlash(QString path) {
  // Install and package folders end in '/' so that file names can be appended directly.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}
}  // namespace

QStringList PackageFoldersOf(const QString& installFolder, const QString& iniFile) {
  const TIniFile ini(iniFile);
  QStringList folders;
  for (const QString& line : ini.ReadSectionValues(QStringLiteral("WorkDLLPath"))) {
    // Only the text after the first '=' of each key=value line counts. Relative values are joined
    // to installFolder, so "P1=pkg" with "/opt/s/" gives "/opt/s/pkg/".
    const QString value = line.section(QLatin1Char('='), 1).trimmed();
    if (value.isEmpty()) continue;
    folders << WithSlash(QDir::isAbsolutePath(value) ? value : installFolder + value);
  }
  // When the section is absent or all its values are blank, C_PKG/ under the install folder is
  // used.
  if (folders.isEmpty()) folders << installFolder + QStringLiteral("C_PKG/");
  return folders;
}

TSuiteLayout LocateSuite() {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  QString install;
  // A missing key or value leaves install empty, which raises below.
  if (reg.OpenKeyReadOnly(QStringLiteral("Software\\ZKM\\Vantor")) &&
      reg.ValueExists(QStringLiteral("ClientPath")))
    install = reg.ReadString(QStringLiteral("ClientPath")).trimmed();
  if (install.isEmpty())
    throw Exception(QStringLiteral("the registry file %1 names no suite folder (ClientPath of Software\\ZKM\\Vantor)")
                        .arg(TRegistry::FileName()));
  TSuiteLayout layout;
  layout.InstallFolder = WithSlash(install);
  const QString iniFile = layout.InstallFolder + QStringLiteral("VantorC.ini");
  layout.PackageFolders = PackageFoldersOf(layout.InstallFolder, iniFile);
  const TIniFile ini(iniFile);
  const QString section = QStringLiteral("Server Information");
  const QString host = ini.ReadString(section, QStringLiteral("ComputerName"), QString()).trimmed();
  // A blank ComputerName or ServerPort leaves TSuiteLayout's own value in place.
  if (!host.isEmpty()) layout.ServerHost = host;
  const QString port = ini.ReadString(section, QStringLiteral("ServerPort"), QString()).trimmed();
  bool ok = true;
  if (!port.isEmpty()) layout.ServerPort = port.toInt(&ok);
  // ok stays true for a blank port, so in that case only the layout's own value is range-checked.
  if (!ok || layout.ServerPort <= 0 || layout.ServerPort > 65535)
    throw Exception(QStringLiteral("%1: ServerPort \"%2\" is not a port number").arg(iniFile, port));
  return layout;
}

}  // namespace vantor
