// Test support for the advertisement pages: rows of Qv_ad written and read back, the requests
// of a logged-in administrator, and a small browser that reads the edit form back into the post
// its submit button would send.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/testing.h"
#include "platform/vb/functions.h"
#include "platform/web/codec.h"
#include "tests/support/harness.h"

namespace qv::pages::ad_test {

using frame::testing::Engine;
using frame::testing::PageHarness;
using vb::Variant;

inline constexpr std::string_view kAdd = "Quelvarin.Class13";
inline constexpr std::string_view kPreview = "Quelvarin.Class14";
inline constexpr std::string_view kEdit = "Quelvarin.Class19";
inline constexpr std::string_view kCallCode = "Quelvarin.Class20";

// The columns the add and the edit store, in the order of the edit form.
inline const std::vector<std::string> kPostedColumns = {
    "Name",  "ADType",      "ADSrc",      "ADHeight",   "ADWidth", "ADLink",
    "ADAlt", "ADStopViews", "ADStopHits", "ADStopDate", "ADNote",
};

// One stored advertisement; every value is written as given.
struct AdRow {
  int adid = 1;
  Variant name = Variant("首页通栏");
  Variant type = Variant(int32_t{1});
  Variant src = Variant("/UploadFile/aduppic/a.gif");
  Variant width = Variant(int32_t{468});
  Variant height = Variant(int32_t{60});
  Variant link = Variant("http://www.example.com/");
  Variant alt = Variant("提示");
  Variant stop_views = Variant(int32_t{1000});
  Variant stop_hits = Variant(int32_t{50});
  Variant stop_date = Variant("2008-08-05 00:00:00");
  Variant note = Variant("注释");
  int views = 0;
  int hits = 0;
};

// Stores `row` and returns its id.
inline int StoreAd(PageHarness& h, const AdRow& row) {
  h.Exec("insert into Qv_ad (ADID, Name, ADType, ADSrc, ADWidth, ADHeight, ADLink, ADAlt, ADStopViews, "
         "ADStopHits, ADStopDate, ADNote, ADViews, ADHits) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {Variant(int32_t{row.adid}), row.name, row.type, row.src, row.width, row.height, row.link, row.alt,
          row.stop_views, row.stop_hits, row.stop_date, row.note, Variant(int32_t{row.views}),
          Variant(int32_t{row.hits})});
  return static_cast<int>(vb::CLng(h.Scalar("select id from Qv_ad where ADID=?", {Variant(int32_t{row.adid})})));
}

// Every column of the row with advertisement number `adid`, as text ("" for NULL); empty when
// there is no such row.
inline std::map<std::string, std::string> StoredAd(PageHarness& h, int adid) {
  std::map<std::string, std::string> out;
  if (h.Scalar("select count(*) from Qv_ad where ADID=?", {Variant(int32_t{adid})}).Text() == "0") return out;
  std::vector<std::string> columns = kPostedColumns;
  columns.insert(columns.end(), {"id", "ADViews", "ADHits"});
  for (const std::string& c : columns) {
    out[c] = h.Scalar("select " + c + " from Qv_ad where ADID=?", {Variant(int32_t{adid})}).Text();
  }
  return out;
}

// The advertisement numbers stored, in ascending order.
inline std::vector<int> StoredNumbers(PageHarness& h) {
  std::vector<int> out;
  auto rs = h.Db().Execute("select ADID from Qv_ad order by ADID");
  for (; rs && !rs->Eof(); rs->MoveNext()) out.push_back(static_cast<int>(vb::CLng(rs->Get(0))));
  return out;
}

// A form's fields, posted as FormBody.
using Post = frame::testing::FormFields;
using frame::testing::FormBody;

