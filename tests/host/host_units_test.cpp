// Unit tests of the host's pieces that need no web server: secrets, the configuration file, the
// static-file guard, host page parsing, the verification-code picture, the forwarded headers of
// trusted proxies and the login throttle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "host/crypto.h"
#include "host/host_page.h"
#include "host/http_transport.h"
#include "host/server.h"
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
  c.public_origin = "https://www.example.com";
  c.trusted_proxies = "127.0.0.1, 10.0.0.0/8";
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
  EXPECT_EQ(back.public_origin, c.public_origin);
  EXPECT_EQ(back.trusted_proxies, c.trusted_proxies);
  EXPECT_EQ(back.extra["custom"], "a=b");
  EXPECT_EQ(back.extra.count("PublicOrigin") + back.extra.count("TrustedProxies"), 0u);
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
      {"PublicOrigin=www.example.com", "PublicOrigin=www.example.com: expected an origin"},
      {"PublicOrigin=ftp://www.example.com", "expected an origin"},
      {"PublicOrigin=https://www.example.com/shop", "expected an origin"},
      {"TrustedProxies=127.0.0.1, nginx", "TrustedProxies=127.0.0.1, nginx: expected addresses and CIDR ranges"},
      {"TrustedProxies=10.0.0.0/33", "expected addresses and CIDR ranges"},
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
                      "TemplatePackageSite=http://mb.example\nmy_value=whatever 1k\n"
                      "PublicOrigin=https://www.example.com:8443/\nTrustedProxies=127.0.0.1 10.0.0.0/8, ::1\n");
  const SiteConfig c = SiteConfig::Load(f);
  EXPECT_EQ(c.public_origin, "https://www.example.com:8443/");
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

TEST(DefaultWorkers, FromTheCpusAllowed) {
  struct Case {
    int cpus, workers;
  } cases[] = {
      {1, 8},  {2, 16},  {4, 32}, {7, 56}, {8, 64}, {15, 64}, {1024, 64},  // 8 a CPU, at most 64
      {0, 64}, {-1, 64},                                                   // nothing tells: as many as ever
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultWorkersFor(c.cpus), c.workers) << c.cpus << " CPUs";
}

TEST(DefaultWorkers, OnPostgreSqlNoMoreThanTheConnections) {
  struct Case {
    int chosen, per_cpu;
    bool postgres;
    int connections, workers;
  } cases[] = {
      {0, 32, false, 16, 32},  // SQLite: the count for the CPUs
      {0, 32, true, 16, 16},   // PostgreSQL: no more workers than connections...
      {0, 8, true, 16, 8},     // ...nor more than for the CPUs
      {0, 64, true, 40, 40},   // DatabaseConnections raised: more workers
      {3, 32, true, 16, 3},    // --threads wins, on either engine
      {100, 32, true, 16, 100}, {100, 32, false, 16, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostWorkers(c.chosen, c.per_cpu, c.postgres, c.connections), c.workers)
        << c.chosen << " chosen, " << c.per_cpu << " for the CPUs, " << c.connections << " connections"
        << (c.postgres ? ", PostgreSQL" : "");
  }
}

TEST(DefaultWorkers, CountsTheCpusThisThreadMayRunOn) {
  // A thread kept to one CPU of the machine gets the workers for one, not for the machine.
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  int first = 0;
  while (!CPU_ISSET(first, &own)) ++first;
  int workers = 0;
  std::thread t([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) workers = DefaultWorkers();
  });
  t.join();
  EXPECT_EQ(workers, DefaultWorkersFor(1));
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

TEST(StaticFiles, ReadsTheCheckedFileWhole) {
  TempDir dir;
  fs::path root = dir.path() / "site";
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));  // NULs too
  WriteFile(root / "pics" / "big.png", bytes);
  WriteFile(root / "docs" / "index.html", "docs home");
  WriteFile(root / "pics" / "notes.txt", "not a served type below the top");
  WriteFile(dir.path() / "outside.gif", "secret");
  fs::create_directory_symlink(root / "pics", root / "alias");  // a link that stays inside
  fs::create_symlink(dir.path() / "outside.gif", root / "away.gif");
  ASSERT_EQ(::mkfifo((root / "pipe.html").c_str(), 0600), 0);  // must not block the read

  auto big = ReadStaticFile(root, "/alias/big.png");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->path, fs::canonical(root / "pics/big.png"));
  EXPECT_EQ(big->type, "image/png");
  EXPECT_TRUE(big->body == bytes);
  auto index = ReadStaticFile(root, "/docs");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->body, "docs home");
  EXPECT_EQ(index->type, "text/html; charset=utf-8");
  for (const char* refused : {"/pics/notes.txt", "/away.gif", "/pipe.html", "/missing.png", "/pics"}) {
    EXPECT_FALSE(ReadStaticFile(root, refused).has_value()) << refused;
  }
}

// Both ways of finding a file give the same answers: the one-call lookup beneath the root's
// descriptor, and the step-by-step lookup it leaves links (and kernels without openat2) to.
class StaticLookup : public ::testing::TestWithParam<StaticRoot::Lookup> {};

