// The verification-code picture: four digits drawn into a small 24-bit BMP with some noise, so
// that the code is read by a person, not copied from the page's text. Pure; any thread.
#pragma once

#include <string>

namespace qv::host {

// A new random code, 0 to 9999 (shown with four digits).
int NewVerifyCode();
// The BMP file bytes showing `code` as four digits (leading zeros shown).
std::string RenderVerifyCodeBmp(int code);

}  // namespace qv::host
