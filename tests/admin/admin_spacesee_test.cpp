// Page tests of the disk-space page (Class259, /admin/admin_spacesee.asp) on real folders under
// the harness's site root: the size texts at their unit boundaries up to several GiB (sparse
// files), the bar lengths and their rounding, missing folders, an empty site and the total,
// on both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "admin/maintenance_site.h"
#include "frame/page_object.h"
#include "platform/vb/variant.h"
#include "tests/support/harness.h"

namespace qv::pages {
namespace {

namespace fs = std::filesystem;
using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

constexpr std::string_view kPage = "Quelvarin.Class259";

class SpaceTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

// A file of `bytes` bytes at `site_path`, sparse so that gigabytes cost nothing.
void MakeFile(PageHarness& h, const std::string& site_path, uintmax_t bytes) {
  const fs::path p = h.SiteRoot() / site_path.substr(1);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).close();
  fs::resize_file(p, bytes);
}

std::string Call(PageHarness& h, std::string_view helper, std::string_view arg) {
  const size_t before = h.Body().size();
  h.Page().CallHelper(helper, {Variant(arg)});
  return h.Body().substr(before);
}

TEST_P(SpaceTest, SizeTextsChangeUnitAbove1024) {
  const std::pair<uintmax_t, std::string> cases[] = {
      {0, "0&nbsp;Byte"},           {1024, "1024&nbsp;Byte"},         {1025, "1&nbsp;KB"},
      {2047, "1&nbsp;KB"},          {1049599, "1024&nbsp;KB"},        {1049600, "1.00&nbsp;MB"},
      {1180672, "1.13&nbsp;MB"},    {1073741824, "1,024.00&nbsp;MB"}, {1073742848, "1.00&nbsp;GB"},
      {5368709120, "5.00&nbsp;GB"},
  };
  PageHarness h(GetParam());
  h.Create(kPage);
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(bytes);
    const std::string folder = "/t" + std::to_string(bytes);
    MakeFile(h, folder + "/deep/f", bytes);
    EXPECT_EQ(Call(h, "ShowSpaceInfo", ".." + folder), "<font face=verdana>" + text + "</font>");
  }
  // The whole site, over 5 GiB, the same way.
  EXPECT_EQ(Call(h, "Showspecialspaceinfo", "All"), "<font face=verdana>7.00&nbsp;GB</font>");
  EXPECT_EQ(Call(h, "Showspecialspaceinfo", "all"), "<font face=verdana>&nbsp;Byte</font>");
  EXPECT_TRUE(h.ErrorLog().empty());
}

TEST_P(SpaceTest, BarsAreTheShareOf350RoundedHalfToEven) {
  PageHarness h(GetParam());
  MakeFile(h, "/big/q/f", 3000);  // a quarter of the site: 87.5
  MakeFile(h, "/big/t/f", 4000);  // a third: 116.7
  MakeFile(h, "/big/g", 2000);    // big is three quarters: 262.5
  MakeFile(h, "/other/f", 3000);
  fs::create_directories(h.SiteRoot() / "empty");
  h.Create(kPage);
  const std::pair<std::string, int> cases[] = {
      {"../big/q", 88}, {"../big", 262}, {"../big/t", 117}, {"../empty", 0}, {"/", 350}};
  for (const auto& [folder, bar] : cases) {
    SCOPED_TRACE(folder);
    const Variant length = h.Page().CallHelper("Drawbar", {Variant(folder)});
    EXPECT_EQ(length.type(), vb::VarType::Integer);
    EXPECT_EQ(length.Text(), std::to_string(bar));
  }
  EXPECT_TRUE(h.ErrorLog().empty());
}

// A full page: each row's bar and size, a missing folder giving two log lines and an empty
// row, the total and the footer.
TEST_P(SpaceTest, AMissingFolderLeavesItsRowEmpty) {
  PageHarness h(GetParam());
  for (std::string_view folder : SpaceFolders())
    fs::create_directories(h.SiteRoot() / std::string(folder.substr(3)));
  fs::remove(h.SiteRoot() / "seller");
  MakeFile(h, "/bizrepic/a.jpg", 1024);
  MakeFile(h, "/UploadFile/aduppic/b.jpg", 3072);
  h.AdminLogin("admin", {"141"});
  h.Create(kPage);
  h.RunBlocks(1, 3);
  EXPECT_EQ(h.RunBlockText(4), "88");
  EXPECT_EQ(h.RunBlockText(5), "<font face=verdana>1024&nbsp;Byte</font>\r\n");
  EXPECT_EQ(h.RunBlockText(6), "262");
  EXPECT_EQ(h.RunBlockText(7), "<font face=verdana>3&nbsp;KB</font>\r\n");
  EXPECT_EQ(h.RunBlockText(8), "0");
  EXPECT_EQ(h.RunBlockText(9), "<font face=verdana>0&nbsp;Byte</font>\r\n");
  h.RunBlocks(10, 11);
  EXPECT_EQ(h.RunBlockText(12), "");  // seller is missing
  EXPECT_EQ(h.RunBlockText(13), "\r\n");
  EXPECT_EQ(h.RunBlockText(14), "0");
  h.RunBlocks(15, 33);
  EXPECT_EQ(h.RunBlockText(34), "<font face=verdana>4&nbsp;KB</font>\r\n");
  EXPECT_EQ(h.ErrorLogTexts(),
            (std::vector<std::string>{"\\admin\\admin_spacesee.asp, Drawbar: Path not found",
                                      "\\admin\\admin_spacesee.asp, ShowSpaceInfo: Path not found"}));
  EXPECT_FALSE(h.RunBlockText(36).empty());  // the footer
}

TEST_P(SpaceTest, AnEmptySiteHasNoBars) {
  PageHarness h(GetParam());
  for (std::string_view folder : SpaceFolders())
    fs::create_directories(h.SiteRoot() / std::string(folder.substr(3)));
  h.AdminLogin("admin", {"141"});
  h.Create(kPage);
  h.RunBlocks(1, 3);
  EXPECT_EQ(h.RunBlockText(4), "");
  EXPECT_EQ(h.RunBlockText(5), "<font face=verdana>0&nbsp;Byte</font>\r\n");
  EXPECT_EQ(h.RunBlockText(34), "<font face=verdana>0&nbsp;Byte</font>\r\n");
  EXPECT_EQ(h.ErrorLogTexts(), std::vector<std::string>{"\\admin\\admin_spacesee.asp, Drawbar: Division by zero"});
}

TEST_P(SpaceTest, OnlyAnAdministratorWith141MeasuresAnything) {
  PageHarness out(GetParam());
  out.Run(kPage);
  EXPECT_EQ(out.Body(), "<script language='javascript'>this.location.href='login.asp';</SCRIPT>");
  PageHarness other(GetParam());
  other.AdminLogin("admin", {"14", "1410"});
  const auto outcome = other.Run(kPage);
  EXPECT_EQ(outcome.blocks_run.back(), 3);
  EXPECT_EQ(other.Location(), "err.asp");
}

INSTANTIATE_TEST_SUITE_P(Db, SpaceTest, ado::testing::AllEngines(), ado::testing::EngineName);

}  // namespace
}  // namespace qv::pages
