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
  // What the last settings read on it gave, kept on classes that run the prologue more than
  // once (see SettingsFromBefore): the engine's answer it came from, held weakly, and the value
  // each settings field took (none where the row lacks the column).
  std::weak_ptr<const void> settings_answer;
  std::vector<std::optional<Variant>> settings;
};
thread_local OpenedByPrologue t_opened;
thread_local uint64_t t_settings_reused = 0;

// Whether `cls` lists the prologue in more than one block (the class this thread asked last
// is remembered).
bool RunsPrologueTwice(const PageClass& cls) {
  thread_local const PageClass* last = nullptr;
  thread_local bool twice = false;
  if (&cls == last) return twice;
  int runs = 0;
  for (const Block& b : cls.blocks()) {
    auto* fn = b.body.target<void (*)(PageObject&)>();
    if (fn && (*fn == &PagePrologue || *fn == &GuardedPagePrologue)) ++runs;
  }
  last = &cls;
  twice = runs > 1;
  return twice;
}

// The answer the engine keeps for the settings read on `conn` (the object itself), else null.
std::shared_ptr<const void> KeptSettingsAnswer(ado::Connection& conn) {
  try {
    return conn.KeptFirstAnswer(kSettingsQuery, {}, ado::Connection::FirstValueRead::KeysetOpen);
  } catch (...) {
    return nullptr;  // the read runs, and meets whatever this met
  }
}

// The settings read of a prologue on the connection its page's previous prologue left
// (KeptConnection) gives again what it gave then when the engine would answer it from the very
// answer it took its row from then: the same rows and description, and nothing run, opened or
// changed on the connection (Connection::KeptFirstAnswer). The fields then take the values
// they took then (once: a third run reads again); the steps after the read run as they do after
// any read.
bool SettingsFromBefore(PageObject& page) {
  if (t_opened.settings.empty() || t_opened.settings_answer.expired()) return false;
  std::shared_ptr<ado::Connection> conn = t_opened.conn.lock();
  if (!conn) return false;
  const std::shared_ptr<const void> answer = KeptSettingsAnswer(*conn);
  const std::weak_ptr<const void>& before = t_opened.settings_answer;
  if (!answer || answer.owner_before(before) || before.owner_before(answer)) return false;
  page[f::sqlconfig] = Variant(kSettingsQuery);
  page[f::rsconfig] = Variant::Nothing();
  // The values are moved in: a later run on the page reads the row again (and keeps it again).
  for (size_t i = 0; i < std::size(kSiteConfigFieldNames); ++i) {
    if (t_opened.settings[i]) page[kSiteConfigHandles[i]] = std::move(*t_opened.settings[i]);
  }
  t_opened.settings.clear();
  t_opened.settings_answer.reset();
  ++t_settings_reused;
  return true;
}

// After a settings read that found its row: what SettingsFromBefore needs, on a class that runs
// the prologue again (for others nothing is kept). `taken[i]`: whether field i took a value.
void KeepSettings(PageObject& page, const std::array<bool, std::size(kSiteConfigFieldNames)>& taken) {
  t_opened.settings.clear();
  t_opened.settings_answer.reset();
  if (t_opened.page != &page || !RunsPrologueTwice(page.page_class())) return;
  std::shared_ptr<ado::Connection> conn = t_opened.conn.lock();
  if (!conn) return;
  const std::shared_ptr<const void> answer = KeptSettingsAnswer(*conn);
  if (!answer) return;  // nothing kept: the next run reads
  t_opened.settings.resize(std::size(kSiteConfigFieldNames));
  for (size_t i = 0; i < std::size(kSiteConfigFieldNames); ++i) {
    if (taken[i]) t_opened.settings[i] = page[kSiteConfigHandles[i]];
  }
  t_opened.settings_answer = answer;
}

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

// The fields set once the settings fields hold the row's values.
void AfterSettings(PageObject& page) {
  resume_next([&] { page[f::userlock] = Variant(static_cast<int16_t>(1)); });
  resume_next([&] { page[f::Web_url] = vb::Concat(page[f::WebUrl], page[f::strDir]); });
}

