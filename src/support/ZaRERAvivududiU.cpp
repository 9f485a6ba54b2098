// Password scrambling and the exception report of the server configuration.
#include "support/ZaRERAvivududiU.h"

#include "platform/os/Exceptions.h"
#include "platform/os/PasswordScramble.h"
#include "platform/os/SysUtils.h"
#include "support/LibStrs.h"
#include "support/VantorINI.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cxxabi.h>
#include <cstdlib>
#include <ios>
#include <system_error>
#include <typeinfo>

namespace vantor {

namespace {

// Own Exception types report their ClassName; any other std::exception falls back to its RTTI
// name, demangled through the C++ ABI when that succeeds (status 0) and left mangled otherwise.
// The demangled buffer comes from malloc, so it is released with std::free, which does nothing
// when demangling gave nullptr.
QString ClassNameOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error))
    return own->ClassName();
  const char* mangled = typeid(error).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  return name;
}

// Own Exception types carry their Message; any other exception gives what(), decoded with the
// local 8-bit codec.
QString MessageOf(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error))
    return own->Message();
  return QString::fromLocal8Bit(error.what());
}

// The lines about the exception itself; answers how many errors it held.
int ReportErrorLines(const std::exception& error) {
  // %1 is the class, %2 the error's index as two zero-padded digits ("01"), %3 the code and %4 the
  // message.
  const QString line = QStringLiteral("%1 Error %2: Code: %3, Message: %4");
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    // A std::system_error of the iostream category is reported as EInOutError, one of any other
    // category as EWin32Error.
    const bool io = system->code().category() == std::iostream_category();
    WriteGeneratorAlert(line.arg(io ? QStringLiteral("EInOutError") : QStringLiteral("EWin32Error"))
                            .arg(1, 2, 10, QLatin1Char('0'))
                            .arg(system->code().value())
                            .arg(QString::fromLocal8Bit(system->code().message().c_str())));
    return 1;
  }
  if (const auto* io = dynamic_cast<const EInOutError*>(&error)) {
    WriteGeneratorAlert(line.arg(QStringLiteral("EInOutError")).arg(1, 2, 10, QLatin1Char('0')).arg(io->ErrorCode())
                            .arg(io->Message()));
    return 1;
  }
  // The message is appended after the arg calls, so a "%1" inside it is not taken for a
  // placeholder.
  WriteGeneratorAlert(QStringLiteral("Exception is %1\nMessage %2: ").arg(ClassNameOf(error)).arg(1, 2, 10, QLatin1Char('0')) +
                      MessageOf(error));
  return 1;
}

// GeneratorAlertFileName adds the "/" before the file name, because this answers "<folder>/Log"
// without a trailing delimiter; applicationDirPath is used when the install look-up answers "".
QString GeneratorLogFolder() {
  QString folder = GetInstallPathOrTemp();
  if (folder.isEmpty())
    folder = QCoreApplication::applicationDirPath();
  return IncludeTrailingPathDelimiter(folder) + QStringLiteral("Log");
}

}  // namespace

QString EncodeSQLPassword(const QString& plain) { return ScramblePassword(plain); }

// A badAt above 0 is read as the 1-based position of the pair that failed, so mid(badAt - 1, 2)
// quotes that pair; badAt 3 in "A1G2" quotes "G2".
QString DecodeSQLSa(const QString& scrambled) {
  int badAt = 0;
  const QString plain = UnscramblePassword(scrambled, &badAt);
  if (badAt > 0) {
    const EConvertError error(QStringLiteral("\"%1\" is not a hexadecimal byte (position %2)")
                                  .arg(scrambled.mid(badAt - 1, 2))
                                  .arg(badAt));
    // The error is only written to the alert file, never thrown; the caller still gets whatever
    // UnscramblePassword answered.
    ReportException(&error, EncodeSQLPassword(QStringLiteral("DecodeSQLSa")),
                    QStringLiteral("解析 Sa 时发生错误!"));
  }
  return plain;
}

// The separator is 34 dashes on each side: place "X" gives dashes + " on X " + dashes, and a blank
// place gives 68 dashes in a row.
void ReportException(const std::exception* error, const QString& place, const QString& programmerMessage) {
  const QString dashes(34, QLatin1Char('-'));
  const QString on = place.trimmed().isEmpty() ? QString() : QStringLiteral(" on ") + place + QLatin1Char(' ');
  WriteGeneratorAlert(dashes + on + dashes);
  if (error) {
    WriteGeneratorAlert(QStringLiteral("讯息信息:"));
    const int count = ReportErrorLines(*error);
    WriteGeneratorAlert(QStringLiteral("ErrorMessage Count: %1").arg(count));
  }
  // The note is trimmed and left out entirely when nothing but blanks remain.
  if (!programmerMessage.trimmed().isEmpty())
    WriteGeneratorAlert(QStringLiteral("Programer Message: ") + programmerMessage.trimmed());
}

// There is one file per local date, so writes on 20240110 go to Alert_ZaRERAvivududi_20240110.log.
QString GeneratorAlertFileName() {
  return GeneratorLogFolder() + QStringLiteral("/Alert_ZaRERAvivududi_") +
         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

// The stamp uses the system locale's short date and long time. The log folder is created on each
// call before appending, and any std::exception is answered as false, so reporting never throws
// into the code being reported on.
bool WriteGeneratorAlert(const QString& text) {
  try {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = locale.toString(
        now, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat));
    if (!ForceDirectories(GeneratorLogFolder()))
      return false;
    return AppendLogLine(GeneratorAlertFileName(), QLatin1Char('[') + stamp + QStringLiteral("] ") + text);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vantor
