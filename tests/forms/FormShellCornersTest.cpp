// The program form shell's smaller services against the real in-process
// application server and work centre on the demo database: the phrase
// window, data sources taken over from the data module, the tool buttons'
// layout, the English interface's font, the data module's translation, the
// traditional-Chinese interface converted once, and the text a lookup
// starts from when the user typed into a lookup combo.
#include <gtest/gtest.h>

#include "FormShellSupport.h"
#include "WorkCenterFixture.h"
#include "cvpkg/QxBtnDBCombo.h"
#include "language/LangComponents.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/wwDBComboBox.h"
#include "platform/variant/Variants.h"
#include "util/QtPrinters.h"
#include "util/ScriptedDialogHost.h"
#include "workcenter/PickWinLookup.h"
#include "workcenter/PickWinPhrase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

using namespace vantor;
using vantor::test::TfrmShellProbe;
using vantor::test::WorkCenterTest;

namespace vantor::test {

// A program's data module with texts of its own level: two actions, one of
// which the shell's package translates too.
class TdmShellCorners : public TdmRadical {
  Q_OBJECT

public:
  // The actions are parented to the module, so they live as long as it does. Their object names
  // are the element names that the module's .Lng files match; the translation test below relies on
  // actRefresh and actPrint.
  TdmShellCorners(QObject* owner, IDataModuleOwner* form) : TdmRadical(owner, form) {
    actRefresh = new QAction(QStringLiteral("刷新"), this);
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actPrint = new QAction(QStringLiteral("打印"), this);
    actPrint->setObjectName(QStringLiteral("actPrint"));
  }
  // These fields are public so that tests can read an action's text after InitForm has translated
  // the module.
  QAction* actRefresh;
  QAction* actPrint;
};

}  // namespace vantor::test

