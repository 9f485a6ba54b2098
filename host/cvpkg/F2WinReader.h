// Reads one lookup from the lookup-data provider: the data request gives the
// columns, captions, key columns and title; the rows follow in one packet.
// Whether the list was cut is known exactly when the caller caps the rows
// (the packet says whether more remain); without a cap the server's own
// limit decides, read from its MaxRows, and a list that reached it counts
// as cut.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vantor {

struct TF2WinAnswer {
  QStringList Columns, Captions, KeyColumns;
  QString Title;
  QList<QVariantList> Rows;
  bool Cut = false;
  int Limit = 0;  // the cap that cut it; 0 when unknown
};

// server: the lookup-data object (in process or a proxy). topRows > 0 caps
// the rows read. Raises what the server raises, and EDatabaseError for an
// answer of the wrong shape.
TF2WinAnswer ReadF2Win(const QVariant& server, const QString& provider, const QVariant& request,
                       int topRows);

}  // namespace vantor
