// The daemon's log: every message of the process goes to stderr and, with a
// time stamp, to a file of the suite's log folder, so that an operator finds
// what happened after the terminal is gone.
#pragma once

#include <QString>
#include <QtGlobal>

namespace vantor {

// Starts logging to the file as well (created with its folder when
// missing). Raises EInOutError naming the file when it cannot be opened.
void StartServerLog(const QString& file);
// The default file: "Log/nexsrvd.log" of the suite folder, else
// "nexsrvd.log" in the data folder.
QString DefaultServerLogFile();
// Writes one line to the log (and stderr), whatever the logging rules say.
void ServerLogLine(const QString& line, QtMsgType level = QtInfoMsg);

}  // namespace vantor
