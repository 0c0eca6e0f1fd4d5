// The regular-expression engine behind RegExp and the label engine: the script dialect is
// rewritten into PCRE2 syntax once, compiled in UTF mode without Unicode properties (so \w, \d,
// \s and \b stay ASCII), and JIT-compiled when the library supports it.
// What must stay true here: a match never starts inside a character, scanning always moves
// forward (an empty match moves the next search one character on), and subjects that are not
// valid UTF-8 are matched as far as they are valid and copied through unchanged otherwise.
// Subjects are checked for valid UTF-8 once per search; valid ones (the usual case) then run
// on the JIT code without PCRE2's own check at every call.
#include "platform/regexp/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <mutex>

#include "platform/regexp/utf8.h"
#include "platform/vb/script_error.h"

namespace qv::rx {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a quantifier "{n}", "{n,}" or "{n,m}" starting at p[i] == '{', or 0 when the brace
// does not start one and so stands for itself.
std::size_t QuantifierLength(std::string_view p, std::size_t i) {
  std::size_t j = i + 1;
  std::size_t digits = 0;
  while (j < p.size() && IsDigit(p[j])) ++j, ++digits;
  if (digits == 0) return 0;
  if (j < p.size() && p[j] == ',') {
    ++j;
    while (j < p.size() && IsDigit(p[j])) ++j;
  }
  if (j < p.size() && p[j] == '}') return j + 1 - i;
  return 0;
}

// Rewrites the script dialect into PCRE2 syntax. The compile options do most of the work
// (ALT_BSUX for \u and \x, ALLOW_EMPTY_CLASS for "[]" and "[^]", DOLLAR_ENDONLY); this pass
// handles what no option covers:
// - "{" that does not start a quantifier is a literal brace;
// - "\" before a letter the dialect does not know is that letter (PCRE2 would reject it or,
//   for \A \Z \G \K \Q \E \h \R \p ..., give it a meaning the dialect does not have);
// - "\v" is the vertical tab only, not PCRE2's class of vertical spaces;
// - "[" inside a class is a plain bracket, never the start of a POSIX class name.
std::string Translate(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 8);
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 == p.size()) {  // a trailing backslash: let PCRE2 report it
        out += c;
        continue;
      }
      char n = p[++i];
      if (!IsAsciiLetter(n)) {
        out += '\\';
        out += n;
      } else if (n == 'v') {
        out += "\\x0b";
      } else {
        std::string_view known = in_class ? "dDwWsSbnrtfcxu" : "dDwWsSbBnrtfcxu";
        if (known.find(n) != std::string_view::npos) out += '\\';
        out += n;
      }
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      if (c == '[') out += '\\';
      out += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
    } else if (c == '{') {
      std::size_t n = QuantifierLength(p, i);
      if (n == 0) {
        out += "\\{";
      } else {
        out.append(p.substr(i, n));
        i += n - 1;
      }
      continue;
    }
    out += c;
  }
  return out;
}

// Byte index of the character after the one starting at `i`.
std::size_t NextChar(std::string_view s, std::size_t i) {
  ++i;
  for (int k = 0; k < 3 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k) ++i;
  return i;
}

