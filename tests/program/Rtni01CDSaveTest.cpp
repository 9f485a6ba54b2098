// Saving returns: a receipt-line and an arrival-line return reach the
// database and come back with the source line's returned quantity
// recomputed by the server; the checks before saving refuse a source line
// that has gone and a second return of one line on one date; the
// quantities are checked against what is open; the print request names the
// saved record; the English labels come from the shipped language file.
#include "Rtni01CDSupport.h"

#include <QFile>

#include "language/LanguageController.h"
#include "platform/variant/Variants.h"

using namespace vantor;
using vantor::test::ReturnModuleTest;

namespace {

class ReturnSave : public ReturnModuleTest {
protected:
  // Posts the record (the module's checks run before the post) and applies it.
  void Save() {
    dm_.cdsMain->Post();
    ASSERT_TRUE(dm_.ApplyDataSet(dm_.cdsMain));
    form_.State = 0;
  }
  QVariant Stored(const QString& column, const char* line, const char* date) {
    return Scalar(QStringLiteral("SELECT %1 FROM MOCTJ WHERE TJ003 = 'WC0001' AND TJ004 = '%2' AND TJ005 = '%3'")
                      .arg(column, QLatin1String(line), QLatin1String(date)));
  }
  // Reads the saved return back through the provider.
  void ReadBack(const char* type, const char* line, const char* date) {
    dm_.cdsMain->Close();
    dm_.cdsMain->Open();
    dm_.cdsMain->FetchAll();
    ASSERT_TRUE(dm_.cdsMain->Locate(
        QStringLiteral("TJ002;TJ003;TJ004;TJ005"),
        QVariantList{QLatin1String(type), QStringLiteral("WC0001"), QLatin1String(line), QLatin1String(date)}));
  }
};

TEST_F(ReturnSave, AReceiptLineReturnIsStoredAndTheLineCountsIt) {
  Begin();
  EnterReceiptLine();
  F("TJ005")->SetAsString(QStringLiteral("20250120"));
  F("TJ006")->SetText(QStringLiteral("30"));
  F("TJ008")->SetText(QStringLiteral("3"));
  F("TJ007")->SetAsString(QStringLiteral("外观不良"));
  Save();
  EXPECT_EQ(Stored(QStringLiteral("TJ006"), "0001", "20250120").toDouble(), 30);
  EXPECT_EQ(Stored(QStringLiteral("TJ009"), "0001", "20250120").toString(), QStringLiteral("1"));
  EXPECT_EQ(Stored(QStringLiteral("FLAG"), "0001", "20250120").toDouble(), 1);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT TI011 FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'WC0001' AND TI003 = '0001'"))
                .toDouble(),
            30);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT TI012 FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'WC0001' AND TI003 = '0001'"))
                .toDouble(),
            3);

  ReadBack("ZZ01", "0001", "20250120");
  EXPECT_EQ(N("TJ006"), 30);
  EXPECT_EQ(S("TJ001C"), QStringLiteral("测试供应商"));
  EXPECT_EQ(S("TJ101C"), QStringLiteral("WCI1"));
  EXPECT_EQ(S("TJ009C"), QStringLiteral("LOT-A"));
  EXPECT_EQ(S("TJ108C"), QStringLiteral("箱"));
  EXPECT_EQ(S("TJ007"), QStringLiteral("外观不良"));
  EXPECT_FALSE(F("TJ008")->ReadOnly()) << "scrolling follows the package unit";
  EXPECT_TRUE(dialogs_.Records().isEmpty());
}

