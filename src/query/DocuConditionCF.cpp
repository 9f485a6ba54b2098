/*
 * A modal dialog in which the user names a query scheme and which reports whether an existing
 * scheme of that name should be replaced. The name edit refuses any entry longer than 20 bytes in
 * the database code page. On OK, the name is trimmed and converted, then checked for blankness and
 * looked up through the broker of the nearest owner that has one. A name already in use closes the
 * dialog only after the user confirms, and that also sets Replace. Run creates the dialog, shows
 * it modally, frees it on every path and returns the outcome as a list.
 */
#include "query/DocuConditionCF.h"

#include "controls/DBLabel.h"
#include "data/BrokerOwner.h"
#include "data/Brokers.h"
#include "language/CodeConverter.h"
#include "platform/os/CodePages.h"
#include "platform/ui/Colors.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/KeyCodes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QValidator>

namespace vantor {

namespace {

const QString kClassName = QStringLiteral("TfrmDocuCondition");
// Scheme names are stored in a column of 20 bytes of the database's code page.
constexpr int kMaxNameBytes = 20;
constexpr TColor kEditColor = 0xAFFFFF;

// Refuses an entry that would take more bytes of the code page than the
// stored name can hold, so nothing typed is lost at the save.
class TByteLengthValidator : public QValidator {
public:
  TByteLengthValidator(int codePage, int maxBytes, QObject* parent)
      : QValidator(parent), codePage_(codePage), maxBytes_(maxBytes) {}
  State validate(QString& input, int&) const override {
    // Answering Invalid rather than Intermediate makes the edit drop the keystroke or paste
    // outright, so the text can never exceed the byte limit.
    return AnsiByteLength(codePage_, input) <= maxBytes_ ? Acceptable : Invalid;
  }

private:
  int codePage_;
  int maxBytes_;
};

// Forms are climbed through their Owner, which need not be their Qt parent, and any other object
// through its Qt parent.
QObject* OwnerOf(QObject* object) {
  if (auto* form = qobject_cast<TForm*>(object)) return form->Owner();
  return object->parent();
}

}  // namespace

TfrmDocuCondition::TfrmDocuCondition(QObject* owner, QWidget* parent) : TQXForm(owner, parent) {
  setObjectName(QStringLiteral("frmDocuCondition"));
  // Only a title bar is shown, with no close box, so the dialog can be left only through the
  // buttons or Escape.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(327, 177);
  SetKeyPreview(true);
  CreateComponents();
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) { FormCreate(sender); });
  OnKeyPress.Set(QStringLiteral("FormKeyPress"), [this](QObject* sender, QChar& key) { FormKeyPress(sender, key); });
  // The key is zeroed so Escape goes no further once it has cancelled the dialog.
  OnKeyDown.Set(QStringLiteral("FormKeyDown"), [this](QObject*, TKeyCode& key, TShiftState) {
    if (key == VK_ESCAPE) {
      key = 0;
      SetModalResult(mrCancel);
    }
  });
}

TfrmDocuCondition::~TfrmDocuCondition() { BeforeDestruction(); }

