// What the shell tells the person who started it: failures as one line on
// standard error and, when someone sits at a display, in an error box; the
// return value of a modal run as text on standard output.
#pragma once

#include <QString>
#include <QVariant>

namespace vantor {

// Whether windows reach a person: a real display rather than the offscreen
// or minimal platform of headless runs.
bool DisplayIsUp();

// The message as one line (line breaks become "; ").
QString OneLine(const QString& message);

// Writes "vantor: MESSAGE" on standard error and, with showBox, shows the
// message in an error box through the dialog host.
void ReportFailure(const QString& message, bool showBox);

// A form's return value as printed after a modal run: a text or number as it
// is; a list one element a line; a table one row a line, its cells separated
// by tabs; nothing for an empty or null value. Ends with a line break unless
// empty.
QString FormatReturnValue(const QVariant& value);

}  // namespace vantor
