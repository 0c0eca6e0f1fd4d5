// Class46, "\admin\expo\info.asp": the back-office list of exhibition information, newest first,
// 20 a page, narrowed to one category ("typeid") and to titles holding a search word (marked
// letter for letter), with the category options of the search form and the batch delete of the
// ticked articles (the rows only).
#include <string_view>

#include "admin/lists/category_lists.h"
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
namespace lf = lists::lf;

const frame::Field rs1{"rs1"};
const frame::Field rs5{"rs5"};

constexpr lists::NumberFilter kCategoryFilter[] = {{.key = "typeid", .column = "typeid"}};

constexpr lists::ListQuery kQuery{
    .select = "select * from expoinfo",
    .number_filters = kCategoryFilter,
    .search_column = "title",
    .order = "id desc",
};

constexpr lists::OptionList kCategoryOptions{
    .query = "select * from expoinfotype", .value_column = "id", .text_column = "type"};

constexpr std::string_view kRecommendMarks[] = {"tj"};

constexpr lists::TitleTable kTable{
    .id_column = "id",
    .edit_link = "editinfo.asp?id=",
    .marks = kRecommendMarks,
    .picture_alt = "包含标题图片：",
    .type_query = "select * from expoinfotype where id=?",
    .type_id_column = "id",
    .type_link = "info.asp?typeid=",
};

void DeleteArticle(PageObject& page, const Variant& id) {
  lists::DeleteRow(page, "delete from expoinfo where id=?", id, lists::kDeleteFailedMessage);
}

const frame::PageClass kClass46{{
    .class_name = "Class46",
    .page_path = "\\admin\\expo\\info.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "idlist", "idarr", "i", "log_id",
                            "keywords", "typeid", "sql", "rs", "msg_per_page", "totalrec", "n", "currentPage",
                            "rowcount", "rs1", "rs5"),
    .blocks = {{1, frame::AdminAccessCheckFor("Class46")},  // guard, login and code 83
               {2, frame::PagePrologue},
               {3, frame::EmptyBlock},
               {4, frame::PagePrologue},
               // The deletes (a failed one writes its own message), then the category filter.
               {6, lists::TitleListIntakeBlock(kQuery, {.failed_text = {}})},
               {7, lists::WriteField(lf::keywords)},  // search box
               {8, lists::OptionsBlock(rs1, kCategoryOptions)},
               {9, frame::EmptyBlock},
               {10, frame::PagingSetup},
               {11, lists::TitleTableBlock(rs5, kTable)},
               {12, lists::TitlePagerBlock("info.asp", "typeid")},
               {14, frame::SiteFooter}},
    .helpers = {lists::DeleteAnnounce(DeleteArticle), frame::helpers::kReplaceText, frame::helpers::kCheckStr,
                frame::helpers::kChkrequest, frame::helpers::kFormatDate, frame::helpers::kListPages},
}};
QV_PAGE_CLASS(kClass46);

}  // namespace
}  // namespace qv::pages
