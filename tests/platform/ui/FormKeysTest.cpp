// Keys as forms see them: the translation table, key preview before any
// control (F2 in an item view included), keys stopped or changed by
// reference, and each key seen once however far Qt passes it on.
#include "platform/os/Exceptions.h"
#include "platform/ui/Form.h"
#include "platform/ui/KeyCodes.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace vantor;

namespace {

// One row: a Qt key with its modifiers, and the virtual key and shift state it must translate to.
struct TTranslation {
  const char* Name;
  int QtKey;
  Qt::KeyboardModifiers Modifiers;
  TKeyCode Code;
  TShiftState Shift;
};

// Lets gtest name a failing row by its Name instead of dumping bytes.
void PrintTo(const TTranslation& t, std::ostream* os) { *os << t.Name; }

// Notable rows: a letter gives its upper-case code, a keypad digit gives a different code than the
// plain digit, and a shifted symbol gives the code of its unshifted key plus ssShift. Backtab
// becomes Tab with Shift, and an unknown key gives 0.
const TTranslation kTranslations[] = {
    {"F1", Qt::Key_F1, Qt::NoModifier, VK_F1, {}},
    {"F2", Qt::Key_F2, Qt::NoModifier, 113, {}},
    {"F11", Qt::Key_F11, Qt::NoModifier, 122, {}},
    {"F12WithShift", Qt::Key_F12, Qt::ShiftModifier, 123, {ssShift}},
    {"Return", Qt::Key_Return, Qt::NoModifier, 13, {}},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 13, {}},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, 27, {}},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, 9, {}},
    {"BacktabIsShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, 9, {ssShift}},
    {"LetterIsUpperCase", Qt::Key_A, Qt::NoModifier, 'A', {}},
    {"CtrlAltV", Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, 'V', {ssCtrl, ssAlt}},
    {"Digit", Qt::Key_5, Qt::NoModifier, '5', {}},
    {"KeypadDigit", Qt::Key_5, Qt::KeypadModifier, 101, {}},
    {"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, VK_ADD, {}},
    {"ShiftedDigitIsItsDigitKey", Qt::Key_Percent, Qt::ShiftModifier, '5', {ssShift}},
    {"ColonIsTheSemicolonKey", Qt::Key_Colon, Qt::ShiftModifier, VK_OEM_1, {ssShift}},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, 46, {}},
    {"PageDown", Qt::Key_PageDown, Qt::NoModifier, 34, {}},
    {"ArrowUp", Qt::Key_Up, Qt::NoModifier, 38, {}},
    {"UnknownKey", Qt::Key_MediaPlay, Qt::NoModifier, 0, {}},
};

class KeyTranslationTest : public ::testing::TestWithParam<TTranslation> {};

TEST_P(KeyTranslationTest, QtKeyGivesVirtualKeyAndShift) {
  const TTranslation& t = GetParam();
  const QKeyEvent event(QEvent::KeyPress, t.QtKey, t.Modifiers);
  EXPECT_EQ(VirtualKeyOf(event), t.Code);
  EXPECT_EQ(ShiftStateOf(event).Bits(), t.Shift.Bits());
  // The code leads back to a key that gives the same code again.
  if (t.Code != 0)
    EXPECT_EQ(VirtualKeyOfQtKey(QtKeyOfVirtualKey(t.Code), t.Code >= VK_NUMPAD0 && t.Code <= VK_DIVIDE), t.Code);
}

// Each instance is named after its row, for example
// Keys/KeyTranslationTest.QtKeyGivesVirtualKeyAndShift/F2.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, ::testing::ValuesIn(kTranslations),
                         [](const auto& info) { return std::string(info.param.Name); });

// A grid is editing when its delegate has put an editor on the viewport.
bool Editing(const QTableView* grid) { return grid->viewport()->findChild<QLineEdit*>() != nullptr; }

// A form with a line edit and a grid; what its key handlers saw is logged.
class FormKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Preview starts off; turning it on makes the form's handlers see each key before the focused
    // control does.
    form_ = CreateForm<TForm>(nullptr);
    EXPECT_FALSE(form_->KeyPreview());
    form_->SetKeyPreview(true);
    auto* layout = new QVBoxLayout(form_);
    edit_ = new QLineEdit(form_);
    layout->addWidget(edit_);
    model_ = new QStandardItemModel(2, 2, form_);
    grid_ = new QTableView(form_);
    grid_->setModel(model_);
    // Only the edit key starts editing, so Editing(grid_) tells whether F2 got through to the
    // grid.
    grid_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    grid_->setCurrentIndex(model_->index(0, 0));
    layout->addWidget(grid_);
    // Logs the virtual key and the shift bits, then lets the test change the key through the
    // reference.
    form_->OnKeyDown.Set("FormKeyDown", [this](QObject*, TKeyCode& key, TShiftState shift) {
      log_ << QStringLiteral("down %1/%2").arg(key).arg(shift.Bits());
      if (onKeyDown_) onKeyDown_(key);
    });
    // Logs the character's Unicode value; the test's hook may then replace the character or clear
    // it.
    form_->OnKeyPress.Set("FormKeyPress", [this](QObject*, QChar& key) {
      log_ << QStringLiteral("press %1").arg(key.unicode());
      if (onKeyPress_) onKeyPress_(key);
    });
    form_->Show();
  }
  void TearDown() override {
    // A QPointer is used because a test may already have freed the form from a handler; only a
    // live form is freed here.
    if (form_) form_->Free();
  }

  QPointer<TForm> form_;
  QLineEdit* edit_ = nullptr;
  QTableView* grid_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QStringList log_;
  std::function<void(TKeyCode&)> onKeyDown_;
  std::function<void(QChar&)> onKeyPress_;
};

