// Class543, "\member\tradeinfo\save_info1.asp": stores a trade offer of a flagged member (flag,
// uflag or hybz set), with the review state of cityVIPinfokey.
#include "frame/fields.h"
#include "member/tradeinfo/trade_offer.h"

namespace qv::pages::member {
namespace {

const OfferPage kSaveInfo1{
    .class_name = "Class543",
    .page_path = "\\member\\tradeinfo\\save_info1.asp",
    .urgent_key = "jinji",
    .review_switch = &frame::f::cityVIPinfokey,
    .flagged_members_only = true,
    .panel = &FlaggedOfferPanel(),
    .note_after_panel = false,
};

const frame::PageClass kClass543{TradeOfferPageSpec(kSaveInfo1)};
QV_PAGE_CLASS(kClass543);

}  // namespace
}  // namespace qv::pages::member
