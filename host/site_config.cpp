// Reading and writing quelvarin.conf. The file holds the administrator cookie key, so it is
// written with mode 0600 through a temporary file and a rename, and never logged.
#include "host/site_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "host/forwarded.h"
#include "platform/ado/ado.h"

namespace qv::host {

namespace {

// Also strips the carriage return that getline leaves on files with Windows line ends.
std::string TrimBlanks(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A whole number from Min to Max, digits only.
template <std::uint64_t Min, std::uint64_t Max>
bool WholeIn(std::string_view v) {
  // Nineteen digits give at most 9999999999999999999, which fits in 64 unsigned bits, so the sum
  // below cannot overflow. Leading zeros count towards the length.
  if (v.empty() || v.size() > 19) return false;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n >= Min && n <= Max;
}

// A number of seconds above 0 (a fraction allowed), as the pages read it.
bool PositiveSeconds(std::string_view v) {
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string text(v);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would refuse a good
  // number.
  errno = 0;
  const double d = std::strtod(text.c_str(), &end);
  // The end test refuses "12x". The first character must be a digit, which rules out signs,
  // leading blanks, "inf", "nan" and ".5", all of which strtod would read.
  return errno == 0 && end == text.c_str() + text.size() && !text.empty() &&
         std::isdigit(static_cast<unsigned char>(text[0])) && d > 0 && d < 1e12;
}

// Uses ParseListen itself, so the check and the later parsing cannot disagree; the host and port
// are dropped here.
bool ListenAddress(std::string_view v) {
  std::string host;
  int port = 0;
  return ParseListen(std::string(v), host, port);
}

// An origin as a browser sends it: http or https, "://", the host with an optional port, and
// nothing after it but an optional "/".
bool Origin(std::string_view v) {
  const std::size_t colon = v.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(v.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = v.substr(colon + 3);
  // Removes one slash only: "host/" passes, while "host//" still holds a slash and is refused
  // below.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // Refuses a path, query, fragment, user name or blank after the scheme.
  return !rest.empty() && rest.find_first_of("/?#@ ") == std::string_view::npos;
}

// Addresses and CIDR ranges, every entry one of them.
bool ProxyEntries(std::string_view v) {
  std::vector<std::string> rejected;
  ProxyList::Parse(v, &rejected);
  return rejected.empty();
}

// The size comparison must come first, because std::equal reads as many characters of `b` as `a`
// has.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Built once on first use. A row here only adds a check: a key that Load has no field for, such as
// MaxSessions, still ends up in `extra`.
const std::vector<KnownSetting>& KnownSettings() {
  static const std::vector<KnownSetting> settings = {
      {"connstr", "a connection string", nullptr},
      {"ProgramLb", "the database dialect", nullptr},
      {"db", "a file relative to the site folder", nullptr},
      {"AdminCookieKey", "the key init wrote", nullptr},
      {"listen", "HOST:PORT, the port from 1 to 65535", ListenAddress},
      {"pages", "a folder", nullptr},
      {"ErrorLogFolder", "a folder", nullptr},
      {"RequestBodyLimit", "a whole number of bytes from 1 to 1073741824", WholeIn<1, 1073741824>},
      {"MaxFormFields", "a whole number from 1 to 1000000", WholeIn<1, 1000000>},
      {"MaxSessions", "a whole number from 1 to 100000000", WholeIn<1, 100000000>},
      {"MaxConnectionsPerAddress", "a whole number from 1 to 1000000", WholeIn<1, 1000000>},
      {"ErrorLogLimit", "a whole number of bytes from 1 to 1099511627776", WholeIn<1, 1099511627776>},
      {"DatabaseConnections", "a whole number from 1 to 10000", WholeIn<1, 10000>},
      {"DatabaseIdleSeconds", "a whole number of seconds from 1 to 86400", WholeIn<1, 86400>},
      {"AdminCookieLifetime", "a number of seconds above 0", PositiveSeconds},
      {"PublicOrigin", "an origin, http:// or https:// and the host with an optional port", Origin},
      {"TrustedProxies", "addresses and CIDR ranges, separated by commas or blanks", ProxyEntries},
  };
  return settings;
}

std::filesystem::path SiteConfig::PathIn(const std::filesystem::path& site) { return site / "quelvarin.conf"; }

// A line without "=" stops the reading at once, while unusable settings are collected and reported
// together after the last line.
SiteConfig SiteConfig::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
  struct stat st {};
  // The mask picks the permission bits of group and others: 0640 leaves 040 and warns, 0600 leaves
  // 0. Loading goes on either way.
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    std::cerr << "warning: " << path.string()
              << " is readable by others; it holds the cookie key (chmod 600 it)\n";
  }
  SiteConfig c;
  std::string problems;  // one line for each setting the host cannot use
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the messages give the real line
    // number.
    ++number;
    std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == '#') continue;
    // Splits at the first "=", so a value may contain more of them: "connstr=A=1;B=2" gives the
    // value "A=1;B=2".
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
      throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": expected key=value");
    }
    std::string key = TrimBlanks(t.substr(0, eq));
    std::string value = TrimBlanks(t.substr(eq + 1));
    const std::string where = path.string() + ":" + std::to_string(number) + ": ";
    // The whole table is searched because a key in the wrong case has no exact match. Without the
    // second branch "maxsessions=5" would slip into `extra` unnoticed.
    for (const KnownSetting& known : KnownSettings()) {
      if (key == known.key) {
        if (!value.empty() && known.valid && !known.valid(value)) {
          problems += where + key + "=" + value + ": expected " + std::string(known.expected) + "\n";
        }
      } else if (EqualsIgnoringCase(key, known.key)) {
        problems += where + key + ": the setting is written " + std::string(known.key) + "\n";
      }
    }
    // When a key appears twice, the later line wins.
    if (key == "connstr")
      c.connstr = value;
    else if (key == "ProgramLb")
      c.program_lb = value;
    else if (key == "db")
      c.db = value;
    else if (key == "AdminCookieKey")
      c.admin_cookie_key = value;
    else if (key == "listen")
      c.listen = value;
    else if (key == "pages")
      c.pages = value;
    else if (key == "PublicOrigin")
      c.public_origin = value;
    else if (key == "TrustedProxies")
      c.trusted_proxies = value;
    else
      c.extra[key] = value;
  }
  if (!problems.empty()) {
    // Drops the line feed after the last problem.
    problems.pop_back();
    throw std::runtime_error(problems);
  }
  if (c.connstr.empty()) throw std::runtime_error(path.string() + ": connstr is missing");
  // Paths are relative to the site folder (the one holding this file), so that a copied site
  // uses its own database; an absolute path stays as written.
  const std::filesystem::path site = std::filesystem::absolute(path).parent_path().lexically_normal();
  c.connstr = ado::WithDataSourceUnder(c.connstr, site.string());
  // An absolute right-hand side replaces the left in path's "/", so such a folder stays as
  // written. Empty must stay empty, since it selects the built-in pages.
  if (!c.pages.empty()) c.pages = (site / c.pages).lexically_normal().string();
  // Looks at the length only; a missing key has length 0 and fails the same test.
  if (c.admin_cookie_key.size() < 32) {
    throw std::runtime_error(path.string() + ": AdminCookieKey is missing or too short");
  }
  return c;
}