TEST_P(StaticLookup, ServesAndRefusesTheSameFiles) {
  TempDir dir;
  const fs::path root = dir.path() / "site";
  WriteFile(root / "index.html", "home");
  WriteFile(root / "images" / "a.gif", "GIF");
  WriteFile(root / "Upper" / "Page.HTML", "upper");
  WriteFile(root / "docs" / "index.html", "docs home");
  WriteFile(root / "empty" / "note.css", "css");
  WriteFile(root / "robots.txt", "robots");
  WriteFile(root / "sub" / "notes.txt", "below the top");
  WriteFile(root / "sub" / "site.DB", "db");
  WriteFile(root / ".hidden.html", "hidden");
  WriteFile(root / "data" / "quelvarin.db", "db");
  WriteFile(root / "data" / "page.html", "in the data folder");
  WriteFile(root / "quelvarin.conf", "conf");
  WriteFile(dir.path() / "outside.gif", "secret");
  WriteFile(dir.path() / "outside" / "index.html", "secret home");
  fs::create_directories(root / "linked");
  fs::create_symlink("images/a.gif", root / "relative.gif");              // relative, inside
  fs::create_symlink(root / "images" / "a.gif", root / "absolute.gif");   // absolute, inside
  fs::create_directory_symlink("images", root / "alias");                 // a folder link inside
  fs::create_symlink(dir.path() / "outside.gif", root / "away.gif");      // leads out
  fs::create_directory_symlink(dir.path() / "outside", root / "abroad");  // a folder that leads out
  fs::create_symlink("data/quelvarin.db", root / "innocent.gif");         // a private file, renamed
  fs::create_symlink("quelvarin.conf", root / "settings.html");
  fs::create_symlink("data/page.html", root / "datapage.html");
  fs::create_directory_symlink("data", root / "store");  // the data folder under another name
  fs::create_symlink("/dev/null", root / "null.html");   // a device
  fs::create_symlink(dir.path() / "outside" / "index.html", root / "linked" / "index.html");
  fs::create_symlink("missing.gif", root / "dangling.gif");
  ASSERT_EQ(::mkfifo((root / "pipe.html").c_str(), 0600), 0);
  fs::create_symlink("pipe.html", root / "pipelink.html");

  const fs::path real = fs::canonical(root);
  struct Case {
    const char* path;
    const char* serves;  // the file under the root, or nullptr when nothing is served
  } cases[] = {
      {"/images/a.gif", "images/a.gif"},        // a plain file
      {"/", "index.html"},                      // the root's index
      {"/docs", "docs/index.html"},             // a folder's index
      {"//docs//", "docs/index.html"},          // empty segments count for nothing
      {"/empty", nullptr},                      // a folder without index.html
      {"/relative.gif", "images/a.gif"},        // a relative link inside the site
      {"/absolute.gif", "images/a.gif"},        // an absolute link back into the site
      {"/alias/a.gif", "images/a.gif"},         // through a folder link inside
      {"/away.gif", nullptr},                   // a link out of the site
      {"/abroad/index.html", nullptr},          // through a folder link out of it
      {"/abroad", nullptr},                     // its index too
      {"/linked", nullptr},                     // a folder whose index.html leads out
      {"/innocent.gif", nullptr},               // a link to the database
      {"/settings.html", nullptr},              // a link to the configuration
      {"/datapage.html", nullptr},              // a link into the data folder
      {"/store/page.html", nullptr},            // through a folder link to the data folder
      {"/null.html", nullptr},                  // a device through a link
      {"/pipe.html", nullptr},                  // a pipe: never opened, never waited on
      {"/pipelink.html", nullptr},              // a pipe through a link
      {"/dangling.gif", nullptr},               // a link to nothing
      {"/missing.gif", nullptr},                // nothing there
      {"/images/a.gif/x", nullptr},             // a file used as a folder
      {"/.hidden.html", nullptr},               // hidden
      {"/data/page.html", nullptr},             // the data folder
      {"/DATA/page.html", nullptr},             // in any letter case
      {"/data", nullptr},                       // and the folder itself
      {"/quelvarin.conf", nullptr},             // the configuration
      {"/sub/site.DB", nullptr},                // a database file in any letter case
      {"/sub/SITE.db", nullptr},                // (missing on a case-sensitive disk anyway)
      {"/Upper/Page.HTML", "Upper/Page.HTML"},  // letter case as on the disk
      {"/upper/page.html", nullptr},            // another case is another name here
      {"/../outside.gif", nullptr},             // climbing
      {"/images/../images/a.gif", nullptr},     // climbing back is still climbing
  };
  const StaticRoot static_root(root, GetParam());
  for (const auto& c : cases) {
    const auto found = ResolveStaticFile(static_root, c.path);
    if (c.serves == nullptr) {
      EXPECT_EQ(found, std::nullopt) << c.path;
      EXPECT_FALSE(OpenStaticFile(static_root, c.path).has_value()) << c.path;
      continue;
    }
    EXPECT_EQ(found, real / c.serves) << c.path;
    auto file = ReadStaticFile(static_root, c.path);
    ASSERT_TRUE(file.has_value()) << c.path;
    EXPECT_EQ(file->path, real / c.serves) << c.path;
    std::ifstream in(real / c.serves, std::ios::binary);
    EXPECT_EQ(file->body, std::string(std::istreambuf_iterator<char>(in), {})) << c.path;
    EXPECT_EQ(file->size, file->body.size()) << c.path;
  }
  // Plain text only at the top, as the top file's own name.
  EXPECT_EQ(ReadStaticFile(static_root, "/robots.txt")->type, "text/plain; charset=utf-8");
  EXPECT_EQ(ReadStaticFile(static_root, "/ROBOTS.TXT"), std::nullopt);  // no such file
  EXPECT_EQ(ReadStaticFile(static_root, "/sub/notes.txt"), std::nullopt);
  EXPECT_EQ(ResolveStaticFile(static_root, "/sub/notes.txt"), real / "sub/notes.txt");  // found, not served
  EXPECT_EQ(ReadStaticFile(static_root, "/Upper/Page.HTML")->type, "text/html; charset=utf-8");
}

