// Fixtures of the review-list page tests: members, offers and products added to the demo data
// through the harness's database, files under the harness's site root, and the helpers that run
// a list up to one block and read what the rows show.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/functions.h"
#include "tests/support/harness.h"

namespace qv::pages::review_test {

using frame::testing::PageHarness;
using vb::Variant;
namespace fs = std::filesystem;

// A member company; returns its id.
inline int AddMember(PageHarness& h, const std::string& user, int flag, const std::string& company,
                     const Variant& trust_score = Variant(int32_t{0})) {
  h.Exec("insert into Qv_User (user, qymc, flag, trust_score) values (?,?,?,?)",
         {Variant(user), Variant(company), Variant(int32_t{flag}), trust_score});
  return vb::CLng(h.Scalar("select id from Qv_User where user=?", {Variant(user)}));
}

// One trade offer; returns its info_id.
struct Offer {
  int gsid = 0;
  std::string showname = "供应测试产品";
  std::string type = "卖";
  int flag = 0;
  int jinji = 0;
  Variant sortid = Variant(int32_t{1});
  Variant typeid_ = Variant(int32_t{11});
  Variant typeid_2 = Variant(int32_t{111});
  std::string picture = "nopicture.gif";
  std::string draw = {};
  std::string draw1 = {};
  std::string draw2 = {};
  int html_pass = 0;
  std::string date = "2008-06-20 08:30:00";
};
inline int AddOffer(PageHarness& h, const Offer& o) {
  h.Exec("insert into info (type, showname, sortid, typeid, typeid_2, picture, draw, draw1, draw2, "
         "jinji, gsid, flag, dateandtime, html_pass) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {Variant(o.type), Variant(o.showname), o.sortid, o.typeid_, o.typeid_2, Variant(o.picture),
          Variant(o.draw), Variant(o.draw1), Variant(o.draw2), Variant(int32_t{o.jinji}), Variant(int32_t{o.gsid}),
          Variant(int32_t{o.flag}), Variant(vb::CDate(Variant(o.date))), Variant(int32_t{o.html_pass})});
  return vb::CLng(h.Scalar("select max(info_id) from info"));
}
inline bool OfferExists(PageHarness& h, int id) {
  return !h.Scalar("select info_id from info where info_id=?", {Variant(int32_t{id})}).is_empty();
}

// One product; returns its id.
struct Product {
  int gsid = 0;
  std::string cpmc = "测试产品";
  int flag = 0;
  std::string zsbz = {};
  Variant sortid = Variant(int32_t{2});
  Variant typeid_ = Variant(int32_t{21});
  Variant typeid_2 = Variant(int32_t{211});
  std::string picture = "nopicture.gif";
  int html_pass = 0;
  std::string date = "2008-06-20 00:00:00";
};
inline int AddProduct(PageHarness& h, const Product& p) {
  h.Exec("insert into productshow (cpmc, Sortid, typeid, typeid_2, picture, gsid, idate, flag, zsbz, "
         "html_pass) values (?,?,?,?,?,?,?,?,?,?)",
         {Variant(p.cpmc), p.sortid, p.typeid_, p.typeid_2, Variant(p.picture), Variant(int32_t{p.gsid}),
          Variant(vb::CDate(Variant(p.date))), Variant(int32_t{p.flag}), Variant(p.zsbz),
          Variant(int32_t{p.html_pass})});
  return vb::CLng(h.Scalar("select max(id) from productshow"));
}
inline bool ProductExists(PageHarness& h, int id) {
  return !h.Scalar("select id from productshow where id=?", {Variant(int32_t{id})}).is_empty();
}

// Sets one column of the settings row.
inline void SetConfig(PageHarness& h, std::string_view column, const Variant& value) {
  h.Exec("update Qv_web_config set " + std::string(column) + "=?", {value});
}

// Writes a file (and its folders) at a path relative to `base`; returns its path.
inline fs::path PutFile(const fs::path& base, const std::string& relative) {
  const fs::path p = base / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
  return p;
}
inline fs::path PutSiteFile(PageHarness& h, const std::string& relative) {
  return PutFile(h.SiteRoot(), relative);
}
inline bool SiteFileExists(PageHarness& h, const std::string& relative) {
  return fs::exists(h.SiteRoot() / relative);
}

// Creates `prog_id` and runs its blocks up to and including `last`; returns what block `last`
// wrote ("" when the page stopped before it).
inline std::string RunUpTo(PageHarness& h, std::string_view prog_id, int last) {
  h.Create(prog_id);
  std::string before;
  for (const frame::Block& b : h.Page().page_class().blocks()) {
    if (b.number > last || h.Ended()) break;
    before = h.Body();
    if (!h.RunBlock(b.number)) return "";
  }
  const std::string body = h.Body();
  return body.size() >= before.size() ? body.substr(before.size()) : std::string();
}

// Runs block `n` of the created page; returns what it wrote.
inline std::string RunNext(PageHarness& h, int n) {
  const size_t before = h.Body().size();
  h.RunBlock(n);
  const std::string body = h.Body();
  return body.size() >= before ? body.substr(before) : std::string();
}

// The ids of the ticked-box column, in the order the rows show them (the paid-member list
// writes its boxes without quotes around the name).
inline std::vector<int> ShownIds(const std::string& rows) {
  std::vector<int> ids;
  for (std::string_view box : {"name='selAnnounce' value='", "name=selAnnounce value=\""}) {
    for (size_t p = rows.find(box); p != std::string::npos; p = rows.find(box, p + 1)) {
      ids.push_back(std::stoi(rows.substr(p + box.size())));
    }
    if (!ids.empty()) break;
  }
  return ids;
}

inline int Count(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

inline bool Has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

// The no-data line of every list.
inline constexpr std::string_view kNoData = "<br><br><div align='center'>暂无数据信息</div><br><br>";

}  // namespace qv::pages::review_test
