// The two trade-offer save pages, save_info.asp (every member) and save_info1.asp (flagged
// members): one block table and one save, with the twins' differences as data in OfferPage.
// The save stores one row of info with the review state of the page's switch; the page's
// result panel then reports it. Stateless; runs on the page object's thread.
#pragma once

#include <string_view>

#include "frame/page_object.h"
#include "member/result_panel.h"

namespace qv::pages::member {

// What tells the two trade-offer pages apart.
struct OfferPage {
  std::string_view class_name;        // "Class542"
  std::string_view page_path;         // "\member\tradeinfo\save_info.asp"
  std::string_view urgent_key;        // request key of the urgent mark: "jinj" or "jinji"
  const frame::Field* review_switch;  // cityinfokey or cityVIPinfokey, copied into info.flag
  bool flagged_members_only;          // the save refuses members without a flag set
  const PanelKind* panel;             // the result panel, Velmarto21
  bool note_after_panel;              // the one-working-day note as Velmarto22
};

// The fields of the save beyond the member centre's (mf), in the order it fills them. Inline, so
// that the page files, which build their classes while static constants are initialised, find
// them initialised.
namespace offer_fields {
inline const frame::Field kInfoType{"InfoType"};
inline const frame::Field kType{"p_z_Z_Type"};
inline const frame::Field kJinji{"jinji"};
inline const frame::Field kSubject{"p_z_Z_Subject"};
inline const frame::Field kContent{"content"};
inline const frame::Field kPeriod{"period"};
inline const frame::Field kSpecifications{"Specifications"};
inline const frame::Field kPriceTerms{"PriceTerms"};
inline const frame::Field kTrustpassFlag{"TrustpassFlag"};
// The sample and drawing pictures: stored as plain file names or not at all ("").
inline constexpr std::string_view kOptionalPictures[] = {"picsample_0", "picsample_1", "picsample_2",
                                                         "draw",        "draw1",       "draw2"};
}  // namespace offer_fields

// The alerts of the save.
inline constexpr std::string_view kDetailsRequiredAlert =
    "<SCRIPT language=JavaScript>alert('详细说明必须填写！');";
inline constexpr std::string_view kDuplicateOfferAlert =
    "<SCRIPT language=JavaScript>alert('对不起，您已经提交过此信息！');";

// The save block (Velmarto10) of one trade-offer page.
void SaveTradeOffer(frame::PageObject& page, const OfferPage& kind);
// The class descriptor of one trade-offer page.
frame::PageClassSpec TradeOfferPageSpec(const OfferPage& kind);

}  // namespace qv::pages::member
