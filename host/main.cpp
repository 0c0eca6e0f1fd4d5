// quelvarin-host: the command line of the web host.
//   quelvarin-host init --site DIR [--listen ADDR] [--admin-password P] [--member-password P]
//                       [--connstr S] [--db-dir DIR] [--share DIR]
//   quelvarin-host serve --site DIR [--listen ADDR] [--pages DIR] [--share DIR] [--threads N]
//                        [--quiet]
// The host pages and the schema come from share/quelvarin beside the program's folder (where
// `cmake --install` puts them); --share names another folder that holds pages/ and db/.
//   quelvarin-host classes
//   quelvarin-host admin-password --site DIR [--password P]
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "frame/error_log.h"
#include "host/accounts.h"
#include "host/allocator.h"
#include "host/server.h"
#include "host/site_config.h"
#include "host/site_init.h"
#include "platform/ado/ado.h"
#include "platform/vb/script_error.h"
#include "registry/class_table.h"

namespace fs = std::filesystem;
using namespace qv::host;

namespace {

int Usage() {
  std::cerr << "usage:\n"
               "  quelvarin-host init --site DIR [--listen HOST:PORT] [--admin-password P]\n"
               "                      [--member-password P] [--connstr S] [--db-dir DIR] [--share DIR]\n"
               "  quelvarin-host serve --site DIR [--listen HOST:PORT] [--pages DIR] [--share DIR]\n"
               "                       [--threads N] [--quiet]\n"
               "  quelvarin-host classes\n"
               "  quelvarin-host admin-password --site DIR [--password P]\n";
  return 2;
}

// Options "--name value" (and flags without a value) after the command.
bool ParseOptions(int argc, char** argv, const std::map<std::string, bool>& known,
                  std::map<std::string, std::string>& out) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto it = known.find(arg);
    if (it == known.end()) {
      std::cerr << "unknown option " << arg << "\n";
      return false;
    }
    if (it->second) {
      if (i + 1 >= argc) {
        std::cerr << arg << " needs a value\n";
        return false;
      }
      out[arg] = argv[++i];
    } else {
      out[arg] = "1";
    }
  }
  return true;
}

int Init(int argc, char** argv) {
  std::map<std::string, std::string> o;
  if (!ParseOptions(argc, argv,
                    {{"--site", true},
                     {"--listen", true},
                     {"--admin-password", true},
                     {"--member-password", true},
                     {"--connstr", true},
                     {"--db-dir", true},
                     {"--share", true}},
                    o) ||
      !o.count("--site")) {
    return Usage();
  }
  if (o.count("--share")) SetShareDir(o["--share"]);
  InitOptions opt;
  opt.site = o["--site"];
  opt.db_dir = o.count("--db-dir") ? fs::path(o["--db-dir"]) : DefaultDbDir();
  if (!fs::is_directory(opt.db_dir / "schema")) {
    std::cerr << "no schema in " << opt.db_dir.string()
              << ": install the host with cmake --install, or name the folder with --share or "
                 "--db-dir\n";
    return 1;
  }
  if (o.count("--listen")) opt.listen = o["--listen"];
  std::string host;
  int port = 0;
  if (!ParseListen(opt.listen, host, port)) {
    std::cerr << "bad listen address " << opt.listen << "\n";
    return 2;
  }
  opt.connstr = o["--connstr"];
  opt.admin_password = o["--admin-password"];
  opt.member_password = o["--member-password"];
  opt.admin_permissions = AllAdminPermissionCodes();
  InitResult result = InitSite(opt);
  PrintInitResult(opt, result, std::cout);
  return 0;
}

// The files standard output and standard error were opened on when serve started, when they
// are regular files (`serve >> access.log 2>> host.log`); SIGHUP opens the same names again, so
// that a rotated log is left for the new one.
struct LogFiles {
  std::string paths[3];  // by descriptor: [1] output, [2] errors; "" when not a regular file

  static LogFiles OfThisProcess() {
    LogFiles f;
    for (int fd : {1, 2}) {
      struct stat st {};
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::error_code ec;
      const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
      if (!ec && p.is_absolute()) f.paths[fd] = p.string();
    }
    return f;
  }

