// The shell's login window: user, company, database and password. OK asks
// the checker; what is wrong (a field left empty, the server's refusal, a
// server that cannot be reached) is said in the window, which stays open
// with the password cleared, so that the user can try again or cancel.
#pragma once

#include <QDialog>
#include <functional>

#include "shell/ShellLogin.h"

class QLabel;
class QLineEdit;

namespace vantor {

class TLoginDialog : public QDialog {
  Q_OBJECT
public:
  // Returns when the login is accepted; raises when not (EOleError for the
  // server's refusal, another Exception when it could not be asked).
  using TChecker = std::function<void(const TLoginRequest&)>;

  // language: LangType of the client ini (CHS, CHT or ENG; others read as CHS).
  TLoginDialog(TChecker checker, const QString& language, QWidget* parent = nullptr);
  void SetRequest(const TLoginRequest& request);
  TLoginRequest Request() const;
  // The text shown under the fields; empty while nothing went wrong.
  QString ErrorText() const;

private:
  void Check();
  void ShowError(const QString& text, QLineEdit* focus);
  TChecker checker_;
  QString language_;
  QLineEdit* user_;
  QLineEdit* company_;
  QLineEdit* database_;
  QLineEdit* password_;
  QLabel* error_;
};

}  // namespace vantor
