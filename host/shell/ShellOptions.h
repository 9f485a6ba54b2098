// The shell's command line:
//   vantor [--user U --company C --database D [--password TEXT|@FILE]]
//          [--run-mode N [--mode-value TEXT|@FILE]] [--rights MASK] [--param TEXT|@FILE]
//          [--modal] PROGRAM
//   vantor --help
#pragma once

#include "platform/os/Exceptions.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace vantor {

// Every command the host may grant (add, modify, query, delete, print and the
// three reserved bits); a module reads only the low eight bits.
inline constexpr quint32 kAllHostRights = 0xFF;

// A command line the shell cannot follow (exit status 2, as command-line
// programs report misuse).
class EShellUsage : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EShellUsage"); }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EShellUsage>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

struct TShellOptions {
  bool Help = false;  // --help: print ShellHelp() and start nothing
  QString User, Company, Database;
  // Without one the login window asks (with the user's fields filled in).
  std::optional<QString> Password;  // read from the file for @FILE, less its line end
  std::optional<int> RunMode;       // host mode code handed to SetRunMode
  std::optional<quint32> Rights;    // host rights mask; all when not given
  // What goes with the run mode: for modes 7 and 8 a 2 x n matrix (row 0
  // field names, row 1 values), for mode 10 the text itself.
  QVariant ModeValue;
  std::optional<QString> Param;  // start condition text (read from the file for @FILE)
  bool Modal = false;            // ShowFormModal instead of SetVisible
  QString Program;               // e.g. RTNI01

  quint32 HostRights() const { return Rights.value_or(kAllHostRights); }
  // Whether SetRunMode has anything to say.
  bool WantsRunMode() const { return RunMode.has_value() || Rights.has_value(); }
};

// Raises Exception with a one-line reason on bad arguments or an unreadable
// @FILE. --help anywhere wins over everything else and checks nothing.
TShellOptions ParseShellOptions(const QStringList& args);
// One line: the synopsis.
QString ShellUsage();
// The whole help text of --help.
QString ShellHelp();

// A mask as typed: decimal or 0x hexadecimal, at most 32 bits.
std::optional<quint32> ParseRightsMask(const QString& text);

}  // namespace vantor
