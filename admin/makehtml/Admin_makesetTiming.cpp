// Class185, "\admin\makehtml\Admin_makesetTiming.asp": the schedule of the generation of the
// section index pages (row 2 of YK_timing), its save (with the generation options of timingsz)
// and its polling page, which sends the window to the index generator page.
#include "admin/timing/schedule_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass185{timing::SchedulePageClass(timing::kGenerationSchedule)};
QV_PAGE_CLASS(kClass185);

}  // namespace
}  // namespace qv::pages
