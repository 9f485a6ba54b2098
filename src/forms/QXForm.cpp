// The framework's form base: conversion, translation, disabled glyphs.
#include "forms/QXForm.h"

#include "cvpkg/QxBtnDBCombo.h"
#include "language/CodeConverter.h"
#include "language/LangComponents.h"
#include "language/LanguageController.h"
#include "platform/ui/DisabledGlyph.h"

#include <QFont>
#include <QPixmap>
#include <QVariant>

namespace vantor {

namespace {

// Property names read and written through the meta-object system, so any component publishing them
// is treated, whatever its class.
const char* const kFontName = "Font";
const char* const kImeName = "ImeName";

// The classes where a translation walk ends: the form base of the widget
// library and everything beneath it.
QStringList FormStops() { return {QStringLiteral("TForm"), QStringLiteral("QWidget"), QStringLiteral("QObject")}; }

// Builds the two-image glyph from a single one, taking the transparent colour from the glyph
// itself and the disabled colours from the given palette.
QImage WithDisabledImage(const QImage& glyph, const QPalette& palette) {
  return GlyphWithDisabledImage(glyph, GlyphTransparentColor(glyph), TGlyphColors::FromPalette(palette));
}

}  // namespace

// The lookup combo is recognised by type, handled through its own accessors and then left; every
// other component goes through the generic "Glyph" and "NumGlyphs" properties.
void PrepareDisabledGlyph(QObject* component) {
  if (auto* combo = qobject_cast<TQxBtnDBCombo*>(component)) {
    if (!combo->Glyph().isNull() && combo->NumGlyphs() == 1)
      combo->SetGlyph(QPixmap::fromImage(WithDisabledImage(combo->Glyph().toImage(), combo->palette())));
    return;
  }
  const QVariant glyph = component->property("Glyph");
  const QVariant count = component->property("NumGlyphs");
  // A component without a NumGlyphs property reads as 0 here and is skipped, as is one whose count
  // is already 2 or more.
  if (!glyph.canConvert<QPixmap>() || count.toInt() != 1) return;
  const QPixmap pixmap = glyph.value<QPixmap>();
  if (pixmap.isNull()) return;
  const auto* widget = qobject_cast<const QWidget*>(component);
  // A component that is not a widget has no palette of its own, so the default palette supplies
  // the disabled colours.
  const QImage image = WithDisabledImage(pixmap.toImage(), widget ? widget->palette() : QPalette());
  component->setProperty("Glyph", QPixmap::fromImage(image));
  // Raising the count to 2 makes a later pass over the same component stop at the count check
  // instead of deriving a disabled image again.
  component->setProperty("NumGlyphs", 2);
}

TQXForm::TQXForm(QObject* owner, QWidget* parent)
    : TForm(owner, parent),
      QxConverter(new TCodeConverter(this, dtClient)),
      LangController(new TQxLangController(this)) {
  QxConverter->setObjectName(QStringLiteral("QxConverter"));
  LangController->setObjectName(QStringLiteral("LangController"));
  LangController->SetDesignType(dtClient);
  // Key preview lets the form's key handlers see a key before the focused control does, which the
  // Enter and function-key handling of derived forms relies on.
  SetKeyPreview(true);
  // With -1, Qt sets each tooltip's display time from the length of its text.
  setToolTipDuration(-1);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(13);
  setFont(font);
  OnCreate.Set(QStringLiteral("FormCreate"), [this](QObject* sender) { FormCreate(sender); });
  OnShow.Set(QStringLiteral("FormShow"), [this](QObject* sender) { FormShow(sender); });
}

TQXForm::~TQXForm() = default;

void TQXForm::FormCreate(QObject*) {
  // Clearing Converted lets ConvertOnce run once for this form; TranslateOnShow makes FormShow
  // translate, which program forms switch off again because they translate in InitForm.
  Converted = false;
  TranslateOnShow = true;
  for (QObject* component : Components()) PrepareComponent(component);
}

void TQXForm::PrepareComponent(QObject* component) {
  // Input-method names are per machine; a stored one would pick a method the
  // user may not have.
  if (component->property(kImeName).isValid()) component->setProperty(kImeName, QString());
  // The Font property of each component is replaced only under UI code page "437"; under any other
  // code page the designed font is kept.
  if (UICodePage() == QLatin1String("437") && HasFontProperty(component, QLatin1String(kFontName))) {
    QFont font = GetFontProperty(component, QLatin1String(kFontName));
    font.setFamily(QStringLiteral("Tahoma"));
    SetFontCharset(font, 134);
    SetFontProperty(component, QLatin1String(kFontName), font);
  }
  PrepareDisabledGlyph(component);
}

void TQXForm::FormShow(QObject*) {
  if (TranslateOnShow) TranslateForm(this);
}

void TQXForm::Translate(QObject* object, const QStringList& stopBefore) {
  if (!object) return;
  // LangClassNames gives the object's class chain down to the stop classes, and the component is
  // translated with the package of each name in it.
  TranslateComponent(*LangController, object, LangClassNames(object, stopBefore));
}

void TQXForm::TranslateForm(QObject* object) { Translate(object, FormStops()); }

void TQXForm::TranslateModule(QObject* object) {
  // Data modules stop one level higher, so the TQXForm level's package is not applied to them.
  Translate(object, FormStops() << QStringLiteral("TQXForm"));
}

void TQXForm::ConvertOnce() {
  if (Converted) return;
  // The flag is set before converting, so a second call, even one made while the conversion is
  // still running, returns at once.
  Converted = true;
  QxConverter->ConvertForm(this, QString(), true);
}

QString TQXForm::GetText(const QString& className, const QString& key, bool convert,
                         const QString& defaultText) const {
  // Only the fallback is converted: a text found in the package is returned as stored.
  const QString fallback = convert ? QxConverter->ProgramToUI(defaultText).toString() : defaultText;
  return GetLangMessage(LangController->DesignType(), className, key, fallback);
}

TModalResult TQXForm::ShowConvertedMessage(const QString& text, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
  return QxConverter->ShowConvertedMessage(text, dlgType, buttons);
}

QString TQXForm::SystemCodePage() const { return QxConverter->SystemCodePage(); }
QString TQXForm::UICodePage() const { return QxConverter->UICodePage(); }
quint8 TQXForm::UIConvertMode() const { return QxConverter->UIConvertMode(); }
quint8 TQXForm::DBConvertMode() const { return QxConverter->DBConvertMode(); }

}  // namespace vantor
