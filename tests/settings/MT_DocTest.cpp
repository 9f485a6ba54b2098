// The customisation document: its shape, its questions, and what applying
// it does to a small form of real widgets, a grid's fields and a new record.
#include "settings/MT_Doc.h"

#include "SettingsWidgets.h"
#include "platform/ui/wwDBComboBox.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/FieldTypes.h"
#include "platform/os/AlertLog.h"
#include "platform/ui/VclProperties.h"
#include "util/TempSuite.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

using namespace vantor;
using namespace vantor::test;

namespace {

// Tests the customisation document: the XML it builds or loads, its lookups by XPath and by
// component or grid field, how one text becomes a bool, enum, int or string property, and what
// applying it does to a form of Qt widgets, a grid's fields and an appended record. Doc wraps the
// given Component elements in Components, and puts any extra sections after it, under an MT_User
// root with a GB2312 declaration. The SettingsFormTest fixture builds panels, a three-page tab
// widget, a label, edits and data-aware combos, each named as a document ID. Logged problems are
// checked through AlertLogText, which reads the day's alert log for one place.
QString Doc(const QString& components, const QString& sections = QString()) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"01\" ProgID=\"RTNI01\">"
                        "<Components>%1</Components>%2</MT_User>")
      .arg(components, sections);
}

// Reads the log kept for the given place under kind "D" and today's date. A missing or unreadable
// file gives an empty string, so a later contains() check fails instead of throwing.
QString AlertLogText(const QString& place) {
  QFile file(AlertLogFileName(AlertLogFolder(), place, QStringLiteral("D"), QDate::currentDate()));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// --- the document --------------------------------------------------------------------------

TEST(MT_Doc, EmptyDocumentHasDeclarationCommentRootAndComponents) {
  // A default-constructed document already has a declaration, a comment, a root with empty
  // CompanyID and ProgID, and an empty Components child. Converter starts null.
  TMT_Doc doc;
  EXPECT_TRUE(doc.Document->Xml().startsWith(QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- KelvaroERP用户设置 --><MT_User CompanyID=\"\" ProgID=\"\">")))
      << doc.Document->Xml().toStdString();
  EXPECT_EQ(doc.RootElement.Name(), QStringLiteral("MT_User"));
  EXPECT_EQ(doc.ComponentsElement.Name(), QStringLiteral("Components"));
  EXPECT_EQ(doc.ComponentsElement.Parent(), doc.RootElement);
  EXPECT_TRUE(doc.ComponentsElement.ChildElements().isEmpty());
  EXPECT_TRUE(doc.Converter.isNull());
}

// Whatever the root is named, loading leaves exactly one Components element directly under it. An
// existing one is kept with its children, and a missing one is added empty. The Other case shows
// that a root not named MT_User is still used as it is.
TEST(MT_Doc, LoadingFindsOrAddsOneComponentsElement) {
  const struct {
    QString text;
    int components;  // Component elements inside
  } cases[] = {
      {QStringLiteral("<MT_User/>"), 0},
      {QStringLiteral("<MT_User><gdHead/></MT_User>"), 0},
      {Doc(QString()), 0},
      {Doc(QStringLiteral("<Component ID=\"a\"/><Component ID=\"b\"/>")), 2},
      {QStringLiteral("<Other><Components><Component ID=\"a\"/></Components></Other>"), 1},
  };
  for (const auto& c : cases) {
    TMT_Doc doc(c.text);
    // RootElement is always the loaded document element, not a new MT_User.
    EXPECT_EQ(doc.RootElement, doc.Document->DocumentElement()) << c.text.toStdString();
    EXPECT_EQ(doc.RootElement.SelectNodes(QStringLiteral("Components")).size(), 1) << c.text.toStdString();
    EXPECT_EQ(doc.ComponentsElement.Parent(), doc.RootElement) << c.text.toStdString();
    EXPECT_EQ(doc.ComponentsElement.ChildElements().size(), c.components) << c.text.toStdString();
  }
}

