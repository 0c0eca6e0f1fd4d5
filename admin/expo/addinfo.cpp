// Class39, "\admin\expo\addinfo.asp": what the add form of exhibition information takes from the
// database and the settings: the category options of its two selects and the site name.
#include "admin/lists/category_lists.h"
#include "admin/lists/review_list.h"
#include "frame/admin_access.h"
#include "frame/fields.h"
#include "frame/page_object.h"
#include "frame/prologue.h"

namespace qv::pages {
namespace {

const frame::Field rs1{"rs1"};

constexpr lists::OptionList kCategoryOptions{
    .query = "select * from expoinfotype", .value_column = "id", .text_column = "type"};

const frame::PageClass kClass39{{
    .class_name = "Class39",
    .page_path = "\\admin\\expo\\addinfo.asp",
    .fields = frame::Fields(frame::kPrologueFields, frame::kCounterFields, "keywords", "rs1"),
    .blocks = {{1, frame::GuardedPagePrologue},
               {2, frame::PagePrologue},
               {4, frame::AdminAccessCheckFor("Class39")},  // code 83
               {5, lists::WriteField(lists::lf::keywords)},
               {6, lists::OptionsBlock(rs1, kCategoryOptions)},
               {7, lists::OptionsBlock(rs1, kCategoryOptions)},
               {8, frame::WebNameBlock},
               {9, frame::WebNameBlock},
               {11, frame::SiteFooter}},
}};
QV_PAGE_CLASS(kClass39);

}  // namespace
}  // namespace qv::pages
