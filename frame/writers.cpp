// The small block writers; see writers.h.
#include "frame/writers.h"

#include <typeinfo>

#include "platform/web/objects.h"
#include "platform/web/web.h"

namespace qv::frame {

void Write(std::string_view text) {
  web::Response& response = Response();
  // The buffered response of the host and of the harness takes a text as it is, without a
  // Variant holding a copy of it (the same bytes as Write of that Variant); any other response,
  // a class derived from it included, is written to through Write.
  if (typeid(response) == typeid(web::BufferedResponse)) {
    static_cast<web::BufferedResponse&>(response).WriteText(text);
    return;
  }
  response.Write(Variant(text));
}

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
