// Test data for the public product pages: members, products, offers, categories and
// templates with known ids and texts, written through the harness's database on either engine.
// Ids from 500 up are the tests' own; the demo data stays below them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/functions.h"
#include "platform/vb/variant.h"
#include "tests/support/harness.h"

namespace qv::pages::products_test {

using frame::testing::PageHarness;
using vb::Variant;

// The defaults describe a paid member with a full company card, so a test changes just the fields
// it is about. Product and Offer refer to the id 501 through gsid.
struct Member {
  int id = 501;
  std::string user = "cardtest";
  int flag = 1;  // paid member
  std::string tm = "";
  std::string qymc = "测试电子有限公司";
  std::string url = "company/cardtest";
  std::string web = "http://www.cardtest.example";
  std::string email = "sales@cardtest.example";
  std::string name = "王强";
  std::string ch = "先生";
  std::string zw = "";
  int trust_score = 70;
  std::string qylb = "生产型";
  // These three are Variants rather than integers so that a test can store Null in them.
  Variant legal_status = Variant(int32_t{1});
  Variant employees = Variant(int32_t{2});
  Variant capital = Variant(int32_t{3});
  std::string phone = "0755-1", fax = "0755-2", mobile = "139";
  std::string country = "中国", sf = "广东", city = "深圳", address = "南山区1号", post = "518000";
  int cflag = 1;
  int typeid_2 = 211;
};

// Values are bound by position: the column list and the parameter list must keep the same order,
// and a new column needs its place in both as well as a question mark.
inline void AddMember(PageHarness& h, const Member& m) {
  h.Exec("insert into Qv_User (id, [user], email, name, ch, zw, phone, fax, mobile, tm, qymc, qylb, "
         "p_z_Z_LegalStatus, p_z_Z_EmployeesCount, p_z_Z_RegCapital, typeid_2, Country, sf, city, "
         "address, post, web, url, flag, trust_score, cflag) "
         "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {Variant(m.id),       Variant(m.user),    Variant(m.email), Variant(m.name),   Variant(m.ch),
          Variant(m.zw),       Variant(m.phone),   Variant(m.fax),   Variant(m.mobile), Variant(m.tm),
          Variant(m.qymc),     Variant(m.qylb),    m.legal_status,   m.employees,       m.capital,
          Variant(m.typeid_2), Variant(m.country), Variant(m.sf),    Variant(m.city),   Variant(m.address),
          Variant(m.post),     Variant(m.web),     Variant(m.url),   Variant(m.flag),   Variant(m.trust_score),
          Variant(m.cflag)});
}

// Belongs to member 501 and category 2/21/211 by default. The parameter columns start empty, which
// leaves them out of the detail page's table, and both picture names count as no picture.
struct Product {
  int id = 345;
  int gsid = 501;
  int sortid = 2, type_id = 21, typeid_2 = 211;
  std::string cpmc = "测试芯片";
  int flag = 1;
  std::string picture = "nopicture.gif";
  std::string picture_summ = "nopicture.gif";
  std::string cpgg = "", cpcd = "", cpsb = "", quantity = "", packaging = "", cpjg = "";
  std::string cpbh = "", jysm = "";
  std::string xxsm = "<p>说明</p>";
  int html_pass = 0;
  // Held as text and turned into a date by AddProduct, so that the column is bound as a date and
  // not as a string.
  std::string idate = "2008-06-10 00:00:00";
};

inline void AddProduct(PageHarness& h, const Product& p) {
  h.Exec("insert into productshow (id, cpmc, cpgg, cpcd, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, "
         "xxsm, picture, picture_summ, Sortid, typeid, typeid_2, gsid, idate, flag, html_pass) "
         "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
         {Variant(p.id),           Variant(p.cpmc),     Variant(p.cpgg),
          Variant(p.cpcd),         Variant(p.cpsb),     Variant(p.quantity),
          Variant(p.packaging),    Variant(p.cpjg),     Variant(p.cpbh),
          Variant(p.jysm),         Variant(p.xxsm),     Variant(p.picture),
          Variant(p.picture_summ), Variant(p.sortid),   Variant(p.type_id),
          Variant(p.typeid_2),     Variant(p.gsid),     Variant(vb::CDate(Variant(p.idate))),
          Variant(p.flag),         Variant(p.html_pass)});
}

