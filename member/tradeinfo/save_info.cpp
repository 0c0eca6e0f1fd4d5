// Class542, "\member\tradeinfo\save_info.asp": stores a trade offer of any member, with the
// review state of cityinfokey, and tells an ordinary member how to skip the review.
#include "frame/fields.h"
#include "member/tradeinfo/trade_offer.h"

namespace qv::pages::member {
namespace {

const OfferPage kSaveInfo{
    .class_name = "Class542",
    .page_path = "\\member\\tradeinfo\\save_info.asp",
    .urgent_key = "jinj",
    .review_switch = &frame::f::cityinfokey,
    .flagged_members_only = false,
    .panel = &OrdinaryOfferPanel(),
    .note_after_panel = true,
};

const frame::PageClass kClass542{TradeOfferPageSpec(kSaveInfo)};
QV_PAGE_CLASS(kClass542);

}  // namespace
}  // namespace qv::pages::member
