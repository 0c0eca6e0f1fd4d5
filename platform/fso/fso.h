// FileSystemObject and its File and Folder objects: the file-system subset pages use (delete a
// file, test for files and folders, list a folder, measure it), confined to one site root.
// Paths are physical paths as Server.MapPath gives them; "\" counts as "/", and a relative path
// is taken from the site root. Every path is resolved (symbolic links followed) before use and
// must lie inside the root, or the call raises "Permission denied" and touches nothing.
// Objects belong to the thread that made them; they read the disk anew at every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"
#include "platform/web/paths.h"

namespace qv::com {
class Registry;
}

namespace qv::fso {

class File;
class Folder;

// The files of a folder, in the order the file system lists them.
class Files : public vb::Object {
 public:
  explicit Files(std::vector<std::shared_ptr<File>> items) : items_(std::move(items)) {}
  std::string TypeName() const override { return "Files"; }
  // The number of files.
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The file of that name; raises "File not found" when there is none.
  std::shared_ptr<File> Item(std::string_view name) const;
  // Every file, in order; a copy, so a loop straight over a call's result is safe.
  std::vector<std::shared_ptr<File>> Items() const { return items_; }

 private:
  std::vector<std::shared_ptr<File>> items_;
};

// The subfolders of a folder, in the order the file system lists them.
class Folders : public vb::Object {
 public:
  explicit Folders(std::vector<std::shared_ptr<Folder>> items) : items_(std::move(items)) {}
  std::string TypeName() const override { return "Folders"; }
  // The number of subfolders.
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The subfolder of that name; raises "Path not found" when there is none.
  std::shared_ptr<Folder> Item(std::string_view name) const;
  // Every subfolder, in order; a copy, so a loop straight over a call's result is safe.
  std::vector<std::shared_ptr<Folder>> Items() const { return items_; }

 private:
  std::vector<std::shared_ptr<Folder>> items_;
};

// One file inside the site root.
class File : public vb::Object {
 public:
  // `path` is resolved and inside the root.
  File(std::filesystem::path path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
  std::string TypeName() const override { return "File"; }
  bool HasDefaultValue() const override { return true; }
  vb::Variant DefaultValue() const override { return vb::Variant(Path()); }

  // The file's name with its extension.
  const std::string& Name() const { return name_; }
  // The file's resolved physical path.
  std::string Path() const { return path_.string(); }
  // Its size in bytes.
  int64_t Size() const;
  // The time of its last change, in local time.
  vb::DateValue DateLastModified() const;

 private:
  std::filesystem::path path_;
  std::string name_;  // the name it was listed or asked for under
};

// One folder inside the site root.
class Folder : public vb::Object {
 public:
  // `path` is resolved and inside `root`.
  Folder(std::filesystem::path path, std::string name, std::filesystem::path root)
      : path_(std::move(path)), name_(std::move(name)), root_(std::move(root)) {}
  std::string TypeName() const override { return "Folder"; }
  bool HasDefaultValue() const override { return true; }
  vb::Variant DefaultValue() const override { return vb::Variant(Path()); }

  // The folder's name.
  const std::string& Name() const { return name_; }
  // The folder's resolved physical path.
  std::string Path() const { return path_.string(); }
  // The bytes of every regular file below it, at any depth (symbolic links are not followed);
  // raises "Permission denied" when a folder below it cannot be read.
  int64_t Size() const;
  // The time of its last change, in local time.
  vb::DateValue DateLastModified() const;
  // Its subfolders (entries that are links count when they lead to a folder inside the root).
  std::shared_ptr<Folders> SubFolders() const;
  // Its files (entries that are links count when they lead to a file inside the root).
  std::shared_ptr<fso::Files> Files() const;

 private:
  std::filesystem::path path_;
  std::string name_;
  std::filesystem::path root_;  // the resolved site root, for the links met while listing
};

class FileSystemObject : public vb::Object {
 public:
  // A file-system object confined to `site_root` (the folder Server.MapPath("\") gives);
  // an empty root raises "Invalid procedure call or argument".
  explicit FileSystemObject(const std::filesystem::path& site_root);
  std::string TypeName() const override { return "FileSystemObject"; }

  // Deletes one file. A name holding "*" or "?" is refused ("Bad file name or number"); no such
  // file (or a folder) raises "File not found", a missing folder "Path not found"; a read-only
  // file raises "Permission denied" unless `force` is set.
  void DeleteFile(std::string_view path, bool force = false);
  // True when `path` is an existing file (not a folder); false for "".
  bool FileExists(std::string_view path) const;
  // True when `path` is an existing folder; false for "".
  bool FolderExists(std::string_view path) const;
  // The folder at `path`; "Path not found" when there is none.
  std::shared_ptr<Folder> GetFolder(std::string_view path) const;
  // The file at `path`; "File not found" when there is none.
  std::shared_ptr<File> GetFile(std::string_view path) const;
  // The text after the last "." of the path's last part; "" when it has none. No disk access.
  static std::string GetExtensionName(std::string_view path);

  // The resolved site root.
  const std::filesystem::path& Root() const { return root_; }

 private:
  // `path` resolved; raises "Permission denied" when it lies outside the root, "Invalid
  // procedure call or argument" for "", and returns nothing when it cannot be resolved (a
  // loop of links, a file used as a folder).
  std::optional<std::filesystem::path> Resolve(std::string_view path) const;

  std::filesystem::path root_;
};

// The resolution every call above makes, and its containment test (platform/web/paths.h).
using web::IsInside;
using web::RealPath;

// Registers "Scripting.FileSystemObject" in `registry`. Each object created through it is
// confined to the folder that `site_root` returns at that moment; the frame passes a function
// that gives the SiteRoot of the calling thread's current request. An empty folder makes the
// creation fail with "ActiveX component can't create object" (429).
void RegisterComponents(com::Registry& registry, std::function<std::filesystem::path()> site_root);

}  // namespace qv::fso
