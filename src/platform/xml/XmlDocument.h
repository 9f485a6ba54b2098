// The XML document object of the platform: parsing a text into a tree,
// walking and changing it, selecting nodes by XPath, and writing it back as
// text. Stored documents declare a legacy encoding ("GB2312") but reach the
// program as Unicode text already decoded; the declaration is kept as it
// stands and the text is parsed as Unicode, so characters outside that
// encoding survive a round trip.
//
// TXmlNode is a handle: cheap to copy, valid as long as its document lives
// and the node has not been removed. A null handle answers empty names,
// empty texts and null children, so chains of look-ups need no checks in
// between.
#pragma once

#include "platform/os/Exceptions.h"

#include <QList>
#include <QString>
#include <memory>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace vantor {

// A malformed text or XPath expression. For a text, Line and Column
// (1-based, in characters) and Offset (0-based, in characters) point at
// where the parser gave up; for an expression Line is 0 and Offset is the
// position in the expression.
class EXmlError : public Exception {
public:
  EXmlError(QString message, int line, int column, qsizetype offset)
      : Exception(std::move(message)), line_(line), column_(column), offset_(offset) {}
  QString ClassName() const override { return QStringLiteral("EXmlError"); }
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<EXmlError>(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
  int Line() const { return line_; }
  int Column() const { return column_; }
  qsizetype Offset() const { return offset_; }

private:
  int line_;
  int column_;
  qsizetype offset_;
};

class TXmlNode {
public:
  enum TKind { nkNull, nkDocument, nkElement, nkText, nkCData, nkComment, nkDeclaration, nkOther };

  TXmlNode() = default;
  explicit TXmlNode(pugi::xml_node_struct* node) : node_(node) {}

  bool IsNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const TXmlNode& other) const = default;
  TKind Kind() const;
  bool IsElement() const { return Kind() == nkElement; }

  // Element name (case as written); empty for nodes without one.
  QString Name() const;
  // The text of every text and CDATA node below, in document order, as a
  // DOM document's "text" gives it.
  QString Text() const;
  // Replaces the children of an element by one text node.
  void SetText(const QString& text);

  bool HasAttribute(const QString& name) const;
  QString Attribute(const QString& name) const;   // empty when missing
  void SetAttribute(const QString& name, const QString& value);

  TXmlNode Parent() const;
  QList<TXmlNode> ChildElements() const;
  // The first child element of that exact name, else a null node.
  TXmlNode ChildElement(const QString& name) const;
  // The first child element of that name whose attribute has that value.
  TXmlNode ChildElementWith(const QString& name, const QString& attribute,
                            const QString& value) const;
  // Creates an element of that name as the last child; raises EXmlError on
  // a node that cannot hold elements or a name that is no XML name.
  TXmlNode AppendElement(const QString& name);
  void RemoveChild(const TXmlNode& child);

  // XPath relative to this node. Raise EXmlError for a malformed expression.
  QList<TXmlNode> SelectNodes(const QString& xpath) const;
  TXmlNode SelectSingleNode(const QString& xpath) const;

  pugi::xml_node_struct* Handle() const { return node_; }

private:
  pugi::xml_node_struct* node_ = nullptr;
};

class TXmlDocument {
public:
  // The declaration stored documents open with.
  static constexpr const char* kStoredVersion = "1.0";
  static constexpr const char* kStoredEncoding = "GB2312";

  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // Parses the text, declaration and comments included. On a malformed text
  // raises EXmlError and leaves the document as it was.
  void LoadXml(const QString& text);
  // The whole document as text, without added blanks or line breaks; the
  // declaration is written when the document has one.
  QString Xml() const;
  // Puts the stored declaration (version "1.0", encoding "GB2312") in front
  // when the document has none.
  void EnsureDeclaration();

  TXmlNode Root() const;              // the document node itself
  TXmlNode DocumentElement() const;   // null when there is none
  QList<TXmlNode> SelectNodes(const QString& xpath) const { return Root().SelectNodes(xpath); }
  TXmlNode SelectSingleNode(const QString& xpath) const { return Root().SelectSingleNode(xpath); }

private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace vantor