namespace {

using vantor::test::TdmShellCorners;

// SetUp runs these rows against the demo database before each test. They register program FRM01,
// tie it to RTNI01 (the module whose file NewForm sets), and give FRM01 phrase number 1. The flag
// strings are stored exactly as written.
const char* kCornerRows[] = {
    "INSERT INTO ZKMMA (MA001, MA002, MA004, MA005) VALUES ('FRM01', '表单测试', 'G01', 'Y')",
    "INSERT INTO ADMMP (MP001, MP002, MP003, MP004, MP005, MP006, MP007, MP008, MP009) VALUES "
    "('FRM01', 'RTNI01', 'Y', 'Y', 'n', 'NYYNNNYRYNNN', 'YNNNNNN', 'NNNNNNY', '')",
    // An own phrase of the user besides the shared ones of the demo database.
    "INSERT INTO CMSPH (PH001, PH002, PH003) VALUES ('FRM01', 1, '尺寸偏大')",
};

// Builds the client ini text that UseInterface writes. It holds the interface language, the UI and
// database code pages (the database one defaults to 936), and points the client at the local
// in-process server.
QString ClientIni(const char* language, const char* uiCodePage, const char* dbCodePage = "936") {
  return QStringLiteral("[Client Components]\nLangType=%1\n[CodePage]\nUICodePage=%2\nDBCodePage=%3\n"
                        "[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n")
      .arg(QLatin1String(language), QLatin1String(uiCodePage), QLatin1String(dbCodePage));
}

// Characters as a keyboard with an input method delivers them: one key
// event each, carrying the character.
void TypeText(QWidget* widget, const QString& text) {
  // The loop iterates UTF-16 units, so a character outside the basic plane would go out as two
  // events. Key code 0 means the widget sees only the text, never a recognised key.
  for (const QChar c : text) {
    // Each event is a stack object handed to sendEvent, which delivers it synchronously. The
    // widget has therefore handled both press and release before the next character.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// The form owns the label. Its object name is what the translation files and the conversion match.
// The fixed 88x22 box at x 10 only keeps labels from overlapping; `top` separates them.
QLabel* AddLabel(QWidget* form, const char* name, const QString& text, int top) {
  auto* label = new QLabel(text, form);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(10, top, 88, 22);
  return label;
}

// Fixture for tests that need a logged-in form shell. It seeds the corner rows and keeps at most
// one form alive at a time in form_.
class FormShellCorners : public WorkCenterTest {
protected:
  // The base SetUp must run first because the inserts go through the database it prepares.
  void SetUp() override {
    WorkCenterTest::SetUp();
    for (const char* sql : kCornerRows) Scalar(QString::fromUtf8(sql));
  }
  // The form is destroyed first. It holds the work centre manager in its brokers after Login, and
  // must be gone before the base fixture shuts the work centre down.
  void TearDown() override {
    form_.reset();
    WorkCenterTest::TearDown();
  }

  // Call this before NewForm: the form reads the ini when it is created, as the UICodePage
  // assertion below shows. language_ is also what Login hands to the manager.
  void UseInterface(const char* language, const char* uiCodePage, const char* dbCodePage = "936") {
    suite_.WriteFile(QStringLiteral("VantorC.ini"), ClientIni(language, uiCodePage, dbCodePage).toUtf8());
    language_ = QLatin1String(language);
  }
  // A form made after the interface was chosen, the module set as the controller sets it.
  template <class TForm = TfrmShellProbe>
  TForm* NewForm() {
    // Resetting form_ deletes the previous form, so tests that loop over cases get a fresh form
    // each time without leaking the old one.
    auto* form = CreateForm<TForm>(nullptr);
    form_.reset(form);
    form->SetModuleFileName(suite_.FilePath(QStringLiteral("C_PKG/RTNI01C.so")));
    return form;
  }
  // Gives the form a manager for program FRM01 in the chosen language, then runs InitForm.
  // InitForm is where module translation and traditional-Chinese conversion happen, as the tests
  // below show. The argument list is passed as the tests need it.
  void Login(TfrmShellProbe* form) {
    manager_ = Manager(QStringLiteral("FRM01"), language_);
    form->Brokers->WorkCenter = VarFromDispatch(manager_);
    form->InitForm(QVariantList{QStringLiteral("FRM01"), QStringLiteral("DEMO"), QStringLiteral("DEMO"), 0,
                                QStringLiteral("extra")});
  }

  // Intercepts the modal windows the shell opens: tests register a handler per window class with
  // Expect and count openings through Records.
  TScriptedDialogHost dialogs_;
  QSharedPointer<TWorkCenterManager> manager_;
  std::unique_ptr<TfrmShellProbe> form_;
  // Defaults to simplified Chinese, so a test that never calls UseInterface logs in with CHS.
  QString language_ = QStringLiteral("CHS");
};

// --- the interface font of the English interface ---------------------------------

// A form with controls of several kinds, one of them inside a group box, and
// a component without a font.
class TfrmFonts : public TfrmShellProbe {
public:
  // The check box's parent is the group box, not the form, so the font test also covers a nested
  // control. The data source is the one component with no font.
  explicit TfrmFonts(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmShellProbe(owner, parent) {
    AddLabel(this, "lblCode", QStringLiteral("供应商编号"), 20);
    auto* kind = new TwwDBComboBox(this);
    kind->setObjectName(QStringLiteral("cboKind"));
    auto* supplier = new TQxBtnDBCombo(this);
    supplier->setObjectName(QStringLiteral("cbSupplier"));
    auto* group = new QGroupBox(QStringLiteral("选项"), this);
    group->setObjectName(QStringLiteral("gbOptions"));
    auto* closed = new QCheckBox(QStringLiteral("已结案"), group);
    closed->setObjectName(QStringLiteral("ckbClosed"));
    auto* source = new TDataSource(this);
    source->setObjectName(QStringLiteral("dsMain"));
  }
};

// Keeps only the widgets among the form's components. Non-widget components such as the data
// source drop out, and nested widgets stay in as long as Components lists them.
QList<QWidget*> NamedWidgets(const TForm* form) {
  QList<QWidget*> widgets;
  for (QObject* component : form->Components())
    if (auto* widget = qobject_cast<QWidget*>(component)) widgets.append(widget);
  return widgets;
}

// Only the English interface switches fonts. The charset check applies only where Tahoma is
// expected, because the Chinese interfaces keep whatever font the controls had.
TEST_F(FormShellCorners, TheEnglishInterfaceGivesEveryControlTahomaWithTheGbCharacterSet) {
  struct TCase {
    const char* language;
    const char* uiCodePage;
    bool tahoma;
  };
  // Each case rewrites the ini and makes a new form, so every language is seen by a form created
  // after its own ini.
  const TCase cases[] = {{"ENG", "437", true}, {"CHS", "936", false}, {"CHT", "950", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.uiCodePage);
    UseInterface(c.language, c.uiCodePage);
    TfrmFonts* form = NewForm<TfrmFonts>();
    // Proves the form picked up this case's ini at creation before any font is judged.
    ASSERT_EQ(form->UICodePage(), QLatin1String(c.uiCodePage));
    const QList<QWidget*> widgets = NamedWidgets(form);
    // The count is more than the five widgets added above, so the probe's own controls are checked
    // too.
    ASSERT_GE(widgets.size(), 7);
    for (QWidget* widget : widgets) {
      SCOPED_TRACE(widget->objectName().toStdString());
      EXPECT_EQ(widget->font().family() == QLatin1String("Tahoma"), c.tahoma);
      // 134 is the character set value that the test's name calls GB.
      if (c.tahoma) EXPECT_EQ(FontCharsetOf(widget->font()), 134);
    }
    auto* source = form->findChild<TDataSource*>(QStringLiteral("dsMain"));
    ASSERT_NE(source, nullptr);
    // An invalid property means no Font was set at all, rather than set to some default.
    EXPECT_FALSE(source->property("Font").isValid()) << "a component without a font gets none";
  }
}

// Login runs InitForm, with its translation and localisation, after the fonts were set at
// creation; every widget must still carry Tahoma and the same charset afterwards.
TEST_F(FormShellCorners, TheEnglishControlsKeepTahomaThroughInitialisation) {
  UseInterface("ENG", "437");
  TfrmFonts* form = NewForm<TfrmFonts>();
  Login(form);
  for (QWidget* widget : NamedWidgets(form)) {
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(widget->font().family(), "Tahoma");
    EXPECT_EQ(FontCharsetOf(widget->font()), 134);
  }
}

// --- translation of the data module and of the form's levels -------------------------

// The probe whose data module is the program's own, with its own texts.
class TfrmModuleTexts : public TfrmShellProbe {
public:
  // Replaces the probe's create handler. The program's own module is assigned before the base
  // FormCreate runs, so the base's creation steps work on a TdmShellCorners rather than a module
  // of their own.
  explicit TfrmModuleTexts(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmShellProbe(owner, parent) {
    OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) {
      DataModule = new TdmShellCorners(this, this);
      DataModule->MIDAS->SetServerName(QStringLiteral("Nexsrv01S.Class1"));
      TfrmRadical::FormCreate(sender);
    });
  }
  // The static_cast holds only after the create handler above has run and installed a
  // TdmShellCorners.
  TdmShellCorners* Module() const { return static_cast<TdmShellCorners*>(DataModule); }
};

// Both files translate actRefresh. The result shows the ancestor's file is applied first and the
// module's own file overwrites it. actPrint appears only in the ancestor's file, yet still reaches
// the module.
TEST_F(FormShellCorners, InitFormTranslatesTheDataModuleFromItsPackagesAncestorsFirst) {
  UseInterface("ENG", "437");
  // Translation files live under MultiLanguage/<language> and are named after the class whose
  // level they translate.
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TdmRadical.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TdmRadical>"
                   "<actRefresh Caption=\"Refresh (base)\"/><actPrint Caption=\"Print\"/></TdmRadical>\n");
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TdmShellCorners.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TdmShellCorners>"
                   "<actRefresh Caption=\"Refresh\"/></TdmShellCorners>\n");
  auto* form = NewForm<TfrmModuleTexts>();
  Login(form);
  EXPECT_EQ(form->Module()->actRefresh->text(), "Refresh") << "the program's own package has the last word";
  EXPECT_EQ(form->Module()->actPrint->text(), "Print") << "the ancestor's package reaches the module";
}

// lblCode is translated only at the framework base TQXForm, and lblName also at TfrmRadical. Which
// levels a walk visits therefore shows in which labels change.
TEST_F(FormShellCorners, ModuleTranslationStopsBelowTheFormBaseAndFormTranslationDoesNot) {
  UseInterface("ENG", "437");
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TQXForm.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TQXForm>"
                   "<lblCode Caption=\"Code (framework)\"/><lblName Caption=\"Name (framework)\"/></TQXForm>\n");
  suite_.WriteFile(QStringLiteral("MultiLanguage/ENG/TfrmRadical.Lng"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TfrmRadical>"
                   "<lblName Caption=\"Name\"/></TfrmRadical>\n");
  struct TCase {
    const char* name;
    std::function<void(TfrmShellProbe*)> translate;
    const char* code;
    const char* title;
  };
  // Form walk: lblCode gets the framework text and lblName the TfrmRadical text, which is applied
  // after the base. Module walk: lblCode keeps its Chinese text because TQXForm is not visited.
  const TCase cases[] = {
      {"the form's walk takes the framework base", [](TfrmShellProbe* f) { f->TranslateForm(f); },
       "Code (framework)", "Name"},
      {"the module's walk stops below it", [](TfrmShellProbe* f) { f->TranslateModule(f); }, "供应商编号", "Name"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No Login here. The labels exist only after creation and each walk is called directly, so
    // InitForm's own translation cannot blur the result.
    TfrmShellProbe* form = NewForm();
    QLabel* code = AddLabel(form, "lblCode", QStringLiteral("供应商编号"), 20);
    QLabel* title = AddLabel(form, "lblName", QStringLiteral("供应商简称"), 50);
    c.translate(form);
    EXPECT_EQ(code->text(), QString::fromUtf8(c.code));
    EXPECT_EQ(title->text(), QString::fromUtf8(c.title));
  }
}

// --- the traditional-Chinese interface: converted once ---------------------------------

TEST_F(FormShellCorners, ATraditionalChineseFormIsConvertedOnceAndNotAgain) {
  // Code page 950 for both UI and database. The conversion mode asserted next is a precondition of
  // the test, not something it checks.
  UseInterface("CHT", "950", "950");
  TfrmShellProbe* form = NewForm();
  ASSERT_EQ(form->UIConvertMode(), 2);
  QLabel* code = AddLabel(form, "lblCode", QStringLiteral("供应商编号"), 20);
  QLabel* title = AddLabel(form, "lblName", QStringLiteral("供应商简称"), 50);
  // Converted stays false until InitForm runs. Login then converts both simplified labels to
  // traditional characters and sets the flag.
  EXPECT_FALSE(form->Converted);
  Login(form);
  EXPECT_TRUE(form->Converted);
  EXPECT_EQ(code->text(), "供應商編號");
  EXPECT_EQ(title->text(), "供應商簡稱");
  // A text the program puts on the form later is its own business: neither a
  // second localisation nor a second conversion touches it.
  title->setText(QStringLiteral("退货单号"));
  // With Converted set, neither a repeated localisation nor ConvertOnce touches the text, so the
  // later simplified title and the converted code label both stay as they are.
  form->LocalizeForm();
  form->ConvertOnce();
  EXPECT_EQ(title->text(), "退货单号");
  EXPECT_EQ(code->text(), "供應商編號");
}

// --- fixtures with the returns of the demo database -------------------------------------

// The returns through the form's own connection, opened empty, the first of
// them being appended; the form shown with its edits.
class FormShellFields : public FormShellCorners {
protected:
  // The form_ reset drops any form before the one the fields tests use is created and logged in.
  // The dataset is owned by the form and reaches the provider through the module's MIDAS
  // connection.
  void SetUp() override {
    FormShellCorners::SetUp();
    form_.reset();
    TfrmShellProbe* form = NewForm();
    Login(form);
    returns_ = new TwwClientDataSet(form);
    returns_->SetProviderName(QStringLiteral("pvdMain"));
    returns_->SetRemoteServer(form->DataModule->MIDAS);
    // The condition 1=0 matches no row, so the dataset opens with structure only.
    returns_->DataRequest(QVariantList{QStringLiteral("1=0"), QString()});
    returns_->Open();
    // Clearing Required lets the tests fill single fields of the appended row without the others
    // being demanded.
    for (TField* field : returns_->Fields()) field->SetRequired(false);
    // The row stays in insert state and is never posted; the combo test checks both facts.
    returns_->Append();
    form->Show();
    // Showing and activating the form lets setFocus take effect, so QApplication::focusWidget
    // returns the control a test focused.
    QApplication::setActiveWindow(form);
  }
  TfrmShellProbe* Form() const { return form_.get(); }

  TwwClientDataSet* returns_ = nullptr;
};

// --- the phrase window -------------------------------------------------------------------

TEST_F(FormShellFields, PickPhraseWritesThePhraseChosenInTheWorkCentresWindow) {
  // Each case stores text in UDF01, then checks what the phrase window's filter started from and
  // what ends up in the field.
  struct TCase {
    const char* name;
    QString stored;
    QString offered;  // what the window starts from
    std::function<void(TPhrasePicker*)> keys;
    QString written;
  };
  // These helpers build the key scripts that run inside the window once it is open, either typing
  // text into its filter or clicking one key there.
  const auto type = [](const char* text) {
    return [text](TPhrasePicker* w) { TypeText(w->FilterEdit(), QString::fromUtf8(text)); };
  };
  const auto press = [](Qt::Key key) { return [key](TPhrasePicker* w) { QTest::keyClick(w->FilterEdit(), key); }; };
  const TCase cases[] = {
      // The user's own phrases come before the shared ones.
      {"the field's text starts the window", QStringLiteral("尺寸"), QStringLiteral("尺寸"), [](TPhrasePicker*) {},
       QStringLiteral("尺寸偏大")},
      {"a phrase found by typing", QString(), QString(), type("包装"), QStringLiteral("包装破损")},
      {"a shared phrase further down", QStringLiteral("尺寸"), QStringLiteral("尺寸"), press(Qt::Key_Down),
       QStringLiteral("尺寸不符")},
      {"cancelled: the field keeps its text", QStringLiteral("尺寸"), QStringLiteral("尺寸"), press(Qt::Key_Escape),
       QStringLiteral("尺寸")},
      // The window starts empty when no phrase holds the field's text.
      {"nothing matches: the field keeps its text", QStringLiteral("旧话"), QString(), type("没有这句"),
       QStringLiteral("旧话")},
  };
  // All cases share UDF01, so each case first overwrites what the previous one wrote.
  TField* field = returns_->FieldByName(QStringLiteral("UDF01"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    field->SetAsString(c.stored);
    QString offered;
    // The handler records the filter's starting text, then runs the case's keys. If the keys did
    // not end the window (no Escape), Return accepts the current phrase. Example: Escape ends it
    // as rejected, so ended is set, no Return follows, mrCancel is returned and the field keeps
    // its text.
    dialogs_.Expect(QStringLiteral("TPhrasePicker"), [&](TDialogRecord& r) {
      auto* picker = qobject_cast<TPhrasePicker*>(r.Form.data());
      if (!picker) return TModalResult(mrCancel);
      offered = picker->FilterEdit()->text();
      std::optional<int> ended;
      QObject::connect(picker, &QDialog::finished, picker, [&ended](int result) { ended = result; });
      c.keys(picker);
      if (!ended) QTest::keyClick(picker->FilterEdit(), Qt::Key_Return);
      return ended == QDialog::Accepted ? TModalResult(mrOk) : TModalResult(mrCancel);
    });
    // One call must open exactly one work-centre phrase window, whichever way it ends.
    Form()->PickPhrase(field);
    EXPECT_EQ(dialogs_.Records().size(), 1) << "the work centre's window was asked for";
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(field->AsString(), c.written);
    // Clearing records and expectations keeps the count of one valid for the next case.
    dialogs_.Clear();
  }
}

// --- the text a lookup starts from -----------------------------------------------------

TEST_F(FormShellFields, TheLookupStartsFromWhatTheUserTypedIntoTheFocusedEdit) {
  // A lookup combo, a drop-down combo and a button that can take focus. The button lets one case
  // move focus off every edit.
  auto* supplier = new TQxBtnDBCombo(Form());
  supplier->setObjectName(QStringLiteral("cbSupplier"));
  supplier->setGeometry(100, 80, 160, 22);
  supplier->show();
  auto* kind = new TwwDBComboBox(Form());
  kind->setObjectName(QStringLiteral("cboKind"));
  // The drop-down style gives the combo an editable text, which is what a user can type into.
  kind->SetStyle(TwwDBComboBox::csDropDown);
  kind->setGeometry(100, 110, 160, 22);
  kind->show();
  auto* button = new QToolButton(Form());
  button->setObjectName(QStringLiteral("btnQuery"));
  button->setFocusPolicy(Qt::StrongFocus);
  button->setGeometry(280, 80, 40, 22);
  button->show();
  struct TCase {
    const char* name;
    const char* fieldName;
    QString stored;
    std::function<void()> focusAndType;
    QString start;
  };
  // Typing goes to whatever widget actually took focus. For a combo this may be an inner edit
  // rather than the combo itself.
  const auto typeInto = [](QWidget* w, const char* text) {
    return [w, text] {
      w->setFocus();
      TypeText(QApplication::focusWidget(), QString::fromUtf8(text));
    };
  };
  // The last case uses the numeric field TJ105C: typed 1,234.5 starts the lookup as 1234.5, with
  // the group separator dropped.
  const TCase cases[] = {
      {"typed into the lookup combo", "UDF01", QStringLiteral("ZZ99"), typeInto(supplier, "WC"),
       QStringLiteral("WC")},
      {"typed into a drop-down combo", "UDF01", QStringLiteral("ZZ99"), typeInto(kind, "WC0"),
       QStringLiteral("WC0")},
      {"typed into a plain edit", "UDF01", QStringLiteral("ZZ99"), typeInto(Form()->edCode, "W"), QStringLiteral("W")},
      {"no edit focused: the field's text", "UDF01", QStringLiteral("WC01"), [button] { button->setFocus(); },
       QStringLiteral("WC01")},
      {"a number typed with group separators", "TJ105C", QString(), typeInto(Form()->edName, "1,234.5"),
       QStringLiteral("1234.5")},
  };
  // Every edit is emptied first so that a previous case's text cannot become this case's start.
  // The field is set only where the case stores something.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    supplier->SetText(QString());
    kind->setEditText(QString());
    Form()->edCode->clear();
    Form()->edName->clear();
    TField* field = returns_->FieldByName(QLatin1String(c.fieldName));
    if (!c.stored.isEmpty()) field->SetAsString(c.stored);
    c.focusAndType();
    QString start;
    // The handler only reads the filter the window opened with, then cancels.
    dialogs_.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) {
      if (auto* window = qobject_cast<TLookupWindow*>(r.Form.data())) start = window->FilterEdit()->text();
      return TModalResult(mrCancel);
    });
    // Every case uses the same arguments. The cases differ only in the field and in what holds
    // focus.
    Form()->FillFromLookup(field, QString(), false, true, QVariantList{QStringLiteral("WC01")},
                           QStringLiteral("01"), QStringLiteral("PURMA"));
    EXPECT_EQ(start, c.start);
    // Checked only where text was stored, since cancelling must leave it as set.
    if (!c.stored.isEmpty()) EXPECT_EQ(field->AsString(), c.stored) << "a cancelled lookup writes nothing";
    dialogs_.Clear();
  }
}

