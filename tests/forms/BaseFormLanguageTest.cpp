// The entry-form base in the English interface: the shipped language file
// reaches the status bar's panels, the menu items, the tool buttons' hints
// and the quick-locate texts, and the state words follow the interface's
// code page.
#include <gtest/gtest.h>

#include "BaseFormSupport.h"
#include "WorkCenterFixture.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "query/QxSearchIntl.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"

#include <QFile>
#include <memory>

using namespace vantor;
using vantor::test::TfrmBaseProbe;
using vantor::test::WorkCenterTest;

namespace {

// Each test writes the interface settings with UseInterface, then opens one form as FRM01 on the
// returns table. TearDown frees the form before the work centre goes.
class BaseFormLanguage : public WorkCenterTest {
protected:
  void SetUp() override {
    WorkCenterTest::SetUp();
    // Gives user FRM01 the same ADMMP rights row on RTNI01 that the base form tests use for FRM01.
    Scalar(QStringLiteral("INSERT INTO ZKMMA (MA001, MA002, MA004, MA005) VALUES ('FRM01', '表单测试', 'G01', 'Y')"));
    Scalar(QStringLiteral("INSERT INTO ADMMP (MP001, MP002, MP003, MP004, MP005, MP006, MP007, MP008, MP009) VALUES "
                          "('FRM01', 'RTNI01', 'Y', 'Y', 'n', 'NYYNNNYRYNNN', 'YNNNNNN', 'NNNNNNY', '')"));
  }
  void TearDown() override {
    form_.reset();
    WorkCenterTest::TearDown();
  }
  // Must run before OpenForm, because the settings file and language file have to be in the suite
  // when the form is created and initialised. The ENG file is copied whatever language is chosen.
  void UseInterface(const char* language, const char* uiCodePage) {
    suite_.WriteFile(QStringLiteral("VantorC.ini"),
                     QStringLiteral("[Client Components]\nLangType=%1\n[CodePage]\nUICodePage=%2\nDBCodePage=936\n"
                                    "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n")
                         .arg(QLatin1String(language), QLatin1String(uiCodePage))
                         .toUtf8());
    QFile shipped(QStringLiteral(VANTOR_SOURCE_DIR "/suite/MultiLanguage/ENG/TfrmBase.Lng"));
    // ASSERT_TRUE in a void helper only leaves the helper. If the shipped file cannot be read, the
    // test goes on and the text checks fail after it.
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TfrmBase.Lng"), shipped.readAll());
  }
  TfrmBaseProbe* OpenForm() {
    // The form is owned by form_ and has no owner of its own. The module path is set before
    // InitForm, which logs in with the full five-element array.
    form_.reset(CreateForm<TfrmBaseProbe>(nullptr));
    form_->SetModuleFileName(suite_.FilePath(QStringLiteral("C_PKG/RTNI01C.so")));
    manager_ = Manager(QStringLiteral("FRM01"));
    form_->Brokers->WorkCenter = VarFromDispatch(manager_);
    form_->InitForm(QVariantList{QStringLiteral("FRM01"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0,
                                 QStringLiteral("x")});
    // EXPECT rather than ASSERT, since the helper returns a pointer. An inactive main dataset is
    // reported but the form is still returned.
    EXPECT_TRUE(form_->Main()->Active());
    form_->Show();
    return form_.get();
  }

  TScriptedDialogHost dialogs_;
  QSharedPointer<TWorkCenterManager> manager_;
  std::unique_ptr<TfrmBaseProbe> form_;
};

TEST_F(BaseFormLanguage, TheEnglishFileReachesPanelsMenusButtonsAndSearchTexts) {
  UseInterface("ENG", "437");
  TfrmBaseProbe* form = OpenForm();
  // Panels 0 and 2 take the file's texts. Panel 0 is checked again below, after each change of
  // edit state.
  EXPECT_EQ(form->Status->PanelText(0), QStringLiteral("Browse"));
  EXPECT_EQ(form->Status->PanelText(2), QStringLiteral("Records"));
  EXPECT_EQ(form->miAdd->Caption(), QStringLiteral("&Add"));
  EXPECT_EQ(form->MenuItem11->Caption(), QStringLiteral("&Functions"));
  // The file replaces captions only, so F5 stays the add shortcut.
  EXPECT_EQ(form->miAdd->ShortCut(), TShortCut(VK_F5)) << "the shortcut is no text of the file";
  EXPECT_EQ(form->btnAdd->Hint(), QStringLiteral("Add"));
  EXPECT_EQ(form->btnLast->Hint(), QStringLiteral("Last"));
  EXPECT_EQ(form->QxUserIntl1->UserMessages()->SearchedTextNotFound, QStringLiteral("\"%s\" was not found"));
  EXPECT_EQ(form->QxUserIntl1->UserDialogInfo()->RbFromBeginning, QStringLiteral("From b&eginning"));
  // Entering modify and then add state shows that the state words shown later also come from the
  // English file, not just the ones at open.
  ASSERT_TRUE(form->DoModify());
  EXPECT_EQ(form->Status->PanelText(0), QStringLiteral("Edit"));
  form->DoCancel(false);
  ASSERT_TRUE(form->DoAdd(true));
  EXPECT_EQ(form->Status->PanelText(0), QStringLiteral("Insert"));
}

// The English file is still present in the suite here. With LangType CHS and code page 936 the
// form keeps its built-in Chinese texts.
TEST_F(BaseFormLanguage, TheChineseInterfaceKeepsTheFormsOwnTexts) {
  UseInterface("CHS", "936");
  TfrmBaseProbe* form = OpenForm();
  EXPECT_EQ(form->Status->PanelText(0), QStringLiteral("浏览"));
  EXPECT_EQ(form->miAdd->Caption(), QStringLiteral("新增(&A)"));
  EXPECT_EQ(form->btnAdd->Hint(), QStringLiteral("新增"));
  // The search messages stay Chinese as well, shown here by the blank-value message.
  EXPECT_EQ(form->QxUserIntl1->UserMessages()->SearchedTextBlank, QStringLiteral("查找的值不可为空。"));
}

}  // namespace
