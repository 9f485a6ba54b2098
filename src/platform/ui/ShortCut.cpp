/*
 * Packs a key code and Shift, Ctrl and Alt into the library's 16-bit shortcut and turns it into a
 * Qt key sequence for display.
 */
#include "platform/ui/ShortCut.h"

namespace vantor {

TShortCut ShortCut(TKeyCode key, TShiftState shift) {
  // Only codes 1 to 255 fit the low byte; H (72) with Ctrl gives 0x4048.
  if (key == 0 || key > 0xFF) return scNone;
  TShortCut result = TShortCut(key);
  if (shift.Contains(ssShift)) result |= scShift;
  if (shift.Contains(ssCtrl)) result |= scCtrl;
  if (shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut) {
  const int qtKey = QtKeyOfVirtualKey(TKeyCode(shortCut & 0xFF));
  // A code with no Qt key gives an empty sequence.
  if (shortCut == scNone || qtKey == 0) return QKeySequence();
  Qt::KeyboardModifiers mods;
  if (shortCut & scShift) mods |= Qt::ShiftModifier;
  if (shortCut & scCtrl) mods |= Qt::ControlModifier;
  if (shortCut & scAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, Qt::Key(qtKey)));
}

QString ShortCutToText(TShortCut shortCut) {
  return ShortCutToKeySequence(shortCut).toString(QKeySequence::PortableText);
}

}  // namespace vantor
