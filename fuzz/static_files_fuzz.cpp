// The static-file checks on any request path: what resolves is a regular file inside the site
// root, never a private one (the data folder, the configuration, databases), and a path the
// check forbids never resolves; the lookup beneath the root's descriptor and the step-by-step
// lookup give the same answer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "host/static_files.h"

namespace fs = std::filesystem;

namespace {

// A small site: public pages, a private data folder and configuration, a database copy and a
// link that leaves the root.
const fs::path& Root() {
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("qv-static-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(r / "a" / "b");
    fs::create_directories(r / "data");
    fs::create_directories(r / "images");
    for (const char* f : {"index.html", "a/index.html", "a/b/page.htm", "images/x.gif", "data/quelvarin.db",
                          "data/page.html", "quelvarin.conf", "copy.db.bak", "site.mdb", ".hidden", "a/notes.log"})
      std::ofstream(r / f) << "x";
    std::error_code ec;
    fs::create_directory_symlink("/etc", r / "etc", ec);
    fs::create_symlink("/etc/hostname", r / "images/host.gif", ec);
    fs::create_symlink("x.gif", r / "images/same.gif", ec);
    fs::create_symlink(fs::absolute(r) / "a/b/page.htm", r / "a/abs.htm", ec);
    fs::create_directory_symlink("data", r / "store", ec);
    fs::create_directory_symlink("a", r / "alias", ec);
    fs::create_symlink("../quelvarin.conf", r / "a/conf.html", ec);
    ::mkfifo((r / "pipe.html").c_str(), 0600);
    return fs::canonical(r);
  }();
  return root;
}

bool IsPrivate(const fs::path& relative) {
  const std::string text = relative.generic_string();
  if (text.rfind("data/", 0) == 0 || text == "data") return true;
  for (const char* bad : {".db", ".conf", ".mdb", ".log", ".sqlite", "/.", ".ldb"})
    if (text.find(bad) != std::string::npos) return true;
  return text[0] == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path(reinterpret_cast<const char*>(data), size);
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  const bool forbidden = qv::host::IsForbiddenStaticPath(path);
  static const qv::host::StaticRoot beneath(Root(), qv::host::StaticRoot::Lookup::kBeneath);
  static const qv::host::StaticRoot stepwise(Root(), qv::host::StaticRoot::Lookup::kStepwise);
  const auto file = qv::host::ResolveStaticFile(beneath, path);
  if (file != qv::host::ResolveStaticFile(stepwise, path)) std::abort();
  const auto opened = qv::host::OpenStaticFile(beneath, path);
  const auto opened_stepwise = qv::host::OpenStaticFile(stepwise, path);
  if (opened.has_value() != opened_stepwise.has_value()) std::abort();
  if (opened && (opened->path != opened_stepwise->path || opened->type != opened_stepwise->type)) std::abort();
  if (!file) return 0;
  if (forbidden) std::abort();
  std::error_code ec;
  const fs::path real = fs::canonical(*file, ec);
  if (ec || !fs::is_regular_file(real)) std::abort();
  const fs::path relative = real.lexically_relative(Root());
  if (relative.empty() || *relative.begin() == "..") std::abort();
  if (IsPrivate(relative)) std::abort();
  return 0;
}
