// The shell's password check. Where the server objects run in the shell's
// process (host 127.0.0.1) the check goes to the in-process login object;
// otherwise to the server named by the client ini, over the same transport
// the program's connections use. Either way the answer is the credential
// that every later connection of this process presents.
#pragma once

#include <QString>

namespace vantor {

struct TSuiteLayout;

struct TLoginRequest {
  QString User, Company, Database, Password;
};

// Checks the login and installs the credential for the process. Raises
// EOleError when the server refuses it, ESocketConnectionError when the
// server cannot be reached.
void LogInToServer(const TSuiteLayout& layout, const TLoginRequest& login);

}  // namespace vantor
