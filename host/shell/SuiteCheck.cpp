// Checks of the suite folder; see SuiteCheck.h.
#include "shell/SuiteCheck.h"

#include "platform/os/Exceptions.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Registry.h"
#include "platform/os/SuiteRegistry.h"
#include "platform/os/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantor {

namespace {

// Where the registry file came from, for a message that says how to change it.
QString RegistryOrigin() {
  // Only whether the variable is set matters here; the hint tells how the registry file was
  // chosen, not what it is.
  return qEnvironmentVariableIsEmpty("VANTOR_REGISTRY")
             ? QStringLiteral("the default registry file; VANTOR_REGISTRY names another")
             : QStringLiteral("named by VANTOR_REGISTRY");
}

}  // namespace

// Scans the raw text only to give a line number for an error message. Example: lines "[Server
// Information]", "; note", "ServerPort = x" give 3 for ServerPort.
int IniKeyLine(const QByteArray& text, const QString& section, const QString& key) {
  const QList<QByteArray> lines = text.split('\n');
  bool inSection = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = QString::fromUtf8(lines[i]).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Only the first section of the name is read.
      if (inSection) return 0;
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      // A header with no ']' takes the rest of the line as its name.
      const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
      continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i + 1;
  }
  return 0;
}

void CheckClientIni(const QString& iniFile) {
  const QFileInfo info(iniFile);
  if (!info.exists())
    throw Exception(QStringLiteral("the suite folder has no VantorC.ini: %1 does not exist").arg(iniFile));
  QFile file(iniFile);
  // An existing path that is a folder, or a file that cannot be opened, raises here. The message
  // then says which of the two it was.
  if (!info.isFile() || !file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("cannot read %1: %2")
                        .arg(iniFile, info.isFile() ? file.errorString() : QStringLiteral("not a file")));
  // The raw text serves only IniKeyLine for the message; the port's value itself is read through
  // TIniFile.
  const QByteArray text = file.readAll();
  const QString section = QStringLiteral("Server Information");
  const QString key = QStringLiteral("ServerPort");
  const QString port = TIniFile(iniFile).ReadString(section, key, QString()).trimmed();
  bool ok = true;
  // A blank or absent ServerPort passes, because 211 is checked in its place. "80a" clears ok and
  // "70000" is out of range; both raise and name the line.
  const int number = port.isEmpty() ? 211 : port.toInt(&ok);
  if (!ok || number <= 0 || number > 65535)
    throw Exception(QStringLiteral("%1 line %2: ServerPort of [%3] is \"%4\", not a port number "
                                   "(1 to 65535)")
                        .arg(iniFile)
                        .arg(IniKeyLine(text, section, key))
                        .arg(section, port));
}

TSuiteLayout LocateCheckedSuite() {
  const QString registry = TRegistry::FileName();
  if (!QFileInfo(registry).isFile())
    throw Exception(QStringLiteral("no registry file %1 (%2): it names the suite folder")
                        .arg(registry, RegistryOrigin()));
  // Each missing piece is checked here, before LocateSuite, so that each one gets its own message,
  // which also names the registry file and how it was chosen.
  const QString install = ReadSuiteRegistryValue(QStringLiteral("ClientPath")).trimmed();
  if (install.isEmpty())
    throw Exception(QStringLiteral("the registry file %1 (%2) names no suite folder: ClientPath of "
                                   "[HKEY_LOCAL_MACHINE\\%3] is missing")
                        .arg(registry, RegistryOrigin(), kVantorRegistryKey));
  if (!QFileInfo(install).isDir())
    throw Exception(QStringLiteral("the suite folder %1 does not exist (ClientPath in the registry "
                                   "file %2, %3)")
                        .arg(install, registry, RegistryOrigin()));
  // LocateSuite reads the registry and the ini once more; the checks above only make sure any
  // failure comes with a message that names the file to fix.
  CheckClientIni(IncludeTrailingPathDelimiter(install) + QStringLiteral("VantorC.ini"));
  return LocateSuite();
}

QString FindProgramModule(const QString& program, const QStringList& packageFolders) {
  // The module name is the upper-cased program plus "C.so"; for example, "ab" looks for ABC.so.
  const QString file = program.toUpper() + QStringLiteral("C.so");
  QStringList searched;
  for (const QString& folder : packageFolders) {
    const QFileInfo candidate(QDir(folder), file);
    // Folders are tried in the given order, and the first one holding the file wins.
    if (candidate.isFile()) return candidate.absoluteFilePath();
    // Every folder that was tried goes into the message; a folder that does not exist is tagged
    // "(missing)".
    searched << (QFileInfo(folder).isDir() ? folder : folder + QStringLiteral(" (missing)"));
  }
  throw Exception(QStringLiteral("program %1 not found: no %2 in %3 (the package folders of "
                                 "[WorkDLLPath] in VantorC.ini)")
                      .arg(program.toUpper(), file, searched.join(QStringLiteral(", "))));
}

}  // namespace vantor
