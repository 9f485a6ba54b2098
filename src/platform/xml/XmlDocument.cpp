// The XML document object over pugixml. Text crosses into the parser as
// UTF-8 and the parser is told so, whatever the declaration says: the
// program hands over text it has already decoded.
#include "platform/xml/XmlDocument.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QStringList>
#include <string>

namespace vantor {

namespace {

// The default parse options drop declaration and comment nodes. Adding these two keeps both in the
// tree, so Xml() writes them back and EnsureDeclaration can find an existing declaration.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;

// Every string pugixml hands back is decoded as UTF-8, the same encoding that LoadXml and the
// setters write in.
QString FromPugi(const pugi::char_t* text) { return QString::fromUtf8(text); }

// A null handle yields an empty pugi node whose name, value, children and attributes are all
// empty. This is what lets TXmlNode methods run on a null node without checks.
pugi::xml_node NodeOf(pugi::xml_node_struct* handle) { return pugi::xml_node(handle); }

// Where in the text a byte offset of its UTF-8 form falls.
void LocateOffset(const QByteArray& utf8, std::ptrdiff_t byteOffset, int& line, int& column,
                  qsizetype& offset) {
  // The offset is clamped to the buffer, so a negative or oversized offset from the parser still
  // gives a position. Decoding only the bytes before it turns a byte offset into a character
  // count.
  const qsizetype bytes = qBound<qsizetype>(0, qsizetype(byteOffset), utf8.size());
  const QString before = QString::fromUtf8(utf8.constData(), bytes);
  offset = before.size();
  line = int(before.count(QLatin1Char('\n'))) + 1;
  // Example: for the text "ab\ncd" and byte offset 4, before is "ab\nc", so offset is 4, line is 2
  // and column is 4 - (2 + 1) + 1 = 2.
  column = int(before.size() - (before.lastIndexOf(QLatin1Char('\n')) + 1)) + 1;
}

// Both failure paths of LoadXml use this, so a parser error and the one-element check report line,
// column and offset the same way.
[[noreturn]] void RaiseParseError(const QByteArray& utf8, std::ptrdiff_t byteOffset,
                                  const QString& description) {
  int line = 0, column = 0;
  qsizetype offset = 0;
  LocateOffset(utf8, byteOffset, line, column, offset);
  throw EXmlError(QStringLiteral("XML text, line %1, column %2: %3").arg(line).arg(column).arg(description),
                  line, column, offset);
}

// Recursion goes through elements only, so comments, processing instructions and declarations add
// nothing, and text is appended in document order.
void CollectText(const pugi::xml_node& node, QString& out) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      out += FromPugi(child.value());
    else if (child.type() == pugi::node_element)
      CollectText(child, out);
  }
}

// Any non-ASCII character counts as a name character; digits, '-' and '.' are allowed only after
// the first character. Example: "_a1" passes, while "1a" and "a b" fail.
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':') || c.unicode() > 0x7f; }
bool IsNameChar(QChar c) {
  return IsNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
}
bool IsXmlName(const QString& name) {
  if (name.isEmpty() || !IsNameStart(name[0]))
    return false;
  for (QChar c : name)
    if (!IsNameChar(c))
      return false;
  return true;
}

// The expression is compiled even for a null handle, so a malformed XPath raises EXmlError on a
// null node too. Only a well-formed one gives an empty set there.
pugi::xpath_node_set Select(pugi::xml_node_struct* handle, const QString& xpath) {
  const QByteArray expression = xpath.toUtf8();
  try {
    const pugi::xpath_query query(expression.constData());
    if (!query) {
      const auto& result = query.result();
      throw EXmlError(QStringLiteral("XPath \"%1\", position %2: %3")
                          .arg(xpath).arg(result.offset).arg(FromPugi(result.description())),
                      0, 0, result.offset);
    }
    if (!handle)
      return {};
    return NodeOf(handle).select_nodes(query);
  } catch (const pugi::xpath_exception& e) {
    throw EXmlError(QStringLiteral("XPath \"%1\", position %2: %3")
                        .arg(xpath).arg(e.result().offset).arg(FromPugi(e.result().description())),
                    0, 0, e.result().offset);
  }
}

