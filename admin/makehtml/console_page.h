// The shell of the static-page section's console pages: the login-only check ahead of the
// guarded prologue, an empty block, the prologue again and the footer. The pages have no logic
// of their own; what leads from them to the generators is HTML of their host pages.
#pragma once

#include <string>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/prologue.h"

namespace qv::pages {

inline frame::PageClassSpec ConsolePage(std::string class_name, std::string page_path) {
  frame::BlockFn check = frame::AdminAccessCheckFor(class_name);
  return {
      .class_name = std::move(class_name),
      .page_path = std::move(page_path),
      .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields),
      .blocks = {{1,
                  [check](frame::PageObject& page) {
                    check(page);  // login only; a refusal ends the request here
                    frame::GuardedPagePrologue(page);
                  }},
                 {2, frame::EmptyBlock},
                 {3, frame::PagePrologue},
                 {6, frame::SiteFooter}},
      .helpers = {frame::helpers::kFormatDate},
  };
}

}  // namespace qv::pages