// Only the focused combo and a control the dataset names for UDF02 should show the chosen row. The
// second name combo and the drop-down carry a marker text so that any change to them shows.
TEST_F(FormShellFields, AChosenRowReachesTheFocusedComboAndTheComboDialogNamedForItsField) {
  auto* supplier = new TQxBtnDBCombo(Form());
  supplier->setObjectName(QStringLiteral("cbSupplier"));
  supplier->setGeometry(100, 80, 160, 22);
  supplier->show();
  auto* nameCombo = new TQxBtnDBCombo(Form());
  nameCombo->setObjectName(QStringLiteral("cbSupplierName"));
  auto* nameList = new TwwDBComboBox(Form());
  nameList->setObjectName(QStringLiteral("cboSupplierName"));
  nameList->SetStyle(TwwDBComboBox::csDropDown);
  struct TCase {
    const char* name;
    const char* customEdit;  // the control the dataset names for UDF02
    QString comboText;       // expected in the combo dialog afterwards
    QString listText;        // expected in the drop-down afterwards
  };
  // In the cases, a null comboText means the combo dialog should show the chosen name. Any other
  // value is expected verbatim.
  const QString unchanged = QStringLiteral("(before)");
  for (const TCase& c : {TCase{"a combo dialog takes the value", "cbSupplierName", QString(), unchanged},
                         TCase{"a drop-down is no combo dialog", "cboSupplierName", unchanged, unchanged},
                         TCase{"no control named", "", unchanged, unchanged}}) {
    SCOPED_TRACE(c.name);
    // The control name is registered with the type CustomEdit. An empty name registers neither a
    // type nor a name.
    returns_->SetControlTypeOf(QStringLiteral("UDF02"), *c.customEdit ? QStringLiteral("CustomEdit") : QString(),
                               QLatin1String(c.customEdit));
    // Markers and the supplier text are reset, then WC is typed into the focused supplier so the
    // lookup starts from it.
    nameCombo->SetText(unchanged);
    nameList->setEditText(unchanged);
    supplier->SetText(QString());
    supplier->setFocus();
    TypeText(QApplication::focusWidget(), QStringLiteral("WC"));
    QVariantList chosen;
    // Return accepts the window's current row. The first chosen row is copied before the result is
    // mapped to mrOk or mrCancel.
    dialogs_.Expect(QStringLiteral("TLookupWindow"), [&](TDialogRecord& r) {
      auto* window = qobject_cast<TLookupWindow*>(r.Form.data());
      if (!window) return TModalResult(mrCancel);
      QTest::keyClick(window->FilterEdit(), Qt::Key_Return);
      if (!window->Chosen().isEmpty()) chosen = window->Chosen().first();
      return window->result() == QDialog::Accepted ? TModalResult(mrOk) : TModalResult(mrCancel);
    });
    // With the field list UDF01,UDF02, the chosen row's first value goes to UDF01 and its second
    // to UDF02.
    Form()->FillFromLookup(returns_->FieldByName(QStringLiteral("UDF01")), QStringLiteral("UDF01,UDF02"), false,
                           true, QVariantList{QStringLiteral("WC01")}, QStringLiteral("01"), QStringLiteral("PURMA"));
    // Fewer than two values means the window answered no row, so the checks below would be
    // meaningless.
    ASSERT_GE(chosen.size(), 2) << "the window answered a row";
    const QString code = VarToStr(chosen[0]);
    const QString name = VarToStr(chosen[1]);
    // The code must contain the typed WC, showing the window's filter picked the row.
    EXPECT_TRUE(code.contains(QStringLiteral("WC"))) << code.toStdString();
    EXPECT_EQ(returns_->FieldByName(QStringLiteral("UDF01"))->AsString(), code);
    EXPECT_EQ(returns_->FieldByName(QStringLiteral("UDF02"))->AsString(), name);
    // The focused combo shows the first value with all of its text selected.
    EXPECT_EQ(supplier->Text(), code) << "the focused combo shows the first value";
    EXPECT_EQ(supplier->Edit()->selectedText(), code);
    EXPECT_EQ(nameCombo->Text(), c.comboText.isNull() ? name : c.comboText);
    EXPECT_EQ(nameList->currentText(), c.listText);
    // The row is still being inserted and nothing was posted: the dataset opened empty, so its
    // count stays 0.
    EXPECT_EQ(returns_->State(), dsInsert);
    EXPECT_EQ(returns_->RecordCount(), 0) << "one row is not posted";
    dialogs_.Clear();
  }
}

