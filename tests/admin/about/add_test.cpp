// Page tests of the about-us add pages (Class6 to Class8): each checks the administrator for its
// type's code, then writes the site name twice and the footer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace qv::pages {
namespace {

using frame::testing::PageHarness;

struct AddPage {
  std::string prog_id;
  std::string code;   // the code the page needs
  std::string other;  // a code of another type, which does not do
};
const AddPage kAddPages[] = {
    {"Quelvarin.Class6", "03", "04"},
    {"Quelvarin.Class7", "04", "05"},
    {"Quelvarin.Class8", "05", "03"},
};

TEST(AboutAddPageTest, AdministratorWithTheTypeCodeGetsTheShell) {
  for (const AddPage& p : kAddPages) {
    SCOPED_TRACE(p.prog_id);
    PageHarness h;
    h.AdminLogin("admin", {p.code});
    const auto outcome = h.Run(p.prog_id);
    EXPECT_EQ(outcome.blocks_run, (std::vector<int>{1, 2, 3, 5, 6, 8}));
    EXPECT_FALSE(outcome.aborted);
    // Two site names, then the footer, which starts with six blanks and the name.
    EXPECT_EQ(h.Body().rfind("全球商贸网全球商贸网      全球商贸网, ", 0), 0u) << h.Body();
    EXPECT_TRUE(h.ErrorLog().empty());
  }
}

TEST(AboutAddPageTest, RefusalsStopThePage) {
  for (const AddPage& p : kAddPages) {
    SCOPED_TRACE(p.prog_id);
    {
      PageHarness h;  // not logged in: the login script, nothing after it
      const auto outcome = h.Run(p.prog_id);
      EXPECT_EQ(outcome.blocks_run, std::vector<int>{1});
      EXPECT_EQ(h.Body(), "<script language='javascript'>this.location.href='../login.asp';</SCRIPT>");
    }
    {
      PageHarness h;  // logged in with another type's code: the error page
      h.AdminLogin("admin", {p.other, "01"});
      const auto outcome = h.Run(p.prog_id);
      EXPECT_EQ(outcome.blocks_run, std::vector<int>{1});
      EXPECT_EQ(h.Location(), "../err.asp");
      EXPECT_TRUE(h.ErrorLog().empty());
    }
  }
}

}  // namespace
}  // namespace qv::pages
