// Keyboard shortcuts as the component library stores them: a virtual-key
// code in the low byte with flag bits for Shift, Ctrl and Alt, so that a
// number read from a stored form or a language file means the same key here.
#pragma once

#include "platform/ui/KeyCodes.h"

#include <QKeySequence>
#include <QString>

namespace vantor {

using TShortCut = quint16;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(TKeyCode key, TShiftState shift);
// The same shortcut for Qt's menus, which only show it.
QKeySequence ShortCutToKeySequence(TShortCut shortCut);
// "Ctrl+H", "F5"; empty for none.
QString ShortCutToText(TShortCut shortCut);

}  // namespace vantor