// True once thread `tid` of this process waits in an open call (or after a moment, where the
// kernel does not tell).
void AwaitBlockedInOpen(pid_t tid) {
  const std::string file = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  for (int i = 0; i < 400; ++i) {
    std::ifstream in(file);
    long number = -1;
    if (!(in >> number)) {  // "running", or not told
      if (!in.is_open()) break;
    } else if (number == SYS_openat || number == SYS_open) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// A pipe in the site is never opened for reading: a writer waiting for a reader keeps waiting.
TEST_P(StaticLookup, NeverOpensAPipe) {
  TempDir dir;
  const fs::path root = dir.path() / "site";
  fs::create_directories(root / "folder");
  ASSERT_EQ(::mkfifo((root / "pipe.html").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((root / "folder" / "index.html").c_str(), 0600), 0);
  const StaticRoot static_root(root, GetParam());
  const std::pair<const char*, fs::path> cases[] = {{"/pipe.html", root / "pipe.html"},
                                                    {"/folder", root / "folder" / "index.html"}};
  for (const auto& [path, pipe] : cases) {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> opened{false};
    std::thread writer([&, pipe = pipe] {
      tid = static_cast<pid_t>(::syscall(SYS_gettid));
      const int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for a reader
      opened = true;
      if (fd >= 0) ::close(fd);
    });
    while (tid == 0) std::this_thread::yield();
    AwaitBlockedInOpen(tid);
    EXPECT_FALSE(OpenStaticFile(static_root, path).has_value()) << path;
    EXPECT_EQ(ResolveStaticFile(static_root, path), std::nullopt) << path;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened) << path << " was opened for reading";
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
    writer.join();
    ::close(reader);
  }
}

// The root is found by its name: a folder put in its place is served from the next request on,
// a root moved away serves nothing, and one put back serves again.
TEST_P(StaticLookup, FollowsTheRootsName) {
  TempDir dir;
  const fs::path root = dir.path() / "www";
  WriteFile(root / "page.html", "first");
  const StaticRoot static_root(root, GetParam());
  EXPECT_EQ(ReadStaticFile(static_root, "/page.html")->body, "first");
  fs::rename(root, dir.path() / "www.old");
  EXPECT_EQ(ReadStaticFile(static_root, "/page.html"), std::nullopt);
  WriteFile(root / "page.html", "second");
  auto second = ReadStaticFile(static_root, "/page.html");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->body, "second");
  EXPECT_EQ(second->path, fs::canonical(root / "page.html"));
  fs::remove_all(root);
  fs::rename(dir.path() / "www.old", root);
  EXPECT_EQ(ReadStaticFile(static_root, "/page.html")->body, "first");
  // A root reached through a link follows the link as it is now.
  fs::rename(root, dir.path() / "one");
  WriteFile(dir.path() / "two" / "page.html", "two");
  fs::create_directory_symlink("one", root);
  EXPECT_EQ(ReadStaticFile(static_root, "/page.html")->body, "first");
  fs::remove(root);
  fs::create_directory_symlink("two", root);
  auto two = ReadStaticFile(static_root, "/page.html");
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->body, "two");
  EXPECT_EQ(two->path, fs::canonical(dir.path() / "two" / "page.html"));
}

INSTANTIATE_TEST_SUITE_P(BothWays, StaticLookup,
                         ::testing::Values(StaticRoot::Lookup::kBeneath, StaticRoot::Lookup::kStepwise),
                         [](const auto& info) {
                           return info.param == StaticRoot::Lookup::kBeneath ? "Beneath" : "Stepwise";
                         });

