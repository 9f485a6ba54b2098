// The suite's reversible scrambling of the database passwords kept in its
// configuration files. It keeps a password from being read at a glance; it
// is no encryption. The support library's EncodeSQLPassword/DecodeSQLSa and
// the application server both use it, so that a password written by one is
// read by the other.
//
// A scrambled password is two lower-case hexadecimal digits per byte of the
// plain password (its bytes in the system code page), byte i (counted from
// 1) rotated right by i mod 8 bits. An empty password is stored as the
// scrambled form of kNoPasswordSentinel so that the stored value is never
// empty.
#pragma once

#include <QString>

namespace vantor {

inline const QString kNoPasswordSentinel = QStringLiteral("QX_Say_NoPassWord_ThePassWordIsEmpty");
inline const QString kPasswordErrorText = QStringLiteral("QX_Say_Password_Error");

QString ScramblePassword(const QString& plain);

// The plain password, "" for an empty one. A text with a pair that is not
// hexadecimal gives kPasswordErrorText, with *badAt (when given) set to the
// 1-based position of that pair; otherwise *badAt is 0. A single character
// left over at the end is ignored.
QString UnscramblePassword(const QString& scrambled, int* badAt = nullptr);

}  // namespace vantor