// A failed parse throws EXmlError and leaves the previously loaded content in place, which the
// later query still finds. Constructing from text that is not XML throws the same error.
TEST(MT_Doc, MalformedTextRaisesAndKeepsTheDocument) {
  TMT_Doc doc(Doc(QStringLiteral("<Component ID=\"edTJ005\"><Required>-1</Required></Component>")));
  EXPECT_THROW(doc.LoadXml(QStringLiteral("<MT_User><Components></MT_User>")), EXmlError);
  EXPECT_EQ(doc.ListComponentIDs(QStringLiteral("Components/*[Required='-1']")), QStringLiteral("TJ005"));
  EXPECT_THROW(TMT_Doc(QStringLiteral("not xml")), EXmlError);
}

// ListComponentIDs joins the IDs of the matched elements with commas, and keeps only the last five
// characters of each. For example, edTJ005 gives TJ005 and cboUDF03 gives UDF03, while the shorter
// ed1 stays whole. No match, or no components at all, gives an empty string.
TEST(MT_Doc, ListComponentIDsGivesTheLastFiveCharacters) {
  const struct {
    QString components;
    QString ids;
  } cases[] = {
      {QStringLiteral("<Component ID=\"edTJ005\"><Required>-1</Required></Component>"), QStringLiteral("TJ005")},
      {QStringLiteral("<Component ID=\"edTJ005\"><Required>-1</Required></Component>"
                      "<Component ID=\"edTJ006\"><Required>0</Required></Component>"
                      "<Component ID=\"cboUDF03\"><Required>-1</Required></Component>"),
       QStringLiteral("TJ005,UDF03")},
      {QStringLiteral("<Component ID=\"ed1\"><Required>-1</Required></Component>"), QStringLiteral("ed1")},
      {QStringLiteral("<Component ID=\"edTJ005\"><Caption>-1</Caption></Component>"), QString()},
      {QString(), QString()},
  };
  for (const auto& c : cases) {
    TMT_Doc doc(Doc(c.components));
    EXPECT_EQ(doc.ListComponentIDs(QStringLiteral("Components/*[Required='-1']")), c.ids)
        << c.components.toStdString();
  }
}

// Both lookups return the element's text. An empty element gives an empty string, while a missing
// component, section, field or property gives kNotSet, so a caller can tell "set to nothing" from
// "not set". Element and ID names are matched with their case.
TEST(MT_Doc, QuestionsAnswerTextsOrTwoNulsWhenUnset) {
  const TMT_Doc doc(Doc(QStringLiteral("<Component ID=\"edUDF01\"><RefFileID>CMSMV-MV001</RefFileID><F2Field/>"
                                       "</Component>"),
                        QStringLiteral("<gdHead><Field ID=\"UDF51\"><RefCondID>x='𠀀'</RefCondID><F2Field/></Field>"
                                       "</gdHead>")));
  // Checked first, so the comparisons below really tell two NULs apart from an empty string.
  ASSERT_EQ(TMT_Doc::kNotSet.size(), 2);
  EXPECT_EQ(TMT_Doc::kNotSet, QString(2, QChar(0)));
  const struct {
    const char* component;
    const char* property;
    QString expected;
  } components[] = {
      {"edUDF01", "RefFileID", QStringLiteral("CMSMV-MV001")},
      {"edUDF01", "F2Field", QString()},
      {"edUDF01", "RefFieldID", TMT_Doc::kNotSet},
      {"edUDF01", "reffileid", TMT_Doc::kNotSet},  // names count their case
      {"edUDF02", "RefFileID", TMT_Doc::kNotSet},
  };
  for (const auto& c : components) {
    const QString got = doc.GetComponentProperty(QString::fromUtf8(c.component), QString::fromUtf8(c.property));
    EXPECT_EQ(got, c.expected) << c.component << "." << c.property;
  }
  const struct {
    const char* section;
    const char* field;
    const char* property;
    QString expected;
  } fields[] = {
      {"gdHead", "UDF51", "RefCondID", QStringLiteral("x='𠀀'")},
      {"gdHead", "UDF51", "F2Field", QString()},
      {"gdHead", "UDF51", "DataSource", TMT_Doc::kNotSet},
      {"gdHead", "UDF52", "RefCondID", TMT_Doc::kNotSet},
      {"gdBody", "UDF51", "RefCondID", TMT_Doc::kNotSet},
  };
  // A field is found through its section (the grid's name), then its Field ID, then the property
  // element. The same field under gdBody is not found from gdHead.
  for (const auto& c : fields)
    EXPECT_EQ(doc.GetFieldProperty(QString::fromUtf8(c.section), QString::fromUtf8(c.field),
                                   QString::fromUtf8(c.property)),
              c.expected)
        << c.section << "/" << c.field << "." << c.property;
}

