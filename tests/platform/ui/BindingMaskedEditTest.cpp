// A bound line edit takes the field's edit mask: what the user types is
// shaped by it, and the field receives the whole masked text, which a
// dataset that validates with masks checks and keeps in the mask's form.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/db/ClientDataSetFixture.h"
#include "platform/os/Exceptions.h"
#include "platform/ui/DataBinding.h"

namespace vantor::test {
namespace {

class BindingMaskedEditTest : public TItemsTest {
protected:
  void SetUp() override {
    OpenItems(2);
    F("NAME")->SetEditMask(QStringLiteral("9999/99/99;1; "));
    source.SetDataSet(cds.get());
    binder = std::make_unique<TDataBinder>(&source);
    binder->SetErrorHandler([this](const Exception& e) { errors << e.Message(); });
    binder->Bind(&edit, QStringLiteral("NAME"));
  }
  void TypeAndLeave(const QString& text) {
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    QTest::keyClick(&edit, Qt::Key_Return);
  }

  TDataSource source;
  std::unique_ptr<TDataBinder> binder;
  TDBLineEdit edit;
  QStringList errors;
};

TEST_F(BindingMaskedEditTest, TheInputMaskFollowsTheBoundField) {
  EXPECT_EQ(edit.inputMask(), QStringLiteral("0000/00/00"));  // Qt leaves out the blank when it is a space
  binder->Bind(&edit, QStringLiteral("CODE"));
  EXPECT_EQ(edit.inputMask(), QString());
  EXPECT_EQ(edit.maxLength(), 10);  // the text limit is back once the mask is gone
  EXPECT_EQ(edit.text(), QStringLiteral("C0001"));
  F("CODE")->SetEditMask(QStringLiteral(">LL-000;0;_"));
  binder->Refresh();
  EXPECT_EQ(edit.inputMask(), QStringLiteral(">AA-999;_"));
  cds->Close();
  EXPECT_EQ(edit.inputMask(), QString());
}

TEST_F(BindingMaskedEditTest, TheFieldReceivesEveryPositionOfTheMask) {
  struct TCase {
    const char* Typed;
    const char* Stored;
  };
  const TCase cases[] = {
      {"20240105", "2024/01/05"},
      {"2024", "2024/  /  "},  // empty positions reach the field as blanks
      {"", "    /  /  "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    TypeAndLeave(QString::fromLatin1(c.Typed));
    if (*c.Typed == 0) {  // nothing typed: clear the positions by hand
      edit.selectAll();
      QTest::keyClick(&edit, Qt::Key_Delete);
      QTest::keyClick(&edit, Qt::Key_Return);
    }
    EXPECT_EQ(F("NAME")->AsString(), QString::fromLatin1(c.Stored));
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BindingMaskedEditTest, ABlankCharacterOtherThanSpaceReachesTheFieldAsASpace) {
  F("NAME")->SetEditMask(QStringLiteral("99-99;1;*"));
  binder->Refresh();
  EXPECT_EQ(edit.inputMask(), QStringLiteral("00-00;*"));
  TypeAndLeave(QStringLiteral("12"));
  EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("12-  "));
}

TEST_F(BindingMaskedEditTest, AValidatingDatasetRefusesAnIncompleteEntryAndKeepsTheStoredForm) {
  F("CODE")->SetEditMask(QStringLiteral("0000/00/00;0; "));
  cds->SetValidateWithMask(true);
  binder->Bind(&edit, QStringLiteral("CODE"));
  // An entry the mask does not accept is not finished by Enter; the post
  // that would take it refuses it.
  TypeAndLeave(QStringLiteral("2024"));
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("C0001"));
  try {
    cds->Post();
    FAIL() << "an incomplete entry was posted";
  } catch (const EDBEditError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("is required"))) << e.Message().toStdString();
  }
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("C0001"));
  TypeAndLeave(QStringLiteral("20240105"));
  EXPECT_EQ(F("CODE")->AsString(), QStringLiteral("20240105"));  // literals not kept
  EXPECT_EQ(edit.displayText(), QStringLiteral("2024/01/05"));   // but shown in place
  cds->Post();
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vantor::test
