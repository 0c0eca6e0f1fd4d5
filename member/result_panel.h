// The post-save result panels of the member save pages and the one-working-day note. A panel
// writes nothing unless this request's save block stored its row; then it tells the member that
// the post awaits review, or (posts published at once, static pages on) writes a notice and a
// column of small frames that load the site's generator pages for the new post. The four
// panels differ only in the PanelKind below. Stateless; runs on the page object's thread.
#pragma once

#include <string_view>
#include <vector>

#include "frame/page_object.h"
#include "frame/static_pages.h"

namespace qv::pages::member {

// What tells one page's panel apart from the others.
struct PanelKind {
  const frame::Field* approval_switch;  // cityinfokey, cityVIPinfokey, citycpkey, cityexpokey
  std::string_view review_branch;       // written when the switch is 0
  std::string_view generation_notice;   // written before the frames
  // The generators of a sell offer (p_z_Z_Type "卖") and of any other post; pages that are not
  // trade-offer pages use the second alone.
  frame::PostKind sell_post;
  frame::PostKind other_post;
  // What follows the frame table, for a sell offer and for any other post.
  std::string_view sell_closing;
  std::string_view other_closing;
  bool by_offer_type = false;  // true on the trade-offer pages: p_z_Z_Type picks the lists
};

// The review notes.
inline constexpr std::string_view kTwoHourNote =
    "<font color=\"#666666\">我们将在<font color=\"#FF0000\">2小时内</font>完成信息审核上网工作！</font>";
// The open span that the other pages' panels leave for the host page.
inline constexpr std::string_view kForumRowClosing =
    "<font color=\"#666666\">&nbsp;</font><span class=\"forumRow\">";

// The four panels.
const PanelKind& OrdinaryOfferPanel();  // save_info.asp
const PanelKind& FlaggedOfferPanel();   // save_info1.asp
const PanelKind& ProductPanel();        // save_product.asp
const PanelKind& ExhibitionPanel();     // save_post.asp

// The panel block of one kind.
frame::BlockFn PostResultPanel(const PanelKind& kind);
// The one-working-day note of save_info.asp, the block after its panel.
void OneWorkingDayNote(frame::PageObject& page);

// A save page's block table: `head` (up to and including its save block and links), then the
// tail that every member save page shares, numbered on from the last block of `head`: the five
// member menus, the session id twice, the hot line, the page's panel, `after_panel` (the blocks a
// page writes between its panel and the closing lines; none on most pages), the site name, the
// site's two addresses and the hot line again.
std::vector<frame::Block> WithSavePageTail(std::vector<frame::Block> head, const PanelKind& panel,
                                           std::vector<frame::BlockFn> after_panel = {});

}  // namespace qv::pages::member
