// SiteConfig: the host's configuration file `quelvarin.conf` in the site folder, one
// "key=value" per line ('#' starts a comment line). It holds the application values the pages
// read, the administrator cookie key and the listen address. Plain data; load once at start.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

struct SiteConfig {
  std::string connstr;           // connection string of the main database
  std::string program_lb;        // "ProgramLb": "SQL" selects the getdate() date syntax
  std::string db;                // "db": the database file, relative to the site folder
  std::string admin_cookie_key;  // "AdminCookieKey": 32 random bytes as hex
  std::string listen;            // "listen": host:port the server binds
  std::string pages;             // "pages": folder of the host pages; empty = the built-in one
  std::string public_origin;     // "PublicOrigin": the origin visitors see ("https://host"); "" = as addressed
  std::string trusted_proxies;   // "TrustedProxies": peers whose forwarded headers are believed
  std::map<std::string, std::string> extra;  // unknown keys, kept so a rewrite loses nothing

  // The configuration file of a site folder.
  static std::filesystem::path PathIn(const std::filesystem::path& site);
  // Reads `path`; throws std::runtime_error naming the file and line on a malformed file, on a
  // setting of KnownSettings() that holds a value the host cannot use or is written in another
  // case (every such line, one per line of the message), or when a required key (connstr,
  // AdminCookieKey) is missing. A relative path in the file (the
  // SQLite database of connstr, pages) is relative to the file's folder; the values read hold
  // it made absolute.
  static SiteConfig Load(const std::filesystem::path& path);
  // Writes `path` atomically with mode 0600 (owner read/write only).
  void Save(const std::filesystem::path& path) const;
};

// A setting of quelvarin.conf that the host reads, with what its value must be. Load refuses
// a file where one of them holds a value it cannot use, or is written in another case (the
// keys are matched exactly); keys outside this table are application values of the pages and
// are kept whatever they hold. A setting joins the check with one row of KnownSettings().
struct KnownSetting {
  std::string_view key;
  std::string_view expected;              // what the value must be, as the refusal says it
  bool (*valid)(std::string_view value);  // null: any text; an empty value always means "not set"
};
const std::vector<KnownSetting>& KnownSettings();

// Splits "host:port" ("127.0.0.1:8080", "[::1]:80", ":8080" = all addresses of 0.0.0.0);
// returns false on a malformed text or a port outside 1..65535.
bool ParseListen(const std::string& text, std::string& host, int& port);

}  // namespace qv::host
