// Unit tests of the host's pieces that need no web server: secrets, the configuration file, the
// static-file guard, host page parsing and the verification-code picture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/crypto.h"
#include "host/host_page.h"
#include "host/site_config.h"
#include "host/static_files.h"
#include "host/verify_code.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace qv::host;

namespace {

using qv::testing::TempDir;

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(PasswordHash, RoundTripAndRefusals) {
  std::string stored = HashPassword("s3cret-密码", 1000);
  EXPECT_TRUE(VerifyPassword("s3cret-密码", stored));
  EXPECT_FALSE(VerifyPassword("s3cret-密码 ", stored));
  EXPECT_FALSE(VerifyPassword("", stored));
  // The same password hashes differently each time (per-user salt).
  EXPECT_NE(HashPassword("x", 1000), HashPassword("x", 1000));
  // The default count is the slow one, and a form made with fewer is to be renewed.
  EXPECT_NE(HashPassword("x").find("$600000$"), std::string::npos);
  EXPECT_FALSE(NeedsRehash(HashPassword("x")));
  EXPECT_TRUE(NeedsRehash(HashPassword("x", 120000)));
  EXPECT_FALSE(NeedsRehash(HashPassword("x", 900000)));
}

TEST(PasswordHash, MalformedStoredFormsNeverMatch) {
  std::string good = HashPassword("pw", 1000);
  std::string salt_and_hash = good.substr(good.find('$', good.find('$') + 1));
  const std::string cases[] = {
      "",                                   // nothing stored
      "pw",                                 // a clear-text password is not a hash
      "md5$1000" + salt_and_hash,           // unknown scheme
      "pbkdf2-sha256$abc" + salt_and_hash,  // iterations not a number
      "pbkdf2-sha256$1" + salt_and_hash,    // too few iterations to accept
      "pbkdf2-sha256$1000$zz$00",           // salt not hex
      good.substr(0, good.size() - 2),      // truncated hash
      good + "$extra",                      // extra part
  };
  for (const auto& c : cases) EXPECT_FALSE(VerifyPassword("pw", c)) << c;
}

TEST(Secrets, RandomHexAndConstantTimeEquals) {
  std::string a = RandomHex(16), b = RandomHex(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
}

TEST(SiteConfigFile, SavesPrivatelyAndLoadsBack) {
  TempDir dir;
  SiteConfig c;
  c.connstr = "Provider=SQLite;Data Source=/x/data/quelvarin.db";
  c.program_lb = "SQL";
  c.db = "data/quelvarin.db";
  c.admin_cookie_key = RandomHex(32);
  c.listen = "127.0.0.1:8080";
  c.extra["custom"] = "a=b";
  fs::path file = SiteConfig::PathIn(dir.path());
  c.Save(file);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  SiteConfig back = SiteConfig::Load(file);
  EXPECT_EQ(back.connstr, c.connstr);
  EXPECT_EQ(back.program_lb, "SQL");
  EXPECT_EQ(back.db, c.db);
  EXPECT_EQ(back.admin_cookie_key, c.admin_cookie_key);
  EXPECT_EQ(back.listen, c.listen);
  EXPECT_EQ(back.extra["custom"], "a=b");
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(SiteConfigFile, RefusesBrokenFiles) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"connstr=x\nno equals sign\nAdminCookieKey=0123456789abcdef0123456789abcdef\n", ":2:"},
      {"AdminCookieKey=0123456789abcdef0123456789abcdef\n", "connstr"},
      {"connstr=x\nAdminCookieKey=short\n", "AdminCookieKey"},
  };
  for (const auto& c : cases) {
    fs::path f = dir.path() / "q.conf";
    WriteFile(f, c.text);
    try {
      SiteConfig::Load(f);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(SiteConfig::Load(dir.path() / "missing.conf"), std::runtime_error);
}

TEST(SiteConfigFile, RefusesSettingsTheHostCannotUseAndKeepsApplicationValues) {
  TempDir dir;
  const fs::path f = dir.path() / "quelvarin.conf";
  const std::string head =
      "connstr=Provider=SQLite;Data Source=data/q.db\nAdminCookieKey=" + std::string(64, 'a') + "\n";
  // Each bad line stands on line 3 of the file; the message names the file, the line and what
  // the value must be.
  struct Case {
    const char* line;
    const char* message;  // after "FILE:3: "
  } cases[] = {
      {"RequestBodyLimit=1k", "RequestBodyLimit=1k: expected a whole number of bytes from 1 to 1073741824"},
      {"RequestBodyLimit=0", "RequestBodyLimit=0: expected a whole number of bytes from 1 to 1073741824"},
      {"RequestBodyLimit=99999999999999999999", "expected a whole number of bytes from 1 to 1073741824"},
      {"MaxFormFields=-5", "MaxFormFields=-5: expected a whole number from 1 to 1000000"},
      {"MaxSessions=1e6", "MaxSessions=1e6: expected a whole number from 1 to 100000000"},
      {"MaxConnectionsPerAddress=2000000", "expected a whole number from 1 to 1000000"},
      {"ErrorLogLimit=10 MB", "ErrorLogLimit=10 MB: expected a whole number of bytes"},
      {"DatabaseConnections=lots", "DatabaseConnections=lots: expected a whole number from 1 to 10000"},
      {"DatabaseIdleSeconds=90000",
       "DatabaseIdleSeconds=90000: expected a whole number of seconds from 1 to 86400"},
      {"AdminCookieLifetime=-1", "AdminCookieLifetime=-1: expected a number of seconds above 0"},
      {"AdminCookieLifetime=an hour", "expected a number of seconds above 0"},
      {"listen=localhost", "listen=localhost: expected HOST:PORT, the port from 1 to 65535"},
      {"listen=127.0.0.1:70000", "expected HOST:PORT"},
      // A known key in another case would be an unknown application value, silently.
      {"requestbodylimit=4096", "requestbodylimit: the setting is written RequestBodyLimit"},
      {"MAXSESSIONS=10", "MAXSESSIONS: the setting is written MaxSessions"},
      {"Listen=127.0.0.1:80", "Listen: the setting is written listen"},
      {"errorlogfolder=logs", "errorlogfolder: the setting is written ErrorLogFolder"},
  };
  for (const auto& c : cases) {
    WriteFile(f, head + c.line + "\n");
    try {
      SiteConfig::Load(f);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(f.string() + ":3: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  // Every bad line is named, each on its own line.
  WriteFile(f, head + "MaxSessions=x\n# a comment\nMaxFormFields=y\n");
  try {
    SiteConfig::Load(f);
    ADD_FAILURE() << "accepted two bad settings";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              f.string() + ":3: MaxSessions=x: expected a whole number from 1 to 100000000\n" + f.string() +
                  ":5: MaxFormFields=y: expected a whole number from 1 to 1000000");
  }
  // Good values, an empty one (the default) and the pages' own values of any spelling load.
  WriteFile(f, head + "RequestBodyLimit=4096\nMaxSessions=\nAdminCookieLifetime=1800.5\nlisten=:8080\n"
                      "TemplatePackageSite=http://mb.example\nmy_value=whatever 1k\n");
  const SiteConfig c = SiteConfig::Load(f);
  EXPECT_EQ(c.extra.at("RequestBodyLimit"), "4096");
  EXPECT_EQ(c.extra.at("my_value"), "whatever 1k");
  EXPECT_EQ(c.extra.at("TemplatePackageSite"), "http://mb.example");
  EXPECT_EQ(c.listen, ":8080");
}

TEST(ListenAddress, Parses) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {":80", true, "0.0.0.0", 80},
      {"[::1]:9000", true, "::1", 9000},
      {"localhost", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string host;
    int port = 0;
    EXPECT_EQ(ParseListen(c.text, host, port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(port, c.port);
    }
  }
}

TEST(StaticFiles, ForbiddenPaths) {
  struct Case {
    const char* path;
    bool forbidden;
  } cases[] = {
      {"/Error.html", false},
      {"/images/plus.gif", false},
      {"/a/b/../c.html", true},  // climbing
      {"/..", true},
      {"/./x.html", true},
      {"/.git/config", true},        // hidden
      {"/data/quelvarin.db", true},  // the data folder
      {"/DATA/anything.txt", true},  // in any letter case
      {"/quelvarin.conf", true},
      {"/x/site.DB", true},  // database files wherever they are
      {"/x/site.db-wal", true},
      {"/x/site.db-shm", true},
      {"/x/quelvarin.db.bak", true},  // copies of a database keep its name inside theirs
      {"/x/Quelvarin.DB1", true},
      {"/x/old.sqlite.gz", true},
      {"/collect.mdb", true},
      {"/x.sqlite3", true},
      {"/a\\..\\b", true},          // backslash
      {"relative.html", true},      // not rooted
      {"/sub/data/x.html", false},  // only the top-level data folder is private
  };
  for (const auto& c : cases) EXPECT_EQ(IsForbiddenStaticPath(c.path), c.forbidden) << c.path;
}

TEST(StaticFiles, ResolvesOnlyInsideTheRoot) {
  TempDir dir;
  fs::path root = dir.path() / "site";
  WriteFile(root / "index.html", "home");
  WriteFile(root / "images" / "a.gif", "GIF");
  WriteFile(dir.path() / "outside.txt", "secret");
  WriteFile(root / "data" / "quelvarin.db", "db");
  fs::create_symlink(dir.path() / "outside.txt", root / "link.txt");
  fs::create_symlink(root / "data" / "quelvarin.db", root / "innocent.gif");

  EXPECT_EQ(ResolveStaticFile(root, "/images/a.gif"), fs::canonical(root / "images/a.gif"));
  EXPECT_EQ(ResolveStaticFile(root, "/"), fs::canonical(root / "index.html"));
  EXPECT_EQ(ResolveStaticFile(root, "/images"), std::nullopt);  // folder without index.html
  EXPECT_EQ(ResolveStaticFile(root, "/missing.gif"), std::nullopt);
  EXPECT_EQ(ResolveStaticFile(root, "/../outside.txt"), std::nullopt);
  EXPECT_EQ(ResolveStaticFile(root, "/link.txt"), std::nullopt);      // link out of the root
  EXPECT_EQ(ResolveStaticFile(root, "/innocent.gif"), std::nullopt);  // link to the database
  EXPECT_EQ(ResolveStaticFile(root, "/data/quelvarin.db"), std::nullopt);
}

TEST(StaticFiles, ContentTypes) {
  EXPECT_EQ(ContentTypeFor("a/Error.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("x.gif"), "image/gif");
  EXPECT_EQ(ContentTypeFor("x.css"), "text/css; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("x.unknown"), "application/octet-stream");
}

TEST(HostPageParse, PiecesInOrder) {
  auto t =
      HostPageTemplate::Parse("<html><% Velmarto1 %><title><%= Qv_Title %></title>\n<%velmarto12%><%=x_1%>end");
  using K = HostPagePiece::Kind;
  const auto& p = t.pieces();
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0].kind, K::Text);
  EXPECT_EQ(p[0].text, "<html>");
  EXPECT_EQ(p[1].kind, K::Block);
  EXPECT_EQ(p[1].block, 1);
  EXPECT_EQ(p[2].text, "<title>");
  EXPECT_EQ(p[3].kind, K::Field);
  EXPECT_EQ(p[3].text, "Qv_Title");
  EXPECT_EQ(p[4].text, "</title>\n");
  EXPECT_EQ(p[5].block, 12);
  EXPECT_EQ(p[6].kind, K::Field);
  EXPECT_EQ(p[6].text, "x_1");
  EXPECT_EQ(p[7].text, "end");
}

TEST(HostPageParse, RefusesUnknownDirectives) {
  const char* bad[] = {"a<% Response.Write 1 %>", "<% Velmarto %>",  "<% Velmarto0 %>", "<%= %>", "<%= a b %>",
                       "x\n<% Velmarto1",         "<% Velmarto1x %>"};
  for (const char* s : bad) EXPECT_THROW(HostPageTemplate::Parse(s), std::runtime_error) << s;
  try {
    HostPageTemplate::Parse("line1\nline2 <% nope %>");
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos);
  }
}

TEST(HostPageCacheTest, FindsFilesWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir.path() / "admin" / "About" / "index.asp", "<p><% Velmarto1 %></p>");
  WriteFile(dir.path() / "admin" / "broken.asp", "<% nope %>");
  HostPageCache cache(dir.path());
  auto t = cache.Find("/ADMIN/about/Index.asp");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pieces().size(), 3u);
  EXPECT_EQ(cache.Find("/admin/about/index.asp"), t);  // cached
  EXPECT_EQ(cache.Find("/admin/about/other.asp"), nullptr);
  EXPECT_EQ(cache.Find("/admin/../admin/about/index.asp"), nullptr);
  EXPECT_THROW(cache.Find("/admin/broken.asp"), std::runtime_error);
}

TEST(HostPageCacheTest, MadeUpPathsDoNotGrowTheCacheWithoutBound) {
  TempDir dir;
  WriteFile(dir.path() / "admin" / "index.asp", "<p>x</p>");
  HostPageCache cache(dir.path());
  for (int i = 0; i < 3 * static_cast<int>(HostPageCache::kMaxMisses); ++i) {
    EXPECT_EQ(cache.Find("/made/up/" + std::to_string(i) + ".asp"), nullptr);
  }
  EXPECT_LE(cache.size(), HostPageCache::kMaxMisses);
  // Real files are still found and kept once the misses are full.
  EXPECT_TRUE(cache.Find("/admin/index.asp"));
  EXPECT_EQ(cache.Find("/admin/index.asp"), cache.Find("/ADMIN/Index.asp"));
}

TEST(VerifyCodePicture, IsAWellFormedBmp) {
  std::string bmp = RenderVerifyCodeBmp(1234);
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(bmp[2 + i]);
  EXPECT_EQ(size, bmp.size());
  for (int i = 0; i < 50; ++i) {
    int c = NewVerifyCode();
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 9999);
  }
}

#include "host/session_store.h"

TEST(Sessions, IdsAreRandom128BitHex) {
  SessionStore store;
  auto a = store.Create(), b = store.Create();
  EXPECT_TRUE(IsSessionIdShape(a->id));
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(store.Find(a->id), a);
  const char* bad[] = {"", "abc", "ABCDEF0123456789ABCDEF0123456789", "zz", "../../etc/passwd"};
  for (const char* id : bad) EXPECT_EQ(store.Find(id), nullptr) << id;
}

TEST(Sessions, ExpireAfterIdleTimeAndOnRemove) {
  auto now = SessionStore::Clock::now();
  SessionStore store(std::chrono::minutes(20), [&] { return now; });
  auto kept = store.Create();
  auto idle = store.Create();
  now += std::chrono::minutes(19);
  EXPECT_EQ(store.Find(kept->id), kept);  // used again: its 20 minutes start over
  now += std::chrono::minutes(2);
  EXPECT_EQ(store.Find(idle->id), nullptr);  // 21 minutes idle
  EXPECT_EQ(store.Find(kept->id), kept);
  store.Remove(kept->id);
  EXPECT_EQ(store.Find(kept->id), nullptr);
  // The sweep drops expired sessions nobody asks for again.
  for (int i = 0; i < 5; ++i) store.Create();
  now += std::chrono::minutes(21);
  store.Sweep();
  EXPECT_EQ(store.size(), 0u);
}

TEST(Sessions, ValueNamesIgnoreCase) {
  SessionStore store;
  auto s = store.Create();
  s->values["SafeCode"] = qv::vb::Variant(int32_t{1234});
  EXPECT_EQ(s->values.count("safecode"), 1u);
  EXPECT_EQ(s->values.count("SAFECODE"), 1u);
  EXPECT_EQ(s->values.count("id"), 0u);
}

#include "host/access_log.h"

TEST(AccessLogLine, MethodPathStatusAndTime) {
  EXPECT_EQ(AccessLog::Line("GET", "/admin/about/index.asp", 200, 3.24), "GET /admin/about/index.asp 200 3.2ms");
  // Control characters from a decoded path cannot split or forge log lines.
  EXPECT_EQ(AccessLog::Line("POST", "/a\r\nGET /b 200", 404, 0.04), "POST /a??GET /b 200 404 0.0ms");
}

#include "host/allocator.h"

TEST(AllocatorTunables, ServingTurnsThreadCachesOffOnceAndKeepsOtherSettings) {
  struct Case {
    const char* current;
    std::optional<std::string> serving;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.tcache_count=0"},
      {"", "glibc.malloc.tcache_count=0"},
      {"glibc.malloc.arena_max=4", "glibc.malloc.arena_max=4:glibc.malloc.tcache_count=0"},
      {"glibc.malloc.tcache_max=512", "glibc.malloc.tcache_max=512:glibc.malloc.tcache_count=0"},
      // Already in force (the started-again process), or chosen by the operator: left alone.
      {"glibc.malloc.tcache_count=0", std::nullopt},
      {"glibc.malloc.arena_max=4:glibc.malloc.tcache_count=3", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::host::ServingAllocatorTunables(c.current), c.serving) << (c.current ? c.current : "(unset)");
  }
  // The result is its own fixed point: serving never starts itself again twice.
  const auto once = qv::host::ServingAllocatorTunables("glibc.malloc.arena_max=4");
  ASSERT_TRUE(once);
  EXPECT_EQ(qv::host::ServingAllocatorTunables(once->c_str()), std::nullopt);
}
