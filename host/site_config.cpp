// Reading and writing quelvarin.conf. The file holds the administrator cookie key, so it is
// written with mode 0600 through a temporary file and a rename, and never logged.
#include "host/site_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/ado/ado.h"

namespace qv::host {

namespace {

std::string TrimBlanks(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::filesystem::path SiteConfig::PathIn(const std::filesystem::path& site) { return site / "quelvarin.conf"; }

SiteConfig SiteConfig::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    std::cerr << "warning: " << path.string()
              << " is readable by others; it holds the cookie key (chmod 600 it)\n";
  }
  SiteConfig c;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == '#') continue;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
      throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": expected key=value");
    }
    std::string key = TrimBlanks(t.substr(0, eq));
    std::string value = TrimBlanks(t.substr(eq + 1));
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
    else
      c.extra[key] = value;
  }
  if (c.connstr.empty()) throw std::runtime_error(path.string() + ": connstr is missing");
  // Paths are relative to the site folder (the one holding this file), so that a copied site
  // uses its own database; an absolute path stays as written.
  const std::filesystem::path site = std::filesystem::absolute(path).parent_path().lexically_normal();
  c.connstr = ado::WithDataSourceUnder(c.connstr, site.string());
  if (!c.pages.empty()) c.pages = (site / c.pages).lexically_normal().string();
  if (c.admin_cookie_key.size() < 32) {
    throw std::runtime_error(path.string() + ": AdminCookieKey is missing or too short");
  }
  return c;
}

void SiteConfig::Save(const std::filesystem::path& path) const {
  std::ostringstream out;
  out << "# Quelvarin site configuration. Holds the administrator cookie key: keep it private.\n";
  out << "connstr=" << connstr << "\n";
  out << "ProgramLb=" << program_lb << "\n";
  out << "db=" << db << "\n";
  out << "AdminCookieKey=" << admin_cookie_key << "\n";
  out << "listen=" << listen << "\n";
  if (!pages.empty()) out << "pages=" << pages << "\n";
  for (const auto& [k, v] : extra) out << k << "=" << v << "\n";
  const std::string text = out.str();

  std::filesystem::path tmp = path;
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + tmp.string() + ": " + std::strerror(errno));
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(w);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(e));
  }
}

bool ParseListen(const std::string& text, std::string& host, int& port) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string h = text.substr(0, colon);
  std::string p = text.substr(colon + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty()) h = "0.0.0.0";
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
