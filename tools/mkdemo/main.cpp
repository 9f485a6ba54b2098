// mkdemo: creates a demo company database for the suite folder or a
// benchmark.
//
//   mkdemo --out FILE [--rows N] [--company C] [--seed S]
//   mkdemo --config INI --database NAME [--rows N] [--company C] [--seed S]
//   mkdemo --scramble PASSWORD
//
// FILE must not exist; its base name is the company database's name (the
// suite folder's c_Data/DEMO.db serves database DEMO). With --config the
// database goes where that server configuration (the VantorS.ini nexsrvd
// reads) keeps company databases: on PostgreSQL, a new schema NAME. The
// same file as the server's, rather than connection options, so that the
// password is written once and only in its scrambled form, which
// --scramble prints for the file. --rows N makes N
// receipt lines, with arrival lines and returns in proportion (defaults:
// 5000 receipt lines, 2000 arrival lines, 1000 returns).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

#include "appserver/AppDatabase.h"
#include "appserver/ServerConfig.h"
#include "demodata/DemoData.h"
#include "platform/os/PasswordScramble.h"
#include "platform/provider/SqlBackend.h"
#include "platform/os/Exceptions.h"

using namespace vantor;

namespace {

bool PositiveNumber(const QString& text, int* out) {
  bool ok = false;
  *out = text.toInt(&ok);
  return ok && *out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("mkdemo"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Creates a company database filled with demo data."));
  parser.addHelpOption();
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The database file to create."), QStringLiteral("FILE"));
  const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("Receipt lines to make (others in proportion)."),
                                QStringLiteral("N"));
  const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company code (default DEMO)."),
                                   QStringLiteral("C"), QStringLiteral("DEMO"));
  const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator."), QStringLiteral("S"));
  const QCommandLineOption config(
      QStringLiteral("config"),
      QStringLiteral("Server configuration (VantorS.ini) naming where databases are kept."),
      QStringLiteral("INI"));
  const QCommandLineOption database(QStringLiteral("database"),
                                    QStringLiteral("Company database to create (with --config)."),
                                    QStringLiteral("NAME"));
  const QCommandLineOption scramble(
      QStringLiteral("scramble"),
      QStringLiteral("Print the scrambled form of a password for VantorS.ini and stop."),
      QStringLiteral("PASSWORD"));
  parser.addOptions({out, rows, company, seed, config, database, scramble});
  parser.process(app);

  if (parser.isSet(scramble)) {
    std::printf("%s\n", qPrintable(ScramblePassword(parser.value(scramble))));
    return 0;
  }
  if (parser.isSet(out) == parser.isSet(config) || parser.isSet(config) != parser.isSet(database)) {
    std::fprintf(stderr, "mkdemo: give either --out FILE or --config INI with --database NAME\n");
    return 2;
  }
  TDemoOptions options;
  options.Company = parser.value(company).trimmed();
  int n = 0;
  if (parser.isSet(rows)) {
    if (!PositiveNumber(parser.value(rows), &n)) {
      std::fprintf(stderr, "mkdemo: --rows: \"%s\" is not a positive number\n", qPrintable(parser.value(rows)));
      return 2;
    }
    options.ScaleRows(n);
  }
  if (parser.isSet(seed) && !PositiveNumber(parser.value(seed), &n)) {
    std::fprintf(stderr, "mkdemo: --seed: \"%s\" is not a positive number\n", qPrintable(parser.value(seed)));
    return 2;
  }
  if (parser.isSet(seed)) options.Seed = unsigned(n);

  QElapsedTimer timer;
  timer.start();
  const QString target = parser.isSet(out) ? parser.value(out) : parser.value(database);
  try {
    if (parser.isSet(out)) {
      TDemoBuilder(options).Build(target)->Close();
    } else {
      if (!QFileInfo(parser.value(config)).isFile())
        throw EDatabaseError(QStringLiteral("%1 is not a file").arg(parser.value(config)));
      TAppDatabase::SetServer(ReadServerConfig(parser.value(config)));
      TDemoBuilder(options).BuildCompany(target)->Close();
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "mkdemo: %s\n", e.what());
    return 1;
  }
  std::printf("mkdemo: %s made in %.1f s (%d receipt lines, %d arrival lines, up to %d returns)\n",
              qPrintable(target), timer.elapsed() / 1000.0, options.ReceiptLines, options.ArrivalLines,
              options.Returns);
  return 0;
}
