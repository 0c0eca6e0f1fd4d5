/*
 * Writes complete HTML responses; a redirect sets its target, then goes through the page sender,
 * so it is marked no-cache too.
 */
#include "host/answers.h"

#include "host/own_pages.h"

namespace qv::host {

void SendHtml(HttpResponse& res, int status, const std::string& body) {
  res.Set("Cache-Control", "no-cache");
  res.SetContent(status, body, kHtmlType);
}

void Redirect(HttpResponse& res, const std::string& location, int status) {
  res.Set("Location", location);
  // The body needs the location escaped, since a query's & is markup in HTML; the header takes it
  // unchanged.
  SendHtml(res, status,
           "<html><body>Object moved to <a href=\"" + HtmlEscape(location) + "\">here</a>.</body></html>");
}

}  // namespace qv::host
