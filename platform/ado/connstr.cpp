// Connection-string parsing. A string names its driver by "Provider": SQLite (also when absent),
// the Jet provider (its file is opened as SQLite) or PostgreSQL; a postgresql:// URI is passed
// to libpq whole. Errors describe the problem without repeating the string (it may hold a
// password).
#include "platform/ado/connstr.h"

#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::ado::detail {

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// Splits "a=b; c='d;e'" into key/value pairs; a value in quotes may hold ";" and doubled quotes.
std::vector<std::pair<std::string, std::string>> Pairs(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = s.find('=', i);
    size_t semi = s.find(';', i);
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // A piece without "=": skip it (empty pieces between ";;" are common).
      if (semi == std::string_view::npos) break;
      if (!Trim(s.substr(i, semi - i)).empty())
        throw vb::ScriptError(err::kProvider, "The connection string is malformed.");
      i = semi + 1;
      continue;
    }
    std::string key = Lower(Trim(s.substr(i, eq - i)));
    size_t j = eq + 1;
    while (j < s.size() && s[j] == ' ') ++j;
    std::string value;
    if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
      const char q = s[j++];
      for (;;) {
        if (j >= s.size()) throw vb::ScriptError(err::kProvider, "The connection string is malformed.");
        if (s[j] == q) {
          if (j + 1 < s.size() && s[j + 1] == q) {
            value += q;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += s[j++];
      }
      while (j < s.size() && s[j] != ';') ++j;
    } else {
      size_t end = s.find(';', j);
      if (end == std::string_view::npos) end = s.size();
      value = Trim(s.substr(j, end - j));
      j = end;
    }
    out.emplace_back(std::move(key), std::move(value));
    i = j < s.size() ? j + 1 : j;
  }
  return out;
}

}  // namespace

ConnSpec ParseConnectionString(std::string_view connstr_in) {
  const std::string connstr = Trim(connstr_in);
  ConnSpec spec;
  if (vb::StartsWithIgnoreCase(connstr, "postgresql://") || vb::StartsWithIgnoreCase(connstr, "postgres://")) {
    spec.engine = Engine::PostgreSQL;
    spec.pg.emplace_back("dbname", connstr);
    return spec;
  }
  if (connstr.empty()) throw vb::ScriptError(err::kProvider, "The connection string is empty.");
  const auto pairs = Pairs(connstr);
  std::string provider;
  for (const auto& [k, v] : pairs)
    if (k == "provider") provider = Lower(v);
  auto value_of = [&](std::initializer_list<const char*> keys) -> std::string {
    for (const auto& [k, v] : pairs)
      for (const char* want : keys)
        if (k == want) return v;
    return {};
  };
  const bool jet = provider.rfind("microsoft.jet.oledb", 0) == 0 || provider.rfind("microsoft.ace.oledb", 0) == 0;
  if (provider.empty() || provider == "sqlite" || provider == "sqlite3" || jet) {
    spec.engine = Engine::SQLite;
    spec.path = value_of({"data source", "datasource", "database", "filename"});
    if (spec.path.empty()) throw vb::ScriptError(err::kProvider, "The connection string names no Data Source.");
    return spec;
  }
  if (provider == "postgresql" || provider == "postgres" || provider == "pgsql") {
    spec.engine = Engine::PostgreSQL;
    const struct {
      const char* libpq;
      std::initializer_list<const char*> keys;
    } map[] = {
        {"host", {"host", "server", "data source", "hostaddr"}},
        {"port", {"port"}},
        {"dbname", {"database", "initial catalog", "dbname"}},
        {"user", {"user id", "uid", "user", "username"}},
        {"password", {"password", "pwd"}},
        {"sslmode", {"sslmode", "ssl mode"}},
    };
    for (const auto& m : map) {
      std::string v = value_of(m.keys);
      if (!v.empty()) {
        // A URI given as the database passes through to libpq, which expands it.
        spec.pg.emplace_back(m.libpq, v);
      }
    }
    return spec;
  }
  throw vb::ScriptError(err::kProvider, "Provider cannot be found. It may not be properly installed.");
}

}  // namespace qv::ado::detail
