// The component registry: identifiers are stored under their lower-case spelling, so lookups
// ignore ASCII case; the lock is held only while the table is read or changed, never while a
// factory runs (a factory may itself create objects through the registry).
#include "platform/com/com.h"

#include <mutex>

#include "platform/vb/functions.h"
#include "platform/vb/script_error.h"

namespace qv::com {

Registry& Registry::Global() {
  static Registry registry;
  return registry;
}

void Registry::Register(std::string_view progid, Factory factory, ComponentTexts texts) {
  if (progid.empty() || !factory) throw vb::ScriptError(vb::err::kInvalidProcedureCall);
  std::unique_lock lock(mu_);
  entries_[vb::LCase(progid)] = Entry{std::string(progid), std::move(factory), std::move(texts)};
}

bool Registry::Unregister(std::string_view progid) {
  std::unique_lock lock(mu_);
  return entries_.erase(vb::LCase(progid)) > 0;
}

bool Registry::Contains(std::string_view progid) const {
  std::shared_lock lock(mu_);
  return entries_.count(vb::LCase(progid)) > 0;
}

std::optional<ComponentTexts> Registry::Describe(std::string_view progid) const {
  std::shared_lock lock(mu_);
  auto it = entries_.find(vb::LCase(progid));
  if (it == entries_.end()) return std::nullopt;
  return it->second.texts;
}

std::vector<std::string> Registry::ProgIds() const {
  std::shared_lock lock(mu_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, entry] : entries_) out.push_back(entry.progid);
  return out;
}

vb::ObjectRef Registry::Create(std::string_view progid) const {
  Factory factory;
  {
    std::shared_lock lock(mu_);
    auto it = entries_.find(vb::LCase(progid));
    if (it == entries_.end()) throw vb::ScriptError(vb::err::kInvalidClassString);
    factory = it->second.factory;
  }
  vb::ObjectRef object = factory();
  if (!object) throw vb::ScriptError(vb::err::kInvalidClassString);
  return object;
}

void RegisterClass(std::string_view progid, Factory factory, ComponentTexts texts) {
  Registry::Global().Register(progid, std::move(factory), std::move(texts));
}

vb::ObjectRef CreateObject(std::string_view progid) { return Registry::Global().Create(progid); }

}  // namespace qv::com
