/*
 * Helpers for packet tests: Field fills four attributes of a TPacketFieldDef and leaves the others
 * at their defaults, ExpectSameFields compares two definition lists member by member and recurses
 * into the children, and ExpectRefused runs a reader on one bad input and requires the expected
 * EDatabaseError.
 */
#include "util/PacketTestUtil.h"

#include <gtest/gtest.h>

#include "platform/os/Exceptions.h"

namespace vantor::test {

TPacketFieldDef Field(const QString& name, TFieldType type, int size, bool key) {
  TPacketFieldDef f;
  f.Name = name;
  f.DataType = type;
  f.Size = size;
  f.InKey = key;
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

void ExpectSameFields(const QList<TPacketFieldDef>& a, const QList<TPacketFieldDef>& b) {
  // On a size mismatch this ASSERT returns from this call only, so a parent level keeps comparing
  // its remaining fields.
  ASSERT_EQ(a.size(), b.size());
  for (qsizetype i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].Name.toStdString());
    EXPECT_EQ(a[i].Name, b[i].Name);
    EXPECT_EQ(a[i].DataType, b[i].DataType);
    EXPECT_EQ(a[i].Size, b[i].Size);
    EXPECT_EQ(a[i].Precision, b[i].Precision);
    EXPECT_EQ(a[i].Required, b[i].Required);
    EXPECT_EQ(a[i].ReadOnly, b[i].ReadOnly);
    EXPECT_EQ(a[i].InKey, b[i].InKey);
    EXPECT_EQ(a[i].MasterFields, b[i].MasterFields);
    EXPECT_EQ(a[i].DetailFields, b[i].DetailFields);
    ExpectSameFields(a[i].Children, b[i].Children);
  }
}

}  // namespace vantor::test
