// The rules for file names that come from members, the database or a request before a page
// writes them into markup or builds a path from them. Two rules, for two kinds of name:
// - a plain file name, safe as it stands in markup, an address and a path (the names members
//   give their pictures, written unescaped after a fixed folder);
// - a single file name, any name of one file in one folder (stored names that a delete acts
//   on, which may be in any script), refused only where it could reach another folder or
//   more than one file.
// All functions are pure and safe from any thread.
#pragma once

#include <string_view>

namespace qv::fso {

// Letters, digits, "_", "-" and "." (ASCII) only; not empty and no "..".
bool IsPlainFileName(std::string_view name);

// A name without a folder part: no "/" or "\", no drive (":"), and not "..". Empty passes.
bool HasNoFolderPart(std::string_view name);

// The name of one file of a folder: not empty and not "."; no folder part; no ".." anywhere;
// no wildcard ("*", "?"), none of the characters Windows refuses in names ('"', "<", ">",
// "|"), no control character. Letters of any script pass.
bool IsSingleFileName(std::string_view name);

}  // namespace qv::fso
