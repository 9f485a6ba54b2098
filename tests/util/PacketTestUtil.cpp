#include "util/PacketTestUtil.h"

#include <gtest/gtest.h>

#include "platform/os/Exceptions.h"

namespace vantor::test {

TPacketFieldDef Field(const QString& name, TFieldType type, int size) {
  TPacketFieldDef f;
  f.Name = name;
  f.DataType = type;
  f.Size = size;
  return f;
}

void ExpectRefused(const TRefusal& c, const std::function<void(const QVariant&)>& read) {
  SCOPED_TRACE(c.Name);
  try {
    read(c.Value);
    ADD_FAILURE() << "accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Words))) << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "wrong exception: " << e.what();
  }
}

}  // namespace vantor::test
