// Temporary suite folders for tests.
#include "util/TempSuite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace vantor::test {

QString TTempSuite::DefaultClientIni() {
  return QStringLiteral(
      "[Client Components]\nLangType=CHS\n"
      "[CodePage]\nUICodePage=936\nDBCodePage=936\n"
      "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n");
}

TTempSuite::TTempSuite(const QString& binDir, const QString& clientIni) {
  // QTemporaryDir reports a failed creation only through isValid, so the constructor throws rather
  // than build a suite on no folder.
  if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary suite folder");
  // Records whether the variable was set at all, so the destructor can restore an empty value and
  // an absent one differently.
  hadRegistry_ = qEnvironmentVariableIsSet("VANTOR_REGISTRY");
  savedRegistry_ = qgetenv("VANTOR_REGISTRY");
  QDir root(dir_.path());
  for (const char* sub : {"C_PKG", "Log", "c_Data", "MultiLanguage/CHS", "MultiLanguage/CHT", "MultiLanguage/ENG"})
    root.mkpath(QString::fromLatin1(sub));
  // Path() ends in a slash, so ClientPath and ServerPath both name the suite folder with a
  // trailing slash.
  WriteFile(QStringLiteral("vantor.reg"),
            QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZKM\\Vantor]\nClientPath=%1\nServerPath=%1\nProfileType=0\n")
                .arg(Path())
                .toUtf8());
  WriteFile(QStringLiteral("VantorC.ini"), clientIni.toUtf8());
  QString classes = QStringLiteral("[Classes]\n");
  // Every shared library in binDir is linked into C_PKG, but only the two names below get class
  // entries; any other library is present but unregistered.
  for (const QFileInfo& lib : QDir(binDir).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
    QFile::link(lib.absoluteFilePath(), FilePath(QStringLiteral("C_PKG/") + lib.fileName()));
    if (lib.fileName() == QLatin1String("libnexsrv01s.so"))
      classes += QStringLiteral(
          "NEXSRV01S.Class1=C_PKG/libnexsrv01s.so\nNEXSRV01S.Service=C_PKG/libnexsrv01s.so\n"
          "PICKWINS.Class1=C_PKG/libnexsrv01s.so\nNEXSRV01S.Login=C_PKG/libnexsrv01s.so\n");
    if (lib.fileName() == QLatin1String("RTNR01C.so"))
      classes += QStringLiteral("RTNR01.Report=C_PKG/RTNR01C.so\n");
  }
  WriteFile(QStringLiteral("ComClasses.ini"), classes.toUtf8());
  // The variable is switched last: if an earlier step throws, the constructor never completes, the
  // destructor does not run, and the caller's value stays untouched.
  qputenv("VANTOR_REGISTRY", FilePath(QStringLiteral("vantor.reg")).toLocal8Bit());
}

TTempSuite::~TTempSuite() {
  if (hadRegistry_) qputenv("VANTOR_REGISTRY", savedRegistry_);
  else qunsetenv("VANTOR_REGISTRY");
}

QString TTempSuite::Path() const { return dir_.path() + QLatin1Char('/'); }

QString TTempSuite::FilePath(const QString& relative) const { return Path() + relative; }

void TTempSuite::WriteFile(const QString& relative, const QByteArray& content) const {
  QFile f(FilePath(relative));
  // A short write fails just as a failed open does.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
    throw std::runtime_error("cannot write " + f.fileName().toStdString());
}

QString TTempSuite::AlertLogText() const {
  QString all;
  // Joins the files of Log in the iterator's order, which is not sorted; a file that fails to open
  // is skipped.
  QDirIterator it(Path() + QStringLiteral("Log"), QDir::Files);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
  }
  return all;
}

}  // namespace vantor::test
