// Escaping of member-supplied values for the context they are written into: element text and
// quoted attribute values, addresses in href/src attributes, script string literals, and the
// messenger number (digits only). Pure functions on UTF-8 text; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv::labels {

// Text for element content or a quoted attribute value: & < > " ' become entities, and { } the
// character references LabelSafe writes; everything else (non-ASCII included) stays.
std::string HtmlEscape(std::string_view text);

// Member text (already fit for where it is written) for a page field the label engine expands:
// "{" and "}" become "&#123;" and "&#125;", so the text shows as typed and never holds a label.
std::string LabelSafe(std::string_view text);

// Stored text shown as text: & < > " become entities, except an & that already begins a
// character reference (&name; or &#digits;), so text stored through Replace_Text, which
// HTML-encoded it, shows as it was typed instead of being encoded twice. For element text and
// double-quoted attribute values; not for a field whose save must return the text unchanged.
std::string DisplayEscape(std::string_view text);

// An address for an href or src attribute: "" when its scheme is anything but http, https,
// ftp, mailto or tencent (javascript:, vbscript:, data: ... are refused, also when blanks,
// control characters or letter case disguise them; a relative address passes), otherwise the
// address without control characters and outer blanks, HTML-escaped as HtmlEscape does.
std::string UrlAttribute(std::string_view url);
// UrlAttribute(url) appended to `out` (nothing for a refused address); `url` must not lie in `out`.
void AppendUrlAttribute(std::string& out, std::string_view url);

// The inside of a script string literal (either quote kind): backslash, quotes, < > &, line
// breaks, braces and other control characters as \xNN / \uNNNN escapes.
std::string ScriptString(std::string_view text);

// Only the ASCII digits of `text` (the messenger number `tm`).
std::string DigitsOnly(std::string_view text);

}  // namespace qv::labels
