// The trade-offer save pages (member/tradeinfo/trade_offer.h).
//
// The save reads the form into page fields, tests for an offer of the same subject by the same
// member and inserts on one updatable record set, so the duplicate test and the insert see the
// same rows. Only a completed Update marks the row stored; every refusal before it stores
// nothing. Category ids and picture names are checked before anything is written, because they
// later become static-page and picture file names.
#include "member/tradeinfo/trade_offer.h"

#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_values.h"
#include "frame/prologue.h"
#include "frame/writers.h"
#include "member/member_centre.h"
#include "platform/ado/ado.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::member {

namespace f = frame::f;

namespace {

using namespace offer_fields;

constexpr std::string_view kDuplicateQuery = "select * from info where showname=? and gsid=?";

bool IsText(const Variant& v, std::string_view text) {
  const Variant x = v.Value();
  return x.is_string() && x.as_string() == text;
}

}  // namespace

void SaveTradeOffer(frame::PageObject& page, const OfferPage& kind) {
  // Only a POST stores: a link or a picture that carries the form's values stores nothing.
  if (!frame::RequestIsPost()) return;
  // Where the post comes from and who sends it.
  if (!ChkPost(page)) RedirectAndAbort(kForeignPostPage);
  if (NoMemberInSession()) RedirectAndAbort(kSaveLoginPage);
  if (kind.flagged_members_only && !IsFlaggedMember(page)) RedirectAndAbort(kSaveLoginPage);

  // The details are required, as posted (blanks count as filled in).
  const Variant details = frame::Request().Item("p_z_Z_Details").Value();
  if (details.is_empty() || IsText(details, "")) AlertAndBack(kDetailsRequiredAlert);

  // The form, cleaned, into the page fields.
  page[kInfoType] = Cleaned(page, "InfoType");
  if (!IsText(page[kInfoType], "mm") && !IsWholeNumber(page[kInfoType].Text())) RedirectAndAbort(kMalformedPage);
  page[kType] = Cleaned(page, "p_z_Z_Type");
  page[kJinji] = Cleaned(page, kind.urgent_key);
  page[kSubject] = Cleaned(page, "p_z_Z_Subject");
  page[mf::sortid] = CleanedId(page, "p_z_Z_RootCategory");
  ReadCategoryPair(page);
  page[mf::p_z_Z_Keywords] = Cleaned(page, "p_z_Z_Keywords");
  page[kContent] = frame::Request().Item("p_z_Z_Details");
  page[kPeriod] = Cleaned(page, "p_z_Z_OfferExpire");
  page[mf::more_info] = Cleaned(page, "more_info");
  page[kSpecifications] = Cleaned(page, "Specifications");
  page[mf::Quantity] = Cleaned(page, "Quantity");
  page[mf::picture] = CleanedPicture(page, "p_z_Z_TmpPictureName", frame::kNoPicture);
  page[mf::picture_summ] = CleanedPicture(page, "picture_summ", frame::kNoPicture);
  page[mf::Packaging] = Cleaned(page, "Packaging");
  page[kPriceTerms] = Cleaned(page, "PriceTerms");
  for (std::string_view name : kOptionalPictures) page.field(name) = CleanedPicture(page, name, "");
  page[mf::FeedbackFlag] = FeedbackFlagValue(page);
  page[mf::gsid] = frame::Session().Get("id");

  // One record set for the duplicate test and the insert.
  const Variant member_id = MemberIdNumber();
  page[mf::sql] = Variant(kDuplicateQuery);
  auto rs = std::make_shared<ado::Recordset>();
  page[mf::rs] = Variant(rs);
  rs->Open(page[mf::sql], page[f::conn], Variant(ado::adOpenKeyset), Variant(ado::adLockOptimistic),
           {page[kSubject], member_id});
  if (!rs->Eof()) AlertAndBack(kDuplicateOfferAlert);

  // The new row. The top level comes from InfoType unless that is "mm"; an urgent offer runs
  // three (days) whatever the form said. jinji is numeric: 1 urgent, 0 anything else.
  const bool urgent = IsText(page[kJinji], "1");
  rs->AddNew();
  rs->Set("type", page[kType]);
  rs->Set("showname", page[kSubject]);
  rs->Set("sortid", IsText(page[kInfoType], "mm") ? page[mf::sortid] : page[kInfoType]);
  rs->Set("typeid", page[mf::typeid_]);
  rs->Set("typeid_2", page[mf::typeid_2]);
  rs->Set("keywords", page[mf::p_z_Z_Keywords]);
  rs->Set("content", page[kContent]);
  rs->Set("period", urgent ? Variant("3") : page[kPeriod]);
  rs->Set("picture", page[mf::picture]);
  rs->Set("picture_summ", page[mf::picture_summ]);
  rs->Set("Specifications", page[kSpecifications]);
  rs->Set("jinji", Variant(static_cast<int16_t>(urgent ? 1 : 0)));
  rs->Set("Quantity", page[mf::Quantity]);
  rs->Set("Packaging", page[mf::Packaging]);
  rs->Set("PriceTerms", page[kPriceTerms]);
  rs->Set("TrustpassFlag", page[kTrustpassFlag]);
  rs->Set("FeedbackFlag", page[mf::FeedbackFlag]);
  for (std::string_view name : kOptionalPictures) rs->Set(name, page.field(name));
  rs->Set("gsid", page[mf::gsid]);
  rs->Set("flag", Variant(page[*kind.review_switch].Text()));
  rs->Set("dateandtime", Variant(vb::Now()));
  StoreForMember(page, *rs, member_id);

  // The record set goes; conn stays open for the menu, the panel and the closing block.
  rs->Close();
  page[mf::rs] = Variant::Nothing();
}

frame::PageClassSpec TradeOfferPageSpec(const OfferPage& kind) {
  std::vector<frame::Block> blocks = {
      {1, frame::GuardedPagePrologue},
      {2, frame::EmptyBlock},
      {3, MemberLoginCheck},
      {4, frame::WebNameBlock},
      {5, WriteField(mf::description)},
      {6, WriteField(mf::search)},
      {7, VerifyCodeCheck},
      {8, MemberFlagsLoad},
      {9, NoCacheHeaders},
      {10, [&kind](frame::PageObject& page) { SaveTradeOffer(page, kind); }},
      {11, PostOfferLink},
      {12, ManageOffersLink},
  };
  std::vector<frame::BlockFn> after_panel;
  if (kind.note_after_panel) after_panel.push_back(OneWorkingDayNote);
  blocks = WithSavePageTail(std::move(blocks), *kind.panel, std::move(after_panel));
  blocks.push_back({blocks.back().number + 1, OfferPageClose});

  return {
      .class_name = std::string(kind.class_name),
      .page_path = std::string(kind.page_path),
      .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, mf::description, mf::search, mf::flag,
                              mf::uflag, mf::hybz, mf::rs, mf::rs2, mf::sql, kInfoType, kType, kJinji, kSubject,
                              mf::sortid, mf::CategoryId, mf::typeid_, mf::typeid_2, mf::p_z_Z_Keywords, kContent,
                              kPeriod, mf::more_info, kSpecifications, mf::Quantity, mf::picture, mf::picture_summ,
                              mf::Packaging, kPriceTerms, frame::FieldGroup{kOptionalPictures}, mf::FeedbackFlag,
                              mf::gsid, kTrustpassFlag, mf::post_stored),
      .blocks = std::move(blocks),
      .helpers = {frame::helpers::kReplaceText, frame::helpers::kCheckStr, frame::helpers::kFormatDate, kChkPost},
  };
}

}  // namespace qv::pages::member
