// HostServer: serves one site folder over HTTP (host/http_transport.h). A request for a page
// path runs its page class (through the host page file when there is one); the host's own pages
// answer the login, logout, error and verification-code paths; every other path is a static
// file of the site's document root, never a private file. Each request runs on one worker thread
// of the pool; the session store, the login records and the access log are the state the
// workers share.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/outside_pages.h"
#include "host/site_config.h"

namespace qv::host {

class SessionStore;

struct HostSettings {
  std::filesystem::path site;          // the site folder (quelvarin.conf, data/, www/)
  SiteConfig config;                   // its configuration
  std::filesystem::path pages_dir;     // the host page files (DefaultPagesDir() unless chosen)
  int threads = 0;                     // worker threads, one per request being run; 0: HostWorkers
  std::ostream* access_log = nullptr;  // where access lines go; null: standard output
  bool log_requests = true;            // false: no access lines (tests)
};

// The worker threads of a host: `chosen` when it is set (above 0); else `per_cpu` (DefaultWorkers()),
// on PostgreSQL at most `connections`, the pool's bound: a worker beyond it only waits for a
// connection to come free, and those waits made the tail of the pages there.
int HostWorkers(int chosen, int per_cpu, bool postgres, int connections);

class HostServer {
 public:
  // Prepares the server; registers the page classes and platform components (once per process).
  // Throws std::runtime_error when the site is not laid out as init lays it out.
  explicit HostServer(HostSettings settings);
  ~HostServer();
  HostServer(const HostServer&) = delete;
  HostServer& operator=(const HostServer&) = delete;

  // Binds `host`:`port` (port 0: any free port). Returns the port bound, or -1 on failure, with
  // its reason in `error` when given.
  int Bind(const std::string& host, int port, std::string* error = nullptr);
  // Serves until Stop is called; false when the server could not listen.
  bool Serve();
  // Stops serving; Serve returns. Safe to call from another thread or a signal-watch thread.
  void Stop();
  // True while Serve is accepting connections.
  bool IsRunning() const;
  // The host page files are looked at again on their next use, not only once their check
  // interval has passed (SIGHUP). Safe to call from any thread.
  void LookAgain();

  // The session store (tests look at it).
  SessionStore& sessions();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The demo administrator's permission codes: every code of the frame's permission tables.
std::vector<std::string> AllAdminPermissionCodes();

// The folder of the host's shared files (host pages in pages/, schema and demo data in db/):
// `share/quelvarin` beside the program's own folder ("<prefix>/bin/../share/quelvarin"), found
// from where the running program is, unless SetShareDir chose another.
std::filesystem::path ShareDir();
void SetShareDir(std::filesystem::path dir);
std::filesystem::path DefaultPagesDir();  // ShareDir() / "pages"
std::filesystem::path DefaultDbDir();     // ShareDir() / "db"

// The default documents of a folder address, in the order they are tried.
inline constexpr const char* kDefaultDocuments[] = {"index.asp", "index.html", "index.htm", "default.asp"};

// The address where a host listening on `listen` ("host:port") is reached, as init stores it
// as the site address ("http://host:port"; an all-addresses listen is written as localhost).
std::string SiteAddressFor(const std::string& listen);
// The one-line warning of serve when the site address stored in the settings (`stored`) is not
// where the host listens (`listen`); "" when it is.
std::string SiteAddressWarning(const std::string& stored, const std::string& listen);

}  // namespace qv::host
