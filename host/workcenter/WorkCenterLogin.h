// The login the shell hands its work centre before a program starts: every
// service call of the work centre runs for this user, company and database,
// and its windows speak this interface language.
#pragma once

#include <QString>

namespace vantor {

struct TWorkCenterLogin {
  QString User;
  QString Company;
  QString Database;
  QString Language;  // "CHS", "CHT" or "ENG", as the suite's MultiLanguage folders
};

}  // namespace vantor
