// Operating-system services: user, folders, desktop opener, libraries, paths.
#include "platform/os/SysUtils.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace vantor {

namespace {

// Only "/" splits paths; a backslash is part of a name here.
const QChar kDelimiter = QLatin1Char('/');

// The default opener hands the URL to the desktop. TShellOpenerScope swaps it out for its own
// lifetime.
TShellOpener& CurrentOpener() {
  static TShellOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

// Kept per thread, so each thread reads the error of its own last library call.
QString& LibraryError() {
  thread_local QString error;
  return error;
}

// Where the name part of a path starts.
qsizetype NameStart(const QString& fileName) { return fileName.lastIndexOf(kDelimiter) + 1; }

}  // namespace

QString GetUserName() {
  // The account behind the process first: $USER can be stale after su.
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
    return QString::fromLocal8Bit(entry->pw_name);
  const QString fromEnv = qEnvironmentVariable("USER");
  return fromEnv.isEmpty() ? qEnvironmentVariable("LOGNAME") : fromEnv;
}

QString GetTempPath() { return IncludeTrailingPathDelimiter(QDir::tempPath()); }

bool ShellExecute(const QString& pathOrUrl) {
  if (pathOrUrl.trimmed().isEmpty())
    return false;
  const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
  // A one-letter scheme would be a drive letter, never a URL here.
  const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
  // Relative paths are resolved against the current directory.
  const QUrl url = isUrl ? asUrl : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
  const TShellOpener opener = CurrentOpener();
  // An empty opener gives false instead of being called.
  return opener && opener(url);
}

// The previous opener is restored on destruction, so nested scopes must end in reverse order.
TShellOpenerScope::TShellOpenerScope(TShellOpener opener) : previous_(std::move(CurrentOpener())) {
  CurrentOpener() = std::move(opener);
}

TShellOpenerScope::~TShellOpenerScope() { CurrentOpener() = std::move(previous_); }

// The handle is a heap QLibrary owned by the caller and freed only by FreeLibrary. The error text
// is cleared on success.
HMODULE LoadLibrary(const QString& path) {
  auto* library = new QLibrary(path);
  if (!library->load()) {
    LibraryError() = library->errorString();
    delete library;
    return nullptr;
  }
  LibraryError().clear();
  return library;
}

QString LastLibraryError() { return LibraryError(); }

// Every call overwrites the error, empty on success, so LastLibraryError describes only the latest
// call.
void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    LibraryError() = QStringLiteral("No library or no symbol name given");
    return nullptr;
  }
  void* address = reinterpret_cast<void*>(module->resolve(name));
  LibraryError() = address ? QString()
                           : QStringLiteral("Cannot find the symbol \"%1\" in %2")
                                 .arg(QString::fromLatin1(name), module->fileName());
  return address;
}

// Every non-null handle is deleted and answers true, whatever unload returned.
bool FreeLibrary(HMODULE module) {
  if (!module)
    return false;
  // unload() answers false while another handle still holds the file; that
  // is the counting working, not a failure of this release.
  module->unload();
  delete module;
  return true;
}

// dladdr finds the loaded object whose mapped range contains the address.
QString ModuleFileNameOf(const void* addressInsideModule) {
  Dl_info info{};
  if (!addressInsideModule || dladdr(addressInsideModule, &info) == 0 || !info.dli_fname)
    return {};
  const QString name = QFile::decodeName(info.dli_fname);
  // The executable itself may be listed under the name it was started by.
  if (name.isEmpty() || !name.contains(kDelimiter)) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return self.isEmpty() ? QCoreApplication::applicationFilePath() : self;
  }
  return QFileInfo(name).absoluteFilePath();
}

bool FileExists(const QString& fileName) {
  const QFileInfo info(fileName);
  return !fileName.isEmpty() && info.exists() && !info.isDir();
}

bool DirectoryExists(const QString& directory) {
  return !directory.isEmpty() && QFileInfo(directory).isDir();
}

// mkpath also succeeds when the folder already exists. The second check catches a path that exists
// as a file.
bool ForceDirectories(const QString& directory) {
  if (directory.trimmed().isEmpty())
    return false;
  return QDir().mkpath(directory) && DirectoryExists(directory);
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(kDelimiter) ? path : path + kDelimiter;
}

// A lone "/" keeps its delimiter so the root is not turned into "".
QString ExcludeTrailingPathDelimiter(const QString& path) {
  return path.endsWith(kDelimiter) && path.size() > 1 ? path.chopped(1) : path;
}

// The trailing "/" is kept; a name without any "/" gives "".
QString ExtractFilePath(const QString& fileName) { return fileName.left(NameStart(fileName)); }

QString ExtractFileName(const QString& fileName) { return fileName.mid(NameStart(fileName)); }

// Only a dot in the name part counts: "a.d/b" has no extension, while "dir/.profile" gives
// ".profile".
QString ExtractFileExt(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot >= NameStart(fileName) ? fileName.mid(dot) : QString();
}

// A name without an extension has one appended: "a.d/b" with ".csv" gives "a.d/b.csv", and
// "a/b.txt" gives "a/b.csv".
QString ChangeFileExt(const QString& fileName, const QString& extension) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const qsizetype end = dot >= NameStart(fileName) ? dot : fileName.size();
  return fileName.left(end) + extension;
}

// Embedded single quotes are doubled, so it's becomes 'it''s'.
QString QuotedStr(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace vantor