// --- data sources taken over from the data module ---------------------------------------

// A form whose controls were laid out against data sources of another
// module instance (as the designer leaves them), one inside a group box.
class TfrmSources : public TfrmShellProbe {
public:
  // The design sources belong to a plain QObject member standing for another module instance.
  // Controls point at them by object name: two, one inside a group box, on dsMain, one on
  // dsDetail, and one on none.
  explicit TfrmSources(QObject* owner = nullptr, QWidget* parent = nullptr) : TfrmShellProbe(owner, parent) {
    designMain = new TDataSource(&designModule);
    designMain->setObjectName(QStringLiteral("dsMain"));
    designDetail = new TDataSource(&designModule);
    designDetail->setObjectName(QStringLiteral("dsDetail"));
    kind = new TwwDBComboBox(this);
    kind->setObjectName(QStringLiteral("cboKind"));
    kind->SetDataSource(designMain);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("gbSupplier"));
    supplier = new TQxBtnDBCombo(group);
    supplier->setObjectName(QStringLiteral("cbSupplier"));
    supplier->SetDataSource(designMain);
    unit = new TwwDBComboBox(this);
    unit->setObjectName(QStringLiteral("cboUnit"));
    unit->SetDataSource(designDetail);
    loose = new TwwDBComboBox(this);
    loose->setObjectName(QStringLiteral("cboLoose"));
  }
  QObject designModule;
  TDataSource* designMain;
  TDataSource* designDetail;
  TwwDBComboBox* kind;
  TQxBtnDBCombo* supplier;
  TwwDBComboBox* unit;
  TwwDBComboBox* loose;
};

