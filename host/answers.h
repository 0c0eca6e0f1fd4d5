// The small answers every part of the host writes: an HTML page with its status, a redirect.
#pragma once

#include <string>

#include "host/http_transport.h"

namespace qv::host {

inline constexpr const char* kHtmlType = "text/html; charset=utf-8";

// `body` as an HTML page with `status`, not to be cached.
void SendHtml(HttpResponse& res, int status, const std::string& body);
// A 302 (or `status`) to `location`, with the short page a browser shows while it follows it.
void Redirect(HttpResponse& res, const std::string& location, int status = 302);

}  // namespace qv::host
