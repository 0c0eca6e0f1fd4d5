// SessionDatabase: the sessions of a site kept in its database, so that several host processes
// on one PostgreSQL site answer any request of a visitor. A session row holds the encoded values
// and the time of its last request; a row idle past the timeout is no session. Every call takes
// a pooled connection of the site's connection string for its statement and gives it back.
// Thread-safe. Requests of one visitor in two processes at once: the later save wins.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/session_store.h"
#include "platform/vb/variant.h"

namespace qv::host {

class SessionDatabase final : public SessionPersistence {
 public:
  SessionDatabase(std::string connstr, std::chrono::seconds idle);

  std::optional<StoredSession> Load(std::string_view id) override;
  void Save(std::string_view id, const SessionValues& values) override;
  void Remove(std::string_view id) override;
  void Sweep() override;

 private:
  std::string connstr_;
  std::chrono::seconds idle_;
};

// The values as one text and back (strings, numbers, dates, booleans, Empty and Null; objects
// and arrays are not kept). Decode returns nullopt for a text Encode did not make.
std::string EncodeSessionValues(const SessionValues& values);
std::optional<SessionValues> DecodeSessionValues(std::string_view text);

// True when the connection string names a PostgreSQL database.
bool IsPostgresConnstr(const std::string& connstr);

}  // namespace qv::host