// --- one property ----------------------------------------------------------------------------

TEST(MT_Doc, TruthValuesMatchWholeTexts) {
  // TextToBool is false only for the whole texts false, FALSE, 0, N and n. Every other text, the
  // empty one included, is true. SetComponentProperty uses the same rule for a widget's Visible
  // and Enabled, for a bool Q_PROPERTY, and for a two-value enum, where false gives stOff and true
  // gives stOn.
  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"false", false}, {"FALSE", false}, {"0", false}, {"N", false}, {"n", false},
      {"Y", true},      {"", true},       {"true", true}, {"1", true},
      // Parts of the false words are no false words.
      {"F", true},      {"A", true},      {"ALSE", true}, {"||", true}, {"N||FALSE", true}, {"00", true},
  };
  TMT_Doc doc;
  QWidget form;
  auto* label = new QLabel(&form);
  auto* holder = new TFlagHolder;
  holder->setParent(&form);
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(TMT_Doc::TextToBool(text), c.expected) << c.text;
    // Each property is first set to the opposite of the expected value, so the check shows that
    // SetComponentProperty changed it.
    label->setVisible(!c.expected);
    doc.SetComponentProperty(label, QStringLiteral("Visible"), text);
    // isHidden is checked instead of isVisible: the form is never shown, so isVisible would be
    // false for the label whatever was set.
    EXPECT_EQ(!label->isHidden(), c.expected) << "Visible " << c.text;
    label->setEnabled(!c.expected);
    doc.SetComponentProperty(label, QStringLiteral("Enabled"), text);
    EXPECT_EQ(label->isEnabled(), c.expected) << "Enabled " << c.text;
    holder->Checked = !c.expected;
    doc.SetComponentProperty(holder, QStringLiteral("Checked"), text);
    EXPECT_EQ(holder->Checked, c.expected) << "bool " << c.text;
    holder->State = c.expected ? TFlagHolder::stOff : TFlagHolder::stOn;
    doc.SetComponentProperty(holder, QStringLiteral("State"), text);
    EXPECT_EQ(holder->State, c.expected ? TFlagHolder::stOn : TFlagHolder::stOff) << "enum " << c.text;
  }
}

