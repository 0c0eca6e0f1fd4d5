// The host pages of the news and category administration hold what the rows written into them
// use: the category order's delete function and the news list's form. That every host page calls
// its class's blocks is the registry's test.
#include <gtest/gtest.h>

#include <string>

#include "frame/page_object.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

TEST(NewsAndCategoryHostPagesTest, HostPagesHoldWhatTheirRowsUse) {
  // The rows' delete links call del_Qv_Class_1(sortid), which only the host page defines.
  EXPECT_NE(frame::testing::ReadHostPage("admin/Sort/Sortorder.asp").find("function del_Qv_Class_1("),
            std::string::npos);
  // The news list's rows stand in a form that posts back to the list.
  EXPECT_NE(frame::testing::ReadHostPage("admin/info/index.asp").find("method=\"post\" action=\"index.asp\""),
            std::string::npos);
}

}  // namespace
}  // namespace qv::pages
