// The page prologue, the display fields, the footer and the site-name block.
//
// Error mode of the prologue: the three application reads run under the block's error
// convention (a failure there is logged by the block wrapper and ends the run); every later
// statement passes over its own failure without a log line. A failed test of a branch counts as
// passed: a settings test that fails writes the settings message, a pattern test that fails is
// a hit. Where the prologue ends or redirects the response it simply returns; it never raises
// the abort code.
#include "frame/prologue.h"

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/writers.h"
#include "platform/ado/ado.h"
#include "platform/vb/clock.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace {

constexpr std::string_view kLogInsert =
    "insert into Qv_web_errlog (Sqlin_IP,SqlIn_Web,SqlIn_FS,SqlIn_CS,SqlIn_SJ) values (?,?,?,?,?)";
// The bound of the log: the newest id, then every row older than the newest kept ones goes
// (ids grow with each row; both statements are served by the primary key).
constexpr std::string_view kLogNewest = "select max(id) from Qv_web_errlog";
constexpr std::string_view kLogPrune = "delete from Qv_web_errlog where id<=?";

// The empty comment boxes of the display fields.
constexpr std::string_view kTextArea1 =
    "<TEXTAREA name=content cols=\"18\" rows=3 style=\"BORDER-RIGHT: #7e9eb7 1px solid; BORDER-TOP: #7e9eb7 1px solid; BORDER-LEFT: #7e9eb7 1px solid; COLOR: #000000; BORDER-BOTTOM: #7e9eb7 1px solid\"></TEXTAREA>";
constexpr std::string_view kTextArea2 =
    "<TEXTAREA name=content cols=\"40\" rows=3 style='border-color: #9A9A9A;color: #000000; border-style: solid; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px; border-left-width: 1px'></TEXTAREA>";
constexpr std::string_view kTextArea3 =
    "<TEXTAREA name=content cols=\"25\" rows=3 id=\"content\" style='border-color: #9A9A9A;color: #000000; border-style: solid; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px; border-left-width: 1px'></TEXTAREA>";
constexpr std::string_view kTextArea4 =
    "<TEXTAREA name=content cols=\"30\" rows=3 style='border-color: #9A9A9A;color: #000000; border-style: solid; border-top-width: 1px; border-right-width: 1px; border-bottom-width: 1px; border-left-width: 1px'></TEXTAREA>";

// The footer's literal pieces around WebName, Web_url and WebUrl1.
constexpr std::string_view kFooterIndent = "      ";
constexpr std::string_view kFooterNotice = ", Copyright &copy; 2005-2008 <a href=\"";
constexpr std::string_view kFooterLinkMid = "\" target=\"_blank\"><font color=#708796><b>·</b>";
constexpr std::string_view kFooterEnd = "</font></a>, All Rights Reserved ,\r\n";

// A counter as a number for the day-count sum: Empty as 0, numeric text as its number.
Variant AsNumber(const Variant& v) {
  Variant x = v.Value();
  if (x.is_empty()) return Variant(static_cast<int16_t>(0));
  if (x.is_string()) return Variant(vb::CDbl(x));
  return x;
}

// The number of rows the attack log keeps: the application value when it is a whole positive
// number, else the default.
int64_t AttackLogRows() {
  const std::string text = Application().Get(kAttackLogRowsKey).Text();
  if (text.empty() || text.size() > 15) return kDefaultAttackLogRows;
  int64_t rows = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultAttackLogRows;
    rows = rows * 10 + (c - '0');
  }
  return rows > 0 ? rows : kDefaultAttackLogRows;
}

// One attack-log row, then the oldest rows beyond the bound go. Raises on a failed statement.
void LogAttack(ado::Connection& conn, std::string_view key) {
  const web::Request& req = Request();
  ado::Params params{Variant(AttackLogValue(req.ServerVariable("REMOTE_ADDR"))),
                     Variant(AttackLogValue(req.ServerVariable("URL"))), Variant("GET"),
                     Variant(AttackLogValue(key)), Variant(AttackLogValue(req.QueryString().ItemText(key)))};
  conn.Execute(kLogInsert, params);
  const int64_t rows = AttackLogRows();
  int64_t newest = 0;
  if (auto rs = conn.Execute(kLogNewest); rs && !rs->Eof() && !rs->Get(0).is_null()) {
    newest = static_cast<int64_t>(vb::CDbl(rs->Get(0)));
  }
  if (newest > rows) conn.Execute(kLogPrune, {Variant(newest - rows)});
}

