// The generation run pages of admin/makehtml/ (makeindex.asp and the list, offer-list and
// trade-category consoles): shells whose host page holds the run. Each opens the database and
// loads the settings twice (the request guard in the first run only), admits an administrator
// with the page's code, which the table of administrator pages gives by class name, and writes
// the footer. Stateless; the descriptor is built once per page file at start-up.
#pragma once

#include <string>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/prologue.h"

namespace qv::pages {

inline frame::PageClassSpec GenerationRunPage(std::string class_name, std::string page_path) {
  frame::BlockFn check = frame::AdminAccessCheckFor(class_name);
  return {
      .class_name = std::move(class_name),
      .page_path = std::move(page_path),
      .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields),
      .blocks = {{1, frame::GuardedPagePrologue},
                 {2, frame::EmptyBlock},
                 {3, frame::PagePrologue},
                 {5, std::move(check)},
                 {7, frame::SiteFooter}},
      .helpers = {frame::helpers::kFormatDate},
  };
}

}  // namespace qv::pages
