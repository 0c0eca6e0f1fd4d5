// Class567, "\productshow\trade\list.asp": the trade list page. Its object only runs the
// statistics prologue, so the host page can show the site settings, the display fields and the
// site-wide counts; it reads no request key of its own, expands no template and writes nothing
// beyond the prologue's own messages.
#include "frame/fields.h"
#include "frame/helpers.h"
#include "frame/page_object.h"
#include "labels/label_engine.h"
#include "labels/site_statistics.h"
#include "productshow/page_support.h"

namespace qv::pages {
namespace {

using frame::PageObject;
namespace ps = productshow;

const frame::PageClass kClass567{{
    .class_name = "Class567",
    .page_path = "\\productshow\\trade\\list.asp",
    .fields = frame::Fields(frame::kPrologueFields, "e", "strarray", frame::f::todayinfot),
    .blocks = {{1, labels::StatisticsPrologue}, {2, frame::EmptyBlock}, {3, frame::EmptyBlock}},
    .helpers = labels::Helpers(labels::StatisticsHelpers(), frame::helpers::kFormatDate),
    .on_create =
        [](PageObject& page) {
          page.field("e") = ps::EmptySlots();
          page.field("strarray") = ps::EmptySlots();
        },
}};
QV_PAGE_CLASS(kClass567);

}  // namespace
}  // namespace qv::pages