// The connection the last prologue on this thread opened, for the page it opened it for. A page
// that runs the prologue a second time (its block list says so) keeps that connection when it is
// still the page's, nothing else holds it (no record set, no other field or variable: no one could
// tell it from a new object), and it is open on the same connection string with the prologue's
// timeout and no transaction. A new one would be the pool's session given back and taken out
// again, whose reads would differ only by being a snapshot later, while the page's reads are to
// share one snapshot (ShareReadSnapshot); a write between the two still shows in the reads after
// it, as on any connection.
struct OpenedByPrologue {
  const PageObject* page = nullptr;
  std::weak_ptr<ado::Connection> conn;
  std::string connstr;
};
thread_local OpenedByPrologue t_opened;

// The connection in the page's field `conn` when the page's previous prologue opened it for
// `connstr` and it is as the prologue left it; null otherwise.
std::shared_ptr<ado::Connection> KeptConnection(PageObject& page, const std::string& connstr) {
  if (t_opened.page != &page || t_opened.connstr != connstr) return nullptr;
  std::shared_ptr<ado::Connection> kept = t_opened.conn.lock();
  if (!kept || page[f::conn].TryAs<ado::Connection>().get() != kept.get()) return nullptr;
  if (kept.use_count() != 2) return nullptr;  // held here and by the page's field only
  if (kept->State() != ado::adStateOpen || kept->InTransaction() ||
      kept->CommandTimeout() != kPageCommandTimeout) {
    return nullptr;
  }
  return kept;
}

