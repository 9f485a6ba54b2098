// A plain login form: every field but the password is required before OK
// asks the server.
#include "shell/LoginDialog.h"

#include "platform/os/Exceptions.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantor {

namespace {

// The window's texts in the interface languages of the client ini.
struct TLoginTexts {
  // Language is the code matched by TextsFor; the window labels mark their shortcut letter with
  // "&", as Qt does; Failed, Refused and the three Need texts are the messages Check shows.
  const char *Language, *Title, *User, *Company, *Database, *Password, *Ok, *Cancel;
  const char *Failed, *Refused, *NeedUser, *NeedCompany, *NeedDatabase;
};
// The first entry is what TextsFor falls back to, so the order of the entries matters.
const TLoginTexts kTexts[] = {
    {"CHS", "登录", "用户(&U)", "公司(&C)", "数据库(&D)", "密码(&P)", "确定", "取消", "登录失败",
     "用户、公司、数据库或密码不正确。", "请输入用户。", "请输入公司。", "请输入数据库。"},
    {"CHT", "登錄", "用戶(&U)", "公司(&C)", "資料庫(&D)", "密碼(&P)", "確定", "取消", "登錄失敗",
     "用戶、公司、資料庫或密碼不正確。", "請輸入用戶。", "請輸入公司。", "請輸入資料庫。"},
    {"ENG", "Login", "&User", "&Company", "&Database", "&Password", "OK", "Cancel", "Login failed",
     "the user, company, database or password is wrong.", "Enter the user.", "Enter the company.",
     "Enter the database."},
};

// Matches without regard to case, so "eng" finds the English texts; an empty or unknown code gets
// the first entry instead of an error.
const TLoginTexts& TextsFor(const QString& language) {
  for (const TLoginTexts& t : kTexts)
    if (language.compare(QLatin1String(t.Language), Qt::CaseInsensitive) == 0) return t;
  return kTexts[0];
}

// Every table text goes through here, so the non-Latin entries are read as UTF-8.
QString U(const char* text) { return QString::fromUtf8(text); }

// The server says one thing for every kind of refusal, so that nobody can
// probe which names exist; the window says the same in the user's language.
bool IsPlainRefusal(const QString& message) {
  // A prefix test, so the refusal still counts as the plain one when the server appends more after
  // the fixed sentence.
  return message.startsWith(
      QLatin1String("Login refused: user, company, database or password is wrong"));
}

// The field is a child of the dialog, so Qt deletes it with the window. Its object name is fixed
// and does not depend on the language.
QLineEdit* Field(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}
}  // namespace

// The widgets are built in the initializer list, with the dialog as parent, before the layout
// places them. OK is wired to Check and not to accept, so the window closes only when Check
// accepts.
TLoginDialog::TLoginDialog(TChecker checker, const QString& language, QWidget* parent)
    : QDialog(parent),
      checker_(std::move(checker)),
      language_(language),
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
  // Hidden until the first error; ErrorText relies on this to report nothing.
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

// Fills all four fields, then puts the cursor in the first empty one, in the order user, company,
// database, password. With the first three given on the command line, typing starts at the
// password. When every field is filled, the focus stays where it was.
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

// The names are trimmed, but the password is passed exactly as typed, so leading or trailing
// spaces stay part of it.
TLoginRequest TLoginDialog::Request() const {
  return {user_->text().trimmed(), company_->text().trimmed(), database_->text().trimmed(),
          password_->text()};
}

QString TLoginDialog::ErrorText() const { return error_->isHidden() ? QString() : error_->text(); }

// Selecting the field's text lets the next keystroke replace the entry that caused the error.
void TLoginDialog::ShowError(const QString& text, QLineEdit* focus) {
  error_->setText(text);
  error_->show();
  adjustSize();  // room for the reason, however many lines it takes
  focus->setFocus();
  focus->selectAll();
}

void TLoginDialog::Check() {
  const TLoginTexts& texts = TextsFor(language_);
  const struct {
    QLineEdit* Edit;
    const char* Missing;
  } required[] = {{user_, texts.NeedUser}, {company_, texts.NeedCompany},
                  {database_, texts.NeedDatabase}};
  for (const auto& r : required) {
    // A field holding only spaces counts as empty. The first missing field, in the order user,
    // company, database, is reported, and the server is not asked.
    if (r.Edit->text().trimmed().isEmpty()) {
      ShowError(U(r.Missing), r.Edit);
      return;
    }
  }
  QString reason;
  try {
    // Without a checker, a complete form is accepted at once. Only a checker that returns, and
    // does not raise, reaches accept(), so any failure leaves the dialog open.
    if (checker_) checker_(Request());
    error_->hide();
    accept();
    return;
  } catch (const Exception& e) {
    // The server's fixed refusal is replaced by the same sentence in the window's language. Any
    // other message, such as an unreachable server, is shown as raised.
    reason = IsPlainRefusal(e.Message()) ? U(texts.Refused) : e.Message();
  } catch (const std::exception& e) {
    reason = QString::fromUtf8(e.what());
  }
  // A full-width colon after Chinese text, a plain one after English.
  const bool english = QLatin1String(texts.Language) == QLatin1String("ENG");
  error_->setText(QString());
  // The password is cleared and focused, so a retry starts by retyping it. An English refusal
  // reads "Login failed: the user, company, database or password is wrong."
  password_->clear();
  ShowError(U(texts.Failed) + (english ? QStringLiteral(": ") : QStringLiteral("：")) + reason,
            password_);
}

}  // namespace vantor
