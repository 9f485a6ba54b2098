// Keys as the forms' handlers see them: virtual-key codes with a shift state,
// the way every key rule of the program is written ("F2 opens the lookup",
// "V with exactly Ctrl+Alt"). Qt's key events are translated here, once, by
// one table, so that no handler ever compares Qt key numbers.
//
// The codes are those of the desktop platform the rules were written for;
// letters and digits are their upper-case character codes. Punctuation keys
// follow the US layout, with the shifted and unshifted character of one key
// giving the same code.
#pragma once

#include <QtGlobal>
#include <qnamespace.h>
#include <initializer_list>

class QKeyEvent;

namespace vantor {

// A key code as handlers receive it, by reference: 0 means "no key".
using TKeyCode = quint16;

inline constexpr TKeyCode VK_BACK = 8;
inline constexpr TKeyCode VK_TAB = 9;
inline constexpr TKeyCode VK_CLEAR = 12;
inline constexpr TKeyCode VK_RETURN = 13;
inline constexpr TKeyCode VK_SHIFT = 16;
inline constexpr TKeyCode VK_CONTROL = 17;
inline constexpr TKeyCode VK_MENU = 18;  // Alt
inline constexpr TKeyCode VK_PAUSE = 19;
inline constexpr TKeyCode VK_CAPITAL = 20;
inline constexpr TKeyCode VK_ESCAPE = 27;
inline constexpr TKeyCode VK_SPACE = 32;
inline constexpr TKeyCode VK_PRIOR = 33;  // Page Up
inline constexpr TKeyCode VK_NEXT = 34;   // Page Down
inline constexpr TKeyCode VK_END = 35;
inline constexpr TKeyCode VK_HOME = 36;
inline constexpr TKeyCode VK_LEFT = 37;
inline constexpr TKeyCode VK_UP = 38;
inline constexpr TKeyCode VK_RIGHT = 39;
inline constexpr TKeyCode VK_DOWN = 40;
inline constexpr TKeyCode VK_SNAPSHOT = 44;
inline constexpr TKeyCode VK_INSERT = 45;
inline constexpr TKeyCode VK_DELETE = 46;
inline constexpr TKeyCode VK_HELP = 47;
inline constexpr TKeyCode VK_APPS = 93;
inline constexpr TKeyCode VK_NUMPAD0 = 96;  // ... VK_NUMPAD9 = 105
inline constexpr TKeyCode VK_MULTIPLY = 106;
inline constexpr TKeyCode VK_ADD = 107;
inline constexpr TKeyCode VK_SUBTRACT = 109;
inline constexpr TKeyCode VK_DECIMAL = 110;
inline constexpr TKeyCode VK_DIVIDE = 111;
inline constexpr TKeyCode VK_F1 = 112;
inline constexpr TKeyCode VK_F2 = 113;
inline constexpr TKeyCode VK_F3 = 114;
inline constexpr TKeyCode VK_F4 = 115;
inline constexpr TKeyCode VK_F5 = 116;
inline constexpr TKeyCode VK_F6 = 117;
inline constexpr TKeyCode VK_F7 = 118;
inline constexpr TKeyCode VK_F8 = 119;
inline constexpr TKeyCode VK_F9 = 120;
inline constexpr TKeyCode VK_F10 = 121;
inline constexpr TKeyCode VK_F11 = 122;
inline constexpr TKeyCode VK_F12 = 123;
inline constexpr TKeyCode VK_NUMLOCK = 144;
inline constexpr TKeyCode VK_SCROLL = 145;
inline constexpr TKeyCode VK_OEM_1 = 186;       // ; :
inline constexpr TKeyCode VK_OEM_PLUS = 187;    // = +
inline constexpr TKeyCode VK_OEM_COMMA = 188;   // , <
inline constexpr TKeyCode VK_OEM_MINUS = 189;   // - _
inline constexpr TKeyCode VK_OEM_PERIOD = 190;  // . >
inline constexpr TKeyCode VK_OEM_2 = 191;       // / ?
inline constexpr TKeyCode VK_OEM_3 = 192;       // ` ~
inline constexpr TKeyCode VK_OEM_4 = 219;       // [ {
inline constexpr TKeyCode VK_OEM_5 = 220;       // \ |
inline constexpr TKeyCode VK_OEM_6 = 221;       // ] }
inline constexpr TKeyCode VK_OEM_7 = 222;       // ' "

// Elements of a shift state, numbered as the component library numbers them.
enum TShiftStateElement { ssShift = 0, ssAlt = 1, ssCtrl = 2, ssLeft = 3, ssRight = 4, ssMiddle = 5, ssDouble = 6 };

class TShiftState {
public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftStateElement> elements) {
    for (TShiftStateElement e : elements)
      bits_ |= Bit(e);
  }
  constexpr bool Contains(TShiftStateElement e) const { return (bits_ & Bit(e)) != 0; }
  constexpr TShiftState& Include(TShiftStateElement e) { bits_ |= Bit(e); return *this; }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  constexpr unsigned Bits() const { return bits_; }
  constexpr bool operator==(const TShiftState&) const = default;

private:
  static constexpr unsigned Bit(TShiftStateElement e) { return 1u << unsigned(e); }
  unsigned bits_ = 0;
};

// The virtual-key code of a Qt key (Qt::Key), 0 when the table has none.
// keypad: the key came from the numeric keypad (digits and operators there
// have codes of their own).
TKeyCode VirtualKeyOfQtKey(int qtKey, bool keypad = false);
// The Qt key that gives the code (the unshifted one where two do), or 0.
int QtKeyOfVirtualKey(TKeyCode key);
TKeyCode VirtualKeyOf(const QKeyEvent& event);
// Shift, Ctrl and Alt of Qt's keyboard modifiers.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
TShiftState ShiftStateOf(const QKeyEvent& event);

}  // namespace vantor