void TfrmDocuCondition::CreateComponents() {
  edConName = new QLineEdit(this);
  edConName->setObjectName(QStringLiteral("edConName"));
  edConName->setGeometry(96, 52, 185, 21);
  QPalette palette = edConName->palette();
  palette.setColor(QPalette::Base, ColorToQColor(kEditColor, palette));
  edConName->setPalette(palette);

  lblCondition = new TDBLabel(this);
  lblCondition->setObjectName(QStringLiteral("lblCondition"));
  lblCondition->SetCaption(QStringLiteral("方案名"));
  lblCondition->SetPos(TDBLabel::psLeft);
  lblCondition->SetGap(4);
  lblCondition->SetAutoCaption(false);
  lblCondition->SetFocusControl(edConName);
  lblCondition->SetAutoAlign(true);

  btnOk = new QPushButton(QStringLiteral("确定"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setToolTip(QStringLiteral("确定"));
  btnOk->setGeometry(72, 124, 80, 27);
  // The buttons do not take Enter as default buttons; FormKeyPress decides what Enter does.
  btnOk->setAutoDefault(false);
  connect(btnOk, &QPushButton::clicked, this, Guarded([this](bool) { btnOkClick(); }));

  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setToolTip(QStringLiteral("取消"));
  btnCancel->setGeometry(176, 124, 80, 27);
  btnCancel->setAutoDefault(false);
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmDocuCondition::FormCreate(QObject* sender) {
  TQXForm::FormCreate(sender);
  ConvertOnce();
  if (auto* window = qobject_cast<QWidget*>(Owner())) SetCaption(window->windowTitle());
  // Replace is reset on each creation, so it is true only after a confirmation in this run.
  Replace = false;
  // The name is counted in the bytes the database stores it in.
  bool ok = false;
  // With no converter, or a code page that is not a number, the fallback code page is used. Where
  // each character takes two bytes, ten characters fill the 20 bytes and an eleventh is refused.
  // The validator is parented to the edit, so it goes with it.
  const int codePage = QxConverter ? QxConverter->DBCodePage().toInt(&ok) : 0;
  edConName->setValidator(new TByteLengthValidator(ok ? codePage : 936, kMaxNameBytes, edConName));
}

void TfrmDocuCondition::FormKeyPress(QObject*, QChar& key) {
  if (key != QChar(u'\r')) return;
  key = QChar();
  // Enter on a button presses it; elsewhere it moves on, as Tab does.
  if (auto* button = qobject_cast<QAbstractButton*>(ActiveControl()))
    button->click();
  else
    focusNextChild();
}

QString TfrmDocuCondition::Text(const char* key, const QString& defaultText) const {
  return GetText(kClassName, QString::fromLatin1(key), true, defaultText);
}

QString TfrmDocuCondition::SchemeName() const {
  const QString trimmed = edConName->text().trimmed();
  return QxConverter ? QxConverter->UIToDB(trimmed).toString() : trimmed;
}

TBrokers* TfrmDocuCondition::OwnerBrokers() const {
  // Each owner up the chain that implements IBrokerOwner is searched for a direct-child broker
  // whose OwnerForm is that owner. The first match wins, and owners without one are passed over.
  for (QObject* o = Owner(); o; o = OwnerOf(o)) {
    auto* form = dynamic_cast<IBrokerOwner*>(o);
    if (!form) continue;
    for (auto* brokers : o->findChildren<TBrokers*>(QString(), Qt::FindDirectChildrenOnly))
      if (brokers->OwnerForm() == form) return brokers;
  }
  return nullptr;
}

// The broker answers false on any failure, so a check that cannot be made
// counts as no match and the server's answer to the save decides.
bool TfrmDocuCondition::SchemeExists(const QString& name) const {
  TBrokers* brokers = OwnerBrokers();
  if (!brokers) return false;
  QVariant result;
  // The lookup is keyed by name, user ID and program ID; only the true or false answer is used,
  // not result.
  return brokers->CheckValue(QStringLiteral("DOCUS"), QStringLiteral("01"), result,
                             QVariantList{name, brokers->UserID, brokers->ProgramID});
}

void TfrmDocuCondition::btnOkClick() {
  const QString name = SchemeName();
  // SchemeName is trimmed first, so a name of blanks alone counts as empty.
  if (name.isEmpty()) {
    ShowConvertedMessage(Text("sProjNameEmpty", QStringLiteral("方案名不可空白!")), mtError, {mbOK});
    edConName->setFocus();
    return;
  }
  if (SchemeExists(name)) {
    const QString question = Text("sReplaceProj", QStringLiteral("此方案名已存在！是否将原来的方案替换为此方案?"));
    // Declining keeps the dialog open, and Replace keeps its earlier value.
    if (ShowConvertedMessage(question, mtConfirmation, mbOKCancel) != mrOk) {
      edConName->setFocus();
      return;
    }
    Replace = true;
  }
  SetModalResult(mrOk);
}

QVariantList TfrmDocuCondition::Run(QObject* owner) {
  auto* dialog = CreateForm<TfrmDocuCondition>(owner);
  QVariantList result{QString()};
  try {
    // The name is read after the modal loop ends but before Free, while the edit still exists.
    if (dialog->ShowModal() == mrOk) result = QVariantList{dialog->SchemeName(), dialog->Replace};
  } catch (...) {
    dialog->Free();
    throw;
  }
  dialog->Free();
  return result;
}

}  // namespace vantor