// A complete, clean post of the add form for `name`.
inline Post AddPost(const std::string& name) {
  return {{"Name", name},
          {"ADType", "1"},
          {"ADSrc", "/UploadFile/aduppic/b.gif"},
          {"ADHeight", "60"},
          {"ADWidth", "468"},
          {"ADLink", "http://www.example.com/"},
          {"ADAlt", "提示"},
          {"ADStopViews", "0"},
          {"ADStopHits", "0"},
          {"ADStopDate", "2008-8-5"},
          {"ADNote", "注释"},
          {"AddAD", "添 加"}};
}

// The text between the first `from` and the next `to` after it ("" when either is missing).
inline std::string Between(const std::string& text, std::string_view from, std::string_view to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(to, start + from.size());
  return end == std::string::npos ? "" : text.substr(start + from.size(), end - start - from.size());
}

// ---- Reading a form back ---------------------------------------------------------------------

inline std::string DecodeHtml(std::string s) {
  for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    s = vb::Replace(s, from, to);
  }
  return s;
}

// The attributes of one tag (names lower-cased; a bare attribute maps to "").
inline std::map<std::string, std::string> TagAttributes(const std::string& tag) {
  std::map<std::string, std::string> out;
  static const std::regex kAttribute(R"re(([A-Za-z_]+)(?:="([^"]*)")?)re");
  for (std::sregex_iterator it(tag.begin(), tag.end(), kAttribute), end; it != end; ++it) {
    out[vb::LCase((*it)[1].str())] = (*it)[2].matched ? DecodeHtml((*it)[2]) : "";
  }
  return out;
}

// One control of a form: its tag ("input", "select", "textarea"), its attributes and, for a
// list, its options in order ({value, text, selected}).
struct Control {
  std::string tag;
  std::map<std::string, std::string> attributes;
  std::string text;  // a text area's content, decoded
  struct Option {
    std::string value, text;
    bool selected;
  };
  std::vector<Option> options;
};

inline std::vector<Control> FormControls(const std::string& html) {
  std::vector<Control> out;
  static const std::regex kControl(
      R"re(<input ([^>]*)>|<textarea ([^>]*)>([\s\S]*?)</textarea>|<select ([^>]*)>([\s\S]*?)</select>)re");
  static const std::regex kOption(R"re(<option ([^>]*)>([^<]*)</option>)re");
  for (std::sregex_iterator it(html.begin(), html.end(), kControl), end; it != end; ++it) {
    const std::smatch& m = *it;
    Control c;
    if (m[1].matched) {
      c.tag = "input";
      c.attributes = TagAttributes(m[1]);
    } else if (m[2].matched) {
      c.tag = "textarea";
      c.attributes = TagAttributes(m[2]);
      c.text = DecodeHtml(m[3]);
    } else {
      c.tag = "select";
      c.attributes = TagAttributes(m[4]);
      const std::string options = m[5];
      for (std::sregex_iterator o(options.begin(), options.end(), kOption); o != end; ++o) {
        auto a = TagAttributes((*o)[1]);
        c.options.push_back({a["value"], (*o)[2], a.count("selected") > 0});
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

// What submitting the form with the button `submit` posts: text and hidden inputs, ticked boxes,
// text areas and the selected (or first) option of each list, in document order.
inline Post SubmittedForm(const std::string& html, const std::string& submit) {
  Post post;
  for (const Control& c : FormControls(html)) {
    const auto attr = [&](const char* name) {
      auto it = c.attributes.find(name);
      return it == c.attributes.end() ? std::string() : it->second;
    };
    if (c.tag == "input") {
      const std::string type = attr("type");
      if (type == "text" || type == "hidden" || (type == "checkbox" && c.attributes.count("checked")) ||
          (type == "submit" && attr("name") == submit)) {
        post.emplace_back(attr("name"), attr("value"));
      }
    } else if (c.tag == "textarea") {
      post.emplace_back(attr("name"), c.text);
    } else {
      std::string chosen = c.options.empty() ? "" : c.options.front().value;
      for (const auto& o : c.options) {
        if (o.selected) chosen = o.value;
      }
      post.emplace_back(attr("name"), chosen);
    }
  }
  return post;
}

}  // namespace qv::pages::ad_test