// `count` approved products of category `sortid`/`type_id`/`typeid_2` for member `gsid`, ids
// from `first_id`, named "产品<id>", in one statement.
struct ProductBatch {
  int count = 1;
  int first_id = 1001;
  int gsid = 501;
  int sortid = 9, type_id = 91, typeid_2 = 911;
};
// Builds one insert with a row per product: count 2 from id 1001 gives 产品1001 and 产品1002. Count
// must be at least 1, as the statement would otherwise end after "values". The numbers go straight
// into the text, which needs no quoting because they are integers.
inline void AddProducts(PageHarness& h, const ProductBatch& b) {
  std::string sql =
      "insert into productshow (id, cpmc, picture, picture_summ, Sortid, typeid, typeid_2, gsid, flag) values ";
  for (int k = 0; k < b.count; ++k) {
    const std::string id = std::to_string(b.first_id + k);
    if (k) sql += ",";
    sql += "(" + id + ",'产品" + id + "','nopicture.gif','nopicture.gif'," + std::to_string(b.sortid) + "," +
           std::to_string(b.type_id) + "," + std::to_string(b.typeid_2) + "," + std::to_string(b.gsid) + ",1)";
  }
  h.Exec(sql);
}

// A category path of the tests' own: 9 测试大类 / 91 测试中类 / 911 测试小类 by default. A level
// whose name is empty is left out (a path with a missing parent).
struct CategoryPath {
  int sortid = 9;
  std::string sort = "测试大类";
  int type_id = 91;
  std::string type_name = "测试中类";
  int typeid_2 = 911;
  std::string typename_2 = "测试小类";
};
// The first two levels are inserted if they have a name, the third without a test. Clearing sort
// or type_name therefore leaves a third level whose path has a gap.
inline void AddCategory(PageHarness& h, const CategoryPath& c = {}) {
  if (!c.sort.empty()) {
    h.Exec("insert into Qv_Class_1 (sortid, sort, sortorder) values (?,?,9)",
           {Variant(c.sortid), Variant(c.sort)});
  }
  if (!c.type_name.empty()) {
    h.Exec("insert into Qv_Class_2 (typeid, sortid, typename) values (?,?,?)",
           {Variant(c.type_id), Variant(c.sortid), Variant(c.type_name)});
  }
  h.Exec("insert into Qv_Class_3 (typeid_2, typeid, sortid, typename_2) values (?,?,?,?)",
         {Variant(c.typeid_2), Variant(c.type_id), Variant(c.sortid), Variant(c.typename_2)});
}

struct Offer {
  // The caller picks the id, which also appears as the last number in the offer's link label.
  int id;
  int gsid = 501;
  std::string showname = "供应测试";
  std::string type = "卖";
  int flag = 1;
  std::string picture = "nopicture.gif";
  std::string picture_summ = "nopicture.gif";
  std::string date = "2008-06-05 11:00:00";
};

// The category is fixed at 2/21/211, the one Product has by default, so expected link labels
// differ in the offer id alone.
inline void AddOffer(PageHarness& h, const Offer& o) {
  h.Exec("insert into info (info_id, [type], showname, sortid, typeid, typeid_2, picture, picture_summ, gsid, "
         "flag, dateandtime) values (?,?,?,2,21,211,?,?,?,?,?)",
         {Variant(o.id), Variant(o.type), Variant(o.showname), Variant(o.picture), Variant(o.picture_summ),
          Variant(o.gsid), Variant(o.flag), Variant(vb::CDate(Variant(o.date)))});
}

// The template store's row holding `text` in `column` and nothing else.
inline void SetTemplate(PageHarness& h, std::string_view column, std::string_view text) {
  // Removing the rows first leaves the new one as the single template, whatever the store held
  // before.
  h.Exec("delete from Qv_pelk_Temp");
  // A column name cannot be bound as a parameter, so it is joined into the statement; the template
  // text is bound.
  h.Exec("insert into Qv_pelk_Temp (id, " + std::string(column) + ") values (1, ?)", {Variant(text)});
}

// The static-page settings.
inline void SetStaticPages(PageHarness& h, const Variant& html_off, const Variant& sort_off,
                           std::string_view ext = "html") {
  // There is no where clause, so the settings change in whatever rows the table has. The switches
  // are Variants so that a test can store Null.
  h.Exec("update Qv_web_config set html_off=?, Sort_off=?, html_shtml=?", {html_off, sort_off, Variant(ext)});
}

inline int Count(const std::string& text, std::string_view what) {
  int n = 0;
  // The search resumes behind the match, so matches do not overlap: "aa" occurs twice in "aaaa".
  // The searched text must not be empty, or the position would stop advancing.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

inline bool Contains(const std::string& text, std::string_view what) {
  return text.find(what) != std::string::npos;
}

}  // namespace qv::pages::products_test
