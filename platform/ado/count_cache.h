// Counts that a driver answers again from memory while what they counted cannot have changed:
// which statements qualify, and a bounded store of their last results, each with the stamp of
// the database state it was counted under. The engines differ only in what the stamp holds.
// Internal to the data access layer; a CountCache belongs to one driver.
#pragma once

#include <cstdint>
#include <list>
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

}  // namespace qv::ado::detail
