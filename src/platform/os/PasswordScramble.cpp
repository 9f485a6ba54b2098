// Scrambling and unscrambling of configuration passwords.
#include "platform/os/PasswordScramble.h"

#include <QByteArray>

#include "platform/os/CodePages.h"

namespace vantor {

namespace {

// A shift of 0 is returned as is, because shifting by 8 - 0 would be a full byte shift.
quint8 RotateRight(quint8 value, int bits) {
  bits %= 8;
  return bits == 0 ? value : quint8((value >> bits) | (value << (8 - bits)));
}

quint8 RotateLeft(quint8 value, int bits) {
  bits %= 8;
  return bits == 0 ? value : quint8((value << bits) | (value >> (8 - bits)));
}

// Returns -1 for anything that is not an ASCII hex digit, in either case.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

QString ScramblePassword(const QString& plain) {
  const QByteArray bytes =
      WideCharToMultiByte(CP_ACP, plain.isEmpty() ? kNoPasswordSentinel : plain);
  QString scrambled;
  scrambled.reserve(bytes.size() * 2);
  // The rotation for 0-based index i is (i+1) mod 8, so the eighth byte is stored unrotated.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const quint8 rotated = RotateRight(quint8(bytes[i]), int((i + 1) % 8));
    scrambled += QStringLiteral("%1").arg(rotated, 2, 16, QLatin1Char('0'));
  }
  return scrambled;
}

QString UnscramblePassword(const QString& scrambled, int* badAt) {
  if (badAt) *badAt = 0;
  QByteArray bytes;
  bytes.reserve(scrambled.size() / 2);
  // Here i counts pairs from 1. Pair i covers characters 2i-2 and 2i-1, and rotating left by i mod
  // 8 undoes the scramble's right rotation.
  for (qsizetype i = 1; 2 * i <= scrambled.size(); ++i) {
    const int high = HexDigit(scrambled[2 * i - 2]);
    const int low = HexDigit(scrambled[2 * i - 1]);
    if (high < 0 || low < 0) {
      // 2i-1 is the 1-based position of the pair's first character. For the first pair that is 1,
      // so 0 still means no fault.
      if (badAt) *badAt = int(2 * i - 1);
      return kPasswordErrorText;
    }
    bytes.append(char(RotateLeft(quint8(high * 16 + low), int(i % 8))));
  }
  const QString plain = MultiByteToWideChar(CP_ACP, bytes);
  return plain == kNoPasswordSentinel ? QString() : plain;
}

}  // namespace vantor
