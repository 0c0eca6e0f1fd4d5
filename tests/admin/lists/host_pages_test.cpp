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

namespace qv::pages {
namespace {

std::vector<int> CalledBlocks(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  std::vector<int> blocks;
  static const std::regex kCall(R"re(<%\s*Velmarto(\d+)\s*%>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), kCall), end; it != end; ++it) {
    blocks.push_back(std::stoi((*it)[1]));
  }
  return blocks;
}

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
    std::vector<int> listed;
    for (const frame::Block& b : cls->blocks()) listed.push_back(b.number);
    EXPECT_EQ(CalledBlocks(std::filesystem::path(root) / "host/pages" / file), listed);
    // The host finds the page class by the path it serves.
    EXPECT_EQ(registry::FindByPagePath("/" + std::string(file)), cls);
  }
}

}  // namespace
}  // namespace qv::pages
