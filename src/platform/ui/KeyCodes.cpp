// The one table between Qt's keys and virtual-key codes.
#include "platform/ui/KeyCodes.h"

#include <QKeyEvent>
#include <array>

namespace vantor {

namespace {

// One pairing of a Qt key with a virtual-key code. Both look-ups scan kKeys in order and take the
// first match.
struct TKeyPair {
  int QtKey;
  TKeyCode Code;
};

// Keys that are neither letters, digits nor function keys. Where two Qt keys
// give one code (a character and its shifted form), the unshifted one comes
// first, so the reverse look-up finds it.
constexpr std::array kKeys{
    TKeyPair{Qt::Key_Backspace, VK_BACK},     TKeyPair{Qt::Key_Tab, VK_TAB},
    TKeyPair{Qt::Key_Backtab, VK_TAB},        TKeyPair{Qt::Key_Clear, VK_CLEAR},
    TKeyPair{Qt::Key_Return, VK_RETURN},      TKeyPair{Qt::Key_Enter, VK_RETURN},
    TKeyPair{Qt::Key_Shift, VK_SHIFT},        TKeyPair{Qt::Key_Control, VK_CONTROL},
    TKeyPair{Qt::Key_Alt, VK_MENU},           TKeyPair{Qt::Key_Pause, VK_PAUSE},
    TKeyPair{Qt::Key_CapsLock, VK_CAPITAL},   TKeyPair{Qt::Key_Escape, VK_ESCAPE},
    TKeyPair{Qt::Key_Space, VK_SPACE},        TKeyPair{Qt::Key_PageUp, VK_PRIOR},
    TKeyPair{Qt::Key_PageDown, VK_NEXT},      TKeyPair{Qt::Key_End, VK_END},
    TKeyPair{Qt::Key_Home, VK_HOME},          TKeyPair{Qt::Key_Left, VK_LEFT},
    TKeyPair{Qt::Key_Up, VK_UP},              TKeyPair{Qt::Key_Right, VK_RIGHT},
    TKeyPair{Qt::Key_Down, VK_DOWN},          TKeyPair{Qt::Key_Print, VK_SNAPSHOT},
    TKeyPair{Qt::Key_Insert, VK_INSERT},      TKeyPair{Qt::Key_Delete, VK_DELETE},
    TKeyPair{Qt::Key_Help, VK_HELP},          TKeyPair{Qt::Key_Menu, VK_APPS},
    TKeyPair{Qt::Key_NumLock, VK_NUMLOCK},    TKeyPair{Qt::Key_ScrollLock, VK_SCROLL},
    TKeyPair{Qt::Key_Semicolon, VK_OEM_1},    TKeyPair{Qt::Key_Colon, VK_OEM_1},
    TKeyPair{Qt::Key_Equal, VK_OEM_PLUS},     TKeyPair{Qt::Key_Plus, VK_OEM_PLUS},
    TKeyPair{Qt::Key_Comma, VK_OEM_COMMA},    TKeyPair{Qt::Key_Less, VK_OEM_COMMA},
    TKeyPair{Qt::Key_Minus, VK_OEM_MINUS},    TKeyPair{Qt::Key_Underscore, VK_OEM_MINUS},
    TKeyPair{Qt::Key_Period, VK_OEM_PERIOD},  TKeyPair{Qt::Key_Greater, VK_OEM_PERIOD},
    TKeyPair{Qt::Key_Slash, VK_OEM_2},        TKeyPair{Qt::Key_Question, VK_OEM_2},
    TKeyPair{Qt::Key_QuoteLeft, VK_OEM_3},    TKeyPair{Qt::Key_AsciiTilde, VK_OEM_3},
    TKeyPair{Qt::Key_BracketLeft, VK_OEM_4},  TKeyPair{Qt::Key_BraceLeft, VK_OEM_4},
    TKeyPair{Qt::Key_Backslash, VK_OEM_5},    TKeyPair{Qt::Key_Bar, VK_OEM_5},
    TKeyPair{Qt::Key_BracketRight, VK_OEM_6}, TKeyPair{Qt::Key_BraceRight, VK_OEM_6},
    TKeyPair{Qt::Key_Apostrophe, VK_OEM_7},   TKeyPair{Qt::Key_QuoteDbl, VK_OEM_7},
    // The shifted digits of the main keyboard are their digit keys.
    TKeyPair{Qt::Key_Exclam, '1'},            TKeyPair{Qt::Key_At, '2'},
    TKeyPair{Qt::Key_NumberSign, '3'},        TKeyPair{Qt::Key_Dollar, '4'},
    TKeyPair{Qt::Key_Percent, '5'},           TKeyPair{Qt::Key_AsciiCircum, '6'},
    TKeyPair{Qt::Key_Ampersand, '7'},         TKeyPair{Qt::Key_Asterisk, '8'},
    TKeyPair{Qt::Key_ParenLeft, '9'},         TKeyPair{Qt::Key_ParenRight, '0'},
};

// The keypad's own codes for the keys that the main keyboard has too.
TKeyCode KeypadCode(int qtKey) {
  // Keypad digits get their own codes, so Key_7 gives VK_NUMPAD0 + 7, and the keypad comma and
  // period both give VK_DECIMAL. Any other key returns 0, so the caller falls back to the main
  // keyboard's code; keypad Enter, for example, gives VK_RETURN.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return TKeyCode(VK_NUMPAD0 + (qtKey - Qt::Key_0));
  switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    default: return 0;
  }
}

}  // namespace

