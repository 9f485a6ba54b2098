// Password scrambling and the exception report in the generator's alert file.
#include "support/ZaRERAvivududiU.h"

#include "SupportFixture.h"
#include "platform/os/Exceptions.h"

#include <QFile>
#include <ios>
#include <system_error>

namespace vantor::test {
namespace {

class ZaRERAvivududiUTest : public TSupportTest {
protected:
  // Clears the suite's Log folder before each test, so the exact alert line counts checked below
  // hold and no file from an earlier test shows up; the registry's ServerPath then puts the alert
  // file under the suite folder, as the name check in the last test shows.
  void SetUp() override {
    TSupportTest::SetUp();
    QDir(SuitePath() + "Log").removeRecursively();
    WriteRegistry(QStringLiteral("ServerPath=%1\n").arg(SuitePath()));
  }

  // Returns no lines while the alert file does not exist yet; SkipEmptyParts drops the empty piece
  // after the final newline.
  QStringList AlertLines() const {
    QFile file(GeneratorAlertFileName());
    if (!file.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // The text of an alert line after its time stamp.
  static QString Body(const QString& line) { return line.mid(line.indexOf(QStringLiteral("] ")) + 2); }

  // Holds VANTOR_CODEPAGE at a fixed value while the fixture lives, so the multi-byte checks below
  // do not follow the host's setting.
  TEnvScope codePage_{"VANTOR_CODEPAGE", "936"};
};

TEST_F(ZaRERAvivududiUTest, KnownScrambledForms) {
  const struct {
    QString plain;
    const char* scrambled;
  } cases[] = {
      {"a", "b0"},        // 0x61 rotated right by 1
      {"ab", "b098"},     // 0x62 rotated right by 2
      {"12345678", "988c6643a9d86e38"},  // the eighth character is not rotated
      {"123456789", "988c6643a9d86e389c"},
  };
  for (const auto& c : cases) {
    // Each case is checked both ways: the encoder must give exactly the listed form, and the
    // decoder must bring that form back.
    EXPECT_EQ(EncodeSQLPassword(c.plain), QLatin1String(c.scrambled)) << c.plain.toStdString();
    EXPECT_EQ(DecodeSQLSa(QLatin1String(c.scrambled)), c.plain);
  }
  // Only the decoder takes upper case; the next test checks that the encoder writes lower case
  // only.
  EXPECT_EQ(DecodeSQLSa(QStringLiteral("B098")), QLatin1String("ab"));  // upper-case digits read too
}

TEST_F(ZaRERAvivududiUTest, RoundTripOfSingleBytePasswords) {
  QString all;
  for (char16_t c = 0x20; c < 0x7f; ++c) all += QChar(c);
  // Takes lengths 1, 8, 15 and so on up to 92 of the 95 printable characters from space to tilde,
  // so short, exactly eight and longer inputs are all covered; each byte becomes two characters.
  for (int length = 1; length <= all.size(); length += 7) {
    const QString plain = all.left(length);
    const QString scrambled = EncodeSQLPassword(plain);
    EXPECT_EQ(scrambled.size(), 2 * length);
    EXPECT_EQ(scrambled, scrambled.toLower());
    EXPECT_EQ(DecodeSQLSa(scrambled), plain);
  }
  // Multi-byte characters survive as the bytes of the system code page.
  EXPECT_EQ(DecodeSQLSa(EncodeSQLPassword(QStringLiteral("密码1"))), QStringLiteral("密码1"));
  // Two double-byte characters plus one single-byte digit make five bytes, hence ten characters.
  EXPECT_EQ(EncodeSQLPassword(QStringLiteral("密码1")).size(), 10);
}

TEST_F(ZaRERAvivududiUTest, EmptyPasswordsAndLeftovers) {
  // An empty password is not written as an empty string: it encodes the same as
  // kNoPasswordSentinel, and decoding that form gives an empty string.
  const QString empty = EncodeSQLPassword(QString());
  EXPECT_EQ(empty, EncodeSQLPassword(kNoPasswordSentinel));
  EXPECT_FALSE(empty.isEmpty());
  EXPECT_EQ(DecodeSQLSa(empty), QString());
  EXPECT_EQ(DecodeSQLSa(QString()), QString());
  // A leftover character after complete pairs is dropped rather than reported, and a lone
  // character decodes to empty; the final check shows that none of these calls wrote an alert.
  EXPECT_EQ(DecodeSQLSa(EncodeSQLPassword(QStringLiteral("abc")) + "f"), QLatin1String("abc"));
  EXPECT_EQ(DecodeSQLSa(QStringLiteral("z")), QString());
  EXPECT_TRUE(AlertLines().isEmpty());
}

TEST_F(ZaRERAvivududiUTest, DamagedValueGivesErrorTextAndOneReport) {
  // Each damaged value returns kPasswordErrorText and writes one six-line report, so four inputs
  // give 4 × 6 = 24 lines; only the first report is inspected.
  for (const char* damaged : {"zz", "b0 8", "b0x9", "-1"}) {
    SCOPED_TRACE(damaged);
    EXPECT_EQ(DecodeSQLSa(QLatin1String(damaged)), kPasswordErrorText);
  }
  const QStringList lines = AlertLines();
  ASSERT_EQ(lines.size(), 4 * 6);
  const QString dashes(34, QLatin1Char('-'));
  // The header names the failing function in its scrambled form, between two runs of 34 dashes.
  EXPECT_EQ(Body(lines[0]), dashes + " on " + EncodeSQLPassword(QStringLiteral("DecodeSQLSa")) + " " + dashes);
  EXPECT_EQ(Body(lines[1]), QStringLiteral("讯息信息:"));
  EXPECT_EQ(Body(lines[2]), QStringLiteral("Exception is EConvertError"));
  // This line is matched from its start on the raw text, so it carries no time stamp, unlike the
  // lines read through Body.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Message 01: ")));
  EXPECT_TRUE(lines[3].contains(QStringLiteral("zz"))) << lines[3].toStdString();
  EXPECT_EQ(Body(lines[4]), QStringLiteral("ErrorMessage Count: 1"));
  EXPECT_EQ(Body(lines[5]), QStringLiteral("Programer Message: 解析 Sa 时发生错误!"));
}

TEST_F(ZaRERAvivududiUTest, ReportOfSystemAndInputOutputErrors) {
  const std::system_error system(std::make_error_code(std::errc::permission_denied));
  // A whitespace-only location and note count as empty, so this report has no location in its
  // header and no programmer message line.
  ReportException(&system, QStringLiteral("  "), QStringLiteral(" "));
  const std::ios_base::failure io("stream broke");
  ReportException(&io, QStringLiteral("Reader"), QString());
  // A null exception gives only the header and the programmer message, so the four reports yield 4
  // + 4 + 2 + 4 = 14 lines, which fixes the indexes checked below.
  ReportException(nullptr, QString(), QStringLiteral("note"));
  const EInOutError own(QStringLiteral("cannot read a.ini"), 13);
  ReportException(&own, QString(), QString());

  const QStringList lines = AlertLines();
  ASSERT_EQ(lines.size(), 14);
  const QString dashes(34, QLatin1Char('-'));
  EXPECT_EQ(Body(lines[0]), dashes + dashes);
  // A std::system_error is reported under the EWin32Error label, with the error code's value and
  // the library's message for it.
  EXPECT_EQ(Body(lines[2]), QStringLiteral("EWin32Error Error 01: Code: %1, Message: %2")
                                .arg(int(std::errc::permission_denied))
                                .arg(QString::fromStdString(system.code().message())));
  EXPECT_EQ(Body(lines[3]), QStringLiteral("ErrorMessage Count: 1"));
  EXPECT_EQ(Body(lines[4]), dashes + " on Reader " + dashes);
  // A std::ios_base::failure is reported as EInOutError; only the prefix is checked because its
  // code and message come from the standard library.
  EXPECT_TRUE(Body(lines[6]).startsWith(QStringLiteral("EInOutError Error 01: Code: "))) << lines[6].toStdString();
  EXPECT_EQ(Body(lines[8]), dashes + dashes);
  EXPECT_EQ(Body(lines[9]), QStringLiteral("Programer Message: note"));
  EXPECT_EQ(Body(lines[12]), QStringLiteral("EInOutError Error 01: Code: 13, Message: cannot read a.ini"));
}

TEST_F(ZaRERAvivududiUTest, AlertFileNameAndUnwritableFolder) {
  EXPECT_EQ(GeneratorAlertFileName(), SuitePath() + "Log/Alert_ZaRERAvivududi_" +
                                          QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".log");
  EXPECT_TRUE(WriteGeneratorAlert(QStringLiteral("kept")));
  QDir(SuitePath() + "Log").removeRecursively();
  // A plain file named Log stops the folder from being created, so the write returns false.
  WriteFile(QStringLiteral("Log"), QStringLiteral("not a folder"));
  EXPECT_FALSE(WriteGeneratorAlert(QStringLiteral("lost")));
  // The report is lost as well, but the caller still gets its answer.
  EXPECT_EQ(DecodeSQLSa(QStringLiteral("zz")), kPasswordErrorText);
}

}  // namespace
}  // namespace vantor::test
