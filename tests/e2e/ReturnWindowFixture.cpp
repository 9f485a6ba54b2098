// The return program's window under the real shell: the fixture.
#include "ReturnWindowFixture.h"

#include "entry/DLLBaseCtrller.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace vantor::test {

namespace {

const char* const kRows[] = {
    "UPDATE ADMSP SET SP003 = '202001' WHERE SP002 = 'SYS011'",
    "INSERT INTO PURMA (MA001, MA002, MA003, MA014) VALUES ('E2E1', '测试供应商', '测试供应商有限公司', '1'), "
    "('E2E2', '暂停供应商', '暂停供应商有限公司', '2'), ('E2E3', '停止供应商', '停止供应商有限公司', '3')",
    "INSERT INTO INVMB (MB001, MB002, MB003, MB004, MB005, MB006) VALUES ('E2I1', '测试螺丝', 'M6', '个', '箱', 'N')",
    "INSERT INTO INVMB (MB001, MB002, MB003, MB004, MB005, MB006) VALUES ('E2I2', '测试垫片', 'M8', '个', '', 'N')",
    "INSERT INTO INVMD (MD001, MD002, MD003, MD004) VALUES ('E2I1', '箱', 10, 1)",
    "INSERT INTO MOCTI (TI001, TI002, TI003, TI004, TI005, TI006, TI007, TI008, TI009, TI010, TI011, TI012, TI013) "
    "VALUES ('ZZ01', 'E2E0001', '0001', 'E2I1', 'E2E1', '20250110', 100, '个', 10, '箱', 0, 0, 'LOT-A'), "
    "('ZZ01', 'E2E0001', '0002', 'E2I1', 'E2E1', '20250110', 50, '个', 5, '箱', 20, 2, 'LOT-B'), "
    "('ZZ01', 'E2E0001', '0003', 'E2I2', 'E2E1', '20250110', 30, '个', 0, '', 0, 0, '')",
    "INSERT INTO MOCCD (CD001, CD002, CD003, CD004, CD005, CD006, CD007, CD008, CD009, CD010) VALUES "
    "('ZZ02', 'E2E0001', '0001', 'E2I1', 'E2E1', '20250115', 60, '个', 6, '箱'), "
    "('ZZ02', 'E2E0002', '0001', 'E2I1', 'E2E1', '20250201', 80, '个', 8, '箱')",
    "INSERT INTO MOCTJ (TJ001, TJ002, TJ003, TJ004, TJ005, TJ006, TJ007, TJ008, TJ009, COMPANY, CREATOR, "
    "USR_GROUP, CREATE_DATE, FLAG) VALUES ('E2E1', 'ZZ01', 'E2E0001', '0002', '20250301', 20, '旧备注', 2, '1', "
    "'DEMO', 'ADMIN', 'G00', '20250301093000000', 1)",
};

}  // namespace

// The " | " separator keeps each text apart in a failure message. An empty list gives an empty
// string.
std::string Str(const QStringList& list) { return list.join(QStringLiteral(" | ")).toStdString(); }

// Splits the text into the longest runs of one class, code unit below 0x80 or not, and sends each
// run whole. For example, "M6螺丝x" gives "M6" as key clicks, then "螺丝" as one input method commit,
// then "x" as key clicks.
void TypeText(QWidget* widget, const QString& text) {
  // Latin text comes from the keyboard, Chinese from the input method,
  // which hands over what the user composed as one commit.
  qsizetype i = 0;
  while (i < text.size()) {
    // The class is decided per UTF-16 code unit. Both halves of a surrogate pair are at or above
    // 0x80, so they stay in the same run.
    const bool latin = text[i].unicode() < 0x80;
    qsizetype j = i;
    while (j < text.size() && (text[j].unicode() < 0x80) == latin) ++j;
    const QString run = text.mid(i, j - i);
    if (latin) {
      QTest::keyClicks(widget, run);
    } else {
      // The event carries only a commit string and no preedit, which is what arrives when
      // composition finishes.
      QInputMethodEvent commit;
      commit.setCommitString(run);
      QCoreApplication::sendEvent(widget, &commit);
    }
    i = j;
  }
}

void ReturnWindowTest::SetUp() {
  // The base fixture must be set up first, because the rows go into the database it provides.
  TDemoSuiteFixture::SetUp();
  // On a fatal base failure nothing is inserted. Each row goes through Exec, whose failures are
  // non-fatal expectations, so one failed row does not stop the later ones.
  if (HasFatalFailure()) return;
  for (const char* sql : kRows) Exec(QString::fromUtf8(sql));
}

