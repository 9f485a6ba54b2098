// Small pieces the tests of packets share: a field definition in one call,
// the comparison of field definitions, and a table of inputs a reader must refuse with a given message.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "platform/db/DataPacket.h"

namespace vantor::test {

// key: the field is part of the table's key.
TPacketFieldDef Field(const QString& name, TFieldType type, int size = 0, bool key = false);

// Fails unless both lists define the same fields, nested ones included
// (names, types, sizes, attributes and detail links).
void ExpectSameFields(const QList<TPacketFieldDef>& a, const QList<TPacketFieldDef>& b);

// An input a reader must refuse with EDatabaseError, and words its message
// must hold.
struct TRefusal {
  const char* Name;
  QVariant Value;
  const char* Words;
};

// Fails unless read(c.Value) raises EDatabaseError whose message holds
// c.Words.
void ExpectRefused(const TRefusal& c, const std::function<void(const QVariant&)>& read);

}  // namespace vantor::test
