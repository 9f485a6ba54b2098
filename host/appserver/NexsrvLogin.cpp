// Nexsrv01S.Login: the password check of the shell's login when the server
// objects run in the shell's own process. It answers the same credential a
// remote server would, so the shell treats both ways in alike. Over TCP it
// serves nothing new: a connection must have logged in before it can create
// any class but the transport's own login object.
#include "appserver/ServerAuthority.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

class TNexsrvLogin : public TDispatchObject {
public:
  TNexsrvLogin() {
    Method(QStringLiteral("Login"), [](QVariantList& a) {
      if (a.size() != 4)
        throw EOleError(QStringLiteral("Login takes user, company, database and password"));
      TSessionIdentity who;
      return QVariant(TServerAuthority::FromDataFolder().Login(
          VarToStr(a[0]), VarToStr(a[1]), VarToStr(a[2]), VarToStr(a[3]), &who));
    });
  }
};

const TOleClassRegistrar registrar(QStringLiteral("Nexsrv01S.Login"),
                                   [] { return TDispatchRef(new TNexsrvLogin); });

}  // namespace

}  // namespace vantor
