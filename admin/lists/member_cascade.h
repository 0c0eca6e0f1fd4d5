// The delete of a member company with everything it owns, shared by the member lists: the rows
// that name the member by its login name or id in the member-owned tables, its password (so its
// logins end), its trade offers, products and job posts, and last its Qv_User row, all in one
// transaction on the page's connection; then the static pages of its offers and products.
// Stateless; runs on the page object's thread through its PageContext.
#pragma once

#include <string_view>

#include "frame/page_object.h"

namespace qv::pages::lists {

using frame::PageObject;
using vb::Variant;

// Deletes member `id` (a whole number, WholeNumberId, bound) on the page's conn. The member's rows
// go together or not at all: a missing member, an id that does not convert, a failing statement
// or a failing commit rolls everything back, writes `failure_message` into the page (when it is
// not empty) and raises the error on, for the caller's ErrorLog line. The static pages of the
// member's offers and products are named from their rows read inside the transaction, recorded
// in it and deleted only after the commit (frame::DeleteWithRemovals; inside a transaction the
// caller opened, the cascade runs in it); pictures and uploads stay, and so do the member's exhibitions
// (expo) and certificates (Qv_bizre). Writes nothing on success and changes no page field.
// Called inside a transaction the caller opened on conn, it joins it (ado::Transaction): it
// neither commits nor rolls back the caller's work, a failure is raised for the caller to undo,
// and the static pages go when the cascade's statements are done, before the caller's commit.
void MemberDeleteCascade(PageObject& page, const Variant& id, std::string_view failure_message = {});

}  // namespace qv::pages::lists
