// The numbering is the suite's: programs store these numbers in their
// layouts, so a number keeps its meaning once given. New pictures are
// appended at the end.
#include "ruvadu5/GlyphCatalogue.h"

#include <array>

namespace vantor {

namespace {

// Images counts the square pictures that lie side by side in one drawing.
struct TRow {
  const char* Name;
  int Images;
};

// Index i holds glyph i + 1.
constexpr std::array<TRow, 64> kGlyphs{{
    {"add", 1},        {"query", 1},     {"modify", 1},     {"clearlist", 2},  // 1-4
    {"delete", 1},     {"print", 1},     {"first", 1},      {"lookup", 1},     // 5-8
    {"date", 1},       {"prior", 1},     {"phrase", 1},     {"next", 1},       // 9-12
    {"last", 1},       {"refresh", 1},   {"save", 1},       {"cancel", 1},     // 13-16
    {"export", 1},     {"exit", 1},      {"options", 1},    {"calculator", 1}, // 17-20
    {"colour", 1},     {"attach", 1},    {"document", 1},   {"help", 1},       // 21-24
    {"characters", 1}, {"copy", 1},      {"paste", 1},      {"cut", 1},        // 25-28
    {"open", 1},       {"import", 1},    {"filter", 1},     {"sortasc", 1},    // 29-32
    {"sortdesc", 1},   {"ok", 1},        {"user", 1},       {"group", 1},      // 33-36
    {"lock", 1},       {"unlock", 1},    {"home", 1},       {"mail", 1},       // 37-40
    {"chart", 1},      {"grid", 1},      {"columns", 1},    {"clock", 1},      // 41-44
    {"star", 1},       {"locate", 1},    {"removeitems", 1}, {"up", 1},        // 45-48
    {"down", 1},       {"left", 1},      {"right", 1},      {"info", 1},       // 49-52
    {"warning", 1},    {"error", 1},     {"question", 1},   {"zoomin", 1},     // 53-56
    {"zoomout", 1},    {"key", 1},       {"link", 1},       {"tag", 1},        // 57-60
    {"supplier", 1},   {"item", 1},      {"warehouse", 1},  {"preview", 1},    // 61-64
}};

}  // namespace

TGlyphEntry GlyphEntry(int id) {
  // Outside 1 to 64, including 0 and negative numbers, the result is a default entry: Id 0, empty
  // Name, Images 1.
  if (id < 1 || id > GlyphCount()) return {};
  // Example: id 4 reads index 3, "clearlist" with 2 images.
  const TRow& row = kGlyphs[std::size_t(id - 1)];
  return {id, QString::fromLatin1(row.Name), row.Images};
}

// Taken from the array's size, so appending a row raises the count with no other change.
int GlyphCount() { return int(kGlyphs.size()); }

}  // namespace vantor
