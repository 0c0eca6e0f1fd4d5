// Private files named by a site path; see private_files.h.
#include "frame/private_files.h"

#include <stdexcept>

#include "frame/page_object.h"
#include "platform/vb/script_error.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace fs = std::filesystem;

namespace {

// The path of `file` relative to `root`; empty when it lies outside the root or is the root.
fs::path RelativeBelow(const fs::path& file, const fs::path& root) {
  const fs::path rel = file.lexically_normal().lexically_relative(root.lexically_normal());
  if (rel.empty() || rel == ".") return {};
  for (const fs::path& part : rel) {
    if (part == "..") return {};
  }
  return rel;
}

}  // namespace

std::string MapPrivatePath(std::string_view path) {
  const std::string folder = Application().Get(kPrivateFolderKey).Text();
  if (folder.empty()) {
    throw vb::ScriptError(vb::err::kPathNotFound, "The site has no private folder");
  }
  web::Server& server = Server();
  const fs::path rel = RelativeBelow(server.MapPath(path), server.SiteRoot());
  if (rel.empty()) throw vb::ScriptError(vb::err::kPathNotFound, "The path names no file of the site");
  return (fs::path(folder) / rel).string();
}

fs::path PrivateFileIn(const fs::path& private_folder, std::string_view site_path) {
  fs::path rel;
  for (const fs::path& part : fs::path(std::string(site_path)).relative_path()) {
    if (part == "." || part == "..") throw std::invalid_argument("a private site path may not climb");
    rel /= part;
  }
  if (rel.empty()) throw std::invalid_argument("a private site path names a file");
  return private_folder / rel;
}

}  // namespace qv::frame
