// The installed host: `cmake --install` of this build into a temporary prefix, a site made and
// served by the installed program from there, and the warning of serve when the stored site
// address is not where it listens.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/server.h"

namespace fs = std::filesystem;
using qv::host::SiteAddressWarning;

namespace {

// A port of 127.0.0.1 that was free a moment ago.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
  ASSERT_EQ(std::system(install.c_str()), 0) << ReadFile(dir / "install.log");
  const fs::path program = prefix / "bin" / "quelvarin-host";
  for (const fs::path& p :
       {program, prefix / "lib" / "libQuelvarin.so", prefix / "share/quelvarin/pages/member/index.asp",
        prefix / "share/quelvarin/db/schema/sqlite", prefix / "share/quelvarin/db/demo",
        prefix / "lib/systemd/system/quelvarin-host@.service"}) {
    EXPECT_TRUE(fs::exists(p)) << p;
  }
  EXPECT_NE(ReadFile(prefix / "lib/systemd/system/quelvarin-host@.service").find(program.string() + " serve"),
            std::string::npos);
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
