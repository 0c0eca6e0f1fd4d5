// Server utilities and the session and application stores: MapPath over root, page-relative and
// climbing paths, object creation through the registry, and case-insensitive stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "platform/com/com.h"
#include "platform/vb/script_error.h"
#include "platform/web/objects.h"

namespace qv::web {
namespace {

namespace fs = std::filesystem;

// Gives each test a site root under the temp folder that holds just the folder admin/about, and
// deletes the tree afterwards.
class MapPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // tree.
    root_ = fs::temp_directory_path() / ("qv_web_mappath_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "admin" / "about");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The empty case is handled apart because joining an empty path would add a trailing separator,
  // and MapPath returns the root without one.
  std::string Under(const std::string& rel) const { return rel.empty() ? root_.string() : (root_ / rel).string(); }
  fs::path root_;
};

// A path with a leading slash or backslash starts at the root, the others at the page's folder
// admin/about: "../../picture/a.gif" climbs both levels and lands in picture. Doubled and trailing
// separators drop out.
TEST_F(MapPathTest, MapsRootAndPageRelativePaths) {
  SiteServer server(root_, "/admin/about/index.asp");
  struct Case {
    const char* in;
    const char* out;  // relative to the root
  } cases[] = {
      {"/", ""},
      {"\\", ""},
      {"/x.htm", "x.htm"},
      {"\\html\\news\\1.htm", "html/news/1.htm"},  // backslashes separate
      {"/html/news\\1.htm", "html/news/1.htm"},
      {"x.htm", "admin/about/x.htm"},  // from the page's folder
      {"./x.htm", "admin/about/x.htm"},
      {"", "admin/about"},
      {"../x.htm", "admin/x.htm"},
      {"../../picture/a.gif", "picture/a.gif"},
      {"..\\..\\picture\\a.gif", "picture/a.gif"},
      {"sub//deep/", "admin/about/sub/deep"},
      {"a#b.htm", "admin/about/a#b.htm"},  // "#" is part of the name
      {"/#top", "#top"},
      {"a b?.htm", "admin/about/a b?.htm"},
      {"/a/../b", "b"},
      {"中文.htm", "admin/about/中文.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(server.MapPath(c.in), Under(c.out)) << c.in;
}

// The page sits two folders deep, so the third ".." leaves the root. The climb counts at every
// step: "../../x/../../y" reaches the root, enters x, steps back and then rises above the root,
// which is refused although a name follows.
TEST_F(MapPathTest, PathsLeavingTheRootAreRefused) {
  SiteServer server(root_, "\\admin\\about\\index.asp");
  for (const char* bad : {"../../../x", "..\\..\\..\\x", "/..", "/../x", "\\..\\etc\\passwd", "/a/../../x",
                          "../../../../../../etc/passwd", "../../..", "../../x/../../y"}) {
    EXPECT_THROW(server.MapPath(bad), vb::ScriptError) << bad;
  }
  EXPECT_THROW(server.MapPath(std::string("a\0b", 3)), vb::ScriptError);
  // Climbing to the root itself is fine.
  EXPECT_EQ(server.MapPath("../../"), Under(""));
}

TEST_F(MapPathTest, PageAtTheRootAndRootWithTrailingSlash) {
  SiteServer server(root_.string() + "/", "/index.asp");
  // The trailing slash given to the constructor is dropped; the path would otherwise compare
  // unequal to root_.
  EXPECT_EQ(server.SiteRoot(), root_);
  EXPECT_EQ(server.MapPath("x"), Under("x"));
  EXPECT_THROW(server.MapPath("../x"), vb::ScriptError);
}

TEST(SiteServer, CreatesObjectsThroughItsRegistry) {
  class Thing : public vb::Object {
   public:
    std::string TypeName() const override { return "Thing"; }
  };
  com::Registry registry;
  registry.Register("Test.Thing", [] { return std::make_shared<Thing>(); });
  SiteServer server(fs::temp_directory_path(), "/a.asp", registry);
  EXPECT_EQ(server.CreateObject("test.THING")->TypeName(), "Thing");
  try {
    server.CreateObject("MSWC.Counters");
    // Without this, a CreateObject that returned normally would pass the test unnoticed.
    FAIL();
  } catch (const vb::ScriptError& e) {
    // The hexadecimal literal does not fit a signed 32-bit integer, so it is cast to compare with
    // the negative number the error carries.
    EXPECT_EQ(e.number(), static_cast<int32_t>(0x800401F3u));
  }
}

TEST(SiteServer, Encoders) {
  SiteServer server(fs::temp_directory_path(), "/a.asp");
  EXPECT_EQ(server.HTMLEncode("<a href=\"x\">R&D's 中</a>"), "&lt;a href=&quot;x&quot;&gt;R&amp;D's 中&lt;/a&gt;");
  // Each UTF-8 byte of a Chinese character becomes its own percent triple, so 关 gives %E5%85%B3;
  // the space becomes a plus.
  EXPECT_EQ(server.URLEncode("关键 词&x"), "%E5%85%B3%E9%94%AE+%E8%AF%8D%26x");
}

TEST(MemorySession, ValuesByKeyWithoutRegardToCase) {
  MemorySession s;
  EXPECT_TRUE(s.Get("id").is_empty());
  s.Set("id", int32_t{12});
  s.Set("SafeCode", "4321");
  EXPECT_EQ(s.Get("ID").as_long(), 12);
  EXPECT_EQ(s("safecode").as_string(), "4321");
  s.Set("Id", "13");  // replaces, whatever the case
  EXPECT_EQ(s.Get("id").as_string(), "13");
  s.Remove("SAFECODE");
  EXPECT_TRUE(s.Get("SafeCode").is_empty());
  // Setting "Id" replaced the value but kept the first spelling of the key, and the removed key is
  // no longer listed.
  EXPECT_EQ(s.Keys(), std::vector<std::string>{"id"});
}

// Each thread writes a key of its own and also reads k0, so inserts, updates and reads overlap on
// one store. The last value written to each key is 999.
TEST(MemorySession, ConcurrentRequestsOfOneVisitor) {
  MemorySession s;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&s, t] {
      for (int i = 0; i < 1000; ++i) {
        s.Set("k" + std::to_string(t), int32_t{i});
        (void)s.Get("k0");
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(s.Get("K" + std::to_string(t)).as_long(), 999);
}

TEST(MemoryApplication, ReadByKey) {
  MemoryApplication app;
  app.Set("connstr", "Provider=SQLite;Data Source=x.db");
  app.Set("ProgramLb", "SQL");
  EXPECT_EQ(app.Get("CONNSTR").as_string(), "Provider=SQLite;Data Source=x.db");
  EXPECT_EQ(app("programlb").as_string(), "SQL");
  EXPECT_TRUE(app.Get("db").is_empty());
}

}  // namespace
}  // namespace qv::web
