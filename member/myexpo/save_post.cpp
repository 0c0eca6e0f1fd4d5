// Class504, "\member\myexpo\save_post.asp": stores an exhibition that a paid member posts from
// the member centre, with the review state of cityexpokey. Required fields are checked one at
// a time in a fixed order, and a title that any exhibition already has is refused.
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "member/member_centre.h"
#include "member/result_panel.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::member {
namespace {

namespace f = frame::f;

const frame::Field kTitle{"title"};

constexpr std::string_view kTitleQuery = "select id from expo where title=?";
constexpr std::string_view kMemberTitleQuery = "select * from expo where title=? and gsid=?";
constexpr std::string_view kTitleTakenLine = "<li>此展会名称已经存在，请重新设置</li>";

// The required fields after the title test, each with the alert it fails with.
struct RequiredField {
  std::string_view name;
  std::string_view alert;
};
constexpr RequiredField kRequiredBeforePlace[] = {
    {"holdCountry", "<SCRIPT language=JavaScript>alert('没有填写举办国家');"},
    {"beginDate", "<SCRIPT language=JavaScript>alert('没有填写参展开始日期');"},
    {"endDate", "<SCRIPT language=JavaScript>alert('没有填写参展结束日期');"},
    {"expireDate", "<SCRIPT language=JavaScript>alert('没有填写报名截止日期');"},
    {"place", "<SCRIPT language=JavaScript>alert('参展地(展馆)');"},
    {"frontFor", "<SCRIPT language=JavaScript>alert('没有填写主办单位');"},
    {"brief", "<SCRIPT language=JavaScript>alert('没有填写展会简介');"},
    {"product", "<SCRIPT language=JavaScript>alert('没有填写参展范围');"},
    {"linkman", "<SCRIPT language=JavaScript>alert('没有填写联系人');"},
};
constexpr RequiredField kRequiredAfterPlace[] = {
    {"address", "<SCRIPT language=JavaScript>alert('没有填写联系地址');"},
    {"phone", "<SCRIPT language=JavaScript>alert('没有填写固定电话');"},
};
constexpr std::string_view kNoTitleAlert = "<SCRIPT language=JavaScript>alert('没有填写展会名称');";
constexpr std::string_view kTitleTakenAlert =
    "<SCRIPT language=JavaScript>alert('此展会名称已经存在，请重新设置');";
constexpr std::string_view kChinaPlaceAlert =
    "<SCRIPT language=JavaScript>alert('国家如果选择了中国，必须选择地级市和市、县');";

// The form columns in the order the insert sets them.
constexpr std::string_view kStoredFields[] = {
    "brief",     "city",       "aidance",  "province", "title",    "company",     "address",
    "beginDate", "endDate",    "activity", "fax",      "mobile",   "holdCountry", "undertake",
    "zip",       "expireDate", "place",    "linkman",  "phone",    "homepage",    "authorize",
    "charge",    "email",      "frontFor", "product",  "country1",
};

bool IsEmptyText(const Variant& v) { return v.Text().empty(); }

void SaveExhibition(frame::PageObject& page) {
  // Only a POST stores: a link or a picture that carries the form's values stores nothing.
  if (!frame::RequestIsPost()) return;
  // A post from this site by a paid member; no field has been read yet.
  if (!ChkPost(page)) RedirectAndAbort(kForeignPostPage);
  if (!IsPaidMember()) RedirectAndAbort(kSaveLoginPage);

  // The checks, in order; the first that fails sends the member back.
  if (IsEmptyText(CleanedForm(page, "title"))) AlertAndBack(kNoTitleAlert);
  page[kTitle] = CleanedForm(page, "title");
  page[mf::sql] = Variant(kTitleQuery);
  {
    auto rs = std::make_shared<ado::Recordset>();
    page[mf::rs] = Variant(rs);
    rs->Open(page[mf::sql], page[f::conn], Variant(ado::adOpenKeyset), Variant(ado::adLockReadOnly),
             {page[kTitle]});
    if (!rs->Eof()) AlertAndBack(kTitleTakenAlert);
  }
  for (const RequiredField& r : kRequiredBeforePlace) {
    if (IsEmptyText(CleanedForm(page, r.name))) AlertAndBack(r.alert);
  }
  if (CleanedForm(page, "country1").Text() == "中国" &&
      (IsEmptyText(CleanedForm(page, "province")) || IsEmptyText(CleanedForm(page, "city")))) {
    AlertAndBack(kChinaPlaceAlert);
  }
  for (const RequiredField& r : kRequiredAfterPlace) {
    if (IsEmptyText(CleanedForm(page, r.name))) AlertAndBack(r.alert);
  }

  // The same member's exhibition of this title, and the insert on the same record set.
  page[kTitle] = CleanedForm(page, "title");
  const Variant member_id = MemberIdNumber();
  if (auto earlier = page[mf::rs].TryAs<ado::Recordset>(); earlier && earlier->State() == ado::adStateOpen) {
    earlier->Close();
  }
  page[mf::rs] = Variant::Nothing();
  page[mf::sql] = Variant(kMemberTitleQuery);
  auto rs = std::make_shared<ado::Recordset>();
  page[mf::rs] = Variant(rs);
  rs->Open(page[mf::sql], page[f::conn], Variant(ado::adOpenKeyset), Variant(ado::adLockOptimistic),
           {page[kTitle], member_id});
  if (!rs->Eof()) {
    frame::Response().Write(Variant(kTitleTakenLine));
    return;
  }
  rs->AddNew();
  for (std::string_view name : kStoredFields) rs->Set(name, CleanedForm(page, name));
  rs->Set("dateandtime", Variant(vb::Now()));
  rs->Set("gsid", frame::Session().Get("id"));
  rs->Set("sh", Variant(page[f::cityexpokey].Text()));
  StoreForMember(page, *rs, member_id);
  // The new row stays in rs and conn stays open; both go with the page object.
}

const frame::PageClass kClass504{{
    .class_name = "Class504",
    .page_path = "\\member\\myexpo\\save_post.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, mf::description, mf::search, kTitle,
                            mf::sql, mf::rs, "rs0", mf::post_stored),
    .blocks = WithSavePageTail({{1, frame::GuardedPagePrologue},
                                {2, frame::EmptyBlock},
                                {3, MemberLoginCheck},
                                {4, frame::WebNameBlock},
                                {5, WriteField(mf::description)},
                                {6, WriteField(mf::search)},
                                {7, NoCacheHeaders},
                                {8, VerifyCodeCheck},
                                {9, SaveExhibition}},
                               ExhibitionPanel()),
    .helpers = {frame::helpers::kReplaceText, frame::helpers::kCheckStr, frame::helpers::kFormatDate, kChkPost},
}};
QV_PAGE_CLASS(kClass504);

}  // namespace
}  // namespace qv::pages::member
