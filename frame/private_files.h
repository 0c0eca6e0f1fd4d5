// Private files that pages name by a site path. A page that keeps a file of its own beside its
// pages (the collection database "database/#Item.mdb" of \admin\Item\) maps that path as it maps
// any other; such a file must never lie in the document root, which the host serves. The rule,
// in this one place: the host names the site's private folder in the application value
// "PrivateFolder", and the path that Server.MapPath gives under the document root is moved into
// that folder at the same place ("/admin/Item/database/#Item.mdb" becomes
// <private folder>/admin/Item/database/#Item.mdb). Without a private folder nothing is mapped.
// Stateless; reads the calling thread's PageContext only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::frame {

// The application value in which the host names the site's private folder (an absolute path).
inline constexpr std::string_view kPrivateFolderKey = "PrivateFolder";

// The physical path of the private file that `path` names, taken as Server.MapPath takes it
// (from the site root, or relative to the page's folder). Raises when the host names no private
// folder, or when MapPath refuses the path.
std::string MapPrivatePath(std::string_view path);

// The file that the site path `site_path` ("/admin/Item/database/#Item.mdb") names in
// `private_folder`, for the host and tests that create such a file. Raises std::invalid_argument
// for a path with "." or ".." segments.
std::filesystem::path PrivateFileIn(const std::filesystem::path& private_folder, std::string_view site_path);

}  // namespace qv::frame
