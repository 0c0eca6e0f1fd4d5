// The allow-list sanitizer for member-posted HTML (product descriptions, news bodies) before it
// is written on a public page. The text is parsed with a real HTML5 parser (libgumbo) and
// serialised back: formatting, tables, lists, links and images stay; scripts, styles, frames,
// objects, forms, event-handler attributes and javascript:/vbscript:/data: addresses go. A style
// attribute keeps only the declarations of text and box appearance in the flow (colour, font,
// alignment, margins, padding, borders, width and height); position, z-index, float, display,
// addresses, expressions and the like go. Pure function; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::labels {

// The fragment `html` with everything outside the allow-list removed, as HTML. Text content of
// dropped formatting elements is kept; the content of script, style, iframe, object and similar
// elements is dropped with them. Elements nest at most 80 deep in the output (deeper ones lose
// their tags, their text stays) and a tag keeps its first 64 attributes, so that the time is
// linear in the text whatever its shape (labels/html_nesting.h). Never fails: unparsable input
// gives its escaped text.
std::string SanitizeHtml(std::string_view html);

// SanitizeHtml(html), kept: the results of recent texts stay in a process-wide store (at most
// kKeptSanitizedBytes of texts and results together, the least recently used going first), so
// that a page shown again and again with the same stored text sanitizes it once. Any thread.
std::string SanitizeHtmlKept(std::string_view html);
inline constexpr std::size_t kKeptSanitizedBytes = 64u << 20;
// The bytes of texts and results the store holds now.
std::size_t KeptSanitizedBytes();

}  // namespace qv::labels
