// Command-line parsing of the shell, strict so that a typo is reported rather
// than silently starting the wrong program or granting the wrong rights.
#include "shell/ShellOptions.h"

#include "platform/os/Exceptions.h"
#include "shell/ModeValue.h"

#include <QFile>

namespace vantor {

QString ShellUsage() {
  return QStringLiteral(
      "usage: vantor [--user U --company C --database D [--password TEXT|@FILE]] "
      "[--run-mode N [--mode-value TEXT|@FILE]] [--rights MASK] [--param TEXT|@FILE] "
      "[--modal] PROGRAM");
}

QString ShellHelp() {
  return ShellUsage() + QStringLiteral(R"(

Starts the program PROGRAM of the suite (for example RTNI01): loads PROGRAMC.so
from the suite's package folders and shows its window until the user closes it.

Login:
  Without --user the login window asks for user, company, database and password
  and says there what the server refused. With --user, --company and --database
  the window opens with them filled in and asks for the password; with
  --password as well no window opens and a refusal ends the shell.
  --password TEXT|@FILE   the password, or the text of FILE less its line end (off
                          the process list). The demo users' password is "demo";
                          the demo suite carries it in its file demo.login.

Options:
  --run-mode N            the host mode code given to the program (1-5, 7, 8,
                          10, 12, 13; any other means the ordinary start)
  --mode-value TEXT|@FILE what goes with run modes 7, 8 and 10. For 7 (add) and
                          8 (modify) the fields of the new or changed record:
                          "TJ003=A001;TJ010=3", or a FILE with one FIELD=VALUE
                          a line ("#" starts a comment line). The first "=" ends
                          the field name; "\;", "\=" and "\\" give ";", "=" and
                          "\" in a value. For 10 the text as it is.
  --rights MASK           the commands the host grants, decimal or 0x hex
                          (default 0xFF, all): 0x01 add, 0x02 delete, 0x04 query,
                          0x08 modify, 0x10 print, 0x20 0x40 0x80 reserved
  --param TEXT|@FILE      the start condition given to the program
  --modal                 show the program's window modally; when it closes,
                          its return value is printed on standard output (a
                          list one element a line, a table one row a line with
                          the cells separated by tabs; nothing when it has none)
  --help                  this text

Ending: closing the window ends the shell. SIGTERM or SIGINT (Ctrl+C) closes the
window as a user would, so a program that asks whether to keep pending changes
asks first, and the shell keeps running when that question is answered no.

Environment:
  VANTOR_REGISTRY   the registry file that names the suite folder (ClientPath of
                    the key Software\ZKM\Vantor); default /etc/zkm/vantor.reg
  VANTOR_CODEPAGE   the system code page (936, 950, 437, ...) instead of the one
                    of the locale's code set (LC_ALL, LC_CTYPE, LANG)
  VANTOR_DATA_DIR   where the in-process server keeps the company databases
                    (default: c_Data of the suite folder)
  USER, LOGNAME     the workstation user, for per-user profiles of the suite
  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
                    where windows go; without a display run under xvfb-run -a

Exit status: 0 when the program ran and was closed, 1 when it could not start
or the login was cancelled, 2 for a bad command line.)");
}

// Text starting with "0x" or "0X" is read as hex, and text starting with a digit as decimal;
// anything else leaves ok false. So "0x1F" gives 31 and "255" gives 255, while "ff", "-1", "" and
// "12abc" all give nullopt.
std::optional<quint32> ParseRightsMask(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  qulonglong value = 0;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = t.mid(2).toULongLong(&ok, 16);
  else if (!t.isEmpty() && t[0].isDigit())
    value = t.toULongLong(&ok, 10);
  // Also rejects values above 32 bits, such as 0x100000000, which fit the 64-bit parse.
  if (!ok || value > 0xFFFFFFFFull) return std::nullopt;
  return quint32(value);
}

namespace {
// Raising EShellUsage and not a plain Exception is what lets the caller tell a bad command line
// (status 2) from a failed start.
[[noreturn]] void Bad(const QString& why) { throw EShellUsage(why); }

QString ReadFileArgument(const QString& option, const QString& file) {
  QFile f(file);
  // An unreadable file becomes a usage error that carries the system's reason.
  if (!f.open(QIODevice::ReadOnly))
    Bad(QStringLiteral("%1: cannot read %2: %3").arg(option, file, f.errorString()));
  return QString::fromUtf8(f.readAll());
}

QString ReadParam(const QString& option, const QString& value) {
  // A value starting with "@" is always taken as a file name, and the whole file, read as UTF-8,
  // becomes the value.
  return value.startsWith(QLatin1Char('@')) ? ReadFileArgument(option, value.mid(1)) : value;
}

QString ChopLineEnds(QString text) {
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

// The mode value means something only beside the run mode it goes with.
QVariant ModeValueFor(int runMode, const QString& raw) {
  // The "@" is judged on the raw argument, so raw.mid(1) is the file name used to prefix the
  // parser's line numbers.
  const bool fromFile = raw.startsWith(QLatin1Char('@'));
  const QString text = ReadParam(QStringLiteral("--mode-value"), raw);
  if (runMode == 7 || runMode == 8) {
    try {
      return QVariant::fromValue(ParseModeValuePairs(text, fromFile, raw.mid(1)));
    } catch (const EShellUsage&) {
      throw;
    } catch (const Exception& e) {
      Bad(e.Message());
    }
  }
  // For mode 10 a command-line value is used verbatim; a file's text loses only its trailing line
  // ends.
  if (runMode == 10) return fromFile ? ChopLineEnds(text) : text;
  Bad(QStringLiteral("--mode-value goes with --run-mode 7, 8 or 10, not %1").arg(runMode));
}
}  // namespace

TShellOptions ParseShellOptions(const QStringList& args) {
  TShellOptions o;
  // Searches every argument, values included, so even "--param --help" prints the help, and
  // nothing else is checked.
  if (args.contains(QLatin1String("--help"))) {
    o.Help = true;
    return o;
  }
  std::optional<QString> modeValue;
  // Starts at 1 because args[0] is the program's own name.
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument whatever it looks like, so "--user --modal" makes "--modal" the
    // user. A missing value is a usage error. A repeated option keeps its last value.
    auto value = [&]() -> QString {
      if (i + 1 >= args.size()) Bad(QStringLiteral("%1 needs a value").arg(a));
      return args[++i];
    };
    if (a == QLatin1String("--user"))
      o.User = value();
    else if (a == QLatin1String("--company"))
      o.Company = value();
    else if (a == QLatin1String("--database"))
      o.Database = value();
    else if (a == QLatin1String("--run-mode")) {
      const QString text = value();
      bool ok = false;
      // Any integer is accepted here; a code the program does not know is left to the program.
      const int n = text.trimmed().toInt(&ok);
      if (!ok) Bad(QStringLiteral("--run-mode takes a number, not \"%1\"").arg(text));
      o.RunMode = n;
    } else if (a == QLatin1String("--mode-value"))
      modeValue = value();
    else if (a == QLatin1String("--rights")) {
      const QString text = value();
      o.Rights = ParseRightsMask(text);
      if (!o.Rights)
        Bad(QStringLiteral("--rights takes a 32-bit mask, decimal or 0x hex, not \"%1\"").arg(text));
    } else if (a == QLatin1String("--param"))
      o.Param = ReadParam(a, value());
    else if (a == QLatin1String("--password"))
      o.Password = ChopLineEnds(ReadParam(a, value()));
    else if (a == QLatin1String("--modal"))
      o.Modal = true;
    else if (a.startsWith(QLatin1Char('-')))
      Bad(QStringLiteral("unknown option %1").arg(a));
    else if (o.Program.isEmpty())
      o.Program = a.toUpper();
    else
      Bad(QStringLiteral("more than one program named (%1 and %2)").arg(o.Program, a));
  }
  if (o.Program.isEmpty()) Bad(QStringLiteral("no program named"));
  // The login options are checked only after every argument is read, so their order on the command
  // line does not matter.
  if (!o.User.isEmpty() && (o.Company.isEmpty() || o.Database.isEmpty()))
    Bad(QStringLiteral("--user needs --company and --database"));
  if (o.Password && o.User.isEmpty()) Bad(QStringLiteral("--password needs --user"));
  if (modeValue) {
    if (!o.RunMode) Bad(QStringLiteral("--mode-value needs --run-mode 7, 8 or 10"));
    // ModeValueFor needs the run mode, so it can only run here.
    o.ModeValue = ModeValueFor(*o.RunMode, *modeValue);
  }
  return o;
}

}  // namespace vantor
