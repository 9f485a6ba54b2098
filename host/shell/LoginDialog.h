// The shell's login window: user, company, database and password. OK asks
// the checker; a refusal is shown in the window, which stays open with the
// password cleared, so that the user can try again or cancel.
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
  // Answers an empty text when the login is accepted, else why not.
  using TChecker = std::function<QString(const TLoginRequest&)>;

  // language: LangType of the client ini (CHS, CHT or ENG; others read as CHS).
  TLoginDialog(TChecker checker, const QString& language, QWidget* parent = nullptr);
  void SetRequest(const TLoginRequest& request);
  TLoginRequest Request() const;

private:
  void Check();
  TChecker checker_;
  QString refusedText_;
  QLineEdit* user_;
  QLineEdit* company_;
  QLineEdit* database_;
  QLineEdit* password_;
  QLabel* error_;
};

}  // namespace vantor