// The validators of a file's copy, from its size and time.
TEST(StaticFiles, TagAndLastModified) {
  StaticFile file;
  file.size = 500;
  file.modified_ns = 0x17a2b3c4d5e6f708;
  EXPECT_EQ(EntityTag(file), "\"1f4-17a2b3c4d5e6f708\"");
  file.size = 0;
  file.modified_ns = 0;
  EXPECT_EQ(EntityTag(file), "\"0-0\"");
  EXPECT_EQ(LastModifiedText(file), "Thu, 01 Jan 1970 00:00:00 GMT");
  // Each time its own text, however the texts made before are kept.
  file.modified_ns = 784111777'000000000 + 999999999;
  EXPECT_EQ(LastModifiedText(file), "Sun, 06 Nov 1994 08:49:37 GMT");
  file.modified_ns = 951782400'000000000;
  EXPECT_EQ(LastModifiedText(file), "Tue, 29 Feb 2000 00:00:00 GMT");
  EXPECT_EQ(LastModifiedText(file), "Tue, 29 Feb 2000 00:00:00 GMT");
  file.modified_ns = 784111777'000000000;
  EXPECT_EQ(LastModifiedText(file), "Sun, 06 Nov 1994 08:49:37 GMT");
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

// Paths of any length share one entry whatever their letter case, short ones and those beyond
// the usual length alike.
TEST(HostPageCacheTest, PathsOfAnyLengthShareOneEntryWithoutRegardToCase) {
  TempDir dir;
  std::string folders;
  for (int i = 0; i < 20; ++i) folders += "/Folder" + std::to_string(i) + "Of20Deep";  // 300 bytes
  WriteFile(dir.path() / folders.substr(1) / "Page.asp", "<p>deep</p>");
  WriteFile(dir.path() / "Page.asp", "<p>top</p>");
  HostPageCache cache(dir.path());
  const auto cased = [](std::string text, int (*to)(int)) {
    for (char& c : text) c = static_cast<char>(to(static_cast<unsigned char>(c)));
    return text;
  };
  for (const std::string& path : {folders + "/Page.asp", std::string("/Page.asp")}) {
    const auto t = cache.Find(path);
    ASSERT_TRUE(t) << path;
    EXPECT_EQ(cache.Find(cased(path, ::tolower)), t) << path;
    EXPECT_EQ(cache.Find(cased(path, ::toupper)), t) << path;
  }
  EXPECT_EQ(cache.size(), 2u);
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

// The text of the plain host page the cache holds for `path`, "" when none.
std::string TextOf(HostPageCache& cache, std::string_view path) {
  auto t = cache.Find(path);
  if (!t) return "";
  std::string text;
  for (const auto& piece : t->pieces()) text += piece.text;
  return text;
}

TEST(HostPageCacheTest, LooksAtAFileAgainOnlyAfterTheIntervalOrWhenAskedTo) {
  TempDir dir;
  const fs::path file = dir.path() / "member" / "form.asp";
  WriteFile(file, "<p>one</p>");
  HostPageCache::Clock::time_point now{};
  HostPageCache cache(dir.path(), [&] { return now; });
  EXPECT_EQ(TextOf(cache, "/member/form.asp"), "<p>one</p>");

  // Changed within the interval: the version read stays; once it has passed, the new one.
  WriteFile(file, "<p>second</p>");
  now += HostPageCache::kCheckInterval / 2;
  EXPECT_EQ(TextOf(cache, "/member/form.asp"), "<p>one</p>");
  now += HostPageCache::kCheckInterval / 2;
  EXPECT_EQ(TextOf(cache, "/Member/FORM.asp"), "<p>second</p>");

  // LookAgain: at once, whatever the interval says; the same length, a later time.
  WriteFile(file, "<p>third!</p>");
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_EQ(TextOf(cache, "/member/form.asp"), "<p>second</p>");
  cache.LookAgain();
  EXPECT_EQ(TextOf(cache, "/member/form.asp"), "<p>third!</p>");

  // Another file put in the file's place (an editor's save), then the file removed.
  WriteFile(dir.path() / "new.asp", "<p>fourth</p>");
  fs::rename(dir.path() / "new.asp", file);
  now += HostPageCache::kCheckInterval;
  EXPECT_EQ(TextOf(cache, "/member/form.asp"), "<p>fourth</p>");
  fs::remove(file);
  now += HostPageCache::kCheckInterval;
  EXPECT_EQ(cache.Find("/member/form.asp"), nullptr);

  // A file that was missing is found once it comes, after the interval.
  EXPECT_EQ(cache.Find("/member/later.asp"), nullptr);
  WriteFile(dir.path() / "member" / "later.asp", "<p>later</p>");
  EXPECT_EQ(cache.Find("/member/later.asp"), nullptr);
  now += HostPageCache::kCheckInterval;
  EXPECT_EQ(TextOf(cache, "/member/later.asp"), "<p>later</p>");

  // An unchanged file is the same parsed template after its checks.
  auto before = cache.Find("/member/later.asp");
  now += 3 * HostPageCache::kCheckInterval;
  cache.LookAgain();
  EXPECT_EQ(cache.Find("/member/later.asp"), before);
}

TEST(HostPageCacheTest, AFileBrokenByAnEditFailsUntilItIsMended) {
  TempDir dir;
  const fs::path file = dir.path() / "page.asp";
  WriteFile(file, "<p>fine</p>");
  HostPageCache::Clock::time_point now{};
  HostPageCache cache(dir.path(), [&] { return now; });
  EXPECT_EQ(TextOf(cache, "/page.asp"), "<p>fine</p>");
  WriteFile(file, "<p><% nope %></p>");
  now += HostPageCache::kCheckInterval;
  EXPECT_THROW(cache.Find("/page.asp"), std::runtime_error);
  EXPECT_THROW(cache.Find("/page.asp"), std::runtime_error);
  WriteFile(file, "<p>mended</p>");
  EXPECT_EQ(TextOf(cache, "/page.asp"), "<p>mended</p>");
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

TEST(AccessLogLine, AddressMethodPathStatusAndTime) {
  EXPECT_EQ(AccessLog::Line("192.0.2.7", "GET", "/admin/about/index.asp", 200, 3.24),
            "192.0.2.7 GET /admin/about/index.asp 200 3.2ms");
  // Control characters from a decoded path cannot split or forge log lines.
  EXPECT_EQ(AccessLog::Line("::1", "POST", "/a\r\nGET /b 200", 404, 0.04), "::1 POST /a??GET /b 200 404 0.0ms");
}

// The status and the time read as printf's " %d %.1fms" writes them, also where a time lies on a
// rounding edge or is far longer than a request takes.
TEST(AccessLogLine, TimeAsPrintfRoundsIt) {
  const double times[] = {0.0,   0.05,       0.15,       0.25, 0.35, 0.95,  1.05,      2.5,       9.95,
                          99.95, 0.04999999, 123456.789, 1e-9, 1e15, 1e300, 0.1 + 0.2, 1.0 / 3.0, 7.45};
  for (const int status : {200, 304, 99, 1000}) {
    for (const double ms : times) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "1.2.3.4 GET / %d %.1fms", status, ms);
      EXPECT_EQ(AccessLog::Line("1.2.3.4", "GET", "/", status, ms), expected) << status << " " << ms;
    }
  }
}

namespace {

// A stream's text that one thread may read while another writes it.
class SharedText : public std::streambuf {
 public:
  std::string Text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      std::lock_guard<std::mutex> lock(mu_);
      text_.push_back(static_cast<char>(c));
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> lock(mu_);
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::mutex mu_;
  std::string text_;
};

}  // namespace

// A line reaches the stream while the log lives, without a next request to push it out; the
// lines of requests on many threads each arrive once and whole, each thread's in its order, and
// none queued is lost when the log goes.
TEST(AccessLogLine, LinesArriveSoonWholeInOrderAndAllAtTheEnd) {
  SharedText text;
  std::ostream out(&text);
  {
    AccessLog log(out);
    log.Write("192.0.2.1", "GET", "/first.html", 200, 1.0);
    std::string seen;
    for (int i = 0; i < 500 && seen.empty(); ++i) {
      seen = text.Text();
      if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, "192.0.2.1 GET /first.html 200 1.0ms\n") << "the line waits for something else";
  }
  constexpr int kThreads = 8, kLines = 2000;
  {
    AccessLog log(out);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int n = 0; n < kLines; ++n)
          log.Write("10.0.0." + std::to_string(t), "GET", "/" + std::to_string(n), 200, 0.0);
      });
    }
    for (auto& th : threads) th.join();
  }
  std::istringstream lines(text.Text());
  std::string line;
  std::getline(lines, line);  // the first test's line
  int next[kThreads] = {};
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    int t = -1, n = -1;
    char tail[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "10.0.0.%d GET /%d 200 %15s", &t, &n, tail), 3) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(std::string(tail), "0.0ms") << line;
    EXPECT_EQ(n, next[t]) << "thread " << t << "'s lines out of order or lost";
    next[t] = n + 1;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

