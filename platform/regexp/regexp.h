// RegExp and its result objects as script code uses them: set Pattern, IgnoreCase and Global,
// then Test, Execute (a MatchCollection of Match objects) or Replace. Positions and lengths
// count characters. The pattern compiles at its first use and stays compiled until Pattern or
// IgnoreCase changes; a pattern that does not compile raises ScriptError 5017 at each use.
// A RegExp belongs to one thread (it caches its compiled pattern); result objects are immutable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regexp/regex.h"
#include "platform/vb/variant.h"

namespace qv::rx {

// The capture groups of one match.
class SubMatches : public vb::Object {
 public:
  explicit SubMatches(std::vector<vb::Variant> items) : items_(std::move(items)) {}
  std::string TypeName() const override { return "ISubMatches"; }
  // The number of groups in the pattern.
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Group i (0-based) as text, Empty when the group took no part in the match; raises
  // "Invalid procedure call or argument" out of range.
  const vb::Variant& Item(int32_t i) const;

 private:
  std::vector<vb::Variant> items_;  // String or Empty, one per group
};

// One match: its text, where it starts and how long it is, in characters.
class Match : public vb::Object {
 public:
  Match(std::string value, int32_t first_index, int32_t length, std::shared_ptr<rx::SubMatches> sub_matches);
  std::string TypeName() const override { return "IMatch2"; }
  bool HasDefaultValue() const override { return true; }
  vb::Variant DefaultValue() const override { return vb::Variant(value_); }

  // The matched text.
  const std::string& Value() const { return value_; }
  // 0-based character position of the match in the searched text.
  int32_t FirstIndex() const { return first_index_; }
  // Length of the match in characters.
  int32_t Length() const { return length_; }
  // The capture groups.
  const std::shared_ptr<rx::SubMatches>& SubMatches() const { return sub_matches_; }

 private:
  std::string value_;
  int32_t first_index_;
  int32_t length_;
  std::shared_ptr<rx::SubMatches> sub_matches_;
};

// The matches of one Execute, left to right.
class MatchCollection : public vb::Object {
 public:
  explicit MatchCollection(std::vector<std::shared_ptr<Match>> items) : items_(std::move(items)) {}
  std::string TypeName() const override { return "IMatchCollection2"; }
  // The number of matches.
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Match i (0-based); raises "Invalid procedure call or argument" out of range.
  const std::shared_ptr<Match>& Item(int32_t i) const;
  // Every match, in order; a copy, so a loop straight over a call's result is safe.
  std::vector<std::shared_ptr<Match>> Items() const { return items_; }

 private:
  std::vector<std::shared_ptr<Match>> items_;
};

class RegExp : public vb::Object {
 public:
  std::string TypeName() const override { return "IRegExp2"; }

  // The pattern; "" (which matches the empty text everywhere) until set.
  const std::string& Pattern() const { return pattern_; }
  void SetPattern(std::string_view pattern);
  // Case-insensitive matching; false until set.
  bool IgnoreCase() const { return ignore_case_; }
  void SetIgnoreCase(bool on);
  // Every match (true) or the first only (false, the default).
  bool Global() const { return global_; }
  void SetGlobal(bool on) { global_ = on; }

  // True when the pattern matches in `text` (Global plays no part).
  bool Test(std::string_view text);
  // The first match, or every match under Global.
  std::shared_ptr<MatchCollection> Execute(std::string_view text);
  // `text` with the first match, or every match under Global, replaced; "$1".."$9", "$&" and
  // "$$" in `replacement` as Regex::Replace reads them.
  std::string Replace(std::string_view text, std::string_view replacement);

  // The compiled pattern (compiled now if needed) for the plain API; valid until Pattern or
  // IgnoreCase changes.
  const Regex& Compiled();

 private:
  std::string pattern_;
  bool ignore_case_ = false;
  bool global_ = false;
  std::optional<Regex> compiled_;  // empty until first use and after Pattern/IgnoreCase change
};

}  // namespace qv::rx
