// The return program as the suite's users meet it: the shell logs in, loads
// the program's module, creates and shows its window, and the tests press
// the window's keys and type into its controls. Nothing of the module is
// linked into the tests; they find the controls by name, as a script or a
// person would, and read what was stored straight from the company's
// database.
//
// Besides the demo rows the fixture adds, for known quantities:
//   supplier E2E1 (trading), E2E2 (suspended), E2E3 (closed)
//   item E2I1 (个, 箱 of 10), item E2I2 (个, no package unit)
//   receipt ZZ01-E2E0001-0001  100 个 / 10 箱, 20250110, lot LOT-A
//   receipt ZZ01-E2E0001-0002   50 个 /  5 箱, 20250110, returned once:
//           20 个 / 2 箱 on 20250301 (remark 旧备注)
//   receipt ZZ01-E2E0001-0003   30 个 of E2I2, 20250110
//   arrival ZZ02-E2E0001-0001   60 个 /  6 箱, 20250115
//   arrival ZZ02-E2E0002-0001   80 个 /  8 箱, 20250201
// The closed period is January 2020, so all these dates may be entered.
#pragma once

#include "shell/ShellFixture.h"
#include "util/ScriptedDialogHost.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>

class QAbstractButton;

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace vantor::test {

class ReturnWindowTest : public TDemoSuiteFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // --- the shell -------------------------------------------------------------------
  // Logs ADMIN in and starts RTNI01 with these options before the program
  // name (run mode, mode value, start condition); the window is made the
  // active one so that keys reach it. False when the start failed.
  bool Start(const QStringList& options = {});
  QWidget* Window() const { return window_; }
  // Closes the window as the user does; false when it stayed.
  bool Close();

  // --- the window ------------------------------------------------------------------
  QWidget* Control(const char* name) const;
  // The line edit that takes the typing of a control: the control itself,
  // or the edit inside a lookup combo.
  QLineEdit* Input(const char* name) const;
  QString Shows(const char* name) const;
  bool Enabled(const char* name) const;
  // A key to the focused control, else to the window, as the keyboard sends it.
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
  // Focuses the control's edit, types over what it holds and leaves it
  // with Tab, which hands the entry to the record.
  void Type(const char* name, const QString& text);
  // Chooses the source kind from the drop-down by keyboard: "1" receipt, "2" arrival.
  void ChooseSource(const char* kind);
  // Number of rows of the browse grid.
  int GridRows() const;
  // Whether the record is being edited (the save button is enabled).
  bool Editing() const { return Enabled("btnOK"); }
  // Leaves the record being edited, answering the question whether to drop it.
  void DropEdit();
  // The answer that agrees to a question, whichever buttons it offers.
  static TDialogAnswer Agree();
  // Adds a return of receipt line ZZ01-E2E0001-<line> from supplier E2E1,
  // typed field by field, and saves it with F12.
  void AddReceiptReturn(const char* line, const char* date, const char* quantity, const char* packages,
                        const QString& remark);

  // --- the database ----------------------------------------------------------------
  QVariant Db(const QString& sql) const;
  void Exec(const QString& sql) const;
  int Returns(const QString& where = QStringLiteral("1=1")) const;
  // A column of the return of a source line and date.
  QVariant Return(const char* column, const char* type, const char* number, const char* line,
                  const char* date) const;
  // What a receipt line shows as returned: TI011 (quantity) or TI012 (packages).
  double Returned(const char* column, const char* line) const;

  // --- messages --------------------------------------------------------------------
  // The text of a coded message of the server's table, as shown: its "%s"
  // replaced by arg, blanks run together.
  QString Coded(const char* kind, const char* code, const QString& arg = QString()) const;
  // The texts of the message boxes shown so far, blanks run together.
  QStringList Shown() const;

  TScriptedDialogHost dialogs_;
  std::unique_ptr<TShellSession> session_;
  QPointer<QWidget> window_;
};

// Joins texts for a failure message.
std::string Str(const QStringList& list);
// Types text into the widget as a user does: Latin letters and digits key
// by key, Chinese through the input method.
void TypeText(QWidget* widget, const QString& text);

}  // namespace vantor::test
