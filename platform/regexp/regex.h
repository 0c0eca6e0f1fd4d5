// Regex: a compiled regular expression in the script language's dialect, for C++ callers that
// work on plain UTF-8 text (the label engine scans whole templates with it). \w, \d, \s and \b
// are ASCII; a "{" that does not start a quantifier is a literal; "$" matches only at the end.
// Offsets come in bytes (for slicing the text) and in characters (code points, as scripts count).
// A compiled Regex is immutable: any number of threads may match with one instance at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::rx {

// One capture group of a match: where it matched in the subject, or unmatched.
struct Group {
  bool matched = false;    // false when the group took no part in the match
  std::size_t offset = 0;  // byte offset into the subject
  std::size_t length = 0;  // length in bytes
};

// One match of a pattern in a subject.
struct Found {
  std::size_t offset = 0;     // byte offset into the subject
  std::size_t length = 0;     // length in bytes
  int32_t first_index = 0;    // 0-based offset in characters
  int32_t char_length = 0;    // length in characters
  std::vector<Group> groups;  // groups 1..n in pattern order

  // The matched text, as a view into `subject` (the text the match was found in).
  std::string_view View(std::string_view subject) const { return subject.substr(offset, length); }
  // The text of group `i` (1-based) in `subject`; "" when the group did not match.
  std::string_view GroupView(std::string_view subject, std::size_t i) const;
};

class Regex {
 public:
  // Compiles `pattern`; raises ScriptError 5017 "Syntax error in regular expression" when it
  // does not compile (also for a pattern that is not valid UTF-8).
  Regex(std::string_view pattern, bool ignore_case);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // True when the pattern matches anywhere in `text`.
  bool Test(std::string_view text) const;
  // The first match (global false) or every non-overlapping match from left to right (global
  // true). After an empty match the next search starts one character further on.
  std::vector<Found> Execute(std::string_view text, bool global) const;
  // `text` with the first (global false) or every match replaced by `replacement`, in which
  // "$1".."$9" stand for a group ("" when it did not match; literal when the pattern has no
  // such group), "$&" for the whole match and "$$" for one "$".
  std::string Replace(std::string_view text, std::string_view replacement, bool global) const;
  // The number of capture groups in the pattern.
  std::size_t GroupCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;  // the PCRE2 code (JIT-compiled when the library allows it)
};

}  // namespace qv::rx