#include "host/forwarded.h"

TEST(TrustedProxies, AddressesAndRanges) {
  std::vector<std::string> rejected;
  const ProxyList list = ProxyList::Parse(
      "127.0.0.1, 10.0.0.0/8 192.168.4.0/22,fd00::/8 ::1 10.1/8 300.1.1.1 1.2.3.4/33 host", &rejected);
  EXPECT_EQ(rejected, (std::vector<std::string>{"10.1/8", "300.1.1.1", "1.2.3.4/33", "host"}));
  const struct {
    const char* address;
    bool trusted;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.2", false},  // a single address is a /32
      {"10.255.0.1", true},
      {"11.0.0.1", false},
      {"192.168.7.255", true},  // /22 takes 4.0 to 7.255
      {"192.168.8.0", false},
      {"192.168.3.255", false},
      {"::ffff:127.0.0.1", true},  // a v4 client on a v6 socket is the same peer
      {"::1", true},
      {"::2", false},
      {"fd12:3456::1", true},
      {"fe80::1", false},
      {"", false},
      {"not an address", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Contains(c.address), c.trusted) << c.address;
  EXPECT_TRUE(ProxyList::Parse("").empty());
  EXPECT_TRUE(ProxyList::Parse("0.0.0.0/0").Contains("203.0.113.9"));
  EXPECT_FALSE(ProxyList::Parse("0.0.0.0/0").Contains("2001:db8::1"));
  EXPECT_TRUE(ProxyList::Parse("::/0").Contains("2001:db8::1"));
}

TEST(TrustedProxies, TheClientIsTheRightmostAddressNoProxyOfOursWrote) {
  const ProxyList proxies = ProxyList::Parse("127.0.0.1 10.0.0.0/8");
  using Headers = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* fault;
    const char* peer;
    Headers headers;
    ForwardedClient expected;
  } cases[] = {
      {"an untrusted peer's headers are believed",
       "203.0.113.5",
       {{"X-Forwarded-For", "198.51.100.1"}, {"X-Forwarded-Proto", "https"}, {"X-Forwarded-Host", "evil.example"}},
       {"203.0.113.5", "", ""}},
      {"an untrusted peer's Forwarded is believed",
       "203.0.113.5",
       {{"Forwarded", "for=198.51.100.1;proto=https"}},
       {"203.0.113.5", "", ""}},
      {"the proxy is taken for the client",
       "127.0.0.1",
       {{"X-Forwarded-For", "198.51.100.1"},
        {"X-Forwarded-Proto", "https"},
        {"X-Forwarded-Host", "www.example.com"}},
       {"198.51.100.1", "https", "www.example.com"}},
      {"the client's own X-Forwarded-For wins over what the proxy saw",
       "127.0.0.1",
       {{"X-Forwarded-For", "192.0.2.66, 198.51.100.1"}},
       {"198.51.100.1", "", ""}},
      {"a second trusted proxy is taken for the client",
       "127.0.0.1",
       {{"X-Forwarded-For", "192.0.2.66, 198.51.100.1, 10.1.2.3"}},
       {"198.51.100.1", "", ""}},
      {"repeated headers are not read as one list",
       "127.0.0.1",
       {{"X-Forwarded-For", "192.0.2.66"}, {"X-Forwarded-For", "198.51.100.1"}},
       {"198.51.100.1", "", ""}},
      {"a chain of trusted proxies only loses the client",
       "127.0.0.1",
       {{"X-Forwarded-For", "10.0.0.9, 10.0.0.8"}},
       {"10.0.0.9", "", ""}},
      {"a forwarded value that is no address is taken as one",
       "127.0.0.1",
       {{"X-Forwarded-For", "192.0.2.66, unknown"}},
       {"127.0.0.1", "", ""}},
      {"a trusted proxy without headers is not itself", "127.0.0.1", {}, {"127.0.0.1", "", ""}},
      {"ports and brackets stay on the address",
       "127.0.0.1",
       {{"X-Forwarded-For", "[2001:db8::7]:4711"}},
       {"2001:db8::7", "", ""}},
      {"a v4 address with a port is taken whole",
       "127.0.0.1",
       {{"X-Forwarded-For", "198.51.100.1:51000"}},
       {"198.51.100.1", "", ""}},
      {"a made-up scheme or host is believed",
       "127.0.0.1",
       {{"X-Forwarded-For", "198.51.100.1"}, {"X-Forwarded-Proto", "javascript"}, {"X-Forwarded-Host", "a b<c>"}},
       {"198.51.100.1", "", ""}},
      {"the client's own X-Forwarded-Proto wins over the proxy's",
       "127.0.0.1",
       {{"X-Forwarded-For", "198.51.100.1"}, {"X-Forwarded-Proto", "http, HTTPS"}},
       {"198.51.100.1", "https", ""}},
      {"Forwarded is not read",
       "127.0.0.1",
       {{"Forwarded",
         "for=192.0.2.60;proto=http, for=\"[2001:db8:cafe::17]:4711\";proto=https;host=\"shop.example\""}},
       {"2001:db8:cafe::17", "https", "shop.example"}},
      {"Forwarded loses to X-Forwarded-For",
       "127.0.0.1",
       {{"X-Forwarded-For", "192.0.2.1"}, {"Forwarded", "For=198.51.100.1"}},
       {"198.51.100.1", "", ""}},
      {"Forwarded's element of the client is not the one read",
       "127.0.0.1",
       {{"Forwarded", "for=198.51.100.1;proto=https, for=10.0.0.5;proto=http"}},
       {"198.51.100.1", "https", ""}},
      {"a comma inside a quoted Forwarded value splits the element",
       "127.0.0.1",
       {{"Forwarded", "for=198.51.100.4;ext=\"a,\\\"b\", for=10.0.0.1"}},
       {"198.51.100.4", "", ""}},
      {"an obfuscated Forwarded node is taken as an address",
       "127.0.0.1",
       {{"Forwarded", "for=_hidden"}},
       {"127.0.0.1", "", ""}},
      {"a v4-mapped peer is not matched",
       "::ffff:127.0.0.1",
       {{"X-Forwarded-For", "198.51.100.1"}},
       {"198.51.100.1", "", ""}},
  };
  for (const auto& c : cases) {
    const ForwardedClient got = ClientOf(proxies, c.peer, c.headers);
    EXPECT_EQ(got.address, c.expected.address) << c.fault;
    EXPECT_EQ(got.scheme, c.expected.scheme) << c.fault;
    EXPECT_EQ(got.host, c.expected.host) << c.fault;
  }
  // Without a trusted proxy, every peer is its own client.
  EXPECT_EQ(ClientOf(ProxyList(), "127.0.0.1", {{"X-Forwarded-For", "198.51.100.1"}}).address, "127.0.0.1");
}

