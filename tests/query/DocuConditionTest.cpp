// The scheme-name dialog on the real in-process server: blank names are
// refused, an existing scheme of the user and program asks to be replaced,
// new names are taken; the name is checked and handed back the same way.
#include "query/DocuConditionCF.h"

#include "controls/DBLabel.h"
#include "data/Brokers.h"
#include "data/TestFormSide.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/WorkCenterFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vantor::test {
namespace {

// The entry form: it owns the broker, logged in on the demo database.
class TEntryForm : public QWidget, public TTestFormSide {
public:
  TEntryForm() { setWindowTitle(QStringLiteral("委外验退")); }
  TBrokers* Brokers = new TBrokers(this, this);
};

class DocuConditionTest : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    LogIn(*entry.Brokers, manager);
    queryForm = new TForm(&entry);
    queryForm->SetCaption(QStringLiteral("查询条件"));
    Scalar(QStringLiteral("INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME) VALUES ('常用', 'ADMIN', 'RTNI01')"));
    Scalar(QStringLiteral("INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME) VALUES ('月报', 'ADMIN', 'RTNR01')"));
    Scalar(QStringLiteral("INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME) VALUES ('别人的', 'U02', 'RTNI01')"));
  }
  void TearDown() override { delete queryForm; }

  // The dialog's script: type the text, press OK, and answer with the
  // dialog's own result (mrNone when it stayed open).
  static TDialogAnswer TypeAndOk(const QString& text, std::function<void(TfrmDocuCondition*)> more = {}) {
    return [text, more](TDialogRecord& r) {
      auto* dialog = qobject_cast<TfrmDocuCondition*>(r.Form);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return mrCancel;
      dialog->edConName->setText(text);
      dialog->btnOk->click();
      if (more) more(dialog);
      return ModalResultOf(dialog) == mrOk ? mrOk : mrCancel;
    };
  }

  TEntryForm entry;
  QSharedPointer<TWorkCenterManager> manager;
  TForm* queryForm = nullptr;
  TScriptedDialogHost dialogs;
};

TEST_F(DocuConditionTest, TheBrokerIsTheEntryFormsAndTheCaptionTheQueryForms) {
  auto* dialog = CreateForm<TfrmDocuCondition>(queryForm);
  EXPECT_EQ(dialog->OwnerBrokers(), entry.Brokers);
  EXPECT_EQ(dialog->Caption(), QStringLiteral("查询条件"));
  EXPECT_EQ(dialog->size(), QSize(327, 177));
  EXPECT_TRUE(dialog->KeyPreview());
  EXPECT_FALSE(dialog->Replace);
  EXPECT_EQ(dialog->btnOk->text(), QStringLiteral("确定"));
  EXPECT_EQ(dialog->btnCancel->toolTip(), QStringLiteral("取消"));
  EXPECT_EQ(dialog->edConName->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xAF));
  // The label sits left of the edit, 4 pixels away.
  dialog->show();
  EXPECT_EQ(dialog->lblCondition->geometry().right() + 1 + 4, dialog->edConName->x());
  EXPECT_EQ(dialog->lblCondition->text(), QStringLiteral("方案名"));
  if (qEnvironmentVariableIsSet("VANTOR_SHOTS")) dialog->grab().save(QStringLiteral("docucondition.png"));
  dialog->Free();
  // A dialog whose owners hold no broker has none.
  TForm lonely;
  auto* orphan = CreateForm<TfrmDocuCondition>(&lonely);
  EXPECT_EQ(orphan->OwnerBrokers(), nullptr);
  orphan->Free();
}

