// The shell's command line:
//   vantor [--user U --company C --database D [--password TEXT|@FILE]] [--run-mode N]
//          [--param TEXT|@FILE] PROGRAM
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vantor {

struct TShellOptions {
  QString User, Company, Database;
  // Without one the login window asks (with the user's fields filled in).
  std::optional<QString> Password;  // read from the file for @FILE, less its line end
  std::optional<int> RunMode;
  std::optional<QString> Param;  // start condition text (read from the file for @FILE)
  QString Program;               // e.g. RTNI01
};

// Raises Exception with a usage message on bad arguments or an unreadable @FILE.
TShellOptions ParseShellOptions(const QStringList& args);
QString ShellUsage();

}  // namespace vantor
