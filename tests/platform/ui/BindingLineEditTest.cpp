// The data-aware binding with its plain line edit: filling, typing and
// leaving, refused entries, null versus empty, read-only fields, and the
// length a text field keeps.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/db/ClientDataSetFixture.h"
#include "platform/ui/DataBinding.h"
#include "platform/os/Exceptions.h"

namespace vantor::test {
namespace {

class BindingLineEditTest : public TItemsTest {
protected:
  void SetUp() override {
    // This is TItemsTest's data set with 3 records. The tests rely on the first record having CODE
    // "C0001", QTY 1.5 and NAME "Name 1", with CODE a text field of size 10 and NAME of size 20.
    OpenItems(3);
    source.SetDataSet(cds.get());
    binder = std::make_unique<TDataBinder>(&source);
    // Errors raised when an entry is applied are collected here instead of thrown, so tests can
    // check their messages and count.
    binder->SetErrorHandler([this](const Exception& e) { errors << e.Message(); });
    binder->Bind(&code, QStringLiteral("CODE"));
    binder->Bind(&qty, QStringLiteral("QTY"));
  }
  void Type(TDBLineEdit& edit, const QString& text) {
    // Selecting all first makes the typed text replace what is shown.
    edit.selectAll();
    QTest::keyClicks(&edit, text);
  }
  // Return applies the edit's text to the field, as leaving the edit does.
  void Leave(TDBLineEdit& edit) { QTest::keyClick(&edit, Qt::Key_Return); }

  TDataSource source;
  std::unique_ptr<TDataBinder> binder;
  TDBLineEdit code;
  TDBLineEdit qty;
  QStringList errors;
};

TEST_F(BindingLineEditTest, ShowsTheCurrentRecordAndFollowsScrolling) {
  EXPECT_EQ(code.text(), QStringLiteral("C0001"));
  EXPECT_EQ(qty.text(), QStringLiteral("1.5"));
  cds->Next();
  EXPECT_EQ(code.text(), QStringLiteral("C0002"));
  // With the data set closed, the edit is empty and read-only.
  cds->Close();
  EXPECT_EQ(code.text(), QString());
  EXPECT_TRUE(code.isReadOnly());
}

TEST_F(BindingLineEditTest, TypingAndLeavingAssignsTheText) {
  // The display format takes effect once the entry is applied, so 1234.5 is then shown as
  // 1,234.50.
  F("QTY")->setProperty("DisplayFormat", QStringLiteral("#,##0.00"));
  Type(qty, QStringLiteral("1234.5"));
  EXPECT_EQ(cds->State(), dsEdit);  // typing starts editing
  Leave(qty);
  EXPECT_DOUBLE_EQ(F("QTY")->AsFloat(), 1234.5);
  EXPECT_EQ(qty.text(), QStringLiteral("1,234.50"));
  cds->Post();
  // Posting the edited record counts as one change.
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BindingLineEditTest, ARefusedEntryPutsTheFieldsTextBack) {
  F("CODE")->OnValidate.Set(QStringLiteral("CodeValidate"), [](TField* f) {
    if (f->AsString().startsWith(QLatin1Char('X'))) throw EDatabaseError(QStringLiteral("code X is not allowed"));
  });
  Type(code, QStringLiteral("X1"));
  Leave(code);
  EXPECT_EQ(code.text(), QStringLiteral("C0001"));
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("C0001"));
  // The refused assignment leaves the field as it was, and the edit shows the field's text again.
  EXPECT_EQ(errors, QStringList{"code X is not allowed"});
  Type(qty, QStringLiteral("abc"));
  Leave(qty);
  EXPECT_EQ(qty.text(), QStringLiteral("1.5"));
  EXPECT_EQ(errors.size(), 2);
  // Text that does not convert to a number is refused like a failed validation, with the
  // conversion error as the message.
  EXPECT_TRUE(errors.last().contains(QStringLiteral("'abc' is not a valid floating point value")));
}

TEST_F(BindingLineEditTest, NullAndEmptyStayApart) {
  // A new record's CODE is null, and the edit tells null apart from empty text.
  cds->Append();
  EXPECT_TRUE(code.ShowsNull());
  EXPECT_TRUE(VarIsNull(code.EnteredValue()));
  cds->Cancel();
  EXPECT_FALSE(code.ShowsNull());
  Type(code, QStringLiteral("A"));
  QTest::keyClick(&code, Qt::Key_Backspace);
  // Typing and then deleting leaves an empty string, not null, and applying it stores an empty
  // string.
  EXPECT_EQ(code.EnteredValue(), QVariant(QString()));
  Leave(code);
  EXPECT_FALSE(F("CODE")->IsNull());
  EXPECT_EQ(F("CODE")->AsString(), QString());
}

TEST_F(BindingLineEditTest, ReadOnlyFieldsMakeReadOnlyEdits) {
  EXPECT_FALSE(code.isReadOnly());
  F("CODE")->SetReadOnly(true);
  // The edit picks up the field's read-only flag only on Refresh.
  binder->Refresh();
  EXPECT_TRUE(code.isReadOnly());
}

TEST_F(BindingLineEditTest, PostTakesWhatWasTypedButNotYetLeft) {
  Type(code, QStringLiteral("NEWCODE"));
  // Post applies the edit's pending text even though Return was never pressed.
  cds->Post();
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("NEWCODE"));
  EXPECT_EQ(cds->State(), dsBrowse);
}