// Converts byte offsets into character offsets while a scan moves forward through the text.
class CharCounter {
 public:
  explicit CharCounter(std::string_view s) : s_(s) {}
  int32_t At(std::size_t byte) {
    for (; pos_ < byte; ++pos_)
      if ((static_cast<unsigned char>(s_[pos_]) & 0xC0) != 0x80) ++chars_;
    return chars_;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  int32_t chars_ = 0;
};

[[noreturn]] void MatchFailed(int rc) {
  if (rc == PCRE2_ERROR_NOMEMORY) throw vb::ScriptError(vb::err::kOutOfMemory);
  // Match, depth and heap limits: the script engine's answer to a runaway expression.
  throw vb::ScriptError(28, "Out of stack space");
}

// The work one search may do, in the engine's match steps: one call stops at kCallLimit; a
// whole global scan at kScanBudget plus kStepsPerByte for each byte of its subject. The work of
// a call is not reported, so a call runs first with a small limit, raised kLimitGrowth-fold
// while it runs out, and the scan is charged every limit it ran with.
constexpr uint64_t kCallLimit = 10'000'000;
constexpr uint64_t kScanBudget = 10'000'000;
constexpr uint64_t kStepsPerByte = 1'000;
constexpr uint64_t kFirstLimit = 1'000;
constexpr uint64_t kLimitGrowth = 16;

struct MatchContext {
  MatchContext() : ctx(pcre2_match_context_create(nullptr)) {
    if (!ctx) throw vb::ScriptError(vb::err::kOutOfMemory);
  }
  ~MatchContext() { pcre2_match_context_free(ctx); }
  MatchContext(const MatchContext&) = delete;
  MatchContext& operator=(const MatchContext&) = delete;
  pcre2_match_context* ctx;
};

struct MatchData {
  explicit MatchData(const pcre2_code* code) : md(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (!md) throw vb::ScriptError(vb::err::kOutOfMemory);
  }
  ~MatchData() { pcre2_match_data_free(md); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* md;
};

}  // namespace

struct Regex::Impl {
  std::string translated;
  uint32_t options = 0;
  pcre2_code* code = nullptr;  // UTF mode, JIT when available: for valid UTF-8 subjects
  uint32_t groups = 0;
  // The same pattern for subjects that are not valid UTF-8, compiled on first need and run
  // without JIT (the JIT code of this library mishandles \W and the like in that mode).
  mutable std::once_flag invalid_once;
  mutable pcre2_code* invalid_code = nullptr;

  ~Impl() {
    pcre2_code_free(code);
    pcre2_code_free(invalid_code);
  }

  static pcre2_code* Compile(const std::string& pattern, uint32_t options) {
    pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
    if (!ctx) throw vb::ScriptError(vb::err::kOutOfMemory);
    pcre2_set_newline(ctx, PCRE2_NEWLINE_LF);  // "." matches everything but "\n"
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                     &error_offset, ctx);
    pcre2_compile_context_free(ctx);
    return code;
  }

  const pcre2_code* InvalidUtfCode() const {
    std::call_once(invalid_once,
                   [this] { invalid_code = Compile(translated, options | PCRE2_MATCH_INVALID_UTF); });
    if (!invalid_code) throw vb::ScriptError(vb::err::kOutOfMemory);
    return invalid_code;
  }

  // One search through a whole subject. The text is checked once: valid UTF-8 runs on the
  // main code without further checks, anything else on the code that matches around the
  // broken bytes.
  class Search {
   public:
    Search(const Impl& impl, std::string_view text)
        : text_(text),
          valid_(ValidUtf8(text)),
          code_(valid_ ? impl.code : impl.InvalidUtfCode()),
          data_(impl.code),
          budget_(kScanBudget + kStepsPerByte * static_cast<uint64_t>(text.size())) {}

    const PCRE2_SIZE* ovector() const { return pcre2_get_ovector_pointer(data_.md); }

    // Matches at or after `start`; true on a match, false when there is none.
    bool At(std::size_t start) {
      uint64_t limit = kFirstLimit;
      for (;;) {
        const uint64_t allowed = std::min({limit, kCallLimit, budget_});
        if (allowed == 0) MatchFailed(PCRE2_ERROR_MATCHLIMIT);
        budget_ -= allowed;
        const int rc = Run(start, static_cast<uint32_t>(allowed));
        if (rc == PCRE2_ERROR_MATCHLIMIT && allowed == limit && limit < kCallLimit) {
          limit *= kLimitGrowth;  // ran out of its own small limit, not of the scan's
          continue;
        }
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc < 0) MatchFailed(rc);
        return true;
      }
    }

   private:
    int Run(std::size_t start, uint32_t limit) {
      auto subject = reinterpret_cast<PCRE2_SPTR>(text_.data());
      uint32_t options = valid_ ? PCRE2_NO_UTF_CHECK : 0;
      pcre2_set_match_limit(context_.ctx, limit);
      int rc = pcre2_match(code_, subject, text_.size(), start, options, data_.md, context_.ctx);
      if (rc == PCRE2_ERROR_JIT_STACKLIMIT)  // deep backtracking: the interpreter copes better
        rc = pcre2_match(code_, subject, text_.size(), start, options | PCRE2_NO_JIT, data_.md, context_.ctx);
      return rc;
    }

