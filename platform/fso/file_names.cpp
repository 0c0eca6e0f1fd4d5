// The file-name rules.
#include "platform/fso/file_names.h"

namespace qv::fso {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Explicit ASCII ranges keep the answer independent of the locale, and any byte of a
    // multi-byte letter fails.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool HasNoFolderPart(std::string_view name) {
  // Only the whole name ".." is refused here, so "a..b" passes.
  return name.find_first_of("/\\:") == std::string_view::npos && name != "..";
}

bool IsSingleFileName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  if (!HasNoFolderPart(name)) return false;
  // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and count
  // as below 0x20.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
  }
  return true;
}

}  // namespace qv::fso
