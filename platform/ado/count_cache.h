// Counts that a driver answers again from memory while what they counted cannot have changed
// (which statements qualify is the dialect's TraitsOfStatement): a bounded store of their last
// results, each with the stamp of the database state it was counted under. The engines differ
// only in what the stamp holds.
// Internal to the data access layer; a CountCache belongs to one driver, a SharedCounts to the
// connections of one connection string.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ado/dialect.h"
#include "platform/ado/driver.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv::ado::detail {

// The database state a count was taken under: the engine's own mark of it (SQLite: the data
// version; PostgreSQL: the snapshot) and how many statements that may write the driver had run.
struct CountStamp {
  std::string state;
  uint64_t writes = 0;
  bool operator==(const CountStamp&) const = default;
};

// A count's statement and values as the stores look them up, made once for all the looks of one
// run (this connection's store, the shared one, then keeping the answer in both). Whether the
// values may be kept is asked only when an answer is to be kept: a kept answer was keepable,
// and the same key text holds the same values.
struct CountKey {
  std::string text;                          // the statement and each value (kind, length, bytes)
  const std::vector<Cell>* cells = nullptr;  // the values the text was made of, while they live
  // No value is a text the engine could read as a moment of the clock.
  bool keepable() const;
};

// Whether `a` and `b` are the same values as a key tells values apart: the kind, then the
// number's bits or the bytes.
// (Inline: a kept answer's look-up compares its few values on every read.)
inline bool SameCells(const std::vector<Cell>& a, const std::vector<Cell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const Cell& x = a[k];
    const Cell& y = b[k];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case Cell::Null: break;
      case Cell::Int:
      case Cell::Bool:
        if (x.i != y.i) return false;
        break;
      case Cell::Real:
        if (std::memcmp(&x.d, &y.d, sizeof x.d) != 0) return false;
        break;
      case Cell::Text:
      case Cell::Blob:
        if (x.s != y.s) return false;
        break;
    }
  }
  return true;
}

class CountCache {
 public:
  static CountKey KeyOf(std::string_view sql, const std::vector<Cell>& cells) {
    CountKey key;
    KeyInto(key, sql, cells);
    return key;
  }
  // As KeyOf, into `key`, whose text keeps its buffer (a driver makes one key per run).
  static void KeyInto(CountKey& key, std::string_view sql, const std::vector<Cell>& cells) {
    Key(key.text, sql, cells);
    key.cells = &cells;
  }
  // The answer to the count `sql` with `cells`: the kept result when it was counted under
  // `stamp`, else what `run` returns, which is kept under `stamp` when it is one row and the
  // driver's writes (read through `writes` after the run) have not moved.
  template <class Run>
  Result Answer(const std::string& sql, const std::vector<Cell>& cells, const CountStamp& stamp,
                const uint64_t& writes, Run&& run) {
    std::string key = Key(sql, cells);
    if (const Result* kept = Find(key, stamp)) return *kept;
    Result r = run();
    if (r.rows.size() == 1 && writes == stamp.writes && ValuesReadNoClock(cells)) KeepAt(key, stamp, r, nullptr);
    return r;
  }
  // The kept answer to `sql` with `cells` when it was counted under `stamp`, else null.
  const Result* Known(const std::string& sql, const std::vector<Cell>& cells, const CountStamp& stamp) {
    return Find(Key(sql, cells), stamp);
  }
  // Keeps `r`, the one-row answer to `sql` with `cells` counted under `stamp`.
  void Keep(const std::string& sql, const std::vector<Cell>& cells, const CountStamp& stamp, const Result& r) {
    if (ValuesReadNoClock(cells)) KeepAt(Key(sql, cells), stamp, r, nullptr);
  }
  // As Known and Keep, for a key made by KeyOf.
  const Result* Known(const CountKey& key, const CountStamp& stamp) { return Find(key.text, stamp); }
  // As Known, the kept answer itself, shared (it never changes; keeping another makes a new one).
  std::shared_ptr<const Result> KnownShared(const CountKey& key, const CountStamp& stamp) {
    const Kept* kept = FindKept(key.text, stamp);
    return kept ? kept->result : nullptr;
  }
  void Keep(const CountKey& key, const CountStamp& stamp, const Result& r) {
    if (key.keepable()) KeepAt(key.text, stamp, r, nullptr);
  }
  // As Keep, taking the answer itself: it is kept without a copy, and comes back shared whether
  // it was kept or not (too large, or over values the engine could read as the clock).
  std::shared_ptr<const Result> Keep(const CountKey& key, const CountStamp& stamp, Result&& r) {
    auto answer = std::make_shared<const Result>(std::move(r));
    if (key.keepable()) KeepAt(key.text, stamp, *answer, answer);
    return answer;
  }

