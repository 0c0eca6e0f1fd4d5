// Class254, "\admin\webtemp\tarvoni_tradeinfo.asp": the editor of the sell-offer section's
// templates (the lists of the three category levels and the detail page).
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass254{TemplateEditorPage({
    .class_name = "Class254",
    .page_path = "\\admin\\webtemp\\tarvoni_tradeinfo.asp",
    .slots = {"tradeinfo_sort", "tradeinfo_type", "tradeinfo_type2", "tradeinfo_detail"},
    .head = FormHead("供应模板风格管理"),
    .rows = {Row({.column = "tradeinfo_sort",
                  .label = "供应一级分类模版：",
                  .package = "tradeinfo_1.rar",
                  .wide_resize = true}),
             Row({.column = "tradeinfo_type", .label = "供应二级分类模版：", .package = "tradeinfo_2.rar"}),
             Row({.column = "tradeinfo_type2", .label = "供应三级分类模版：", .package = "tradeinfo_3.rar"}),
             Row({.column = "tradeinfo_detail", .label = "供应详细信息模版：", .package = "tradeinfo_4.rar"})},
    .foot = FormFoot(),
    .result_message = "供应模板保存成功！",
    .back_link = "tarvoni_tradeinfo.asp",
})};
QV_PAGE_CLASS(kClass254);

}  // namespace
}  // namespace qv::pages::webtemp
