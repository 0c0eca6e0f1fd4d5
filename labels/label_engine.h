// The label engine: expands a page template for one page object. Three kinds of labels are
// replaced: custom labels "{Qv_DFT_name}" by their stored text in Qv_cuslabel, value labels
// "{Qv_name}" by the page field of that name (or a style-sheet slot), call labels
// "{Qv_name(1,2)}" by a label function. Two passes, so labels brought in by the first are
// expanded by the second. One expansion never grows past a fixed multiple of its template and
// the values put in for its labels: past it the method fails as "Out of memory" (logged, an
// empty text). Stateless; runs on the page object's own thread.
//
// A page class that expands a template lists the engine in its helper table:
//   .helpers = labels::Helpers(labels::TemplateHelpers(), frame::helpers::kFormatDate)
// and its block calls labels::Yult_HtmlResult(page, page[f::pencat]) or ExpandTemplate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/page_object.h"

namespace qv::labels {

using frame::PageObject;
using vb::Variant;

// The custom-label pattern of each pass's first step.
inline constexpr std::string_view kCustomLabelPattern = "{Qv_DFT_\\w+}";
// The general label pattern: value labels, call labels and custom labels.
inline constexpr std::string_view kLabelPattern = "{Qv_\\w+(\\((\\b[,\\w]+\\b)?\\))?}";
// The lookup of one custom label's stored text (the label bound as the parameter).
inline constexpr std::string_view kCustomLabelQuery = "select top 1 lcontent from Qv_cuslabel where lname=?";

// ---- The engine's methods ---------------------------------------------------------------------
// Each runs under the error convention under its own name and the page's path: the abort code
// passes, any other failure writes one ErrorLog line and the method returns an empty text.

// Two passes of Qv_htmlAll; `strText` is left holding the first pass's result.
Variant Yult_HtmlResult(PageObject& page, Variant& strText);
// One pass: the custom step, then the general step; `strText` is rewritten with the result.
Variant Qv_htmlAll(PageObject& page, Variant& strText);
// The custom step alone; `strText` is rewritten with the result.
Variant Qv_htmlAllCus(PageObject& page, Variant& strText);
// The stored lcontent of one whole custom label (NULL as ""), or the label itself without a row.
// Uses the page's open connection `conn`; without one it logs and returns "".
Variant ReplceCusLabel(PageObject& page, Variant& strText);
// A value label without its first and last character ("{Qv_Title}" -> "Qv_Title").
Variant staticTitle(PageObject& page, Variant& strText);
// A call label's function name: characters 2 up to the first "(" ("{Qv_href(1)}" -> "Qv_href").
Variant tempTitle(PageObject& page, Variant& strText);
// A call label's argument text: between the first "(" and the first ")".
Variant tempInfo(PageObject& page, Variant& strText);
// Every match of `patrn` (case-sensitive, global) in `strng`, each followed by "|"; "" for none.
Variant RegExpTest(PageObject& page, Variant& patrn, Variant& strng);

// Yult_HtmlResult on a copy of `text`, as plain text (C++ callers that hold a string).
std::string ExpandTemplate(PageObject& page, std::string_view text);

// ---- Label functions and label values ---------------------------------------------------------
// Reached by call labels; a page lists them with LabelFunctionHelpers(). A page that does not
// list them still gets these implementations. Each raises on bad arguments; the engine then
// replaces the label by an empty text.

// The address, relative to the folder the template writes before the label, of the page of
// that kind and ids, or of its static copy when static pages are on (table in label_functions.cpp).
Variant Qv_href(PageObject& page, Variant& kind, Variant& sortid, Variant& type_id, Variant& type_id_2,
                Variant& id);
// As Qv_href for list page `page_no` of a category list.
Variant Qv_hrefnext(PageObject& page, Variant& kind, Variant& sortid, Variant& type_id, Variant& type_id_2,
                    Variant& id, Variant& page_no);
// The template store's custom block n (1 to 20), "" when empty.
Variant Qv_custom(PageObject& page, Variant& n);
// The template store's style sheet n (1 to 5), the value of "{Qv_cssN}" when no field answers it.
Variant StyleSheet(PageObject& page, int n);

// ---- Helper tables ----------------------------------------------------------------------------

// The eight engine methods, in the order the pages declare them: Yult_HtmlResult, Qv_htmlAll,
// Qv_htmlAllCus, ReplceCusLabel, staticTitle, tempTitle, RegExpTest, tempInfo.
std::vector<frame::Helper> EngineHelpers();
// The label functions Qv_href, Qv_hrefnext, Qv_custom.
std::vector<frame::Helper> LabelFunctionHelpers();
// EngineHelpers() followed by LabelFunctionHelpers(): what a template page lists.
std::vector<frame::Helper> TemplateHelpers();

// Splices helper lists and single helpers into one helper table, in order:
//   labels::Helpers(labels::TemplateHelpers(), labels::StatisticsHelpers(), frame::helpers::kFormatDate)
template <class... Parts>
std::vector<frame::Helper> Helpers(const Parts&... parts);

// ---- Implementation details -------------------------------------------------------------------

namespace detail {
inline void AppendHelpers(std::vector<frame::Helper>& out, const std::vector<frame::Helper>& list) {
  out.insert(out.end(), list.begin(), list.end());
}
inline void AppendHelpers(std::vector<frame::Helper>& out, const frame::Helper& h) { out.push_back(h); }
}  // namespace detail

template <class... Parts>
std::vector<frame::Helper> Helpers(const Parts&... parts) {
  std::vector<frame::Helper> out;
  (detail::AppendHelpers(out, parts), ...);
  return out;
}

}  // namespace qv::labels
