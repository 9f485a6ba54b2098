// Password digests, credential MACs and the key file behind them.
#include "appserver/ServerAuthority.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <sodium.h>

#include "appserver/AppDatabase.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

// One answer for every refusal, so that nobody learns which names exist.
const QString kRefused =
    QStringLiteral("Login refused: user, company, database or password is wrong");
// The first dot-separated part of every credential; Verify refuses any other.
const QByteArray kVersion = QByteArrayLiteral("v1");
// PlainName refuses this character in the user and company names, so a payload built from them
// splits back into its four fields.
constexpr char kSeparator = '\x1f';  // cannot occur in the names of a login

// Each public entry point calls this first; sodium_init may be called repeatedly and only fails on
// the first real failure.
void InitSodium() {
  if (sodium_init() < 0) throw Exception(QStringLiteral("the cryptography library cannot start"));
}

// The URL alphabet without padding keeps '.', the credential's separator, out of the encoded
// parts.
QByteArray Base64(const QByteArray& b) {
  return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Spends the same time on an unknown user as on a known one.
void CheckAgainstNothing(const QString& password) {
  // The dummy digest is made once on first use, so every later unknown-user refusal costs one
  // verification, as a known user does.
  static const QString dummy = TServerAuthority::HashPassword(QStringLiteral("no such user"));
  TServerAuthority::CheckPassword(dummy, password);
}

// One to 40 characters, without the separator; the value is not trimmed here.
bool PlainName(const QString& s) {
  return !s.isEmpty() && s.size() <= 40 && !s.contains(QLatin1Char(kSeparator));
}

}  // namespace

// The key must be exactly the HMAC-SHA256 key size, else construction throws.
TServerAuthority::TServerAuthority(QByteArray key, int lifetimeSecs)
    : key_(std::move(key)), lifetimeSecs_(lifetimeSecs) {
  InitSodium();
  if (key_.size() != crypto_auth_hmacsha256_KEYBYTES)
    throw Exception(
        QStringLiteral("the session key must be %1 bytes").arg(crypto_auth_hmacsha256_KEYBYTES));
}

QString TServerAuthority::DefaultKeyFile() {
  return TAppDatabase::DataDir() + QStringLiteral("session.key");
}

TServerAuthority TServerAuthority::FromDataFolder() {
  return TServerAuthority(LoadOrCreateKey(DefaultKeyFile()));
}

// An existing file must hold the key as hex text, with surrounding whitespace ignored, and decode
// to exactly the key size. A missing file gets a fresh random key written as hex plus a newline
// through QSaveFile, so the file only appears complete when commit succeeds.
QByteArray TServerAuthority::LoadOrCreateKey(const QString& file) {
  InitSodium();
  QFile existing(file);
  if (existing.exists()) {
    if (!existing.open(QIODevice::ReadOnly))
      throw EInOutError(
          QStringLiteral("cannot read the session key %1: %2").arg(file, existing.errorString()));
    const QByteArray key = QByteArray::fromHex(existing.readAll().trimmed());
    if (key.size() != crypto_auth_hmacsha256_KEYBYTES)
      throw EInOutError(
          QStringLiteral("the session key %1 is damaged: it must hold %2 hexadecimal bytes")
              .arg(file)
              .arg(crypto_auth_hmacsha256_KEYBYTES));
    return key;
  }
  QByteArray key(crypto_auth_hmacsha256_KEYBYTES, Qt::Uninitialized);
  crypto_auth_hmacsha256_keygen(reinterpret_cast<unsigned char*>(key.data()));
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      out.write(key.toHex() + '\n') < 0 || !out.commit())
    throw EInOutError(
        QStringLiteral("cannot make the session key %1: %2").arg(file, out.errorString()));
  return key;
}

// crypto_pwhash_str returns an ASCII string that carries the algorithm, its limits and the salt,
// so CheckPassword needs no other stored data.
QString TServerAuthority::HashPassword(const QString& password) {
  InitSodium();
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw Exception(QStringLiteral("not enough memory to make a password digest"));
  return QString::fromLatin1(out);
}

