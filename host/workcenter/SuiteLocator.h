// Where the suite is installed and which folders hold its program packages,
// read by the shell and its work centre from the registry file and the
// client ini.
#pragma once

#include <QString>
#include <QStringList>

namespace vantor {

struct TSuiteLayout {
  QString InstallFolder;       // ends in "/"; empty when the registry names none
  QStringList PackageFolders;  // each ends in "/"
  // The application server of [Server Information]; 127.0.0.1 means the
  // server objects run in the shell's own process.
  QString ServerHost = QStringLiteral("127.0.0.1");
  int ServerPort = 211;
  // The interface language, LangType of [Client Components].
  QString Language = QStringLiteral("CHS");
};

// Raises Exception when the registry names no install folder, with the
// registry file that was looked at, or when the client ini names a server
// port that is not one.
TSuiteLayout LocateSuite();

// The package folders listed by the [WorkDLLPath] section of the client ini
// (values relative to the install folder unless absolute), or the install
// folder's "C_PKG/" when the section lists none.
QStringList PackageFoldersOf(const QString& installFolder, const QString& iniFile);

}  // namespace vantor
