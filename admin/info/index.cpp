// Class75, "\admin\info\index.asp": the back-office list of news items, newest first, 20 a page,
// narrowed to one news type ("typeid") and to titles holding a search word (marked letter for
// letter), with the type options and the search word of the search form and the batch delete
// of the ticked items (the rows only).
#include <string_view>

#include "admin/info/news_types.h"
#include "admin/lists/review_list.h"
#include "admin/lists/title_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "frame/paging.h"
#include "frame/prologue.h"

namespace qv::pages {
namespace {

using frame::PageObject;
using vb::Variant;
namespace f = frame::f;
namespace lf = lists::lf;

const frame::Field rs5{"rs5"};  // "rs1" is the type options' (news::NewsTypeOptions)

// The news type the list is narrowed to: the request key, the page field and the pager's key.
constexpr std::string_view kTypeId = "typeid";

// The batch delete's fields, named after the key newsid.
const frame::BatchDeleteFields kDeleteFields{.idlist = "newsidlist", .idarr = "newsidarr", .log_id = "log_newsid"};

constexpr lists::NumberFilter kTypeFilter[] = {{.key = kTypeId, .column = "typeid"}};

constexpr lists::ListQuery kQuery{
    .select = "select * from news",
    .number_filters = kTypeFilter,
    .search_column = "title",
    .order = "newsid desc",
};

constexpr std::string_view kRecommendMarks[] = {"tjnews", "tjhome", "homepic", "homehot"};

constexpr lists::TitleTable kTable{
    .id_column = "newsid",
    .edit_link = "edit.asp?newsid=",
    .marks = kRecommendMarks,
    .picture_alt = "此条信息为图片标题：",
    .type_query = "select typeid,type from newstype where typeid=?",
    .type_id_column = "typeid",
    .type_link = "index.asp?typeid=",
    .type_suffix = " 类",
};

// Only the row goes: no static page or picture of the item is deleted.
void DeleteNewsItem(PageObject& page, const Variant& newsid) {
  lists::DeleteRow(page, "delete from news where newsid=?", newsid);
}

const frame::PageClass kClass75{{
    .class_name = "Class75",
    .page_path = "\\admin\\info\\index.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, kDeleteFields.idlist,
                            kDeleteFields.idarr, f::i, kDeleteFields.log_id, lf::keywords, kTypeId, lf::sql, f::rs,
                            f::msg_per_page, f::totalrec, f::n, f::currentPage, f::rowcount, "rs1", rs5),
    .blocks = {{1, frame::AdminAccessCheckFor("Class75")},  // guard, login and code 61
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               {6, lists::TitleListIntakeBlock(kQuery, kDeleteFields)},  // deletes, then the type filter
               {7, lists::WriteField(lf::keywords)},                     // search box
               {8, news::NewsTypeOptions()},
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, lists::TitleTableBlock(rs5, kTable)},
               {12, lists::TitlePagerBlock("index.asp", kTypeId)},
               {14, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteNewsItem, "newsid"), frame::helpers::kReplaceText,
                frame::helpers::kCheckStr, frame::helpers::kChkrequest, frame::helpers::kFormatDate,
                frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass75);

}  // namespace
}  // namespace qv::pages
