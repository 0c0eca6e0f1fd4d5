// Class112, "\admin\Item\Admin_ItemsetTiming.asp": the schedule of the timed collection run (row
// 1 of YK_timing) with the list of collection items, its save and its polling page, which sends
// the window to the collection engine page with the timed items.
#include "admin/timing/schedule_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass112{timing::SchedulePageClass(timing::kCollectionSchedule)};
QV_PAGE_CLASS(kClass112);

}  // namespace
}  // namespace qv::pages
