// Class47, "\admin\expo\postexpo.asp": the back-office form that adds an exhibition. A post
// ("action" add) is checked against every rule at once, one line per failed rule; a post that
// passes is stored in expo with the review state the administrator chose and sent on to the
// list of reviewed exhibitions. A rejected post gets its values written back into the form.
#include <memory>
#include <string>
#include <string_view>

#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/save_failure.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using lists::Write;
using vb::Variant;
namespace lf = lists::lf;

const frame::Field action{"action"};

constexpr std::string_view kStoredRedirect = "expo.asp?pass=1";
constexpr std::string_view kTitleTakenLine = "<li>此展会名称已经存在，请重新设置</li>";

// Replace_Text of the posted form field `name` (never the query string).
Variant Posted(PageObject& page, std::string_view name) {
  Variant value = frame::PostedValue(name);
  return frame::Replace_Text(page, value);
}
bool PostedEmpty(PageObject& page, std::string_view name) { return Posted(page, name).Text().empty(); }

// The fields whose emptiness is a rule of its own, in rule order around the title test.
struct Required {
  std::string_view field;
  std::string_view line;
};
constexpr Required kRequiredAfterTitle[] = {
    {"holdCountry", "<li>没有填写举办国家</li>"}, {"beginDate", "<li>没有填写参展开始日期</li>"},
    {"endDate", "<li>没有填写参展结束日期</li>"}, {"expireDate", "<li>没有填写报名截止日期</li>"},
    {"place", "<li>参展地(展馆)</li>"},           {"frontFor", "<li>没有填写主办单位</li>"},
    {"brief", "<li>没有填写展会简介</li>"},       {"product", "<li>没有填写参展范围</li>"},
    {"linkman", "<li>没有填写联系人</li>"},
};
constexpr Required kRequiredAfterPlace[] = {
    {"address", "<li>没有填写联系地址</li>"},
    {"phone", "<li>没有填写固定电话</li>"},
};

// The text columns the insert stores, each the cleaned field of the same name.
constexpr std::string_view kTextColumns[] = {
    "title",    "holdCountry", "beginDate", "endDate",  "expireDate", "place",   "authorize",
    "frontFor", "undertake",   "aidance",   "brief",    "product",    "charge",  "activity",
    "linkman",  "company",     "country1",  "province", "city",       "address", "zip",
    "phone",    "fax",         "mobile",    "email",    "homepage",
};

// Validates the posted form, writing one line per failed rule; when every rule holds, stores the
// exhibition, redirects to the reviewed list and raises the abort code. Only a POST is read.
void Post(PageObject& page) {
  if (!frame::RequestIsPost()) return;
  const ado::ConnectionRef conn = frame::PageConnection(page);
  const Variant title = Posted(page, "title");
  bool failed = false;
  auto fail = [&](std::string_view line) {
    Write(line);
    failed = true;
  };

  if (title.Text().empty()) {
    fail("<li>没有填写展会名称</li>");
  } else {
    ado::Recordset same;
    same.Open("select id from expo where title=?", conn, ado::adOpenKeyset, ado::adLockReadOnly, {title});
    if (!same.Eof()) fail(kTitleTakenLine);
  }
  for (const Required& r : kRequiredAfterTitle) {
    if (PostedEmpty(page, r.field)) fail(r.line);
  }
  if (Posted(page, "country1").Text() == "中国" && (PostedEmpty(page, "province") || PostedEmpty(page, "city"))) {
    fail("<li>国家如果选择了中国，必须选择地级市和市、县</li>");
  }
  for (const Required& r : kRequiredAfterPlace) {
    if (PostedEmpty(page, r.field)) fail(r.line);
  }
  if (failed) return;

  // The record set that inserts is the second title test: a title stored meanwhile is refused.
  ado::Recordset expo;
  expo.Open("select * from expo where title=?", conn, ado::adOpenKeyset, ado::adLockOptimistic, {title});
  if (!expo.Eof()) {
    Write(kTitleTakenLine);
    return;
  }
  // A row the database refuses is told where the rule lines go; the form below keeps the values.
  frame::StoreOrTell([&] {
    expo.AddNew();
    for (std::string_view column : kTextColumns) expo.Set(column, Posted(page, column));
    // A post without a review state leaves the column's default: awaiting review.
    if (const Variant sh = Posted(page, "sh"); !sh.Text().empty()) expo.Set("sh", sh);
    expo.Set("dateandtime", Variant(vb::Now()));
    expo.Update();
  });
  frame::Response().Redirect(kStoredRedirect);
  frame::RaiseAbort();
}

const frame::Helper kPost{"post", {}, [](PageObject& page, frame::HelperArgs&, Variant&) { Post(page); }};

void PostRunner(PageObject& page) {
  Write("<br>");
  if (frame::Request()("action").Text() == "add") {
    frame::HelperArgs none;
    page.CallHelper("post", none);
  }
}

// The write-back of a field: the cleaned value, each apostrophe the cleaning doubled shown as
// one, so that posting the form again stores what the first post would have stored.
frame::BlockFn WriteBack(std::string_view name) {
  return [name](PageObject& page) { Write(vb::Replace(Posted(page, name).Text(), "''", "'")); };
}
// "selected" when the cleaned host country is `code` exactly.
frame::BlockFn SelectedCountry(std::string_view code) {
  return [code](PageObject& page) {
    if (Posted(page, "holdCountry").Text() == code) Write("selected");
  };
}

const frame::PageClass kClass47{{
    .class_name = "Class47",
    .page_path = "\\admin\\expo\\postexpo.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "keywords", "action"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::EmptyBlock},
               {3, frame::PagePrologue},
               {5, frame::AdminAccessCheckFor("Class47")},  // code 82
               {6, lists::WriteField(lf::keywords)},
               {7, lists::SelectedWhen(action, "0")},
               {8, lists::SelectedWhen(action, "1")},
               {9, PostRunner},
               {10, WriteBack("title")},
               {11, SelectedCountry("CN")},
               {12, SelectedCountry("HK")},
               {13, SelectedCountry("MO")},
               {14, SelectedCountry("TW")},
               {15, SelectedCountry("QT")},
               {16, WriteBack("beginDate")},
               {17, WriteBack("endDate")},
               {18, WriteBack("expireDate")},
               {19, WriteBack("place")},
               {20, WriteBack("authorize")},
               {21, WriteBack("frontFor")},
               {22, WriteBack("undertake")},
               {23, WriteBack("aidance")},
               {24, WriteBack("brief")},
               {25, WriteBack("product")},
               {26, WriteBack("charge")},
               {27, WriteBack("activity")},
               {28, WriteBack("linkman")},
               {29, WriteBack("company")},
               {30, WriteBack("country1")},
               {31, WriteBack("province")},
               {32, WriteBack("city")},
               {33, WriteBack("address")},
               {34, WriteBack("zip")},
               {35, WriteBack("phone")},
               {36, WriteBack("fax")},
               {37, WriteBack("mobile")},
               {38, WriteBack("email")},
               {39, WriteBack("homepage")},
               {41, frame::SiteFooter}},
    .helpers = {kPost, frame::helpers::kReplaceText, frame::helpers::kFormatDate},
}};
QV_PAGE_CLASS(kClass47);

}  // namespace
}  // namespace qv::pages
