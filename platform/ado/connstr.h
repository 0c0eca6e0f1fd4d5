// Connection strings: which driver a string names and what it passes to it. Internal to the
// data access layer. Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ado/driver.h"

namespace qv::ado::detail {

struct ConnSpec {
  Engine engine = Engine::SQLite;
  std::string path;                                     // SQLite: the database file
  std::vector<std::pair<std::string, std::string>> pg;  // PostgreSQL: libpq keywords and values
};

// Parses "Provider=...;Key=Value;..." (keys in any case, values optionally quoted) or a
// postgresql:// URI. Raises err::kProvider for an unknown provider or a missing data source; the
// description never holds the password.
ConnSpec ParseConnectionString(std::string_view connstr);

}  // namespace qv::ado::detail