// Property names are matched ignoring case. An int is parsed from decimal with a leading space or
// sign, or from hex with a $ prefix, so $1F gives 31. DisplayLabel sets Caption as well, and an
// unknown property name is ignored without error.
TEST(MT_Doc, PropertiesByKind) {
  TMT_Doc doc;
  TFlagHolder holder;
  const struct {
    const char* name;
    const char* value;
    int tag;
    const char* label;
    const char* caption;
  } cases[] = {
      {"Tag", "42", 42, "", ""},
      {"Tag", " -7", -7, "", ""},
      {"Tag", "$1F", 31, "", ""},
      {"tag", "5", 5, "", ""},                         // property names ignore case
      {"DisplayLabel", "数量👍", 0, "数量👍", "数量👍"},  // also the caption
      {"Caption", "仅标题", 0, "", "仅标题"},
      {"NoSuchProperty", "x", 0, "", ""},
  };
  for (const auto& c : cases) {
    // Cleared before each case, so each check sees only that case's effect.
    holder.Tag = 0;
    holder.DisplayLabel.clear();
    holder.Caption.clear();
    doc.SetComponentProperty(&holder, QString::fromUtf8(c.name), QString::fromUtf8(c.value));
    EXPECT_EQ(holder.Tag, c.tag) << c.name << "=" << c.value;
    EXPECT_EQ(holder.DisplayLabel, QString::fromUtf8(c.label)) << c.name << "=" << c.value;
    EXPECT_EQ(holder.Caption, QString::fromUtf8(c.caption)) << c.name << "=" << c.value;
  }
  // Text that is not a whole integer (letters, empty, trailing characters, a decimal point) throws
  // EConvertError for an int property instead of being ignored.
  for (const char* bad : {"abc", "", "12x", "1.5"})
    EXPECT_THROW(doc.SetComponentProperty(&holder, QStringLiteral("Tag"), QString::fromUtf8(bad)), EConvertError)
        << bad;
}

// --- a form -----------------------------------------------------------------------------------

class SettingsFormTest : public ::testing::Test {
protected:
  // Builds the form whose names the documents refer to. The two panels, pnlHead and pnlFoot, are
  // the targets for Header and Tail. The tab widget's last two pages share one caption, and the
  // combos start with a single item, "old".
  void SetUp() override {
    form.setObjectName(QStringLiteral("frmTest"));
    form.resize(600, 400);
    pnlHead = Named(new QWidget(&form), "pnlHead");
    pnlFoot = Named(new QWidget(&form), "pnlFoot");
    pgHead = Named(new QTabWidget(&form), "pgHead");
    for (const char* page : {"tbsOne", "tbsTwo", "tbsThree"})
      pages.append(Named(new QWidget, page));
    pgHead->addTab(pages[0], QStringLiteral("基本"));
    pgHead->addTab(pages[1], QStringLiteral("其他"));
    // Shares the caption of tbsTwo, so that a Parent given by caption shows which page wins.
    pgHead->addTab(pages[2], QStringLiteral("其他"));
    lblTJ005 = Named(new QLabel(QStringLiteral("日期"), pnlHead), "lblTJ005");
    lblTJ005->setGeometry(10, 10, 80, 20);
    edTJ005 = Named(new QLineEdit(pnlHead), "edTJ005");
    edTJ005->setGeometry(100, 10, 120, 20);
    edTJ006 = Named(new QLineEdit(pnlFoot), "edTJ006");
    edTJ006->move(30, 40);
    cboUDF01 = Named(new TwwDBComboBox(pnlHead), "cboUDF01");
    cboUDF01->addItems({QStringLiteral("old")});
    cboTJ009 = Named(new TwwDBComboBox(pnlHead), "cboTJ009");
    cboTJ009->addItems({QStringLiteral("old")});
  }

  // Sets the objectName that document IDs are matched against, and returns the widget with its own
  // type so it can be stored in the typed members.
  template <class W>
  W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
  }

  // Declared before the form, so by C++ member order it is destroyed after the form and all its
  // widgets.
  TTempSuite suite{QStringLiteral(VANTOR_BIN_DIR)};
  QWidget form;
  QWidget* pnlHead = nullptr;
  QWidget* pnlFoot = nullptr;
  QTabWidget* pgHead = nullptr;
  QList<QWidget*> pages;
  QLabel* lblTJ005 = nullptr;
  QLineEdit* edTJ005 = nullptr;
  QLineEdit* edTJ006 = nullptr;
  TwwDBComboBox* cboUDF01 = nullptr;
  TwwDBComboBox* cboTJ009 = nullptr;
};

