// Which drawing stands behind each glyph number, and how many square images
// it holds side by side.
#pragma once

#include <QString>

namespace vantor {

struct TGlyphEntry {
  int Id = 0;
  QString Name;     // the drawing's file name without extension
  int Images = 1;   // square images side by side
};

// The entry of glyph id; an entry with Id 0 when the number has no picture.
TGlyphEntry GlyphEntry(int id);
int GlyphCount();

}  // namespace vantor
