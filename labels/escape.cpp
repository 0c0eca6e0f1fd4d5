// Escaping for the contexts member values are written into. Each function is total: any input
// gives text that cannot leave its context.
#include "labels/escape.h"

#include <cstdio>

#include "platform/web/codec.h"

namespace qv::labels {

std::string LabelSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '{')
      out += "&#123;";
    else if (c == '}')
      out += "&#125;";
    else
      out.push_back(c);
  }
  return out;
}

std::string HtmlEscape(std::string_view text) { return LabelSafe(web::HtmlEscape(text)); }

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the character reference at the start of `text` ("&amp;", "&#39;"), 0 when
// the & there begins none.
size_t CharacterReferenceLength(std::string_view text) {
  size_t i = 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const size_t digits = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    if (i == digits) return 0;
  } else {
    if (i >= text.size() || !IsAsciiLetter(text[i])) return 0;
    while (i < text.size() && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]))) ++i;
  }
  return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

bool IsControlOrBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

std::string DisplayEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': {
        const size_t reference = CharacterReferenceLength(text.substr(i));
        if (reference == 0) {
          out += "&amp;";
        } else {
          out.append(text.substr(i, reference));
          i += reference - 1;
        }
        break;
      }
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string UrlAttribute(std::string_view url) {
  // Browsers ignore blanks and control characters inside a scheme ("java\tscript:"), so the
  // scheme is read with them taken out.
  std::string probe;
  std::string kept;
  for (char c : url) {
    if (IsControlOrBlank(static_cast<unsigned char>(c))) {
      if (c == ' ') kept.push_back(c);
      continue;
    }
    kept.push_back(c);
    probe.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  size_t colon = probe.find(':');
  size_t end_of_scheme = probe.find_first_of("/?#");
  if (colon != std::string::npos && (end_of_scheme == std::string::npos || colon < end_of_scheme)) {
    std::string_view scheme = std::string_view(probe).substr(0, colon);
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "mailto" && scheme != "tencent")
      return "";
  }
  // Leading and trailing blanks go; inner ones are harmless inside a quoted attribute.
  size_t b = kept.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = kept.find_last_not_of(' ');
  return HtmlEscape(std::string_view(kept).substr(b, e - b + 1));
}

std::string ScriptString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buf[8];
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // U+2028 and U+2029 end a line in script source.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' ||
        c == '{' || c == '}') {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

}  // namespace qv::labels
