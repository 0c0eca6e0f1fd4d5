// The host pages of the news and category administration call every block their class lists,
// once each and in ascending order, and the host finds each class by the path it serves. The
// category order's host page provides the delete function that its rows call.
#include <gtest/gtest.h>

#include <string>

#include "frame/page_object.h"
#include "registry/class_table.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

TEST(NewsAndCategoryHostPagesTest, EveryListedBlockIsCalledInOrder) {
  const std::pair<std::string_view, std::string_view> pages[] = {
      {"Quelvarin.Class75", "admin/info/index.asp"},
      {"Quelvarin.Class81", "admin/info/type.asp"},
      {"Quelvarin.Class213", "admin/Sort/Sortorder.asp"},
  };
  for (auto [prog_id, file] : pages) {
    SCOPED_TRACE(file);
    const frame::PageClass* cls = registry::FindByProgId(prog_id);
    ASSERT_NE(cls, nullptr);
    const std::string html = frame::testing::ReadHostPage(file);
    ASSERT_FALSE(html.empty());
    EXPECT_EQ(frame::testing::HostPageBlockCalls(html), frame::testing::ListedBlocks(*cls));
    EXPECT_EQ(registry::FindByPagePath("/" + std::string(file)), cls);
  }
  // The rows' delete links call del_Qv_Class_1(sortid), which only the host page defines.
  EXPECT_NE(frame::testing::ReadHostPage("admin/Sort/Sortorder.asp").find("function del_Qv_Class_1("),
            std::string::npos);
  // The news list's rows stand in a form that posts back to the list.
  EXPECT_NE(frame::testing::ReadHostPage("admin/info/index.asp").find("method=\"post\" action=\"index.asp\""),
            std::string::npos);
}

}  // namespace
}  // namespace qv::pages
