// Counts that a driver answers again from memory while what they counted cannot have changed:
// which statements qualify, and a bounded store of their last results, each with the stamp of
// the database state it was counted under. The engines differ only in what the stamp holds.
// Internal to the data access layer; a CountCache belongs to one driver.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/driver.h"

namespace qv::ado::detail {

// The database state a count was taken under: the engine's own mark of it (SQLite: the data
// version; PostgreSQL: the snapshot) and how many statements that may write the driver had run.
struct CountStamp {
  std::string state;
  uint64_t writes = 0;
  bool operator==(const CountStamp&) const = default;
};

class CountCache {
 public:
  // A select of count(...) that reads no clock, random value or sequence of the engine's own
  // (getdate() arrives as a bound value), so that its answer depends on the rows alone.
  static bool Reusable(const std::string& sql);
  // Any select that reads no clock, random value or sequence and takes no lock or table of its
  // own: a driver whose check that nothing changed costs no statement may keep its one-row
  // answers too (PostgreSQL, under one snapshot).
  static bool ReusableRead(const std::string& sql);

  // The answer to the count `sql` with `cells`: the kept result when it was counted under
  // `stamp`, else what `run` returns, which is kept under `stamp` when it is one row and the
  // driver's writes (read through `writes` after the run) have not moved.
  template <class Run>
  Result Answer(const std::string& sql, const std::vector<Cell>& cells, const CountStamp& stamp,
                const uint64_t& writes, Run&& run) {
    std::string key = Key(sql, cells);
    if (const Result* kept = Find(key, stamp)) return *kept;
    Result r = run();
    if (r.rows.size() == 1 && writes == stamp.writes) KeepAt(std::move(key), stamp, r);
    return r;
  }
  // The kept answer to `sql` with `cells` when it was counted under `stamp`, else null (valid until
  // the next call that keeps).
  const Result* Known(const std::string& sql, const std::vector<Cell>& cells, const CountStamp& stamp) {
    return Find(Key(sql, cells), stamp);
  }
  // Keeps `r`, the one-row answer to `sql` with `cells` counted under `stamp`.
  void Keep(const std::string& sql, const std::vector<Cell>& cells, const CountStamp& stamp, const Result& r) {
    KeepAt(Key(sql, cells), stamp, r);
  }

  // Bytes the kept counts take at most (keys, stamps and results, roughly), and the most kept.
  static constexpr size_t kBudgetBytes = 256 * 1024;
  static constexpr size_t kMaxEntries = 128;

 private:
  struct Kept {
    CountStamp stamp;
    Result result;
    size_t bytes;
    std::list<std::string>::iterator pos;
  };
  static std::string Key(const std::string& sql, const std::vector<Cell>& cells);
  const Result* Find(const std::string& key, const CountStamp& stamp);
  void KeepAt(std::string key, const CountStamp& stamp, const Result& r);
  void EvictOldest();

  std::unordered_map<std::string, Kept> kept_;
  std::list<std::string> lru_;  // keys of kept_, most recently asked first
  size_t bytes_ = 0;
};

// One T per name for the few names most recently asked for; the one asked for least recently
// goes when another comes. Thread-safe (a T guards itself).
template <class T, size_t N>
class RecentlyUsed {
 public:
  std::shared_ptr<T> Of(const std::string& name) {
    std::shared_ptr<T> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->first != name) continue;
      items_.splice(items_.begin(), items_, it);
      return items_.front().second;
    }
    if (items_.size() >= N) {
      dropped = std::move(items_.back().second);
      items_.pop_back();
    }
    items_.emplace_front(name, std::make_shared<T>());
    return items_.front().second;
  }

 private:
  std::mutex mu_;
  std::list<std::pair<std::string, std::shared_ptr<T>>> items_;  // most recent first
};

// Counts of one database kept for every connection of this process, each under a state of the
// database as a whole (not of the connection that counted it), so that they outlive that
// connection: a pooled connection closed for being idle takes none with it. Thread-safe.
class SharedCounts {
 public:
  // The store of the database named by `database` (the engine's own name for it), one of the few
  // most recently asked for; a store pushed out starts empty when asked for again.
  static std::shared_ptr<SharedCounts> Of(const std::string& database);

  std::optional<Result> Find(const std::string& sql, const std::vector<Cell>& cells, const std::string& state);
  void Keep(const std::string& sql, const std::vector<Cell>& cells, const std::string& state, const Result& r);
  void Clear();

  static constexpr size_t kMaxDatabases = 8;

 private:
  std::mutex mu_;
  CountCache counts_;
};

// CountCache::Answer for a connection whose answers may also be the database's: what `local`
// does not know under `stamp` is asked of the database's store (`shared()`) under the database's
// state (`state()`, "" when unknown); what `run` then counts is kept in both, in the database's
// store only while its state after the run is still the one before.
template <class Shared, class State, class Run>
Result AnswerShared(CountCache& local, const std::string& sql, const std::vector<Cell>& cells,
                    const CountStamp& stamp, const uint64_t& writes, Shared&& shared, State&& state, Run&& run) {
  if (const Result* kept = local.Known(sql, cells, stamp)) return *kept;
  SharedCounts& database = shared();
  const std::string before = state();
  if (auto known = database.Find(sql, cells, before)) {
    local.Keep(sql, cells, stamp, *known);
    return std::move(*known);
  }
  Result r = run();
  if (r.rows.size() == 1 && writes == stamp.writes) {
    local.Keep(sql, cells, stamp, r);
    if (!before.empty() && state() == before) database.Keep(sql, cells, before, r);
  }
  return r;
}

}  // namespace qv::ado::detail
