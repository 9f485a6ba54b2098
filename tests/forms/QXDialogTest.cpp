// The dialog base: what it takes from a program form, another window or no
// owner at all; F2, F3 and F4 and the posted lookup requests reaching the
// matching lookup with the right control; Enter moving on except in a memo
// or a grid; bound combo boxes showing the display part of their line when
// a conversion mode is on.
#include "forms/QXDialogCF.h"

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "language/LanguageFixture.h"
#include "platform/ui/LookupRequest.h"
#include "platform/ui/wwDBComboBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace vantor::test {
namespace {

// A dialog with the controls the keys and the conversion care about. Its
// lookups are recorded and then do what the base does.
class TSampleDialog : public TfrmQXDialog {
public:
  TSampleDialog(QObject* owner, QWidget* parent) : TfrmQXDialog(owner, parent) {
    edFirst = AddControl(new QLineEdit(this), "edFirst", 10);
    edSecond = AddControl(new QLineEdit(this), "edSecond", 40);
    moNote = AddControl(new QPlainTextEdit(this), "moNote", 70);
    gdLines = AddControl(new QTableWidget(2, 2, this), "gdLines", 130);
    cbBound = AddControl(new TwwDBComboBox(this), "cbBound", 200);
    cbFree = AddControl(new TwwDBComboBox(this), "cbFree", 230);
    cbEmpty = AddControl(new TwwDBComboBox(this), "cbEmpty", 260);
    const QStringList lines{QStringLiteral("退货\tR"), QStringLiteral("换货\tE")};
    for (TwwDBComboBox* combo : {cbBound, cbFree, cbEmpty}) combo->SetItems(lines);
    cbBound->SetDataField(QStringLiteral("TJ004"));
    cbEmpty->SetDataField(QStringLiteral("TJ005"));
    cbBound->ShowFieldValue(lines[1], lines[1]);
    cbFree->setCurrentIndex(1);
  }

  struct TCall {
    int lookup;  // 2, 3 or 4
    TKeyCode key;
    QWidget* control;
  };
  QList<TCall> Calls;

  QLineEdit* edFirst;
  QLineEdit* edSecond;
  QPlainTextEdit* moNote;
  QTableWidget* gdLines;
  TwwDBComboBox* cbBound;
  TwwDBComboBox* cbFree;
  TwwDBComboBox* cbEmpty;

  void F2Lookup(TKeyCode& key, QWidget* control) override {
    Calls.append({2, key, control});
    TfrmQXDialog::F2Lookup(key, control);
  }
  void F3Lookup(TKeyCode& key, QWidget* control) override {
    Calls.append({3, key, control});
    TfrmQXDialog::F3Lookup(key, control);
  }
  void F4Lookup(TKeyCode& key, QWidget* control) override {
    Calls.append({4, key, control});
    TfrmQXDialog::F4Lookup(key, control);
  }

private:
  template <class W>
  W* AddControl(W* w, const char* name, int top) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(10, top, 200, 25);
    return w;
  }
};

class QXDialogTest : public TLanguageTest {
protected:
  // A shown dialog with the focus in the first edit.
  TSampleDialog* ShownDialog(QObject* owner = nullptr) {
    auto* dialog = CreateForm<TSampleDialog>(owner);
    dialog->Show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->edFirst->setFocus();
    return dialog;
  }
};

TEST_F(QXDialogTest, ProgramFormOwnerHandsOnBrokerDatesAndCaption) {
  auto* program = CreateForm<TfrmRadical>(nullptr);
  program->DateKind = 4;
  program->DateSeparatorText = QStringLiteral("/");
  program->SetCaption(QStringLiteral("托外退货检验单"));
  ASSERT_NE(program->Brokers, nullptr);
  auto* dialog = CreateForm<TfrmQXDialog>(program);
  EXPECT_EQ(dialog->Brokers(), program->Brokers);
  EXPECT_EQ(dialog->DateKind, 4);
  EXPECT_EQ(dialog->DateSeparatorText, QStringLiteral("/"));
  EXPECT_EQ(dialog->Caption(), QStringLiteral("托外退货检验单"));
  // The broker stays the program form's: when it goes, the dialog sees none.
  delete program->Brokers;
  program->Brokers = nullptr;
  EXPECT_EQ(dialog->Brokers(), nullptr);
  program->Free();  // frees the dialog it owns
}

TEST_F(QXDialogTest, OtherOwnersGiveNoBrokerAndTheDefaults) {
  TForm plainWindow;
  plainWindow.SetCaption(QStringLiteral("选项"));
  QObject notAWindow;
  const struct {
    const char* what;
    QObject* owner;
    const char* caption;
  } cases[] = {
      {"no owner", nullptr, ""},
      {"a window that is no program form", &plainWindow, "选项"},
      {"an object that is no window", &notAWindow, ""},
  };
  for (const auto& c : cases) {
    auto* dialog = CreateForm<TfrmQXDialog>(c.owner);
    EXPECT_EQ(dialog->Brokers(), nullptr) << c.what;
    EXPECT_EQ(dialog->DateKind, 1) << c.what;
    EXPECT_TRUE(dialog->DateSeparatorText.isEmpty()) << c.what;
    EXPECT_EQ(dialog->Caption(), QString::fromUtf8(c.caption)) << c.what;
    // It still runs: it shows, takes keys and closes.
    dialog->Show();
    TKeyCode key = VK_F2;
    dialog->F2Lookup(key, nullptr);
    dialog->Close();
    EXPECT_FALSE(dialog->isVisible()) << c.what;
    dialog->Free();
  }
}