// The prologue after the optional guard: application values, connection, settings, the URL
// check, the display fields.
void RunPrologue(PageObject& page) {
  // Application values, under the block's error convention.
  page[f::ProgramLb] = Application().Get("ProgramLb");
  page[f::connstr] = Application().Get("connstr");
  page[f::db] = Application().Get("db");

  // From here on every statement passes over its own failure.
  // The page's connection: the one its previous prologue opened, else a new one.
  std::string connstr;
  const bool connstr_read = resume_next([&] { connstr = page[f::connstr].Text(); });
  const bool kept = connstr_read && KeptConnection(page, connstr);
  if (!kept) {
    t_opened = OpenedByPrologue();
    bool failed = false;
    failed |= !resume_next([&] { page[f::conn] = Variant(Server().CreateObject("ADODB.Connection")); });
    failed |= !resume_next([&] { page[f::conn].As<ado::Connection>()->SetCommandTimeout(kPageCommandTimeout); });
    failed |= !resume_next([&] {
      // The field's text as read above (the field is not written in between).
      auto conn = page[f::conn].As<ado::Connection>();
      if (connstr_read) {
        conn->Open(connstr);
      } else {
        conn->Open(page[f::connstr].Text());
      }
    });
    if (failed) {
      resume_next([&] { page[f::conn] = Variant::Nothing(); });
      resume_next([] { Write(kConnectionMessage); });
      resume_next([] { Response().End(); });
      return;
    }
    // The page's reads see one snapshot, taken at the first of them (a write ends it first).
    resume_next([&] { page[f::conn].As<ado::Connection>()->ShareReadSnapshot(); });
    resume_next([&] { t_opened = {&page, page[f::conn].As<ado::Connection>(), std::move(connstr)}; });
  }

  // The settings row.
  resume_next([&] { page[f::sqlconfig] = Variant(kSettingsQuery); });
  resume_next([&] { page[f::rsconfig] = Variant(Server().CreateObject("ADODB.Recordset")); });
  // A read that fails on the connection (it was lost, or the server went away) is told as a
  // connection failure, not as missing settings. The record set may read its first rows only
  // when asked for them, so both steps are watched.
  bool connection_lost = false;
  auto watched = [&](auto&& statement) {
    return [&, statement] {
      try {
        statement();
      } catch (const vb::ScriptError& e) {
        connection_lost |= e.number() == ado::err::kProvider;
        throw;
      }
    };
  };
  resume_next(watched([&] {
    page[f::rsconfig].As<ado::Recordset>()->Open(page[f::sqlconfig], page[f::conn], Variant(ado::adOpenKeyset),
                                                 Variant(ado::adLockReadOnly));
  }));
  bool no_row = true;  // a test that cannot be evaluated counts as no settings
  resume_next(watched([&] {
    auto rs = page[f::rsconfig].As<ado::Recordset>();
    no_row = rs->Bof() && rs->Eof();
  }));
  if (no_row) {
    resume_next([&] { Write(connection_lost ? kConnectionMessage : kSettingsMessage); });
    resume_next([] { Response().End(); });
    return;
  }
  std::shared_ptr<ado::Recordset> rs;
  resume_next([&] { rs = page[f::rsconfig].As<ado::Recordset>(); });
  // The columns of the names, found once for the statement's description (every page reads
  // this row); read by name when they could not be found.
  thread_local ado::ColumnIndexes settings_columns(kSiteConfigFieldNames);
  std::span<const int32_t> columns;
  if (rs) resume_next([&] { columns = settings_columns.Of(*rs); });
  for (size_t i = 0; i < std::size(kSiteConfigFieldNames); ++i) {
    // A column the row lacks leaves its field as it was. Each field holds the column's text: a
    // text column's value is moved in as it comes, any other is converted.
    resume_next([&] {
      Variant v = columns.empty() ? rs->Get(kSiteConfigFieldNames[i]) : rs->Get(columns[i]);
      Variant& field = page[kSiteConfigHandles[i]];
      if (v.is_string()) {
        field = std::move(v);
      } else {
        field = Variant(std::move(v).Text());
      }
    });
  }
  resume_next([&] { page[f::userlock] = Variant(static_cast<int16_t>(1)); });
  resume_next([&] { page[f::Web_url] = vb::Concat(page[f::WebUrl], page[f::strDir]); });
  resume_next([&] { page[f::rsconfig].As<ado::Recordset>()->Close(); });
  resume_next([&] { page[f::rsconfig] = Variant::Nothing(); });
  rs.reset();

  // The URL parameter check.
  resume_next([&] { page[f::Fy_In] = Variant(kUrlPatternList); });
  static const std::vector<std::string> patterns = vb::Split(kUrlPatternList, "|");  // the list is a constant
  // The field's array, built once and copied into each page (only ever read here).
  static const Variant pattern_array(std::vector<Variant>(patterns.begin(), patterns.end()));
  resume_next([&] { page[f::Fy_Inf] = pattern_array; });
  bool has_query = true;  // a test that cannot be evaluated counts as passed
  resume_next([&] { has_query = !Request().QueryStringText().empty(); });
  if (has_query) {
    std::vector<std::string> keys;
    resume_next([&] { keys = Request().QueryString().Keys(); });
    for (const std::string& key : keys) {
      resume_next([&] { page[f::Fy_Get] = Variant(key); });
      // The value in lower case, once for all the patterns; nullopt when it cannot be read.
      std::optional<std::string> value;
      resume_next([&] { value = vb::LCase(Request().QueryString().ItemText(key)); });
      // The pattern index Fy_Xh steps through the list; nothing reads it between the steps, so
      // it is stored once, at the pattern that hit or at the last one.
      const auto count = static_cast<int16_t>(patterns.size());
      int16_t x = 0;
      // A value that cannot be read counts as a hit.
      while (value && x < count && value->find(patterns[static_cast<size_t>(x)]) == std::string::npos) ++x;
      const bool hit = x < count;
      if (count > 0) resume_next([&] { page[f::Fy_Xh] = Variant(hit ? x : static_cast<int16_t>(count - 1)); });
      if (!hit) continue;
      resume_next([&] { LogAttack(*page[f::conn].As<ado::Connection>(), key); });
      resume_next([] { Response().Redirect(kAttackRedirect); });
      return;
    }
  }

  // The display fields.
  FillDisplayFields(page);
}

}  // namespace

