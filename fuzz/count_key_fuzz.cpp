// Kept counts on any two lists of values: a count asked with one list and then with another is
// answered from memory only when the two lists are the same, value for value (kind and bytes).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ado/count_cache.h"
#include "platform/ado/dialect.h"

using namespace qv::ado::detail;

namespace {

std::vector<Cell> Values(FuzzedDataProvider& in) {
  std::vector<Cell> cells(in.ConsumeIntegralInRange(0, 4));
  for (Cell& c : cells) {
    c.kind = static_cast<Cell::Kind>(in.ConsumeIntegralInRange(0, 5));
    switch (c.kind) {
      case Cell::Null: break;
      case Cell::Int:
      case Cell::Bool: c.i = in.ConsumeIntegral<int64_t>(); break;
      case Cell::Real: c.d = in.ConsumeFloatingPoint<double>(); break;
      case Cell::Text:
      case Cell::Blob: c.s = in.ConsumeRandomLengthString(24); break;
    }
  }
  return cells;
}

// The same value as a statement binds it.
bool Same(const Cell& a, const Cell& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Cell::Null: return true;
    case Cell::Int:
    case Cell::Bool: return a.i == b.i;
    case Cell::Real: return std::memcmp(&a.d, &b.d, sizeof a.d) == 0;
    default: return a.s == b.s;
  }
}

Result Counted(int64_t n) {
  Result r;
  r.has_rows = true;
  Cell c;
  c.kind = Cell::Int;
  c.i = n;
  r.rows.push_back({c});
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string first_sql = in.ConsumeRandomLengthString(32);
  const std::vector<Cell> first = Values(in);
  const std::string second_sql = in.ConsumeBool() ? first_sql : in.ConsumeRandomLengthString(32);
  const std::vector<Cell> second = in.ConsumeBool() ? first : Values(in);
  bool same = first_sql == second_sql && first.size() == second.size();
  for (size_t k = 0; same && k < first.size(); ++k) same = Same(first[k], second[k]);

  CountCache cache;
  const CountStamp stamp{"1", 0};
  const uint64_t writes = 0;
  cache.Answer(first_sql, first, stamp, writes, [] { return Counted(1); });
  bool ran = false;
  const Result r = cache.Answer(second_sql, second, stamp, writes, [&] {
    ran = true;
    return Counted(2);
  });
  // Values the engine could read as the clock are never kept; otherwise the same list is.
  bool clock = false;
  for (const Cell& c : first) clock = clock || (c.kind == Cell::Text && NamesTheClock(c.s));
  if (!same && !ran) std::abort();
  if (same && !clock && ran) std::abort();
  if (r.rows.size() != 1 || r.rows[0][0].i != (ran ? 2 : 1)) std::abort();
  return 0;
}
