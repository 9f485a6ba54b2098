// The byte form of data packets and change batches: one byte string that
// carries the rows column by column, each column in the stored form of its
// field's type, so that a packet crosses the wire as one CBOR byte string and
// is rebuilt on the other side without a variant per cell in between.
//
//   header     'V' 'P' 'K', version (1), what (1 packet, 2 change batch)
//   packet     flags (1 end of data, 2 field definitions follow),
//              [field definitions], block
//   batch      field definitions, delta rows
//   fields     count, then per field: name, type (the TFieldType number),
//              size, precision, attributes (1 required, 2 read-only,
//              4 in key), and for a dataset field its own fields and its
//              link: a count of pairs, each a master and a detail field name
//   block      column count, row count, then each column
//   column     kind, presence flags (1 nulls, 2 unassigned, 4 others), one
//              bitmap of a bit per row for each flag, the values of the other
//              rows by kind, then the others
//   kinds      0 variant (every value is an other), 1 int32, 2 int64,
//              3 double (int32..double little-endian), 4 Boolean (a bit
//              each), 5 text, 6 bytes (text and bytes: the length of the run,
//              each value's length, one run of UTF-8 or bytes), 7 nested
//              rows (each value's row count, then one block of all their rows
//              with the dataset field's own fields)
//   others     the length of the section, then each value as CBOR: values
//              that are not of the column's stored type travel as they are
//   delta rows count, per row its kind and flags (1 old values, 2 new
//              values), one block of the old values given, one of the new,
//              then per row its nested changes: count, and per nested change
//              the dataset field's index and its delta rows
// Counts, lengths and numbers of the header are unsigned LEB128. A column's
// kind follows from its field's type (StoredTypeId); a packet without field
// definitions (a later packet of a cursor) names a kind per column from its
// values, or sends the column as variants.
//
// Unassigned and Null stay apart everywhere: Unassigned is a field a change
// leaves alone, Null a field set to null.
//
// Decoding trusts nothing: a count is believed only as far as the bytes left
// can hold it (a row takes a bit of every column at least), so no memory is
// reserved that the bytes do not justify; truncated input, an unknown type or
// kind, text that is not UTF-8, nesting past 16 levels, values that do not
// fit their fields and bytes after the end raise EDatabaseError.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "platform/db/DataPacket.h"

namespace vantor {

constexpr quint8 kPacketCodecVersion = 1;

// Raise EDatabaseError for a packet or batch that no reader would accept
// (rows of the wrong width, a nested cell that is not rows, a value with no
// CBOR form such as an object reference).
QByteArray EncodePacket(const TDataPacket& packet);
QByteArray EncodeDelta(const TDelta& delta);

// Raise EDatabaseError naming where the bytes are malformed.
TDataPacket DecodePacket(QByteArrayView bytes);
TDelta DecodeDelta(QByteArrayView bytes);

}  // namespace vantor
