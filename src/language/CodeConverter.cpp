// The code converter's configuration, value conversion, fonts and message
// boxes. Form conversion lives in CodeConverterForm.cpp.
#include "language/CodeConverter.h"

#include "language/LangComponents.h"
#include "platform/variant/Variants.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace vantor {

// Codes pages and modes are loaded before the translator decision. Only a non-zero UIConvertMode
// creates a translator, so a DBConvertMode set on its own converts nothing.
TCodeConverter::TCodeConverter(QObject* owner, TDesignType designType) : QObject(owner), designType_(designType) {
  LoadCodePages();
  if (uiConvertMode_ != 0)
    translator_ = std::make_unique<TTranslator>();
}

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::LoadCodePages() {
  // The server design type reads the server-side configuration; any other type reads the client
  // side.
  const auto ini = ReadSideIni(designType_ == dtServer);
  systemCodePage_ = ini->SystemCodePage;
  uiCodePage_ = ini->UICodePage;
  dbCodePage_ = ini->DBCodePage;
  uiConvertMode_ = ini->UIConvertMode;
  dbConvertMode_ = ini->DBConvertMode;
}

// --- values ----------------------------------------------------------------------------------

QString TCodeConverter::ConvertText(int direction, const QString& text) const {
  // Only directions 1 and 2 convert; for example, mode 4 passed as a direction returns the text
  // unchanged.
  if (direction == cdBIG5ToGB)
    return BIG5ToGB(text);
  if (direction == cdGBToBIG5)
    return GBToBIG5(text);
  return text;
}

QString TCodeConverter::BIG5ToGB(const QString& text) const {
  // Without a translator, or with empty text, the text comes back as is.
  return translator_ && !text.isEmpty() ? translator_->BIG5ToGB(text) : text;
}

QString TCodeConverter::GBToBIG5(const QString& text) const {
  return translator_ && !text.isEmpty() ? translator_->GBToBIG5(text) : text;
}

QVariant TCodeConverter::ConvertVariant(int direction, const QVariant& value) const {
  // A value with no translator, no real direction, or one that is Unassigned or Null returns
  // unchanged before any recursion.
  if (!translator_ || (direction != cdBIG5ToGB && direction != cdGBToBIG5) || VarIsBlank(value))
    return value;
  // The loop bounds come from Low and High of each dimension, so matrices that do not start at 0
  // are walked completely; each cell recurses.
  if (VarIsMatrix(value)) {
    TVarMatrix matrix = VarToMatrix(value);
    for (int i = matrix.Low(1); i <= matrix.High(1); ++i)
      for (int j = matrix.Low(2); j <= matrix.High(2); ++j)
        matrix.Set(i, j, ConvertVariant(direction, matrix.At(i, j)));
    return QVariant::fromValue(matrix);
  }
  // Each element recurses, so nested lists are converted at every depth.
  if (value.typeId() == QMetaType::QVariantList) {
    QVariantList items = value.toList();
    for (QVariant& item : items)
      item = ConvertVariant(direction, item);
    return items;
  }
  // A non-text value leaves as the string form of VarToStr.
  return ConvertText(direction, VarToStr(value));
}

// The DB mode is used directly as the direction; for example, mode 1 (database BIG5) converts BIG5
// to GB for display.
QVariant TCodeConverter::DBToUI(const QVariant& value) const { return ConvertVariant(dbConvertMode_, value); }

QVariant TCodeConverter::UIToDB(const QVariant& value) const {
  try {
    // The way back reverses the mode, so mode 1 stores GB to BIG5. Any exception is swallowed and
    // the original value returned.
    return ConvertVariant(ReverseDirection(dbConvertMode_), value);
  } catch (...) {
  }
  return value;
}

QVariant TCodeConverter::ProgramToUI(const QVariant& value) const { return ConvertVariant(uiConvertMode_, value); }

QVariant TCodeConverter::UIToProgram(const QVariant& value) const {
  try {
    return ConvertVariant(ReverseDirection(uiConvertMode_), value);
  } catch (...) {
  }
  return value;
}

// --- fonts and messages ----------------------------------------------------------------------

int TCodeConverter::CharsetOfMode(int mode) {
  // Mode 0 maps to GB2312 as well, so even an unconverted interface gets SimSun from
  // ApplyFontCharset.
  switch (mode) {
    case 0: case 1: case 4: return GB2312_CHARSET;
    case 2: case 3: return CHINESEBIG5_CHARSET;
    default: return DEFAULT_CHARSET;
  }
}

void TCodeConverter::ApplyFontCharset(int mode, QFont& font) {
  const int charset = CharsetOfMode(mode);
  if (charset == DEFAULT_CHARSET)
    return;
  font.setFamily(QStringLiteral("SimSun"));
  SetFontCharset(font, charset);
}

void TCodeConverter::ApplyScreenFonts() const {
  // In a non-GUI application there are no menu or tooltip fonts to change.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return;
  // One font, built from the QMenu font, is applied to both menus and menu bars.
  QFont menuFont = QApplication::font("QMenu");
  ApplyFontCharset(uiConvertMode_, menuFont);
  QApplication::setFont(menuFont, "QMenu");
  QApplication::setFont(menuFont, "QMenuBar");
  // The hint window takes its font when it is next shown.
  QFont hintFont = QToolTip::font();
  ApplyFontCharset(uiConvertMode_, hintFont);
  QToolTip::setFont(hintFont);
}

QWidget* TCodeConverter::OwnerForm() const {
  auto* owner = qobject_cast<QWidget*>(parent());
  return owner ? owner->window() : nullptr;
}

TModalResult TCodeConverter::ShowConvertedMessage(const QString& text, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
  QString shown = text;
  // Six spaces are added when either the interface or the system code page is 936.
  if (uiCodePage_ == QLatin1String("936") || systemCodePage_ == QLatin1String("936"))
    shown += QStringLiteral("      ");  // room for the wider Chinese font
  TMessageRequest request = TMessageRequest::Standard(shown, dlgType, buttons);
  // A minimised owner is restored so that the box has a visible parent. The caption comes from its
  // Caption property if it has one, else from the window title.
  if (QWidget* form = OwnerForm()) {
    if (form->isMinimized())
      form->showNormal();
    request.Caption = HasTextProperty(form, QStringLiteral("Caption"))
                          ? GetTextProperty(form, QStringLiteral("Caption"))
                          : form->windowTitle();
    request.Owner = form;
  }
  QFont font;
  ApplyFontCharset(uiConvertMode_, font);
  // Family and charset go into the request only for modes that change the font; other modes keep
  // the dialog defaults.
  if (CharsetOfMode(uiConvertMode_) != DEFAULT_CHARSET) {
    request.FontFamily = font.family();
    request.Charset = CharsetOfMode(uiConvertMode_);
  }
  return MessageDlg(request);
}

}  // namespace vantor
