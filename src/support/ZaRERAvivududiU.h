// The reversible scrambling of the database passwords in the server's
// configuration file, and the detailed exception report that goes with it
// into an alert file of its own.
//
// The scrambling itself is the platform's (PasswordScramble.h), shared
// with the application server; these keep the names the configuration
// readers use and add the report. Nothing here raises: a damaged value decodes to kPasswordErrorText
// and leaves a report in the alert file.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "platform/os/PasswordScramble.h"

namespace vantor {

QString EncodeSQLPassword(const QString& plain);
// The plain password, "" for an empty one, or kPasswordErrorText when the
// text holds a pair that is not hexadecimal. A single character left over
// at the end is ignored.
QString DecodeSQLSa(const QString& scrambled);

// Writes a block of lines about the exception (none for nullptr), headed by
// a separator that names the place, and the programmer's note.
void ReportException(const std::exception* error, const QString& place, const QString& programmerMessage);

// Appends one time-stamped line to today's file
// <install folder>/Log/Alert_ZaRERAvivududi_YYYYMMDD.log; false when the
// folder or the file cannot be written.
bool WriteGeneratorAlert(const QString& text);
// The file WriteGeneratorAlert writes to today.
QString GeneratorAlertFileName();

}  // namespace vantor
