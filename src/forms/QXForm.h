// TQXForm: the base of every window of the framework. It owns the code
// converter that brings the program's simplified-Chinese texts to the
// interface's code page and the language controller that translates the
// window into the interface language, and it gives one-image button glyphs
// their disabled image when the form is created.
//
// Translation walks the form's class chain root-most first, so a level's
// package translates what it adds and a descendant's package has the last
// word on anything both name.
#pragma once

#include "platform/ui/DialogHost.h"
#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>

namespace vantor {

class TCodeConverter;
class TQxLangController;

class TQXForm : public TForm {
  Q_OBJECT

public:
  explicit TQXForm(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TQXForm() override;

  // --- components ---
  TCodeConverter* QxConverter;
  TQxLangController* LangController;

  // --- fields ---
  bool Converted = false;        // the form's texts were converted once
  bool TranslateOnShow = false;  // true after FormCreate; program forms translate in InitForm

  // --- translation ---
  // The object with the package of every class of its chain below TForm.
  virtual void TranslateForm(QObject* object);
  // The same, the walk also stopping below TQXForm (for data modules).
  virtual void TranslateModule(QObject* object);
  // Converts the whole form once; later calls do nothing.
  void ConvertOnce();
  // The translated text of key in the class's package, else the default
  // (passed through the converter first when convert is set).
  QString GetText(const QString& className, const QString& key, bool convert, const QString& defaultText) const;

  // --- the converter's settings and messages ---
  TModalResult ShowConvertedMessage(const QString& text, TMsgDlgType dlgType, TMsgDlgButtons buttons);
  QString SystemCodePage() const;
  QString UICodePage() const;
  quint8 UIConvertMode() const;
  quint8 DBConvertMode() const;

  // --- handlers ---
  void FormCreate(QObject* sender);
  void FormShow(QObject* sender);

private:
  void Translate(QObject* object, const QStringList& stopBefore);
  void PrepareComponent(QObject* component);
};

// Gives a one-image glyph its disabled image; glyphs already holding more
// images are left alone. The lookup combo's button and any control that
// publishes "Glyph" (a pixmap) and "NumGlyphs" are treated.
void PrepareDisabledGlyph(QObject* component);

}  // namespace vantor
