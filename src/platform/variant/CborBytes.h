// The byte form of variants as CBOR, the one the transport uses for
// arguments and results of any size: the same bytes as the stream form of
// VariantCbor.h, written and read straight over a byte buffer, with no call
// into a general CBOR library per item.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>

#include "platform/variant/VariantCbor.h"

namespace vantor {

// The same bytes as the stream form, written and read straight over a byte
// buffer, with no call into a general CBOR library per item.

// Appends CBOR items to a byte array. Writes the bytes QCborStreamWriter
// writes for the same calls (shortest heads, doubles in eight bytes, text as
// QString::toUtf8 gives it).
class TCborBytesWriter {
public:
  // Appends to *out from its current end.
  explicit TCborBytesWriter(QByteArray* out);
  ~TCborBytesWriter() { Finish(); }
  TCborBytesWriter(const TCborBytesWriter&) = delete;
  TCborBytesWriter& operator=(const TCborBytesWriter&) = delete;

  // The head of an item: major type 0..7 and its argument, in shortest form.
  void Head(int major, quint64 argument);
  void Integer(qint64 n);
  void Double(double d);
  void Text(QStringView text);
  void Latin1(const char* text, qsizetype size);  // ASCII text, e.g. a map key
  void Bytes(const char* data, qsizetype size);
  void StartArray(quint64 count) { Head(4, count); }
  void StartMap(quint64 count) { Head(5, count); }
  void Simple(quint8 value);  // 20 false, 21 true, 22 null, 23 undefined
  // Raises as WriteVariantCbor does; after a raise the buffer holds a partial item.
  void Variant(const QVariant& v, const TCborObjectCodec* codec);
  // Trims the buffer to what was written; the writer may go on afterwards.
  void Finish();

private:
  QByteArray* out_;
  char* data_ = nullptr;
  qsizetype size_ = 0;
  qsizetype capacity_ = 0;
};

// Appends the bytes of WriteVariantCbor(v) to *out.
void AppendVariantCbor(QByteArray* out, const QVariant& v, const TCborObjectCodec* codec = nullptr);

// The reader of the byte form, for the plain values that make up nearly all
// traffic: integers, floating-point numbers, text and bytes of stated length,
// arrays of stated length, Null, Unassigned, Booleans and two-dimensional
// arrays. Whatever else it meets - an object reference, a map, a tag of no
// variant, a chunked string, an indefinite length, a simple value of no
// variant, nesting past FastDepth, and any fault of the bytes (cut short,
// not UTF-8, a length beyond the bytes) - it does not judge: it answers
// false and the caller reads the same bytes with TVariantCborReader, which
// accepts, refuses or keeps a fault exactly as before. What it accepts, it
// gives exactly as TVariantCborReader would. It has no side effects (no
// codec is called), so giving up half-way is free.
class TCborBytesReader {
public:
  TCborBytesReader(QByteArrayView bytes, qsizetype offset = 0);
  // One value; false when the value is not for this reader (see above).
  bool Read(QVariant* out);
  // An array of values into a list; false as Read.
  bool ReadList(QVariantList* out);
  // Reads the head of an item: major type and argument; false at the end of
  // the bytes, for an indefinite length or a reserved argument.
  bool ReadHead(int* major, quint64* argument);
  // A text of stated length, checked to be UTF-8.
  bool ReadText(QString* out);
  // The bytes of a text of stated length, unchecked beyond its bounds.
  bool ReadTextBytes(QByteArrayView* out);
  qsizetype Offset() const { return qsizetype(p_ - begin_); }
  qsizetype Left() const { return qsizetype(end_ - p_); }
  bool AtEnd() const { return p_ == end_; }

  // Deeper values are left to TVariantCborReader.
  static constexpr int FastDepth = 64;

private:
  const uchar* begin_;
  const uchar* p_;
  const uchar* end_;
};

// Strict UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF), as the CBOR readers judge text.
bool IsValidUtf8(const char* data, qsizetype size);

}  // namespace vantor