// The settings row read into the fields; false when the read found no row and ended the page.
bool ReadSettings(PageObject& page) {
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
    return false;
  }
  std::shared_ptr<ado::Recordset> rs;
  resume_next([&] { rs = page[f::rsconfig].As<ado::Recordset>(); });
  // The columns of the names, found once for the statement's description (every page reads
  // this row); read by name when they could not be found.
  thread_local ado::ColumnIndexes settings_columns(kSiteConfigFieldNames);
  std::span<const int32_t> columns;
  if (rs) resume_next([&] { columns = settings_columns.Of(*rs); });
  std::array<bool, std::size(kSiteConfigFieldNames)> taken{};
  for (size_t i = 0; i < std::size(kSiteConfigFieldNames); ++i) {
    // A column the row lacks leaves its field as it was. Each field holds the column's text: a
    // text column's value is moved in as it comes, any other is converted.
    taken[i] = resume_next([&] {
      Variant v = columns.empty() ? rs->Get(kSiteConfigFieldNames[i]) : rs->Get(columns[i]);
      Variant& field = page[kSiteConfigHandles[i]];
      if (v.is_string()) {
        field = std::move(v);
      } else {
        field = Variant(std::move(v).Text());
      }
    });
  }
  AfterSettings(page);
  resume_next([&] { page[f::rsconfig].As<ado::Recordset>()->Close(); });
  resume_next([&] { page[f::rsconfig] = Variant::Nothing(); });
  rs.reset();
  KeepSettings(page, taken);
  return true;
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
    resume_next([&] { t_opened = {&page, page[f::conn].As<ado::Connection>(), std::move(connstr), {}, {}}; });
  }

  // The settings row: as the page's previous prologue read it, where that is what the read would
  // give (SettingsFromBefore), else read.
  if (kept && SettingsFromBefore(page)) {
    AfterSettings(page);
  } else if (!ReadSettings(page)) {
    return;
  }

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

uint64_t SettingsReusedOnThread() { return t_settings_reused; }

void GuardedPagePrologue(PageObject& page) {
  if (!RequestIsClean()) return;
  RunPrologue(page);
}