std::string AttackLogValue(std::string_view value) {
  if (value.size() <= kAttackLogValueBytes) return std::string(value);
  std::size_t cut = kAttackLogValueBytes;
  // Back to the start of the character that the cut would split.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + std::string(kAttackLogCutMark);
}

void PagePrologue(PageObject& page) { RunPrologue(page); }

void GuardedPagePrologue(PageObject& page) {
  if (!RequestIsClean()) return;
  RunPrologue(page);
}

namespace {

// A statistics counter's name resolved once, as helper and as field.
struct CounterName {
  explicit CounterName(std::string_view name, size_t place = 0) : helper(name), field(name), place(place) {}
  HelperName helper;
  Field field;
  size_t place;  // its place among the display fields' counters
};

// CounterValue by handles, without hashing the name on each call.
Variant CounterValue(PageObject& page, const CounterName& name) {
  const Helper* h = page.page_class().FindHelper(name.helper);
  if (h && h->params.empty()) {
    HelperArgs none;
    return page.CallHelper(*h, none);
  }
  if (page.has_field(name.field)) return page[name.field];
  return Variant();
}

const CounterName kYesterdayInfoAll{"yesterdayinfo_all", 0};
const CounterName kAllUser{"allQv_User", 1};
const CounterName kAllInfoSale{"allinfo_sale", 2};
const CounterName kAllInfoBuy{"allinfo_buy", 3};
const CounterName kZxshangjiAll{"zxshangji_all", 4};
const CounterName kZixunAll{"zixun_all", 5};
const CounterName kSortAll{"sort_all", 6};
const CounterName kTypeAll{"type_all", 7};
const CounterName kZixunDatetime{"zixun_datetime", 8};
const CounterName kTodayInfoSale{"todayinfo_sale", 9};
const CounterName kTodayInfoBuy{"todayinfo_buy", 10};
constexpr size_t kCounterPlaces = 11;

}  // namespace

Variant CounterValue(PageObject& page, std::string_view name) { return CounterValue(page, CounterName(name)); }

namespace {

// A display field taken from another field as it is.
struct FieldCopy {
  const Field& target;
  const Field& source;
};

// The site's own values, shown under their display names.
const FieldCopy kSiteCopies[] = {
    {f::Qv_WebUrl, f::WebUrl},
    {f::Qv_Webname, f::WebName},
    {f::Qv_Title, f::WebName},
    {f::Qv_tel, f::Systemtel},
    {f::Qv_L_TARVONINEME, f::WebName},
    {f::Qv_L_TARVONIURL, f::WebUrl},
    {f::Qv_L_SYSTEMTEL, f::Systemtel},
    {f::Qv_hotfax, f::hotfax},
    {f::Qv_add, f::add},
    {f::Qv_yb, f::yb},
    {f::Qv_SystemEmail, f::SystemEmail},
};
// The site's description for the page head.
const FieldCopy kHeadCopies[] = {
    {f::Qv_Web_description, f::Web_description},
    {f::Qv_Web_keywords, f::Web_keywords},
    {f::Qv_WebName1, f::WebName1},
};

void CopyFields(PageObject& page, std::span<const FieldCopy> copies) {
  for (const FieldCopy& c : copies) resume_next([&] { page[c.target] = page[c.source]; });
}

// A display field with a counter's value.
struct CounterField {
  const Field& target;
  const CounterName& name;
};

const CounterField kSiteCounts[] = {
    {f::Qv_yesterdayinfo_all, kYesterdayInfoAll},
    {f::Qv_allQv_User, kAllUser},
    {f::Qv_allinfo_sale, kAllInfoSale},
    {f::Qv_allinfo_buy, kAllInfoBuy},
    {f::Qv_zxshangji_all, kZxshangjiAll},
    {f::Qv_zixun_all, kZixunAll},
    {f::Qv_sort_all, kSortAll},
    {f::Qv_type_all, kTypeAll},
    {f::Qv_zixun_datetime, kZixunDatetime},
};
const CounterField kDayCounts[] = {
    {f::Qv_todayinfo_sale, kTodayInfoSale},
    {f::Qv_todayinfo_buy, kTodayInfoBuy},
};
const CounterField kFormattedCounts[] = {
    {f::Qv_formatnumberUser, kAllUser},
    {f::Qv_formatnumbersale, kAllInfoSale},
    {f::Qv_formatnumberbuy, kAllInfoBuy},
    {f::Qv_formatnumberall, kZxshangjiAll},
};

// The counters one fill has read. A counter that gave a value gives that value again when the
// fill asks for it once more (its count is the same on the page's one read snapshot); one that
// gave nothing (it failed, and logged why) is asked anew.
class CounterReads {
 public:
  explicit CounterReads(PageObject& page) : page_(page) {}

