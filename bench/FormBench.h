// What the benchmarks that type into a real entry form share: a dialog host
// that answers and records every message, a direct connection to the same
// database file for the baseline and the check of the rows, the wait until
// the window is on screen, the client ini naming the server, and the data
// login of a program.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QWidget>
#include <QTest>
#include <QWindow>

#include <functional>

#include "BenchReport.h"
#include "forms/BaseCF.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/DialogHost.h"
#include "util/TempSuite.h"

namespace vantor::bench {

// Answers every message box with OK and keeps its text: a benchmark has no
// one to answer, and any message during the run means a record went wrong.
class TRecordingDialogs : public TDialogHost {
public:
  TModalResult MessageDlg(const TMessageRequest& request) override {
    Texts.append(request.Text);
    return mrOk;
  }
  TModalResult ShowModal(QWidget* form, const QString& kind) override {
    Texts.append(kind + QStringLiteral(": ") + (form ? form->windowTitle() : QString()));
    return mrCancel;
  }
  QStringList Texts;
};

// A connection of its own to a SQLite file.
class TDirect {
public:
  explicit TDirect(const QString& file) : name_(QUuid::createUuid().toString()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(file);
    if (!db.open()) throw Exception(QStringLiteral("cannot open ") + file);
  }
  ~TDirect() { QSqlDatabase::removeDatabase(name_); }
  TDirect(const TDirect&) = delete;
  TDirect& operator=(const TDirect&) = delete;
  QSqlDatabase Db() const { return QSqlDatabase::database(name_); }
  void Exec(const QString& sql) const {
    QSqlQuery q(Db());
    if (!q.exec(sql)) throw Exception(sql + QStringLiteral(": ") + q.lastError().text());
  }

private:
  QString name_;
};

inline void WaitExposed(QWidget* window) {
  for (int i = 0; i < 400 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QCoreApplication::processEvents();
}

inline void WriteClientIni(const vantor::test::TTempSuite& suite, const QString& host, int port) {
  suite.WriteFile(QStringLiteral("VantorC.ini"),
                  QStringLiteral("[Client Components]\nLangType=CHS\n[CodePage]\nUICodePage=936\nDBCodePage=936\n"
                                 "[Server Information]\nComputerName=%1\nServerPort=%2\n")
                      .arg(host)
                      .arg(port)
                      .toUtf8());
}

inline QWidget* Focus() { return QApplication::focusWidget(); }

// Types records into the form as a clerk does: F5 unless keep-on-add has
// started the next record, enter(i) types record i and saves it, then
// done(i) (may be empty). Raises when the form shows a message or a record
// is not saved. Answers the milliseconds it took.
inline double TypeRecords(TfrmBase& form, const TRecordingDialogs& dialogs, int records,
                          const std::function<void(int)>& enter, const std::function<void(int)>& done = {}) {
  const qsizetype messagesBefore = dialogs.Texts.size();
  return TimeMs([&] {
    for (int i = 0; i < records; ++i) {
      if (form.EditStateValue != esAdd) QTest::keyClick(Focus() ? Focus() : &form, Qt::Key_F5);
      if (form.EditStateValue != esAdd) throw Exception(QStringLiteral("F5 did not start a new record"));
      enter(i);
      QCoreApplication::processEvents();
      if (done) done(i);
      if (dialogs.Texts.size() != messagesBefore)
        throw Exception(QStringLiteral("record %1: the form said \"%2\"").arg(i).arg(dialogs.Texts.last()));
      if (form.ChangeFlag) throw Exception(QStringLiteral("record %1 was not saved").arg(i));
    }
  });
}

// The application server's Connect argument for ADMIN on the demo company.
inline QVariantList DataLogin(const QString& program) {
  return {program, QStringLiteral("ADMIN"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), true, false};
}

}  // namespace vantor::bench
