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

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "frame/error_log.h"
#include "host/accounts.h"
#include "host/server.h"
#include "host/site_config.h"
#include "host/site_init.h"
#include "platform/ado/ado.h"
#include "platform/vb/script_error.h"
#include "registry/class_table.h"

#ifdef QV_JEMALLOC
// The allocator's settings (jemalloc reads them when it starts; MALLOC_CONF in the environment
// adds to them). A background thread gives freed memory back to the system as it ages (after the
// default ten seconds), also while the host is idle, rather than on the next allocation of the
// arena that freed it; the worker threads keep their own caches.
extern "C" {
const char* malloc_conf = "background_thread:true";
}
#endif

namespace fs = std::filesystem;
using namespace qv::host;

namespace {

constexpr const char* kCommandsHelp =
    "usage: quelvarin-host COMMAND [OPTIONS]\n"
    "The web host of the Quelvarin trade portal.\n"
    "\n"
    "commands:\n"
    "  init            create a site folder with its database and demo data\n"
    "  serve           serve a site folder over HTTP\n"
    "  classes         list the page classes and the addresses they answer\n"
    "  admin-password  set the administrator's password of a site\n"
    "\n"
    "quelvarin-host COMMAND --help describes a command; quelvarin-host --version prints the version.\n";

// A command: its options (true: takes a value) and its help.
struct CommandLine {
  std::string_view name;
  std::map<std::string, bool> options;
  const char* help;
};

const CommandLine kCommands[] = {
    {"init",
     {{"--site", true},
      {"--listen", true},
      {"--admin-password", true},
      {"--member-password", true},
      {"--connstr", true},
      {"--db-dir", true},
      {"--share", true}},
     "usage: quelvarin-host init --site DIR [OPTIONS]\n"
     "Creates the site folder DIR: quelvarin.conf, data/ with the database and the demo data, and\n"
     "the document root www/. Prints the administrator's and the demo members' passwords.\n"
     "\n"
     "  --site DIR             the folder to create (required)\n"
     "  --listen HOST:PORT     where the site will be served (default 127.0.0.1:8080)\n"
     "  --admin-password P     the administrator's password (default: generated)\n"
     "  --member-password P    the demo members' password (default: generated)\n"
     "  --connstr S            the database (default: SQLite in DIR/data/quelvarin.db)\n"
     "  --db-dir DIR           the schema and demo data (default: db/ of the share folder)\n"
     "  --share DIR            the folder with pages/ and db/ (default: ../share/quelvarin from the\n"
     "                         program's folder)\n"},
    {"serve",
     {{"--site", true},
      {"--listen", true},
      {"--pages", true},
      {"--share", true},
      {"--threads", true},
      {"--quiet", false}},
     "usage: quelvarin-host serve --site DIR [OPTIONS]\n"
     "Serves the site folder DIR over HTTP. SIGTERM or SIGINT stops it (the requests in progress\n"
     "are answered first); SIGHUP opens its log files again and looks at the host page files\n"
     "again at once (otherwise a changed file is seen within a second).\n"
     "\n"
     "  --site DIR             the site folder (required)\n"
     "  --listen HOST:PORT     where to listen (default: listen= of quelvarin.conf, else\n"
     "                         127.0.0.1:8080)\n"
     "  --pages DIR            the host pages (default: pages= of quelvarin.conf, else pages/ of\n"
     "                         the share folder)\n"
     "  --share DIR            the folder with pages/ and db/ (default: ../share/quelvarin from the\n"
     "                         program's folder)\n"
     "  --threads N            worker threads, 1 to 4096 (default: 8 for each CPU the host may\n"
     "                         run on, at most 64; on PostgreSQL at most the database\n"
     "                         connections, DatabaseConnections=)\n"
     "  --quiet                no access lines on standard output\n"},
    {"classes",
     {},
     "usage: quelvarin-host classes\n"
     "Lists the page classes of the library: programmatic identifier and the address it answers.\n"},
    {"admin-password",
     {{"--site", true}, {"--password", true}},
     "usage: quelvarin-host admin-password --site DIR [--password P]\n"
     "Sets the password of the administrator \"admin\" of the site DIR.\n"
     "\n"
     "  --site DIR             the site folder (required)\n"
     "  --password P           the new password (default: generated, shown only now)\n"},
};

const CommandLine* FindCommand(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// A wrong command line: what was wrong, and where the help is.
int Wrong(const std::string& what, std::string_view command = {}) {
  std::cerr << "quelvarin-host" << (command.empty() ? "" : " ") << command << ": " << what
            << " (see quelvarin-host " << command << (command.empty() ? "" : " ") << "--help)\n";
  return 2;
}

// Reads the options "--name value" (and flags without a value) after the command into `out`.
// nullopt when they are read; else the exit code: 0 after printing the command's help for
// --help, 2 after saying what is wrong.
std::optional<int> ParseOptions(int argc, char** argv, std::map<std::string, std::string>& out,
                                std::initializer_list<const char*> required = {"--site"}) {
  const CommandLine& command = *FindCommand(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << command.help;
      return 0;
    }
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto it = command.options.find(arg);
    if (it == command.options.end()) return Wrong("unknown option " + arg, command.name);
    if (it->second) {
      if (i + 1 >= argc) return Wrong(arg + " needs a value", command.name);
      out[arg] = argv[++i];
    } else {
      out[arg] = "1";
    }
  }
  for (const char* name : required) {
    if (!out.count(name)) return Wrong(std::string(name) + " is required", command.name);
  }
  return std::nullopt;
}

// The value of --threads: a whole number from 1 to 4096.
std::optional<int> ThreadCount(const std::string& text, std::string& error) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    error = "--threads: not a whole number: " + text;
    return std::nullopt;
  }
  const int n = std::stoi(text);
  if (n < 1 || n > 4096) {
    error = "--threads: not from 1 to 4096: " + text;
    return std::nullopt;
  }
  return n;
}