  const Variant& operator()(const CounterName& name) {
    Variant& value = values_[name.place];
    if (value.is_empty()) value = CounterValue(page_, name);
    return value;
  }

 private:
  PageObject& page_;
  std::array<Variant, kCounterPlaces> values_;
};

// The display fields' comment boxes, with their line ends.
struct TextAreaField {
  const Field& target;
  std::string text;
};

}  // namespace

void FillDisplayFields(PageObject& page) {
  CounterReads counter(page);
  auto count = [&](std::span<const CounterField> counts) {
    for (const CounterField& c : counts) resume_next([&] { page[c.target] = counter(c.name); });
  };

  CopyFields(page, kSiteCopies);
  count(kSiteCounts);
  CopyFields(page, kHeadCopies);
  resume_next([&] { page[f::Qv_Web_Url] = vb::Concat(page[f::WebUrl], page[f::strDir]); });
  resume_next([&] {
    Variant today(vb::Date());
    Variant style(static_cast<int16_t>(1));
    page[f::Qv_FormatDatedate] = FormatDate(page, today, style);
  });
  resume_next([&] { page[f::Qv_nows] = Variant(vb::Now()); });
  resume_next([&] {
    const vb::YearMonthDay today = vb::DateOf(Variant(vb::Date()));
    page[f::Qv_dates] = Variant(std::to_string(today.year) + "." + std::to_string(today.month));
  });
  count(kDayCounts);
  for (const CounterField& c : kFormattedCounts)
    resume_next([&] { page[c.target] = Variant(vb::FormatNumber(counter(c.name), 0)); });
  resume_next([&] {
    // Sales first, then buys: the counts run (and log) in this order.
    const Variant sale = AsNumber(counter(kTodayInfoSale));
    const Variant buy = AsNumber(counter(kTodayInfoBuy));
    page[f::Qv_todayinfot] = vb::Add(sale, buy);
  });
  resume_next([&] { page[f::Qv_Myworldname] = Variant(Request().Cookies().Value("Myworldname")); });
  static const TextAreaField text_areas[] = {
      {f::Qv_TEXTAREAs, std::string(kTextArea1) + "\r\n"},
      {f::Qv_TEXTAREAs201, std::string(kTextArea2) + "\r\n"},
      {f::Qv_TEXTAREAs301, std::string(kTextArea3) + "\r\n"},
      {f::Qv_TEXTAREAs401, std::string(kTextArea4) + "\r\n"},
  };
  for (const TextAreaField& t : text_areas)
    resume_next([&] { page[t.target] = Variant(std::string_view(t.text)); });
}

void SiteFooter(PageObject& page) {
  Write(kFooterIndent);
  Response().Write(page[f::WebName]);
  Write(kFooterNotice);
  Response().Write(page[f::Web_url]);
  Write(kFooterLinkMid);
  Response().Write(page[f::WebUrl1]);
  Write(kFooterEnd);
  Write(kFooterIndent);
  Write("\r\n");
}

void WebNameBlock(PageObject& page) { Response().Write(page[f::WebName]); }

}  // namespace qv::frame
