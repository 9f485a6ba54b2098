// The greyed image of a button glyph, drawn the way the component library's
// buttons draw theirs so that disabled buttons look as users know them: an
// embossed outline in the button-highlight colour, offset by one pixel, under
// the same outline in the button-shadow colour, on the button face.
//
// Glyphs are bitmaps without alpha; one colour of each (by convention the
// colour of its bottom-left pixel) stands for "transparent".
#pragma once

#include <QColor>
#include <QImage>

class QPalette;

namespace vantor {

struct TGlyphColors {
  QColor Face;       // the button face
  QColor Highlight;  // the light edge
  QColor Shadow;     // the dark edge

  // The colours of the palette's buttons (Button, Light, Dark).
  static TGlyphColors FromPalette(const QPalette& palette);
};

// The colour that stands for transparent in a glyph: its bottom-left pixel.
QColor GlyphTransparentColor(const QImage& glyph);

// The disabled image of a one-image glyph, of the glyph's size. A pixel of
// the outline is one that is not transparent and either dark (red + green +
// blue below 384) or next to a transparent pixel (above, below, left or
// right, the edges clamped). The outline drawn one pixel right and down in
// the highlight colour, then in place in the shadow colour, on the face.
QImage DisabledGlyphImage(const QImage& glyph, const QColor& transparent, const TGlyphColors& colors);

// The glyph turned into a two-image glyph: twice as wide, the glyph itself on
// the left and its disabled image on the right.
QImage GlyphWithDisabledImage(const QImage& glyph, const QColor& transparent, const TGlyphColors& colors);

}  // namespace vantor
