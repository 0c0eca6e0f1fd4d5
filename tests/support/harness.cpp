// The page-test harness: one fresh database, site root, error-log folder, set of in-memory web
// objects and fixed clock per harness, and the host's block loop. The request is assembled from
// the parts a test sets and built when the page object is created.
#include "tests/support/harness.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "admin/timing/collection_database.h"
#include "frame/admin_cookie.h"
#include "frame/error_log.h"
#include "frame/private_files.h"
#include "platform/ado/schema.h"
#include "platform/ado/testing.h"
#include "platform/vb/clock.h"
#include "platform/web/codec.h"
#include "platform/web/objects.h"
#include "registry/class_table.h"
#include "tests/support/temp_dir.h"

namespace qv::frame::testing {

namespace fs = std::filesystem;

namespace {

// Turns a page path written with backslashes into the forward-slash form used for the URL
// variables and the server object: "\p.asp" becomes "/p.asp". Other characters pass unchanged.
std::string SitePath(std::string_view page_path) {
  std::string p(page_path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

}  // namespace

// The state behind one harness. Members are initialised in declaration order and destroyed in
// reverse, so the order matters: options comes before the clock and database that read it, and
// temp_dir before the paths derived from it.
struct PageHarness::World {
  HarnessOptions options;
  vb::ScopedClock clock;
  ado::testing::TestDatabase database;
  ado::ConnectionRef db;
  qv::testing::TempDir temp_dir{"page"};
  fs::path temp;            // temp_dir, removed at the end
  fs::path site_root;       // temp/site
  fs::path private_folder;  // temp/data
  fs::path log_folder;      // temp/log
  ScopedErrorLogFolder log_scope;

  std::shared_ptr<web::MemoryApplication> application = std::make_shared<web::MemoryApplication>();
  std::shared_ptr<web::MemorySession> session = std::make_shared<web::MemorySession>();
  // Null until Build runs, as is server. The response exists from the start, so Body() and
  // Status() can be called before a page is created.
  std::shared_ptr<web::MemoryRequest> request;
  std::shared_ptr<web::BufferedResponse> response = std::make_shared<web::BufferedResponse>();
  std::shared_ptr<web::SiteServer> server;

  std::string query_string;
  std::string form_body;
  // Unset means Build derives the method from the form body; a set value wins over that.
  std::optional<std::string> method;
  std::vector<std::pair<std::string, std::string>> plain_cookies;
  // One entry per cookie name, holding its key/value pairs in the order they were first set.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> keyed_cookies;
  std::vector<std::pair<std::string, std::string>> server_variables;

  PageObjectRef page;

  // log_scope receives the log path before that folder exists; the body creates it. The private
  // folder has to be made before the collection database is written into it.
  explicit World(HarnessOptions o)
      : options(std::move(o)),
        clock(options.now),
        database(options.engine),
        temp(temp_dir.path()),
        site_root(temp / "site"),
        private_folder(temp / "data"),
        log_folder(temp / "log"),
        log_scope(temp / "log") {
    fs::create_directories(site_root);
    fs::create_directories(private_folder);
    if (options.collection_database) {
      pages::timing::CreateCollectionDatabase(private_folder, ado::testing::SourceDbDir(), /*with_demo=*/true);
    }
    fs::create_directories(log_folder);
    // Both branches leave db open, so Db(), Exec() and Scalar() work without a schema too; a test
    // that turns build_schema off creates its own tables.
    if (options.build_schema) {
      db = database.Connect();
      ado::BuildDatabase(*db, ado::testing::SourceDbDir(), options.with_demo);
    } else {
      db = database.Connect();
    }
    // Preset before the test can call ApplicationValue, so a value the test sets under the same
    // name replaces the preset.
    application->Set("connstr", vb::Variant(database.connstr()));
    application->Set("ProgramLb", vb::Variant("SQL"));
    application->Set("db", vb::Variant("data"));
    application->Set(kPrivateFolderKey, vb::Variant(private_folder.string()));
    if (!options.admin_cookie_key.empty())
      application->Set("AdminCookieKey", vb::Variant(options.admin_cookie_key));
  }

  ~World() {
    // The page object and whatever it left open go first, then the harness's connection, then
    // the database itself.
    if (page && CurrentPageObject() == page) ReleaseCurrentPageObject();
    page.reset();
    if (db) db->Close();
    db.reset();
    std::error_code ec;
    // A test may have taken rights away from the log folder to make logging fail. Giving them back
    // to the owner first lets remove_all empty it. Errors land in ec because a destructor must not
    // throw.
    fs::permissions(log_folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(temp, ec);
  }

  // Joins the cookies into one header value, plain ones first whatever the order of the calls.
  // Cookie("a", "1") and Cookie("b", "2") give "a=1; b=2". Plain names and values go in as given,
  // while the name of a keyed cookie is URL-encoded here.
  std::string CookieHeader() const {
    std::string h;
    auto add = [&](const std::string& part) {
      if (!h.empty()) h += "; ";
      h += part;
    };
    for (const auto& [name, value] : plain_cookies) add(name + "=" + value);
    for (const auto& [name, keys] : keyed_cookies)
      add(web::UrlEncode(name) + "=" + web::MakeKeyedCookieValue(keys));
    return h;
  }

  // Assembles request, server and response for one page. The parts are copied, not moved out of
  // this object, so a second Create on the same harness sends the same query, form and cookies
  // again. Session and application are not rebuilt and carry over from page to page.
  void Build(const PageClass& cls) {
    std::string path = SitePath(cls.page_path());
    web::RequestParts parts;
    parts.query_string = query_string;
    parts.form_body = form_body;
    parts.cookie_header = CookieHeader();
    // Looks at what the test set, ignoring case, so ServerVariable("https", "on") suppresses the
    // "HTTPS" default instead of leaving two entries.
    auto has = [&](std::string_view name) {
      for (const auto& [k, v] : server_variables) {
        if (web::EqualsIgnoreCase(k, name)) return true;
      }
      return false;
    };
    auto dflt = [&](std::string name, std::string value) {
      if (!has(name)) parts.server_variables.emplace_back(std::move(name), std::move(value));
    };
    for (const auto& kv : server_variables) parts.server_variables.push_back(kv);
    dflt("URL", path);
    dflt("SCRIPT_NAME", path);
    dflt("PATH_INFO", path);
    dflt("SERVER_NAME", "localhost");
    dflt("SERVER_PORT", "80");
    dflt("HTTPS", "off");
    dflt("REMOTE_ADDR", "127.0.0.1");
    dflt("LOCAL_ADDR", "127.0.0.1");
    dflt("HTTP_HOST", "localhost");
    dflt("QUERY_STRING", query_string);
    // Precedence is a REQUEST_METHOD server variable, then Method(), then the body. Form("")
    // leaves the body empty and so still gives GET.
    dflt("REQUEST_METHOD", method.value_or(form_body.empty() ? "GET" : "POST"));
    // Left out when there are no cookies, so the variable is absent, not empty. This has to run
    // before parts is moved into the request.
    if (!parts.cookie_header.empty()) dflt("HTTP_COOKIE", parts.cookie_header);
    request = std::make_shared<web::MemoryRequest>(std::move(parts));
    server = std::make_shared<web::SiteServer>(site_root, path,
                                               options.registry ? *options.registry : com::Registry::Global());
    // A fresh response per page, so text, status and headers of an earlier page don't show up in
    // the checks of the next one.
    response = std::make_shared<web::BufferedResponse>();
  }
};

// Components are registered before anything else because Create looks page classes up by
// identifier. This runs for each harness, so registration is repeated within one test process.
PageHarness::PageHarness(HarnessOptions options) {
  registry::RegisterAllComponents();
  w_ = std::make_unique<World>(std::move(options));
}

PageHarness::PageHarness(Engine engine) : PageHarness(HarnessOptions{.engine = engine}) {}

// Defined here, where World is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
PageHarness::~PageHarness() = default;

PageHarness& PageHarness::Query(std::string query_string) {
  w_->query_string = std::move(query_string);
  return *this;
}

PageHarness& PageHarness::Form(std::string body) {
  w_->form_body = std::move(body);
  return *this;
}

// Appends without looking for the name, so two calls with one name send two cookies. CookieKey, by
// contrast, replaces.
PageHarness& PageHarness::Cookie(std::string name, std::string value) {
  w_->plain_cookies.emplace_back(std::move(name), std::move(value));
  return *this;
}

// Finds cookie and key ignoring case and overwrites the value, keeping the spelling and position
// of the first call. Setting ("C", "k", "1") and then ("c", "K", "2") leaves one cookie C with
// k=2.
PageHarness& PageHarness::CookieKey(std::string name, std::string key, std::string value) {
  for (auto& [n, keys] : w_->keyed_cookies) {
    if (web::EqualsIgnoreCase(n, name)) {
      for (auto& [k, v] : keys) {
        if (web::EqualsIgnoreCase(k, key)) {
          v = std::move(value);
          return *this;
        }
      }
      keys.emplace_back(std::move(key), std::move(value));
      return *this;
    }
  }
  w_->keyed_cookies.push_back({std::move(name), {{std::move(key), std::move(value)}}});
  return *this;
}

// Replaces an earlier value of the same name, ignoring case, so has() and the request see one
// entry per variable.
PageHarness& PageHarness::ServerVariable(std::string name, std::string value) {
  for (auto& [k, v] : w_->server_variables) {
    if (web::EqualsIgnoreCase(k, name)) {
      v = std::move(value);
      return *this;
    }
  }
  w_->server_variables.emplace_back(std::move(name), std::move(value));
  return *this;
}

PageHarness& PageHarness::Method(std::string method) {
  w_->method = std::move(method);
  return *this;
}

PageHarness& PageHarness::AdminLogin(std::string name, std::vector<std::string> codes) {
  // The key is read now, not when the page is created. A test that changes AdminCookieKey has to
  // do so before this call, or the cookie is signed with the earlier key.
  std::string key = w_->application->Get("AdminCookieKey").Text();
  if (key.empty()) key = "no-key-configured";  // the page will refuse it, as it should
  AdminCookie c = IssueAdminCookie(key, name, JoinAdminCodes(codes), IssueTimeNow());
  // Name, list, issue time and signature come from one issued cookie and belong together. Since
  // CookieKey replaces, a second AdminLogin overwrites all four, and a test can alter a single key
  // afterwards to get a cookie that no longer matches its signature.
  CookieKey(std::string(kAdminCookieName), std::string(kAdminNameKey), c.name);
  CookieKey(std::string(kAdminCookieName), std::string(kAdminListKey), c.list);
  CookieKey(std::string(kAdminCookieName), std::string(kAdminIssuedKey), c.issued);
  CookieKey(std::string(kAdminCookieName), std::string(kAdminSignKey), c.sign);
  return *this;
}

// Takes effect at once on the shared session object, unlike the request parts, which wait for
// Build.
PageHarness& PageHarness::SessionValue(std::string name, vb::Variant value) {
  w_->session->Set(name, std::move(value));
  return *this;
}

PageHarness& PageHarness::ApplicationValue(std::string name, vb::Variant value) {
  w_->application->Set(name, std::move(value));
  return *this;
}

// Tries the identifier as given, then with the library name and a dot in front, so "Class10" works
// as well as the full form. An unknown name throws before Build, leaving the previous page and
// response in place.
PageObject& PageHarness::Create(std::string_view prog_id) {
  const PageClass* cls = registry::FindByProgId(prog_id);
  if (!cls) cls = registry::FindByProgId(std::string(registry::kLibraryName) + "." + std::string(prog_id));
  if (!cls) throw std::invalid_argument("no page class " + std::string(prog_id));
  return Create(*cls);
}

// The returned reference lasts until the next Create, which releases the page.
PageObject& PageHarness::Create(const PageClass& cls_ref) {
  const PageClass* cls = &cls_ref;
  w_->Build(*cls);
  // Must follow Build, which replaces request, server and response; a context made earlier would
  // hold the old ones. It covers the creation and ends when this method returns.
  ScopedCallContext call({w_->application, w_->server, w_->session, w_->request, w_->response});
  // Drop our reference first, as a host page does at its end: the previous object then dies
  // inside the new one's OnCreate, before the new one takes its page context.
  w_->page.reset();
  w_->page = CreatePageObject(*cls);
  return *w_->page;
}

// The abort code is a normal way for a block to stop and becomes false. Another ScriptError is
// rethrown and other exception types aren't caught, so they reach the test.
bool PageHarness::RunBlock(int n) {
  try {
    Page().RunBlock(n);
    return true;
  } catch (const vb::ScriptError& e) {
    if (IsAbort(e)) return false;
    throw;
  }
}

// Relies on blocks() being in ascending order, since it stops at the first number above `to`. With
// blocks 1, 2, 5 and the range 2 to 4, block 1 is skipped, 2 runs and 5 ends the loop. The ended
// check comes before each call, so a response ended during creation runs no block. A block that
// aborts is still listed in blocks_run.
RunOutcome PageHarness::RunBlocks(int from, int to) {
  RunOutcome out;
  for (const Block& b : Page().page_class().blocks()) {
    if (b.number < from) continue;
    if (b.number > to) break;
    if (w_->response->IsEnded()) break;
    out.blocks_run.push_back(b.number);
    if (!RunBlock(b.number)) {
      out.aborted = true;
      break;
    }
  }
  out.ended = w_->response->IsEnded();
  out.redirected = w_->response->RedirectedTo().has_value();
  return out;
}

// Returns the growth of the body: 10 characters before and 25 after give the last 15. If the block
// left the body shorter than it was, the result is "". Text written before an abort is still
// returned, but the abort itself isn't reported.
std::string PageHarness::RunBlockText(int n) {
  size_t before = w_->response->Body().size();
  RunBlock(n);
  const std::string& body = w_->response->Body();
  return body.size() >= before ? body.substr(before) : std::string();
}

RunOutcome PageHarness::Run(std::string_view prog_id) {
  Create(prog_id);
  return RunBlocks();
}

// Guards the methods that need a page: running a block or reading a field before Create throws
// logic_error instead of dereferencing null.
PageObject& PageHarness::Page() {
  if (!w_->page) throw std::logic_error("no page object created yet");
  return *w_->page;
}

vb::Variant PageHarness::FieldValue(std::string_view name) { return Page().field(name); }

std::string PageHarness::Body() const { return w_->response->Body(); }
int PageHarness::Status() const { return w_->response->StatusCode(); }
std::string PageHarness::Location() const { return w_->response->RedirectedTo().value_or(""); }

// The headers are produced for the real system time, not the harness's fixed clock, so a value
// that depends on the time can differ between runs. For a repeated header the first match is
// returned.
std::string PageHarness::Header(std::string_view name) const {
  for (const auto& [k, v] : w_->response->OutgoingHeaders(std::chrono::system_clock::now())) {
    if (web::EqualsIgnoreCase(k, name)) return v;
  }
  return "";
}

bool PageHarness::Ended() const { return w_->response->IsEnded(); }
bool PageHarness::Redirected() const { return w_->response->RedirectedTo().has_value(); }

ado::ConnectionRef PageHarness::Connect() const { return w_->database.Connect(); }
ado::Connection& PageHarness::Db() { return *w_->db; }

void PageHarness::Exec(std::string_view sql, const ado::Params& params) { w_->db->Execute(sql, params); }

// The value is taken out before the recordset is closed. A statement that yields no recordset
// gives Empty, just like a query without rows.
vb::Variant PageHarness::Scalar(std::string_view sql, const ado::Params& params) {
  auto rs = w_->db->Execute(sql, params);
  if (!rs || rs->Eof()) return vb::Variant();
  vb::Variant v = rs->Get(0);
  rs->Close();
  return v;
}

const std::string& PageHarness::ConnStr() const { return w_->database.connstr(); }
Engine PageHarness::engine() const { return w_->database.engine(); }
const fs::path& PageHarness::SiteRoot() const { return w_->site_root; }
const fs::path& PageHarness::PrivateFolder() const { return w_->private_folder; }
const fs::path& PageHarness::ErrorLogFolder() const { return w_->log_folder; }

// Opened in binary so the CRLF pairs arrive unchanged. A log that was never written reads as no
// lines. "a\r\nb\r\n" gives "a" and "b" with no empty line at the end, and a last line without
// CRLF is kept.
std::vector<std::string> PageHarness::ErrorLog() const {
  std::ifstream in(w_->log_folder / std::string(kErrorLogFileName), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> PageHarness::ErrorLogTexts() const {
  std::vector<std::string> out;
  for (const std::string& line : ErrorLog()) {
    // Cuts at the first run of four blanks, so later runs stay in the text: in "x    y" p is 1 and
    // the rest starts at 5. A line without such a run is returned whole.
    size_t p = line.find("    ");
    out.push_back(p == std::string::npos ? line : line.substr(p + 4));
  }
  return out;
}

PageHarness::World& PageHarness::world() { return *w_; }

// The pages are found relative to the source database folder, as its sibling host/pages, so the
// result doesn't depend on the working directory.
std::string ReadHostPage(std::string_view file) {
  std::ifstream in(ado::testing::SourceDbDir().parent_path() / "host" / "pages" / std::string(file),
                   std::ios::binary);
  if (!in) return "";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Matches a block call that stands alone between its delimiters, with optional white space: "<%
// Velmarto2 %> <%Velmarto10%>" gives 2 and 10. A call sharing its delimiters with other script is
// not counted. The text is copied because the iterator walks a std::string that must outlive the
// loop.
std::vector<int> HostPageBlockCalls(std::string_view html) {
  static const std::regex kCall(R"re(<%\s*Velmarto(\d+)\s*%>)re");
  std::vector<int> blocks;
  const std::string text(html);
  for (std::sregex_iterator it(text.begin(), text.end(), kCall), end; it != end; ++it) {
    blocks.push_back(std::stoi((*it)[1]));
  }
  return blocks;
}

std::vector<int> ListedBlocks(const PageClass& cls) {
  std::vector<int> listed;
  for (const Block& b : cls.blocks()) listed.push_back(b.number);
  return listed;
}

// The trigger tests the old row, so with value 7 an update that changes 7 to 8 is refused and one
// that changes 8 to 7 passes. Its name is built from event and table alone, so one database takes
// one such rule per pair; a second call fails on the existing name.
void RefuseWrites(PageHarness& h, std::string_view event, const std::string& table, const std::string& column,
                  int value) {
  const std::string name = "refuse_" + std::string(event) + "_" + table;
  const std::string on = std::string(event) + " ON " + table;
  const std::string v = std::to_string(value);
  if (h.engine() == Engine::SQLite) {
    h.Db().ExecuteScript("CREATE TRIGGER " + name + " BEFORE " + on + " WHEN old." + column + "=" + v +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    // PostgreSQL needs a function for the trigger to call. A BEFORE row trigger that returns null
    // silently skips the row, and NEW is null on DELETE, so COALESCE hands back OLD there and NEW
    // on UPDATE, letting other rows through.
    h.Db().ExecuteScript(
        "CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF OLD." + column + " = " +
        v + " THEN RAISE EXCEPTION 'refused'; END IF; RETURN COALESCE(NEW, OLD); " + "END $$; CREATE TRIGGER " +
        name + " BEFORE " + on + " FOR EACH ROW EXECUTE FUNCTION " + name + "()");
  }
}

// Encoding names and values keeps an "&" or "=" inside them from being read as a separator. An
// empty list gives "", which leaves the request a GET when passed to Form.
std::string FormBody(const FormFields& fields) {
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += '&';
    body += web::UrlEncode(k) + "=" + web::UrlEncode(v);
  }
  return body;
}

}  // namespace qv::frame::testing
