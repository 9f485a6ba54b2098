// The shell's checks of the suite before it starts anything, so that a broken
// installation ends with one line that says which file or folder to fix and
// how to point the shell elsewhere, instead of a failure deep in a program.
#pragma once

#include "workcenter/SuiteLocator.h"

#include <QString>
#include <QStringList>

namespace vantor {

// The suite as LocateSuite reads it, after checking that the registry file
// exists and names a suite folder that exists, and that the folder's
// VantorC.ini can be read and holds usable values. Raises Exception with a
// one-line reason.
TSuiteLayout LocateCheckedSuite();

// Checks a client ini: readable, and a server port that is one. Raises
// Exception naming the file, the line and the key.
void CheckClientIni(const QString& iniFile);

// The 1-based line of a key as the ini reader finds it (first section of the
// name, first key of the name, without regard to case); 0 when absent.
int IniKeyLine(const QByteArray& text, const QString& section, const QString& key);

// The module of a program in the package folders, or an Exception naming the
// file and every folder searched (those missing marked as such).
QString FindProgramModule(const QString& program, const QStringList& packageFolders);

}  // namespace vantor
