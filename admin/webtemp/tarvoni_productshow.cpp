// Class252, "\admin\webtemp\tarvoni_productshow.asp": the editor of the product section's
// templates (the lists of the three category levels and the detail page). The first-level list
// has no template package: its label cell holds an empty paragraph instead of the link.
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass252{TemplateEditorPage({
    .class_name = "Class252",
    .page_path = "\\admin\\webtemp\\tarvoni_productshow.asp",
    .slots = {"productshow_sort", "productshow_type", "productshow_type2", "productshow_detail"},
    .head = FormHead("产品模板风格管理"),
    .rows = {Row({.column = "productshow_sort", .label = "产品一级分类模版：", .wide_resize = true}),
             Row({.column = "productshow_type", .label = "产品二级分类模版：", .package = "productshow_2.rar"}),
             Row({.column = "productshow_type2", .label = "产品三级分类模版：", .package = "productshow_3.rar"}),
             Row({.column = "productshow_detail", .label = "产品详细信息模版：", .package = "productshow_4.rar"})},
    .foot = FormFoot(),
    .result_message = "产品库库模板保存成功！",
    .back_link = "tarvoni_productshow.asp",
})};
QV_PAGE_CLASS(kClass252);

}  // namespace
}  // namespace qv::pages::webtemp