    std::string_view text_;
    bool valid_;  // the text is well-formed UTF-8
    const pcre2_code* code_;
    MatchData data_;
    MatchContext context_;
    uint64_t budget_;  // match steps left for this search
  };

  // Calls f(ovector) for the first or every match, left to right.
  template <class F>
  void Scan(std::string_view text, bool global, F&& f) const {
    Search search(*this, text);
    const PCRE2_SIZE* ov = search.ovector();
    std::size_t pos = 0;
    while (pos <= text.size() && search.At(pos)) {
      f(ov);
      if (!global) break;
      if (ov[1] > ov[0]) {
        pos = ov[1];
      } else {
        if (ov[1] >= text.size()) break;
        pos = NextChar(text, ov[1]);
      }
    }
  }
};

Regex::Regex(std::string_view pattern, bool ignore_case) : impl_(std::make_unique<Impl>()) {
  impl_->translated = Translate(pattern);
  impl_->options = PCRE2_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX |
                   PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY;
  if (ignore_case) impl_->options |= PCRE2_CASELESS;
  impl_->code = Impl::Compile(impl_->translated, impl_->options);
  if (!impl_->code) throw vb::ScriptError(vb::err::kSyntaxErrorInRegExp);
  pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter runs
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &impl_->groups);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::size_t Regex::GroupCount() const { return impl_->groups; }

bool Regex::Test(std::string_view text) const { return Impl::Search(*impl_, text).At(0); }

std::vector<Found> Regex::Execute(std::string_view text, bool global) const {
  std::vector<Found> found;
  CharCounter chars(text);
  const uint32_t groups = impl_->groups;
  impl_->Scan(text, global, [&](const PCRE2_SIZE* ov) {
    Found m;
    m.offset = ov[0];
    m.length = ov[1] - ov[0];
    m.first_index = chars.At(ov[0]);
    m.char_length = chars.At(ov[1]) - m.first_index;
    m.groups.resize(groups);
    for (uint32_t g = 0; g < groups; ++g) {
      PCRE2_SIZE s = ov[2 * (g + 1)], e = ov[2 * (g + 1) + 1];
      if (s == PCRE2_UNSET) continue;
      m.groups[g] = Group{true, s, e - s};
    }
    found.push_back(std::move(m));
  });
  return found;
}

std::string Regex::Replace(std::string_view text, std::string_view replacement, bool global) const {
  // The replacement, split once into literal runs and references (0 = the whole match).
  struct Piece {
    std::string_view literal;
    int group = -1;
  };
  std::vector<Piece> pieces;
  std::size_t run = 0;
  for (std::size_t i = 0; i + 1 < replacement.size(); ++i) {
    if (replacement[i] != '$') continue;
    char n = replacement[i + 1];
    int group = -1;
    if (n == '&')
      group = 0;
    else if (n >= '1' && n <= '9' && static_cast<uint32_t>(n - '0') <= impl_->groups)
      group = n - '0';
    else if (n != '$')
      continue;
    pieces.push_back({replacement.substr(run, i - run + (n == '$' ? 1 : 0))});
    if (group >= 0) pieces.push_back({{}, group});
    run = i + 2;
    ++i;
  }
  pieces.push_back({replacement.substr(run)});

  std::string out;
  out.reserve(text.size());
  std::size_t last = 0;
  impl_->Scan(text, global, [&](const PCRE2_SIZE* ov) {
    out.append(text.substr(last, ov[0] - last));
    for (const Piece& p : pieces) {
      if (p.group < 0) {
        out.append(p.literal);
        continue;
      }
      PCRE2_SIZE s = ov[2 * p.group], e = ov[2 * p.group + 1];
      if (s != PCRE2_UNSET) out.append(text.substr(s, e - s));
    }
    last = ov[1];
  });
  out.append(text.substr(last));
  return out;
}

std::string_view Found::GroupView(std::string_view subject, std::size_t i) const {
  if (i == 0 || i > groups.size() || !groups[i - 1].matched) return {};
  return subject.substr(groups[i - 1].offset, groups[i - 1].length);
}

}  // namespace qv::rx
