// How the return module copes with awkward figures and answers: an open
// quantity that is not exact in binary, a package quantity the user cannot
// change, server answers lacking the columns the module reads, and codes
// holding a quote on their way into the server's conditions.
#include "Rtni01CDSupport.h"

#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::test::ReturnModuleTest;

namespace {

class ReturnAnswers : public ReturnModuleTest {
protected:
  // The server's answer of one lookup narrowed to fewer columns than the
  // module reads.
  void Narrow(const char* table, const char* kind, const char* columns, const char* select) {
    Scalar(QStringLiteral("UPDATE ADMCK SET CK004 = '%1', CK003 = '%2' WHERE CK001 = '%3' AND CK002 = '%4'")
               .arg(QLatin1String(columns), QString(QLatin1String(select)).replace(QLatin1Char('\''), QStringLiteral("''")),
                    QLatin1String(table), QLatin1String(kind)));
  }
};

// Receipt line 0004 holds 10.2 个 / 10.2 箱; a return of 3.4 / 3.4 on
// 20250115 leaves 10.2 - 3.4 open, which the database holds as
// 6.799999999999999 while the user reads and types 6.8.
const char* const kFractionRows[] = {
    "INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010) VALUES "
    "('ZZ01', 'WC0001', '0004', 'WCI1', 'WC01', '20250110', 10.2, '个', 10.2, '箱')",
    "INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, COMPANY, CREATOR, FLAG) "
    "VALUES ('WC01', 'ZZ01', 'WC0001', '0004', '20250115', 3.4, 3.4, '1', 'DEMO', 'ADMIN', 1)",
};

TEST_F(ReturnAnswers, AnOpenQuantityInexactInBinaryIsAcceptedAsShown) {
  for (const char* sql : kFractionRows) Scalar(QString::fromUtf8(sql));
  const double open = Scalar(QStringLiteral("SELECT TI007 - 3.4 FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'WC0001' AND TI003 = '0004'")).toDouble();
  ASSERT_LT(open, 6.8) << "the database's difference lies just below what is shown";
  Begin();
  F("TJ005")->SetAsString(QStringLiteral("20250120"));
  EnterReceiptLine("0004");
  EXPECT_NEAR(N("TJ006C"), 6.8, 1e-9);
  EXPECT_NEAR(N("TJ008C"), 6.8, 1e-9);
  // Typed while entering, then at the save check.
  F("TJ006")->SetText(QStringLiteral("5"));
  F("TJ006")->SetText(QStringLiteral("6.8"));
  F("TJ008")->SetText(QStringLiteral("5"));
  F("TJ008")->SetText(QStringLiteral("6.8"));
  EXPECT_EQ(N("TJ006"), 6.8);
  EXPECT_EQ(N("TJ008"), 6.8);
  // Also with the open quantities exactly as the database computes them.
  F("TJ006C")->SetAsFloat(open);
  F("TJ008C")->SetAsFloat(open);
  F("TJ006")->SetText(QStringLiteral("6.8"));
  F("TJ008")->SetText(QStringLiteral("6.8"));
  EXPECT_TRUE(dm_.CheckReturnQuantities());
  EXPECT_TRUE(dialogs_.Records().isEmpty());
  // The tolerance is no licence: a hundredth more is refused.
  const QString over = Refused([&] { F("TJ006")->SetText(QStringLiteral("6.81")); });
  EXPECT_TRUE(over.contains(QStringLiteral("验退数量不可大于可退数量!"))) << over.toStdString();
  dm_.cdsMain->Cancel();
}

// A package quantity the user cannot change is not held against what is
// open, neither while typing nor before saving: the line has no package
// unit, or package entry is off for the company.
struct TLockedPackages {
  const char* Name;
  const char* Sys024;
  const char* Line;
};

const TLockedPackages kLockedPackages[] = {
    {"no package unit on the line", "3", "0005"},
    {"package entry off", "1", "0001"},
};

TEST_F(ReturnAnswers, APackageQuantityTheUserCannotChangeIsNotChecked) {
  // Line 0005 names 8 packages but no package unit; 3 of them were
  // returned on 20250115, and 4 of line 0001's 10 boxes.
  Scalar(QStringLiteral("INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010) "
                        "VALUES ('ZZ01', 'WC0001', '0005', 'WCI2', 'WC01', '20250110', 80, '个', 8, '')"));
  Scalar(QStringLiteral("INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ008, TJ009, COMPANY, "
                        "CREATOR, FLAG) VALUES ('WC01', 'ZZ01', 'WC0001', '0005', '20250115', 30, 3, '1', 'DEMO', "
                        "'ADMIN', 1)"));
  Scalar(QString::fromUtf8(vantor::test::kEarlierReturn));
  for (const TLockedPackages& c : kLockedPackages) {
    SCOPED_TRACE(c.Name);
    brokers_.SetSysParam(QStringLiteral("sys024"), QLatin1String(c.Sys024));
    Begin();
    F("TJ005")->SetAsString(QStringLiteral("20250112"));
    EnterReceiptLine(c.Line);
    const double proposed = N("TJ008");
    // A later date: fewer packages are open than were proposed, and the
    // quantity is brought down to what is open.
    F("TJ005")->SetAsString(QStringLiteral("20250120"));
    ASSERT_LT(N("TJ008C"), proposed);
    F("TJ006")->SetText(QStringLiteral("20"));
    EXPECT_EQ(N("TJ008"), proposed);
    EXPECT_TRUE(dm_.CheckReturnQuantities()) << "no \"100397\" for a quantity the user cannot change";
    EXPECT_TRUE(dialogs_.Records().isEmpty());
    dm_.cdsMain->Cancel();
  }
}

TEST_F(ReturnAnswers, ASupplierAnswerWithoutItsStatusIsRefused) {
  Narrow("PURMA", "01", "MA002", "SELECT MA002 FROM PURMA WHERE MA001 = ?1");
  Begin();
  const QString text = Refused([&] { F("TJ001")->SetText(QStringLiteral("WC03")); });
  EXPECT_TRUE(text.contains(QStringLiteral("委外供应商 资料不存在!"))) << text.toStdString();
  EXPECT_TRUE(S("TJ001").isEmpty());
  EXPECT_TRUE(S("TJ001C").isEmpty());
  dm_.cdsMain->Cancel();
}

// A source-line answer that ends before the open quantities, as the entry
// of the line and as the refresh for a new return date meet it.
const char kShortReceiptColumns[] = "MB002,MB003,TI005,TI007,TI008,TI011,TI004,TI012,TI010,TI009,MB006,TI013";
const char kShortReceiptSelect[] =
    "SELECT COALESCE(INVMB.MB002, ''), COALESCE(INVMB.MB003, ''), MOCTI.TI005, MOCTI.TI007, MOCTI.TI008, "
    "MOCTI.TI011, MOCTI.TI004, MOCTI.TI012, MOCTI.TI010, MOCTI.TI009, COALESCE(INVMB.MB006, 'N'), MOCTI.TI013 "
    "FROM MOCTI LEFT JOIN INVMB ON INVMB.MB001 = MOCTI.TI004 "
    "WHERE ?1 = ?1 AND MOCTI.TI001 = ?2 AND MOCTI.TI002 = ?3 AND MOCTI.TI003 = ?4";

TEST_F(ReturnAnswers, ASourceLineAnswerWithoutTheOpenQuantitiesIsRefused) {
  Begin();
  Narrow("MOCTI", "09", kShortReceiptColumns, kShortReceiptSelect);
  const QString text = Refused([&] { EnterReceiptLine(); });
  EXPECT_TRUE(text.contains(QStringLiteral("单别+单号+序号  资料不存在!"))) << text.toStdString();
  EXPECT_TRUE(S("TJ004").isEmpty());
  EXPECT_TRUE(S("TJ101C").isEmpty()) << "nothing of the line is left half filled";
  EXPECT_EQ(N("TJ006"), 0);
  EXPECT_FALSE(dm_.FillingSourceLine.toBool());
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnAnswers, ARefreshWithoutTheOpenQuantitiesKeepsThemAndRefusesTheDate) {
  Scalar(QString::fromUtf8(vantor::test::kEarlierReturn));
  Begin();
  F("TJ005")->SetAsString(QStringLiteral("20250120"));
  EnterReceiptLine();
  ASSERT_EQ(N("TJ006C"), 60);
  Narrow("MOCTI", "09", kShortReceiptColumns, kShortReceiptSelect);
  EXPECT_FALSE(dm_.RefreshOpenQuantities());
  EXPECT_EQ(N("TJ006C"), 60);
  const QString text = Refused([&] { F("TJ005")->SetAsString(QStringLiteral("20250112")); });
  EXPECT_TRUE(text.contains(QStringLiteral("单别+单号+序号  资料不存在!"))) << text.toStdString();
  EXPECT_EQ(S("TJ005"), QStringLiteral("20250120"));
  EXPECT_EQ(N("TJ006C"), 60) << "not turned into zero";
  EXPECT_EQ(N("TJ008C"), 6);
  dm_.cdsMain->Cancel();
}

// Codes holding a quote: found when they exist, never widening a
// condition when they do not, and saved as typed.
TEST_F(ReturnAnswers, CodesHoldingAQuoteNeitherBreakNorWidenTheConditions) {
  Scalar(QStringLiteral("INSERT INTO PURMA (MA001, MA002, MA003, MA014) VALUES ('WC''4', '奥供应商', '奥供应商有限公司', '1')"));
  Scalar(QStringLiteral("INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010) "
                        "VALUES ('ZZ01', 'WC''0001', '0001', 'WCI1', 'WC''4', '20250110', 12, '个', 1, '箱')"));
  struct TWide {
    const char* Name;
    const char* Field;
    const char* Value;
    const char* Message;
  };
  const TWide wide[] = {
      {"supplier", "TJ001", "X'OR'1'='1", "委外供应商 资料不存在!"},
      {"document number", "TJ003", "' OR ''='", "单别+单号+序号  资料不存在!"},
      {"line", "TJ004", "0'--", "单别+单号+序号  资料不存在!"},
  };
  for (const TWide& c : wide) {
    SCOPED_TRACE(c.Name);
    Begin();
    if (QLatin1String(c.Field) != QLatin1String("TJ001")) {
      F("TJ002")->SetAsString(QStringLiteral("ZZ01"));
      F("TJ003")->SetAsString(QStringLiteral("WC0001"));
    }
    const QString text = Refused([&] {
      if (QLatin1String(c.Field) == QLatin1String("TJ001")) {
        F("TJ001")->SetText(QLatin1String(c.Value));
      } else {
        F(c.Field)->SetAsString(QLatin1String(c.Value));
        if (QLatin1String(c.Field) == QLatin1String("TJ003")) F("TJ004")->SetAsString(QStringLiteral("0001"));
      }
    });
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Message))) << text.toStdString();
    EXPECT_TRUE(S("TJ101C").isEmpty());
    dm_.cdsMain->Cancel();
  }

  Begin();
  F("TJ001")->SetText(QStringLiteral("WC'4"));
  EXPECT_EQ(S("TJ001C"), QStringLiteral("奥供应商"));
  F("TJ002")->SetAsString(QStringLiteral("ZZ01"));
  F("TJ003")->SetAsString(QStringLiteral("WC'0001"));
  F("TJ004")->SetAsString(QStringLiteral("0001"));
  EXPECT_EQ(N("TJ006C"), 12);
  F("TJ005")->SetAsString(QStringLiteral("20250120"));
  EXPECT_EQ(N("TJ006C"), 12);
  dm_.cdsMain->Post();
  ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT TJ001 FROM MOCTJ WHERE TJ003 = 'WC''0001' AND TJ005 = '20250120'")).toString(),
            QStringLiteral("WC'4"));
  // The same line and date again is found as the one just saved.
  Begin();
  F("TJ001")->SetText(QStringLiteral("WC'4"));
  F("TJ002")->SetAsString(QStringLiteral("ZZ01"));
  F("TJ003")->SetAsString(QStringLiteral("WC'0001"));
  F("TJ004")->SetAsString(QStringLiteral("0001"));
  F("TJ005")->SetAsString(QStringLiteral("20250120"));
  const QString again = Refused([&] { dm_.cdsMain->Post(); });
  EXPECT_TRUE(again.contains(QStringLiteral("单别+单号+序号+验退日期  资料已存在!"))) << again.toStdString();
  dm_.cdsMain->Cancel();
}

}  // namespace
