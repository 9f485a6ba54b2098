// Logins of the application server: users' passwords and the session
// credentials that let a logged-in process open further connections.
//
// A password is kept as a salted, deliberately slow digest (the key
// derivation of libsodium, in its self-describing text form) in the user
// table ZKMMA.MA003, which client SQL can never read. A credential names the
// user, company and database of a login and when it expires, and carries a
// MAC made with the server's secret key; every server that holds the same
// key file accepts it, so several servers on one database need no shared
// state besides that file.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/remote/SessionLogin.h"

namespace vantor {

class TSqlBackend;

class TServerAuthority : public TSessionAuthority {
public:
  static constexpr int DefaultLifetimeSecs = 24 * 3600;

  // key: the secret of KeyFile(); lifetime of the credentials it issues.
  explicit TServerAuthority(QByteArray key, int lifetimeSecs = DefaultLifetimeSecs);

  // The key file of the data folder ("session.key"), made with a fresh
  // random key, readable by its owner only, when it does not exist yet.
  // Raises EInOutError naming the file when it cannot be read or made.
  static QByteArray LoadOrCreateKey(const QString& file);
  static QString DefaultKeyFile();
  // An authority with the key of the data folder in force.
  static TServerAuthority FromDataFolder();

  QString Login(const QString& user, const QString& company, const QString& database,
                const QString& password, TSessionIdentity* identity) override;
  TSessionIdentity Verify(const QString& credential) override;
  QString Issue(const TSessionIdentity& identity, qint64 nowSecs) const;

  // The stored form of a password; raises Exception when out of memory.
  static QString HashPassword(const QString& password);
  static bool CheckPassword(const QString& stored, const QString& password);
  // Sets a user's password in a company database (tools, demo data).
  static void SetPassword(TSqlBackend& db, const QString& user, const QString& password);

private:
  QByteArray Mac(const QByteArray& payload) const;

  QByteArray key_;
  int lifetimeSecs_;
};

}  // namespace vantor
