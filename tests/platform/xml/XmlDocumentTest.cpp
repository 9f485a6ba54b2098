// The XML document object: Unicode round trips past the stored encoding,
// the stored declaration, XPath, editing, and where malformed text fails.
#include "platform/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <QString>

using namespace vantor;

namespace {

// A declaration naming GB2312 and a comment come ahead of the root, which holds two Component
// elements: edTJ005 with Required -1 and a Caption, and edTJ006 with Required 0. The XPath and
// writing tests below depend on exactly these IDs and values.
const QString kStored = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- 用户设置 --><MT_User CompanyID=\"\" ProgID=\"\">"
    "<Components><Component ID=\"edTJ005\"><Required>-1</Required><Caption>日期</Caption></Component>"
    "<Component ID=\"edTJ006\"><Required>0</Required></Component></Components></MT_User>");

// Each sample is set both as an attribute and as element text, written with Xml() and parsed
// again. The encoding the document declares must not lose any character, and escaping of &, < and
// quotes must undo itself exactly.
TEST(XmlDocument, TextsOutsideTheStoredEncodingSurviveParseAndWrite) {
  const QString samples[] = {
      QStringLiteral("𠀀"), QStringLiteral("é"), QStringLiteral("👍"), QStringLiteral("验退"),
      QStringLiteral("a&b<c>\"d\""), QStringLiteral("𠀀é👍 mixed 中文"),
  };
  for (const QString& sample : samples) {
    TXmlDocument doc;
    // Xml() gives a QString that LoadXml takes back, so the declared GB2312 is kept as text but
    // the round trip is judged on characters, not on encoded bytes.
    doc.LoadXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><R a=\"x\"><T/></R>"));
    doc.DocumentElement().SetAttribute(QStringLiteral("a"), sample);
    doc.DocumentElement().ChildElement(QStringLiteral("T")).SetText(sample);
    TXmlDocument again;
    again.LoadXml(doc.Xml());
    EXPECT_EQ(again.DocumentElement().Attribute(QStringLiteral("a")), sample);
    EXPECT_EQ(again.DocumentElement().ChildElement(QStringLiteral("T")).Text(), sample);
    // Parsed straight from text, too.
    TXmlDocument direct;
    // toHtmlEscaped turns &, <, > and double quotes into entities, so one escaped form serves both
    // as the attribute value and as the content, and the parser must map them back.
    direct.LoadXml(QStringLiteral("<R a=\"%1\">%1</R>").arg(sample.toHtmlEscaped()));
    EXPECT_EQ(direct.DocumentElement().Text(), sample);
    EXPECT_EQ(direct.DocumentElement().Attribute(QStringLiteral("a")), sample);
  }
}

