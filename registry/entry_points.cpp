// The exported C entry points of libQuelvarin.so. A handle owns one counted reference to its
// page object; creation runs OnCreate on the calling thread, so the caller sets its call context
// (frame::SetCallContext) first when it drives the object from C++.
#include "registry/entry_points.h"

#include <atomic>

#include "registry/class_table.h"

struct QuelvarinPage {
  qv::frame::PageObjectRef ref;
};

namespace {
std::atomic<int32_t> g_handles{0};
}  // namespace

extern "C" {

int32_t Quelvarin_RegisterServer(void) {
  qv::registry::RegisterAllComponents();
  return 0;
}

int32_t Quelvarin_ClassCount(void) { return static_cast<int32_t>(qv::registry::AllPageClasses().size()); }

const char* Quelvarin_ClassProgId(int32_t index) {
  auto classes = qv::registry::AllPageClasses();
  if (index < 0 || static_cast<size_t>(index) >= classes.size()) return nullptr;
  return classes[static_cast<size_t>(index)]->prog_id().c_str();
}

const char* Quelvarin_ClassPagePath(int32_t index) {
  auto classes = qv::registry::AllPageClasses();
  if (index < 0 || static_cast<size_t>(index) >= classes.size()) return nullptr;
  return classes[static_cast<size_t>(index)]->page_path().c_str();
}

QuelvarinPage* Quelvarin_CreateObject(const char* prog_id) {
  if (!prog_id) return nullptr;
  try {
    qv::frame::PageObjectRef obj = qv::registry::CreatePage(prog_id);
    if (!obj) return nullptr;
    ++g_handles;
    return new QuelvarinPage{std::move(obj)};
  } catch (...) {
    return nullptr;
  }
}

int32_t Quelvarin_RunBlock(QuelvarinPage* page, int32_t n) {
  if (!page || !page->ref) return qv::vb::err::kObjectRequired;
  try {
    page->ref->RunBlock(n);
    return 0;
  } catch (const qv::vb::ScriptError& e) {
    return e.number();
  } catch (...) {
    return qv::vb::err::kProviderError;
  }
}

void Quelvarin_Release(QuelvarinPage* page) {
  if (!page) return;
  delete page;
  --g_handles;
}

int32_t Quelvarin_CanUnloadNow(void) { return g_handles.load() == 0 ? 1 : 0; }

}  // extern "C"