TEST_F(DocuConditionTest, ABlankNameIsRefusedAndTheDialogStaysOpen) {
  dialogs.Expect(QStringLiteral("TfrmDocuCondition"), TypeAndOk(QStringLiteral("   "), [](TfrmDocuCondition* d) {
    EXPECT_EQ(ModalResultOf(d), mrNone);
    EXPECT_EQ(d->edConName->text(), QStringLiteral("   "));
    // then a new name is taken
    d->edConName->setText(QStringLiteral("新方案"));
    d->btnOk->click();
  }));
  dialogs.Expect(kMessageKind, mrOk);
  const QVariantList result = TfrmDocuCondition::Run(queryForm);
  ASSERT_EQ(dialogs.Records().size(), 2);
  const TMessageRequest& refusal = dialogs.Records()[1].Message;
  // The converter's message box pads its text; the words are the rule's.
  EXPECT_EQ(refusal.Text.trimmed(), QStringLiteral("方案名不可空白!"));
  EXPECT_EQ(refusal.DlgType, mtError);
  EXPECT_EQ(refusal.Buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(result, QVariantList({QStringLiteral("新方案"), false}));
}

TEST_F(DocuConditionTest, AnExistingNameAsksToReplaceItEvenWithBlanksAround) {
  struct Case {
    const char* typed;
    TModalResult answer;
    QVariantList expected;
  };
  const Case cases[] = {
      {"常用", mrOk, {QStringLiteral("常用"), true}},
      // The check sees the name as it will be saved, so blanks typed around
      // an existing name cannot skip the question.
      {"  常用 ", mrOk, {QStringLiteral("常用"), true}},
      {"常用", mrCancel, {QString()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.Clear();
    dialogs.Expect(QStringLiteral("TfrmDocuCondition"), TypeAndOk(QString::fromUtf8(c.typed), [&](TfrmDocuCondition* d) {
      if (c.answer == mrOk) return;
      // Refused: the dialog stays open with the name, not to be replaced.
      EXPECT_EQ(ModalResultOf(d), mrNone);
      EXPECT_FALSE(d->Replace);
      d->btnCancel->click();
    }));
    dialogs.Expect(kMessageKind, c.answer);
    EXPECT_EQ(TfrmDocuCondition::Run(queryForm), c.expected);
    ASSERT_EQ(dialogs.Records().size(), 2);
    const TMessageRequest& question = dialogs.Records()[1].Message;
    EXPECT_EQ(question.Text.trimmed(), QStringLiteral("此方案名已存在！是否将原来的方案替换为此方案?"));
    EXPECT_EQ(question.DlgType, mtConfirmation);
    EXPECT_EQ(question.Buttons, mbOKCancel);
    dialogs.ExpectAllAnswered();
  }
}

TEST_F(DocuConditionTest, OnlyTheUsersSchemesOfThisProgramCount) {
  // Saved for another program, or by another user: a new name here.
  for (const char* name : {"月报", "别人的", "全新"}) {
    SCOPED_TRACE(name);
    dialogs.Clear();
    dialogs.Expect(QStringLiteral("TfrmDocuCondition"), TypeAndOk(QString::fromUtf8(name)));
    EXPECT_EQ(TfrmDocuCondition::Run(queryForm), QVariantList({QString::fromUtf8(name), false}));
    EXPECT_EQ(dialogs.Records().size(), 1);
  }
}

TEST_F(DocuConditionTest, CancelEscapeOrClosingGiveTheEmptyResult) {
  using TStep = std::function<void(TfrmDocuCondition*)>;
  const std::pair<const char*, TStep> ways[] = {
      {"Cancel button", [](TfrmDocuCondition* d) { d->btnCancel->click(); }},
      {"Escape", [](TfrmDocuCondition* d) { QTest::keyClick(d->edConName, Qt::Key_Escape); }},
      {"nothing", [](TfrmDocuCondition*) {}},
  };
  for (const auto& [way, step] : ways) {
    SCOPED_TRACE(way);
    dialogs.Clear();
    dialogs.Expect(QStringLiteral("TfrmDocuCondition"), [step](TDialogRecord& r) {
      auto* d = qobject_cast<TfrmDocuCondition*>(r.Form);
      d->edConName->setText(QStringLiteral("全新"));
      step(d);
      const TModalResult set = ModalResultOf(d);
      return set == mrNone ? mrCancel : set;
    });
    EXPECT_EQ(TfrmDocuCondition::Run(queryForm), QVariantList({QString()}));
  }
}

TEST_F(DocuConditionTest, NamesAreLimitedToTwentyBytesAndEnterMovesOn) {
  auto* dialog = CreateForm<TfrmDocuCondition>(queryForm);
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  dialog->edConName->setFocus();
  // Ten double-byte characters fill the twenty bytes; an eleventh is refused.
  for (const QChar c : QStringLiteral("一二三四五六七八九十十一")) dialog->edConName->insert(QString(c));
  EXPECT_EQ(dialog->edConName->text(), QStringLiteral("一二三四五六七八九十"));
  dialog->edConName->clear();
  QTest::keyClicks(dialog->edConName, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUV"));
  EXPECT_EQ(dialog->edConName->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
  dialog->edConName->clear();
  for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQR一二")) dialog->edConName->insert(QString(c));
  EXPECT_EQ(dialog->edConName->text(), QStringLiteral("ABCDEFGHIJKLMNOPQR一"));
  QTest::keyClick(dialog->edConName, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), dialog->btnOk);
  dialog->Free();
}

}  // namespace
}  // namespace vantor::test
