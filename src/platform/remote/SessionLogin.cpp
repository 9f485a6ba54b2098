// The caller's identity per server thread and the process's credential.
#include "platform/remote/SessionLogin.h"

#include <QMutex>
#include <QMutexLocker>

#include "platform/os/Exceptions.h"

namespace vantor {

namespace {

// Each thread starts with no caller, which RemoteCaller reports as a call from in process; only
// TRemoteCallerScope sets it.
thread_local const TSessionIdentity* tRemoteCaller = nullptr;

struct TProcessCredential {
  QMutex Lock;
  QString Text;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
TProcessCredential& Credential() {
  static TProcessCredential credential;
  return credential;
}

// Surrounding spaces and letter case are ignored, so " Alice " matches "alice".
bool Same(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

}  // namespace

bool TSessionIdentity::Matches(const QString& user, const QString& company, const QString& database) const {
  return Same(User, user) && Same(Company, company) && Same(Database, database);
}

const TSessionIdentity* RemoteCaller() { return tRemoteCaller; }

// The previous identity is kept so that nested scopes restore the outer caller when they end.
TRemoteCallerScope::TRemoteCallerScope(const TSessionIdentity* identity) : previous_(tRemoteCaller) {
  tRemoteCaller = identity;
}

TRemoteCallerScope::~TRemoteCallerScope() { tRemoteCaller = previous_; }

void CheckRemoteCaller(const QString& what, const QString& user, const QString& company, const QString& database) {
  const TSessionIdentity* caller = RemoteCaller();
  if (!caller)
    return;
  // A remote connection that has not logged in yet is refused outright.
  if (caller->IsEmpty())
    throw EOleError(QStringLiteral("%1: not logged in").arg(what));
  // Only a null user skips the user check; an empty but non-null string is still compared.
  const bool userOk = user.isNull() || Same(caller->User, user);
  if (!userOk || !Same(caller->Company, company) || !Same(caller->Database, database))
    throw EOleError(QStringLiteral("%1: this connection is logged in as %2 of company %3 in database %4 and may "
                                   "act for that login only")
                        .arg(what, caller->User, caller->Company, caller->Database));
}

QString SessionClassName() { return QStringLiteral("Vantor.Session"); }

void SetProcessCredential(const QString& credential) {
  // The lock guards Text, which any thread may read or set.
  QMutexLocker guard(&Credential().Lock);
  Credential().Text = credential;
}

QString ProcessCredential() {
  QMutexLocker guard(&Credential().Lock);
  return Credential().Text;
}

}  // namespace vantor
