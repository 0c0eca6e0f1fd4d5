// Test data for the public news pages: categories, items, templates and the static-page
// switches, written through the harness's database on either engine. Each test starts from the
// demo data and replaces what it relies on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/testing.h"
#include "platform/vb/functions.h"
#include "platform/vb/variant.h"
#include "tests/support/harness.h"

namespace qv::pages::news_test {

using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

inline constexpr std::string_view kDetail = "Quelvarin.Class394";
inline constexpr std::string_view kList = "Quelvarin.Class393";
inline constexpr std::string_view kHome = "Quelvarin.Class400";
inline constexpr std::string_view kHot = "Quelvarin.Class395";
inline constexpr std::string_view kMalformed = "/login/chklogin.asp?login=4";

struct Item {
  int newsid = 35;
  int category = 7;
  Variant title = Variant("新闻标题");
  std::string date = "2008-07-01 09:30:00";
  Variant content = Variant("<p>正文</p>");
  Variant nform = Variant("本站");
  Variant picture = Variant("nopicture.gif");
  Variant homehot = Variant(int32_t{0});
  Variant tjnews = Variant(int32_t{0});
  int html_pass = 0;
};

// Empties both news tables (the demo rows go).
inline void ClearNews(PageHarness& h) {
  h.Exec("delete from news");
  h.Exec("delete from newstype");
}

inline void AddCategory(PageHarness& h, int category, std::string_view name) {
  h.Exec("insert into newstype (typeid, [type]) values (?,?)", {Variant(category), Variant(name)});
}

inline void AddItem(PageHarness& h, const Item& item) {
  h.Exec("insert into news (newsid, typeid, title, content, dateandtime, nform, picture, homehot, "
         "tjnews, tjhome, homepic, html_pass) values (?,?,?,?,?,?,?,?,?,0,0,?)",
         {Variant(item.newsid), Variant(item.category), item.title, item.content,
          Variant(vb::CDate(Variant(item.date))), item.nform, item.picture, item.homehot, item.tjnews,
          Variant(item.html_pass)});
}

// `count` items of category `category` with ids first_id.. and titles "资讯<id>", one a day
// apart, the highest id the newest on 2008-06-30 (so none falls in the last 7 days of the test
// clock).
inline void AddNumberedItems(PageHarness& h, int category, int count, int first_id = 1) {
  for (int k = 0; k < count; ++k) {
    const int id = first_id + k;
    Item item;
    item.newsid = id;
    item.category = category;
    item.title = Variant("资讯" + std::to_string(id));
    const vb::DateValue day = vb::DateAdd("d", -(count - 1 - k), Variant(vb::MakeDate(2008, 6, 30, 12)));
    item.date = vb::IsoText(day);
    AddItem(h, item);
  }
}

// Sets one template column of the template store's row.
inline void SetTemplate(PageHarness& h, std::string_view column, const Variant& text) {
  h.Exec("update Qv_pelk_Temp set " + std::string(column) + "=? where id=1", {text});
}

// The static-page switches of the settings row; Null leaves a column NULL (read as "").
inline void SetStatic(PageHarness& h, const Variant& html_off, const Variant& sort_off,
                      const Variant& extension = Variant("html")) {
  h.Exec("update Qv_web_config set html_off=?, Sort_off=?, html_shtml=?", {html_off, sort_off, extension});
}

inline int HtmlPass(PageHarness& h, int newsid) {
  return vb::CLng(h.Scalar("select html_pass from news where newsid=?", {Variant(newsid)}));
}

// The ErrorLog lines (without their time) that start with `prefix`.
inline std::vector<std::string> LogLinesOf(PageHarness& h, std::string_view prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : h.ErrorLogTexts()) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// What the blocks after the prologue wrote: the body once block 1 has run, cut off in front.
inline std::string RunAfterPrologue(PageHarness& h, std::string_view prog_id) {
  h.Create(prog_id);
  h.RunBlock(1);
  const size_t before = h.Body().size();
  h.RunBlocks(2);
  const std::string body = h.Body();
  return body.size() >= before ? body.substr(before) : std::string();
}

class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { QV_REQUIRE_ENGINE(GetParam()); }
};

}  // namespace qv::pages::news_test
