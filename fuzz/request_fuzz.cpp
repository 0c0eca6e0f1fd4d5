// Request parsing on any input: the host's reading of an HTTP request into its raw parts and
// the web objects' parsers of query strings, form bodies and cookies. Whatever comes in, the
// collections keep their rules: names are unique without regard to case, every listed name is
// found in any letter case, an item is its values joined by ", ", and decoded text is UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "host/http_objects.h"
#include "host/http_transport.h"
#include "platform/vb/script_error.h"
#include "platform/web/codec.h"
#include "platform/web/objects.h"

using namespace qv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

void CheckCollection(const web::Collection& c) {
  const std::vector<std::string> keys = c.Keys();
  Check(static_cast<size_t>(c.Count()) == keys.size());
  std::set<std::string> folded;
  for (const std::string& k : keys) {
    Check(folded.insert(Lower(k)).second);
    Check(c.Has(k) && c.Has(Upper(k)) && c.Has(Lower(k)));
    const std::vector<std::string> values = c.Values(k);
    Check(!values.empty());
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i) joined += (i ? ", " : "") + values[i];
    Check(c.ItemText(k) == joined && c.ItemText(Upper(k)) == joined);
  }
}

void CheckRequest(const web::MemoryRequest& req) {
  CheckCollection(req.QueryString());
  CheckCollection(req.ServerVariables());
  try {
    CheckCollection(req.Form());
    for (const std::string& k : req.Form().Keys()) Check(ValidUtf8(k) && ValidUtf8(req.Form().ItemText(k)));
  } catch (const vb::ScriptError&) {
    // a body that does not parse: refused at every read
  }
  const web::CookieCollection& cookies = req.Cookies();
  std::set<std::string> names;
  for (const std::string& n : cookies.Names()) {
    Check(cookies.Has(n) && cookies.Has(Upper(n)));
    if (names.insert(Lower(n)).second) Check(cookies.Value(n) == cookies.Value(Upper(n)));
  }
  Check(static_cast<size_t>(cookies.Count()) == cookies.Names().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  // The codecs on their own.
  const std::string text = in.ConsumeRandomLengthString(256);
  Check(ValidUtf8(web::UrlDecode(text)));
  if (auto strict = web::UrlDecodeStrict(text)) Check(ValidUtf8(*strict));
  if (ValidUtf8(text)) Check(web::UrlDecodeStrict(web::UrlEncode(text)) == text);
  CheckCollection(web::ParseQueryString(text));
  if (auto form = web::ParseFormBody(text)) CheckCollection(*form);
  (void)web::KeyedCookieValue(text, in.ConsumeRandomLengthString(16));

  // A request as the host receives it.
  host::HttpRequest req;
  req.method = in.PickValueInArray({"GET", "POST", "HEAD", "PUT"});
  req.target = "/" + in.ConsumeRandomLengthString(128);
  req.path = req.target.substr(0, req.target.find('?'));
  if (const size_t q = req.target.find('?'); q != std::string::npos) req.query = req.target.substr(q + 1);
  req.version = "HTTP/1.1";
  req.remote_addr = "127.0.0.1";
  req.local_addr = "127.0.0.1";
  req.local_port = 8080;
  const int headers = in.ConsumeIntegralInRange(0, 24);
  for (int i = 0; i < headers; ++i) {
    std::string name = in.PickValueInArray({"Content-Type", "Cookie", "Host", "Content-Length", "Referer", "X-A"});
    if (in.ConsumeBool()) name = in.ConsumeRandomLengthString(24);
    req.headers.emplace_back(name, in.ConsumeRandomLengthString(96));
  }
  req.body = in.ConsumeRandomLengthString(in.remaining_bytes());
  try {
    // The form as the host reads it (url-encoded or multipart), then the request the pages see.
    const host::FormBody form = host::FormBodyOf(req, 1000);
    if (form.status != 0) return 0;  // a body the host refuses
    web::MemoryRequest request(host::RequestPartsOf(req, form.text));
    CheckRequest(request);
  } catch (const vb::ScriptError&) {
    // a request the host refuses
  }
  return 0;
}
