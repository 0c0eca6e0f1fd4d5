// SessionStore: the in-memory sessions of the host. A session is a set of named values (names
// compared without regard to ASCII case) under a random 128-bit id; it expires after 20 minutes
// without a request. Sessions are created only when a page first stores a value, so visitors
// that never log in cost nothing. The store holds at most a set number of sessions: beyond it,
// the least recently used anonymous session (one that holds nothing but a verification code)
// goes first, and only when there is none the least recently used of the others. Thread-safe; one lock per session serialises the requests of
// that session, the store's own lock is held only for lookups.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vb/variant.h"

namespace qv::host {

// Orders names without regard to ASCII letter case.
struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

using SessionValues = std::map<std::string, vb::Variant, NoCaseLess>;

// One session's values. Guarded by `lock`, which the request holding the session keeps.
struct SessionEntry {
  std::string id;
  std::mutex lock;
  SessionValues values;
  bool stale = false;  // with persistence: the stored row's time of use should be renewed
  std::chrono::steady_clock::time_point last_used;
  bool abandoned = false;
  std::atomic<bool> kept{false};  // holds more than a verification code (see SessionStore::Keep)
};

// A session as a persistence keeps it.
struct StoredSession {
  SessionValues values;
  std::chrono::seconds age{0};  // since its last save
};

// Where sessions live beyond one process (the site's database): the store then reads a session's
// values at the start of every request that names it and writes them back when it changed them.
class SessionPersistence {
 public:
  virtual ~SessionPersistence() = default;
  // The live session `id`; nullopt when there is none or it has expired.
  virtual std::optional<StoredSession> Load(std::string_view id) = 0;
  // Stores the values of `id` and marks it used now.
  virtual void Save(std::string_view id, const SessionValues& values) = 0;
  virtual void Remove(std::string_view id) = 0;
  // Deletes every expired session.
  virtual void Sweep() = 0;
};

class SessionStore {
 public:
  using Clock = std::chrono::steady_clock;

  // Sessions expire `idle` after their last request; `now` is the clock (tests replace it).
  // At most `max_sessions` are held.
  explicit SessionStore(std::chrono::seconds idle = std::chrono::minutes(20),
                        std::function<Clock::time_point()> now = Clock::now, std::size_t max_sessions = 100000);

  // The live session with `id`, or null when there is none or it has expired (an expired one is
  // removed). Marks it used now. The caller locks `entry->lock` for the request.
  std::shared_ptr<SessionEntry> Find(std::string_view id);
  // A new session under a fresh random id.
  std::shared_ptr<SessionEntry> Create();
  // Marks `entry` as holding more than a verification code: it is evicted only after every
  // anonymous session.
  void Keep(const std::shared_ptr<SessionEntry>& entry);
  // Removes the session (logout); a request still holding it keeps its copy.
  void Remove(std::string_view id);
  // Removes every expired session; called now and then by Find and Create.
  void Sweep();
  // Keeps sessions in `persistence` from now on (set before serving). The sessions held in
  // memory are then only the locks and a copy of the values of the request that holds them.
  void SetPersistence(std::shared_ptr<SessionPersistence> persistence);
  bool persistent() const { return persistence_ != nullptr; }
  // With persistence, under `entry->lock`: reads the session's values; false when it is gone.
  bool Reload(SessionEntry& entry);
  // With persistence, under `entry->lock`: writes the session's values.
  void Save(SessionEntry& entry);

  // Number of sessions held (for tests and the memory figures).
  std::size_t size() const;

  // The idle timeout.
  std::chrono::seconds idle() const { return idle_; }

 private:
  // A session, and its place in the recency list of its kind (front: most recently used).
  struct Slot {
    std::shared_ptr<SessionEntry> entry;
    bool kept = false;
    std::list<std::string>::iterator place;
  };
  using Map = std::map<std::string, Slot, std::less<>>;

  void MaybeSweepLocked(Clock::time_point now);
  Map::iterator EraseLocked(Map::iterator it);
  void TouchLocked(Slot& slot);
  void EvictLocked();                // makes room for one more session
  void Forget(std::string_view id);  // removes the session from memory only

  const std::chrono::seconds idle_;
  const std::function<Clock::time_point()> now_;
  const std::size_t max_sessions_;
  mutable std::mutex mu_;
  Map sessions_;
  std::list<std::string> recent_[2];  // ids by recency: [0] anonymous, [1] kept
  Clock::time_point last_sweep_;
  std::shared_ptr<SessionPersistence> persistence_;
};

// True when `id` has the form of a session id (32 lower-case hex digits).
bool IsSessionIdShape(std::string_view id);

}  // namespace qv::host
