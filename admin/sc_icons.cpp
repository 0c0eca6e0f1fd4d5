// The file manager's type icons, drawn here: 16x16 GIF pictures of a folder and of a page
// with a coloured band for each file type. The GIF writer keeps every LZW code at eight bits
// (a clear code at least every hundred pixels), so the picture data is one code per pixel.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "admin/maintenance_site.h"

namespace qv::pages {
namespace {

constexpr int kSide = 16;

struct Rgb {
  uint8_t r, g, b;
};

// Palette slots.
enum : uint8_t {
  kClear = 0,
  kOutline = 1,
  kPaper = 2,
  kFold = 3,
  kBand = 4,
  kLine = 5,
  kFolder = 6,
  kFolderEdge = 7
};

void Put(std::string& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<char>(b));
}

// A GIF89a picture of `pixels` (palette slots, row by row) with slot 0 transparent.
std::string Gif(const std::vector<uint8_t>& pixels, Rgb band) {
  std::string out = "GIF89a";
  Put(out, {kSide, 0, kSide, 0, 0xF6, 0, 0});  // 128-entry global palette
  const Rgb palette[] = {{255, 255, 255}, {96, 96, 96},   {255, 255, 255}, {200, 200, 200}, band,
                         {150, 150, 150}, {240, 196, 64}, {176, 128, 32}};
  for (int k = 0; k < 128; ++k) {
    const Rgb c = k < 8 ? palette[k] : Rgb{0, 0, 0};
    Put(out, {c.r, c.g, c.b});
  }
  Put(out, {0x21, 0xF9, 4, 1, 0, 0, 0, 0});                // slot 0 transparent
  Put(out, {0x2C, 0, 0, 0, 0, kSide, 0, kSide, 0, 0, 7});  // image, LZW minimum code size 7
  std::string codes;
  for (size_t k = 0; k < pixels.size(); ++k) {
    if (k % 100 == 0) codes.push_back(static_cast<char>(128));  // clear
    codes.push_back(static_cast<char>(pixels[k]));
  }
  codes.push_back(static_cast<char>(129));  // end of information
  for (size_t k = 0; k < codes.size(); k += 255) {
    const std::string block = codes.substr(k, 255);
    out.push_back(static_cast<char>(block.size()));
    out += block;
  }
  Put(out, {0, 0x3B});
  return out;
}

// A page with a folded corner; `band` fills a stripe across it, `lines` draws text lines instead.
std::vector<uint8_t> Page(bool lines) {
  std::vector<uint8_t> px(kSide * kSide, kClear);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 2; x <= 13; ++x) {
      const bool corner = x >= 10 && y <= 3;
      uint8_t c = kPaper;
      if (corner)
        c = (x - 10 == y) ? kOutline : (x - 10 < y ? kFold : kClear);
      else if (x == 2 || x == 13 || y == 0 || y == 15)
        c = kOutline;
      else if (!lines && y >= 8 && y <= 12 && x >= 3 && x <= 12)
        c = kBand;
      else if (lines && y >= 4 && y % 2 == 0 && y <= 12 && x >= 4 && x <= 11)
        c = kLine;
      px[y * kSide + x] = c;
    }
  }
  return px;
}

std::vector<uint8_t> Folder() {
  std::vector<uint8_t> px(kSide * kSide, kClear);
  for (int y = 2; y <= 13; ++y) {
    for (int x = 1; x <= 14; ++x) {
      if (y <= 3 && x > 6) continue;  // the tab
      const bool edge = x == 1 || x == 14 || y == 13 || y == 2 || (y == 4 && x > 6) || (y <= 3 && x == 6);
      px[y * kSide + x] = edge ? kFolderEdge : kFolder;
    }
  }
  return px;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> FileManagerIcons() {
  struct Type {
    const char* file;
    Rgb band;
  };
  static constexpr Type kTypes[] = {
      {"gif.gif", {46, 160, 67}},       {"pdf.gif", {200, 30, 30}},  {"css.gif", {120, 70, 170}},
      {"word.gif", {40, 90, 190}},      {"xls.gif", {20, 110, 50}},  {"exe.gif", {70, 70, 70}},
      {"zip.gif", {170, 110, 40}},      {"jpg.gif", {20, 150, 150}}, {"htm.gif", {230, 120, 20}},
      {"swf.gif", {200, 40, 150}},      {"inc.gif", {130, 130, 30}}, {"js.gif", {225, 190, 20}},
      {"unknown.gif", {170, 170, 170}},
  };
  std::vector<std::pair<std::string, std::string>> icons;
  icons.emplace_back("folder.gif", Gif(Folder(), Rgb{0, 0, 0}));
  icons.emplace_back("file.gif", Gif(Page(true), Rgb{0, 0, 0}));
  for (const Type& t : kTypes) icons.emplace_back(t.file, Gif(Page(false), t.band));
  return icons;
}

}  // namespace qv::pages