// An empty stored value, or one too long to be a digest string (STRBYTES includes the terminator),
// fails without verifying. Verification returns 0 on a match.
bool TServerAuthority::CheckPassword(const QString& stored, const QString& password) {
  InitSodium();
  const QByteArray digest = stored.trimmed().toLatin1();
  if (digest.isEmpty() || digest.size() >= qsizetype(crypto_pwhash_STRBYTES)) return false;
  const QByteArray utf8 = password.toUtf8();
  return crypto_pwhash_str_verify(digest.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

// Exactly one updated row counts as success; a missing user changes none and raises
// EDatabaseError.
void TServerAuthority::SetPassword(TSqlBackend& db, const QString& user, const QString& password) {
  if (db.ExecChange(QStringLiteral("UPDATE ZKMMA SET MA003 = ? WHERE MA001 = ?"),
                    {HashPassword(password), user}) != 1)
    throw EDatabaseError(QStringLiteral("there is no user %1").arg(user));
}

// Every refusal throws the same kRefused text. A bad database or a missing user still spends one
// password verification, so the time taken matches a wrong password. The user, company and
// database are trimmed before the lookup and in the identity.
QString TServerAuthority::Login(const QString& user, const QString& company,
                                const QString& database, const QString& password,
                                TSessionIdentity* identity) {
  if (!PlainName(user) || !PlainName(company) || !TAppDatabase::IsValidName(database))
    throw EOleError(kRefused);
  // Open throws EDatabaseError for a database that cannot be opened, which is mapped to the common
  // refusal below.
  std::unique_ptr<TSqlBackend> db;
  try {
    db = TAppDatabase::Open(database);
  } catch (const EDatabaseError&) {
    CheckAgainstNothing(password);
    throw EOleError(kRefused);
  }
  // The digest is read here, on the server's own connection: no client SQL
  // runs on it, and the guard of client SQL refuses the column.
  QSqlQuery q =
      db->Exec(QStringLiteral("SELECT MA003 FROM ZKMMA WHERE MA001 = ? AND MA005 = 'Y' AND EXISTS "
                              "(SELECT 1 FROM ZKMMB WHERE MB001 = ? AND UPPER(MB003) = UPPER(?))"),
               {user.trimmed(), company.trimmed(), database.trimmed()});
  // No row means the user is unknown or disabled, or no ZKMMB row links the company to this
  // database (MB003 compared case-insensitively); an empty MA003 is treated the same.
  const QString stored = q.next() ? VarToStr(q.value(0)) : QString();
  // The result set is released before the slow password verification.
  q.finish();
  if (stored.isEmpty()) {
    CheckAgainstNothing(password);
    throw EOleError(kRefused);
  }
  if (!CheckPassword(stored, password)) throw EOleError(kRefused);
  *identity = {user.trimmed(), company.trimmed(), database.trimmed()};
  return Issue(*identity, QDateTime::currentSecsSinceEpoch());
}

QByteArray TServerAuthority::Mac(const QByteArray& payload) const {
  QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
  crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(mac.data()),
                         reinterpret_cast<const unsigned char*>(payload.constData()),
                         quint64(payload.size()),
                         reinterpret_cast<const unsigned char*>(key_.constData()));
  return mac;
}

// The payload is user, company, database and expiry seconds, joined by the separator. With now =
// 1000 and the default lifetime of 86400, the expiry is 87400, and the credential reads
// v1.payload.mac.
QString TServerAuthority::Issue(const TSessionIdentity& identity, qint64 nowSecs) const {
  const QByteArray payload = QStringList{identity.User, identity.Company, identity.Database,
                                         QString::number(nowSecs + lifetimeSecs_)}
                                 .join(QLatin1Char(kSeparator))
                                 .toUtf8();
  return QString::fromLatin1(kVersion + '.' + Base64(payload) + '.' + Base64(Mac(payload)));
}

// The checks run in order: shape and size (at most 1024 characters), then the MAC, verified in
// constant time against the decoded payload, then the expiry. An expiry equal to the current
// second still passes. A non-numeric expiry reads as 0 and so counts as expired.
TSessionIdentity TServerAuthority::Verify(const QString& credential) {
  const QList<QByteArray> parts = credential.trimmed().toLatin1().split('.');
  const auto decode = [](const QByteArray& b) {
    return QByteArray::fromBase64(b,
                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  };
  if (parts.size() != 3 || parts[0] != kVersion || credential.size() > 1024)
    throw EOleError(QStringLiteral("Login refused: the credential is not one this server issues"));
  const QByteArray payload = decode(parts[1]), mac = decode(parts[2]);
  if (mac.size() != crypto_auth_hmacsha256_BYTES ||
      crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char*>(mac.constData()),
                                    reinterpret_cast<const unsigned char*>(payload.constData()),
                                    quint64(payload.size()),
                                    reinterpret_cast<const unsigned char*>(key_.constData())) != 0)
    throw EOleError(QStringLiteral(
        "Login refused: the credential was not issued by a server of this database"));
  const QStringList fields = QString::fromUtf8(payload).split(QLatin1Char(kSeparator));
  if (fields.size() != 4 || fields[3].toLongLong() < QDateTime::currentSecsSinceEpoch())
    throw EOleError(QStringLiteral("Login refused: the credential has expired; log in again"));
  return {fields[0], fields[1], fields[2]};
}

}  // namespace vantor
