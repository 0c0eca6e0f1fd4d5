// The bound that keeps the member-HTML sanitizer linear in its input. The HTML5 parser spends,
// on every tag and on every character of text, time by the number of elements open at that
// point (scope searches walk the stack of open elements, text under formatting elements looks
// its last one up in it) and by the number of attributes of a tag on each attribute. This pass
// reads the fragment once, follows roughly how the parser would open and close elements, and
// drops the start tags (with their end tags) that would open more than kMaxOpenElements at once,
// and the attributes of a tag after its first kMaxAttributes. Fragments within both bounds, which
// every ordinary description is, come out as they went in (but for a "<" that is text, written
// "&lt;", which the parser reads as the same text).
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::labels {

// Elements the pass lets be open at once (the parser's open elements and the formatting
// elements it will reopen), and attributes it keeps on one tag.
inline constexpr std::size_t kMaxOpenElements = 160;
inline constexpr std::size_t kMaxAttributes = 64;

// `html` with the start tags past the nesting bound, their end tags and the attributes past the
// attribute bound removed. A "<" that is text becomes "&lt;" (which the parser reads as the same
// text), so no removal can join the pieces around it into a new tag. Linear in `html`.
std::string BoundNesting(std::string_view html);

}  // namespace qv::labels