// QLineEdit's own "no limit".
constexpr int kUnlimited = 32767;

TEST_F(BindingLineEditTest, TheMaximumLengthFollowsTheBoundField) {
  EXPECT_EQ(code.maxLength(), 10);  // CODE is text 10
  EXPECT_EQ(qty.maxLength(), kUnlimited);
  // Rebinding to another field takes that field's size and its current text.
  binder->Bind(&code, QStringLiteral("NAME"));
  EXPECT_EQ(code.maxLength(), 20);
  EXPECT_EQ(code.text(), QStringLiteral("Name 1"));
  binder->Bind(&code, QStringLiteral("QTY"));
  EXPECT_EQ(code.maxLength(), kUnlimited);
  binder->Bind(&code, QStringLiteral("CODE"));
  // After a size change, Refresh updates the cap to the new size.
  F("CODE")->SetSize(4);
  binder->Refresh();
  EXPECT_EQ(code.maxLength(), 4);
  cds->Close();
  EXPECT_EQ(code.maxLength(), kUnlimited);
  binder->Unbind(&qty);
  TDBLineEdit fresh;
  // A name with no matching field leaves the cap unlimited.
  binder->Bind(&fresh, QStringLiteral("NOSUCHFIELD"));
  EXPECT_EQ(fresh.maxLength(), kUnlimited);
}

// A field that shows its stored text longer (a date "20261213" as
// "2026/12/13") is shown whole: the cap grows to what is shown.
TEST_F(BindingLineEditTest, ATextShownLongerThanItIsStoredIsNotCut) {
  F("CODE")->SetSize(8);
  cds->Edit();
  F("CODE")->SetAsString(QStringLiteral("20261213"));
  cds->Post();
  F("CODE")->OnGetText.Set(QStringLiteral("DateGetText"), [](TField* f, QString& text, bool) {
    const QString s = f->AsString();
    text = s.left(4) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.mid(6);
  });
  binder->Refresh();
  EXPECT_EQ(code.text(), QStringLiteral("2026/12/13"));
  // 10 is the length of the shown text, longer than the stored size of 8.
  EXPECT_EQ(code.maxLength(), 10);
  F("CODE")->OnGetText.Clear();
  binder->Refresh();
  EXPECT_EQ(code.maxLength(), 8) << "without the handler the stored size caps again";
}

// A text longer than a field's Size would be cut when assigned: the edit
// refuses the keys beyond it, so what the user sees is what is stored.
TEST_F(BindingLineEditTest, TypingStopsAtTheFieldsSize) {
  const struct {
    const char* Field;
    QString Typed;
    QString Kept;
  } cases[] = {
      {"CODE", QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("ABCDEFGHIJ")},
      {"CODE", QString::fromUtf8("一二三四五六七八九十百千"), QString::fromUtf8("一二三四五六七八九十")},
      {"NAME", QStringLiteral("A name that is far too long"), QStringLiteral("A name that is far t")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    // Each case binds the same edit to its field, so the edit's cap becomes that field's size.
    binder->Bind(&code, QString::fromLatin1(c.Field));
    code.selectAll();
    // keyClicks knows ASCII keys only: other characters come as key events
    // that carry their text, as an input method delivers them.
    for (const QChar ch : c.Typed)
      if (ch.unicode() < 0x80)
        QTest::keyClick(&code, ch.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, &code, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    // For example, CODE of size 10 keeps ABCDEFGHIJ out of 16 letters, and the twelve CJK
    // characters are cut to ten, so the cap counts characters.
    EXPECT_EQ(code.text(), c.Kept);
    Leave(code);
    EXPECT_EQ(F(c.Field)->AsString(), c.Kept);
    // Posting ends the edit, so the next case starts from a browsed record.
    cds->Post();
  }
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
}  // namespace vantor::test
