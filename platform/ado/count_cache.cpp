#include "platform/ado/count_cache.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/ado/dialect.h"

namespace qv::ado::detail {

namespace {

// Roughly the memory a kept result takes; once its rows alone are over `limit`, their texts are
// not added up (a list too large to keep is told from its shape).
size_t ResultBytes(const Result& r, size_t limit) {
  size_t bytes = sizeof(Result);
  for (const ColumnInfo& c : r.columns) bytes += sizeof(ColumnInfo) + c.name.size() + c.origin.size();
  for (const Row& row : r.rows) bytes += sizeof(Row) + row.size() * sizeof(Cell);
  if (bytes > limit) return bytes;
  for (const Row& row : r.rows)
    for (const Cell& cell : row) bytes += cell.s.size();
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
// Written into one buffer sized beforehand: every count of every page builds its key.
void CountCache::Key(std::string& key, std::string_view sql, const std::vector<Cell>& cells) {
  constexpr size_t kNumber = 24;  // a kind, a length of at most 2 digits, ':', at most 20 digits
  size_t size = 21 + sql.size();
  for (const Cell& c : cells)
    size += c.kind == Cell::Real || c.kind == Cell::Int || c.kind == Cell::Bool ? kNumber : 22 + c.s.size();
  key.resize(size);
  char* p = key.data();
  const auto add = [&p](std::string_view bytes) {
    p = std::to_chars(p, p + 20, bytes.size()).ptr;
    *p++ = ':';
    std::memcpy(p, bytes.data(), bytes.size());
    p += bytes.size();
  };
  const auto number = [&add](auto n) {
    char text[24];
    add(std::string_view(text, static_cast<size_t>(std::to_chars(text, text + sizeof text, n).ptr - text)));
  };
  add(sql);
  for (const Cell& c : cells) {
    *p++ = static_cast<char>('0' + static_cast<int>(c.kind));
    if (c.kind == Cell::Real) {
      uint64_t bits = 0;
      std::memcpy(&bits, &c.d, sizeof bits);
      number(bits);
    } else if (c.kind == Cell::Int || c.kind == Cell::Bool) {
      number(c.i);
    } else {
      add(c.s);
    }
  }
  key.resize(static_cast<size_t>(p - key.data()));
}

bool CountKey::keepable() const { return cells != nullptr && CountCache::ValuesReadNoClock(*cells); }

const CountCache::Kept* CountCache::FindKept(const std::string& key, const CountStamp& stamp) {
  auto it = kept_.find(key);
  if (it == kept_.end()) return nullptr;
  lru_.splice(lru_.begin(), lru_, it->second.pos);
  return it->second.stamp == stamp ? &it->second : nullptr;
}

void CountCache::KeepAt(const std::string& key, const CountStamp& stamp, const Result& r,
                        std::shared_ptr<const Result> shared) {
  const size_t bytes = 2 * key.size() + stamp.state.size() + ResultBytes(r, kBudgetBytes / 16) + sizeof(Kept);
  // The entry taken out last lends itself to the new one (its node and the buffer of its key):
  // the answer kept before for this key, or the last one pushed out for room. The answer is a
  // new one: the old one may still be read by whoever it was handed to.
  Map::node_type spare;
  auto it = kept_.find(key);
  if (it != kept_.end()) {
    bytes_ -= it->second.bytes;
    lru_.erase(it->second.pos);
    spare = kept_.extract(it);
  }
  // An answer of a long text, with long values or of many rows is not worth its room.
  if (bytes > kBudgetBytes / 16) return;
  // Counts over the clock (a new getdate() value each time) are the first to go.
  while (!lru_.empty() && (kept_.size() >= kMaxEntries || bytes_ + bytes > kBudgetBytes)) spare = TakeOldest();
  // (Not one much larger than the new answer: its buffers would stay that large.)
  if (!spare.empty() && spare.mapped().bytes > 2 * bytes + 256) spare = Map::node_type();
  if (spare.empty()) {
    it = kept_.emplace(key, Kept{stamp, shared ? std::move(shared) : std::make_shared<const Result>(r), bytes, {}})
             .first;
  } else {
    spare.key() = key;
    Kept& kept = spare.mapped();
    kept.stamp = stamp;
    kept.result = shared ? std::move(shared) : std::make_shared<const Result>(r);
    kept.bytes = bytes;
    it = kept_.insert(std::move(spare)).position;
  }
  lru_.push_front(&it->first);
  it->second.pos = lru_.begin();
  bytes_ += bytes;
}

CountCache::Map::node_type CountCache::TakeOldest() {
  auto it = kept_.find(*lru_.back());
  bytes_ -= it->second.bytes;
  lru_.pop_back();
  return kept_.extract(it);
}

namespace {

// The stores of the connection strings most recently asked for, most recent first.
struct Stores {
  std::mutex mu;
  std::list<std::pair<std::string, std::shared_ptr<SharedCounts>>> items;
};

Stores& TheStores() {
  static Stores stores;
  return stores;
}

}  // namespace

std::shared_ptr<SharedCounts> SharedCounts::Of(std::string_view connstr) {
  Stores& stores = TheStores();
  std::shared_ptr<SharedCounts> dropped;  // closed outside the lock
  std::lock_guard<std::mutex> lock(stores.mu);
  for (auto it = stores.items.begin(); it != stores.items.end(); ++it) {
    if (it->first != connstr) continue;
    stores.items.splice(stores.items.begin(), stores.items, it);
    return stores.items.front().second;
  }
  if (stores.items.size() >= kMaxStores) {
    dropped = std::move(stores.items.back().second);
    stores.items.pop_back();
  }
  stores.items.emplace_front(std::string(connstr), std::make_shared<SharedCounts>());
  return stores.items.front().second;
}

void SharedCounts::Release(std::string_view connstr) {
  std::vector<std::shared_ptr<SharedCounts>> released;
  {
    Stores& stores = TheStores();
    std::lock_guard<std::mutex> lock(stores.mu);
    for (auto it = stores.items.begin(); it != stores.items.end();) {
      if (!connstr.empty() && it->first != connstr) {
        ++it;
        continue;
      }
      released.push_back(std::move(it->second));
      it = stores.items.erase(it);
    }
  }
  // A driver still in use may hold a released store: its handle closes now all the same.
  for (const auto& store : released) {
    {
      std::lock_guard<std::mutex> lock(store->mu_);
      store->counts_ = CountCache();
    }
    std::lock_guard<std::mutex> lock(store->watch_mu_);
    store->CloseWatch();
  }
}

SharedCounts::~SharedCounts() { CloseWatch(); }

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

std::optional<Result> SharedCounts::Find(const CountKey& key, const std::string& state) {
  if (state.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mu_);
  const Result* kept = counts_.Known(key, {state, 0});
  if (!kept) return std::nullopt;
  return *kept;
}

void SharedCounts::Keep(const CountKey& key, const std::string& state, const Result& r) {
  if (state.empty() || !key.keepable()) return;
  std::lock_guard<std::mutex> lock(mu_);
  counts_.Keep(key, {state, 0}, r);
}

void SharedCounts::CloseWatch() {
  sqlite3_finalize(version_);
  version_ = nullptr;
  sqlite3_close_v2(watch_);
  watch_ = nullptr;
}

std::string SharedCounts::FileState(const std::string& path) {
  static std::atomic<uint64_t> handles{0};
  std::lock_guard<std::mutex> lock(watch_mu_);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    CloseWatch();
    return {};
  }
  if (watch_ && (st.st_dev != dev_ || st.st_ino != ino_)) CloseWatch();  // another file now
  if (!watch_) {
    // Read and write as the connections open it (a handle that may only read would need a
    // write-ahead log that is already there); it never writes, though.
    if (sqlite3_open_v2(path.c_str(), &watch_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(watch_, "PRAGMA data_version", -1, &version_, nullptr) != SQLITE_OK) {
      CloseWatch();
      return {};
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    watch_number_ = ++handles;
  }
  std::string state;
  if (sqlite3_step(version_) == SQLITE_ROW)
    state = std::to_string(watch_number_) + ":" + std::to_string(sqlite3_column_int64(version_, 0));
  sqlite3_reset(version_);
  return state;
}

}  // namespace qv::ado::detail
