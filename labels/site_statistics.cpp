// The site statistics counters and the statistics prologue.
//
// Each counter runs one count query on the page's open connection and returns the first column
// of its single row as a number. The dated counters are written with getdate(), which the data
// layer translates for each engine. The category counters bind the page field ttid as a number.
// Any failure is the counter's own: one ErrorLog line under its name, an Empty result.
#include "labels/site_statistics.h"

#include <optional>
#include <string_view>

#include "frame/fields.h"
#include "frame/prologue.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"

namespace qv::labels {

namespace {

struct Counter {
  std::string_view name;
  std::string_view sql;
};

// In the order the pages declare them.
constexpr Counter kSiteCounters[] = {
    {"zxshangji_all", "select count(vipinfo_id) from vipinfo"},
    {"allinfo_sale", "select count(info_id) from info where type='卖' and flag=1"},
    {"allinfo_buy", "select count(info_id) from info where type='买' and flag=1"},
    {"todayinfo_sale", "select count(info_id) from info where type='卖' and dateandtime>=getdate()-1 and flag=1"},
    {"todayinfo_buy", "select count(info_id) from info where type='买' and dateandtime>=getdate()-1 and flag=1"},
    {"allQv_User", "select count(id) from Qv_User where cflag=1"},
    {"zixun_all", "select count(newsid) from news"},
    {"zixun_datetime", "select count(newsid) from news where dateandtime>=getdate()-7"},
    {"sort_all", "select count(SortID) from Qv_Class_1"},
    {"type_all", "select count(typeID) from Qv_Class_2"},
    {"yesterdayinfo_all", "select count(info_id) from info where dateandtime>=getdate()-2 and flag=1"},
};

constexpr Counter kCategoryCounters[] = {
    {"listcount_sale_html_2", "select count(info_id) from info where type='卖' and typeid_2=? and flag=1"},
    {"listcount_cor_html_2", "select count(id) from Qv_User where typeid_2=? and cflag=1"},
    {"listcount_pro_html_2", "select count(id) from productshow where typeid_2=? and flag=1"},
};

// The counter of `name`, found when compiling (a name in no list does not compile).
consteval const Counter& Named(std::string_view name) {
  for (const Counter& c : kSiteCounters)
    if (c.name == name) return c;
  for (const Counter& c : kCategoryCounters)
    if (c.name == name) return c;
  throw "no counter of that name";
}

// The page field that holds the category id.
const frame::Field kCategoryId{"ttid"};

// The count as a whole number (the engines return 64-bit integers).
Variant FirstColumn(const std::shared_ptr<ado::Recordset>& rs) {
  Variant v = rs->Get(0);
  rs->Close();
  return v;
}

// The count the engine keeps for the same statement and values under the same state of the
// database, as Execute and Get(0) would give it; else it runs.
void Count(ado::Connection& conn, std::string_view sql, const ado::Params& params, Variant& result) {
  if (std::optional<Variant> kept = conn.KeptFirstValue(sql, params, ado::Connection::FirstValueRead::Execute)) {
    result = std::move(*kept);
    return;
  }
  result = FirstColumn(conn.Execute(sql, params));
}

void SiteCountBody(PageObject& page, const Counter& c, Variant& result) {
  auto conn = page[frame::f::conn].As<ado::Connection>();
  Count(*conn, c.sql, {}, result);
}

void CategoryCountBody(PageObject& page, const Counter& c, Variant& result) {
  auto conn = page[frame::f::conn].As<ado::Connection>();
  // The category id must be a whole number; an empty or non-numeric ttid fails the counter.
  Variant id = page[kCategoryId].Value();
  if (id.is_empty() || id.is_null() || !vb::IsNumeric(id)) throw vb::ScriptError(vb::err::kTypeMismatch);
  Count(*conn, c.sql, ado::Params{Variant(vb::CLng(id))}, result);
}

Variant Run(PageObject& page, const Counter& c, bool category) {
  return frame::RunHelper(page, c.name, [&](Variant& r) {
    if (category)
      CategoryCountBody(page, c, r);
    else
      SiteCountBody(page, c, r);
  });
}

}  // namespace

Variant zxshangji_all(PageObject& page) { return Run(page, Named("zxshangji_all"), false); }
Variant allinfo_sale(PageObject& page) { return Run(page, Named("allinfo_sale"), false); }
Variant allinfo_buy(PageObject& page) { return Run(page, Named("allinfo_buy"), false); }
Variant todayinfo_sale(PageObject& page) { return Run(page, Named("todayinfo_sale"), false); }
Variant todayinfo_buy(PageObject& page) { return Run(page, Named("todayinfo_buy"), false); }
Variant allQv_User(PageObject& page) { return Run(page, Named("allQv_User"), false); }
Variant zixun_all(PageObject& page) { return Run(page, Named("zixun_all"), false); }
Variant zixun_datetime(PageObject& page) { return Run(page, Named("zixun_datetime"), false); }
Variant sort_all(PageObject& page) { return Run(page, Named("sort_all"), false); }
Variant type_all(PageObject& page) { return Run(page, Named("type_all"), false); }
Variant yesterdayinfo_all(PageObject& page) { return Run(page, Named("yesterdayinfo_all"), false); }
Variant listcount_sale_html_2(PageObject& page) { return Run(page, Named("listcount_sale_html_2"), true); }
Variant listcount_pro_html_2(PageObject& page) { return Run(page, Named("listcount_pro_html_2"), true); }
Variant listcount_cor_html_2(PageObject& page) { return Run(page, Named("listcount_cor_html_2"), true); }

std::vector<frame::Helper> StatisticsHelpers() {
  std::vector<frame::Helper> out;
  for (const Counter& c : kSiteCounters)
    out.push_back({std::string(c.name), {}, [&c](PageObject& p, frame::HelperArgs&, Variant& r) {
                     SiteCountBody(p, c, r);
                   }});
  return out;
}

std::vector<frame::Helper> CategoryCounterHelpers() {
  std::vector<frame::Helper> out;
  for (const Counter& c : kCategoryCounters)
    out.push_back({std::string(c.name), {}, [&c](PageObject& p, frame::HelperArgs&, Variant& r) {
                     CategoryCountBody(p, c, r);
                   }});
  return out;
}

void StatisticsPrologue(PageObject& page) { frame::GuardedPagePrologue(page); }

}  // namespace qv::labels
