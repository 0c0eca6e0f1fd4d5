// The host pages of the about-us and settings pages call every block their class lists, once
// each and in ascending order: a block left out of a host page never runs in the browser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/page_object.h"
#include "registry/class_table.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

TEST(AboutHostPagesTest, EveryListedBlockIsCalledInOrder) {
  const char* root = std::getenv("QV_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::pair<std::string_view, std::string_view> pages[] = {
      {"Quelvarin.Class10", "admin/about/index.asp"},    {"Quelvarin.Class6", "admin/about/add_1.asp"},
      {"Quelvarin.Class7", "admin/about/add_2.asp"},     {"Quelvarin.Class8", "admin/about/add_3.asp"},
      {"Quelvarin.Class258", "admin/admin_setting.asp"},
  };
  for (auto [prog_id, file] : pages) {
    SCOPED_TRACE(file);
    const frame::PageClass* cls = registry::FindByProgId(prog_id);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(frame::testing::HostPageBlockCalls(frame::testing::ReadHostPage(file)),
              frame::testing::ListedBlocks(*cls));
  }
}

}  // namespace
}  // namespace qv::pages
