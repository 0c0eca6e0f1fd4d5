// Class81, "\admin\info\type.asp": the news types as a grid of three cells a row, each with the
// links of the news-type editor class_ok.asp, or the add link when there is no type; and the
// types as the options of a selector.
#include <string_view>

#include "admin/info/news_types.h"
#include "admin/lists/category_lists.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/prologue.h"

namespace qv::pages {
namespace {

using frame::f::sql;
const frame::Field rssort{"rssort"};
const frame::Field j{"j"};

constexpr std::string_view kCellOpen = "          <td width=\"28%\" height=\"25\"><p style=\"line-height: 150%\">"
                                       "<IMG src=\"../images_new/plus.gif\" width=\"9\" height=\"9\"> ";

const frame::PageClass kClass81{{
    .class_name = "Class81",
    .page_path = "\\admin\\info\\type.asp",
    .fields =
        frame::Fields(frame::kPrologueFields, frame::kCounterFields, "keywords", "rs1", "rssort", "sql", "j"),
    .blocks = {{1, frame::AdminAccessCheckFor("Class81")},  // guard, login and code 62
               {2, frame::PagePrologue},
               {3, frame::PagePrologue},
               {5, lists::WriteField(lists::lf::keywords)},
               {6, news::NewsTypeOptions()},
               {7, lists::GridQueryBlock(rssort, sql, "select * from newstype")},
               {8,
                lists::GridBlock(rssort, j, lists::kClassOkGrid, lists::ClassOkCell(kCellOpen, "typeid", "type"))},
               {10, frame::SiteFooter}},
}};
QV_PAGE_CLASS(kClass81);

}  // namespace
}  // namespace qv::pages
