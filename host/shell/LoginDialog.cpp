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

// The window's texts in the interface languages of the client ini.
struct TLoginTexts {
  const char *Language, *Title, *User, *Company, *Database, *Password, *Ok, *Cancel, *Refused;
};
const TLoginTexts kTexts[] = {
    {"CHS", "登录", "用户(&U)", "公司(&C)", "数据库(&D)", "密码(&P)", "确定", "取消", "登录失败"},
    {"CHT", "登錄", "用戶(&U)", "公司(&C)", "資料庫(&D)", "密碼(&P)", "確定", "取消", "登錄失敗"},
    {"ENG", "Login", "&User", "&Company", "&Database", "&Password", "OK", "Cancel", "Login failed"},
};

const TLoginTexts& TextsFor(const QString& language) {
  for (const TLoginTexts& t : kTexts)
    if (language.compare(QLatin1String(t.Language), Qt::CaseInsensitive) == 0) return t;
  return kTexts[0];
}

QString U(const char* text) { return QString::fromUtf8(text); }

QLineEdit* Field(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}
}  // namespace

TLoginDialog::TLoginDialog(TChecker checker, const QString& language, QWidget* parent)
    : QDialog(parent),
      checker_(std::move(checker)),
      refusedText_(U(TextsFor(language).Refused)),
      user_(Field(this, "edUser")),
      company_(Field(this, "edCompany")),
      database_(Field(this, "edDatabase")),
      password_(Field(this, "edPassword")),
      error_(new QLabel(this)) {
  const TLoginTexts& texts = TextsFor(language);
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(U(texts.Title));
  setMinimumWidth(380);
  password_->setEchoMode(QLineEdit::Password);
  error_->setObjectName(QStringLiteral("lblError"));
  error_->setStyleSheet(QStringLiteral("color: #b00020"));
  error_->setWordWrap(true);
  error_->hide();
  auto* form = new QFormLayout(this);
  form->addRow(U(texts.User), user_);
  form->addRow(U(texts.Company), company_);
  form->addRow(U(texts.Database), database_);
  form->addRow(U(texts.Password), password_);
  form->addRow(error_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(U(texts.Ok));
  buttons->button(QDialogButtonBox::Cancel)->setText(U(texts.Cancel));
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
  error_->setText(QStringLiteral("%1: %2").arg(refusedText_, refusal));
  error_->show();
  adjustSize();  // room for the reason, however many lines it takes
  password_->clear();
  password_->setFocus();
}

}  // namespace vantor