void ReturnWindowTest::TearDown() {
  // window_ is a QPointer, so it is null once the window has been destroyed. In that case, or when
  // no session started, there is nothing to close.
  if (session_ && window_) {
    // A test that failed half-way may leave a record open: its question is
    // answered so that the window can go.
    dialogs_.ExpectAllAnswered();
    if (Editing()) {
      // The No answer is scripted before Close because the close itself raises the question about
      // the open record.
      dialogs_.Answer(mrNo);
      Close();
      dialogs_.Clear();
    } else {
      Close();
    }
  }
  // The session goes before the base TearDown runs, so the shell is shut down while the suite
  // fixture still stands.
  session_.reset();
  dialogs_.ExpectAllAnswered();
  TDemoSuiteFixture::TearDown();
}

bool ReturnWindowTest::Start(const QStringList& options) {
  // The program name is the last argument, and the options must come before it. For example, [a,
  // b, P] with options [x] becomes [a, b, x, P].
  QStringList args = Args("demo");
  const QString program = args.takeLast();
  args << options << program;
  session_ = std::make_unique<TShellSession>(ParseShellOptions(args));
  // Each early false leaves session_ set, so TearDown still resets it.
  if (!session_->Start()) return false;
  TDLLBaseController* ctrl = session_->Controller();
  if (!ctrl || ctrl->IsFormFreed()) return false;
  // The window is looked up by the native handle the controller reports. The result is null when
  // no widget in this process has that id.
  window_ = QWidget::find(WId(ctrl->GetHandle()));
  if (!window_) return false;
  // The window is activated and pending events are processed so that focus has settled before the
  // first key is sent.
  window_->activateWindow();
  QApplication::setActiveWindow(window_);
  QCoreApplication::processEvents();
  return window_->isVisible();
}

// Answers false when no session was started.
bool ReturnWindowTest::Close() { return session_ && session_->CloseProgram(); }

QWidget* ReturnWindowTest::Control(const char* name) const {
  // findChild searches all descendants by object name. A missing control records a non-fatal
  // failure and returns null, so callers can stop.
  QWidget* w = window_ ? window_->findChild<QWidget*>(QLatin1String(name)) : nullptr;
  EXPECT_NE(w, nullptr) << "the window has no control " << name;
  return w;
}

QLineEdit* ReturnWindowTest::Input(const char* name) const {
  QWidget* w = Control(name);
  if (!w) return nullptr;
  // A line edit is used directly. Otherwise the first line edit found inside the control is used,
  // and both lookups report a failure when nothing is found.
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit;
  auto* edit = w->findChild<QLineEdit*>();
  EXPECT_NE(edit, nullptr) << name << " takes no typing";
  return edit;
}

QString ReturnWindowTest::Shows(const char* name) const {
  const QLineEdit* edit = Input(name);
  // Answers an empty string when the control has no edit. The failure for that has already been
  // recorded by Input.
  return edit ? edit->text().trimmed() : QString();
}

bool ReturnWindowTest::Enabled(const char* name) const {
  const QWidget* w = Control(name);
  return w && w->isEnabled();
}

void ReturnWindowTest::Key(Qt::Key key, Qt::KeyboardModifiers mods) {
  QWidget* target = QApplication::focusWidget();
  // With no focused widget, or focus in another top-level window, the key goes to this window so
  // it never reaches a different one.
  if (!target || target->window() != window_) target = window_;
  QTest::keyClick(target, key, mods);
}

void ReturnWindowTest::Type(const char* name, const QString& text) {
  QLineEdit* edit = Input(name);
  // A failed ASSERT here returns from this helper only. The calling test continues unless it
  // checks for fatal failures itself.
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isEnabled() && !edit->isReadOnly()) << name << " does not take typing";
  edit->setFocus();
  // Selecting everything first makes the new text replace the old. For empty text the Delete key
  // clears the selection instead.
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    TypeText(edit, text);
  // Tab moves focus out of the edit, which is where the window takes the entry.
  QTest::keyClick(edit, Qt::Key_Tab);
}