// Caption on the form becomes its window title; on a label, Caption, Left/Top/Width/Height and
// Hint become its text, geometry and tool tip. DCVisible N on a tab page hides only that page's
// tab. The edGone component, which names no widget, is skipped without error.
TEST_F(SettingsFormTest, ComponentSettingsReachTheWidgets) {
  TMT_Doc doc(Doc(QStringLiteral(
      "<Component ID=\"frmTest\"><Caption>委外验退 𠀀</Caption></Component>"
      "<Component ID=\"lblTJ005\"><Caption>退货日期</Caption><Left>20</Left><Top>30</Top><Width>120</Width>"
      "<Height>24</Height><Hint>é</Hint></Component>"
      "<Component ID=\"edTJ005\"><Visible>0</Visible><Enabled>N</Enabled><Required>-1</Required></Component>"
      "<Component ID=\"tbsTwo\"><DCVisible>N</DCVisible></Component>"
      "<Component ID=\"edGone\"><Caption>x</Caption></Component>")));
  doc.ApplyComponentSettings(&form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("委外验退 𠀀"));
  EXPECT_EQ(lblTJ005->text(), QStringLiteral("退货日期"));
  // The position and size from the document replace the fixture's geometry of (10, 10, 80, 20).
  EXPECT_EQ(lblTJ005->geometry(), QRect(20, 30, 120, 24));
  EXPECT_EQ(lblTJ005->toolTip(), QStringLiteral("é"));
  EXPECT_TRUE(edTJ005->isHidden());
  EXPECT_FALSE(edTJ005->isEnabled());
  EXPECT_TRUE(pgHead->isTabVisible(0));
  // Only index 1, which is tbsTwo, is hidden. The page after it, which shares its caption, keeps
  // its tab.
  EXPECT_FALSE(pgHead->isTabVisible(1));
  EXPECT_TRUE(pgHead->isTabVisible(2));
}

// Header or the Chinese word for it moves the edit to pnlHead, and Tail or its word moves it to
// pnlFoot. A page name or page caption moves it onto that page. Any other text, including
// lower-case header and an empty text, leaves it where it is. Position and visibility survive the
// move.
TEST_F(SettingsFormTest, ParentChoosesPanelOrPage) {
  const struct {
    const char* value;
    QString expectedParent;  // empty: stays on its panel
  } cases[] = {
      {"Header", "pnlHead"}, {"单头", "pnlHead"}, {"Tail", "pnlFoot"}, {"单尾", "pnlFoot"},
      {"tbsOne", "tbsOne"},  {"基本", "tbsOne"},  {"其他", "tbsThree"},  // the last page of that caption
      {"tbsTwo", "tbsTwo"},  {"无此页", ""},      {"header", ""},      {"", ""},
  };
  for (const auto& c : cases) {
    // Puts the edit back on pnlFoot at its position, since the previous case may have moved it.
    SetVclParent(edTJ006, pnlFoot);
    edTJ006->move(30, 40);
    TMT_Doc doc(Doc(QStringLiteral("<Component ID=\"edTJ006\"><Parent>%1</Parent></Component>")
                        .arg(QString::fromUtf8(c.value))));
    doc.ApplyComponentSettings(&form);
    const QString expected = c.expectedParent.isEmpty() ? QStringLiteral("pnlFoot") : c.expectedParent;
    EXPECT_EQ(edTJ006->parentWidget()->objectName(), expected) << c.value;
    EXPECT_EQ(edTJ006->pos(), QPoint(30, 40)) << c.value;
    EXPECT_FALSE(edTJ006->isHidden()) << c.value;
  }
}