namespace {

// A statistics counter's name resolved once, as helper and as field.
struct CounterName {
  explicit CounterName(std::string_view name) : helper(name), field(name) {}
  HelperName helper;
  Field field;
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

const CounterName kYesterdayInfoAll{"yesterdayinfo_all"};
const CounterName kAllUser{"allQv_User"};
const CounterName kAllInfoSale{"allinfo_sale"};
const CounterName kAllInfoBuy{"allinfo_buy"};
const CounterName kZxshangjiAll{"zxshangji_all"};
const CounterName kZixunAll{"zixun_all"};
const CounterName kSortAll{"sort_all"};
const CounterName kTypeAll{"type_all"};
const CounterName kZixunDatetime{"zixun_datetime"};
const CounterName kTodayInfoSale{"todayinfo_sale"};
const CounterName kTodayInfoBuy{"todayinfo_buy"};

}  // namespace

Variant CounterValue(PageObject& page, std::string_view name) { return CounterValue(page, CounterName(name)); }

void FillDisplayFields(PageObject& page) {
  auto set = [&](const Field& target, auto&& value_of) { resume_next([&] { page[target] = value_of(); }); };
  auto copy = [&](const Field& target, const Field& source) {
    resume_next([&] {
      const Variant& from = page[source];
      Variant& to = page[target];
      // A field that holds the same text already (from the page's previous run) keeps it.
      if (to.is_string() && from.is_string() && to.as_string() == from.as_string()) return;
      to = from;
    });
  };
  auto counter = [&](const CounterName& name) { return CounterValue(page, name); };
  // A counter shown twice (its count and its formatted figure, the day counts and their sum)
  // gives its first value again (the count is the same on the page's one read snapshot); one
  // that gave nothing (it failed, and logged why) is asked anew.
  Variant all_user, all_sale, all_buy, all_zxshangji, today_sale, today_buy;
  auto kept = [&](const CounterName& name, Variant& value) {
    Variant v = counter(name);
    if (!v.is_empty()) value = v;
    return v;
  };
  auto again = [&](const CounterName& name, const Variant& value) {
    return value.is_empty() ? counter(name) : value;
  };
  auto formatted = [&](const CounterName& name, const Variant& value) {
    return Variant(vb::FormatNumber(again(name, value), 0));
  };

  copy(f::Qv_WebUrl, f::WebUrl);
  copy(f::Qv_Webname, f::WebName);
  copy(f::Qv_Title, f::WebName);
  copy(f::Qv_tel, f::Systemtel);
  copy(f::Qv_L_TARVONINEME, f::WebName);
  copy(f::Qv_L_TARVONIURL, f::WebUrl);
  copy(f::Qv_L_SYSTEMTEL, f::Systemtel);
  copy(f::Qv_hotfax, f::hotfax);
  copy(f::Qv_add, f::add);
  copy(f::Qv_yb, f::yb);
  copy(f::Qv_SystemEmail, f::SystemEmail);
  set(f::Qv_yesterdayinfo_all, [&] { return counter(kYesterdayInfoAll); });
  set(f::Qv_allQv_User, [&] { return kept(kAllUser, all_user); });
  set(f::Qv_allinfo_sale, [&] { return kept(kAllInfoSale, all_sale); });
  set(f::Qv_allinfo_buy, [&] { return kept(kAllInfoBuy, all_buy); });
  set(f::Qv_zxshangji_all, [&] { return kept(kZxshangjiAll, all_zxshangji); });
  set(f::Qv_zixun_all, [&] { return counter(kZixunAll); });
  set(f::Qv_sort_all, [&] { return counter(kSortAll); });
  set(f::Qv_type_all, [&] { return counter(kTypeAll); });
  set(f::Qv_zixun_datetime, [&] { return counter(kZixunDatetime); });
  copy(f::Qv_Web_description, f::Web_description);
  copy(f::Qv_Web_keywords, f::Web_keywords);
  copy(f::Qv_WebName1, f::WebName1);
  set(f::Qv_Web_Url, [&] { return vb::Concat(page[f::WebUrl], page[f::strDir]); });
  set(f::Qv_FormatDatedate, [&] {
    Variant today(vb::Date());
    std::string text;
    if (AppendFormatDate(text, today, 1)) return Variant(std::move(text));
    Variant style(static_cast<int16_t>(1));
    return FormatDate(page, today, style);
  });
  set(f::Qv_nows, [] { return Variant(vb::Now()); });
  set(f::Qv_dates, [] {
    const vb::YearMonthDay today = vb::DateOf(Variant(vb::Date()));
    return Variant(std::to_string(today.year) + "." + std::to_string(today.month));
  });
  set(f::Qv_todayinfo_sale, [&] { return kept(kTodayInfoSale, today_sale); });
  set(f::Qv_todayinfo_buy, [&] { return kept(kTodayInfoBuy, today_buy); });
  set(f::Qv_formatnumberUser, [&] { return formatted(kAllUser, all_user); });
  set(f::Qv_formatnumbersale, [&] { return formatted(kAllInfoSale, all_sale); });
  set(f::Qv_formatnumberbuy, [&] { return formatted(kAllInfoBuy, all_buy); });
  set(f::Qv_formatnumberall, [&] { return formatted(kZxshangjiAll, all_zxshangji); });
  set(f::Qv_todayinfot, [&] {
    // Sales first, then buys: the counts run (and log) in this order.
    const Variant sale = AsNumber(again(kTodayInfoSale, today_sale));
    const Variant buy = AsNumber(again(kTodayInfoBuy, today_buy));
    return vb::Add(sale, buy);
  });
  set(f::Qv_Myworldname, [] { return Variant(Request().Cookies().Value("Myworldname")); });
  // The boxes' texts with their line ends, joined once.
  static const std::string text_area1 = std::string(kTextArea1) + "\r\n";
  static const std::string text_area2 = std::string(kTextArea2) + "\r\n";
  static const std::string text_area3 = std::string(kTextArea3) + "\r\n";
  static const std::string text_area4 = std::string(kTextArea4) + "\r\n";
  set(f::Qv_TEXTAREAs, [] { return Variant(std::string_view(text_area1)); });
  set(f::Qv_TEXTAREAs201, [] { return Variant(std::string_view(text_area2)); });
  set(f::Qv_TEXTAREAs301, [] { return Variant(std::string_view(text_area3)); });
  set(f::Qv_TEXTAREAs401, [] { return Variant(std::string_view(text_area4)); });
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
