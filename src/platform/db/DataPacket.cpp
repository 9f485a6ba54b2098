// Conversion of packets, change batches and reconcile errors to variants and
// back. Packets and change batches travel as one byte string in the typed
// column form of PacketCodec (one CBOR byte string on the wire); field
// definitions and reconcile errors as plain variant arrays. The From* side
// reads what arrived from another process, so it trusts nothing: every shape,
// count, index and number is checked before it is used, and a bad value
// raises EDatabaseError naming where it was found.
//
// Shapes of the variant arrays (all arrays are QVariantList):
//   field     [name, type, size, precision, attributes, children,
//              master fields, detail fields]   (the last two may be absent)
//             attributes: 1 required, 2 read-only, 4 in key
//   error     [row index, kind, message, context, error code, current values]
#include "platform/db/DataPacket.h"

#include "platform/db/PacketCodec.h"

#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

#include <QSet>
#include <limits>

namespace vantor {

namespace {

[[noreturn]] void Malformed(const QString& where, const QString& problem) {
  throw EDatabaseError(QStringLiteral("Malformed %1: %2").arg(where, problem));
}

QString Describe(const QVariant& v) {
  if (VarIsEmpty(v)) return QStringLiteral("Unassigned");
  if (VarIsNull(v)) return QStringLiteral("Null");
  return QStringLiteral("a value of type %1").arg(QString::fromLatin1(v.typeName()));
}

QVariantList AsList(const QVariant& v, const QString& where) {
  if (v.typeId() != QMetaType::QVariantList)
    Malformed(where, QStringLiteral("expected an array, got %1").arg(Describe(v)));
  return v.toList();
}

QVariantList AsListOfSize(const QVariant& v, qsizetype minSize, const QString& where) {
  QVariantList list = AsList(v, where);
  if (list.size() < minSize)
    Malformed(where, QStringLiteral("expected at least %1 elements, got %2")
                         .arg(minSize).arg(list.size()));
  return list;
}

bool IsIntegral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::SChar: case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

// Integers may arrive widened or as an integral double after a trip over the
// wire; anything else is refused.
qint64 AsInteger(const QVariant& v, qint64 min, qint64 max, const QString& where) {
  qint64 n = 0;
  if (IsIntegral(v)) {
    if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(max))
      Malformed(where, QStringLiteral("number out of range"));
    n = v.toLongLong();
  } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    if (!(d >= double(min) && d <= double(max)) || d != double(qint64(d)))
      Malformed(where, QStringLiteral("expected an integer, got %1").arg(d));
    n = qint64(d);
  } else {
    Malformed(where, QStringLiteral("expected an integer, got %1").arg(Describe(v)));
  }
  if (n < min || n > max)
    Malformed(where, QStringLiteral("%1 is outside %2..%3").arg(n).arg(min).arg(max));
  return n;
}

int AsInt(const QVariant& v, int min, int max, const QString& where) {
  return int(AsInteger(v, min, max, where));
}

// Texts that may be absent (a message without text) accept a blank.
QString AsText(const QVariant& v, const QString& where) {
  if (VarIsBlank(v)) return QString();
  if (v.typeId() != QMetaType::QString)
    Malformed(where, QStringLiteral("expected a text, got %1").arg(Describe(v)));
  return v.toString();
}

const QByteArray& AsBytes(const QVariant& v, const QString& where) {
  if (v.typeId() != QMetaType::QByteArray)
    Malformed(where, QStringLiteral("expected its byte form, got %1").arg(Describe(v)));
  return Held<QByteArray>(v);
}

// --- field definitions ---------------------------------------------------------

// Names travel as an array of texts: a string list is no variant array.
QVariant FieldNamesToVariant(const QStringList& names) {
  QVariantList out;
  for (const QString& n : names) out << n;
  return out;
}

QVariant FieldDefToVariant(const TPacketFieldDef& f) {
  const int attributes = (f.Required ? faRequired : 0) | (f.ReadOnly ? faReadOnly : 0) |
                         (f.InKey ? faInKey : 0);
  return QVariantList{f.Name, int(f.DataType), f.Size, f.Precision, attributes,
                      FieldDefsToVariant(f.Children), FieldNamesToVariant(f.MasterFields),
                      FieldNamesToVariant(f.DetailFields)};
}

QStringList FieldNamesFrom(const QVariant& v, const QString& where) {
  QStringList names;
  if (VarIsBlank(v)) return names;
  for (const QVariant& name : AsList(v, where)) names << AsText(name, where);
  return names;
}

// The link of a nested dataset: names in pairs; any other field has none.
void ReadDetailLink(TPacketFieldDef& f, const QVariantList& a, const QString& at) {
  f.MasterFields = FieldNamesFrom(a.value(6), at + QStringLiteral(", master fields"));
  f.DetailFields = FieldNamesFrom(a.value(7), at + QStringLiteral(", detail fields"));
  if (f.MasterFields.size() != f.DetailFields.size())
    Malformed(at, QStringLiteral("%1 master fields for %2 detail fields")
                      .arg(f.MasterFields.size()).arg(f.DetailFields.size()));
  if (!f.MasterFields.isEmpty() && f.DataType != ftDataSet)
    Malformed(at, QStringLiteral("only a dataset field may have link fields"));
}

