// A plain login form: every field but the password is required before OK
// asks the server.
#include "shell/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantor {

namespace {
QLineEdit* Field(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}
}  // namespace

TLoginDialog::TLoginDialog(TChecker checker, QWidget* parent)
    : QDialog(parent),
      checker_(std::move(checker)),
      user_(Field(this, "edUser")),
      company_(Field(this, "edCompany")),
      database_(Field(this, "edDatabase")),
      password_(Field(this, "edPassword")),
      error_(new QLabel(this)) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("登录"));
  setMinimumWidth(380);
  password_->setEchoMode(QLineEdit::Password);
  error_->setObjectName(QStringLiteral("lblError"));
  error_->setStyleSheet(QStringLiteral("color: #b00020"));
  error_->setWordWrap(true);
  error_->hide();
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("用户(&U)"), user_);
  form->addRow(QStringLiteral("公司(&C)"), company_);
  form->addRow(QStringLiteral("数据库(&D)"), database_);
  form->addRow(QStringLiteral("密码(&P)"), password_);
  form->addRow(error_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TLoginDialog::Check);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TLoginDialog::SetRequest(const TLoginRequest& r) {
  user_->setText(r.User);
  company_->setText(r.Company);
  database_->setText(r.Database);
  password_->setText(r.Password);
  // The first empty field is where typing starts.
  for (QLineEdit* e : {user_, company_, database_, password_}) {
    if (e->text().isEmpty()) {
      e->setFocus();
      break;
    }
  }
}

TLoginRequest TLoginDialog::Request() const {
  return {user_->text().trimmed(), company_->text().trimmed(), database_->text().trimmed(),
          password_->text()};
}

void TLoginDialog::Check() {
  for (QLineEdit* e : {user_, company_, database_}) {
    if (e->text().trimmed().isEmpty()) {
      e->setFocus();
      return;
    }
  }
  const QString refusal = checker_ ? checker_(Request()) : QString();
  if (refusal.isEmpty()) {
    accept();
    return;
  }
  error_->setText(QStringLiteral("登录失败: %1").arg(refusal));
  error_->show();
  adjustSize();  // room for the reason, however many lines it takes
  password_->clear();
  password_->setFocus();
}

}  // namespace vantor
