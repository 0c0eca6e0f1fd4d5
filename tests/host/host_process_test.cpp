// The host program as an operator runs it: the built quelvarin-host started as its own process
// on a site made by its init, stopped by a signal under load, a site folder copied elsewhere,
// and the command line's help and errors.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using qv::testing::FreePort;

namespace {

const std::string kProgram = QV_HOST_PROGRAM;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What one run of the program printed and how it ended.
struct ProgramRun {
  int code = -1;
  std::string out, err;
};

ProgramRun RunProgram(const fs::path& dir, const std::string& args) {
  const fs::path out = dir / "run.out", err = dir / "run.err";
  const std::string cmd = Quote(kProgram) + " " + args + " > " + Quote(out) + " 2> " + Quote(err);
  const int status = std::system(cmd.c_str());
  ProgramRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// A connection to 127.0.0.1:`port`, or -1.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One answer read whole from `fd` (its head and as many body bytes as its Content-Length
// says); status 0 when the connection ended before that.
struct Answer {
  int status = 0;
  std::string head, body;
};

Answer ReadAnswer(int fd) {
  std::string data;
  char buf[16384];
  Answer a;
  std::size_t head_end = std::string::npos, length = 0;
  for (;;) {
    if (head_end == std::string::npos) {
      head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        a.head = data.substr(0, head_end);
        const std::size_t cl = a.head.find("Content-Length: ");
        if (cl == std::string::npos) return a;
        length = std::stoul(a.head.substr(cl + 16));
      }
    }
    if (head_end != std::string::npos && data.size() >= head_end + 4 + length) {
      a.body = data.substr(head_end + 4, length);
      a.status = std::stoi(a.head.substr(9, 3));
      return a;
    }
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return a;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

// A site made by the program's own init, on SQLite.
class HostProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = dir_.path() / "site";
    const ProgramRun init =
        RunProgram(dir_.path(), "init --site " + Quote(site_) + " --admin-password Adm1n-pass");
    ASSERT_EQ(init.code, 0) << init.out << init.err;
  }
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // Starts `serve` on `site` at a free port and waits until it answers; returns the port.
  int StartServe(const fs::path& site, const std::vector<std::string>& extra = {}) {
    const int port = FreePort();
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    std::vector<std::string> args = {kProgram, "serve", "--site", site.string(), "--listen", listen, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    child_ = ::fork();
    if (child_ == 0) {
      const std::string out = (dir_.path() / "serve.out").string(), err = (dir_.path() / "serve.err").string();
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kProgram.c_str(), argv.data());
      _exit(127);
    }
    for (int i = 0; i < 400; ++i) {
      const int fd = Connect(port);
      if (fd >= 0) {
        ::close(fd);
        return port;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "serve did not start: " << ReadFile(dir_.path() / "serve.err");
    return -1;
  }

  // Waits for the serving process to end; its exit code, or -1 when a signal ended it.
  int WaitServe() {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  qv::testing::TempDir dir_;
  fs::path site_;
  pid_t child_ = -1;
};

TEST_F(HostProcess, SigtermUnderLoadAnswersEveryRequestAlreadySentAndExitsZero) {
  const int port = StartServe(site_, {"--threads", "4"});
  ASSERT_GT(port, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::atomic<bool> signalled{false};
  std::atomic<int> before{0}, cut{0}, in_flight{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&] {
      const int fd = Connect(port);
      if (fd < 0) return;
      for (;;) {
        if (!SendAll(fd, request)) break;
        // Sent whole before the signal: the bytes are in the server's socket.
        const bool sent_before = !signalled;
        const Answer a = ReadAnswer(fd);
        if (sent_before) {
          if (a.status != 200 || a.body.find("</html>") == std::string::npos) {
            ++cut;
          } else {
            ++before;
            if (signalled) ++in_flight;
          }
        }
        if (a.status == 0 || a.head.find("Connection: close") != std::string::npos) break;
      }
      ::close(fd);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  signalled = true;
  ::kill(child_, SIGTERM);
  for (auto& t : clients) t.join();
  EXPECT_EQ(WaitServe(), 0) << ReadFile(dir_.path() / "serve.err");
  EXPECT_EQ(cut, 0) << "requests sent before the signal that got no whole answer";
  EXPECT_GT(before, 16);
  EXPECT_GT(in_flight, 0) << "no request was in progress when the signal came";
  // Nothing answers any more.
  EXPECT_LT(Connect(port), 0);
}

TEST_F(HostProcess, SigintStopsAndSighupKeepsServing) {
  const int port = StartServe(site_);
  ASSERT_GT(port, 0);
  // The process carries the program's name, for ps, top and pgrep.
  const std::string name = ReadFile("/proc/" + std::to_string(child_) + "/comm");
  EXPECT_EQ(name, "quelvarin-host\n");
#ifdef QV_JEMALLOC
  // It allocates with jemalloc, as its settings say: with the thread that gives memory back.
  EXPECT_NE(ReadFile("/proc/" + std::to_string(child_) + "/maps").find("libjemalloc"), std::string::npos);
  bool returns_memory = false;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(child_) + "/task")) {
    returns_memory = returns_memory || ReadFile(task.path() / "comm").starts_with("jemalloc_bg_thd");
  }
  EXPECT_TRUE(returns_memory) << "no background thread of the allocator";
#endif
  ::kill(child_, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int fd = Connect(port);
  ASSERT_GE(fd, 0) << "SIGHUP ended serve";
  ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(ReadAnswer(fd).status, 200);
  ::close(fd);
  ::kill(child_, SIGINT);
  EXPECT_EQ(WaitServe(), 0) << ReadFile(dir_.path() / "serve.err");
}

// The body of GET `path`, "" when the host does not answer 200.
std::string Get(int port, const std::string& path) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const Answer a = ReadAnswer(fd);
  ::close(fd);
  return a.status == 200 ? a.body : "";
}

TEST_F(HostProcess, AChangedHostPageIsServedAtOnceAfterSighupAndWithinASecondOtherwise) {
  const fs::path pages = dir_.path() / "pages";
  fs::create_directories(pages / "member");
  const fs::path file = pages / "member" / "note.asp";
  std::ofstream(file) << "<p>first</p>";
  const int port = StartServe(site_, {"--pages", pages.string()});
  ASSERT_GT(port, 0);
  EXPECT_EQ(Get(port, "/member/note.asp"), "<p>first</p>");
  // Well within the second since it was read: only the signal has it looked at again.
  const auto read = std::chrono::steady_clock::now();
  std::ofstream(file, std::ios::trunc) << "<p>second version</p>";
  ::kill(child_, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Get(port, "/member/note.asp"), "<p>second version</p>");
  EXPECT_LT(std::chrono::steady_clock::now() - read, std::chrono::milliseconds(900))
      << "too slow to tell the signal from the interval";
  // Without a signal, once the interval has passed.
  std::ofstream(file, std::ios::trunc) << "<p>third</p>";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Get(port, "/member/note.asp"), "<p>third</p>");
}

// Sets the site name of the SQLite database `file`.
void SetSiteName(const fs::path& file, const std::string& name) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "update Qv_web_config set WebName = ? where id = 1", -1, &st, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

std::string FrontPage(int port) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  SendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const Answer a = ReadAnswer(fd);
  ::close(fd);
  return a.body;
}

TEST_F(HostProcess, ACopiedSiteServesItsOwnDatabase) {
  // init writes the database's path relative to the site folder.
  EXPECT_NE(ReadFile(site_ / "quelvarin.conf").find("connstr=Provider=SQLite;Data Source=data/quelvarin.db\n"),
            std::string::npos)
      << ReadFile(site_ / "quelvarin.conf");
  const fs::path copy = dir_.path() / "copy";
  fs::copy(site_, copy, fs::copy_options::recursive);
  SetSiteName(site_ / "data/quelvarin.db", "Original Exchange");
  SetSiteName(copy / "data/quelvarin.db", "Copied Exchange");
  {
    const int port = StartServe(copy);
    ASSERT_GT(port, 0);
    const std::string page = FrontPage(port);
    EXPECT_NE(page.find("Copied Exchange"), std::string::npos) << page.substr(0, 400);
    EXPECT_EQ(page.find("Original Exchange"), std::string::npos);
    ::kill(child_, SIGTERM);
    EXPECT_EQ(WaitServe(), 0);
  }
  // A site whose file names its database by an absolute path (as older sites do) still starts.
  std::string conf = ReadFile(copy / "quelvarin.conf");
  const std::string relative = "Data Source=data/quelvarin.db";
  conf.replace(conf.find(relative), relative.size(), "Data Source=" + (site_ / "data/quelvarin.db").string());
  std::ofstream(copy / "quelvarin.conf", std::ios::trunc) << conf;
  const int port = StartServe(copy);
  ASSERT_GT(port, 0);
  EXPECT_NE(FrontPage(port).find("Original Exchange"), std::string::npos);
}

TEST_F(HostProcess, ABadSettingStopsServeWithTheFileAndLine) {
  const fs::path conf = site_ / "quelvarin.conf";
  const std::string text = ReadFile(conf);
  const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  std::ofstream(conf, std::ios::app) << "RequestBodyLimit=1k\n";
  const ProgramRun r = RunProgram(
      dir_.path(), "serve --quiet --listen 127.0.0.1:" + std::to_string(FreePort()) + " --site " + Quote(site_));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(conf.string() + ":" + std::to_string(line) +
                       ": RequestBodyLimit=1k: expected a whole number of bytes from 1 to 1073741824"),
            std::string::npos)
      << r.err;
}

TEST_F(HostProcess, CommandLineHelpVersionAndErrors) {
  const std::string site = " --site " + Quote(site_);
  struct Case {
    std::string args;
    int code;
    const char* out;  // in standard output ("" : nothing is written there)
    const char* err;  // in standard error ("" : nothing is written there)
  } cases[] = {
      {"--help", 0, "usage: quelvarin-host COMMAND", ""},
      {"-h", 0, "admin-password", ""},
      {"init --help", 0, "usage: quelvarin-host init --site DIR", ""},
      {"serve --help", 0, "--threads N", ""},
      {"serve --site x --help", 0, "usage: quelvarin-host serve --site DIR", ""},
      {"classes --help", 0, "usage: quelvarin-host classes", ""},
      // Page classes with the addresses they answer, not their backslash page paths.
      {"classes", 0, "\nQuelvarin.Class186 /admin/makehtml/index.asp\n", ""},
      {"admin-password --help", 0, "--password P", ""},
      {"--version", 0, "quelvarin-host 0.", ""},
      {"serve" + site + " --threads abc", 2, "", "--threads: not a whole number: abc"},
      {"serve" + site + " --threads 0", 2, "", "--threads: not from 1 to 4096: 0"},
      {"serve" + site + " --threads 12x", 2, "", "--threads: not a whole number: 12x"},
      {"serve" + site + " --listen nowhere", 2, "",
       "--listen: expected HOST:PORT, the port from 1 to 65535: nowhere"},
      {"serve" + site + " --fast", 2, "", "unknown option --fast"},
      {"serve", 2, "", "--site is required"},
      {"init --site x --listen", 2, "", "--listen needs a value"},
      {"frobnicate", 2, "", "unknown command frobnicate"},
      {"", 2, "", "usage: quelvarin-host COMMAND"},
  };
  for (const Case& k : cases) {
    const ProgramRun r = RunProgram(dir_.path(), k.args);
    EXPECT_EQ(r.code, k.code) << k.args << "\n" << r.err;
    if (*k.out) {
      EXPECT_NE(r.out.find(k.out), std::string::npos) << k.args << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, "") << k.args;
    }
    if (*k.err) {
      EXPECT_NE(r.err.find(k.err), std::string::npos) << k.args << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << k.args;
    }
  }
  // A port another program holds: the reason is said.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string listen = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  const ProgramRun r = RunProgram(dir_.path(), "serve --quiet" + site + " --listen " + listen);
  ::close(taken);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot listen on " + listen + ": address already in use"), std::string::npos) << r.err;
}

}  // namespace
