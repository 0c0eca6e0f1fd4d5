// The session store. An entry's last_used is written under the store's lock; its values under
// the entry's own lock, held by the one request that uses the session at a time.
#include "host/session_store.h"

#include <algorithm>

#include "host/crypto.h"

namespace qv::host {

namespace {
// Changes only A to Z, independent of the locale; bytes outside ASCII pass through unchanged.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

// Compares folded characters as unsigned bytes, and on a tie the shorter name comes first. "Ab"
// and "aB" are neither less than the other, so the map treats them as one key.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// Find tests this before it takes the lock or makes an entry, so malformed ids never occupy a
// place in the store.
bool IsSessionIdShape(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The limit is at least 1: with 0, EvictLocked would keep looping on an empty store and read the
// back of an empty list. `now_` must be declared before `last_sweep_`, which calls it.
SessionStore::SessionStore(std::chrono::seconds idle, std::function<Clock::time_point()> now,
                           std::size_t max_sessions)
    : idle_(idle),
      now_(std::move(now)),
      max_sessions_(std::max<std::size_t>(1, max_sessions)),
      last_sweep_(now_()) {}

// The list node goes first, because the slot holding its position is destroyed with the map
// element. Returns the next element, so a loop can erase while it walks.
SessionStore::Map::iterator SessionStore::EraseLocked(Map::iterator it) {
  recent_[it->second.kept].erase(it->second.place);
  return sessions_.erase(it);
}

// splice moves the node without invalidating iterators, so `slot.place` stays correct.
void SessionStore::TouchLocked(Slot& slot) {
  auto& list = recent_[slot.kept];
  list.splice(list.begin(), list, slot.place);
}

std::shared_ptr<SessionEntry> SessionStore::Find(std::string_view id) {
  if (!IsSessionIdShape(id)) return nullptr;
  const auto now = now_();
  std::lock_guard<std::mutex> lock(mu_);
  MaybeSweepLocked(now);
  auto it = sessions_.find(id);
  // The blank entry is made before it is known whether a row exists. The caller must lock it and
  // call Reload, which drops it again when there is none.
  if (it == sessions_.end() && persistence_) {
    // Maybe a session of another process: Reload tells.
    auto entry = std::make_shared<SessionEntry>();
    entry->id = std::string(id);
    entry->last_used = now;
    entry->kept = true;
    EvictLocked();
    recent_[1].push_front(entry->id);
    it = sessions_.emplace(entry->id, Slot{entry, true, recent_[1].begin()}).first;
  }
  if (it == sessions_.end()) return nullptr;
  // With persistence the local time does not decide, since another process may have served the
  // visitor meanwhile; the row's time does.
  if (it->second.entry->abandoned || (!persistence_ && now - it->second.entry->last_used > idle_)) {
    EraseLocked(it);
    return nullptr;
  }
  it->second.entry->last_used = now;
  TouchLocked(it->second);
  return it->second.entry;
}

std::shared_ptr<SessionEntry> SessionStore::Create() {
  auto entry = std::make_shared<SessionEntry>();
  const auto now = now_();
  entry->last_used = now;
  std::lock_guard<std::mutex> lock(mu_);
  MaybeSweepLocked(now);
  EvictLocked();
  do {
    entry->id = RandomHex(16);
  } while (sessions_.count(entry->id) != 0);
  recent_[0].push_front(entry->id);
  sessions_.emplace(entry->id, Slot{entry, false, recent_[0].begin()});
  return entry;
}

// Runs before an insert and stops below the limit, so the new session fits. Every id in the map
// has one node in one of the two lists, so a victim is found whenever the store is full.
void SessionStore::EvictLocked() {
  while (sessions_.size() >= max_sessions_) {
    auto& victims = recent_[0].empty() ? recent_[1] : recent_[0];
    auto it = sessions_.find(victims.back());
    // With persistence only the memory copy goes: the stored session lives on.
    if (!persistence_) it->second.entry->abandoned = true;
    EraseLocked(it);
  }
}

void SessionStore::SetPersistence(std::shared_ptr<SessionPersistence> persistence) {
  persistence_ = std::move(persistence);
}

// Call without `mu_` held, as Forget takes it.
bool SessionStore::Reload(SessionEntry& entry) {
  if (!persistence_) return true;
  auto stored = persistence_->Load(entry.id);
  if (!stored) {
    Forget(entry.id);
    return false;
  }
  entry.values = std::move(stored->values);
  // The row's time of use is renewed by a save; one a minute is enough to keep it alive.
  entry.stale = stored->age >= std::chrono::minutes(1);
  return true;
}

// An abandoned entry is skipped, since writing it could bring back a row that Remove deleted.
void SessionStore::Save(SessionEntry& entry) {
  if (!persistence_ || entry.abandoned) return;
  persistence_->Save(entry.id, entry.values);
  entry.stale = false;
}

// Only the first call for an entry gets past the exchange; later ones cost no lock. The slot is
// checked again because the entry may have been evicted, or its id taken by a newer entry, in the
// meantime.
void SessionStore::Keep(const std::shared_ptr<SessionEntry>& entry) {
  if (entry->kept.exchange(true)) return;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = sessions_.find(entry->id);
  if (it == sessions_.end() || it->second.entry != entry || it->second.kept) return;
  recent_[1].splice(recent_[1].begin(), recent_[0], it->second.place);
  it->second.kept = true;
}

void SessionStore::Forget(std::string_view id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = sessions_.find(id);
  if (it != sessions_.end()) {
    it->second.entry->abandoned = true;
    EraseLocked(it);
  }
}

void SessionStore::Remove(std::string_view id) {
  Forget(id);
  if (persistence_) persistence_->Remove(id);
}

void SessionStore::Sweep() {
  std::lock_guard<std::mutex> lock(mu_);
  // The minimum value means "due now". MaybeSweepLocked tests for it before subtracting, since the
  // difference to it would overflow.
  last_sweep_ = Clock::time_point::min();
  MaybeSweepLocked(now_());
}

std::size_t SessionStore::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sessions_.size();
}

void SessionStore::MaybeSweepLocked(Clock::time_point now) {
  if (last_sweep_ != Clock::time_point::min() && now - last_sweep_ < std::chrono::seconds(60)) {
    return;
  }
  // Set before the database is called, so a failing database is tried about once a minute and not
  // on every lookup.
  last_sweep_ = now;
  if (persistence_) {
    try {
      persistence_->Sweep();
    } catch (...) {
      // The next sweep tries again.
    }
  }
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (now - it->second.entry->last_used > idle_)
      it = EraseLocked(it);
    else
      ++it;
  }
}

}  // namespace qv::host
