// The base data module against the real in-process application server on
// the demo database, with its broker over the real work centre: the main
// data opened in packets of the server's MAX_RECORD, the record count, the
// column sizes of NUMFD, currency digits through the read-only query
// procedure, and the base-data rights of an unlimited login.
#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

#include "WorkCenterFixture.h"
#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "data/TestFormSide.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/os/AlertLog.h"
#include "platform/remote/SocketConnection.h"

using namespace vantor;
using vantor::test::WorkCenterTest;

namespace {

// The returns' module at the base level: cdsMain on pvdMain.
class TReturnsBase : public TdmBase {
public:
  explicit TReturnsBase(IDataModuleOwner* form) : TdmBase(nullptr, form) {
    MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
    cdsMain->SetProviderName(QStringLiteral("pvdMain"));
  }
};

class BaseOverWorkCenter : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    LogIn(brokers_, manager_);
    if (HasFatalFailure()) return;
    dm_.Brokers = &brokers_;
  }

  vantor::test::TModuleFormSide form_;
  QSharedPointer<TWorkCenterManager> manager_;
  TBrokers brokers_{nullptr, &form_};
  TReturnsBase dm_{&form_};
};

TEST_F(BaseOverWorkCenter, TheMainDataOpensInPacketsOfTheServersSizeAndFetchesOnScroll) {
  // A few hundred returns: copies of the first with sequence numbers of their own.
  Scalar(QStringLiteral("CREATE TABLE ZZCOPY AS SELECT * FROM MOCTJ LIMIT 1"));
  for (int i = 0; i < 230; ++i) {
    Scalar(QStringLiteral("UPDATE ZZCOPY SET TJ004 = '%1'").arg(9000 + i));
    Scalar(QStringLiteral("INSERT INTO MOCTJ SELECT * FROM ZZCOPY"));
  }
  ASSERT_TRUE(dm_.ConnectServer());
  const int total = Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ")).toInt();
  const int packet = qBound(1, brokers_.ServerValues.Value(QStringLiteral("MAX_RECORD")).toInt(), 40);
  EXPECT_EQ(dm_.cdsMain->PacketRecords(), packet);
  EXPECT_EQ(dm_.ServerRecordCount, total);
  EXPECT_EQ(dm_.MainTable, QStringLiteral("MOCTJ"));
  EXPECT_FALSE(dm_.KeyFields.isEmpty());
  EXPECT_TRUE(dm_.cdsMainColor->Active()) << "the colour rows open beside the records";
  EXPECT_EQ(dm_.cdsMain->RecordCount(), std::min(total, packet));
  ASSERT_GT(total, packet) << "the demo holds more than one packet of returns";
  int fetched = dm_.cdsMain->RecordCount();
  while (fetched < total) {
    while (!dm_.cdsMain->Eof()) dm_.cdsMain->Next();
    dm_.cdsMain->Next();
    ASSERT_EQ(dm_.cdsMain->RecordCount(), std::min(total, fetched + packet));
    fetched = dm_.cdsMain->RecordCount();
  }
  EXPECT_EQ(fetched, total);
}

TEST_F(BaseOverWorkCenter, ColumnSizesAndCurrencyDigitsComeFromTheServersTables) {
  ASSERT_TRUE(dm_.ConnectServer());
  dm_.LoadNumberDefs(QStringLiteral("MOCTJ"));
  EXPECT_TRUE(dm_.NumberDefs.contains(QStringLiteral("TJ006=16.3"))) << dm_.NumberDefs.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(dm_.NumberDefs.contains(QStringLiteral("FLAG=3.0")));

  const struct {
    const char* Code;
    TCurrencyDigitType Type;
    int Digits;
  } cases[] = {{"RMB", cdtMoney, 2}, {"RMB", cdtPrice, 4}, {"NTD", cdtPrice, 3},
               {"JPY", cdtMoney, 0}, {"XXX", cdtMoney, -1}, {"O'X", cdtMoney, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(dm_.GetCurrencyDigits(QLatin1String(c.Code), c.Type), c.Digits) << c.Code;
  // The quote was doubled: the server read the code and found no row,
  // rather than refusing the query.
  QFile log(AlertLogFileName(AlertLogFolder(), QStringLiteral("RTNI01"), QStringLiteral("D"), QDate::currentDate()));
  const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  EXPECT_FALSE(logged.contains(QStringLiteral("GetCurrencyDigits"))) << logged.toStdString();
}

TEST_F(BaseOverWorkCenter, AnUnlimitedLoginMayTouchEveryRow) {
  ASSERT_TRUE(dm_.ConnectServer());
  ASSERT_GT(dm_.cdsMain->RecordCount(), 0);
  QString denied = QStringLiteral("stale");
  EXPECT_TRUE(dm_.GetBaseDataRights(dm_.cdsMain, QStringLiteral("H11"), denied));
  EXPECT_EQ(denied, QString());
}

}  // namespace
