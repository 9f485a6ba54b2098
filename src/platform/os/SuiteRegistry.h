// Where the suite is installed, as its installer wrote it in the registry:
// the key every reader opens and its folder values. One place for these
// facts, so that the client's configuration, the class registration, the
// shell and the application server agree on them; each caller keeps its own
// fall-back for a registry that names nothing.
#pragma once

#include <QString>

namespace vantor {

// The suite's key under HKEY_LOCAL_MACHINE.
inline const QString kVantorRegistryKey = QStringLiteral("Software\\ZKM\\Vantor");

// A value of the suite's key as written; "" when the key or the value is
// missing or the registry cannot be read.
QString ReadSuiteRegistryValue(const QString& name);

// The client's folder: ClientPath, else ServerPath, as written; "" when
// neither is there.
QString SuiteClientPath();
// The server's folder: ServerPath, else ClientPath, as written.
QString SuiteServerPath();

}  // namespace vantor
