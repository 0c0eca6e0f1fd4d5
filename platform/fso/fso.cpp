// The file-system object: path resolution and confinement to the site root, file delete,
// existence tests, folder listing and measuring.
// What must stay true here: no call reads, lists or removes anything before its path has been
// resolved (every symbolic link followed, "." and ".." applied) and found inside the root; a
// refused call has touched nothing. Listing and measuring never follow a link out of the root.
#include "platform/fso/fso.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"
#include "platform/web/paths.h"

namespace qv::fso {

namespace fs = std::filesystem;

namespace {

// Raised for a wildcard in a delete and for a zero byte in any path.
constexpr int32_t kBadFileName = 52;

[[noreturn]] void Raise(int32_t number) { throw vb::ScriptError(number); }

// True when the resolved `p` is the resolved `root` or lies below it.
bool Inside(const fs::path& p, const fs::path& root) { return web::IsInside(p, root, web::Links::kIgnore); }

// An empty result means the path could not be resolved. A result does not prove that the file
// exists, so callers test that themselves.
std::optional<fs::path> ResolveFully(const fs::path& p) { return web::RealPath(p); }

vb::DateValue LocalTime(std::time_t t) {
  // localtime_r fills this local struct, so threads share no buffer. tm counts years from 1900 and
  // months from 0: March 2024 arrives as 124 and 2 and leaves as 2024 and 3.
  std::tm tm{};
  localtime_r(&t, &tm);
  return vb::MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Every failure except a refused access becomes `missing_error`, which lets File and Folder share
// this and still raise their own "not found". Fractions of a second are dropped.
vb::DateValue ModifiedAt(const fs::path& p, int32_t missing_error) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) Raise(errno == EACCES ? vb::err::kPermissionDenied : missing_error);
  return LocalTime(st.st_mtim.tv_sec);
}

// Only the owner's write bit counts: mode 0444 is read-only, 0644 is not.
bool IsReadOnly(fs::perms p) { return (p & fs::perms::owner_write) == fs::perms::none; }

}  // namespace

// ---- Collections --------------------------------------------------------------------------

std::shared_ptr<File> Files::Item(std::string_view name) const {
  // The comparison is exact, so letter case matters, unlike in the component registry.
  for (const auto& f : items_)
    if (f->Name() == name) return f;
  Raise(vb::err::kFileNotFound);
}

std::shared_ptr<Folder> Folders::Item(std::string_view name) const {
  for (const auto& f : items_)
    if (f->Name() == name) return f;
  Raise(vb::err::kPathNotFound);
}

// ---- File ---------------------------------------------------------------------------------

int64_t File::Size() const {
  std::error_code ec;
  auto size = fs::file_size(path_, ec);
  if (ec) Raise(ec == std::errc::permission_denied ? vb::err::kPermissionDenied : vb::err::kFileNotFound);
  return static_cast<int64_t>(size);
}

vb::DateValue File::DateLastModified() const { return ModifiedAt(path_, vb::err::kFileNotFound); }

// ---- Folder -------------------------------------------------------------------------------

int64_t Folder::Size() const {
  std::error_code ec;
  // With no options set, the walk does not descend into linked folders, and an unreadable folder
  // ends it with an error instead of being skipped.
  fs::recursive_directory_iterator it(path_, fs::directory_options::none, ec);
  int64_t total = 0;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Errors of a single entry stay apart from `ec`, so a file that vanishes during the walk is
    // left out of the total and does not end the loop.
    std::error_code entry_ec;
    // The link test is needed as well, since is_regular_file follows links and would count the
    // target's bytes.
    if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
    auto size = it->file_size(entry_ec);
    if (!entry_ec) total += static_cast<int64_t>(size);
  }
  // A walk that broke off raises, so a partial total is never returned.
  if (ec) Raise(ec == std::errc::no_such_file_or_directory ? vb::err::kPathNotFound : vb::err::kPermissionDenied);
  return total;
}

vb::DateValue Folder::DateLastModified() const { return ModifiedAt(path_, vb::err::kPathNotFound); }

namespace {

// Lists `dir`: regular files and folders as they are, links only when they lead inside `root`
// (a listed link reads through to its target). Other entries are left out.
template <class F>
void ListFolder(const fs::path& dir, const fs::path& root, F&& add) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    fs::path path = it->path();
    // symlink_status describes the link itself; status would follow it and hide that the entry is
    // a link.
    fs::file_status st = it->symlink_status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_symlink(st)) {
      // canonical fails for a dangling link or a loop of links, and such an entry is skipped like
      // one that leads outside the root.
      fs::path target = fs::canonical(path, entry_ec);
      if (entry_ec || !Inside(target, root)) continue;
      // From here the target's status and path stand in for the link's, so the callers' tests for
      // file or folder judge what the link leads to.
      st = fs::status(target, entry_ec);
      if (entry_ec) continue;
      path = target;
    }
    // The name still comes from the entry: a link "pics" to /site/a/img is listed as "pics" with
    // the path /site/a/img.
    add(path, it->path().filename().string(), st);
  }
  if (ec) Raise(ec == std::errc::no_such_file_or_directory ? vb::err::kPathNotFound : vb::err::kPermissionDenied);
}

}  // namespace

std::shared_ptr<Folders> Folder::SubFolders() const {
  std::vector<std::shared_ptr<Folder>> items;
  ListFolder(path_, root_, [&](const fs::path& p, std::string name, fs::file_status st) {
    // The root is handed on so that listing the subfolder confines its links in the same way.
    if (fs::is_directory(st)) items.push_back(std::make_shared<Folder>(p, std::move(name), root_));
  });
  return std::make_shared<Folders>(std::move(items));
}

