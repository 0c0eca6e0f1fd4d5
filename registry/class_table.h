// The table of page classes: every class registered with QV_PAGE_CLASS, found by programmatic
// identifier ("Quelvarin.Class542") or by the page it serves ("/member/tradeinfo/save_info.asp"),
// and the one-call registration of the page classes and platform components with the component
// registry. Lookups are thread-safe once static initialisation is over.
#pragma once

#include <string_view>
#include <vector>

#include "frame/page_object.h"

namespace qv::registry {

// The library name that prefixes every programmatic identifier.
inline constexpr std::string_view kLibraryName = "Quelvarin";

// Every registered page class, in ascending order of the class number.
std::vector<const frame::PageClass*> AllPageClasses();
// The class of a programmatic identifier ("Quelvarin.Class10", any letter case); nullptr when
// there is none.
const frame::PageClass* FindByProgId(std::string_view prog_id);
// The class serving a page path, "/admin/about/index.asp" or "\admin\about\index.asp" (any
// letter case); nullptr when there is none.
const frame::PageClass* FindByPagePath(std::string_view path);
// Creates a page object by programmatic identifier (runs OnCreate); nullptr when unknown.
frame::PageObjectRef CreatePage(std::string_view prog_id);

// Registers every page class with the component registry under its programmatic identifier.
void RegisterPageComponents();
// Registers the platform components the pages create (ADODB.Connection, ADODB.Recordset,
// Scripting.FileSystemObject, VBScript.RegExp).
void RegisterPlatformComponents();
// Both of the above, once per process (later calls do nothing). The host and the harness call it.
void RegisterAllComponents();

}  // namespace qv::registry