TEST_F(QXDialogTest, FunctionKeysReachTheirLookupWithTheFocusedControl) {
  const struct {
    Qt::Key key;
    int lookup;  // 0: none
    TKeyCode code;
  } cases[] = {
      {Qt::Key_F2, 2, VK_F2}, {Qt::Key_F3, 3, VK_F3}, {Qt::Key_F4, 4, VK_F4},
      {Qt::Key_F5, 0, 0},     {Qt::Key_F11, 0, 0},    {Qt::Key_A, 0, 0},
  };
  for (const auto& c : cases) {
    auto* dialog = ShownDialog();
    dialog->edSecond->setFocus();
    QTest::keyClick(dialog->edSecond, c.key);
    if (c.lookup == 0) {
      EXPECT_TRUE(dialog->Calls.isEmpty()) << c.key;
    } else {
      ASSERT_EQ(dialog->Calls.size(), 1) << c.key;
      EXPECT_EQ(dialog->Calls[0].lookup, c.lookup);
      EXPECT_EQ(dialog->Calls[0].key, c.code);
      EXPECT_EQ(dialog->Calls[0].control, dialog->edSecond);
    }
    dialog->Free();
  }
}

TEST_F(QXDialogTest, PostedRequestsRunTheLookupAndFocusTheControl) {
  const struct {
    int message;
    int lookup;  // 0: not a request the dialog handles
    bool enabled;
    bool focused;  // edSecond has the focus afterwards
  } cases[] = {
      {WM_LOOKUP_F2, 2, true, true},   {WM_LOOKUP_F3, 3, true, true},   {WM_LOOKUP_F4, 4, true, true},
      {WM_LOOKUP_F2, 2, false, false},  // a disabled control cannot take the focus
      {WM_LOOKUP_F11, 0, true, false},
  };
  for (const auto& c : cases) {
    auto* dialog = ShownDialog();
    dialog->edSecond->setEnabled(c.enabled);
    PostLookupRequest(dialog, c.message, dialog->edSecond);
    QCoreApplication::processEvents();
    if (c.lookup == 0) {
      EXPECT_TRUE(dialog->Calls.isEmpty()) << c.message;
    } else {
      ASSERT_EQ(dialog->Calls.size(), 1) << c.message;
      EXPECT_EQ(dialog->Calls[0].lookup, c.lookup);
      EXPECT_EQ(dialog->Calls[0].control, dialog->edSecond);
    }
    EXPECT_EQ(dialog->edSecond->hasFocus(), c.focused) << c.message << " enabled " << c.enabled;
    dialog->Free();
  }
}

TEST_F(QXDialogTest, EnterMovesOnExceptInAMemoOrAGrid) {
  enum Where { FirstEdit, Memo, Grid };
  const struct {
    Where where;
    bool movesOn;
  } cases[] = {{FirstEdit, true}, {Memo, false}, {Grid, false}};
  for (const auto& c : cases) {
    auto* dialog = ShownDialog();
    QWidget* start = c.where == FirstEdit ? static_cast<QWidget*>(dialog->edFirst)
                     : c.where == Memo    ? static_cast<QWidget*>(dialog->moNote)
                                          : static_cast<QWidget*>(dialog->gdLines);
    start->setFocus();
    QSignalSpy returned(dialog->edFirst, &QLineEdit::returnPressed);
    QTest::keyClick(start, Qt::Key_Return);
    if (c.movesOn) {
      EXPECT_TRUE(dialog->edSecond->hasFocus());
      EXPECT_EQ(returned.count(), 0);  // the key itself was swallowed
    } else {
      EXPECT_TRUE(start->hasFocus()) << int(c.where);
    }
    if (c.where == Memo) {
      QTest::keyClicks(dialog->moNote, QStringLiteral("ab"));
      EXPECT_EQ(dialog->moNote->toPlainText(), QStringLiteral("\nab"));
    }
    dialog->Free();
  }
}

TEST_F(QXDialogTest, BoundCombosShowTheDisplayPartWhenAModeConverts) {
  const struct {
    const char *system, *ui, *db;
    const char* shown;  // the bound combo's text once shown
    const char* line;   // its chosen line (the value it hands the field)
  } cases[] = {
      {"936", "936", "936", "换货\tE", "换货\tE"},  // nothing converts: lines stay whole
      {"936", "936", "950", "换货", "换货\tE"},      // database BIG5: the database mode alone
      {"950", "936", "936", "换货", "换货\tE"},      // GB interface on a BIG5 system
      {"936", "950", "936", "換貨", "換貨\tE"},      // BIG5 interface: lines converted first
  };
  for (const auto& c : cases) {
    UseCodePages(c.system, c.ui, c.db);
    auto* dialog = CreateForm<TSampleDialog>(nullptr);
    dialog->Show();
    EXPECT_EQ(dialog->cbBound->currentText(), QString::fromUtf8(c.shown)) << c.system << c.ui << c.db;
    EXPECT_EQ(dialog->cbBound->EnteredValue().toString(), QString::fromUtf8(c.line)) << c.system << c.ui << c.db;
    // Not bound to a field, or nothing chosen: left alone.
    EXPECT_TRUE(dialog->cbFree->currentText().contains(QLatin1Char('\t'))) << c.system << c.ui << c.db;
    // (Converting an interface, the converter itself chooses a line for a
    // combo without one, which then counts as chosen.)
    if (dialog->UIConvertMode() == 0) EXPECT_EQ(dialog->cbEmpty->currentText(), QString());
    dialog->Free();
  }
}

}  // namespace
}  // namespace vantor::test
