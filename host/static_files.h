// Static files of the site folder: maps a decoded request path to a file under the site root,
// refusing anything outside the root (".." segments, symbolic links that leave it) and every
// file the site must keep private (databases, the configuration file, the data folder).
// Pure functions over the file system; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::host {

// True when `url_path` (decoded, starting with "/") names something never served: a ".."
// or "." segment, a segment starting with ".", a backslash or NUL, the data folder, the
// configuration file, or a database file (*.db* such as *.db-wal or a copy *.db.bak, *.sqlite*,
// *.mdb, *.ldb, *.conf, *.log).
bool IsForbiddenStaticPath(std::string_view url_path);

// The regular file that `url_path` names under `root` ("/" and folders serve their
// index.html), or nullopt when it is forbidden, missing, or resolves outside the root.
std::optional<std::filesystem::path> ResolveStaticFile(const std::filesystem::path& root,
                                                       std::string_view url_path);

// The Content-Type of a file by its extension ("text/html; charset=utf-8", "image/gif", ...);
// "application/octet-stream" for unknown ones.
std::string ContentTypeFor(const std::filesystem::path& file);

}  // namespace qv::host