// Items replaces the list only on combos with UDF in their name: the text is split at line breaks
// and a trailing empty line is dropped. An empty Items element empties the combo.
TEST_F(SettingsFormTest, ItemsOnlyForUdfCombos) {
  const struct {
    const char* combo;
    QString stored;       // element text as written in the document
    QStringList items;
  } cases[] = {
      {"cboUDF01", QStringLiteral("是\n否\n不适用"), {"是", "否", "不适用"}},
      {"cboUDF01", QStringLiteral("是\r\n否"), {"是", "否"}},  // the parser makes it one line break
      {"cboUDF01", QStringLiteral("A&#13;&#10;B"), {"A\tB"}},   // a kept CR LF pair becomes a tab
      {"cboUDF01", QStringLiteral("Y\t是\nN\t否\n"), {"Y\t是", "N\t否"}},
      {"cboUDF01", QString(), {}},
      {"cboTJ009", QStringLiteral("是\n否"), {"old"}},        // no UDF in the name
  };
  for (const auto& c : cases) {
    // Each case starts from one "old" item, so an unchanged list shows that Items was not applied.
    auto* combo = form.findChild<TwwDBComboBox*>(QString::fromUtf8(c.combo));
    combo->clear();
    combo->addItem(QStringLiteral("old"));
    TMT_Doc doc(Doc(QStringLiteral("<Component ID=\"%1\"><Items>%2</Items></Component>")
                        .arg(QString::fromUtf8(c.combo), c.stored)));
    doc.ApplyComponentSettings(&form);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
      items << combo->itemText(i);
    EXPECT_EQ(items, c.items) << c.combo << " " << c.stored.toStdString();
  }
}

