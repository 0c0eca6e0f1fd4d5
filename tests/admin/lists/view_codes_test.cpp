// The views of every administrator list and the access table agree: each view asks the code
// that frame/admin_access.cpp gives it, and each view code of the table belongs to a view of its
// page. A page that takes its views from the table itself needs no registration.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "registry/class_table.h"

namespace qv::pages::lists {
namespace {

// Pages that look their view codes up in the access table when they run (no table of their own).
const std::set<std::string> kPagesReadingTheTable = {"Class10", "Class270"};

TEST(ListViewCodes, EveryRegisteredViewAsksTheAccessTablesCode) {
  ASSERT_FALSE(RegisteredListViews().empty());
  for (const ListViews& list : RegisteredListViews()) {
    const std::string& name = list.page_class->class_name();
    SCOPED_TRACE(name);
    EXPECT_EQ(registry::FindByProgId("Quelvarin." + name), list.page_class) << "a registered page class";
    for (const ListView& view : list.views) {
      EXPECT_EQ(frame::FindAdminViewCode(name, view.action), view.code) << "view " << view.action;
    }
    for (const frame::AdminViewCode& row : frame::AdminViewCodes()) {
      if (row.class_name != name) continue;
      EXPECT_NE(FindView(list.views, row.view), nullptr)
          << "the table's view " << row.view << " is no view of the page";
    }
  }
}

TEST(ListViewCodes, EveryPageWithViewCodesRegistersItsViews) {
  std::set<std::string> registered;
  for (const ListViews& list : RegisteredListViews()) registered.insert(list.page_class->class_name());
  for (const frame::PageClass* cls : registry::AllPageClasses()) {
    const std::string& name = cls->class_name();
    bool has_codes = false;
    for (const frame::AdminViewCode& row : frame::AdminViewCodes()) has_codes |= row.class_name == name;
    if (!has_codes || kPagesReadingTheTable.count(name)) continue;
    EXPECT_TRUE(registered.count(name)) << name << " has view codes in the access table: register its views "
                                        << "(lists::RegisterListViews) or let it read the table";
  }
}

}  // namespace
}  // namespace qv::pages::lists
