// The host pages of the review lists call every block their class lists, once each and in
// ascending order: a block left out of a host page never runs in the browser.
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

TEST(ReviewHostPagesTest, EveryListedBlockIsCalledInOrder) {
  const char* root = std::getenv("QV_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "run through CTest, which sets QV_SOURCE_DIR";
  const std::pair<std::string_view, std::string_view> pages[] = {
      {"Quelvarin.Class198", "admin/mysj/admin_Check.asp"},
      {"Quelvarin.Class202", "admin/mysj/index.asp"},
      {"Quelvarin.Class216", "admin/spzs/admin_Check.asp"},
      {"Quelvarin.Class218", "admin/spzs/index.asp"},
  };
  for (auto [prog_id, file] : pages) {
    SCOPED_TRACE(file);
    const frame::PageClass* cls = registry::FindByProgId(prog_id);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(frame::testing::HostPageBlockCalls(frame::testing::ReadHostPage(file)),
              frame::testing::ListedBlocks(*cls));
    // The host finds the page class by the path it serves.
    EXPECT_EQ(registry::FindByPagePath("/" + std::string(file)), cls);
  }
}

}  // namespace
}  // namespace qv::pages
