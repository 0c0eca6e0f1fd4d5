// Class527, "\member\productshow\save_product.asp": stores a product that a paid member posts
// from the member centre, with the review state of citycpkey, then reports it in the result
// panel. The page runs the prologue twice (guarded, then plain), so the menu and the save work
// on the second connection.
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "member/member_centre.h"
#include "member/result_panel.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::member {
namespace {

namespace f = frame::f;

const frame::Field kQymc{"qymc"};
const frame::Field kXxsm{"xxsm"};
const frame::Field kUser{"user"};

constexpr std::string_view kDuplicateProductAlert =
    "<SCRIPT language=JavaScript>alert('对不起，您已经提交过此产品！');";
constexpr std::string_view kCompanyQuery = "select qymc from corporation where id=?";
constexpr std::string_view kDuplicateQuery = "select * from productshow where cpmc=? and cpgg=? and gsid=?";

// The cleaned text fields read before the category, in the order the save reads them.
constexpr std::string_view kLeadingTexts[] = {"bigclassid", "smallclassid", "cpmc", "cpgg",
                                              "cpcd",       "cpjp",         "Jysm"};
// The cleaned text fields read after the details.
constexpr std::string_view kTrailingTexts[] = {"more_info", "cpsb", "Quantity", "Packaging", "Cpjg", "Cpbh"};

void SaveProduct(frame::PageObject& page) {
  // Only a POST stores: a link or a picture that carries the form's values stores nothing.
  if (!frame::RequestIsPost()) return;
  // A post from this site by a paid member (MemberLoginCheck has seen the login).
  if (!ChkPost(page)) RedirectAndAbort(kForeignPostPage);
  if (!IsPaidMember()) RedirectAndAbort(kSaveLoginPage);

  // The member's company name; a member without a corporation row cannot save.
  const Variant member_id = MemberIdNumber();
  {
    auto company = std::make_shared<ado::Recordset>();
    company->Open(Variant(kCompanyQuery), page[f::conn], Variant(ado::adOpenKeyset), Variant(ado::adLockReadOnly),
                  {member_id});
    page[kQymc] = (*company)("qymc");
    company->Close();
  }

  // The form, cleaned, into the page fields.
  for (std::string_view name : kLeadingTexts) page.field(name) = Cleaned(page, name);
  page[mf::sortid] = CleanedId(page, "p_z_Z_RootCategory");
  ReadCategoryPair(page);
  page[mf::p_z_Z_Keywords] = Cleaned(page, "p_z_Z_Keywords");
  page[kXxsm] = frame::Request().Item("p_z_Z_Details");
  for (std::string_view name : kTrailingTexts) page.field(name) = Cleaned(page, name);
  page[mf::FeedbackFlag] = FeedbackFlagValue(page);
  page[mf::picture] = CleanedPicture(page, "picture", frame::kNoPicture);
  page[mf::picture_summ] = CleanedPicture(page, "picture_summ", frame::kNoPicture);
  page[mf::gsid] = frame::Session().Get("id");
  page[kUser] = frame::Session().Get("user");

  // One record set for the duplicate test (name and model as stored) and the insert.
  page[mf::sql] = Variant(kDuplicateQuery);
  auto rs = std::make_shared<ado::Recordset>();
  page[mf::rs] = Variant(rs);
  rs->Open(page[mf::sql], page[f::conn], Variant(ado::adOpenKeyset), Variant(ado::adLockOptimistic),
           {page.field("cpmc"), page.field("cpgg"), member_id});
  if (!rs->Eof()) AlertAndBack(kDuplicateProductAlert);

  // The new row; id, zsbz and html_pass keep their defaults.
  rs->AddNew();
  for (std::string_view name : {"cpjp", "Jysm", "cpmc", "cpgg", "cpcd"}) rs->Set(name, page.field(name));
  rs->Set("Sortid", page[mf::sortid]);
  rs->Set("typeid", page[mf::typeid_]);
  rs->Set("typeid_2", page[mf::typeid_2]);
  rs->Set("picture", page[mf::picture]);
  rs->Set("picture_summ", page[mf::picture_summ]);
  rs->Set("keywords", page[mf::p_z_Z_Keywords]);
  rs->Set("xxsm", page[kXxsm]);
  for (std::string_view name : {"cpsb", "Quantity", "Packaging", "Cpjg", "Cpbh"}) rs->Set(name, page.field(name));
  rs->Set("FeedbackFlag", page[mf::FeedbackFlag]);
  rs->Set("gsid", page[mf::gsid]);
  rs->Set("idate", Variant(vb::Date()));
  rs->Set("bigclassid", page.field("bigclassid"));
  rs->Set("smallclassid", page.field("smallclassid"));
  rs->Set("flag", Variant(page[f::citycpkey].Text()));
  StoreForMember(page, *rs, member_id);

  // The record set goes; conn stays open for the menu and the panel.
  rs->Close();
  page[mf::rs] = Variant::Nothing();
}

const frame::PageClass kClass527{{
    .class_name = "Class527",
    .page_path = "\\member\\productshow\\save_product.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, mf::description, mf::search, kQymc,
                            "bigclassid", "smallclassid", "cpmc", "cpgg", "cpcd", "cpjp", "Jysm", mf::sortid,
                            mf::CategoryId, mf::typeid_, mf::typeid_2, mf::p_z_Z_Keywords, kXxsm, mf::more_info,
                            "cpsb", mf::Quantity, mf::Packaging, "Cpjg", "Cpbh", mf::FeedbackFlag, mf::picture,
                            mf::picture_summ, mf::gsid, kUser, mf::rs, mf::sql, mf::post_stored),
    .blocks = WithSavePageTail({{1, frame::GuardedPagePrologue},
                                {2, frame::EmptyBlock},
                                {3, MemberLoginCheck},
                                {4, frame::WebNameBlock},
                                {5, WriteField(mf::description)},
                                {6, WriteField(mf::search)},
                                {7, frame::PagePrologue},
                                {8, frame::EmptyBlock},
                                {9, frame::EmptyBlock},
                                {10, NoCacheHeaders},
                                {11, VerifyCodeCheck},
                                {12, SaveProduct}},
                               ProductPanel()),
    .helpers = {frame::helpers::kReplaceText, frame::helpers::kCheckStr, frame::helpers::kFormatDate, kChkPost},
}};
QV_PAGE_CLASS(kClass527);

}  // namespace
}  // namespace qv::pages::member