TKeyCode VirtualKeyOfQtKey(int qtKey, bool keypad) {
  if (keypad)
    if (const TKeyCode code = KeypadCode(qtKey))
      return code;
  // Letters give their upper-case code whatever the shift state: Key_C gives 'C'.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    return TKeyCode('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return TKeyCode('0' + (qtKey - Qt::Key_0));
  // The function keys form one run: Key_F5 gives VK_F1 + 4.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return TKeyCode(VK_F1 + (qtKey - Qt::Key_F1));
  for (const TKeyPair& pair : kKeys)
    if (pair.QtKey == qtKey)
      return pair.Code;
  // 0 means the key has no code. TForm's key preview then skips OnKeyDown but still delivers the
  // key.
  return 0;
}

// This is the reverse of VirtualKeyOfQtKey, used when a handler changed the key, but it is not an
// exact inverse. A code reached from several Qt keys gives only one of them, so VK_TAB gives
// Key_Tab rather than Key_Backtab, and VK_NUMPAD5 gives the main keyboard's Key_5.
int QtKeyOfVirtualKey(TKeyCode key) {
  if (key >= 'A' && key <= 'Z')
    return Qt::Key_A + (key - 'A');
  if (key >= '0' && key <= '9')
    return Qt::Key_0 + (key - '0');
  // The upper bound is exclusive, so VK_F1..VK_F1 + 23 map to Key_F1..Key_F24.
  if (key >= VK_F1 && key < VK_F1 + 24)
    return Qt::Key_F1 + (key - VK_F1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
    return Qt::Key_0 + (key - VK_NUMPAD0);
  // The first match wins, which is why the table lists the unshifted key first: VK_OEM_1 gives
  // Key_Semicolon, not Key_Colon.
  for (const TKeyPair& pair : kKeys)
    if (pair.Code == key)
      return pair.QtKey;
  // The keypad operators have no entry in kKeys and come back as the main keyboard's keys.
  switch (key) {
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_DIVIDE: return Qt::Key_Slash;
    default: return 0;
  }
}

TKeyCode VirtualKeyOf(const QKeyEvent& event) {
  // Only the keypad modifier changes the code. Shift does not, so Key_Exclam still gives '1'
  // through the table.
  return VirtualKeyOfQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// Meta and the keypad flag are dropped; only Shift, Alt and Control reach the shift state.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  TShiftState state;
  if (modifiers.testFlag(Qt::ShiftModifier))
    state.Include(ssShift);
  if (modifiers.testFlag(Qt::AltModifier))
    state.Include(ssAlt);
  if (modifiers.testFlag(Qt::ControlModifier))
    state.Include(ssCtrl);
  return state;
}

TShiftState ShiftStateOf(const QKeyEvent& event) { return ShiftStateOf(event.modifiers()); }

}  // namespace vantor
