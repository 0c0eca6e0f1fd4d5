// The small block writers; see writers.h.
#include "frame/writers.h"

#include "platform/web/web.h"

namespace qv::frame {

void Write(std::string_view text) { Response().Write(Variant(text)); }

BlockFn WriteField(const Field& field) {
  return [&field](PageObject& page) { Response().Write(page[field]); };
}

BlockFn SelectedWhen(const Field& field, std::string_view value) {
  return [&field, value](PageObject& page) {
    if (page[field].Text() == value) Write("selected");
  };
}

BlockFn WriteRequestEscaped(std::string_view key) {
  return [key](PageObject&) { Write(Server().HTMLEncode(Request()(key).Text())); };
}

}  // namespace qv::frame
