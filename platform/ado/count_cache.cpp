#include "platform/ado/count_cache.h"

#include <cstring>
#include <string_view>

#include "platform/ado/dialect.h"

namespace qv::ado::detail {

namespace {

// Roughly the memory a kept result takes.
size_t ResultBytes(const Result& r) {
  size_t bytes = sizeof(Result);
  for (const ColumnInfo& c : r.columns) bytes += sizeof(ColumnInfo) + c.name.size() + c.origin.size();
  for (const Row& row : r.rows)
    for (const Cell& cell : row) bytes += sizeof(Cell) + cell.s.size();
  return bytes;
}

}  // namespace

bool CountCache::ValuesReadNoClock(const std::vector<Cell>& cells) {
  for (const Cell& c : cells)
    if (c.kind == Cell::Text && NamesTheClock(c.s)) return false;
  return true;
}

// The statement and each value as its kind, then its length and its bytes, so that two different
// value lists never share a key whatever their texts hold.
std::string CountCache::Key(const std::string& sql, const std::vector<Cell>& cells) {
  std::string key;
  const auto add = [&key](std::string_view bytes) {
    key += std::to_string(bytes.size());
    key += ':';
    key += bytes;
  };
  add(sql);
  for (const Cell& c : cells) {
    key += static_cast<char>('0' + static_cast<int>(c.kind));
    if (c.kind == Cell::Real) {
      uint64_t bits = 0;
      std::memcpy(&bits, &c.d, sizeof bits);
      add(std::to_string(bits));
    } else if (c.kind == Cell::Int || c.kind == Cell::Bool) {
      add(std::to_string(c.i));
    } else {
      add(c.s);
    }
  }
  return key;
}

const Result* CountCache::Find(const std::string& key, const CountStamp& stamp) {
  auto it = kept_.find(key);
  if (it == kept_.end()) return nullptr;
  lru_.splice(lru_.begin(), lru_, it->second.pos);
  return it->second.stamp == stamp ? &it->second.result : nullptr;
}

void CountCache::KeepAt(std::string key, const CountStamp& stamp, const Result& r) {
  const size_t bytes = 2 * key.size() + stamp.state.size() + ResultBytes(r) + sizeof(Kept);
  auto it = kept_.find(key);
  if (it != kept_.end()) {
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.pos);
    kept_.erase(it);
  }
  // A count of a long text or with long values is not worth its room.
  if (bytes > kBudgetBytes / 16) return;
  // Counts over the clock (a new getdate() value each time) are the first to go.
  while (!lru_.empty() && (kept_.size() >= kMaxEntries || bytes_ + bytes > kBudgetBytes)) EvictOldest();
  lru_.push_front(key);
  bytes_ += bytes;
  kept_.emplace(std::move(key), Kept{stamp, r, bytes, lru_.begin()});
}

void CountCache::EvictOldest() {
  auto it = kept_.find(lru_.back());
  bytes_ -= it->second.bytes;
  kept_.erase(it);
  lru_.pop_back();
}

}  // namespace qv::ado::detail
