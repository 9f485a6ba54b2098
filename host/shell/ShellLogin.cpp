// Logging the shell in, in process or over the transport.
#include "shell/ShellLogin.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/remote/SessionLogin.h"
#include "platform/remote/SocketConnection.h"
#include "platform/variant/Variants.h"
#include "shell/SuiteLocator.h"

namespace vantor {

void LogInToServer(const TSuiteLayout& layout, const TLoginRequest& login) {
  QString credential;
  if (layout.ServerHost == QLatin1String("127.0.0.1")) {
    QVariantList args{login.User, login.Company, login.Database, login.Password};
    credential = VarToStr(VarToDispatch(CreateOleObject(QStringLiteral("Nexsrv01S.Login")))
                              ->Invoke(QStringLiteral("Login"), args));
  } else {
    credential = TSocketConnection::LogIn(layout.ServerHost, layout.ServerPort, login.User,
                                          login.Company, login.Database, login.Password);
  }
  // Reached only when the chosen call returned. A raise leaves the process credential as it was.
  SetProcessCredential(credential);
}

}  // namespace vantor