TEST_F(ReturnSave, AnArrivalLineReturnIsStoredAndTheLineCountsIt) {
  Begin();
  EnterLine("2", "ZZ02", "WC0001", "0001");
  F("TJ005")->SetAsString(QStringLiteral("20250116"));
  F("TJ006")->SetText(QStringLiteral("12"));
  F("TJ008")->SetText(QStringLiteral("1"));
  Save();
  EXPECT_EQ(Stored(QStringLiteral("TJ009"), "0001", "20250116").toString(), QStringLiteral("2"));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CD011 FROM MOCCD WHERE CD001 = 'ZZ02' AND CD002 = 'WC0001' AND CD003 = '0001'"))
                .toDouble(),
            12);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT TI011 FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'WC0001' AND TI003 = '0001'"))
                .toDouble(),
            0)
      << "the receipt line of the same number is not touched";
  ReadBack("ZZ02", "0001", "20250116");
  EXPECT_EQ(N("TJ006"), 12);
  EXPECT_EQ(S("TJ104C"), QStringLiteral("20250115"));
  EXPECT_EQ(N("TJ105C"), 60);

  // A second return of the line on a later date sees what the first took.
  Begin();
  EXPECT_EQ(S("TJ005"), QStringLiteral("20250116")) << "the return date carries over";
  EnterLine("2", "ZZ02", "WC0001", "0001");
  F("TJ005")->SetAsString(QStringLiteral("20250117"));
  EXPECT_EQ(N("TJ006C"), 48);
  EXPECT_EQ(N("TJ008C"), 5);
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnSave, OneLineIsReturnedOncePerDate) {
  Scalar(QString::fromUtf8(vantor::test::kEarlierReturn));
  Begin();
  EnterReceiptLine();
  F("TJ005")->SetAsString(QStringLiteral("20250115"));
  const QString text = Refused([&] { dm_.cdsMain->Post(); });
  EXPECT_TRUE(text.contains(QStringLiteral("单别+单号+序号+验退日期  资料已存在!"))) << text.toStdString();
  EXPECT_EQ(dm_.cdsMain->State(), dsInsert) << "the post is refused, the record stays";

  // Another date of the same line is a new return.
  F("TJ005")->SetAsString(QStringLiteral("20250116"));
  F("TJ006")->SetText(QStringLiteral("5"));
  F("TJ008")->SetText(QStringLiteral("1"));
  Save();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ WHERE TJ002 = 'ZZ01' AND TJ003 = 'WC0001' AND TJ004 = '0001'"))
                .toInt(),
            2);
}

TEST_F(ReturnSave, ASourceLineThatHasGoneIsRefusedByTheServerWithoutBeingAskedTwice) {
  Begin();
  EnterReceiptLine("0003");
  Scalar(QStringLiteral("DELETE FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'WC0001' AND TI003 = '0003'"));
  // The entry asked about the line already: posting asks nothing more, and
  // the server, which settles the line, refuses the return.
  dm_.cdsMain->Post();
  EXPECT_FALSE(dm_.ApplyDataSet(dm_.cdsMain));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ WHERE TJ003 = 'WC0001' AND TJ004 = '0003'")).toInt(), 0);

  // A line this entry has not asked about is asked at the save.
  dm_.cdsMain->CancelUpdates();
  Begin();
  EnterReceiptLine("0001");
  Scalar(QStringLiteral("DELETE FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'WC0001' AND TI003 = '0001'"));
  F("TJ005")->SetAsString(QStringLiteral("20250117"));
  dialogs_.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(dm_.CheckBeforeSave()) << "a new date is a new question";
  EXPECT_TRUE(dialogs_.Last().Text().contains(QStringLiteral("资料不存在"))) << dialogs_.Last().Text().toStdString();

  // A modified return keeps its line and date: nothing is asked.
  form_.State = 1;
  EXPECT_TRUE(dm_.CheckBeforeSave());
  dm_.cdsMain->Cancel();
}

