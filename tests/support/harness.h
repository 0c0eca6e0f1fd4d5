// PageHarness: drives one page class the way a host page does, for page tests. It builds a fresh
// database from db/ (SQLite, or PostgreSQL when asked and available), a temporary site root and
// error-log folder, a private folder (with the collection database when asked), in-memory
// request/session/application objects and a fixed clock; creates
// the page by programmatic identifier; calls its blocks in ascending order, stopping after the
// abort code or once the response was ended or redirected; and exposes the response, the
// fields, the database and the ErrorLog lines. One harness per test, on the test's thread.
//
//   PageHarness h;                                  // SQLite, schema + demo data
//   h.Query("action=1&page=2").AdminLogin("admin", {"03", "04"});
//   h.Run("Quelvarin.Class10");
//   EXPECT_EQ(h.Body(), "...");  EXPECT_TRUE(h.ErrorLog().empty());
#pragma once

#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/page_object.h"
#include "platform/ado/ado.h"
#include "platform/ado/testing.h"
#include "platform/com/com.h"
#include "platform/vb/variant.h"

namespace qv::frame::testing {

using Engine = ado::testing::Engine;

struct HarnessOptions {
  Engine engine = Engine::SQLite;
  bool build_schema = true;  // run db/schema/<engine>/*.sql
  bool with_demo = true;     // then db/demo/*.sql
  // The fixed test clock (local time); default 2008-07-05 10:30:00.
  vb::DateValue now = vb::DateValue{39634.4375};
  // Application value "AdminCookieKey" (empty: no key, nobody is logged in).
  std::string admin_cookie_key = "test-admin-cookie-key";
  // The registry behind Server.CreateObject (null: the process-wide one); must outlive the run.
  const com::Registry* registry = nullptr;
  // Creates the collection database with its demo items in the private folder.
  bool collection_database = false;
};

// How a run ended.
struct RunOutcome {
  std::vector<int> blocks_run;  // block numbers called, in order
  bool aborted = false;         // the last block raised the abort code
  bool ended = false;           // the response was ended
  bool redirected = false;      // the response was redirected
};

class PageHarness {
 public:
  explicit PageHarness(HarnessOptions options = {});
  explicit PageHarness(Engine engine);
  ~PageHarness();
  PageHarness(const PageHarness&) = delete;
  PageHarness& operator=(const PageHarness&) = delete;

  // ---- The request (set before Create/Run) ----
  // The raw query string ("a=1&b=%27x"), URL-encoded as a browser sends it.
  PageHarness& Query(std::string query_string);
  // A raw form body (application/x-www-form-urlencoded); makes the request a POST.
  PageHarness& Form(std::string body);
  // A plain cookie.
  PageHarness& Cookie(std::string name, std::string value);
  // One key of a keyed cookie (Cookies(name)(key)).
  PageHarness& CookieKey(std::string name, std::string key, std::string value);
  // A server variable ("REMOTE_ADDR", "HTTP_REFERER" ...). URL, SCRIPT_NAME, SERVER_NAME,
  // SERVER_PORT, HTTPS, REMOTE_ADDR, LOCAL_ADDR and HTTP_HOST have defaults for the page.
  PageHarness& ServerVariable(std::string name, std::string value);
  // The request method ("GET" by default, "POST" after Form).
  PageHarness& Method(std::string method);
  // A valid administrator cookie Velmarto for `name` with permission `codes`, issued now.
  PageHarness& AdminLogin(std::string name, std::vector<std::string> codes);
  // A session value (MemberSession keys "id", "flag", "user", "SafeCode" ...).
  PageHarness& SessionValue(std::string name, vb::Variant value);
  // An application value; connstr, ProgramLb ("SQL"), db and AdminCookieKey are preset.
  PageHarness& ApplicationValue(std::string name, vb::Variant value);

  // ---- Running ----
  // Creates the page object by programmatic identifier ("Quelvarin.Class10") or class name.
  PageObject& Create(std::string_view prog_id);
  // Creates a page object of a class given directly (test-only classes).
  PageObject& Create(const PageClass& cls);
  // Calls one block of the created object as a host does; returns false when the block raised
  // the abort code. Other errors never leave a block.
  bool RunBlock(int n);
  // Calls the listed blocks from `from` to `to`, in ascending order, until the abort code or
  // until the response was ended or redirected.
  RunOutcome RunBlocks(int from = 1, int to = std::numeric_limits<int>::max());
  // Calls block `n` as RunBlock does and returns what it wrote into the response.
  std::string RunBlockText(int n);
  // Create + RunBlocks.
  RunOutcome Run(std::string_view prog_id);
  // The created page object.
  PageObject& Page();
  // A field of the page object by name.
  vb::Variant FieldValue(std::string_view name);

  // ---- The response ----
  std::string Body() const;                         // what was written (buffered)
  int Status() const;                               // 200, 302 ...
  std::string Location() const;                     // redirect target, "" without one
  std::string Header(std::string_view name) const;  // a response header, "" without one
  bool Ended() const;                               // Response End called
  bool Redirected() const;                          // Response Redirect called

  // ---- The world around the page ----
  // A new connection to the test database, and the one the harness keeps open.
  ado::ConnectionRef Connect() const;
  ado::Connection& Db();
  // Runs a statement on Db() (setup and checks).
  void Exec(std::string_view sql, const ado::Params& params = {});
  // The first column of the first row of a query, Empty when there is no row.
  vb::Variant Scalar(std::string_view sql, const ado::Params& params = {});
  // The database's connection string (the application value connstr).
  const std::string& ConnStr() const;
  Engine engine() const;
  // The temporary site root (MapPath maps "/" here) and the error-log folder.
  const std::filesystem::path& SiteRoot() const;
  // The temporary private folder beside the site root (the application value PrivateFolder).
  const std::filesystem::path& PrivateFolder() const;
  const std::filesystem::path& ErrorLogFolder() const;
  // The ErrorLog lines written so far, without their CRLF.
  std::vector<std::string> ErrorLog() const;
  // The same lines without the date and time and the four blanks ("\p.asp, Velmarto2: ...").
  std::vector<std::string> ErrorLogTexts() const;
  // The in-memory web objects (for what the methods above do not cover).
  struct World;
  World& world();

 private:
  std::unique_ptr<World> w_;
};

// The text of the host page file `file` (relative to the source tree's host/pages, such as
// "admin/about/index.asp"); "" when there is none.
std::string ReadHostPage(std::string_view file);
// The block numbers a host page text calls ("<% VelmartoN %>"), in the order it calls them.
std::vector<int> HostPageBlockCalls(std::string_view html);
// The block numbers a page class lists, in ascending order.
std::vector<int> ListedBlocks(const PageClass& cls);
// Makes every `event` ("UPDATE" or "DELETE") of a row of `table` whose `column` equals `value`
// fail on the harness's engine (a trigger raising "refused"); the other rows stay writable.
void RefuseWrites(PageHarness& h, std::string_view event, const std::string& table, const std::string& column,
                  int value);

// A form's fields as the body a browser posts ("a=1&b=%E5%8D%96"): each name and value
// URL-encoded, the pairs joined with "&".
using FormFields = std::vector<std::pair<std::string, std::string>>;
std::string FormBody(const FormFields& fields);

}  // namespace qv::frame::testing