// Throws on failure and leaves the existing file untouched, because `path` is replaced only by the
// final rename.
void SiteConfig::Save(const std::filesystem::path& path) const {
  std::ostringstream out;
  out << "# Quelvarin site configuration. Holds the administrator cookie key: keep it private.\n";
  out << "connstr=" << connstr << "\n";
  out << "ProgramLb=" << program_lb << "\n";
  out << "db=" << db << "\n";
  out << "AdminCookieKey=" << admin_cookie_key << "\n";
  out << "listen=" << listen << "\n";
  if (!pages.empty()) out << "pages=" << pages << "\n";
  if (!public_origin.empty()) out << "PublicOrigin=" << public_origin << "\n";
  if (!trusted_proxies.empty()) out << "TrustedProxies=" << trusted_proxies << "\n";
  for (const auto& [k, v] : extra) out << k << "=" << v << "\n";
  const std::string text = out.str();

  // The temporary file sits in the same folder, since a rename cannot cross file systems.
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + tmp.string() + ": " + std::strerror(errno));
  // The mode given to open applies only to a file it creates; a leftover temporary file would keep
  // its old permissions without this.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  // write may take only part of the text: after 300 of 500 bytes, the next round sends the
  // remaining 200. An interrupted call is simply repeated.
  while (ok && done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(w);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved before unlink, which may overwrite errno.
    int e = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(e));
  }
}

// `host` and `port` are assigned only on success, so a refused text leaves the caller's values
// alone.
bool ParseListen(const std::string& text, std::string& host, int& port) {
  // The last colon is the separator, as an IPv6 address has colons of its own: "[::1]:80" splits
  // into "[::1]" and "80", and the brackets are removed next.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string h = text.substr(0, colon);
  std::string p = text.substr(colon + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty()) h = "0.0.0.0";
  // Five digits at most keep the value at 99999 or below, well within an int, before the range
  // test.
  if (p.empty() || p.size() > 5) return false;
  int value = 0;
  for (char ch : p) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  if (value < 1 || value > 65535) return false;
  host = h;
  port = value;
  return true;
}

}  // namespace qv::host