  void Reopen() const {
    std::cout.flush();
    std::cerr.flush();
    for (int fd : {1, 2}) {
      if (paths[fd].empty()) continue;
      const int nfd = ::open(paths[fd].c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
      if (nfd < 0) continue;
      ::dup2(nfd, fd);
      ::close(nfd);
    }
  }
};

int Serve(int argc, char** argv) {
  // The stop and reload signals go to one watcher thread; every other thread, and those that
  // the data layer starts while the configuration is read, starts with them blocked.
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const LogFiles logs = LogFiles::OfThisProcess();

  std::map<std::string, std::string> o;
  if (!ParseOptions(argc, argv,
                    {{"--site", true},
                     {"--listen", true},
                     {"--pages", true},
                     {"--share", true},
                     {"--threads", true},
                     {"--quiet", false}},
                    o) ||
      !o.count("--site")) {
    return Usage();
  }
  if (o.count("--share")) SetShareDir(o["--share"]);
  HostSettings s;
  s.site = fs::absolute(o["--site"]);
  s.config = SiteConfig::Load(SiteConfig::PathIn(s.site));
  std::string listen = o.count("--listen") ? o["--listen"] : s.config.listen;
  if (listen.empty()) listen = "127.0.0.1:8080";
  std::string host;
  int port = 0;
  if (!ParseListen(listen, host, port)) {
    std::cerr << "bad listen address " << listen << "\n";
    return 2;
  }
  s.pages_dir = o.count("--pages")        ? fs::path(o["--pages"])
                : !s.config.pages.empty() ? fs::path(s.config.pages)
                                          : DefaultPagesDir();
  if (!fs::is_directory(s.pages_dir)) {
    std::cerr << "no host pages in " << s.pages_dir.string()
              << ": install the host with cmake --install, or name the folder with --share or "
                 "--pages\n";
    return 1;
  }
  if (o.count("--threads")) s.threads = std::stoi(o["--threads"]);
  s.log_requests = !o.count("--quiet");
  // The page error log goes where the site's operator finds it and the service may write: the
  // folder "ErrorLogFolder" of the configuration, else the site's private folder.
  const fs::path log_folder = ErrorLogFolderOf(s.site, s.config);
  qv::frame::SetErrorLogFolder(log_folder);
  const std::string warning = SiteAddressWarning(StoredSiteAddress(s.config), listen);

  HostServer server(std::move(s));
  if (server.Bind(host, port) < 0) {
    std::cerr << "cannot listen on " << listen << "\n";
    return 1;
  }
  // SIGTERM and SIGINT stop the server: no new connection, the requests in progress are
  // answered (for a few seconds at most), then the pool's connections close. SIGHUP reopens
  // the logs (the page error log is opened for each line anyway).
  std::atomic<bool> serving_done{false};
  std::thread watcher([&] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      if (sig == SIGHUP && !serving_done) {
        logs.Reopen();
        continue;
      }
      if (!serving_done)
        std::cerr << "quelvarin-host: " << (sig == SIGINT ? "SIGINT" : "SIGTERM") << ": stopping\n";
      server.Stop();
      return;
    }
  });
  if (!warning.empty()) std::cerr << warning << std::endl;
  std::cout << "page error log: " << (log_folder / std::string(qv::frame::kErrorLogFileName)).string() << "\n";
  std::cout << "Quelvarin serving http://" << listen << "/ (administrator login: http://" << listen
            << "/admin/login.asp)" << std::endl;
  bool ok = server.Serve();
  serving_done = true;
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  qv::ado::ClosePooledConnections();
  return ok ? 0 : 1;
}

int Classes() {
  qv::registry::RegisterAllComponents();
  for (const auto* cls : qv::registry::AllPageClasses()) {
    std::cout << cls->prog_id() << " " << cls->page_path() << "\n";
  }
  return 0;
}

int AdminPassword(int argc, char** argv) {
  std::map<std::string, std::string> o;
  if (!ParseOptions(argc, argv, {{"--site", true}, {"--password", true}}, o) || !o.count("--site")) {
    return Usage();
  }
  SiteConfig config = SiteConfig::Load(SiteConfig::PathIn(o["--site"]));
  std::string password = o["--password"];
  bool generated = password.empty();
  if (generated) password = GeneratePassword();
  Accounts(config.connstr).SetAdmin("admin", password, [] {
    std::string list;
    for (const auto& c : AllAdminPermissionCodes()) list += (list.empty() ? "" : ",") + c;
    return list;
  }());
  std::cout << "administrator login: admin / " << password << (generated ? "   (generated; shown only now)" : "")
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  // A serving process runs without the allocator's per-thread caches (host/allocator.h).
  if (std::strcmp(argv[1], "serve") == 0) ServeWithAllocatorTunables(argv);
  // Before SQLite's first use: no process-wide memory statistics, whose lock every allocation
  // of every connection would otherwise take (it serialises the worker threads).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  const std::string command = argv[1];
  try {
    if (command == "init") return Init(argc, argv);
    if (command == "serve") return Serve(argc, argv);
    if (command == "classes") return Classes();
    if (command == "admin-password") return AdminPassword(argc, argv);
  } catch (const qv::vb::ScriptError& e) {
    std::cerr << "quelvarin-host " << command << ": " << e.description() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quelvarin-host " << command << ": " << e.what() << "\n";
    return 1;
  }
  return Usage();
}
