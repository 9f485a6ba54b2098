// The suite's shared glyph library: button pictures by number, as every
// program of the suite knows them (8 is the lookup button, 9 the date
// picker, 11 the phrase picker, 61 the supplier lookup, ...).
//
// A glyph is square, except the few stored as a strip of square images side
// by side (number 4 holds its normal and its disabled image), so a button
// finds its image count as width / height. Pictures carry an alpha channel:
// what is not drawn is fully transparent.
#pragma once

#include <QImage>
#include <QPixmap>

namespace vantor {

// The highest glyph number; every number from 1 up to it has a picture.
int GetMaxBmpID();

// Loads glyph id into bitmap, each square image size pixels high; false
// (bitmap untouched) for a number without a picture.
bool LoadBmp(QPixmap& bitmap, int id, int size = 16);
bool LoadBmp(QImage& bitmap, int id, int size = 16);

// Glyph id as an image; a null image for a number without a picture.
QImage LoadBmp(int id, int size = 16);

}  // namespace vantor