#include "host/login_throttle.h"

// The throttle's rules on a clock the test steps. Each row is one attempt (or a pause): who, from
// where, how it ended, and what the throttle says right after it of the next attempt by the
// same name and address.
TEST(LoginThrottleRules, FollowedOnAnInjectedClock) {
  enum Act { kFail, kSucceed, kWait };
  struct Step {
    Act act;
    const char* name;
    const char* address;
    int seconds;  // kWait: how long
    bool locked;  // then: the next attempt of name and address is refused without a check
    bool ask_code;
  };
  const struct {
    const char* fault;
    std::vector<Step> steps;
  } cases[] = {
      {"the lock starts at the sixth failure, or at the fourth",
       {{kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, true, true}}},
      {"the lock does not double, or is not one second first",
       {{kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, true, true},  // fifth: 1 s
        {kWait, "al", "a1", 1, false, true},
        {kFail, "al", "a1", 0, true, true},  // sixth: 2 s
        {kWait, "al", "a1", 1, true, true},
        {kWait, "al", "a1", 1, false, true},
        {kFail, "al", "a1", 0, true, true},  // seventh: 4 s
        {kWait, "al", "a1", 3, true, true},
        {kWait, "al", "a1", 1, false, true}}},
      {"the lock grows past its cap of 5 minutes",
       {{kFail, "al", "a1", 0, false, false}, {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false}, {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 2, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 2, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 4, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 8, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 16, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 32, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 64, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 128, false, true},
        {kFail, "al", "a1", 0, true, true},   {kWait, "al", "a1", 256, false, true},
        {kFail, "al", "a1", 0, true, true},  // would be 512 s
        {kWait, "al", "a1", 299, true, true}, {kWait, "al", "a1", 1, false, true}}},
      {"failures are never forgotten, or forgotten too soon",
       {{kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kWait, "al", "a1", 900, false, false},  // 15 minutes after the last one: still counted
        {kFail, "al", "a1", 0, true, true},
        {kWait, "al", "a1", 901, false, false},
        {kFail, "al", "a1", 0, false, false}}},  // forgotten: this is a first failure again
      {"names are told apart by letter case",
       {{kFail, "Al", "a1", 0, false, false},
        {kFail, "AL", "a1", 0, false, false},
        {kFail, "al", "a1", 0, false, false},
        {kFail, "aL", "a1", 0, false, false},
        {kFail, "al", "a1", 0, true, true}}},
      {"the address is not a key of its own",
       {{kFail, "n1", "a1", 0, false, false},
        {kFail, "n2", "a1", 0, false, false},
        {kFail, "n3", "a1", 0, false, false},
        {kFail, "n4", "a1", 0, false, false},
        {kFail, "n5", "a1", 0, true, false},  // a sixth name from a1 is refused too
        {kWait, "n6", "a1", 0, true, false}}},
      {"six failures of a made-up name from one address lock the administrator out elsewhere",
       {{kFail, "nobody", "a1", 0, false, false},
        {kFail, "nobody", "a1", 0, false, false},
        {kFail, "nobody", "a1", 0, false, false},
        {kFail, "nobody", "a1", 0, false, false},
        {kFail, "nobody", "a1", 0, true, true},
        {kFail, "nobody", "a1", 0, true, true},
        {kWait, "admin", "a2", 0, false, false},
        {kSucceed, "admin", "a2", 0, false, false}}},
      {"failures of one name from many addresses refuse its owner, or ask no code",
       {{kFail, "admin", "a1", 0, false, false},
        {kFail, "admin", "a2", 0, false, false},
        {kFail, "admin", "a3", 0, false, false},
        {kFail, "admin", "a4", 0, false, false},
        {kFail, "admin", "a5", 0, false, true},  // the name asks the code, but locks nobody
        {kWait, "admin", "a6", 0, false, true},
        {kSucceed, "admin", "a6", 0, false, true}}},
      {"a success clears more than its own (name, address) record",
       {{kFail, "n1", "a1", 0, false, false},
        {kFail, "n2", "a1", 0, false, false},
        {kFail, "n3", "a1", 0, false, false},
        {kFail, "me", "a1", 0, false, false},
        {kSucceed, "me", "a1", 0, false, false},  // my own login leaves a1's four failures
        {kFail, "n4", "a1", 0, true, false},      // the fifth from a1 locks it
        {kWait, "n5", "a1", 0, true, false}}},
      {"a success clears the same name's record at another address",
       {{kFail, "me", "a1", 0, false, false},
        {kFail, "me", "a1", 0, false, false},
        {kFail, "me", "a1", 0, false, false},
        {kFail, "me", "a2", 0, false, false},
        {kSucceed, "me", "a2", 0, false, false},
        {kWait, "me", "a3", 5, false, false},
        {kFail, "me", "a1", 0, false, true},  // a1 holds four now (three, and one of its own)
        {kFail, "me", "a1", 0, true, true}}},
  };
  for (const auto& c : cases) {
    auto now = LoginThrottle::Clock::time_point() + std::chrono::hours(1);
    LoginThrottle throttle(LoginThrottle::Limits{}, [&] { return now; });
    int row = 0;
    for (const Step& s : c.steps) {
      ++row;
      const LoginKeys keys = LoginKeysOf("admin", s.name, s.address);
      if (s.act == kWait) now += std::chrono::seconds(s.seconds);
      if (s.act == kFail) throttle.Failed(keys);
      if (s.act == kSucceed) throttle.Succeeded(keys);
      const LoginThrottle::Gate gate = throttle.Before(keys);
      EXPECT_EQ(gate.locked, s.locked) << c.fault << ", row " << row;
      EXPECT_EQ(gate.ask_code, s.ask_code) << c.fault << ", row " << row;
    }
  }
}

