// The class table over the classes that QV_PAGE_CLASS registered, and the one-call component
// registration. The lookup indexes are built once, after static initialisation has registered
// every class, and are read-only afterwards.
#include "registry/class_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/ado/ado.h"
#include "platform/com/com.h"
#include "platform/fso/fso.h"
#include "platform/regexp/regexp.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::registry {

namespace {

// "/admin/about/index.asp" and "\Admin\About\index.asp" both as "\admin\about\index.asp".
std::string PathKey(std::string_view path) {
  std::string p = vb::LCase(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.empty() || p[0] != '\\') p.insert(p.begin(), '\\');
  return p;
}

// One character of a page path as PathKey writes it.
char PathChar(char c) {
  if (c == '/') return '\\';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Hash and equality of page paths as PathKey would make them, for lookups without the copy.
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<unsigned char>(PathChar(c))) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct PathEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (PathChar(a[i]) != PathChar(b[i])) return false;
    return true;
  }
};

long ClassNumber(const frame::PageClass& c) {
  const std::string& n = c.class_name();
  size_t i = n.find_first_of("0123456789");
  return i == std::string::npos ? 0 : std::strtol(n.c_str() + i, nullptr, 10);
}

struct Index {
  std::vector<const frame::PageClass*> sorted;
  std::unordered_map<std::string, const frame::PageClass*, vb::NoCaseHash, vb::NoCaseEqual> by_prog_id;
  std::unordered_map<std::string, const frame::PageClass*, PathHash, PathEqual> by_path;  // PathKey -> class
};

const Index& TheIndex() {
  static const Index index = [] {
    Index ix;
    ix.sorted = frame::RegisteredPageClasses();
    std::stable_sort(ix.sorted.begin(), ix.sorted.end(), [](const frame::PageClass* a, const frame::PageClass* b) {
      return ClassNumber(*a) < ClassNumber(*b);
    });
    for (const frame::PageClass* c : ix.sorted) {
      ix.by_prog_id.emplace(c->prog_id(), c);
      ix.by_path.emplace(PathKey(c->page_path()), c);
    }
    return ix;
  }();
  return index;
}

}  // namespace

std::vector<const frame::PageClass*> AllPageClasses() { return TheIndex().sorted; }

const frame::PageClass* FindByProgId(std::string_view prog_id) {
  const Index& ix = TheIndex();
  auto it = ix.by_prog_id.find(prog_id);
  return it == ix.by_prog_id.end() ? nullptr : it->second;
}

const frame::PageClass* FindByPagePath(std::string_view path) {
  const Index& ix = TheIndex();
  // A path from the site root (the host's) is found as it is; another gets its backslash first.
  const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
  auto it = rooted ? ix.by_path.find(path) : ix.by_path.find(PathKey(path));
  return it == ix.by_path.end() ? nullptr : it->second;
}

frame::PageObjectRef CreatePage(std::string_view prog_id) {
  const frame::PageClass* c = FindByProgId(prog_id);
  return c ? frame::CreatePageObject(*c) : nullptr;
}

void RegisterPageComponents() {
  for (const frame::PageClass* c : AllPageClasses()) {
    com::RegisterClass(c->prog_id(), [c]() -> vb::ObjectRef { return frame::CreatePageObject(*c); });
  }
}

void RegisterPlatformComponents() {
  ado::RegisterComponents();
  // The file-system object is confined to the site root of the calling thread's request.
  fso::RegisterComponents(com::Registry::Global(), []() -> std::filesystem::path {
    const auto& server = frame::PageContext().server;
    return server ? server->SiteRoot() : std::filesystem::path();
  });
  if (!com::Registry::Global().Contains("VBScript.RegExp")) {
    com::RegisterClass("VBScript.RegExp", []() -> vb::ObjectRef { return std::make_shared<rx::RegExp>(); });
  }
}

void RegisterAllComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPlatformComponents();
    RegisterPageComponents();
  });
}

}  // namespace qv::registry