// F2 has no character, so only a key-down is logged, and it comes before the grid opens its
// editor.
TEST_F(FormKeysTest, F2InsideAGridReachesTheFormFirstThenTheGrid) {
  QTest::keyClick(grid_, Qt::Key_F2);
  EXPECT_EQ(log_, QStringList({"down 113/0"}));
  EXPECT_TRUE(Editing(grid_));
}

TEST_F(FormKeysTest, ClearedKeyNeverReachesTheControl) {
  // Setting the key to 0 stops it before the control sees it.
  onKeyDown_ = [](TKeyCode& key) {
    if (key == VK_F2 || key == 'X') key = 0;
  };
  QTest::keyClick(grid_, Qt::Key_F2);
  EXPECT_FALSE(Editing(grid_));
  // A cleared key types nothing and is not offered as a character either.
  QTest::keyClicks(edit_, "axb");
  EXPECT_EQ(edit_->text(), "ab");
  // The cleared x shows as "down 88/0" with no press. The other letters log the upper-case code on
  // down and the lower-case character on press, 97 and 98.
  EXPECT_EQ(log_, QStringList({"down 113/0", "down 65/0", "press 97", "down 88/0", "down 66/0", "press 98"}));
}

TEST_F(FormKeysTest, TypedCharacterCanBeChangedOrStopped) {
  onKeyPress_ = [](QChar& key) {
    // A changed character is typed in place of the original, and a null QChar types nothing. The
    // minus key logs its key code 189 on down and the character 45 on press.
    if (key == QLatin1Char('a')) key = QLatin1Char('A');
    if (key == QLatin1Char('-')) key = QChar();
  };
  QTest::keyClicks(edit_, "a-b");
  EXPECT_EQ(edit_->text(), "Ab");
  EXPECT_EQ(log_, QStringList({"down 65/0", "press 97", "down 189/0", "press 45", "down 66/0", "press 98"}));
}

TEST_F(FormKeysTest, KeyIgnoredByTheControlIsSeenOnce) {
  // A line edit passes F5 and Enter on to its parents; the form still sees
  // each key a single time.
  QTest::keyClick(edit_, Qt::Key_F5);
  QTest::keyClick(edit_, Qt::Key_Return);
  QKeyEvent ctrlShiftS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x13)));
  QApplication::sendEvent(edit_, &ctrlShiftS);
  // F5 has no text, so no press follows it, while Return gives press 13. For Ctrl+Shift+S the
  // shift bits read 5, and the press carries the event's text, 0x13, which is 19.
  EXPECT_EQ(log_, QStringList({"down 116/0", "down 13/0", "press 13", "down 83/5", "press 19"}));
}

// Keys aimed at a control of another top-level form never reach this form's handlers, and the
// foreign edit still takes its text.
TEST_F(FormKeysTest, KeysOfAnotherWindowAreNotPreviewed) {
  TForm* other = CreateForm<TForm>(nullptr);
  auto* foreign = new QLineEdit(other);
  QTest::keyClick(foreign, Qt::Key_F2);
  QTest::keyClicks(foreign, "q");
  EXPECT_TRUE(log_.isEmpty());
  EXPECT_EQ(foreign->text(), "q");
  other->Free();
}

// Without preview the edit takes 'z' and nothing is logged. F5, which the edit ignores, still
// reaches the form as "down 116/0".
TEST_F(FormKeysTest, WithoutPreviewOnlyKeysNoControlTookReachTheForm) {
  form_->SetKeyPreview(false);
  QTest::keyClicks(edit_, "z");
  QTest::keyClick(edit_, Qt::Key_F5);
  EXPECT_EQ(edit_->text(), "z");
  EXPECT_EQ(log_, QStringList({"down 116/0"}));
  // The published property sets it by name.
  EXPECT_TRUE(form_->setProperty("KeyPreview", true));
  EXPECT_TRUE(form_->KeyPreview());
}

// The exception thrown by the handler is shown as a message box, answered by the one scripted
// mrOk. The key is stopped, so the edit stays empty.
TEST_F(FormKeysTest, FailingKeyHandlerIsShownAndStopsTheKey) {
  TScriptedDialogHost dialogs;
  dialogs.Expect(kMessageKind, mrOk);
  onKeyDown_ = [](TKeyCode& key) {
    if (key == 'K') throw EConvertError("bad key");
  };
  QTest::keyClicks(edit_, "k");
  EXPECT_EQ(edit_->text(), "");
  EXPECT_EQ(dialogs.Last().Message.Text, "bad key");
}

// Deleting the focused control inside key-down must end the key quietly: one down entry, and no
// press for the deleted target.
TEST_F(FormKeysTest, HandlerMayDestroyTheFocusedControl) {
  QPointer<QLineEdit> edit = edit_;
  onKeyDown_ = [&](TKeyCode& key) {
    if (key == VK_ESCAPE) delete edit.data();
  };
  QTest::keyClick(edit_, Qt::Key_Escape);
  EXPECT_TRUE(edit.isNull());
  EXPECT_EQ(log_, QStringList({"down 27/0"}));
}

// Freeing the form from its own key handler must leave nothing that touches it afterwards; the
// QPointer shows it gone.
TEST_F(FormKeysTest, HandlerMayFreeTheForm) {
  onKeyDown_ = [this](TKeyCode& key) {
    if (key == VK_F4) form_->Free();
  };
  QTest::keyClick(edit_, Qt::Key_F4);
  EXPECT_TRUE(form_.isNull());
}

}  // namespace
