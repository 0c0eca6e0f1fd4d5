// Registration of the file-system object under its programmatic identifier, so that
// Server.CreateObject("Scripting.FileSystemObject") gives an object confined to the site root
// of the request that creates it.
#include <utility>

#include "platform/com/com.h"
#include "platform/fso/fso.h"
#include "platform/vb/script_error.h"

namespace qv::fso {

void RegisterComponents(com::Registry& registry, std::function<std::filesystem::path()> site_root) {
  registry.Register(
      "Scripting.FileSystemObject",
      [site_root = std::move(site_root)]() -> vb::ObjectRef {
        std::filesystem::path root = site_root ? site_root() : std::filesystem::path();
        if (root.empty()) throw vb::ScriptError(429, "ActiveX component can't create object");
        return std::make_shared<FileSystemObject>(root);
      },
      com::ComponentTexts{.version = "Quelvarin 0.1", .about = ""});
}

}  // namespace qv::fso
