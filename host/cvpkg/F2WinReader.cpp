// One data request and one packet: the list never costs a round trip per row.
#include "cvpkg/F2WinReader.h"

#include "platform/db/DataPacket.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/Exceptions.h"
#include "platform/variant/Variants.h"

namespace vantor {

namespace {

QStringList Texts(const QVariant& v) {
  QStringList out;
  for (const QVariant& item : v.toList())
    out.append(VarToStr(item));
  return out;
}

// The server's row limit; 0 when it does not say (an older server).
int ServerLimit(const QVariant& server) {
  try {
    return VarToDispatch(server)->HasMember(QStringLiteral("MaxRows"))
               ? DispGet(server, QStringLiteral("MaxRows")).toInt()
               : 0;
  } catch (const Exception&) {
    return 0;
  }
}

}  // namespace

TF2WinAnswer ReadF2Win(const QVariant& server, const QString& provider, const QVariant& request,
                       int topRows) {
  const QVariant description = DispCall(server, QStringLiteral("AS_DataRequest"), {provider, request});
  const QVariantList d = description.toList();
  if (!VarIsArray(description) || d.size() < 4)
    throw EDatabaseError(
        QStringLiteral("Provider '%1' did not describe the lookup's columns").arg(provider));
  TF2WinAnswer a;
  a.Columns = Texts(d[0]);
  a.Captions = Texts(d[1]);
  a.KeyColumns = Texts(d[2]);
  a.Title = VarToStr(d[3]);
  const int count = topRows > 0 ? topRows : -1;
  TDataPacket packet = PacketFromVariant(
      DispCall(server, QStringLiteral("AS_GetRecords"), {provider, count, int(poRestart)}));
  a.Rows = std::move(packet.Rows);
  // The server caps every lookup as well, below a cap of the caller's or
  // without one; a list that filled the server's cap was cut there.
  const int serverLimit = ServerLimit(server);
  if (topRows > 0 && !packet.Eof) {
    a.Cut = true;
    a.Limit = topRows;
  } else if (serverLimit > 0 && a.Rows.size() >= serverLimit) {
    a.Cut = true;
    a.Limit = serverLimit;
  }
  return a;
}

}  // namespace vantor
