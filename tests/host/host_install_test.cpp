// The installed host: `cmake --install` of this build into a temporary prefix, a site made and
// served by the installed program from there, and the warning of serve when the stored site
// address is not where it listens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "host/server.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using qv::host::SiteAddressWarning;
using qv::testing::FreePort;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `cmake --install` of this build writes install_manifest.txt in the build folder: the tests that
// install take turns (ctest runs them side by side), so that none reads another's manifest half
// written.
class InstallTurn {
 public:
  InstallTurn()
      : fd_(::open((std::string(QV_TEST_BINARY_DIR) + "/.install-turn").c_str(), O_CREAT | O_RDWR | O_CLOEXEC,
                   0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~InstallTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  InstallTurn(const InstallTurn&) = delete;
  InstallTurn& operator=(const InstallTurn&) = delete;

 private:
  int fd_;
};

}  // namespace

TEST(SiteAddress, ServeWarnsWhenTheStoredAddressIsNotWhereItListens) {
  struct Case {
    std::string stored, listen;
    bool warns;
  } cases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080/", "127.0.0.1:8080", false},
      {"HTTP://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080", "127.0.0.1:9090", true},  // another port
      {"http://localhost:8080", "127.0.0.1:8080", true},  // another name
      {"http://localhost:8080", "0.0.0.0:8080", false},   // every address, same port
      {"http://trade.example:8080", "0.0.0.0:8080", false},
      {"http://trade.example", "0.0.0.0:8080", true},  // port 80 is not 8080
      {"http://localhost:8080", ":8080", false},
      {"", "127.0.0.1:8080", true},
      {"not an address", "127.0.0.1:8080", true},
  };
  for (const auto& k : cases) {
    const std::string w = SiteAddressWarning(k.stored, k.listen);
    EXPECT_EQ(!w.empty(), k.warns) << k.stored << " / " << k.listen << ": " << w;
    if (k.warns) {
      EXPECT_EQ(w.find('\n'), std::string::npos) << w;  // one line
      EXPECT_NE(w.find("/admin/admin_setting.asp"), std::string::npos) << w;
    }
  }
}

