// Multipart form fields named as browsers name them: a field's name (any bytes) written into its
// Content-Disposition the way a browser writes it (a quote as %22, CR and LF as %0D and %0A,
// everything else as it stands, a backslash included), with or without a file name. A part
// with a file name is never a form field, whatever its name holds; a text part is the field of
// that name, holding the part's content.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/http_objects.h"
#include "host/http_transport.h"
#include "platform/web/codec.h"

using namespace qv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A name as a browser writes it between the quotes of Content-Disposition.
std::string AsBrowsersWrite(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string name = in.ConsumeRandomLengthString(40);
  const bool file = in.ConsumeBool();
  const std::string filename = in.ConsumeRandomLengthString(24);
  const std::string content = in.ConsumeRandomLengthString(40);
  if (name.empty() || content.find("\r\n--B0undary") != std::string::npos) return 0;

  std::string disposition = "form-data; name=\"" + AsBrowsersWrite(name) + "\"";
  if (file) disposition += "; filename=\"" + AsBrowsersWrite(filename) + "\"";
  host::HttpRequest req;
  req.method = "POST";
  req.headers = {{"Content-Type", "multipart/form-data; boundary=B0undary"}};
  req.body = "--B0undary\r\nContent-Disposition: " + disposition + "\r\n\r\n" + content + "\r\n--B0undary--\r\n";
  const host::FormBody form = host::FormBodyOf(req, 10);
  Check(form.status == 0);
  if (file) {
    Check(form.text.empty());
  } else if (name.find('%') == std::string::npos) {
    // Without "%" in the name, the browser's writing reads back as the name itself.
    Check(form.text == web::UrlEncode(name) + "=" + web::UrlEncode(content));
  } else {
    Check(!form.text.empty());
  }
  return 0;
}
