// System colours map onto palette roles so that the controls follow the
// desktop's theme; the caption and border colours describe window frames
// that Qt leaves to the window manager, so they come from a fixed table
// of the classic desktop scheme.
#include "platform/ui/Colors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>

namespace vantor {

namespace {

struct TSystemEntry {
  int Index;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// Indices with a palette role.
constexpr TSystemEntry kRoles[] = {
    {0, QPalette::Active, QPalette::Button},           // scroll bar
    {4, QPalette::Active, QPalette::Window},           // menu
    {5, QPalette::Active, QPalette::Base},             // window
    {7, QPalette::Active, QPalette::WindowText},       // menu text
    {8, QPalette::Active, QPalette::Text},             // window text
    {13, QPalette::Active, QPalette::Highlight},
    {14, QPalette::Active, QPalette::HighlightedText},
    {15, QPalette::Active, QPalette::Button},          // button face
    {16, QPalette::Active, QPalette::Dark},            // button shadow
    {17, QPalette::Disabled, QPalette::Text},          // grey text
    {18, QPalette::Active, QPalette::ButtonText},
    {20, QPalette::Active, QPalette::Light},           // button highlight
    {21, QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    {22, QPalette::Active, QPalette::Midlight},        // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},     // info text
    {24, QPalette::Active, QPalette::ToolTipBase},     // info background
    {26, QPalette::Active, QPalette::Link},            // hot light
    {29, QPalette::Active, QPalette::Highlight},       // menu highlight
    {30, QPalette::Active, QPalette::Window},          // menu bar
};

// Indices without one: window frames and the desktop.
struct TFixedEntry {
  int Index;
  QRgb Rgb;
};
constexpr TFixedEntry kFixed[] = {
    {1, qRgb(58, 110, 165)},     // desktop
    {2, qRgb(10, 36, 106)},      // active caption
    {3, qRgb(128, 128, 128)},    // inactive caption
    {6, qRgb(0, 0, 0)},          // window frame
    {9, qRgb(255, 255, 255)},    // caption text
    {10, qRgb(212, 208, 200)},   // active border
    {11, qRgb(212, 208, 200)},   // inactive border
    {12, qRgb(128, 128, 128)},   // application work space
    {19, qRgb(212, 208, 200)},   // inactive caption text
    {27, qRgb(166, 202, 240)},   // active caption gradient
    {28, qRgb(192, 192, 192)},   // inactive caption gradient
};

QPalette ApplicationPalette() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette()
                                                                  : QGuiApplication::palette();
}

QColor SystemToQColor(int index, const QPalette& palette) {
  for (const TSystemEntry& e : kRoles)
    if (e.Index == index) return palette.color(e.Group, e.Role);
  for (const TFixedEntry& e : kFixed)
    if (e.Index == index) return QColor(e.Rgb);
  // An index the table does not know: the window text colour, as visible
  // a choice as any.
  return palette.color(QPalette::Active, QPalette::Text);
}

}  // namespace

QColor ColorToQColor(TColor color) { return ColorToQColor(color, ApplicationPalette()); }

QColor ColorToQColor(TColor color, const QPalette& palette) {
  if (color == clNone) return QColor(Qt::transparent);
  if (color == clDefault) return palette.color(QPalette::Active, QPalette::Base);
  if (IsSystemColor(color)) return SystemToQColor(int(std::uint32_t(color) & 0xFFu), palette);
  const std::uint32_t bgr = std::uint32_t(color);
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& color) { return RGBToColor(color.red(), color.green(), color.blue()); }

TColor ColorToRGB(TColor color, const QPalette& palette) {
  if (!IsSystemColor(color) && color != clDefault) return color;
  return QColorToColor(ColorToQColor(color, palette));
}

std::optional<TColor> IdentToColor(const QString& ident) {
  static const QHash<QString, TColor> colors = [] {
    QHash<QString, TColor> map{
        {QStringLiteral("clblack"), 0x000000},     {QStringLiteral("clmaroon"), 0x000080},
        {QStringLiteral("clgreen"), 0x008000},     {QStringLiteral("clolive"), 0x008080},
        {QStringLiteral("clnavy"), 0x800000},      {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x808000},      {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0},    {QStringLiteral("clred"), 0x0000FF},
        {QStringLiteral("cllime"), 0x00FF00},      {QStringLiteral("clyellow"), 0x00FFFF},
        {QStringLiteral("clblue"), 0xFF0000},      {QStringLiteral("clfuchsia"), 0xFF00FF},
        {QStringLiteral("claqua"), 0xFFFF00},      {QStringLiteral("clltgray"), 0xC0C0C0},
        {QStringLiteral("cldkgray"), 0x808080},    {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clmoneygreen"), 0xC0DCC0}, {QStringLiteral("clskyblue"), 0xF0CAA6},
        {QStringLiteral("clcream"), 0xF0FBFF},     {QStringLiteral("clmedgray"), 0xA4A0A0},
        {QStringLiteral("clnone"), 0x1FFFFFFF},    {QStringLiteral("cldefault"), 0x20000000}};
    // System colours: the system's colour index with the high bit set.
    const char* system[] = {"clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu",
                            "clWindow", "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText",
                            "clActiveBorder", "clInactiveBorder", "clAppWorkSpace", "clHighlight",
                            "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText", "clBtnText",
                            "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight",
                            "clInfoText", "clInfoBk"};
    for (int i = 0; i < int(std::size(system)); ++i)
      map.insert(QString::fromLatin1(system[i]).toLower(), SystemColor(i));
    return map;
  }();
  const auto it = colors.constFind(ident.trimmed().toLower());
  return it == colors.constEnd() ? std::nullopt : std::optional<TColor>(it.value());
}

}  // namespace vantor
