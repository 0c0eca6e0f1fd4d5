// The post-save result panels (member/result_panel.h). A panel reads only page fields: the
// stored mark, its approval switch, html_off, Sort_off and, for the frames, p_z_Z_Type,
// CategoryId, InfoType and sortid. It writes to the response and nowhere else; it never ends the
// response. The switches are tested (frame/static_pages.h) before anything is written, so a
// switch that is no number writes nothing.
#include "member/result_panel.h"

#include "frame/fields.h"
#include "frame/prologue.h"
#include "member/member_centre.h"
#include "platform/vb/functions.h"
#include "platform/web/web.h"

namespace qv::pages::member {

namespace f = frame::f;

namespace {

// Must keep the same name as kType in trade_offer.h, through which SaveTradeOffer fills this
// field.
const frame::Field kOfferType{"p_z_Z_Type"};
const frame::Field kCategoryId{"CategoryId"};
const frame::Field kSortid{"sortid"};

// RunPanel compares the whole string, so a longer or differently encoded text counts as a post of
// the other kind.
constexpr std::string_view kSellType = "卖";

using frame::Write;

// The paid-membership notice of save_info.asp. It first closes the two spans that the host page
// opened around the panel; the bold red sentence it begins ends inside the table's first cell.
constexpr std::string_view kPaidMembershipNotice =
    "</span></span>"
    "<span style=\"color: #FF0000; font-weight: bold\">因您不是本站Zuv会员，信息不能直</span>\r\n"
    "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
    "<tr>\r\n"
    "<td width=\"36%\"><span class=\"C\" style=\"font-weight: bold; color: #FF0000\"><span "
    "style=\"color: #FF0000; font-weight: bold\">接</span>通过，需要等待审核！</span></td>\r\n"
    "<td width=\"27%\"><div align=\"right\" class=\"C C\" style=\"font-weight: bold\"><span "
    "style=\"color: #FF0000\">要抢占第一商机请</span></div></td>\r\n"
    "<td width=\"37%\"><span style=\"color: #FF0000\"><a href=\"/login/vip.asp\" target=\"_blank\"><img "
    "src=\"../../login/images/start0.gif\" alt=\"申请Zuv会员服务\" width=\"174\" height=\"22\" "
    "border=\"0\"></a></span></td>\r\n"
    "</tr>\r\n"
    "</table>\r\n"
    "<font color=\"#666666\"><br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";

constexpr std::string_view kOneWorkingDayNote =
    "我们将在<font color=\"#FF0000\">一个工作日内</font>完成信息审核上网工作！";

// The text a frame's address ends with.
std::string FrameValueText(frame::PageObject& page, frame::FrameValue value) {
  switch (value) {
    case frame::FrameValue::None: return "";
    case frame::FrameValue::Level2:
    case frame::FrameValue::Level3: {
      const Variant& parts = page[kCategoryId];
      // CategoryId holds the second level at index 0 and the third at index 1; the root is not in
      // it.
      const size_t index = value == frame::FrameValue::Level2 ? 0 : 1;
      // The bound depends on the level asked for: an array of one element serves Level2 (1 <= 0 is
      // false) but raises for Level3 (1 <= 1 is true).
      if (!parts.is_array() || parts.as_array().size() <= index)
        throw vb::ScriptError(vb::err::kSubscriptOutOfRange);
      return frame::Server().URLEncode(parts.as_array()[index].Text());
    }
    case frame::FrameValue::Root: {
      // The top level the offer was stored under: InfoType, or the posted root when that is "mm".
      const Variant* info_type = page.find_field("InfoType");
      // Mirrors the choice SaveTradeOffer makes for the sortid column, so the two must change
      // together. With InfoType "5" and sortid "2" the address ends in 5; with InfoType "mm" it
      // ends in 2. A page without an InfoType field, such as save_product.asp, gets a null pointer
      // here and falls back to sortid.
      const bool from_info_type = info_type && !info_type->Value().is_empty() && info_type->Text() != "mm";
      return frame::Server().URLEncode(from_info_type ? info_type->Text() : page[kSortid].Text());
    }
  }
  // Each case above returns or throws, so control gets here only with a value that has no case.
  return "";
}

void RunPanel(frame::PageObject& page, const PanelKind& kind) {
  // A request that is not a POST leaves the save block early, yet the later blocks still run; this
  // test keeps the panel silent then.
  if (!WasStored(page)) return;
  frame::StaticSwitches switches = frame::PageSwitches(page);
  // Has to be set before the test below. It is the switch whose text the save copied into the
  // row's flag column, so the panel and the stored row go by the same setting.
  switches.approval = page[*kind.approval_switch];
  const frame::StaticOutcome outcome = frame::StaticPageTest(frame::StaticCaller::SavePanel, switches);
  if (outcome == frame::StaticOutcome::AwaitingReview) {
    Write(kind.review_branch);
    return;
  }
  if (outcome == frame::StaticOutcome::NoFrames) {
    Write("\r\n");
    return;
  }
  // by_offer_type is tested first, so pages whose field list has no p_z_Z_Type never look it up.
  const bool sell = kind.by_offer_type && page[kOfferType].Value().is_string() &&
                    page[kOfferType].Value().as_string() == kSellType;
  // An outcome that is neither AllFrames nor one of the two handled above still writes the table,
  // but without the list frames.
  const bool list_frames = outcome == frame::StaticOutcome::AllFrames;
  Write(kind.generation_notice);
  Write(frame::kFrameTableOpen);
  for (const frame::GeneratorFrame& fr : frame::GeneratorFramesOf(sell ? kind.sell_post : kind.other_post)) {
    // Skipping comes before FrameValueText, so a list frame that is left out cannot raise for a
    // missing category level.
    if (fr.list_frame && !list_frames) continue;
    Write(frame::GeneratorFrameRow(std::string(fr.address) + FrameValueText(page, fr.value)));
  }
  Write(frame::kFrameTableClose);
  Write(sell ? kind.sell_closing : kind.other_closing);
}

}  // namespace

// The static local is built on the first call and lives until the program ends. Page files take
// its address while their own constants are being initialised, and the panel block keeps a
// reference to it.
const PanelKind& OrdinaryOfferPanel() {
  static const PanelKind kind{
      .approval_switch = &f::cityinfokey,
      .review_branch = kPaidMembershipNotice,
      .generation_notice =
          "<span style=\"color: #FF0000; font-weight: bold\">网页正在生成中，请勿刷新本页！</span>",
      .sell_post = frame::PostKind::SellOffer,
      .other_post = frame::PostKind::BuyOffer,
      .sell_closing = "",
      .other_closing = "",
      .by_offer_type = true,
  };
  return kind;
}

// Only a post that is not a sell offer ends with the open forumRow span; after a sell offer
// nothing follows the table.
const PanelKind& FlaggedOfferPanel() {
  static const PanelKind kind{
      .approval_switch = &f::cityVIPinfokey,
      .review_branch = kTwoHourNote,
      .generation_notice =
          "<span style=\"color: #FF0000\">信息正在生成，请等待（注意：在生成过程中请勿刷新或本页！）</span><br>",
      .sell_post = frame::PostKind::SellOffer,
      .other_post = frame::PostKind::BuyOffer,
      .sell_closing = "",
      .other_closing = kForumRowClosing,
      .by_offer_type = true,
  };
  return kind;
}

// by_offer_type keeps its default of false, so RunPanel uses other_post and other_closing; the
// sell members have no effect here.
const PanelKind& ProductPanel() {
  static const PanelKind kind{
      .approval_switch = &f::citycpkey,
      .review_branch = kTwoHourNote,
      .generation_notice =
          "<span style=\"color: #FF0000\">信息正在生成，请耐心等待（注意：在生成过程中请勿刷新或本页！）</span><br>",
      .sell_post = frame::PostKind::Product,
      .other_post = frame::PostKind::Product,
      .sell_closing = "",
      .other_closing = kForumRowClosing,
  };
  return kind;
}

const PanelKind& ExhibitionPanel() {
  static const PanelKind kind{
      .approval_switch = &f::cityexpokey,
      .review_branch = kTwoHourNote,
      .generation_notice =
          "<span style=\"color: #FF0000\">信息正在生成，请耐心等待（注意：在生成过程中请勿刷新本页！）</span><br>",
      .sell_post = frame::PostKind::Exhibition,
      .other_post = frame::PostKind::Exhibition,
      .sell_closing = "",
      .other_closing = kForumRowClosing,
  };
  return kind;
}

// The block holds a reference to the kind, not a copy, so pass one that outlives the block table,
// never a temporary.
frame::BlockFn PostResultPanel(const PanelKind& kind) {
  return [&kind](frame::PageObject& page) { RunPanel(page, kind); };
}

// Reads cityinfokey directly, not a PanelKind, so it suits a page whose panel goes by that same
// switch. When the switch is not 0 a stored post still gets a single space.
void OneWorkingDayNote(frame::PageObject& page) {
  if (!WasStored(page)) return;
  Write(SwitchIs(page[f::cityinfokey], 0) ? kOneWorkingDayNote : " ");
}

// For save_product.asp the head ends at 12, so the eight blocks before the panel take 13 to 20,
// the panel 21 and the closing four 22 to 25. With the note of save_info.asp after the panel, the
// note is 22 and the closing blocks 23 to 26.
std::vector<frame::Block> WithSavePageTail(std::vector<frame::Block> head, const PanelKind& panel,
                                           std::vector<frame::BlockFn> after_panel) {
  const frame::BlockFn before_panel[] = {MemberMenu1, MemberMenu2,    MemberMenu3,    MemberMenu4,
                                         MemberMenu5, WriteSessionId, WriteSessionId, WriteField(f::hottel)};
  const frame::BlockFn closing[] = {frame::WebNameBlock, WriteField(f::WebUrl), WriteField(f::WebUrl1),
                                    WriteField(f::hottel)};
  std::vector<frame::Block> blocks = std::move(head);
  // Counts on from the last block's number, not from the size of the list; an empty head starts at
  // 1. It reads blocks because head has already been moved from.
  int n = blocks.empty() ? 1 : blocks.back().number + 1;
  for (const frame::BlockFn& block : before_panel) blocks.push_back({n++, block});
  blocks.push_back({n++, PostResultPanel(panel)});
  for (frame::BlockFn& block : after_panel) blocks.push_back({n++, std::move(block)});
  for (const frame::BlockFn& block : closing) blocks.push_back({n++, block});
  return blocks;
}

}  // namespace qv::pages::member
