// Tests of the review-list kit's own rules: the search-word mark, the file-name and site-path
// tests, the static-page name, and fso_DeleteFile on real files under a temporary site root.
#include "admin/lists/review_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fso/file_names.h"
#include "tests/admin/lists/review_fixture.h"

namespace qv::pages::lists {
namespace {

using review_test::PutFile;
using review_test::PutSiteFile;
using review_test::SiteFileExists;
namespace fs = std::filesystem;

// After a match the scan resumes behind its end, so "aaaa" with "aa" gives two marks and "aaa"
// leaves its last letter bare. IgnoreCase affects only the comparison: the mark wraps the text's
// own letters, as "ABC" found by "abc" stays "ABC". An empty word returns the text unchanged.
TEST(ReviewListKitMark, MarksPlainTextLeftToRightWithoutOverlap) {
  struct Case {
    std::string text, word;
    MarkCase mark_case;
    std::string marked;
  } cases[] = {
      {"xABCx", "abc", MarkCase::IgnoreCase, "x<font color=red>ABC</font>x"},
      {"ABC abc", "abc", MarkCase::IgnoreCase, "<font color=red>ABC</font> <font color=red>abc</font>"},
      {"ABC abc", "abc", MarkCase::MatchCase, "ABC <font color=red>abc</font>"},
      {"aaaa", "aa", MarkCase::IgnoreCase, "<font color=red>aa</font><font color=red>aa</font>"},
      {"aaa", "aa", MarkCase::IgnoreCase, "<font color=red>aa</font>a"},
      {"a.b[c] aXb[c", "a.b[", MarkCase::IgnoreCase, "<font color=red>a.b[</font>c] aXb[c"},  // no pattern
      {"红灯笼 红灯", "红灯", MarkCase::IgnoreCase, "<font color=red>红灯</font>笼 <font color=red>红灯</font>"},
      {"O''Neil", "o''neil", MarkCase::IgnoreCase, "<font color=red>O''Neil</font>"},
      {"title", "", MarkCase::IgnoreCase, "title"},
      {"", "x", MarkCase::IgnoreCase, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkSearchWord(c.text, c.word, c.mark_case), c.marked) << c.text << " / " << c.word;
  }
}

// Both tests run on the same names because they differ only in folders: "x/a.jpg" is a site path
// but no single name. Steps up count only at the front, so "../x.gif" passes while "/a/../b.gif"
// does not, and a path must end in a file name, which rules out "/a/" and "../".
TEST(ReviewListKitFiles, PlainFileNamesAndSitePaths) {
  struct Case {
    std::string name;
    bool single;  // one file name of a folder
    bool site_path;
  } cases[] = {
      {"a.jpg", true, true},
      {"图片_1-2.gif", true, true},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"a..jpg", false, false},
      {"x/a.jpg", false, true},
      {"../x.gif", false, true},
      {"a\\b.gif", false, false},
      {"*.gif", false, false},
      {"a?.gif", false, false},
      {"c:a.gif", false, false},
      {"https://host/a.gif", false, false},
      {std::string("a\nb.gif"), false, false},
      {"/tradeinfo/offerdetail/1-2-3-4.html", false, true},
      {"../../tradeinfo/offerdetail/1-2--4.html", false, true},
      {"/", false, false},
      {"//a.gif", false, false},
      {"/a/../b.gif", false, false},
      {"/a/./b.gif", false, false},
      {"/a/", false, false},
      {"../", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fso::IsSingleFileName(c.name), c.single) << c.name;
    EXPECT_EQ(IsSitePath(c.name), c.site_path) << c.name;
  }
}

// fso_DeleteFile deletes one file given by a site path, read-only or not, and passes over every
// name it must not or cannot act on, without a log line.
TEST(ReviewListKitFiles, FsoDeleteFileActsOnlyOnSitePathsInsideTheRoot) {
  frame::testing::PageHarness h;
  // The page's folder is the base for names without a leading slash: "local.html" means
  // admin/mysj/local.html, and two steps up reach the site root.
  h.Create("Quelvarin.Class198");  // a page in /admin/mysj/
  // One level above the root, where "../../../outside.txt" leads from the page's folder, so a
  // deletion that escapes the root has a real file to hit.
  const fs::path outside = PutFile(h.SiteRoot().parent_path(), "outside.txt");
  struct Case {
    Variant name;
    std::string file;  // relative to the site root; "" for none
    // Compared with the disk only when `file` is set; the other rows check just the empty result
    // and the log.
    bool deleted;
  } cases[] = {
      {Variant("/tradeinfo/offerdetail/1-2-3-4.html"), "tradeinfo/offerdetail/1-2-3-4.html", true},
      {Variant("../../seller/offerdetail/1-2-3-5.html"), "seller/offerdetail/1-2-3-5.html", true},
      {Variant("local.html"), "admin/mysj/local.html", true},
      {Variant("HTTP://localhost/a.html"), "a.html", false},
      {Variant("/b*.html"), "b1.html", false},
      {Variant("/c/"), "c/d.html", false},
      {Variant("/c"), "c/e.html", false},  // a folder is no file
      {Variant(""), "", false},
      {Variant::Null(), "", false},
      {Variant("https://localhost/f.html"), "", false},
      {Variant("/../outside.txt"), "", false},
      {Variant("../../../outside.txt"), "", false},
      {Variant("/missing.html"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.Text());
    // Made right before the call, so a refused name has something to lose: b1.html would match
    // "/b*.html", and c/e.html makes "/c" an existing folder.
    if (!c.file.empty()) PutSiteFile(h, c.file);
    frame::HelperArgs args{c.name};
    // The result is Empty for deleted and refused names alike, so only the disk tells them apart.
    EXPECT_TRUE(h.Page().CallHelper("fso_DeleteFile", args).is_empty());
    if (!c.file.empty()) {
      EXPECT_EQ(SiteFileExists(h, c.file), !c.deleted);
    }
  }
  // The rows that climb out of the root have no `file`, so the loop never looks at this one.
  EXPECT_TRUE(fs::exists(outside));

  const fs::path read_only = PutSiteFile(h, "ro.html");
  // The default mode replaces all permission bits, which leaves nobody write access.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  frame::HelperArgs args{Variant("/ro.html")};
  h.Page().CallHelper("fso_DeleteFile", args);
  EXPECT_FALSE(fs::exists(read_only));
  // One harness serves every call above, so this single check covers the refused names as well as
  // the read-only file.
  EXPECT_TRUE(h.ErrorLog().empty());
}

}  // namespace
}  // namespace qv::pages::lists
