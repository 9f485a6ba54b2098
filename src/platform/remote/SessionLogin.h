// Who is on the other end of a server connection, and how a client proves it.
//
// A connection of nexsrvd serves nothing until its client has logged in: it
// either gives a user's password (the shell's login) or presents the
// credential that such a login issued (every further connection of the same
// process). Both go to the built-in class "Vantor.Session", the one class a
// connection may create before its login. The server's TSessionAuthority
// judges passwords and credentials; the transport only carries them.
//
// Server objects ask RemoteCaller() who is calling. It is set on a session's
// thread for the life of the connection and is null in process, where the
// shell has already checked the local login and every object trusts it.
#pragma once

#include <QString>
#include <memory>

namespace vantor {

struct TSessionIdentity {
  QString User, Company, Database;
  bool IsEmpty() const { return User.isEmpty(); }
  // Names compare without regard to case, as logins are typed.
  bool Matches(const QString& user, const QString& company, const QString& database) const;
};

class TSessionAuthority {
public:
  virtual ~TSessionAuthority() = default;
  // Checks the password and answers a credential for the login, filling
  // *identity. Raises EOleError with one message for every kind of refusal,
  // so that a caller cannot learn which user names exist.
  virtual QString Login(const QString& user, const QString& company, const QString& database,
                        const QString& password, TSessionIdentity* identity) = 0;
  // The login a credential was issued for; raises EOleError when the
  // credential is forged, damaged or expired.
  virtual TSessionIdentity Verify(const QString& credential) = 0;
};

// The identity of the remote client whose call runs on this thread, or null.
const TSessionIdentity* RemoteCaller();

// Installs an identity as this thread's remote caller for the scope's life.
class TRemoteCallerScope {
public:
  explicit TRemoteCallerScope(const TSessionIdentity* identity);
  ~TRemoteCallerScope();
  TRemoteCallerScope(const TRemoteCallerScope&) = delete;
  TRemoteCallerScope& operator=(const TRemoteCallerScope&) = delete;

private:
  const TSessionIdentity* previous_;
};

// Raises EOleError unless the call comes from in process or from a remote
// client logged in as this user (when given), company and database. What
// names the refusal is `what`, e.g. "Connect".
void CheckRemoteCaller(const QString& what, const QString& user, const QString& company, const QString& database);

// The class name of the login object every connection may create first.
QString SessionClassName();

// The credential every new connection of this process presents; empty
// until the shell has logged in. Safe to use from any thread.
void SetProcessCredential(const QString& credential);
QString ProcessCredential();

}  // namespace vantor
