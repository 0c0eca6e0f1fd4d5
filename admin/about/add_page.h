// The about-us add pages (add_1.asp to add_3.asp, one per type): shells that check the
// administrator for the type's code, open the database and load the settings twice, write the
// site name twice and the footer. The entry form itself is the host page's.
// Stateless; the descriptor is built once per page file at start-up.
#pragma once

#include <string>

#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/prologue.h"

namespace qv::pages {

// The descriptor of one add page; its check (form A, the type's code) comes from the table of
// administrator pages by class name.
inline frame::PageClassSpec AboutAddPage(std::string class_name, std::string page_path) {
  frame::BlockFn check = frame::AdminAccessCheckFor(class_name);
  return {
      .class_name = std::move(class_name),
      .page_path = std::move(page_path),
      .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields),
      .blocks = {{1, std::move(check)},
                 {2, frame::PagePrologue},
                 {3, frame::PagePrologue},
                 {5, frame::WebNameBlock},
                 {6, frame::WebNameBlock},
                 {8, frame::SiteFooter}},
  };
}

}  // namespace qv::pages
