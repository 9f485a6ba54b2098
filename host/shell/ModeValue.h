// The field values that start a program adding (run mode 7) or modifying
// (run mode 8) a record, as a person types them:
//
//   on the command line   TJ003=A001;TJ010=3
//   in a file (@FILE)     one FIELD=VALUE a line, ";" being ordinary text
//                         there; blank lines and lines that start with "#"
//                         are skipped
//
// The first "=" of a pair ends the field name, so a value may hold "=" as
// it is. A backslash takes the next ";", "=" or "\" literally ("a\;b" is the
// value a;b, "\\" one backslash); before any other character it is kept, so
// a folder path needs no doubling. Field names are letters, digits and "_",
// each named once; a value may be empty.
//
// The result is what the controller expects: a 2 x n matrix whose column j
// holds the j-th field name in row 0 and its value (text) in row 1.
#pragma once

#include "platform/variant/Variants.h"

#include <QString>

namespace vantor {

// text: the pairs; fromFile: whether they came one a line from source (a
// file name, which then prefixes the line number of a fault). Raises
// Exception with a one-line reason.
TVarMatrix ParseModeValuePairs(const QString& text, bool fromFile = false,
                               const QString& source = QString());

}  // namespace vantor