// The declaration and the comment must stay in front of the root, in their order, and no newline
// or indentation may be added. Writing the reparsed text again must give the same string, so Xml()
// is stable.
TEST(XmlDocument, WritesBackDeclarationCommentAndElementsWithoutBlanks) {
  TXmlDocument doc;
  doc.LoadXml(kStored);
  const QString written = doc.Xml();
  EXPECT_TRUE(written.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- 用户设置 --><MT_User")))
      << written.toStdString();
  EXPECT_FALSE(written.contains(QLatin1Char('\n')));
  TXmlDocument again;
  again.LoadXml(written);
  EXPECT_EQ(again.Xml(), written);
}

// A document loaded without a declaration is written without one. EnsureDeclaration puts the
// GB2312 one at the front, and a second call must not add another.
TEST(XmlDocument, DeclarationIsAddedOnlyWhenMissing) {
  TXmlDocument doc;
  doc.LoadXml(QStringLiteral("<R/>"));
  EXPECT_FALSE(doc.Xml().startsWith(QStringLiteral("<?xml")));
  doc.EnsureDeclaration();
  doc.EnsureDeclaration();
  EXPECT_EQ(doc.Xml().count(QStringLiteral("<?xml")), 1);
  EXPECT_TRUE(doc.Xml().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><R")));
}

// Paths are taken relative to the root element; only the last check runs an absolute path on the
// document. Each case lists the matching IDs in document order. SelectSingleNode must give the
// first of them, or a null node whose ID reads empty when nothing matches.
TEST(XmlDocument, XPathSelections) {
  TXmlDocument doc;
  doc.LoadXml(kStored);
  const TXmlNode root = doc.DocumentElement();
  const struct {
    const char* xpath;
    QStringList ids;
  } cases[] = {
      {"Components/*[Required='-1']", {"edTJ005"}},
      {"Components/Component", {"edTJ005", "edTJ006"}},
      {"Components/Component[@ID='edTJ006']", {"edTJ006"}},
      {"Components/*[Required='1']", {}},
      {"Nothing", {}},
  };
  for (const auto& c : cases) {
    QStringList ids;
    for (const TXmlNode& node : root.SelectNodes(QString::fromUtf8(c.xpath)))
      ids << node.Attribute(QStringLiteral("ID"));
    EXPECT_EQ(ids, c.ids) << c.xpath;
    const TXmlNode single = root.SelectSingleNode(QString::fromUtf8(c.xpath));
    EXPECT_EQ(single.Attribute(QStringLiteral("ID")), c.ids.value(0)) << c.xpath;
    EXPECT_EQ(single.IsNull(), c.ids.isEmpty()) << c.xpath;
  }
  EXPECT_EQ(doc.SelectNodes(QStringLiteral("/MT_User/Components/Component")).size(), 2);
}

// A missing child is a null node, and every query on it answers empty without throwing, so lookups
// can be chained without checking each step.
TEST(XmlDocument, NullNodesAnswerEmpty) {
  TXmlDocument doc;
  doc.LoadXml(kStored);
  const TXmlNode missing = doc.DocumentElement().ChildElement(QStringLiteral("components"));  // case counts
  EXPECT_TRUE(missing.IsNull());
  EXPECT_TRUE(missing.ChildElement(QStringLiteral("x")).IsNull());
  EXPECT_EQ(missing.Text(), QString());
  EXPECT_TRUE(missing.SelectNodes(QStringLiteral("*")).isEmpty());
  EXPECT_TRUE(missing.ChildElements().isEmpty());
}

// The exact text shows that no declaration is added when the source had none. Setting an attribute
// a second time replaces its value. Invalid or empty names, and a second element at the top, raise
// EXmlError.
TEST(XmlDocument, CreatesElementsAndAttributes) {
  TXmlDocument doc;
  doc.LoadXml(QStringLiteral("<MT_User/>"));
  TXmlNode components = doc.DocumentElement().AppendElement(QStringLiteral("Components"));
  TXmlNode component = components.AppendElement(QStringLiteral("Component"));
  component.SetAttribute(QStringLiteral("ID"), QStringLiteral("lbl1"));
  component.SetAttribute(QStringLiteral("ID"), QStringLiteral("lbl2"));  // replaces, no second one
  component.AppendElement(QStringLiteral("Caption")).SetText(QStringLiteral("标题"));
  EXPECT_EQ(doc.Xml(), QStringLiteral("<MT_User><Components><Component ID=\"lbl2\"><Caption>标题</Caption>"
                                      "</Component></Components></MT_User>"));
  // Handles obtained separately for the same node compare equal, both from ChildElementWith, which
  // matches by element name and attribute value, and from Parent().
  EXPECT_EQ(components.ChildElementWith(QStringLiteral("Component"), QStringLiteral("ID"),
                                        QStringLiteral("lbl2")),
            component);
  EXPECT_EQ(component.Parent(), components);
  EXPECT_THROW(component.AppendElement(QStringLiteral("1bad")), EXmlError);
  EXPECT_THROW(component.AppendElement(QString()), EXmlError);
  EXPECT_THROW(doc.Root().AppendElement(QStringLiteral("Second")), EXmlError);
}

// Each document first holds <Kept/>, so a failed LoadXml can be seen to leave the earlier content
// untouched.
TEST(XmlDocument, MalformedTextsFailWithTheirPlaceAndKeepTheDocument) {
  // The place must fall on the offending construct: its line, and its
  // columns from first to last (0, 0 when the whole text is at fault).
  const struct {
    QString text;
    int line;
    int firstColumn;
    int lastColumn;
  } cases[] = {
      {QStringLiteral("<R><A></R>"), 1, 7, 10},                 // </R> closes <A>
      {QStringLiteral("<R>\n<A>x</A>\n<B></C></R>"), 3, 4, 7},  // </C> closes <B>
      {QStringLiteral("<R>\n  <中文 a=\"1></中文></R>"), 2, 6, 20},  // unterminated attribute
      {QStringLiteral("<R/><S/>"), 1, 5, 8},                    // a second document element
      {QStringLiteral("𠀀<R><A></R>"), 1, 9, 12},                // columns count characters
      {QStringLiteral(""), 1, 0, 0},
      {QStringLiteral("<!-- only a comment -->"), 1, 0, 0},
  };
  for (const auto& c : cases) {
    TXmlDocument doc;
    doc.LoadXml(QStringLiteral("<Kept/>"));
    try {
      doc.LoadXml(c.text);
      ADD_FAILURE() << "accepted: " << c.text.toStdString();
    } catch (const EXmlError& e) {
      const std::string what = c.text.toStdString() + ": " + e.Message().toStdString();
      EXPECT_EQ(e.Line(), c.line) << what;
      // A first column of 0 means the whole text is at fault, so only the line is checked.
      if (c.firstColumn > 0) {
        EXPECT_GE(e.Column(), c.firstColumn) << what;
        EXPECT_LE(e.Column(), c.lastColumn) << what;
      }
      // The offset may equal the text's length, as for a fault at the very end of the empty text.
      EXPECT_GE(e.Offset(), 0) << what;
      EXPECT_LE(e.Offset(), c.text.size()) << what;
      // The message must name the same line and column that the exception carries.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("line %1, column %2").arg(e.Line()).arg(e.Column())))
          << what;
    }
    // The failed parse must not have replaced the document already loaded.
    EXPECT_EQ(doc.DocumentElement().Name(), QStringLiteral("Kept"));
  }
}

// Unclosed predicates and a path of bare wildcards are refused with the same exception class as
// malformed XML.
TEST(XmlDocument, MalformedXPathFails) {
  TXmlDocument doc;
  doc.LoadXml(kStored);
  for (const char* xpath : {"Components/*[", "Components//[@", "***"})
    EXPECT_THROW(doc.DocumentElement().SelectNodes(QString::fromUtf8(xpath)), EXmlError) << xpath;
}

}  // namespace
