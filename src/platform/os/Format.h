// Format: message texts with %-specifiers filled from a list of values, the
// way the program's message table and every caller write them:
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// type (either case): d u x (integers; precision = least digits), f e g n
// (numbers; precision = decimals for f and n, significant digits for e and
// g), s (any plain value as text; precision = most characters). Width and
// precision may be "*", taken from the next value. "%%" is one "%".
//
// Message texts come from a table users edit, so a text never makes Format
// fail: a "%" that starts no specifier, a specifier without a value left, or
// a value that does not fit its type, stays in the result as it was written
// (the value it would have taken is passed over).
#pragma once

#include <QString>
#include <QVariantList>

namespace vantor {

QString Format(const QString& format, const QVariantList& args);

}  // namespace vantor