int Init(int argc, char** argv) {
  std::map<std::string, std::string> o;
  if (auto code = ParseOptions(argc, argv, o)) return *code;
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
    return Wrong("--listen: expected HOST:PORT, the port from 1 to 65535: " + opt.listen, "init");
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
  if (auto code = ParseOptions(argc, argv, o)) return *code;
  std::optional<int> threads;
  if (o.count("--threads")) {
    std::string error;
    threads = ThreadCount(o["--threads"], error);
    if (!threads) return Wrong(error, "serve");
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
    return Wrong("--listen: expected HOST:PORT, the port from 1 to 65535: " + listen, "serve");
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
  if (threads) s.threads = *threads;
  s.log_requests = !o.count("--quiet");
  // The page error log goes where the site's operator finds it and the service may write: the
  // folder "ErrorLogFolder" of the configuration, else the site's private folder.
  const fs::path log_folder = ErrorLogFolderOf(s.site, s.config);
  qv::frame::SetErrorLogFolder(log_folder);
  const std::string warning = SiteAddressWarning(StoredSiteAddress(s.config), listen);

  HostServer server(std::move(s));
  std::string why;
  if (server.Bind(host, port, &why) < 0) {
    std::cerr << "quelvarin-host serve: cannot listen on " << listen << ": " << why << "\n";
    return 1;
  }
  // SIGTERM and SIGINT stop the server: no new connection, the requests in progress are
  // answered (for a few seconds at most), then the pool's connections close. SIGHUP reopens
  // the logs (the page error log is opened for each line anyway) and has the host page files
  // looked at again now.
  std::atomic<bool> serving_done{false};
  std::thread watcher([&] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      if (sig == SIGHUP && !serving_done) {
        logs.Reopen();
        server.LookAgain();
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

int Classes(int argc, char** argv) {
  std::map<std::string, std::string> o;
  if (auto code = ParseOptions(argc, argv, o, {})) return *code;
  qv::registry::RegisterAllComponents();
  // Each class with the address it answers ("\admin\about\index.asp" is /admin/about/index.asp).
  for (const auto* cls : qv::registry::AllPageClasses()) {
    std::string address(cls->page_path());
    std::replace(address.begin(), address.end(), '\\', '/');
    std::cout << cls->prog_id() << " " << address << "\n";
  }
  return 0;
}

int AdminPassword(int argc, char** argv) {
  std::map<std::string, std::string> o;
  if (auto code = ParseOptions(argc, argv, o)) return *code;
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
  if (argc < 2) {
    std::cerr << kCommandsHelp;
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::cout << kCommandsHelp;
    return 0;
  }
  if (first == "--version") {
    std::cout << "quelvarin-host " << QV_VERSION << "\n";
    return 0;
  }
  if (!FindCommand(first)) return Wrong("unknown command " + first);
  // Before SQLite's first use: no process-wide memory statistics, whose lock every allocation
  // of every connection would otherwise take (it serialises the worker threads).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  const std::string command = argv[1];
  try {
    if (command == "init") return Init(argc, argv);
    if (command == "serve") return Serve(argc, argv);
    if (command == "classes") return Classes(argc, argv);
    if (command == "admin-password") return AdminPassword(argc, argv);
  } catch (const qv::vb::ScriptError& e) {
    std::cerr << "quelvarin-host " << command << ": " << e.description() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quelvarin-host " << command << ": " << e.what() << "\n";
    return 1;
  }
  return Wrong("unknown command " + command);
}
