/*
 * Turns a TColor into a QColor. A negative value is a system colour, and its low byte picks either
 * a palette role or a fixed caption colour. Any other value holds red, green and blue in its low,
 * middle and high bytes.
 */
#include "controls/CtlColors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace vantor {

namespace {

QColor SystemColor(int index, const QPalette& p) {
  switch (index) {
    case 2: return QColor(10, 36, 106);     // active caption
    case 3: return QColor(128, 128, 128);   // inactive caption
    case 9: return QColor(255, 255, 255);   // active caption text
    case 19: return QColor(212, 208, 200);  // inactive caption text
    case 5: return p.color(QPalette::Base);
    case 8: return p.color(QPalette::Text);
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);
    case 17: return p.color(QPalette::Disabled, QPalette::Text);
    case 18: return p.color(QPalette::ButtonText);
    case 20: return p.color(QPalette::Light);
    // Any index not listed falls back to the palette's window colour.
    default: return p.color(QPalette::Window);
  }
}

}  // namespace

QColor ColorToQColor(TColor color, const QWidget* widget) {
  // SysColor sets the top bit, so every system constant is negative, and masking with 0xFF keeps
  // its index: clWindow gives 5, which is the palette's Base.
  if (color < 0) {
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return SystemColor(color & 0xFF, palette);
  }
  // The bytes are in BGR order: clRed (0x0000FF) gives red 255, green 0, blue 0, and the top byte
  // is ignored.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace vantor
