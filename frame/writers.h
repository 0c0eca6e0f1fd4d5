// The small writers that page blocks are made of: a text into the response, and the value
// blocks of block tables (a field as held, "selected" for the chosen option, a request value
// escaped). Stateless; each writes through the calling thread's PageContext.
//
//   .blocks = {{10, frame::WriteField(lf::keywords)},          // search box
//              {11, frame::SelectedWhen(lf::action, "0")},     // view selector
//              {12, frame::WriteRequestEscaped("type")}},
#pragma once

#include <string_view>

#include "frame/page_object.h"

namespace qv::frame {

// The line break the pages write: carriage return and line feed.
inline constexpr std::string_view kCrLf = "\r\n";
// The picture name that stands for "no picture": stored where a member gave none, and never
// shown or deleted as a file.
inline constexpr std::string_view kNoPicture = "nopicture.gif";

// Writes `text` into the response unchanged.
void Write(std::string_view text);

// The value blocks keep a reference to `field`: pass a namespace-scope handle.
// A block that writes the page field as held (no escaping: the field holds page markup or a
// value cleaned when it was read).
BlockFn WriteField(const Field& field);
// A block that writes "selected" when the field equals `value` as text (an unset field is "").
BlockFn SelectedWhen(const Field& field, std::string_view value);
// A block that writes the request value `key` HTML-escaped.
BlockFn WriteRequestEscaped(std::string_view key);

}  // namespace qv::frame