// Rebinding matches by the source's object name, not by identity. Only controls on a source with
// the same name move, including the one inside the group box.
TEST(FormShellSources, RebindDataSourcePointsTheControlsOfTheSameNamedSourceAtTheGivenOne) {
  TScriptedDialogHost dialogs;
  struct TCase {
    const char* name;
    const char* sourceName;
    bool kindMoves, supplierMoves, unitMoves;
  };
  const TCase cases[] = {
      {"the main source", "dsMain", true, true, false},
      {"the detail source", "dsDetail", false, false, true},
      {"a source no control names", "dsOther", false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form per case, so one case's rebinding does not carry over to the next.
    std::unique_ptr<TfrmSources> form(CreateForm<TfrmSources>(nullptr));
    QObject module;
    auto* source = new TDataSource(&module);
    source->setObjectName(QLatin1String(c.sourceName));
    form->RebindDataSource(source);
    EXPECT_EQ(form->kind->DataSource(), c.kindMoves ? source : form->designMain);
    EXPECT_EQ(form->supplier->DataSource(), c.supplierMoves ? source : form->designMain);
    EXPECT_EQ(form->unit->DataSource(), c.unitMoves ? source : form->designDetail);
    EXPECT_EQ(form->loose->DataSource(), nullptr) << "a control without a source stays without";
  }
}

TEST_F(FormShellFields, AReboundControlShowsTheRecordOfItsNewSource) {
  // The designed source shares the live source's name but has no dataset, so the combo shows
  // nothing before the rebind.
  auto* designed = new TDataSource(Form());
  designed->setObjectName(QStringLiteral("dsReturns"));
  auto* remark = new TQxBtnDBCombo(Form());
  remark->setObjectName(QStringLiteral("cbRemark"));
  remark->SetDataSource(designed);
  remark->SetDataField(QStringLiteral("UDF01"));
  returns_->FieldByName(QStringLiteral("UDF01"))->SetAsString(QStringLiteral("A1"));
  EXPECT_TRUE(remark->Text().isEmpty()) << "the designed source has no dataset";
  // The live source sits in the data module and feeds on the appended row. The combo shows A1 once
  // it points there.
  auto* live = new TDataSource(Form()->DataModule);
  live->setObjectName(QStringLiteral("dsReturns"));
  live->SetDataSet(returns_);
  Form()->RebindDataSource(live);
  EXPECT_EQ(remark->DataSource(), live);
  EXPECT_EQ(remark->Text(), "A1");
}

// --- tool buttons ------------------------------------------------------------------------

struct TButtonSpec {
  // The left value is the designed position, which arrange replaces for visible buttons. Width and
  // hidden stay as given.
  const char* name;
  int left, width;
  bool hidden;
};

// Visible buttons are packed from 0 in the order listed, each starting at the previous left plus
// its width. Hidden ones keep their x. Example, first case: btnAdd 0, btnModify 0+23=23, btnQuery
// 23+30=53, CalcButton 53+23=76.
TEST(FormShellToolbar, ArrangeToolButtonsPutsTheVisibleButtonsSideBySideInTheirOrder) {
  TScriptedDialogHost dialogs;
  std::unique_ptr<TfrmRadical> form(CreateForm<TfrmRadical>(nullptr));
  auto* toolbar = new QWidget(form.get());
  toolbar->setObjectName(QStringLiteral("ToolBar1"));
  toolbar->setGeometry(0, 0, 400, 30);
  const TButtonSpec specs[] = {
      {"btnAdd", 5, 23, false},   {"btnModify", 40, 30, false}, {"btnDelete", 90, 23, true},
      {"btnQuery", 130, 23, false}, {"ColourButton", 170, 36, true}, {"CalcButton", 220, 23, false},
  };
  QList<QToolButton*> buttons;
  for (const TButtonSpec& s : specs) {
    auto* button = new QToolButton(toolbar);
    button->setObjectName(QLatin1String(s.name));
    button->setGeometry(s.left, 2, s.width, 24);
    button->setHidden(s.hidden);
    buttons.append(button);
  }
  auto* caption = new QLabel(QStringLiteral("状态"), toolbar);
  caption->setGeometry(300, 4, 60, 20);
  struct TCase {
    const char* name;
    std::function<void()> change;
    QList<int> lefts;  // of the buttons in their order; -1: where it was
  };
  // The changes accumulate across cases, because the buttons are shared. In the third case
  // ColourButton is still shown: btnModify 0, btnQuery 30, ColourButton 53, CalcButton 53+36=89.
  const TCase cases[] = {
      // The form is not shown yet, as when a program arranges them while it is created.
      {"hidden buttons are skipped", [] {}, {0, 23, -1, 53, -1, 76}},
      {"a button shown again takes its place", [&] { buttons[4]->setHidden(false); }, {0, 23, -1, 53, 76, 112}},
      {"the first one hidden", [&] { buttons[0]->setHidden(true); }, {-1, 0, -1, 30, 53, 89}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QList<int> before;
    // Positions are taken before each arrange, so a -1 entry expects the hidden button to stay
    // where the previous case left it.
    for (QToolButton* b : buttons) before.append(b->x());
    c.change();
    form->ArrangeToolButtons(toolbar);
    for (int i = 0; i < buttons.size(); ++i) {
      SCOPED_TRACE(specs[i].name);
      // Only x may change: top and width must stay as designed.
      EXPECT_EQ(buttons[i]->x(), c.lefts[i] < 0 ? before[i] : c.lefts[i]);
      EXPECT_EQ(buttons[i]->y(), 2);
      EXPECT_EQ(buttons[i]->width(), specs[i].width);
    }
    // The label inside the toolbar keeps its x of 300 because arrange moves only the tool buttons.
    EXPECT_EQ(caption->x(), 300) << "only buttons are laid out";
  }
}

}  // namespace

#include "FormShellCornersTest.moc"
