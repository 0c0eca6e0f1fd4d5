// Class255, "\admin\webtemp\tarvoni_vipinfo.asp": the editor of the special business
// opportunities' detail template.
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass255{TemplateEditorPage({
    .class_name = "Class255",
    .page_path = "\\admin\\webtemp\\tarvoni_vipinfo.asp",
    .slots = {"vipinfo_detail"},
    .head = FormHead("专项商机模板风格管理"),
    .rows = {Row({.column = "vipinfo_detail",
                  .label = "专项商机详细信息模版：",
                  .package = "vipinfo_1.rar",
                  .wide_resize = true})},
    .foot = FormFoot(),
    .result_message = "专项商机模板保存成功！",
    .back_link = "tarvoni_vipinfo.asp",
})};
QV_PAGE_CLASS(kClass255);

}  // namespace
}  // namespace qv::pages::webtemp