TEST_F(ReturnSave, TheQuantitiesAreCheckedAgainstWhatIsOpenBeforeSaving) {
  Scalar(QString::fromUtf8(vantor::test::kEarlierReturn));
  Begin();
  EnterReceiptLine();
  F("TJ005")->SetAsString(QStringLiteral("20250112"));
  F("TJ006")->SetText(QStringLiteral("100"));
  F("TJ008")->SetText(QStringLiteral("10"));
  EXPECT_TRUE(dm_.CheckReturnQuantities());
  F("TJ005")->SetAsString(QStringLiteral("20250120"));  // the earlier return now counts
  dialogs_.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(dm_.CheckReturnQuantities());
  EXPECT_TRUE(dialogs_.Last().Text().contains(QStringLiteral("验退数量不可大于可退数量!")));
  F("TJ006")->SetText(QStringLiteral("60"));
  dialogs_.Expect(kMessageKind, mrOk);
  EXPECT_FALSE(dm_.CheckReturnQuantities());
  EXPECT_TRUE(dialogs_.Last().Text().contains(QStringLiteral("验退包装数量不可大于可退包装数量!")));
  F("TJ008")->SetText(QStringLiteral("6"));
  EXPECT_TRUE(dm_.CheckReturnQuantities()) << "the open quantities themselves pass";
  Save();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(TJ006) FROM MOCTJ WHERE TJ002 = 'ZZ01' AND TJ003 = 'WC0001' AND TJ004 = '0001'"))
                .toDouble(),
            100);
}

TEST_F(ReturnSave, ThePrintRequestNamesTheSavedReturn) {
  Begin();
  EnterReceiptLine();
  F("TJ005")->SetAsString(QStringLiteral("20250121"));
  Save();
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    QVariant request, options;
    ASSERT_TRUE(dm_.BuildPrintRequest(QStringLiteral("RTNR01"), 4711, preview, request, options));
    EXPECT_EQ(request.toList(),
              (QVariantList{QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("RTNR01"), qint64(4711)}));
    const QVariantList o = options.toList();
    ASSERT_EQ(o.size(), 2);
    EXPECT_EQ(o[0].toBool(), preview);
    const QVariantList keys = o[1].toList();
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys, (QVariantList{QStringLiteral("ZZ01"), QStringLiteral("WC0001"), QStringLiteral("0001"),
                                  QStringLiteral("20250121")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOCTJ WHERE TJ002 = '%1' AND TJ003 = '%2' AND TJ004 = '%3' "
                                    "AND TJ005 = '%4'")
                         .arg(keys[0].toString(), keys[1].toString(), keys[2].toString(), keys[3].toString()))
                  .toInt(),
              1);
  }
}

TEST_F(ReturnSave, TheEnglishFileGivesTheFieldsTheirLabels) {
  suite_.WriteFile(QStringLiteral("VantorC.ini"),
                   QByteArrayLiteral("[Client Components]\nLangType=ENG\n[CodePage]\nUICodePage=437\nDBCodePage=936\n"
                                     "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n"));
  QFile shipped(QStringLiteral(VANTOR_SOURCE_DIR "/suite/MultiLanguage/ENG/TdmRtni01.Lng"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TdmRtni01.Lng"), shipped.readAll());
  TQxLangController controller;
  EXPECT_EQ(TranslateComponent(controller, &dm_, LangClassNames(&dm_, {QStringLiteral("TdmSingle")})), 1);
  EXPECT_EQ(F("TJ001")->DisplayLabel(), QStringLiteral("Subcontract supplier"));
  EXPECT_EQ(F("TJ005")->DisplayLabel(), QStringLiteral("Return date"));
  EXPECT_EQ(F("TJ104C")->DisplayLabel(), QStringLiteral("Receipt/arrival date"));
  EXPECT_EQ(F("TJ108C")->DisplayLabel(), QStringLiteral("Package unit"));
  // The refusals name the fields by their translated labels.
  Begin();
  EnterReceiptLine();
  const QString text = Refused([&] { F("TJ006")->SetAsString(QStringLiteral("0")); });
  EXPECT_TRUE(text.contains(QStringLiteral("Quantity returned"))) << text.toStdString();
  dm_.cdsMain->Cancel();
}

}  // namespace
