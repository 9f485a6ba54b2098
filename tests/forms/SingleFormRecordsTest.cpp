// The single-table form's record commands on its article program (TSTI01
// over TSTMA), driven as a user drives them: keys and buttons, the scripted
// dialog host answering the questions, the real query-by-example form, and
// the database read back directly. Add with and without keeping values,
// modify, cancel, the close question, delete with the record's attachment
// rows, saves the server refuses, required fields, the host's run modes and
// start parameter, the query, and rights by record.
#include <gtest/gtest.h>

#include "SingleFormSupport.h"
#include "controls/FDBGrid.h"
#include "controls/QxStringGrid.h"
#include "platform/db/Field.h"
#include "platform/os/AlertLog.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ToolBar.h"
#include "platform/variant/Variants.h"
#include "query/QxQBE.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace vantor;
using vantor::test::SingleForm;
using vantor::test::TfrmArticles;

namespace {

// Attachment rows of three articles, one of them keyed with a quote, and a
// row of another company under the same key.
const char* kAttachments[] = {
    "INSERT INTO TSTMA (MA001, MA002, MA003, COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES "
    "('O''K', '引号', 5, 'DEMO', 'ADMIN', 'G00', '20261204', 1)",
    "INSERT INTO ATTACH (Parent, CompanyID, KeyValues, SeqNo) VALUES "
    "('TSTI01', 'DEMO', 'A001', 1), ('TSTI01', 'DEMO', 'A001', 2), ('TSTI01', 'DEMO', 'A002', 1), "
    "('TSTI01', 'DEMO', 'O''K', 1), ('TSTI01', 'DEMO', 'O', 1), ('TSTI01', 'OTHER', 'A001', 1)",
};

// Attachment rows are added on top of the base fixture, and helpers drive the form through keys,
// buttons and typing. Db, Article, Articles and Attachments read what is stored, while Field reads
// what the form's main dataset holds; comparing the two shows whether a change reached the server.
class SingleFormRecords : public SingleForm {
protected:
  void SetUp() override {
    // The base fixture creates TSTMA, so it has to run first: the article insert in kAttachments
    // would fail on a missing table.
    SingleForm::SetUp();
    for (const char* sql : kAttachments) Scalar(QString::fromUtf8(sql));
  }

  // The form logged in and initialised but not yet shown, as the host has
  // it before it sets the run mode.
  TfrmArticles* Prepare(const QString& user = QStringLiteral("ADMIN")) {
    // Frees a form that an earlier step left open. The QPointer is null on the first call, so the
    // delete does nothing then.
    delete form_.data();
    form_ = CreateForm<TfrmArticles>(nullptr);
    form_->SetModuleFileName(suite_.FilePath(QStringLiteral("C_PKG/TSTI01C.so")));
    manager_ = Manager(user);
    form_->Brokers->WorkCenter = VarFromDispatch(manager_);
    // Unlike OpenForm, this neither checks that the main dataset is active nor shows the form. A
    // test can therefore set RunMode, ParamText or ModeValue before Show acts on them.
    form_->InitForm(QVariantList{user, QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0, QStringLiteral("x")});
    return form_;
  }
  void ShowPrepared() {
    form_->Show();
    // Makes the form the active window, so QApplication::focusWidget and the key clicks sent by
    // Key land in it.
    QApplication::setActiveWindow(form_);
  }
  TfrmArticles* Open(const QString& user = QStringLiteral("ADMIN")) {
    // Each loop case gets a fresh form. OpenForm only reassigns form_, so without this the
    // previous form would stay alive beside the new one.
    delete form_.data();
    return OpenForm(user);
  }

  QString Db(const QString& sql) { return Scalar(sql).toString(); }
  QString Article(const QString& key, const char* column) {
    // The key goes into the quoted literal as given, so callers pass keys without quotes here.
    // Counting the quoted key O'K goes through Articles with the quote already doubled.
    return Db(QStringLiteral("SELECT %1 FROM TSTMA WHERE MA001 = '%2'").arg(QLatin1String(column), key));
  }
  int Articles(const QString& where = QStringLiteral("1=1")) {
    // The condition is appended as written; the default 1=1 counts every row of the table.
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM TSTMA WHERE ") + where).toInt();
  }
  int Attachments(const QString& key, const QString& company = QStringLiteral("DEMO")) {
    // Quotes in the key are doubled for the literal. For example, O'K becomes 'O''K', which
    // matches that key only and not the ATTACH row keyed O.
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM ATTACH WHERE Parent = 'TSTI01' AND CompanyID = '%1' "
                                 "AND KeyValues = '%2'")
                      .arg(company, QString(key).replace(QLatin1Char('\''), QStringLiteral("''"))))
        .toInt();
  }
  // Reads the field as the form holds it, typed or restored, which may differ from the stored row
  // that Article returns.
  QString Field(const char* name) const { return form_->Main()->FieldByName(QLatin1String(name))->AsString(); }

  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Sending to the focused widget makes shortcuts travel the way a user's keys do; the form
    // itself is the fallback when nothing has focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.data();
    QTest::keyClick(target, Qt::Key(qtKey), mods);
  }
  // Shows the edit's page, focuses it and types over what it holds.
  void Type(TQxDBEdit* edit, const QString& text) {
    for (QWidget* w = edit->parentWidget(); w; w = w->parentWidget())
      if (w == form_->tbsHead1 || w == form_->tbsHead2) form_->pgHead->setCurrentWidget(w);
    edit->setFocus();
    // Selecting all makes the typed text replace the field's content instead of being added to it.
    edit->selectAll();
    // The text stays in the edit until focus leaves it or a save takes it up, which the cancel and
    // freeing tests rely on.
    QTest::keyClicks(edit, text);
  }
  void GoTo(const QString& key) {
    // A failed ASSERT here returns only from GoTo, and the test goes on. The streamed key names
    // the row that was not found.
    ASSERT_TRUE(form_->Main()->Locate(QStringLiteral("MA001"), key)) << key.toStdString();
  }

  // The text a coded message shows, its %s filled with arg.
  QString Coded(const char* kind, const char* code, const QString& arg = QString()) {
    QString text = form_->Brokers->GetMessageText(QLatin1String(kind), QLatin1String(code));
    // Every %s is replaced, and with the default empty arg it simply disappears. Trimming matches
    // Shown, which trims each recorded text.
    return text.replace(QStringLiteral("%s"), arg).trimmed();
  }
  QStringList Shown() const {
    QStringList texts;
    // Lists the text of every dialog the scripted host recorded since the last Clear, in the order
    // they were shown.
    for (const TDialogRecord& r : dialogs_.Records()) texts << r.Text().trimmed();
    return texts;
  }

  TEditState State() const { return TEditState(form_->EditState()); }
};

