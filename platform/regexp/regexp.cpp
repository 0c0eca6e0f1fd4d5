// The script-facing regular-expression objects: RegExp keeps its compiled pattern until the
// pattern or the case setting changes, and turns the engine's byte-level matches into Match
// objects that carry character positions and copies of the matched text.
#include "platform/regexp/regexp.h"

#include "platform/vb/script_error.h"

namespace qv::rx {

const vb::Variant& SubMatches::Item(int32_t i) const {
  // The sign is tested before the cast, since a negative index would turn into a huge std::size_t.
  // With two groups, 0 and 1 pass; -1 and 2 raise.
  if (i < 0 || i >= Count()) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  return items_[static_cast<std::size_t>(i)];
}

Match::Match(std::string value, int32_t first_index, int32_t length, std::shared_ptr<rx::SubMatches> sub_matches)
    : value_(std::move(value)), first_index_(first_index), length_(length), sub_matches_(std::move(sub_matches)) {}

const std::shared_ptr<Match>& MatchCollection::Item(int32_t i) const {
  if (i < 0 || i >= Count()) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  return items_[static_cast<std::size_t>(i)];
}

void RegExp::SetPattern(std::string_view pattern) {
  // Assigning the same text again keeps the compiled code.
  if (pattern == pattern_) return;
  pattern_ = std::string(pattern);
  // Ends the life of any reference Compiled() returned; a bad new pattern raises at its next use,
  // not here.
  compiled_.reset();
}

void RegExp::SetIgnoreCase(bool on) {
  if (on == ignore_case_) return;
  ignore_case_ = on;
  compiled_.reset();
}

const Regex& RegExp::Compiled() {
  // If the constructor throws, compiled_ stays empty, so the next use compiles and raises again.
  if (!compiled_) compiled_.emplace(pattern_, ignore_case_);
  return *compiled_;
}

bool RegExp::Test(std::string_view text) { return Compiled().Test(text); }

std::shared_ptr<MatchCollection> RegExp::Execute(std::string_view text) {
  std::vector<Found> found = Compiled().Execute(text, global_);
  std::vector<std::shared_ptr<Match>> items;
  items.reserve(found.size());
  for (const Found& f : found) {
    std::vector<vb::Variant> groups;
    groups.reserve(f.groups.size());
    for (std::size_t g = 1; g <= f.groups.size(); ++g) {
      // GroupView gives "" for an unmatched group too, so the flag must decide: (a)|(b) on "b"
      // yields Empty, then "b".
      if (f.groups[g - 1].matched)
        groups.emplace_back(f.GroupView(text, g));
      else
        groups.emplace_back();
    }
    // View slices by bytes, while the positions count characters: \d on "é1" matches at byte 2 but
    // has first_index 1.
    items.push_back(std::make_shared<Match>(std::string(f.View(text)), f.first_index, f.char_length,
                                            std::make_shared<rx::SubMatches>(std::move(groups))));
  }
  return std::make_shared<MatchCollection>(std::move(items));
}

std::string RegExp::Replace(std::string_view text, std::string_view replacement) {
  // global_ is passed per call and is no part of the compiled code, so SetGlobal needs no reset.
  return Compiled().Replace(text, replacement, global_);
}

}  // namespace qv::rx