TEST(LoginThrottleRules, TheTwoLoginsCountApartAndMadeUpKeysCostBoundedMemory) {
  auto now = LoginThrottle::Clock::time_point() + std::chrono::hours(1);
  LoginThrottle::Limits limits;
  limits.max_keys = 30;
  LoginThrottle throttle(limits, [&] { return now; });
  for (int i = 0; i < 5; ++i) throttle.Failed(LoginKeysOf("member", "admin", "a1"));
  EXPECT_TRUE(throttle.Before(LoginKeysOf("member", "admin", "a1")).locked);
  EXPECT_FALSE(throttle.Before(LoginKeysOf("admin", "admin", "a1")).locked);
  EXPECT_FALSE(throttle.Before(LoginKeysOf("admin", "admin", "a1")).ask_code);
  // Made-up names from made-up addresses push the oldest records out, the newest stay.
  for (int i = 0; i < 100; ++i) {
    now += std::chrono::milliseconds(1);
    throttle.Failed(LoginKeysOf("member", "x" + std::to_string(i), "b" + std::to_string(i)));
  }
  EXPECT_FALSE(throttle.Before(LoginKeysOf("member", "admin", "a1")).locked);
  for (int i = 0; i < 4; ++i) throttle.Failed(LoginKeysOf("member", "y", "b99"));
  EXPECT_TRUE(throttle.Before(LoginKeysOf("member", "y", "b99")).locked) << "b99's failure was dropped";
}

#include "host/http_objects.h"
#include "host/http_transport.h"

// Browsers write a multipart field's name as it stands (a backslash is a backslash) and a quote
// in it as %22: a part with a filename stays a file, whatever its name holds.
TEST(MultipartForm, NamesAsBrowsersWriteThem) {
  struct Case {
    const char* disposition;
    const char* form;  // the form text the part gives ("" for a file)
  };
  const Case cases[] = {
      {"form-data; name=\"title\"", "title=abc"},
      {"form-data; name=\"up\\\"; filename=\"x.txt\"", ""},
      {"form-data; name=\"up\\\\\"; filename=\"x.txt\"", ""},
      {"form-data; name=\"a\\\"", "a%5C=abc"},
      {"form-data; name=\"say %22hi%22\"", "say+%22hi%22=abc"},
      {"form-data; name=\"two%0D%0Alines\"", "two%0D%0Alines=abc"},
      {"form-data; name=\"semi;colon\"", "semi%3Bcolon=abc"},
      {"form-data; name=\"100%\"", "100%25=abc"},
      {"form-data; name=\"%22\"; filename=\"a%22b.txt\"", ""},
      {"form-data; name=plain", "plain=abc"},
  };
  for (const Case& c : cases) {
    qv::host::HttpRequest req;
    req.headers = {{"Content-Type", "multipart/form-data; boundary=XyZ"}};
    req.body = std::string("--XyZ\r\nContent-Disposition: ") + c.disposition + "\r\n\r\nabc\r\n--XyZ--\r\n";
    const qv::host::FormBody form = qv::host::FormBodyOf(req, 10);
    EXPECT_EQ(form.status, 0) << c.disposition;
    EXPECT_EQ(form.text, c.form) << c.disposition;
  }
}

// The request object the host gives a page makes its server variables from the host's request
// only when the page reads one; what it reads is what the parts made at once hold: one by one,
// as the collection, and after the host's request is gone once the object took them.
TEST(RequestServerVariables, ReadLaterReadsWhatThePartsMadeAtOnceHold) {
  auto req = std::make_unique<qv::host::HttpRequest>();
  req->method = "POST";
  req->path = "/member/a.asp";
  req->query = "x=1";
  req->version = "HTTP/1.0";
  req->remote_addr = "10.0.0.9";
  req->local_addr = "127.0.0.1";
  req->local_port = 81;
  req->headers = {{"Host", "shop.example"},
                  {"Cookie", "QVSESSIONID=abc; k=a=1&b=2"},
                  {"Content-Type", "application/x-www-form-urlencoded"},
                  {"Content-Length", "3"},
                  {"X-Twice", "one"},
                  {"x-twice", "two"}};
  const qv::web::MemoryRequest at_once(qv::host::RequestPartsOf(*req, "a=1"));
  const qv::web::Collection& expected = at_once.ServerVariables();
  ASSERT_EQ(expected.Count(), 19);
  const auto expect_same = [&](const qv::web::MemoryRequest& later, const char* when) {
    for (const std::string& name : expected.Keys()) {
      EXPECT_EQ(later.ServerVariable(name), expected.ItemText(name)) << name << " " << when;
    }
    EXPECT_EQ(later.Form().ItemText("a"), "1") << when;
    EXPECT_EQ(later.QueryString().ItemText("x"), "1") << when;
    EXPECT_EQ(later.Cookies().Value("k", "b"), "2") << when;
  };
  {
    const qv::web::MemoryRequest later(qv::host::RequestPartsReadLater(*req, "a=1"));
    expect_same(later, "one by one");
    EXPECT_EQ(later.ServerVariables().Keys(), expected.Keys());
    expect_same(later, "after the collection");
  }
  const qv::web::MemoryRequest kept(qv::host::RequestPartsReadLater(*req, "a=1"));
  kept.TakeServerVariablesNow();
  req.reset();  // the host's request goes; the object reads what it took
  expect_same(kept, "taken before the host's request went");
}

