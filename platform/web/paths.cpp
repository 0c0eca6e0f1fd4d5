// Path resolution and containment.
// What must stay true here: a path is inside a folder only when every component of the
// folder's form is a whole component of the path's form at the same place; nothing is decided
// on a prefix of a name, and a path that cannot be resolved is inside nothing.
#include "platform/web/paths.h"

#include <system_error>

namespace qv::web {

namespace fs = std::filesystem;

std::optional<fs::path> RealPath(const fs::path& path) {
  // A ".." that follows a missing folder is applied by text, which may bring an existing link
  // back into the path, so the resolution repeats until nothing changes.
  fs::path current = path;
  for (int round = 0; round < 40; ++round) {
    std::error_code ec;
    fs::path next = fs::weakly_canonical(current, ec);
    if (ec) return std::nullopt;
    if (next == current) return next;
    current = std::move(next);
  }
  return std::nullopt;
}

namespace {

std::optional<fs::path> FormOf(const fs::path& path, Links links) {
  if (path.empty()) return std::nullopt;
  if (links == Links::kFollow) return RealPath(path);
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  return absolute.lexically_normal();
}

}  // namespace

bool IsInside(const fs::path& path, const fs::path& folder, Links links) {
  const std::optional<fs::path> p = FormOf(path, links);
  const std::optional<fs::path> f = FormOf(folder, links);
  if (!p || !f) return false;
  auto q = p->begin();
  for (const fs::path& part : *f) {
    if (part.empty()) continue;  // a trailing separator
    while (q != p->end() && q->empty()) ++q;
    if (q == p->end() || *q != part) return false;
    ++q;
  }
  return true;
}

bool IsNormalAbsolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.size() == 1) return true;
  std::size_t i = 1;
  while (true) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view name = path.substr(i, j - i);
    if (name.empty() || name == "." || name == "..") return false;  // "//", "/./", "/../" or a final "/"
    if (j == path.size()) return true;
    i = j + 1;
  }
}

bool IsInsideAsWritten(std::string_view path, std::string_view folder) {
  if (!IsNormalAbsolute(path) || !IsNormalAbsolute(folder)) {
    return IsInside(fs::path(path), fs::path(folder), Links::kIgnore);
  }
  // Both in normal form: whole components match when the folder's text begins the path's and a
  // separator (or the end) follows it.
  if (folder.size() == 1) return true;
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace qv::web