// A value that fails to convert is logged under "Class MT_Doc-121" and does not throw. The
// elements after it and the other components still apply: Left stays 10, while Top becomes 33 and
// the caption is set.
TEST_F(SettingsFormTest, BadElementIsLoggedAndTheRestApplies) {
  TMT_Doc doc(Doc(QStringLiteral(
      "<Component ID=\"lblTJ005\"><Left>abc</Left><Top>33</Top><Caption>后面的</Caption></Component>"
      "<Component ID=\"edTJ005\"><Visible>N</Visible></Component>")));
  ASSERT_NO_THROW(doc.ApplyComponentSettings(&form));
  EXPECT_EQ(lblTJ005->pos(), QPoint(10, 33));
  EXPECT_EQ(lblTJ005->text(), QStringLiteral("后面的"));
  EXPECT_TRUE(edTJ005->isHidden());
  const QString log = AlertLogText(QStringLiteral("Class MT_Doc-121"));
  EXPECT_TRUE(log.contains(QStringLiteral("lblTJ005"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("'abc' is not a valid integer value"))) << log.toStdString();
  // Exactly one line in the log: the one bad value is logged once, and the good values are not
  // logged at all.
  EXPECT_EQ(log.count(QLatin1Char('\n')), 1) << log.toStdString();
}

// --- default texts of a new record ------------------------------------------------------------

TEST_F(SettingsFormTest, DefaultTextsFillTheFieldsOfVisibleCombos) {
  // ApplyDefaultTexts writes each DEFAULTTEXT, whose tag matches in any case, into the bound field
  // of a visible data-aware combo in the current record. The hidden combo, the combo at x = 0 and
  // the plain edit leave TJ010 null. A text that does not convert, abc for the integer field, is
  // logged under "Class MT_Doc-311" and leaves the field null.
  TClientDataSet ds;
  auto* udf = new TStringField(&ds);
  udf->SetFieldName(QStringLiteral("UDF01"));
  udf->SetSize(10);
  auto* kind = new TStringField(&ds);
  kind->SetFieldName(QStringLiteral("TJ009"));
  kind->SetSize(4);
  auto* number = new TIntegerField(&ds);
  number->SetFieldName(QStringLiteral("TJ006"));
  auto* other = new TStringField(&ds);
  other->SetFieldName(QStringLiteral("TJ010"));
  other->SetSize(10);
  ds.CreateDataSet();
  TDataSource source;
  source.SetDataSet(&ds);
  // Made read-only only after the dataset exists. The checks below expect the default text to be
  // written anyway and the flag to stay set.
  kind->SetReadOnly(true);

  const struct {
    TwwDBComboBox* combo;
    const char* field;
    QPoint at;
    bool hidden;
  } combos[] = {
      {cboUDF01, "UDF01", {100, 40}, false},
      {cboTJ009, "TJ009", {100, 70}, false},
      {Named(new TwwDBComboBox(pnlHead), "cboTJ006"), "TJ006", {100, 100}, false},
      {Named(new TwwDBComboBox(pnlHead), "cboHidden"), "TJ010", {100, 130}, true},
      {Named(new TwwDBComboBox(pnlHead), "cboAtZero"), "TJ010", {0, 160}, false},
  };
  for (const auto& c : combos) {
    c.combo->SetDataField(QString::fromUtf8(c.field));
    c.combo->SetDataSource(&source);
    c.combo->move(c.at);
    c.combo->setHidden(c.hidden);
  }
  auto* edit = Named(new QLineEdit(pnlHead), "edTJ010");
  edit->move(100, 190);

  TMT_Doc doc(Doc(QStringLiteral(
      "<Component ID=\"cboTJ006\"><DEFAULTTEXT>abc</DEFAULTTEXT></Component>"   // no number: logged
      "<Component ID=\"cboUDF01\"><DEFAULTTEXT>Y</DEFAULTTEXT></Component>"
      "<Component ID=\"cboTJ009\"><defaultText>中文字</defaultText></Component>"  // any case; cut to 4 bytes
      "<Component ID=\"cboHidden\"><DEFAULTTEXT>hidden</DEFAULTTEXT></Component>"
      "<Component ID=\"cboAtZero\"><DEFAULTTEXT>zero</DEFAULTTEXT></Component>"
      "<Component ID=\"edTJ010\"><DEFAULTTEXT>edit</DEFAULTTEXT></Component>")));
  // Appending gives the new record in insert state that the defaults are written into.
  ds.Append();
  // Field sizes count bytes of the double-byte system code page.
  const QByteArray savedCodePage = qgetenv("VANTOR_CODEPAGE");
  // Under this code page each of the three Chinese characters takes two bytes, so the four-byte
  // field keeps only the first two characters.
  qputenv("VANTOR_CODEPAGE", "936");
  EXPECT_NO_THROW(doc.ApplyDefaultTexts(&form));
  // Restores the variable, or removes it if it was absent, so later tests see the original
  // environment.
  savedCodePage.isNull() ? qunsetenv("VANTOR_CODEPAGE") : qputenv("VANTOR_CODEPAGE", savedCodePage);
  EXPECT_EQ(udf->AsString(), QStringLiteral("Y"));
  EXPECT_EQ(kind->AsString(), QStringLiteral("中文"));
  EXPECT_TRUE(kind->ReadOnly());
  EXPECT_TRUE(number->IsNull());
  EXPECT_TRUE(other->IsNull());
  EXPECT_TRUE(AlertLogText(QStringLiteral("Class MT_Doc-311")).contains(QStringLiteral("cboTJ006")));
}

// --- a grid -----------------------------------------------------------------------------------

TEST_F(SettingsFormTest, GridSettingsReachTheFieldsAndIndexGoesInTextOrder) {
  // Index values are applied in the text order of their values and are 0-based, each moving the
  // field to that position. Case one, from TJ001,TJ002,TJ010,TJ003,TJ004: "1" moves TJ001 to give
  // TJ002,TJ001,TJ010,TJ003,TJ004. "10", past the end, puts TJ010 last, giving
  // TJ002,TJ001,TJ003,TJ004,TJ010. "2" then moves TJ002 to give TJ001,TJ003,TJ002,TJ004,TJ010. The
  // memo field is moved, but its DisplayLabel is not applied.
  const struct {
    const char* name;
    bool memo;
  } defs[] = {{"TJ001", false}, {"TJ002", false}, {"TJ010", true}, {"TJ003", false}, {"TJ004", false}};
  const struct {
    QString sections;
    QStringList order;
  } cases[] = {
      // Index texts 1, 2 and 10 are placed 1, then 10, then 2. The memo field is
      // positioned only then, which shows the order: by number TJ002 would stay second.
      {QStringLiteral("<gdHead><Field ID=\"TJ001\"><Index>1</Index></Field><Field ID=\"TJ002\"><Index>2</Index></Field>"
                      "<Field ID=\"TJ010\"><Index>10</Index><DisplayLabel>备注</DisplayLabel></Field></gdHead>"),
       {"TJ001", "TJ003", "TJ002", "TJ004", "TJ010"}},
      {QStringLiteral("<gdHead><Field ID=\"TJ004\"><Index>0</Index></Field></gdHead>"),
       {"TJ004", "TJ001", "TJ002", "TJ010", "TJ003"}},
      {QStringLiteral("<gdHead><Field ID=\"TJ004\"><Index>x</Index></Field><Field ID=\"TJ003\"><Index>1</Index>"
                      "</Field></gdHead>"),
       {"TJ001", "TJ003", "TJ002", "TJ010", "TJ004"}},  // a bad index is logged, the other applies
      {QStringLiteral("<gdBody><Field ID=\"TJ004\"><Index>0</Index></Field></gdBody>"),
       {"TJ001", "TJ002", "TJ010", "TJ003", "TJ004"}},  // another grid's section
  };
  for (const auto& c : cases) {
    TClientDataSet ds;
    for (const auto& d : defs) {
      TField* field = d.memo ? static_cast<TField*>(new TMemoField(&ds)) : new TStringField(&ds);
      field->SetFieldName(QString::fromUtf8(d.name));
    }
    ds.CreateDataSet();
    TDataSource source;
    source.SetDataSet(&ds);
    // Named gdHead only for tidiness, since the section to read is passed separately to
    // ApplyGridSettings.
    TSettingsGrid grid(&form);
    grid.setObjectName(QStringLiteral("gdHead"));
    grid.SetDataSource(&source);
    TMT_Doc doc(Doc(QString(), c.sections));
    doc.ApplyGridSettings(&grid, grid.objectName());
    QStringList order;
    // The dataset's field order after applying is what the grid's column order follows.
    for (TField* field : ds.Fields())
      order << field->FieldName();
    EXPECT_EQ(order, c.order) << c.sections.toStdString();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TJ010"))->DisplayLabel(), QStringLiteral("TJ010"));  // memo skipped
  }
}

// A bad DisplayWidth is logged under "Class MT_Doc-231" with the value quoted, and the
// DisplayLabel and Visible after it in the same Field still apply. The Field with ID tj002 matches
// no field. The later TJ002 element sets the width to 12.
TEST_F(SettingsFormTest, GridFieldPropertiesAndABadOne) {
  TClientDataSet ds;
  for (const char* name : {"TJ001", "TJ002"}) {
    auto* field = new TStringField(&ds);
    field->SetFieldName(QString::fromUtf8(name));
  }
  ds.CreateDataSet();
  TDataSource source;
  source.SetDataSet(&ds);
  TSettingsGrid grid(&form);
  grid.SetDataSource(&source);
  TMT_Doc doc(Doc(QString(), QStringLiteral(
      "<gdHead><Field ID=\"TJ001\"><DisplayWidth>wide</DisplayWidth><DisplayLabel>单号 👍</DisplayLabel>"
      "<Visible>N</Visible></Field><Field ID=\"tj002\"><Visible>N</Visible></Field>"
      "<Field ID=\"TJ002\"><DisplayWidth>12</DisplayWidth></Field></gdHead>")));
  doc.ApplyGridSettings(&grid, QStringLiteral("gdHead"));
  TField* first = ds.FieldByName(QStringLiteral("TJ001"));
  TField* second = ds.FieldByName(QStringLiteral("TJ002"));
  EXPECT_EQ(first->DisplayLabel(), QStringLiteral("单号 👍"));
  EXPECT_FALSE(first->Visible());
  EXPECT_TRUE(second->Visible());  // the section's field IDs count their case
  EXPECT_EQ(second->DisplayWidth(), 12);
  EXPECT_TRUE(AlertLogText(QStringLiteral("Class MT_Doc-231")).contains(QStringLiteral("'wide'")));
}

}  // namespace
