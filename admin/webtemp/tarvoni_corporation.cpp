// Class243, "\admin\webtemp\tarvoni_corporation.asp": the editor of the company directory's
// templates (the lists of the three category levels and the detail page). Its packages are those
// of the peer site's sell-offer section, the second one's name beginning with "g".
#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {
namespace {

const frame::PageClass kClass243{TemplateEditorPage({
    .class_name = "Class243",
    .page_path = "\\admin\\webtemp\\tarvoni_corporation.asp",
    .slots = {"corporation_sort", "corporation_type", "corporation_type2", "corporation_detail"},
    .head = FormHead("公司库模板风格管理"),
    .rows = {Row({.column = "corporation_sort",
                  .label = "公司库一级分类模版：",
                  .package = "tradeinfo_1.rar",
                  .wide_resize = true}),
             Row({.column = "corporation_type", .label = "公司库二级分类模版：", .package = "gtradeinfo_2.rar"}),
             Row({.column = "corporation_type2", .label = "公司库三级分类模版：", .package = "tradeinfo_3.rar"}),
             Row({.column = "corporation_detail", .label = "公司库详细信息模版：", .package = "tradeinfo_4.rar"})},
    .foot = FormFoot(),
    .result_message = "公司库模板保存成功！",
    .back_link = "tarvoni_corporation.asp",
})};
QV_PAGE_CLASS(kClass243);

}  // namespace
}  // namespace qv::pages::webtemp
