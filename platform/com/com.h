// Registry: the table of programmatic identifiers ("ADODB.Connection", "Quelvarin.Class542")
// and the factories that create their objects; Server.CreateObject goes through it.
// Identifiers match without regard to ASCII letter case. Registration and lookup may run on
// any thread at once (a reader-writer lock guards the table); factories run outside the lock.
// Layers register their own classes through a function of theirs; this layer knows none of them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

namespace qv::com {

// Creates one new object; may raise a ScriptError when the object cannot be made.
using Factory = std::function<vb::ObjectRef()>;

// What a component says about itself: its version text and its about text (either may be
// empty). Kept with its registration, so it can be read without creating an object.
struct ComponentTexts {
  std::string version;
  std::string about;
};

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The process-wide registry that Server.CreateObject uses by default.
  static Registry& Global();

  // Registers `factory` under `progid`, replacing an earlier registration of that identifier.
  // An empty identifier or an empty factory raises ScriptError 5 (Invalid procedure call).
  void Register(std::string_view progid, Factory factory, ComponentTexts texts = {});
  // Removes the registration of `progid`; true when there was one.
  bool Unregister(std::string_view progid);
  // True when `progid` is registered.
  bool Contains(std::string_view progid) const;
  // The texts kept with the registration of `progid`; nullopt when it is not registered.
  std::optional<ComponentTexts> Describe(std::string_view progid) const;
  // The registered identifiers, in the spelling they were registered with, sorted.
  std::vector<std::string> ProgIds() const;

  // Creates an object of `progid`. An unknown identifier raises ScriptError 0x800401F3
  // "Invalid class string"; so does a factory that returns no object. Errors the factory
  // raises pass through unchanged.
  vb::ObjectRef Create(std::string_view progid) const;

 private:
  struct Entry {
    std::string progid;  // as registered
    Factory factory;
    ComponentTexts texts;
  };
  mutable std::shared_mutex mu_;
  std::map<std::string, Entry> entries_;  // key: the identifier in lower case
};

// Registry::Global().Register(progid, factory, texts).
void RegisterClass(std::string_view progid, Factory factory, ComponentTexts texts = {});
// Registry::Global().Create(progid).
vb::ObjectRef CreateObject(std::string_view progid);

}  // namespace qv::com
