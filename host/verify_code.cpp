// Draws the verification code with a 5x7 digit font scaled by two, each digit shifted a little,
// on a light background with scattered dark pixels. BMP rows are stored bottom-up, padded to
// four bytes.
#include "host/verify_code.h"

#include <cstdint>

#include "host/crypto.h"

namespace qv::host {

namespace {

// Each glyph is drawn 10 by 14 pixels. With the largest shifts the last digit ends at column 57
// and row 19, inside the 60 by 22 picture.
constexpr int kWidth = 60;
constexpr int kHeight = 22;

// 5x7 digits, one byte per row, bit 4 = leftmost column.
constexpr uint8_t kFont[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Shifting out the low byte first gives the little-endian order BMP needs, whatever the host's
// byte order.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

int NewVerifyCode() {
  // Four bytes make a 32-bit value, far wider than 10000, so the remainder favours codes below
  // 7296 only by one part in about 429,000.
  std::string r = RandomBytes(4);
  uint32_t v = 0;
  for (unsigned char c : r) v = (v << 8) | c;
  return static_cast<int>(v % 10000);
}

std::string RenderVerifyCodeBmp(int code) {
  if (code < 0) code = -code;
  // Keeps the last four digits, so 12345 is drawn as 2345.
  code %= 10000;
  // pixels[y][x] as RGB, y = 0 at the top.
  uint8_t pixels[kHeight][kWidth][3];
  // 338 bytes: the first 8 shift and tint the digits, the other 330 give 165 speck positions.
  std::string noise = RandomBytes(kWidth * kHeight / 4 + 8);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) pixels[y][x][c] = 0xEE;
  int digits[4] = {code / 1000, code / 100 % 10, code / 10 % 10, code % 10};
  for (int d = 0; d < 4; ++d) {
    // Digits start 14 columns apart and shift by at most 2, so 10-pixel glyphs never overlap.
    int dx = 4 + d * 14 + (static_cast<unsigned char>(noise[d]) % 3);
    int dy = 2 + (static_cast<unsigned char>(noise[4 + d]) % 5);
    // Red and green stay within 0x10 to 0x6F, dark enough to stand out from the 0xEE background.
    uint8_t r = 0x10 + (static_cast<unsigned char>(noise[d]) % 0x60);
    uint8_t g = 0x10 + (static_cast<unsigned char>(noise[4 + d]) % 0x60);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if (!(kFont[digits[d]][row] & (0x10 >> col))) continue;
        for (int sy = 0; sy < 2; ++sy)
          for (int sx = 0; sx < 2; ++sx) {
            int x = dx + col * 2 + sx, y = dy + row * 2 + sy;
            if (x < kWidth && y < kHeight) {
              // Channel 0 is blue because 24-bit BMP stores blue, green, red, and the bytes are
              // copied out unchanged below.
              pixels[y][x][0] = 0x40;  // blue
              pixels[y][x][1] = g;
              pixels[y][x][2] = r;
            }
          }
      }
  }
  // Specks come after the digits, so they can cover digit pixels too; the remainders keep them
  // inside the array.
  for (std::size_t i = 8; i + 1 < noise.size(); i += 2) {
    int x = static_cast<unsigned char>(noise[i]) % kWidth;
    int y = static_cast<unsigned char>(noise[i + 1]) % kHeight;
    for (int c = 0; c < 3; ++c) pixels[y][x][c] = 0x80;
  }

  // Rounds up to a multiple of four: 180 stays 180, while a width of 61 would turn 183 into 184.
  const int row_bytes = (kWidth * 3 + 3) & ~3;
  const uint32_t image_size = static_cast<uint32_t>(row_bytes * kHeight);
  std::string out;
  out.reserve(54 + image_size);
  out += "BM";
  Put32(out, 54 + image_size);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kWidth);
  // A positive height declares bottom-up rows, which the loop below must match or the picture
  // appears upside down.
  Put32(out, kHeight);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, image_size);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) out.push_back(static_cast<char>(pixels[y][x][c]));
    for (int p = kWidth * 3; p < row_bytes; ++p) out.push_back('\0');
  }
  return out;
}

}  // namespace qv::host
