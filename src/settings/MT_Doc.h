// TMT_Doc: the per-company customisation document of a program. The
// application server keeps, per company and program, an XML document that
// names components of the entry form with property values to give them
// (captions, visibility, the panel or page they sit on, item lists, default
// texts, required marks, lookup-window settings) and the look of the fields
// of its grids. This object holds the document, answers questions about it
// and applies it to a form, a grid or a new record; it never writes it back.
//
// Applying is forgiving element by element: a component or field the form
// lacks is skipped, and an element that cannot be applied (a number
// property given a text that is no number, a field that refuses its default)
// is written to the alert log and skipped, so one bad element never keeps
// the rest of a company's settings from the window.
#pragma once

#include "platform/xml/XmlDocument.h"

#include <QPointer>
#include <QString>
#include <memory>

class QObject;
class QWidget;

namespace vantor {

class TCodeConverter;

class TMT_Doc {
public:
  // What GetComponentProperty and GetFieldProperty answer for a setting the
  // document does not have: two NUL characters.
  static const QString kNotSet;

  // The empty document: declaration, comment, an MT_User root with empty
  // CompanyID and ProgID holding one empty Components element.
  TMT_Doc();
  // The empty document, then LoadXml; raises EXmlError on malformed text.
  explicit TMT_Doc(const QString& xml);
  ~TMT_Doc();
  TMT_Doc(const TMT_Doc&) = delete;
  TMT_Doc& operator=(const TMT_Doc&) = delete;

  static QString EmptyDocumentText();

  std::unique_ptr<TXmlDocument> Document;
  TXmlNode RootElement;
  TXmlNode ComponentsElement;
  // The owning form's converter (not owned); element texts pass its
  // ProgramToUI before they are applied. Without one they stay as stored.
  QPointer<TCodeConverter> Converter;

  // Parses the text (the document stays as it was when it is malformed),
  // then finds the root and its Components element, adding one when absent.
  void LoadXml(const QString& xml);

  // Sets one published property by its name from a text value, then acts
  // on the names with a meaning of their own (Parent, DCVisible,
  // DisplayLabel, Items). Raises EConvertError when an integer property is
  // given a text that is no integer.
  void SetComponentProperty(QObject* object, const QString& name, const QString& value) const;

  void ApplyComponentSettings(QWidget* form) const;
  // Puts the DEFAULTTEXT of every visible combo of the form into its field
  // (meant for a record that has just been started).
  void ApplyDefaultTexts(QWidget* form) const;
  // Field settings of the section named after the grid, applied to the
  // fields of the grid's dataset; positions (Index) last, in text order.
  void ApplyGridSettings(QObject* grid, const QString& section) const;

  QString GetComponentProperty(const QString& componentID, const QString& propertyName) const;
  QString GetFieldProperty(const QString& section, const QString& fieldID,
                           const QString& propertyName) const;
  // The last five characters of the ID of every element the XPath
  // (relative to the root) selects, joined by ",".
  QString ListComponentIDs(const QString& xpath) const;

  // The truth a text stands for: false for "N", "FALSE" and "0" (any case),
  // true for everything else, the empty text included.
  static bool TextToBool(const QString& value);

private:
  QString ToUI(const QString& text) const;
  QObject* FindTarget(QWidget* form, const QString& id) const;
  void SetParentByText(QObject* object, const QString& value) const;
};

}  // namespace vantor
