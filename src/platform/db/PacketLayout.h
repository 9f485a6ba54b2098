// What the writer and the reader of typed packets (PacketEncode.cpp,
// PacketDecode.cpp) must agree on: the header, the flags, the kinds of
// columns and how field types map to them, the nesting limit and the texts
// of a refusal. The layout itself is described in PacketCodec.h. Internal to
// the packet codec.
#pragma once

#include <QMetaType>
#include <QString>

#include "platform/db/DataPacket.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/Exceptions.h"

namespace vantor::packet_layout {

constexpr char kMagic[3] = {'V', 'P', 'K'};
constexpr qsizetype kHeaderSize = 5;
enum TWhat : quint8 { wPacket = 1, wDelta = 2 };
enum TPacketFlag : quint8 { pfEof = 1, pfFields = 2 };
enum TColumnKind : quint8 {
  ckVariant = 0, ckInt32 = 1, ckInt64 = 2, ckDouble = 3, ckBool = 4, ckText = 5, ckBytes = 6, ckNested = 7
};
enum TPresence : quint8 { prNulls = 1, prUnassigned = 2, prOthers = 4 };
enum TDeltaFlag : quint8 { dfOld = 1, dfNew = 2 };

[[noreturn]] inline void Malformed(const QString& where, const QString& problem) {
  throw EDatabaseError(QStringLiteral("Malformed %1: %2").arg(where, problem));
}

[[noreturn]] inline void Unsendable(const QString& where, const QString& problem) {
  throw EDatabaseError(QStringLiteral("Cannot send the %1: %2").arg(where, problem));
}

inline QString Row(const QString& where, quint64 r) { return where + QStringLiteral(", row %1").arg(r); }

inline TColumnKind KindOfType(TFieldType type) {
  if (type == ftDataSet) return ckNested;
  switch (StoredTypeId(type)) {
    case QMetaType::Int: return ckInt32;
    case QMetaType::LongLong: return ckInt64;
    case QMetaType::Double: return ckDouble;
    case QMetaType::Bool: return ckBool;
    case QMetaType::QByteArray: return ckBytes;
    case QMetaType::QString: return ckText;
    default: return ckVariant;
  }
}

// The variant type of a kind's plain values.
inline int TypeIdOfKind(TColumnKind kind) {
  switch (kind) {
    case ckInt32: return QMetaType::Int;
    case ckInt64: return QMetaType::LongLong;
    case ckDouble: return QMetaType::Double;
    case ckBool: return QMetaType::Bool;
    case ckText: return QMetaType::QString;
    case ckBytes: return QMetaType::QByteArray;
    case ckNested: return QMetaType::QVariantList;
    default: return -1;  // no plain values: every value is an other
  }
}

// A column without a field: the kind its values share, or variants.
inline TColumnKind KindOfTypeId(int typeId) {
  switch (typeId) {
    case QMetaType::Int: return ckInt32;
    case QMetaType::LongLong: return ckInt64;
    case QMetaType::Double: return ckDouble;
    case QMetaType::Bool: return ckBool;
    case QMetaType::QString: return ckText;
    case QMetaType::QByteArray: return ckBytes;
    default: return ckVariant;
  }
}

}  // namespace vantor::packet_layout
