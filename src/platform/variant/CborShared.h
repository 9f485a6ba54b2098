// What the tree, stream and byte forms of variants as CBOR must agree on: the
// tags of our own, the texts of their refusals, the range of array bounds.
// Internal to the variant codec.
#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <limits>

#include "platform/variant/Variants.h"

namespace vantor {

constexpr quint64 kMatrixTagNumber = 40001;  // [lo1, hi1, lo2, hi2, [cells row-major]]
constexpr quint64 kObjectTagNumber = 40002;  // object handle

inline QString UnsendableText(const QVariant& v) {
  return QStringLiteral("Variant of type %1 cannot be sent").arg(QString::fromLatin1(v.typeName()));
}
inline QString NoCodecText() { return QStringLiteral("An object reference cannot be sent here"); }

// Bounds travel as plain integers; half the int range keeps hi - lo + 1
// computable.
inline bool BoundInRange(qint64 n) {
  return n >= std::numeric_limits<int>::min() / 2 && n <= std::numeric_limits<int>::max() / 2;
}

}  // namespace vantor