// Collects what save() writes into one byte string, which Xml() then decodes as UTF-8.
struct TStringWriter : pugi::xml_writer {
  std::string Out;
  void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), size); }
};

}  // namespace

// --- nodes ---------------------------------------------------------------------------------

TXmlNode::TKind TXmlNode::Kind() const {
  // Processing instructions, doctypes and any other pugixml node type fall to nkOther.
  switch (NodeOf(node_).type()) {
    case pugi::node_null: return nkNull;
    case pugi::node_document: return nkDocument;
    case pugi::node_element: return nkElement;
    case pugi::node_pcdata: return nkText;
    case pugi::node_cdata: return nkCData;
    case pugi::node_comment: return nkComment;
    case pugi::node_declaration: return nkDeclaration;
    default: return nkOther;
  }
}

QString TXmlNode::Name() const { return FromPugi(NodeOf(node_).name()); }

// Text, CDATA and comment nodes answer their own value. An element or the document answers the
// concatenated text below it, and a declaration answers the text of its children.
QString TXmlNode::Text() const {
  const pugi::xml_node node = NodeOf(node_);
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata || node.type() == pugi::node_comment)
    return FromPugi(node.value());
  QString out;
  CollectText(node, out);
  return out;
}

// Only elements change; on any other kind the call does nothing. Every child is removed first,
// elements and comments included, and an empty text leaves the element with no children.
void TXmlNode::SetText(const QString& text) {
  pugi::xml_node node = NodeOf(node_);
  if (node.type() != pugi::node_element)
    return;
  while (pugi::xml_node child = node.first_child())
    node.remove_child(child);
  if (!text.isEmpty())
    node.append_child(pugi::node_pcdata).set_value(text.toUtf8().constData());
}

bool TXmlNode::HasAttribute(const QString& name) const {
  return bool(NodeOf(node_).attribute(name.toUtf8().constData()));
}

QString TXmlNode::Attribute(const QString& name) const {
  return FromPugi(NodeOf(node_).attribute(name.toUtf8().constData()).value());
}

// Only elements and the declaration take attributes; other kinds are skipped silently. An existing
// attribute of the same name is overwritten rather than duplicated, so it keeps its place.
void TXmlNode::SetAttribute(const QString& name, const QString& value) {
  pugi::xml_node node = NodeOf(node_);
  if (node.type() != pugi::node_element && node.type() != pugi::node_declaration)
    return;
  if (!IsXmlName(name))
    throw EXmlError(QStringLiteral("\"%1\" is no valid XML attribute name").arg(name), 0, 0, 0);
  const QByteArray key = name.toUtf8();
  pugi::xml_attribute attribute = node.attribute(key.constData());
  if (!attribute)
    attribute = node.append_attribute(key.constData());
  attribute.set_value(value.toUtf8().constData());
}

TXmlNode TXmlNode::Parent() const { return TXmlNode(NodeOf(node_).parent().internal_object()); }

// Text, comment and other non-element children are skipped.
QList<TXmlNode> TXmlNode::ChildElements() const {
  QList<TXmlNode> children;
  for (const pugi::xml_node& child : NodeOf(node_).children())
    if (child.type() == pugi::node_element)
      children.append(TXmlNode(child.internal_object()));
  return children;
}

TXmlNode TXmlNode::ChildElement(const QString& name) const {
  return TXmlNode(NodeOf(node_).child(name.toUtf8().constData()).internal_object());
}

TXmlNode TXmlNode::ChildElementWith(const QString& name, const QString& attribute,
                                    const QString& value) const {
  const QByteArray n = name.toUtf8(), a = attribute.toUtf8(), v = value.toUtf8();
  return TXmlNode(NodeOf(node_).find_child_by_attribute(n.constData(), a.constData(), v.constData())
                      .internal_object());
}

