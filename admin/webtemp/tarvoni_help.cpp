// Class248, "\admin\webtemp\tarvoni_help.asp": the editor of the help centre's category-list and
// detail templates. Its statement names the detail template first; the form shows the list
// first, and one joined line ends row 1 and opens row 2.
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass248{TemplateEditorPage({
    .class_name = "Class248",
    .page_path = "\\admin\\webtemp\\tarvoni_help.asp",
    .slots = {"help_detail", "help_list"},
    .head = FormHead("帮助信息模板风格管理"),
    .rows = {Row({.column = "help_list",
                  .label = "帮助信息分类模版：",
                  .package = "help_1.rar",
                  .wide_resize = true,
                  .close = "    </tr><tr> "}),
             Row({.column = "help_detail",
                  .label = "帮助信息详细信息模版：",
                  .package = "help_2.rar",
                  .open = "",
                  .wide_resize = true})},
    .foot = FormFoot(),
    .result_message = "帮助信息模板保存成功！",
    .back_link = "tarvoni_help.asp",
})};
QV_PAGE_CLASS(kClass248);

}  // namespace
}  // namespace qv::pages::webtemp
