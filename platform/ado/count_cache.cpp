#include "platform/ado/count_cache.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace qv::ado::detail {

namespace {

char LowerAscii(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Roughly the memory a kept result takes.
size_t ResultBytes(const Result& r) {
  size_t bytes = sizeof(Result);
  for (const ColumnInfo& c : r.columns) bytes += sizeof(ColumnInfo) + c.name.size() + c.origin.size();
  for (const Row& row : r.rows)
    for (const Cell& cell : row) bytes += sizeof(Cell) + cell.s.size();
  return bytes;
}

// Whether `sql` begins with `prefix` (lower case; compared in place, since every statement
// passes here) and depends on the rows alone: none of the engines' clocks and other values that
// change without a change of the rows (SQLite's date functions, random() and changes();
// PostgreSQL's current_*, localtime*, clock and statement times, age(x) against today,
// sequences, and its catalog and snapshot functions), and none of `refused`.
bool BeginsAndDependsOnRowsOnly(const std::string& sql, std::string_view prefix,
                                std::initializer_list<const char*> refused) {
  const size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || sql.size() - start < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (LowerAscii(sql[start + k]) != prefix[k]) return false;
  }
  std::string text;
  text.reserve(sql.size());
  for (char c : sql) text += LowerAscii(c);
  for (const char* word :
       {"now",     "random",    "current_", "julianday", "date(",      "time(",        "strftime",
        "changes", "localtime", "clock_",   "timeofday", "statement_", "transaction_", "age(",
        "nextval", "currval",   "setval",   "lastval",   "pg_",        "txid"})
    if (text.find(word) != std::string::npos) return false;
  for (const char* word : refused)
    if (text.find(word) != std::string::npos) return false;
  return true;
}

}  // namespace

bool CountCache::Reusable(const std::string& sql) { return BeginsAndDependsOnRowsOnly(sql, "select count(", {}); }

bool CountCache::ReusableRead(const std::string& sql) {
  // SELECT ... INTO makes a table; FOR UPDATE and FOR SHARE lock the rows they read.
  return BeginsAndDependsOnRowsOnly(sql, "select",
                                    {" into ", " for update", " for share", " for no key", " for key"});
}

std::string CountCache::Key(const std::string& sql, const std::vector<Cell>& cells) {
  std::string key = sql;
  for (const Cell& c : cells) {
    key += '\0';
    key += static_cast<char>('0' + static_cast<int>(c.kind));
    if (c.kind == Cell::Real) {
      uint64_t bits = 0;
      std::memcpy(&bits, &c.d, sizeof bits);
      key += std::to_string(bits);
    } else if (c.kind == Cell::Int || c.kind == Cell::Bool) {
      key += std::to_string(c.i);
    } else {
      key += c.s;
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

std::shared_ptr<SharedCounts> SharedCounts::Of(const std::string& database) {
  static RecentlyUsed<SharedCounts, kMaxDatabases> stores;
  return stores.Of(database);
}

std::optional<Result> SharedCounts::Find(const std::string& sql, const std::vector<Cell>& cells,
                                         const std::string& state) {
  if (state.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mu_);
  const Result* kept = counts_.Known(sql, cells, {state, 0});
  if (!kept) return std::nullopt;
  return *kept;
}

void SharedCounts::Keep(const std::string& sql, const std::vector<Cell>& cells, const std::string& state,
                        const Result& r) {
  if (state.empty()) return;
  std::lock_guard<std::mutex> lock(mu_);
  counts_.Keep(sql, cells, {state, 0}, r);
}

void SharedCounts::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  counts_ = CountCache();
}

}  // namespace qv::ado::detail