// The document node may hold only one element, so a second one is refused. A declaration or
// comments beside the existing element do not count.
TXmlNode TXmlNode::AppendElement(const QString& name) {
  pugi::xml_node node = NodeOf(node_);
  if (node.type() != pugi::node_element && node.type() != pugi::node_document)
    throw EXmlError(QStringLiteral("cannot add the element \"%1\" here").arg(name), 0, 0, 0);
  if (!IsXmlName(name))
    throw EXmlError(QStringLiteral("\"%1\" is no valid XML element name").arg(name), 0, 0, 0);
  if (node.type() == pugi::node_document)
    for (const pugi::xml_node& child : node.children())
      if (child.type() == pugi::node_element)
        throw EXmlError(QStringLiteral("the document already has the element \"%1\"")
                            .arg(FromPugi(child.name())), 0, 0, 0);
  return TXmlNode(node.append_child(name.toUtf8().constData()).internal_object());
}

// A handle to the removed node or to any node below it must not be used afterwards.
void TXmlNode::RemoveChild(const TXmlNode& child) { NodeOf(node_).remove_child(NodeOf(child.node_)); }

QList<TXmlNode> TXmlNode::SelectNodes(const QString& xpath) const {
  QList<TXmlNode> nodes;
  // An XPath that selects attributes yields entries with a null node. These are skipped, so
  // attributes never appear in the result.
  for (const pugi::xpath_node& found : Select(node_, xpath))
    if (found.node())
      nodes.append(TXmlNode(found.node().internal_object()));
  return nodes;
}

// The full selection runs and only its first entry is kept, so the whole node set is built even
// when one node is wanted.
TXmlNode TXmlNode::SelectSingleNode(const QString& xpath) const {
  const QList<TXmlNode> nodes = SelectNodes(xpath);
  return nodes.isEmpty() ? TXmlNode() : nodes.first();
}

// --- document ------------------------------------------------------------------------------

TXmlDocument::TXmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}

// Defined here, where pugi::xml_document is complete, because the unique_ptr member needs the full
// type to delete it.
TXmlDocument::~TXmlDocument() = default;

// Parsing goes into a fresh document that replaces doc_ only after every check passes. A failure
// therefore leaves the previous tree, and every handle into it, intact.
void TXmlDocument::LoadXml(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto parsed = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      parsed->load_buffer(utf8.constData(), size_t(utf8.size()), kParseOptions, pugi::encoding_utf8);
  if (!result)
    RaiseParseError(utf8, result.offset, FromPugi(result.description()));
  // The parser takes several top-level elements; a document has one.
  int elements = 0;
  // Counting stops at the second element, whose position is reported. Text or comments between
  // elements do not count.
  for (const pugi::xml_node& child : parsed->children()) {
    if (child.type() == pugi::node_element && ++elements > 1) {
      const std::ptrdiff_t at = child.offset_debug();
      RaiseParseError(utf8, at, QStringLiteral("only one document element is allowed, \"%1\" is a second")
                                    .arg(FromPugi(child.name())));
    }
  }
  doc_ = std::move(parsed);
}

QString TXmlDocument::Xml() const {
  TStringWriter writer;
  // format_raw writes no indentation or line breaks. format_no_declaration only keeps save() from
  // adding a default declaration, so a declaration node already in the tree is still written.
  doc_->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return QString::fromStdString(writer.Out);
}

void TXmlDocument::EnsureDeclaration() {
  // Only the first child is checked, so a declaration placed elsewhere is not recognised and a new
  // one is still prepended.
  if (doc_->first_child().type() == pugi::node_declaration)
    return;
  pugi::xml_node declaration = doc_->prepend_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value(kStoredVersion);
  declaration.append_attribute("encoding").set_value(kStoredEncoding);
}

TXmlNode TXmlDocument::Root() const { return TXmlNode(doc_->internal_object()); }

TXmlNode TXmlDocument::DocumentElement() const {
  return TXmlNode(doc_->document_element().internal_object());
}

}  // namespace vantor