  // Bytes the kept answers take at most (keys, stamps and results, roughly), and the most kept;
  // one answer takes at most a sixteenth of the bytes (a larger one is not kept).
  static constexpr size_t kBudgetBytes = 256 * 1024;
  static constexpr size_t kMaxEntries = 128;

 private:
  struct Kept {
    CountStamp stamp;
    std::shared_ptr<const Result> result;  // never null
    size_t bytes;
    std::list<const std::string*>::iterator pos;
  };
  static std::string Key(const std::string& sql, const std::vector<Cell>& cells) {
    std::string key;
    Key(key, sql, cells);
    return key;
  }
  static void Key(std::string& key, std::string_view sql, const std::vector<Cell>& cells);
  friend struct CountKey;
  // No value is a text that the engine could read as a moment of the clock ('today').
  static bool ValuesReadNoClock(const std::vector<Cell>& cells);
  using Map = std::unordered_map<std::string, Kept, TextHash>;
  const Kept* FindKept(const std::string& key, const CountStamp& stamp);
  const Result* Find(const std::string& key, const CountStamp& stamp) {
    const Kept* kept = FindKept(key, stamp);
    return kept ? kept->result.get() : nullptr;
  }
  // Keeps `r` under `key`, as `shared` when that holds it, else as a copy.
  void KeepAt(const std::string& key, const CountStamp& stamp, const Result& r,
              std::shared_ptr<const Result> shared);
  Map::node_type TakeOldest();  // out of the store, the least recently asked

  Map kept_;
  std::list<const std::string*> lru_;  // the keys of kept_ (its nodes stay put), most recently asked first
  size_t bytes_ = 0;
};

// The counts of one database kept for every connection of its connection string in this
// process, so that they outlive the connections that counted them: a pooled connection closed
// for being idle takes none with it. Each is kept under a state of the database as a whole, not
// of one connection (PostgreSQL: the cluster's snapshot; SQLite: FileState), and answers only
// under that same state. Thread-safe.
class SharedCounts {
 public:
  // The store of `connstr`, one of the few most recently asked for; a store pushed out, or
  // released, starts empty when asked for again.
  static std::shared_ptr<SharedCounts> Of(std::string_view connstr);
  // Forgets the counts kept for `connstr` (for every string when empty) and closes every handle
  // their stores hold, now: the database may be deleted or its file system made read-only next.
  static void Release(std::string_view connstr);

  // The answer kept for `sql` with `cells` under `state`; none for state "".
  std::optional<Result> Find(const std::string& sql, const std::vector<Cell>& cells, const std::string& state);
  // Keeps `r`, the one-row answer counted under `state` (nothing for state "").
  void Keep(const std::string& sql, const std::vector<Cell>& cells, const std::string& state, const Result& r);
  // As Find and Keep, for a key made by CountCache::KeyOf.
  std::optional<Result> Find(const CountKey& key, const std::string& state);
  void Keep(const CountKey& key, const std::string& state, const Result& r);

  // SQLite: the state of the database file at `path` now, "" when it cannot be read. It is the
  // data version of a handle of the store's own that never writes, so that every commit of any
  // connection or process moves it, with the number of that handle (another handle, after a
  // release or when the path names another file, counts its versions afresh). The handle stays
  // open until Release or until the store goes.
  std::string FileState(const std::string& path);

  SharedCounts() = default;
  ~SharedCounts();
  SharedCounts(const SharedCounts&) = delete;
  SharedCounts& operator=(const SharedCounts&) = delete;

  static constexpr size_t kMaxStores = 8;

 private:
  void CloseWatch();  // with watch_mu_ held

  std::mutex mu_;  // guards counts_
  CountCache counts_;
  std::mutex watch_mu_;  // guards the watching handle
  sqlite3* watch_ = nullptr;
  sqlite3_stmt* version_ = nullptr;  // PRAGMA data_version on watch_
  uint64_t watch_number_ = 0;
  uint64_t dev_ = 0, ino_ = 0;  // the file watch_ has open
};

}  // namespace qv::ado::detail
