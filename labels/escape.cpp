// Escaping for the contexts member values are written into. Each function is total: any input
// gives text that cannot leave its context.
#include "labels/escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace qv::labels {

namespace {

// What a byte becomes in each kind of escaping: its entity, or nothing when it stays.
using EntityTable = std::array<std::string_view, 256>;

constexpr EntityTable kLabelSafeEntities = [] {
  EntityTable t{};
  t['{'] = "&#123;";
  t['}'] = "&#125;";
  return t;
}();

// web::HtmlEscape's entities, then LabelSafe's (the entities hold no braces, so one table does both).
constexpr EntityTable kHtmlEntities = [] {
  EntityTable t = kLabelSafeEntities;
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  t['"'] = "&quot;";
  t['\''] = "&#39;";
  return t;
}();

// Appends `text` to `out` with every byte that `entities` names replaced, the bytes between
// appended as runs.
void AppendEscaped(std::string& out, std::string_view text, const EntityTable& entities) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view e = entities[static_cast<unsigned char>(text[i])];
    if (e.empty()) continue;
    out.append(text.data() + run, i - run);
    out.append(e);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// `text` with every byte that `entities` names replaced.
std::string Escaped(std::string_view text, const EntityTable& entities) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendEscaped(out, text, entities);
  return out;
}

}  // namespace

std::string LabelSafe(std::string_view text) { return Escaped(text, kLabelSafeEntities); }

std::string HtmlEscape(std::string_view text) { return Escaped(text, kHtmlEntities); }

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

constexpr bool IsControlOrBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

std::string DisplayEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t run = 0;  // the first byte not yet written
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        if (const size_t reference = CharacterReferenceLength(text.substr(i)); reference > 0) {
          i += reference - 1;  // kept as it stands, with the run
          continue;
        }
        entity = "&amp;";
        break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: continue;
    }
    out.append(text.data() + run, i - run);
    out.append(entity);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  return out;
}

namespace {

// What a byte of an address is to AppendUrlAttribute's first reading.
enum UrlByte : uint8_t { kBlankOrControl = 1, kEscaped = 2, kEndsScheme = 4 };
constexpr std::array<uint8_t, 256> kUrlBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (IsControlOrBlank(static_cast<unsigned char>(c))) t[static_cast<size_t>(c)] |= kBlankOrControl;
    if (!kHtmlEntities[static_cast<size_t>(c)].empty()) t[static_cast<size_t>(c)] |= kEscaped;
  }
  for (char c : {':', '/', '?', '#'}) t[static_cast<unsigned char>(c)] |= kEndsScheme;
  return t;
}();

// Whether `scheme` (as written, any case) is one an address may have.
bool AllowedScheme(std::string_view scheme) {
  if (scheme.size() > 7) return false;  // longer than every allowed one
  char lower[7];
  for (size_t i = 0; i < scheme.size(); ++i) {
    const char c = scheme[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view s(lower, scheme.size());
  return s == "http" || s == "https" || s == "ftp" || s == "mailto" || s == "tencent";
}

}  // namespace

void AppendUrlAttribute(std::string& out, std::string_view url) {
  // Most addresses hold no blank and no control character: then the address is its own kept
  // text, and only its scheme (what comes before a ":" ahead of any "/", "?" or "#") is read in
  // lower case. One reading finds both, and whether anything is to be escaped.
  size_t i = 0;
  bool escapes = false, scheme_read = false;
  size_t scheme_end = std::string_view::npos;
  for (; i < url.size(); ++i) {
    const uint8_t k = kUrlBytes[static_cast<unsigned char>(url[i])];
    if (k == 0) continue;
    if (k & kBlankOrControl) break;
    escapes |= (k & kEscaped) != 0;
    if ((k & kEndsScheme) && !scheme_read) {
      scheme_read = true;
      if (url[i] == ':') scheme_end = i;
    }
  }
  if (i == url.size()) {
    if (scheme_end != std::string_view::npos && !AllowedScheme(url.substr(0, scheme_end))) return;
    if (escapes) {
      AppendEscaped(out, url, kHtmlEntities);
    } else {
      out.append(url);
    }
    return;
  }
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
      return;
  }
  // Leading and trailing blanks go; inner ones are harmless inside a quoted attribute.
  size_t b = kept.find_first_not_of(' ');
  if (b == std::string::npos) return;
  size_t e = kept.find_last_not_of(' ');
  AppendEscaped(out, std::string_view(kept).substr(b, e - b + 1), kHtmlEntities);
}

std::string UrlAttribute(std::string_view url) {
  std::string out;
  AppendUrlAttribute(out, url);
  return out;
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
