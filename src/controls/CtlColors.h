// Colours of the check, radio and page controls: TColor values (BGR, with
// the negative system-colour constants) turned into what a painter uses.
// System colours come from the widget's palette; the window-caption colours
// have no palette role, so they are the desktop's classic fixed ones.
#pragma once

#include <QColor>

class QWidget;

namespace vantor {

using TColor = int;

constexpr TColor SysColor(int index) { return int(0x80000000u | unsigned(index)); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clActiveCaption = SysColor(2);
inline constexpr TColor clInactiveCaption = SysColor(3);
inline constexpr TColor clWindow = SysColor(5);
inline constexpr TColor clWindowText = SysColor(8);
inline constexpr TColor clCaptionText = SysColor(9);
inline constexpr TColor clHighlight = SysColor(13);
inline constexpr TColor clHighlightText = SysColor(14);
inline constexpr TColor clBtnFace = SysColor(15);
inline constexpr TColor clGrayText = SysColor(17);
inline constexpr TColor clBtnText = SysColor(18);
inline constexpr TColor clInactiveCaptionText = SysColor(19);
inline constexpr TColor clBtnHighlight = SysColor(20);

// The colour to paint with; system colours through the widget's palette
// (the application's when widget is null).
QColor ColorToQColor(TColor color, const QWidget* widget = nullptr);

}  // namespace vantor
