// Where a path leads and whether it stays inside a folder: the one containment check of the
// system. The file layer, Server-side pages and the host's static files confine paths with it.
// Functions read the disk only to follow links (`Links::kFollow`) and are safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace qv::web {

// How IsInside reads its two paths.
enum class Links {
  kFollow,  // as the file system reaches them: every symbolic link of their existing part followed
  kIgnore,  // as written ("." and ".." applied by text): paths already resolved, or site paths
};

// `path` made absolute, with every symbolic link of its existing part followed and "." and ".."
// applied; nullopt when it cannot be resolved (a loop of links, a file used as a folder).
std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path);

// True when `path` is `folder` or lies below it, compared whole component by component, so
// "/site/www2" is not inside "/site/www" and a trailing "/" on either changes nothing. An empty
// path or folder, or one that cannot be resolved, is inside nothing.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder,
              Links links = Links::kFollow);

// True when `path` is absolute and in normal form as written: "/" alone, or "/" and names
// joined by single "/", none of them "." or "..", with no "/" at the end (the kernel's names of
// open files are such paths).
bool IsNormalAbsolute(std::string_view path);

// IsInside(path, folder, Links::kIgnore) of two paths given as text: two normal absolute paths
// are compared as text, without making a path of either; any others as IsInside compares them.
bool IsInsideAsWritten(std::string_view path, std::string_view folder);

}  // namespace qv::web
