// Class247, "\admin\webtemp\tarvoni_expo.asp": the editor of the exhibition templates (the
// exhibition list and detail, the exhibition-news list and detail).
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass247{TemplateEditorPage({
    .class_name = "Class247",
    .page_path = "\\admin\\webtemp\\tarvoni_expo.asp",
    .slots = {"expo_type", "expo_detail", "expoinfo_type", "expoinfo_detail"},
    .head = FormHead("展会模板风格管理"),
    .rows = {Row({.column = "expo_type",
                  .label = "国内及国际展会模版：",
                  .package = "expo_1.rar",
                  .wide_resize = true}),
             Row({.column = "expo_detail", .label = "展会详细内容模版：", .package = "expo_2.rar"}),
             Row({.column = "expoinfo_type", .label = "展会资讯模版：", .package = "expo_3.rar"}),
             Row({.column = "expoinfo_detail", .label = "展会资讯详细内容模版：", .package = "expo_4.rar"})},
    .foot = FormFoot(),
    .result_message = "展会模板保存成功！",
    .back_link = "tarvoni_expo.asp",
})};
QV_PAGE_CLASS(kClass247);

}  // namespace
}  // namespace qv::pages::webtemp
