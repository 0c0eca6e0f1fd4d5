// Dollar-quoted strings through the translation for PostgreSQL: statements put together from
// literals ($$...$$ and $tag$...$tag$ whose text holds "?", "$1", quotes, comment marks and other
// tags), "?" marks and words. A statement whose strings all close is translated; each of its
// literals reaches the engine as it was written; the engine's own reading finds exactly the
// parameters $1, $2, ... one per "?" outside the literals, in order. Raw text is either refused
// or read by the engine with its parameters numbered 1, 2, ... in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ado/dialect.h"
#include "platform/vb/script_error.h"

using namespace qv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr ado::detail::Engine kPg = ado::detail::Engine::PostgreSQL;

bool InOrder(const std::vector<size_t>& numbers, size_t n) {
  if (numbers.size() != n) return false;
  for (size_t k = 0; k < n; ++k)
    if (numbers[k] != k + 1) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    const std::string raw = in.ConsumeRemainingBytesAsString();
    std::vector<vb::Variant> params;
    for (char c : raw)
      if (c == '?' && params.size() < 50) params.emplace_back(int32_t{1});
    try {
      const ado::detail::Translation tr = ado::detail::Translate(raw, params, kPg, vb::DateValue{39634.4375});
      Check(InOrder(ado::detail::EngineParameters(tr.sql, kPg), tr.params.size()));
    } catch (const vb::ScriptError&) {
      // refused
    }
    return 0;
  }

  std::string sql = "select ";
  std::vector<std::string> literals;
  size_t marks = 0;
  const int parts = in.ConsumeIntegralInRange(1, 6);
  for (int k = 0; k < parts; ++k) {
    if (k) sql += in.PickValueInArray({", ", " || ", " , ", ",\n"});
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        // A literal: a tag (maybe none) and a text that does not hold the closing tag.
        const std::string tag = "$" + std::string(in.PickValueInArray({"", "a", "tag", "_x1", "Q"})) + "$";
        std::string text;
        const int pieces = in.ConsumeIntegralInRange(0, 5);
        for (int p = 0; p < pieces; ++p)
          text += in.PickValueInArray(
              {"?", "$1", "'", "\"", "--", "/*", "$$", "$a$", "$tag$", "$Q$", " ", "x", "\\", "??", "$", "\n"});
        // A text in which the tag would close the literal early is left out.
        const std::string literal = tag + text + tag;
        if (literal.find(tag, tag.size()) != literal.size() - tag.size()) continue;
        literals.push_back(literal);
        sql += literal;
        break;
      }
      case 1:
        sql += "?";
        ++marks;
        break;
      case 2: sql += in.PickValueInArray({"a", "b1", "x$y", "'s''t'", "\"q\"", "12", "1.5", "(a)"}); break;
      default:
        sql += "? as v";
        ++marks;
        break;
    }
  }
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: break;
    case 1: sql += " from t"; break;
    default:
      sql += " from t where a = ?";
      ++marks;
      break;
  }
  std::vector<vb::Variant> params(marks, vb::Variant(int32_t{1}));
  ado::detail::Translation tr;
  try {
    tr = ado::detail::Translate(sql, params, kPg, vb::DateValue{39634.4375});
  } catch (const vb::ScriptError&) {
    std::abort();  // every literal closes and every mark has its value
  }
  size_t from = 0;
  for (const std::string& literal : literals) {
    const size_t at = tr.sql.find(literal, from);
    Check(at != std::string::npos);
    from = at + literal.size();
  }
  Check(InOrder(ado::detail::EngineParameters(tr.sql, kPg), marks));
  return 0;
}