// A variable read alone before the collection is made is found without it: every name the
// collection holds reads its value (a header's in any spelling of its name, the last of two), and
// a name it lacks, however close to one, reads nothing.
TEST(RequestServerVariables, ReadLaterFindsOneAsTheCollectionHoldsIt) {
  qv::host::HttpRequest req;
  req.method = "GET";
  req.path = "/a.asp";
  req.version = "HTTP/1.1";
  req.remote_addr = "10.0.0.9";
  req.local_addr = "127.0.0.1";
  req.local_port = 80;
  req.headers = {{"X_Under", "under"},    {"x-under", "dash"},         {"Content-Type", "text/plain"},
                 {"content-type", "two"}, {"Accept-Encoding", "gzip"}, {"X-1", "digit"}};
  const qv::web::MemoryRequest at_once(qv::host::RequestPartsOf(req, ""));
  const qv::web::Collection& all = at_once.ServerVariables();
  for (const std::string& name : all.Keys()) {
    for (const std::string& spelling : {name, qv::vb::LCase(name)}) {
      const qv::web::MemoryRequest later(qv::host::RequestPartsReadLater(req, ""));
      EXPECT_EQ(later.ServerVariable(spelling), all.ItemText(name)) << spelling;
    }
  }
  EXPECT_EQ(all.ItemText("HTTP_X_UNDER"), "dash");
  EXPECT_EQ(all.ItemText("CONTENT_TYPE"), "text/plain");
  const qv::web::MemoryRequest later(qv::host::RequestPartsReadLater(req, ""));
  for (const char* name : {"", "HTTP", "HTTP_", "HTTP_X-UNDER", "HTTP_X_UNDE", "HTTP_X_UNDERS", "XTTP_X_UNDER",
                           "HTTP_X_1 ", "AUTH_USER", "URLS", "HTTP_COOKIE"}) {
    EXPECT_FALSE(all.Has(name)) << name;
    EXPECT_EQ(later.ServerVariable(name), "") << name;
    EXPECT_TRUE(later(name).is_empty()) << name;
  }
}

// The server variables a page reads from a host request: each read alone (before anything builds
// the collection) and from the collection after, the same text; the default lookup finds the
// query string first and Empty for no variable of that name.
TEST(RequestServerVariables, APageReadsTheSameOneByOneAndFromTheCollection) {
  qv::host::HttpRequest req;
  req.method = "GET";
  req.target = "/productshow/trade/list.asp?sortid=3&URL=q";
  req.path = "/productshow/trade/list.asp";
  req.query = "sortid=3&URL=q";
  req.version = "HTTP/1.1";
  req.remote_addr = "10.0.0.9";
  req.local_addr = "127.0.0.1";
  req.local_port = 8080;
  req.headers = {{"Host", "shop.example:8080"},
                 {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101 Firefox/120.0"},
                 {"Referer", "http://shop.example:8080/productshow/"},
                 {"X-Twice", "one"},
                 {"Accept-Language", "zh-CN,zh;q=0.9"},
                 {"x-twice", "two"}};
  struct Case {
    const char* name;
    const char* value;  // nullptr: no such variable
  } cases[] = {
      {"URL", "/productshow/trade/list.asp"},
      {"script_name", "/productshow/trade/list.asp"},
      {"PATH_INFO", "/productshow/trade/list.asp"},
      {"REQUEST_METHOD", "GET"},
      {"QUERY_STRING", "sortid=3&URL=q"},
      {"REMOTE_ADDR", "10.0.0.9"},
      {"REMOTE_HOST", "10.0.0.9"},
      {"LOCAL_ADDR", "127.0.0.1"},
      {"SERVER_NAME", "shop.example"},
      {"SERVER_PORT", "8080"},
      {"SERVER_PROTOCOL", "HTTP/1.1"},
      {"HTTPS", "off"},
      {"CONTENT_TYPE", ""},
      {"CONTENT_LENGTH", ""},
      {"HTTP_HOST", "shop.example:8080"},
      {"Http_User_Agent", "Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101 Firefox/120.0"},
      {"HTTP_REFERER", "http://shop.example:8080/productshow/"},
      {"HTTP_X_TWICE", "two"},
      {"HTTP_ACCEPT_LANGUAGE", "zh-CN,zh;q=0.9"},
      {"HTTP_COOKIE", nullptr},
      {"AUTH_USER", nullptr},
  };
  auto expect_all = [&](const qv::web::MemoryRequest& request, const char* when) {
    for (const Case& c : cases) {
      EXPECT_EQ(request.ServerVariable(c.name), c.value ? c.value : "") << c.name << " " << when;
      const qv::vb::Variant item = request(c.name);
      if (qv::vb::EqualsIgnoreCase(c.name, "URL")) {
        EXPECT_EQ(item.Text(), "q") << when;  // the query string comes first
      } else if (c.value == nullptr) {
        EXPECT_TRUE(item.is_empty()) << c.name << " " << when;
      } else {
        EXPECT_EQ(item.Text(), c.value) << c.name << " " << when;
      }
    }
  };
  const qv::web::MemoryRequest request(qv::host::RequestPartsOf(req, ""));
  expect_all(request, "one by one");
  const qv::web::Collection& all = request.ServerVariables();
  EXPECT_EQ(all.Count(), 19);
  for (const Case& c : cases) {
    EXPECT_EQ(all.Has(c.name), c.value != nullptr) << c.name;
    EXPECT_EQ(all.ItemText(c.name), c.value ? c.value : "") << c.name;
  }
  expect_all(request, "after the collection");
}
