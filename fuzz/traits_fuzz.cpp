// What may be answered from memory, against a reference: statements put together from pieces
// whose nature is known (a column or aggregate, a clock or random value, a lock, a side effect
// or INTO), each written in any of the spellings the engines read alike (letter case, blanks,
// line breaks, comments between the words, quoted names; a comment inside a comment, which the
// engines end in different places, is never read as rows only). The verdict may never be more lenient
// than the pieces: reusable only when every piece reads rows only, "changes nothing" only when no
// piece may write; and a statement of row pieces alone is reusable. Raw text in any byte order
// is classified without failing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ado/dialect.h"

using namespace qv;

namespace {

enum Kind { kRows, kClock, kLock, kWrite };

struct Piece {
  const char* text;  // words separated by single blanks, where any separator may stand
  Kind kind;
};

// Select-list items.
constexpr Piece kItems[] = {
    {"id", kRows},
    {"name", kRows},
    {"count ( * )", kRows},
    {"max ( qty )", kRows},
    {"lower ( name )", kRows},
    {"\"qty\"", kRows},
    {"t . name", kRows},
    {"coalesce ( note , '-' )", kRows},
    {"cast ( $1 as timestamp )", kRows},
    {"( select count ( * ) from owners o where o . item_id = t . id )", kRows},
    {"now ( )", kClock},
    {"current_date", kClock},
    {"localtimestamp", kClock},
    {"random ( )", kClock},
    {"date ( 'now' )", kClock},
    {"datetime ( )", kClock},
    {"'today'", kClock},
    {"$$Yesterday$$", kClock},
    {"age ( made )", kClock},
    {"current_user", kClock},
    {"( select name from t for update )", kLock},
    {"nextval ( 's' )", kWrite},
    {"U&\"\\006Eextval\" ( 's' )", kWrite},
    {"\"nextval\" ( 's' )", kWrite},
    {"[date] ( )", kWrite},
    {"pg_catalog . lower ( name )", kWrite},
    {"set_config ( 'a.b' , 'x' , false )", kWrite},
    {"setseed ( 0.5 )", kWrite},
    {"lo_create ( 0 )", kWrite},
    {"dblink_exec ( 'x' )", kWrite},
    {"id :: regclass", kWrite},
    {"E'\\'' , nextval ( 's' ) , ''", kWrite},
};

// What follows FROM t.
constexpr Piece kTails[] = {
    {"", kRows},
    {"where id = ?", kRows},
    {"where qty > $2 and name like 'a%' escape ''", kRows},
    {"order by id desc", kRows},
    {"limit 5 offset 10", kRows},
    {"where made > 'tomorrow'", kClock},
    {"where d < current_timestamp", kClock},
    {"tablesample bernoulli ( 10 )", kWrite},
    {"for update", kLock},
    {"for share", kLock},
    {"for no key update", kLock},
    {"for key share nowait", kLock},
    {"into x", kWrite},
    {"into \"x\"", kWrite},
    {"; delete from t", kWrite},
};

constexpr const char* kSeparators[] = {
    " ", "  ", "\n", "\t", "\r\n", " /* c */ ", "/**/", " -- c\n", "/* a */ /* b */", "/* /* nested */ */"};

void Check(bool ok) {
  if (!ok) std::abort();
}

// `text` with each blank replaced by a separator and words in a letter case, both from `in`;
// a blank next to punctuation may go.
std::string Spell(FuzzedDataProvider& in, std::string_view text) {
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') in_string = !in_string;
    if (c == ' ' && !in_string) {
      const bool beside_punct =
          (i > 0 && std::string_view("(),*").find(text[i - 1]) != std::string_view::npos) ||
          (i + 1 < text.size() && std::string_view("(),*").find(text[i + 1]) != std::string_view::npos);
      if (beside_punct && in.ConsumeBool()) continue;
      out += in.PickValueInArray(kSeparators);
    } else if (!in_string && c >= 'a' && c <= 'z' && in.ConsumeBool()) {
      out += static_cast<char>(c - 'a' + 'A');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    (void)ado::detail::TraitsOfStatement(in.ConsumeRemainingBytesAsString());
    return 0;
  }
  Kind worst = kRows;
  const auto take = [&](const Piece& p) {
    if (p.kind > worst) worst = p.kind;
    return Spell(in, p.text);
  };
  std::string sql = Spell(in, "select ");
  const int items = in.ConsumeIntegralInRange(1, 4);
  for (int k = 0; k < items; ++k) sql += (k ? "," : "") + take(in.PickValueInArray(kItems));
  sql += in.PickValueInArray(kSeparators) + Spell(in, "from t ");
  sql += take(in.PickValueInArray(kTails));
  if (in.ConsumeBool()) sql += in.PickValueInArray(kSeparators) + take(in.PickValueInArray(kTails));
  const ado::detail::StatementTraits t = ado::detail::TraitsOfStatement(sql);
  if (t.reusable) Check(worst == kRows);
  if (!t.may_write) Check(worst != kWrite);
  if (t.count) Check(t.reusable);
  const bool nested = sql.find("nested") != std::string::npos;
  if (nested) Check(t.may_write);
  if (worst == kRows && sql.find(';') == std::string::npos && !nested) Check(t.reusable && !t.may_write);
  if ((worst == kClock || worst == kLock) && !nested) Check(!t.may_write);
  return 0;
}
