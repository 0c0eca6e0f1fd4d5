// Class253, "\admin\webtemp\tarvoni_seller.asp": the editor of the buy-offer section's templates
// (the lists of the three category levels and the detail page).
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass253{TemplateEditorPage({
    .class_name = "Class253",
    .page_path = "\\admin\\webtemp\\tarvoni_seller.asp",
    .slots = {"seller_sort", "seller_type", "seller_type2", "seller_detail"},
    .head = FormHead("求购模板风格管理"),
    .rows = {Row({.column = "seller_sort",
                  .label = "求购一级分类模版：",
                  .package = "seller_1.rar",
                  .wide_resize = true}),
             Row({.column = "seller_type", .label = "求购二级分类模版：", .package = "seller_2.rar"}),
             Row({.column = "seller_type2", .label = "求购三级分类模版：", .package = "seller_3.rar"}),
             Row({.column = "seller_detail", .label = "求购详细信息模版：", .package = "seller_4.rar"})},
    .foot = FormFoot(),
    .result_message = "求购模板保存成功！",
    .back_link = "tarvoni_seller.asp",
})};
QV_PAGE_CLASS(kClass253);

}  // namespace
}  // namespace qv::pages::webtemp