// Joins dialog texts with " | " for failure messages.
std::string Str(const QStringList& list) { return list.join(QStringLiteral(" | ")).toStdString(); }

// --- adding -----------------------------------------------------------------------

TEST_F(SingleFormRecords, AddedRecordIsStoredWithItsAuditFieldsAndKeepOnAddStartsTheNext) {
  struct TCase {
    const char* name;
    bool keepOnAdd;
    bool byButton;  // btnOK, else F12
    const char* key;
  };
  const TCase cases[] = {{"keep on add, saved with F12", true, false, "B001"},
                         {"no keeping, saved with the button", false, true, "B002"}};
  // The group stored for ADMIN in ZKMMA is what an added record's USR_GROUP must hold.
  const QString group = Db(QStringLiteral("SELECT MA004 FROM ZKMMA WHERE MA001 = 'ADMIN'"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing makes the later empty-records checks refer to this case alone.
    dialogs_.Clear();
    TfrmArticles* form = Open();
    form->KeepOnAdd = c.keepOnAdd;
    // Both cases set the same kept fields, so KeepOnAdd alone decides whether MA004 and MA005
    // carry over.
    form->Module()->SetKeptFields(QStringLiteral("MA004,MA005"));
    const int rows = Articles();

    Key(Qt::Key_F5);
    ASSERT_EQ(State(), esAdd);
    EXPECT_EQ(form->pgHead->currentWidget(), form->tbsHead1);
    // FirstAddControl is edMA001, set when the form is created.
    EXPECT_EQ(QApplication::focusWidget(), form->edMA001) << "the first control of an added record";
    Type(form->edMA001, QLatin1String(c.key));
    Type(form->edMA002, QStringLiteral("bolt"));
    Type(form->edMA003, QStringLiteral("12.5"));
    Type(form->edMA004, QStringLiteral("kept remark"));
    Type(form->edMA005, QStringLiteral("K9"));
    if (c.byButton)
      form->btnOK->click();
    else
      Key(Qt::Key_F12);

    const QString key = QLatin1String(c.key);
    // No dialog at all means the save went through without a question or an error.
    EXPECT_EQ(dialogs_.Records().size(), 0) << Str(Shown());
    ASSERT_EQ(Articles(), rows + 1);
    EXPECT_EQ(Article(key, "MA002"), QStringLiteral("bolt"));
    EXPECT_EQ(Article(key, "MA003").toDouble(), 12.5);
    EXPECT_EQ(Article(key, "MA004"), QStringLiteral("kept remark"));
    EXPECT_EQ(Article(key, "MA005"), QStringLiteral("K9"));
    EXPECT_EQ(Article(key, "COMPANY"), QStringLiteral("DEMO"));
    EXPECT_EQ(Article(key, "CREATOR"), QStringLiteral("ADMIN"));
    EXPECT_EQ(Article(key, "USR_GROUP"), group);
    // Only the year is compared, since the rest of the stored date depends on the moment of the
    // run.
    EXPECT_EQ(Article(key, "CREATE_DATE").left(4), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(Article(key, "MODIFIER"), QString());
    // A new record starts FLAG at 1; each saved modify adds one, as the modify test shows (1
    // becomes 2).
    EXPECT_EQ(Article(key, "FLAG").toInt(), 1);

    if (c.keepOnAdd) {
      // The next record is started at once and holds what was kept.
      EXPECT_EQ(State(), esAdd);
      EXPECT_EQ(form->Main()->State(), dsInsert);
      // The key and the name are emptied, while the kept MA004 and MA005 are copied into the new
      // insert.
      EXPECT_EQ(Field("MA001"), QString());
      EXPECT_EQ(Field("MA002"), QString());
      EXPECT_EQ(Field("MA004"), QStringLiteral("kept remark"));
      EXPECT_EQ(Field("MA005"), QStringLiteral("K9"));
      EXPECT_EQ(form->edMA004->text(), QStringLiteral("kept remark"));
      // Values the new record starts with are no change of the user's:
      // leaving it asks nothing and stores nothing.
      Key(Qt::Key_Escape);
      EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
      EXPECT_EQ(State(), esBrowse);
      EXPECT_EQ(Articles(), rows + 1) << "the second record was never stored";
    } else {
      EXPECT_EQ(State(), esBrowse);
      // Without keeping, the save ends the insert and returns to the browse page with adding
      // enabled again.
      EXPECT_NE(form->Main()->State(), dsInsert);
      EXPECT_TRUE(form->btnAdd->isEnabled());
      EXPECT_TRUE(form->tbsBrowse->TabVisible());
    }
  }
}

// --- modify and cancel ------------------------------------------------------------

TEST_F(SingleFormRecords, ModifySavesAndCancelAsksOnlyWhenThereIsAChange) {
  TfrmArticles* form = Open();
  GoTo(QStringLiteral("A001"));
  Key(Qt::Key_F7);
  ASSERT_EQ(State(), esModify);
  // FirstModifyControl is edMA002, so focus skips the key, which is disabled in modify state.
  EXPECT_EQ(QApplication::focusWidget(), form->edMA002) << "the first control of a modified record";
  EXPECT_FALSE(form->edMA001->isEnabled()) << "the key is not modified";
  Type(form->edMA002, QStringLiteral("screw M4"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_EQ(State(), esBrowse);
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA002"), QStringLiteral("screw M4"));
  EXPECT_EQ(Article(QStringLiteral("A001"), "MODIFIER"), QStringLiteral("ADMIN"));
  // The one saved modify raised FLAG from the fixture's 1 to 2 and recorded ADMIN as the modifier.
  EXPECT_EQ(Article(QStringLiteral("A001"), "FLAG").toInt(), 2);

  // A change: the cancel button asks "000002"; Cancel keeps it, OK drops it.
  Key(Qt::Key_F7);
  Type(form->edMA002, QStringLiteral("not wanted"));
  // Expect queues the answer the scripted host gives to the next message dialog. Cancel here means
  // staying in modify with the typed text.
  dialogs_.Expect(kMessageKind, mrCancel);
  form->btnCancel->click();
  ASSERT_EQ(Shown(), QStringList{Coded("C", "000002")});
  EXPECT_EQ(State(), esModify);
  EXPECT_EQ(form->edMA002->text(), QStringLiteral("not wanted"));
  dialogs_.Expect(kMessageKind, mrOk);
  form->btnCancel->click();
  EXPECT_EQ(State(), esBrowse);
  // OK restores the values of the last save, leaves no pending change (ChangeCount 0) and leaves
  // the stored row and FLAG untouched.
  EXPECT_EQ(Field("MA002"), QStringLiteral("screw M4"));
  EXPECT_EQ(form->Main()->ChangeCount(), 0);
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA002"), QStringLiteral("screw M4"));
  EXPECT_EQ(Article(QStringLiteral("A001"), "FLAG").toInt(), 2);

  // A new record nobody typed into goes without a question; a typed one asks "000004".
  dialogs_.Clear();
  Key(Qt::Key_F5);
  ASSERT_EQ(State(), esAdd);
  form->btnCancel->click();
  // A new record nobody typed into counts as no change, so the cancel asks nothing.
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_EQ(State(), esBrowse);
  Key(Qt::Key_F5);
  Type(form->edMA001, QStringLiteral("B009"));
  Key(Qt::Key_Tab);  // the entry is taken when the user moves on
  dialogs_.Expect(kMessageKind, mrOk);
  // This time the menu item is used, so the button and the menu command are both covered.
  form->miCancel->Click();
  EXPECT_EQ(Shown(), QStringList{Coded("C", "000004")});
  EXPECT_EQ(State(), esBrowse);
  // The typed key B009 was never stored, since the answer dropped the insert.
  EXPECT_EQ(Articles(QStringLiteral("MA001 = 'B009'")), 0);
}

TEST_F(SingleFormRecords, TheCloseQuestionInEachState) {
  struct TCase {
    const char* name;
    TEditState state;
    // mrNone marks the one case where no question is expected, so no answer is queued for it.
    TModalResult answer;  // mrNone: no question
    bool closes;
    bool stored;
  };
  const TCase cases[] = {
      {"browse closes without asking", esBrowse, mrNone, true, false},
      {"modify, Cancel stays", esModify, mrCancel, false, false},
      {"modify, No cancels and closes", esModify, mrNo, true, false},
      {"modify, Yes saves and closes", esModify, mrYes, true, true},
      {"add, Cancel stays", esAdd, mrCancel, false, false},
      {"add, No cancels and closes", esAdd, mrNo, true, false},
      {"add, Yes saves and closes", esAdd, mrYes, true, true},
  };
  // The counter gives each case its own text (close1 to close7) and add key (C5 to C7). A case
  // that saved, such as close4 on A002, therefore cannot make a later case look stored.
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    TfrmArticles* form = Open();
    const QString text = QStringLiteral("close%1").arg(++n);
    const QString key = c.state == esAdd ? QStringLiteral("C%1").arg(n) : QStringLiteral("A002");
    const int rows = Articles();
    // FLAG is read before the case's change, so a saved modify must show exactly one step more.
    const int flag = Article(QStringLiteral("A002"), "FLAG").toInt();
    if (c.state == esModify) {
      GoTo(key);
      Key(Qt::Key_F7);
      Type(form->edMA002, text);
    } else if (c.state == esAdd) {
      Key(Qt::Key_F5);
      Type(form->edMA001, key);
      Type(form->edMA002, text);
    }
    if (c.answer != mrNone) dialogs_.Expect(kMessageKind, c.answer);
    RunGuarded([&] { form->Close(); });
    if (c.answer == mrNone) {
      EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
    } else {
      ASSERT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
      // The close question uses kind D, with different codes for modify and add.
      EXPECT_EQ(Shown().first(), c.state == esModify ? Coded("D", "000002") : Coded("D", "000001"));
    }
    // ResultCode is read now, because the form may be freed by the deferred delete that follows.
    const int resultCode = form->ResultCode;
    // A closed form frees itself once the event loop gets its turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // form_ is a QPointer, so it turns null exactly when the closed form has been freed.
    EXPECT_EQ(form_.isNull(), c.closes);
    EXPECT_EQ(Article(key, "MA002") == text, c.stored);
    // Only a saved add grows the table; a saved modify changes A002 in place.
    EXPECT_EQ(Articles(), rows + (c.stored && c.state == esAdd ? 1 : 0));
    if (c.state == esModify) {
      EXPECT_EQ(Article(key, "FLAG").toInt(), flag + (c.stored ? 1 : 0));
    }
    if (c.closes) {
      EXPECT_EQ(resultCode, 2) << "an ordinary run ends with 2";
    } else {
      // A Cancel answer leaves the form open in the state it had.
      EXPECT_EQ(State(), c.state);
      // Leave nothing typed behind in the form that is freed next.
      form->DoCancel(false);
    }
  }
}

// --- delete -----------------------------------------------------------------------

TEST_F(SingleFormRecords, DeleteAsksAndTakesTheRecordsAttachmentsWithIt) {
  TfrmArticles* form = Open();
  const int rows = Articles();
  GoTo(QStringLiteral("A001"));
  dialogs_.Expect(kMessageKind, mrCancel);
  Key(Qt::Key_F8);
  // The F8 question is of kind C; Cancel leaves the row and both of A001's DEMO attachments in
  // place.
  ASSERT_EQ(Shown(), QStringList{Coded("C", "000001")});
  EXPECT_EQ(Articles(), rows) << "the user said no";
  EXPECT_EQ(Attachments(QStringLiteral("A001")), 2);

  dialogs_.Clear();
  dialogs_.Expect(kMessageKind, mrOk);
  // The second attempt goes through the button and is answered with OK, so both routes to delete
  // are covered.
  form->btnDelete->click();
  EXPECT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
  EXPECT_EQ(Articles(), rows - 1);
  EXPECT_EQ(Articles(QStringLiteral("MA001 = 'A001'")), 0);
  // All of A001's DEMO attachment rows go with the record.
  EXPECT_EQ(Attachments(QStringLiteral("A001")), 0);
  EXPECT_EQ(Attachments(QStringLiteral("A001"), QStringLiteral("OTHER")), 1) << "another company's rows stay";
  EXPECT_EQ(Attachments(QStringLiteral("A002")), 1) << "another record's rows stay";
  EXPECT_EQ(State(), esBrowse);

  // A key holding a quote removes its own rows and no others.
  dialogs_.Clear();
  GoTo(QStringLiteral("O'K"));
  dialogs_.Expect(kMessageKind, mrOk);
  Key(Qt::Key_F8);
  EXPECT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
  EXPECT_EQ(Articles(QStringLiteral("MA001 = 'O''K'")), 0);
  EXPECT_EQ(Attachments(QStringLiteral("O'K")), 0);
  // The row keyed O survives, so the match is on the whole quoted key and not on the part before
  // the quote.
  EXPECT_EQ(Attachments(QStringLiteral("O")), 1);
  EXPECT_EQ(Attachments(QStringLiteral("A002")), 1);
}

TEST_F(SingleFormRecords, ADeleteTheServerRefusesKeepsTheRowAndItsAttachments) {
  TfrmArticles* form = Open();
  const int rows = Articles();
  // This is a trigger in SQLite syntax: RAISE(ABORT) makes the server refuse deleting A002 only,
  // with its own message text.
  Scalar(QStringLiteral("CREATE TRIGGER keep_article BEFORE DELETE ON TSTMA WHEN OLD.MA001 = 'A002' "
                        "BEGIN SELECT RAISE(ABORT, 'article is kept'); END"));
  GoTo(QStringLiteral("A002"));
  // The number of rows the form showed before, which the refused delete must leave unchanged.
  const int shown = form->Main()->RecordCount();
  // The question, the refusal the reconcile event shows, then "000007".
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  form->btnDelete->click();
  const QStringList texts = Shown();
  ASSERT_EQ(texts.size(), 3) << Str(texts);
  EXPECT_EQ(texts.first(), Coded("C", "000001"));
  // The middle dialog carries the trigger's message text.
  EXPECT_TRUE(texts.at(1).contains(QStringLiteral("article is kept"))) << Str(texts);
  EXPECT_EQ(texts.last(), Coded("E", "000007"));
  EXPECT_EQ(dialogs_.Last().Message.DlgType, mtError);
  EXPECT_EQ(Articles(), rows);
  EXPECT_EQ(Attachments(QStringLiteral("A002")), 1) << "a record still stored keeps its attachments";
  EXPECT_EQ(form->Main()->RecordCount(), shown);
  // The refused delete leaves no pending change in the dataset, and the row is back under the
  // cursor.
  EXPECT_EQ(form->Main()->ChangeCount(), 0);
  EXPECT_EQ(Field("MA001"), QStringLiteral("A002")) << "the cursor stays on the row that came back";
  EXPECT_EQ(State(), esBrowse);
}

// --- saves the server or the checks refuse -----------------------------------------

TEST_F(SingleFormRecords, ARefusedSaveKeepsTheChangeAndACorrectedSaveCountsOnce) {
  TfrmArticles* form = Open();
  // The update is refused only when the new remark is exactly refused, so the corrected save later
  // passes the same trigger.
  Scalar(QStringLiteral("CREATE TRIGGER refuse_remark BEFORE UPDATE ON TSTMA WHEN NEW.MA004 = 'refused' "
                        "BEGIN SELECT RAISE(ABORT, 'remark refused'); END"));
  GoTo(QStringLiteral("A001"));
  const int flag = Article(QStringLiteral("A001"), "FLAG").toInt();
  const QString stored = Article(QStringLiteral("A001"), "MA004");
  Key(Qt::Key_F7);
  Type(form->edMA002, QStringLiteral("renamed"));
  Type(form->edMA004, QStringLiteral("refused"));
  // Two answers are queued: one for the server's reason and one for the E 000008 failure message.
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  Key(Qt::Key_F12);
  QStringList texts = Shown();
  ASSERT_EQ(texts.size(), 2) << Str(texts);
  EXPECT_TRUE(texts.first().contains(QStringLiteral("remark refused"))) << Str(texts);
  EXPECT_EQ(texts.last(), Coded("E", "000008"));
  EXPECT_EQ(State(), esModify);
  // The form stays in modify with the dataset still editing, so both typed values remain for
  // correction.
  EXPECT_EQ(form->Main()->State(), dsEdit) << "the user corrects the record where it is";
  EXPECT_EQ(Field("MA002"), QStringLiteral("renamed"));
  EXPECT_EQ(Field("MA004"), QStringLiteral("refused"));
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA004"), stored);
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA002"), QStringLiteral("螺丝"));
  // Nothing of the refused save was stored: the name is still the fixture value and FLAG has not
  // moved.
  EXPECT_EQ(Article(QStringLiteral("A001"), "FLAG").toInt(), flag);
  EXPECT_TRUE(form->ChangeFlag);

  dialogs_.Clear();
  // Only the remark is retyped; the renamed name still held by the form is stored with it.
  Type(form->edMA004, QStringLiteral("corrected"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_EQ(State(), esBrowse);
  EXPECT_FALSE(form->ChangeFlag);
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA004"), QStringLiteral("corrected"));
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA002"), QStringLiteral("renamed"));
  // The refused attempt did not count, so FLAG moves by one and not by two.
  EXPECT_EQ(Article(QStringLiteral("A001"), "FLAG").toInt(), flag + 1) << "one change, one step";
}

TEST_F(SingleFormRecords, ARefusedNewRecordStaysNewWithWhatWasTyped) {
  TfrmArticles* form = Open();
  // With KeepOnAdd off, the successful save later returns to browse instead of starting another
  // record.
  form->KeepOnAdd = false;
  const int rows = Articles();
  Key(Qt::Key_F5);
  // MA001 is the primary key of TSTMA, and A001 exists, so the server refuses this insert.
  Type(form->edMA001, QStringLiteral("A001"));  // stored already
  Type(form->edMA002, QStringLiteral("twin"));
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  Key(Qt::Key_F12);
  const QStringList texts = Shown();
  ASSERT_EQ(texts.size(), 2) << "the server's reason, then the failure: " << Str(texts);
  // The first dialog, the server's reason, is shown as an error.
  EXPECT_EQ(dialogs_.Records().first().Message.DlgType, mtError);
  EXPECT_EQ(texts.last(), Coded("E", "000008"));
  // The record stays an insert holding what was typed, and the stored A001 keeps its own name.
  EXPECT_EQ(State(), esAdd);
  EXPECT_EQ(Field("MA002"), QStringLiteral("twin"));
  EXPECT_EQ(Articles(), rows);
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA002"), QStringLiteral("螺丝"));

  dialogs_.Clear();
  Type(form->edMA001, QStringLiteral("B100"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  EXPECT_EQ(State(), esBrowse);
  EXPECT_EQ(Articles(), rows + 1);
  EXPECT_EQ(Article(QStringLiteral("B100"), "MA002"), QStringLiteral("twin"));
  // The corrected insert is stored once under the new key, with the FLAG of a new record.
  EXPECT_EQ(Article(QStringLiteral("B100"), "FLAG").toInt(), 1);
}

TEST_F(SingleFormRecords, AnEmptyRequiredFieldIsNamedAndFocusedOnItsPageWithoutTheSaveFailure) {
  struct TCase {
    const char* name;
    // The field list is written as dataset:field. The key case leaves it empty, since the key is
    // required on its own.
    const char* required;  // RequiredFields of the form
    const char* empty;     // the field left empty
    const char* control;
    const char* page;
  };
  const TCase cases[] = {
      {"the key field", "", "MA001", "edMA001", "tbsHead1"},
      {"a required field on the second page", "cdsMain:MA005", "MA005", "edMA005", "tbsHead2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    TfrmArticles* form = Open();
    form->RequiredFields = QLatin1String(c.required);
    const int rows = Articles();
    Key(Qt::Key_F5);
    // The key is typed in every case except the one that leaves the key itself empty.
    if (QLatin1String(c.empty) != QLatin1String("MA001")) Type(form->edMA001, QStringLiteral("R001"));
    Type(form->edMA002, QStringLiteral("named"));
    // The user stands on the other page when saving.
    if (QLatin1String(c.page) == QLatin1String("tbsHead1"))
      Type(form->edMA004, QStringLiteral("elsewhere"));
    else
      Type(form->edMA003, QStringLiteral("3"));
    dialogs_.Expect(kMessageKind, mrOk);
    Key(Qt::Key_F12);
    // The field's display label fills the %s of the E 000003 message.
    const QString label = form->Main()->FieldByName(QLatin1String(c.empty))->DisplayLabel();
    EXPECT_EQ(Shown(), QStringList{Coded("E", "000003", label)}) << "its own message and no \"000008\"";
    EXPECT_EQ(State(), esAdd);
    EXPECT_EQ(form->Main()->State(), dsInsert);
    EXPECT_EQ(Field("MA002"), QStringLiteral("named"));
    // Type has moved to the other page, so this proves the form switched to the page of the empty
    // field.
    EXPECT_EQ(form->pgHead->currentWidget()->objectName(), QLatin1String(c.page));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.control));
    // The failed check leaves the typed change pending, and nothing was inserted.
    EXPECT_TRUE(form->ChangeFlag);
    EXPECT_EQ(Articles(), rows);
  }
}

// --- run modes and the start parameter ------------------------------------------------

// The 2 x n field/value array the shell hands over for run modes 7 and 8.
QVariant ModeValues(const QList<QPair<QString, QString>>& pairs) {
  // Row bounds 0 to 1 and column bounds 0 to n-1. For example, two pairs give a 2 x 2 matrix with
  // (0,0) MA001 and (1,0) H007: row 0 holds the field names and row 1 their values.
  TVarMatrix m(0, 1, 0, int(pairs.size()) - 1);
  for (int j = 0; j < pairs.size(); ++j) {
    m.Set(0, j, pairs[j].first);
    m.Set(1, j, pairs[j].second);
  }
  return QVariant::fromValue(m);
}

TEST_F(SingleFormRecords, RunModesActWhenTheFormIsShown) {
  // 1: a new record at once.
  TfrmArticles* form = Prepare();
  form->RunMode = 1;
  // The run mode takes effect on Show: a new record begins with focus on the first add control.
  ShowPrepared();
  EXPECT_EQ(State(), esAdd);
  EXPECT_EQ(form->Main()->State(), dsInsert);
  EXPECT_EQ(QApplication::focusWidget(), form->edMA001);

  // 3 with a start parameter: the named article in modify state.
  form = Prepare();
  form->RunMode = 3;
  form->ParamText = QStringLiteral("MA001 = 'A003'");
  ShowPrepared();
  EXPECT_EQ(State(), esModify);
  EXPECT_EQ(form->Main()->RecordCount(), 1);
  EXPECT_EQ(Field("MA001"), QStringLiteral("A003"));
  EXPECT_TRUE(form->OpenedWithParam);
  // The start parameter is consumed: the form notes it was opened with a parameter and empties
  // ParamText, opening only the one matching row.
  EXPECT_TRUE(form->ParamText.isEmpty());
  Type(form->edMA002, QStringLiteral("washer"));
  Key(Qt::Key_F12);
  EXPECT_EQ(State(), esBrowse);
  EXPECT_TRUE(form->isVisible()) << "only a run with values closes after saving";
  EXPECT_EQ(Article(QStringLiteral("A003"), "MA002"), QStringLiteral("washer"));
  form->Close();
  // Closing from browse ends an ordinary run with 2.
  EXPECT_EQ(form->ResultCode, 2);
}

TEST_F(SingleFormRecords, RunModeSevenAddsWithTheHostsValuesAndSavingClosesWithOne) {
  TfrmArticles* form = Prepare();
  const int rows = Articles();
  form->RunMode = 7;
  form->ModeValue = ModeValues({{QStringLiteral("MA001"), QStringLiteral("H007")},
                                {QStringLiteral("MA004"), QStringLiteral("from host")}});
  ShowPrepared();
  ASSERT_EQ(State(), esAdd);
  // Mode 7 puts the form into value mode and fills the host's values into the new insert, both in
  // the field and in its edit.
  EXPECT_TRUE(form->ValueMode);
  EXPECT_EQ(Field("MA001"), QStringLiteral("H007"));
  EXPECT_EQ(Field("MA004"), QStringLiteral("from host"));
  EXPECT_EQ(form->edMA001->text(), QStringLiteral("H007"));
  Type(form->edMA002, QStringLiteral("hosted"));
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  // The form is not freed yet; that happens only once the deferred delete runs below.
  ASSERT_FALSE(form_.isNull());
  // A saved value-mode run ends with 1, unlike the 2 of an ordinary close.
  EXPECT_EQ(form->ResultCode, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form_.isNull()) << "a saved run with values closes";
  EXPECT_EQ(Articles(), rows + 1);
  EXPECT_EQ(Article(QStringLiteral("H007"), "MA002"), QStringLiteral("hosted"));
  EXPECT_EQ(Article(QStringLiteral("H007"), "MA004"), QStringLiteral("from host"));
}

TEST_F(SingleFormRecords, RunModeEightWritesTheHostsValuesIntoTheNamedRecord) {
  TfrmArticles* form = Prepare();
  form->RunMode = 8;
  form->ParamText = QStringLiteral("MA001 = 'A002'");
  form->ModeValue = ModeValues({{QStringLiteral("MA004"), QStringLiteral("host remark")},
                                {QStringLiteral("MA005"), QStringLiteral("H8")}});
  const int flag = Article(QStringLiteral("A002"), "FLAG").toInt();
  ShowPrepared();
  ASSERT_EQ(State(), esModify);
  EXPECT_EQ(Field("MA001"), QStringLiteral("A002"));
  EXPECT_EQ(Field("MA004"), QStringLiteral("host remark"));
  EXPECT_EQ(Field("MA005"), QStringLiteral("H8"));
  // Saving with nothing typed still stores the host's values and steps FLAG by one. This differs
  // from the kept values of an added record, which count as no change.
  Key(Qt::Key_F12);
  EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
  ASSERT_FALSE(form_.isNull());
  EXPECT_EQ(form->ResultCode, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form_.isNull()) << "a saved run with values closes";
  EXPECT_EQ(Article(QStringLiteral("A002"), "MA004"), QStringLiteral("host remark"));
  EXPECT_EQ(Article(QStringLiteral("A002"), "MA005"), QStringLiteral("H8"));
  EXPECT_EQ(Article(QStringLiteral("A002"), "FLAG").toInt(), flag + 1);
}

TEST_F(SingleFormRecords, TheStartParameterOpensItsRowsAndARefusedOneIsLoggedAndRaised) {
  TfrmArticles* form = Prepare();
  form->ParamText = QStringLiteral("MA003 >= 20");
  ShowPrepared();
  // Only the rows matching the condition are opened, and the check below makes sure the condition
  // really narrows the table.
  EXPECT_EQ(form->Main()->RecordCount(), Articles(QStringLiteral("MA003 >= 20")));
  EXPECT_LT(form->Main()->RecordCount(), Articles());
  EXPECT_EQ(form->LastCondition, QStringLiteral("MA003 >= 20"));
  EXPECT_EQ(State(), esBrowse);

  form = Prepare();
  // Prepare has already opened rows, and the refused parameter must leave that count as it is.
  const int opened = form->Main()->RecordCount();
  form->ParamText = QStringLiteral("NO_SUCH_COLUMN = 1");
  dialogs_.Expect(kMessageKind, mrOk);
  // AfterShow is called directly so that EXPECT_THROW can catch the EAbort it raises.
  EXPECT_THROW(form->AfterShow(), EAbort);
  EXPECT_EQ(dialogs_.Records().size(), 1) << "the refusal is shown once";
  EXPECT_EQ(form->Main()->RecordCount(), opened);
  // The refusal is written to the alert log file of today for this source name and kind, and the
  // file must name the column.
  QFile log(AlertLogFileName(AlertLogFolder(), QStringLiteral("Class BaseCF-476"), QStringLiteral("D"),
                             QDate::currentDate()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("NO_SUCH_COLUMN")));
}

// --- the query --------------------------------------------------------------------------

TEST_F(SingleFormRecords, TheQueryNarrowsTheRowsAndARefusedConditionKeepsThem) {
  TfrmArticles* form = Open();
  // The query grid takes the field's display label, not its column name.
  const QString quantity = form->Main()->FieldByName(QStringLiteral("MA003"))->DisplayLabel();
  const int all = Articles();
  const int expected = Articles(QStringLiteral("MA003 >= 20"));
  ASSERT_GT(expected, 0);
  // The condition has to narrow the rows without emptying them, or the checks below would prove
  // nothing.
  ASSERT_LT(expected, all);
  // Starting on a head page lets the test show that a query ends on the browse page.
  form->pgHead->setCurrentWidget(form->tbsHead1);

  // The scripted host calls this callback when the query form appears; it fills the grid the way a
  // user would and presses OK.
  dialogs_.Expect(QStringLiteral("TQBEForm"), [&](TDialogRecord& r) -> TModalResult {
    auto* qbe = qobject_cast<TQBEForm*>(r.Form);
    if (!qbe) return mrCancel;
    while (qbe->sg1->rowCount() > 1) qbe->sg1->DeleteRow(qbe->sg1->rowCount() - 1);
    // Columns 0 to 3 of the first row hold the field, the operator, the value and the connector.
    qbe->sg1->SetCells(0, 0, quantity);
    qbe->LastFieldCaption.clear();
    qbe->FieldChanged(0);
    qbe->sg1->SetCells(1, 0, QStringLiteral("大于或等于"));
    qbe->sg1->SetCells(2, 0, QStringLiteral("20"));
    qbe->sg1->SetCells(3, 0, QStringLiteral("AND"));
    qbe->BBOK->click();
    // The result comes from the query form itself, after its OK button has closed it.
    return ModalResultOf(qbe);
  });
  Key(Qt::Key_F6);
  EXPECT_EQ(dialogs_.Records().size(), 1) << Str(Shown());
  // The condition reached the server, and only the matching rows are opened.
  EXPECT_EQ(form->Main()->RecordCount(), expected);
  EXPECT_EQ(form->pgHead->currentWidget(), form->tbsBrowse);
  EXPECT_EQ(State(), esBrowse);

  // A condition the server refuses: the error, then "000001"; the rows stay.
  dialogs_.Clear();
  form->pgHead->setCurrentWidget(form->tbsHead1);
  dialogs_.Expect(QStringLiteral("TQBEForm"), [](TDialogRecord& r) -> TModalResult {
    auto* qbe = qobject_cast<TQBEForm*>(r.Form);
    if (!qbe) return mrCancel;
    // The second tab takes a condition written as text, here one that holds a second statement.
    qbe->ExtPageControl1->setCurrentWidget(qbe->TabSheet2);
    qbe->Memo1->setPlainText(QStringLiteral("1=1; DELETE FROM TSTMA"));
    qbe->BBOK->click();
    return ModalResultOf(qbe);
  });
  // Two answers are queued: one for the server's error and one for the W 000001 message that
  // follows it.
  dialogs_.Expect(kMessageKind, mrOk).Expect(kMessageKind, mrOk);
  form->btnQuery->click();
  const QStringList texts = Shown();
  // Three dialogs are recorded: the query form, the error, then the warning.
  ASSERT_EQ(texts.size(), 3) << Str(texts);
  EXPECT_EQ(dialogs_.Records().at(1).Message.DlgType, mtError);
  EXPECT_EQ(texts.last(), Coded("W", "000001"));
  EXPECT_EQ(form->Main()->RecordCount(), expected) << "the previous rows stay";
  // The table still holds every row, and the form keeps the rows of the earlier query.
  EXPECT_EQ(Articles(), all);
  EXPECT_EQ(form->pgHead->currentWidget(), form->tbsBrowse);
}

// --- rights by record ---------------------------------------------------------------------

TEST_F(SingleFormRecords, AUserWithRightsByRecordModifiesHisOwnArticleOnly) {
  // The user is the creator of A002 in the fixture, and the G01 rights of the fixture grant
  // editing by record.
  TfrmArticles* form = Open(QStringLiteral("ZHANGW"));
  // Without this right element the form would not apply rights by record, and the cases below
  // would prove nothing.
  ASSERT_TRUE(form->HasRightElement(31));
  struct TCase {
    const char* key;
    bool modify;
  };
  // A003 and A001 were created by others, A002 by this user.
  const TCase cases[] = {{"A003", false}, {"A001", false}, {"A002", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    const QString key = QLatin1String(c.key);
    GoTo(key);
    // CanModify, the button and the menu item follow the record under the cursor.
    EXPECT_EQ(form->CanModify, c.modify);
    EXPECT_EQ(form->btnEdit->isEnabled(), c.modify);
    EXPECT_EQ(form->miEdit->isEnabled(), c.modify);
    Key(Qt::Key_F7);
    // F7 on a record the user may not modify leaves the form in browse.
    EXPECT_EQ(State(), c.modify ? esModify : esBrowse);
    if (!c.modify) continue;
    Type(form->edMA002, QStringLiteral("mine"));
    Key(Qt::Key_F12);
    EXPECT_TRUE(dialogs_.Records().isEmpty()) << Str(Shown());
    EXPECT_EQ(State(), esBrowse);
    EXPECT_EQ(Article(key, "MA002"), QStringLiteral("mine"));
    EXPECT_EQ(Article(key, "MODIFIER"), QStringLiteral("ZHANGW"));
  }
  // The other user's article keeps its fixture name.
  EXPECT_EQ(Article(QStringLiteral("A003"), "MA002"), QStringLiteral("垫片"));
}

}  // namespace

namespace {

// A host may free the window while the user is still typing in a field: the
// typed text goes with the window, nothing is written and nothing breaks.
TEST_F(SingleFormRecords, FreeingTheFormWhileAFieldHoldsTypedTextLosesOnlyThatText) {
  // No form is open at the start of this test, so OpenForm is called without a delete first.
  TfrmArticles* form = OpenForm();
  GoTo(QStringLiteral("A001"));
  const QString stored = Article(QStringLiteral("A001"), "MA002");
  Key(Qt::Key_F7);
  ASSERT_EQ(State(), esModify);
  Type(form->edMA002, QStringLiteral("half typed"));
  // Focus is still in the edit, so the typed text has not yet reached the field.
  ASSERT_EQ(QApplication::focusWidget(), form->edMA002) << "the text is not yet entered";
  delete form_.data();
  // The QPointer follows the deletion, so TearDown later deletes a null pointer.
  EXPECT_TRUE(form_.isNull());
  // The half-typed text was never written, and the stored name is unchanged.
  EXPECT_EQ(Article(QStringLiteral("A001"), "MA002"), stored);
}

}  // namespace