void ReturnWindowTest::ChooseSource(const char* kind) {
  auto* combo = qobject_cast<QComboBox*>(Control("cboTJ009"));
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  // Only "1" selects index 0, and any other kind selects index 1. One arrow key is sent, so from
  // index 0 with "2" wanted a single Down reaches index 1.
  const int wanted = QLatin1String(kind) == QLatin1String("1") ? 0 : 1;
  QTest::keyClick(combo, wanted > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(combo, Qt::Key_Tab);
}

int ReturnWindowTest::GridRows() const {
  auto* grid = qobject_cast<QAbstractItemView*>(Control("gdHead"));
  // Answers -1, not 0, when the grid or its model is missing, so a missing grid is not mistaken
  // for an empty one.
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}

void ReturnWindowTest::DropEdit() {
  if (!Editing()) return;
  // The number of dialogs before Escape shows whether the drop question came up. If none was
  // shown, Clear discards the unused Ok expectation.
  const qsizetype before = dialogs_.Records().size();
  dialogs_.Expect(kMessageKind, mrOk);
  Key(Qt::Key_Escape);
  // A record nobody typed into goes without the question.
  if (dialogs_.Records().size() == before) dialogs_.Clear();
  EXPECT_FALSE(Editing()) << "the record was not left";
}

TDialogAnswer ReturnWindowTest::Agree() {
  return [](TDialogRecord& r) {
    const TMsgDlgButtons b = r.Message.Buttons;
    // Yes is preferred over OK. mrNone is returned when the box offers neither.
    return b.Contains(mbYes) ? mrYes : b.Contains(mbOK) ? mrOk : mrNone;
  };
}

void ReturnWindowTest::AddReceiptReturn(const char* line, const char* date, const char* quantity,
                                        const char* packages, const QString& remark) {
  // The add button's state is checked first, since F5 does nothing useful when adding is not
  // allowed.
  ASSERT_TRUE(Enabled("btnAdd"));
  Key(Qt::Key_F5);
  ASSERT_TRUE(Editing()) << "F5 starts a new return";
  Type("edTJ001", QStringLiteral("E2E1"));
  Type("edTJ002", QStringLiteral("ZZ01"));
  Type("edTJ003", QStringLiteral("E2E0001"));
  Type("edTJ004", QLatin1String(line));
  Type("edTJ005", QLatin1String(date));
  Type("edTJ006", QLatin1String(quantity));
  Type("edTJ008", QLatin1String(packages));
  // The remark is typed after the package count. The save result is not checked here; callers
  // check the dialogs or the database.
  Type("edTJ007", remark);
  Key(Qt::Key_F12);
}

QVariant ReturnWindowTest::Db(const QString& sql) const {
  // Every call opens a connection under a fresh UUID name, so it cannot clash with another
  // connection and can be removed afterwards.
  const QString name = QUuid::createUuid().toString();
  QVariant value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(suite_.FilePath(QStringLiteral("c_Data/DEMO.db")));
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    // Only the first column of the first row is kept. The value is invalid when there is no row or
    // the query failed.
    if (q.next()) value = q.value(0);
  }
  QSqlDatabase::removeDatabase(name);
  return value;
}

// The same connection path as Db, with the value discarded.
void ReturnWindowTest::Exec(const QString& sql) const { Db(sql); }

int ReturnWindowTest::Returns(const QString& where) const {
  // An invalid result converts to 0. The default where clause counts every return.
  return Db(QStringLiteral("SELECT COUNT(*) FROM MOCTJ WHERE ") + where).toInt();
}

QVariant ReturnWindowTest::Return(const char* column, const char* type, const char* number, const char* line,
                                  const char* date) const {
  // Arguments are pasted into the quotes as given. For example, column TJ006 with ZZ01, E2E0001,
  // 0002 and 20250301 yields 20 from the seeded row.
  return Db(QStringLiteral("SELECT %1 FROM MOCTJ WHERE TJ002 = '%2' AND TJ003 = '%3' AND TJ004 = '%4' AND TJ005 = '%5'")
                .arg(QLatin1String(column), QLatin1String(type), QLatin1String(number), QLatin1String(line),
                     QLatin1String(date)));
}

double ReturnWindowTest::Returned(const char* column, const char* line) const {
  // The receipt is fixed to ZZ01-E2E0001. For example, Returned("TI011", "0002") is 20 before any
  // test acts.
  return Db(QStringLiteral("SELECT %1 FROM MOCTI WHERE TI001 = 'ZZ01' AND TI002 = 'E2E0001' AND TI003 = '%2'")
                .arg(QLatin1String(column), QLatin1String(line)))
      .toDouble();
}

QString ReturnWindowTest::Coded(const char* kind, const char* code, const QString& arg) const {
  QString text = Db(QStringLiteral("SELECT MG003 FROM ADMMG WHERE MG001 = '%1' AND MG002 = '%2'")
                        .arg(QLatin1String(kind), QLatin1String(code)))
                     .toString();
  EXPECT_FALSE(text.isEmpty()) << "no message " << kind << " " << code;
  // Every "%s" is replaced by arg, and simplified() collapses whitespace the same way Shown does,
  // so the two can be compared directly.
  return text.replace(QStringLiteral("%s"), arg).simplified();
}

QStringList ReturnWindowTest::Shown() const {
  QStringList texts;
  // Texts appear in the order the dialogs were shown, including non-message dialogs.
  for (const TDialogRecord& r : dialogs_.Records()) texts << r.Text().simplified();
  return texts;
}

}  // namespace vantor::test