std::shared_ptr<Files> Folder::Files() const {
  std::vector<std::shared_ptr<File>> items;
  ListFolder(path_, root_, [&](const fs::path& p, std::string name, fs::file_status st) {
    if (fs::is_regular_file(st)) items.push_back(std::make_shared<File>(p, std::move(name)));
  });
  // The qualifier is needed because inside Folder the plain name Files means this method.
  return std::make_shared<fso::Files>(std::move(items));
}

// ---- FileSystemObject ---------------------------------------------------------------------

FileSystemObject::FileSystemObject(const fs::path& site_root) {
  if (site_root.empty()) Raise(vb::err::kInvalidProcedureCall);
  std::error_code ec;
  fs::path absolute = fs::absolute(site_root, ec);
  // The root is resolved like every later path, because Inside compares resolved paths; a root
  // reached through a link would otherwise match none of them. If it cannot be resolved, the path
  // is kept as given.
  root_ = ResolveFully(ec ? site_root : absolute).value_or(site_root);
}

std::optional<fs::path> FileSystemObject::Resolve(std::string_view path) const {
  if (path.empty()) Raise(vb::err::kInvalidProcedureCall);
  // System calls stop at a zero byte, so the path they act on would be shorter than the text given
  // here.
  if (path.find('\0') != std::string_view::npos) Raise(kBadFileName);
  std::string text(path);
  // This must come before the path is built, since "\" is an ordinary character in POSIX file
  // names.
  std::replace(text.begin(), text.end(), '\\', '/');
  fs::path p(text);
  // With the root /site, "img\a.gif" becomes /site/img/a.gif, while "..\x" resolves to /x and is
  // refused below. An absolute path is not joined to the root.
  if (p.is_relative()) p = root_ / p;
  std::optional<fs::path> resolved = ResolveFully(p);
  // The test runs on the resolved path, so neither ".." nor a link can hide where it leads. An
  // unresolvable path returns empty, and each caller chooses its own answer.
  if (resolved && !Inside(*resolved, root_)) Raise(vb::err::kPermissionDenied);
  return resolved;
}

void FileSystemObject::DeleteFile(std::string_view path, bool force) {
  if (path.find_first_of("*?") != std::string_view::npos) Raise(kBadFileName);
  std::optional<fs::path> target = Resolve(path);
  if (!target) Raise(vb::err::kPathNotFound);
  std::error_code ec;
  fs::file_status st = fs::status(*target, ec);
  if (!fs::exists(st)) {
    // For "a/b.txt" the error depends on whether the folder "a" exists.
    bool folder_there = fs::is_directory(target->parent_path(), ec);
    Raise(folder_there ? vb::err::kFileNotFound : vb::err::kPathNotFound);
  }
  // Without this test fs::remove would also delete an empty folder.
  if (!fs::is_regular_file(st)) Raise(vb::err::kFileNotFound);
  // Checked here because POSIX lets a read-only file be removed when its folder is writable.
  if (!force && IsReadOnly(st.permissions())) Raise(vb::err::kPermissionDenied);

  // A link inside the root goes itself; its target (inside the root too) stays.
  fs::path victim = *target;
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  fs::path given(text);
  if (given.is_relative()) given = root_ / given;
  // Only the parent is resolved, which leaves the last part as named. If a/link leads to b/x.txt,
  // `target` is b/x.txt but `as_named` is a/link, and the link is what gets removed.
  if (auto folder = ResolveFully(given.parent_path()); folder && Inside(*folder, root_)) {
    fs::path as_named = *folder / given.filename();
    if (fs::is_symlink(fs::symlink_status(as_named, ec))) victim = as_named;
  }
  if (!fs::remove(victim, ec) || ec)
    Raise(ec == std::errc::no_such_file_or_directory ? vb::err::kFileNotFound : vb::err::kPermissionDenied);
}

bool FileSystemObject::FileExists(std::string_view path) const {
  // Answered before Resolve, which raises for an empty path. A path outside the root still raises
  // here and does not give false.
  if (path.empty()) return false;
  std::optional<fs::path> target = Resolve(path);
  std::error_code ec;
  return target && fs::is_regular_file(*target, ec);
}

bool FileSystemObject::FolderExists(std::string_view path) const {
  if (path.empty()) return false;
  std::optional<fs::path> target = Resolve(path);
  std::error_code ec;
  return target && fs::is_directory(*target, ec);
}

std::shared_ptr<Folder> FileSystemObject::GetFolder(std::string_view path) const {
  std::optional<fs::path> target = Resolve(path);
  std::error_code ec;
  if (!target || !fs::is_directory(*target, ec)) Raise(vb::err::kPathNotFound);
  // The name comes from the resolved path, so a folder reached through a link bears its target's
  // name, unlike one listed by SubFolders.
  std::string name = target->filename().string();
  return std::make_shared<Folder>(*target, name, root_);
}

std::shared_ptr<File> FileSystemObject::GetFile(std::string_view path) const {
  std::optional<fs::path> target = Resolve(path);
  std::error_code ec;
  if (!target || !fs::is_regular_file(*target, ec)) Raise(vb::err::kFileNotFound);
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  // A file keeps the name it was asked for, even when that is a link's name. The resolved name
  // steps in only when the text ends in no usable name.
  std::string name = fs::path(text).lexically_normal().filename().string();
  if (name.empty() || name == "." || name == "..") name = target->filename().string();
  return std::make_shared<File>(*target, name);
}

std::string FileSystemObject::GetExtensionName(std::string_view path) {
  // The folder part is cut first so that a dot in it does not count: "v1.2/readme" gives "",
  // "a.tar.gz" gives "gz" and ".profile" gives "profile".
  std::size_t slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return "";
  return std::string(last.substr(dot + 1));
}

}  // namespace qv::fso
