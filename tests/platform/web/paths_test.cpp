// Tests of the containment check on real folders and links under a temporary directory.
#include "platform/web/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qv::web {
namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_paths_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = fs::path(pattern);
    fs::create_directories(top_ / "site" / "www" / "pic");
    fs::create_directories(top_ / "site" / "www2");
    fs::create_directories(top_ / "site" / "data");
    std::ofstream(top_ / "site" / "www" / "pic" / "a.jpg") << "a";
    std::ofstream(top_ / "site" / "data" / "secret.db") << "s";
    fs::create_symlink(top_ / "site" / "data", top_ / "site" / "www" / "out");
    fs::create_symlink(top_ / "site" / "www" / "pic", top_ / "site" / "www" / "in");
    fs::create_symlink(top_ / "site" / "www" / "loop", top_ / "site" / "www" / "loop");
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_;
};

TEST_F(PathsTest, InsideOnlyByWholeComponents) {
  const std::string t = top_.string();
  struct Case {
    std::string path, folder;
    bool follow, ignore;  // the answer with links followed, and with paths taken as written
  } cases[] = {
      {t + "/site/www/pic/a.jpg", t + "/site/www", true, true},
      {t + "/site/www", t + "/site/www", true, true},       // the folder itself
      {t + "/site/www/", t + "/site/www", true, true},      // trailing "/" on the path
      {t + "/site/www/pic", t + "/site/www/", true, true},  // and on the folder
      {t + "/site/www2/x", t + "/site/www", false, false},  // a sibling sharing a prefix
      {t + "/site/www2", t + "/site/www", false, false},
      {t + "/site/ww", t + "/site/www", false, false},
      {t + "/site", t + "/site/www", false, false},  // the parent
      {t + "/site/www/../data/secret.db", t + "/site/www", false, false},
      {t + "/site/www/pic/../../www/pic/a.jpg", t + "/site/www", true, true},  // climbs, comes back
      {t + "/site/www/./pic/./a.jpg", t + "/site/www", true, true},
      {t + "/site/www/missing/../pic/new.jpg", t + "/site/www", true, true},  // not there yet
      {t + "/site/www/out/secret.db", t + "/site/www", false, true},          // a link out of the folder
      {t + "/site/www/out", t + "/site/www", false, true},
      {t + "/site/www/in/a.jpg", t + "/site/www", true, true},  // a link that stays inside
      {t + "/site/www/in/a.jpg", t + "/site/www/pic", true, false},
      {t + "/site/www/loop/x", t + "/site/www", false, true},  // cannot be resolved
      {"", t + "/site/www", false, false},                     // empty path
      {t + "/site/www/pic", "", false, false},                 // empty folder
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.folder);
    EXPECT_EQ(IsInside(c.path, c.folder), c.follow);
    EXPECT_EQ(IsInside(c.path, c.folder, Links::kIgnore), c.ignore);
  }
}

// The folder is resolved too: a site root reached through a link contains what lies in it.
TEST_F(PathsTest, AFolderReachedThroughALinkContainsItsRealContents) {
  fs::create_symlink(top_ / "site" / "www", top_ / "current");
  EXPECT_TRUE(IsInside(top_ / "site" / "www" / "pic" / "a.jpg", top_ / "current"));
  EXPECT_TRUE(IsInside(top_ / "current" / "pic", top_ / "site" / "www"));
  EXPECT_FALSE(IsInside(top_ / "current" / "out" / "secret.db", top_ / "current"));
  EXPECT_EQ(RealPath(top_ / "current" / "in" / "a.jpg"), fs::canonical(top_ / "site" / "www" / "pic" / "a.jpg"));
  EXPECT_EQ(RealPath(top_ / "site" / "www" / "loop" / "x"), std::nullopt);
}

// Paths given as text answer as IsInside answers with links ignored, normal ones compared as
// text and the others through the paths library.
TEST(PathsAsWritten, AnswerAsTheComparisonOfPaths) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  } cases[] = {
      {"/site/www/pic/a.jpg", "/site/www", true},
      {"/site/www", "/site/www", true},
      {"/site/www2/a.jpg", "/site/www", false},  // a sibling sharing a prefix
      {"/site/ww", "/site/www", false},
      {"/site", "/site/www", false},
      {"/anything/at/all", "/", true},  // the root folder
      {"/", "/", true},
      {"/", "/site", false},
      {"/site/www/", "/site/www", true},  // not normal: a final "/"
      {"/site/www/pic", "/site/www/", true},
      {"/site//www/pic", "/site/www", true},  // "//"
      {"/site/www/../data/x.db", "/site/www", false},
      {"/site/www/./pic", "/site/www", true},
      {"/site/www/pic/..", "/site/www", true},
      {"/site/www/..", "/site/www", false},
      {"/site/www/.hidden", "/site/www", true},  // a name starting with "." is a name
      {"/site/www/..x", "/site/www", true},
      {"", "/site", false},
      {"/site/a", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
    EXPECT_EQ(IsInsideAsWritten(c.path, c.folder), c.inside);
    EXPECT_EQ(IsInside(c.path, c.folder, Links::kIgnore), c.inside);
  }
  for (const char* normal : {"/", "/a", "/a/b.html", "/.x/..y/...", "/a b/c"}) {
    EXPECT_TRUE(IsNormalAbsolute(normal)) << normal;
  }
  for (const char* other : {"", "a/b", "//", "/a/", "/a//b", "/./a", "/a/.", "/a/../b", "/.."}) {
    EXPECT_FALSE(IsNormalAbsolute(other)) << other;
  }
}

}  // namespace
}  // namespace qv::web