TEST(Install, TheInstalledHostServesTheDemoFromItsPrefix) {
  char tmpl[] = "/tmp/qv-install-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const fs::path prefix = dir / "prefix";
  const std::string install = "cmake --install '" + std::string(QV_TEST_BINARY_DIR) + "' --prefix '" +
                              prefix.string() + "' > '" + (dir / "install.log").string() + "' 2>&1";
  std::optional<InstallTurn> turn(std::in_place);
  ASSERT_EQ(std::system(install.c_str()), 0) << ReadFile(dir / "install.log");
  const fs::path program = prefix / "bin" / "quelvarin-host";
  for (const fs::path& p :
       {program, prefix / "lib" / "libQuelvarin.so", prefix / "share/quelvarin/pages/member/index.asp",
        prefix / "share/quelvarin/db/schema/sqlite", prefix / "share/quelvarin/db/demo",
        prefix / "lib/systemd/system/quelvarin-host@.service"}) {
    EXPECT_TRUE(fs::exists(p)) << p;
  }
  // The unit names the program where this build installs it (the prefix it was configured for),
  // is listed with what the install wrote, and carries the hardening of the service.
  const std::string unit = ReadFile(prefix / "lib/systemd/system/quelvarin-host@.service");
  EXPECT_NE(unit.find(std::string(QV_CONFIGURED_BINDIR) + "/quelvarin-host serve"), std::string::npos) << unit;
  EXPECT_NE(ReadFile(fs::path(QV_TEST_BINARY_DIR) / "install_manifest.txt").find("quelvarin-host@.service"),
            std::string::npos);
  turn.reset();
  for (const char* line :
       {"PrivateDevices=yes\n", "ProtectKernelTunables=yes\n", "ProtectKernelModules=yes\n",
        "ProtectControlGroups=yes\n", "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n",
        "\nCapabilityBoundingSet=\n", "SystemCallFilter=@system-service\n", "LockPersonality=yes\n",
        "RestrictNamespaces=yes\n", "UMask=0077\n", "StateDirectory=quelvarin/%i\n"}) {
    EXPECT_NE(unit.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(unit.find("\nMemoryDenyWriteExecute="), std::string::npos) << "it would stop the pattern JIT";
  // The installed pages are the ones served: a mark in the installed member centre shows.
  {
    std::ofstream(prefix / "share/quelvarin/pages/member/index.asp", std::ios::app)
        << "<!-- served from the prefix -->";
  }

  const int init_port = FreePort(), port = FreePort();
  ASSERT_GT(port, 0);
  const fs::path site = dir / "site";
  const std::string init = "'" + program.string() + "' init --site '" + site.string() +
                           "' --listen 127.0.0.1:" + std::to_string(init_port) +
                           " --admin-password Adm1n-pass > '" + (dir / "init.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(init.c_str()), 0) << ReadFile(dir / "init.log");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string out = (dir / "serve.out").string(), err = (dir / "serve.err").string();
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    ::execl(program.c_str(), program.c_str(), "serve", "--site", site.c_str(), "--listen", listen.c_str(),
            "--quiet", "--threads", "4", static_cast<char*>(nullptr));
    _exit(127);
  }
  httplib::Client c("127.0.0.1", port);
  auto front = c.Get("/");
  for (int i = 0; i < 400 && !front; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    front = c.Get("/");
  }
  ASSERT_TRUE(front) << ReadFile(dir / "serve.err");
  EXPECT_EQ(front->status, 200);
  EXPECT_NE(front->body.find("/productshow/trade/list.asp"), std::string::npos);
  auto centre = c.Get("/member/");
  ASSERT_TRUE(centre);
  EXPECT_NE(centre->body.find("served from the prefix"), std::string::npos);
  auto list = c.Get("/productshow/offerlist/offerlist.asp?sortid=1&typeid=11&typeid2=111");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  auto picture = c.Get("/picture/nopicture.gif");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body.rfind("GIF89a", 0), 0u);

  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  // init stored the address it was given; serve listens elsewhere and says so in one line.
  const std::string err = ReadFile(dir / "serve.err");
  EXPECT_NE(err.find("warning: the site address in the settings is http://127.0.0.1:" + std::to_string(init_port)),
            std::string::npos)
      << err;
  // The page error log is written in the site's private folder, not beside the library.
  EXPECT_NE(ReadFile(dir / "serve.out").find((site / "data" / "PageErrorLog.Log").string()), std::string::npos);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Another program built against the installed library, once through its CMake package and once
// through pkg-config, lists the page classes; the library exports nothing but its entry points.
TEST(Install, AProgramBuildsAgainstTheInstalledLibrary) {
  qv::testing::TempDir dir("consumer");
  const fs::path prefix = dir.path() / "prefix";
  auto run = [&](const std::string& cmd) {
    const std::string full = cmd + " > '" + (dir.path() / "log").string() + "' 2>&1";
    const int rc = std::system(full.c_str());
    return std::make_pair(rc, ReadFile(dir.path() / "log"));
  };
  auto [rc, log] = [&] {
    const InstallTurn turn;
    return run("cmake --install '" + std::string(QV_TEST_BINARY_DIR) + "' --prefix '" + prefix.string() + "'");
  }();
  ASSERT_EQ(rc, 0) << log;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src);
  std::ofstream(src / "main.c") << R"(#include <stdio.h>
#include <string.h>
#include <quelvarin/entry_points.h>
int main(void) {
  if (Quelvarin_RegisterServer() != 0) return 1;
  const int32_t n = Quelvarin_ClassCount();
  const char* first = Quelvarin_ClassProgId(0);
  if (n < 1 || first == NULL || strncmp(first, "Quelvarin.Class", 15) != 0) return 2;
  printf("classes %d\n", (int)n);
  return 0;
}
)";
  std::ofstream(src / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.20)\n"
                                           "project(consumer C)\n"
                                           "find_package(Quelvarin 0 REQUIRED)\n"
                                           "add_executable(consumer main.c)\n"
                                           "target_link_libraries(consumer PRIVATE Quelvarin::Quelvarin)\n";
  std::tie(rc, log) = run("cmake -S '" + src.string() + "' -B '" + (dir.path() / "build").string() +
                          "' -DCMAKE_PREFIX_PATH='" + prefix.string() + "' -DCMAKE_C_FLAGS='" + QV_CONSUMER_FLAGS +
                          "' && cmake --build '" + (dir.path() / "build").string() + "'");
  ASSERT_EQ(rc, 0) << log;
  std::tie(rc, log) = run("'" + (dir.path() / "build/consumer").string() + "'");
  EXPECT_EQ(rc, 0) << log;
  EXPECT_EQ(log.rfind("classes ", 0), 0u) << log;

  const std::string pc = "PKG_CONFIG_PATH='" + (prefix / "lib/pkgconfig").string() + "' pkg-config";
  std::tie(rc, log) =
      run("cc " + std::string(QV_CONSUMER_FLAGS) + " -o '" + (dir.path() / "pc-consumer").string() + "' '" +
          (src / "main.c").string() + "' $(" + pc + " --cflags --libs quelvarin) && LD_LIBRARY_PATH='" +
          (prefix / "lib").string() + "' '" + (dir.path() / "pc-consumer").string() + "'");
  EXPECT_EQ(rc, 0) << log;
  EXPECT_NE(log.find("classes "), std::string::npos) << log;

  // A versioned name, and the entry points only.
  std::tie(rc, log) = run("readelf -d '" + (prefix / "lib/libQuelvarin.so").string() + "'");
  EXPECT_NE(log.find("Library soname: [libQuelvarin.so.0]"), std::string::npos) << log;
  std::tie(rc, log) = run("nm -D --defined-only '" + (prefix / "lib/libQuelvarin.so").string() + "'");
  ASSERT_EQ(rc, 0) << log;
  std::istringstream symbols(log);
  int entry_points = 0;
  for (std::string line; std::getline(symbols, line);) {
    const std::string name = line.substr(line.rfind(' ') + 1);
    if (name.rfind("Quelvarin_", 0) == 0) {
      ++entry_points;
    } else {
      EXPECT_EQ(name, "QUELVARIN_0") << "exported: " << line;  // the version node itself
    }
  }
  EXPECT_EQ(entry_points, 8);
}
