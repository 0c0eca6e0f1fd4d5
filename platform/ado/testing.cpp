// Fresh databases for tests: a SQLite file in its own temporary folder, or a PostgreSQL database
// created on the cluster of QV_PG_CONNSTR and dropped again (WITH (FORCE), so that a connection a
// failed test left open does not keep it).
#include "platform/ado/testing.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "platform/ado/connstr.h"
#include "platform/ado/driver.h"
#include "platform/ado/schema.h"

namespace qv::ado::testing {

namespace {

namespace fs = std::filesystem;

// Counts the databases made by this process, so several alive at once get different tags; the
// process id in the tag keeps parallel test processes apart.
std::atomic<int> g_counter{0};

std::string PgConnstr() {
  const char* s = std::getenv("QV_PG_CONNSTR");
  return s ? s : "";
}

// The connection string `base` pointed at database `name`.
std::string WithDatabase(const std::string& base, const std::string& name) {
  if (base.rfind("postgresql://", 0) == 0 || base.rfind("postgres://", 0) == 0) {
    const size_t scheme = base.find("://") + 3;
    // The search starts behind "://", so the two slashes of the scheme are not taken for the start
    // of the path.
    size_t slash = base.find('/', scheme);
    size_t query = base.find('?', scheme);
    std::string head = base.substr(0, slash != std::string::npos && (query == std::string::npos || slash < query)
                                          ? slash
                                          : (query == std::string::npos ? base.size() : query));
    std::string tail = query == std::string::npos ? "" : base.substr(query);
    return head + "/" + name + tail;
  }
  std::string out;
  size_t i = 0;
  while (i <= base.size()) {
    size_t semi = base.find(';', i);
    if (semi == std::string::npos) semi = base.size();
    std::string part = base.substr(i, semi - i);
    // A part without "=" is taken whole as its key, because find then returns npos.
    const std::string key = detail::Lower(part.substr(0, part.find('=')));
    auto trimmed = key;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(0, 1);
    // Each spelling of the database key is dropped, so the one appended at the end is the only one
    // left. "Host=h;Database=main;Port=5" gives "Host=h;Port=5;Database=qv_test_1". Empty parts
    // from doubled or trailing semicolons go as well.
    if (!part.empty() && trimmed != "database" && trimmed != "initial catalog" && trimmed != "dbname")
      out += (out.empty() ? "" : ";") + part;
    i = semi + 1;
  }
  return out + ";Database=" + name;
}

}  // namespace

std::string EngineLabel(Engine engine) { return engine == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) { return EngineLabel(info.param); }

bool EngineAvailable(Engine engine) { return engine == Engine::SQLite || !PgConnstr().empty(); }

bool SkipsAreFailures() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

fs::path SourceDbDir() {
  // A variable that is set but empty counts as unset.
  if (const char* root = std::getenv("QV_SOURCE_DIR"); root && *root) return fs::path(root) / "db";
#ifdef QV_DEFAULT_SOURCE_DIR
  return fs::path(QV_DEFAULT_SOURCE_DIR) / "db";
#else
  return fs::path("db");
#endif
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
  const int n = g_counter.fetch_add(1);
  std::random_device rd;
  const std::string tag =
      std::to_string(::getpid()) + "_" + std::to_string(n) + "_" + std::to_string(rd() % 100000);
  if (engine == Engine::SQLite) {
    dir_ = fs::temp_directory_path() / ("qv-ado-" + tag);
    fs::create_directories(dir_);
    file_ = dir_ / "test.db";
    detail::OpenSqlite(file_.string(), 30, true);  // creates the file, in WAL mode
    connstr_ = "Provider=SQLite;Data Source=" + file_.string();
    return;
  }
  admin_connstr_ = PgConnstr();
  if (admin_connstr_.empty())
    throw vb::ScriptError(err::kProvider, "PostgreSQL not available: QV_PG_CONNSTR is not set");
  name_ = "qv_test_" + tag;
  auto admin = std::make_shared<Connection>();
  admin->Open(admin_connstr_);
  // The name goes in unquoted, which works because it holds only lower-case letters, digits and
  // underscores. PostgreSQL lets template0 be copied with any encoding, while another template
  // must match its own.
  admin->ExecuteScript("CREATE DATABASE " + name_ + " ENCODING 'UTF8' TEMPLATE template0");
  connstr_ = WithDatabase(admin_connstr_, name_);
}

TestDatabase::~TestDatabase() {
  try {
    // Pooled connections are closed first, so that none still holds the file or the database when
    // it is removed.
    ClosePooledConnections(connstr_);
    if (engine_ == Engine::SQLite) {
      // With an error code, remove_all reports a failed deletion there instead of throwing; the
      // result is ignored.
      std::error_code ec;
      fs::remove_all(dir_, ec);
    } else if (!name_.empty()) {
      auto admin = std::make_shared<Connection>();
      // PostgreSQL refuses to drop the database a session is connected to, so the drop runs from
      // the admin connection.
      admin->Open(admin_connstr_);
      admin->ExecuteScript("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
  } catch (...) {
  }
}

ConnectionRef TestDatabase::Connect() const {
  auto conn = std::make_shared<Connection>();
  conn->Open(connstr_);
  return conn;
}

void TestDatabase::Build(bool with_demo) const {
  auto conn = Connect();
  BuildDatabase(*conn, SourceDbDir(), with_demo);
}

PGconn* ConnectOutside(std::string_view connstr) {
  const detail::ConnSpec spec = detail::ParseConnectionString(connstr);
  // The arrays hold pointers into the strings of spec, which must therefore outlive the connect
  // call. Both end with a null pointer, as libpq expects.
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : spec.pg) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // libpq can return a session that failed to connect, so the caller checks PQstatus before use
  // and calls PQfinish in either case.
  return PQconnectdbParams(keys.data(), values.data(), 0);
}

}  // namespace qv::ado::testing