QList<TPacketFieldDef> FieldDefsFrom(const QVariant& v, int depth, const QString& where);

TPacketFieldDef FieldDefFrom(const QVariant& v, int depth, const QString& where) {
  const QVariantList a = AsListOfSize(v, 6, where);
  TPacketFieldDef f;
  f.Name = AsText(a[0], where + QStringLiteral(", name"));
  if (f.Name.trimmed().isEmpty()) Malformed(where, QStringLiteral("the field has no name"));
  const QString at = where + QStringLiteral(" (%1)").arg(f.Name);
  f.DataType = TFieldType(AsInt(a[1], ftUnknown, ftGuid, at + QStringLiteral(", data type")));
  f.Size = AsInt(a[2], 0, std::numeric_limits<int>::max(), at + QStringLiteral(", size"));
  f.Precision = AsInt(a[3], 0, std::numeric_limits<int>::max(), at + QStringLiteral(", precision"));
  const int attributes = AsInt(a[4], 0, std::numeric_limits<int>::max(), at + QStringLiteral(", attributes"));
  f.Required = attributes & faRequired;
  f.ReadOnly = attributes & faReadOnly;
  f.InKey = attributes & faInKey;
  if (f.DataType == ftDataSet) {
    if (depth >= kMaxPacketNesting) Malformed(at, QStringLiteral("nested datasets are too deep"));
    f.Children = FieldDefsFrom(a[5], depth + 1, at + QStringLiteral(", nested fields"));
  } else if (!VarIsBlank(a[5]) && !AsList(a[5], at + QStringLiteral(", nested fields")).isEmpty()) {
    Malformed(at, QStringLiteral("only a dataset field may have nested fields"));
  }
  ReadDetailLink(f, a, at);
  return f;
}

QList<TPacketFieldDef> FieldDefsFrom(const QVariant& v, int depth, const QString& where) {
  const QVariantList list = AsList(v, where);
  QList<TPacketFieldDef> defs;
  defs.reserve(list.size());
  QSet<QString> names;
  for (qsizetype i = 0; i < list.size(); ++i) {
    TPacketFieldDef f = FieldDefFrom(list[i], depth, where + QStringLiteral(", field %1").arg(i));
    const QString key = f.Name.toUpper();
    if (names.contains(key))
      Malformed(where, QStringLiteral("the field name \"%1\" occurs twice").arg(f.Name));
    names.insert(key);
    defs.append(std::move(f));
  }
  return defs;
}

// --- reconcile errors -------------------------------------------------------------

TReconcileError ReconcileErrorFrom(const QVariant& v, const QString& where) {
  const QVariantList a = AsListOfSize(v, 6, where);
  TReconcileError e;
  e.RowIndex = AsInt(a[0], -1, std::numeric_limits<int>::max(), where + QStringLiteral(", row index"));
  e.Kind = TUpdateKind(AsInt(a[1], ukModify, ukDelete, where + QStringLiteral(", kind")));
  e.Message = AsText(a[2], where + QStringLiteral(", message"));
  e.Context = AsText(a[3], where + QStringLiteral(", context"));
  e.ErrorCode = AsInt(a[4], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                      where + QStringLiteral(", error code"));
  if (!VarIsBlank(a[5])) e.CurValues = AsList(a[5], where + QStringLiteral(", current values"));
  return e;
}

}  // namespace

QVariant FieldDefsToVariant(const QList<TPacketFieldDef>& defs) {
  QVariantList list;
  list.reserve(defs.size());
  for (const TPacketFieldDef& f : defs) list.append(FieldDefToVariant(f));
  return list;
}

QList<TPacketFieldDef> FieldDefsFromVariant(const QVariant& v) {
  return FieldDefsFrom(v, 0, QStringLiteral("field definitions"));
}

// The byte form alone: nothing stored keeps packets or batches, so the
// arrays of earlier versions need not be read.
QVariant PacketToVariant(const TDataPacket& p) { return QVariant(EncodePacket(p)); }

TDataPacket PacketFromVariant(const QVariant& v) {
  return DecodePacket(AsBytes(v, QStringLiteral("data packet")));
}

QVariant DeltaToVariant(const TDelta& d) { return QVariant(EncodeDelta(d)); }

TDelta DeltaFromVariant(const QVariant& v) {
  return DecodeDelta(AsBytes(v, QStringLiteral("change batch")));
}

QVariant ReconcileErrorsToVariant(const QList<TReconcileError>& errors) {
  QVariantList list;
  list.reserve(errors.size());
  for (const TReconcileError& e : errors)
    list.append(QVariant(QVariantList{e.RowIndex, int(e.Kind), e.Message, e.Context, e.ErrorCode,
                                      QVariant(e.CurValues)}));
  return list;
}

QList<TReconcileError> ReconcileErrorsFromVariant(const QVariant& v) {
  const QString where = QStringLiteral("reconcile errors");
  QList<TReconcileError> errors;
  if (VarIsBlank(v)) return errors;
  const QVariantList list = AsList(v, where);
  errors.reserve(list.size());
  for (qsizetype i = 0; i < list.size(); ++i)
    errors.append(ReconcileErrorFrom(list[i], where + QStringLiteral(", error %1").arg(i)));
  return errors;
}

}  // namespace vantor
