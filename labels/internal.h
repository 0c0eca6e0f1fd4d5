// Bodies shared between the label engine's source files (not part of the public API). They run
// without the error convention; the callers apply it.
#pragma once

#include <string>
#include <string_view>

#include "frame/page_object.h"

namespace qv::labels::detail {

// The label functions, on their literal argument texts.
void HrefBody(frame::PageObject& page, frame::HelperArgs& a, vb::Variant& r);
void HrefNextBody(frame::PageObject& page, frame::HelperArgs& a, vb::Variant& r);
void CustomBody(frame::PageObject& page, frame::HelperArgs& a, vb::Variant& r);
// The text of style sheet n (1 to 5) of the template store.
std::string StyleSheetText(frame::PageObject& page, int n);

// ASCII case-insensitive equality.
bool IEquals(std::string_view a, std::string_view b);

}  // namespace qv::labels::detail
