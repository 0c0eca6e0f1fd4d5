// The two schedule pages of the timed jobs, one body for both: the collection schedule page
// (\admin\Item\Admin_ItemsetTiming.asp, row 1 of YK_timing) and the index-generation schedule
// page (\admin\makehtml\Admin_makesetTiming.asp, row 2). Without an action a page shows its
// settings form, "SaveTiming" stores a valid posted schedule, "GoTiming" turns it into the
// polling page that reloads itself every 5 seconds and fires the job once a day. How the twins
// differ is data: the two rows below. The descriptors are built once per page file at start-up;
// a page object runs on its own thread.
#pragma once

#include <string>
#include <string_view>

#include "frame/page_object.h"

namespace qv::pages::timing {

// What one schedule page has of its own.
struct SchedulePage {
  std::string_view class_name;
  std::string_view page_path;
  int row;                         // its row of YK_timing
  std::string_view page_file;      // its own address, relative to its folder
  bool collection;                 // the collection page: the collection database, the item
                                   // form and the item list; else the generation options
  std::string_view form_title;     // after WebName in the form's title row
  std::string_view schedule_form;  // name of the schedule form
  std::string_view flag_caption;   // after the Flag checkbox
  std::string_view poll_query;     // the poller's read of the row
  std::string_view status_title;   // title of the polling page's status table
  std::string_view status_line;    // the status line up to the status word
  std::string_view status_on;      // the status word when Flag is 1
};

inline constexpr SchedulePage kCollectionSchedule{
    .class_name = "Class112",
    .page_path = "\\admin\\Item\\Admin_ItemsetTiming.asp",
    .row = 1,
    .page_file = "Admin_ItemsetTiming.asp",
    .collection = true,
    .form_title = "定时采集设置",
    .schedule_form = "myform1",
    .flag_caption = "是否包括区域采集",
    .poll_query = "select top 1 *  from YK_timing where id=1",
    .status_title = "定时采集设置",
    .status_line = "&nbsp;&nbsp;定时区域采集：<FONT style='font-size:12px' color='red'>",
    .status_on = "启动",
};

inline constexpr SchedulePage kGenerationSchedule{
    .class_name = "Class185",
    .page_path = "\\admin\\makehtml\\Admin_makesetTiming.asp",
    .row = 2,
    .page_file = "Admin_makesetTiming.asp",
    .collection = false,
    .form_title = "--定时生成各版块首页设置",
    .schedule_form = "myform",
    .flag_caption = "是否包括生成静态页",
    .poll_query = "select top 1 *  from YK_timing where id=2",
    .status_title = "定时生成HTML设置",
    .status_line = "&nbsp;&nbsp;定时生成各版块首页：<FONT style='font-size:12px' color='red'>",
    .status_on = "已启动定时",
};

// The page class of a schedule page (its blocks, fields and public methods).
frame::PageClassSpec SchedulePageClass(const SchedulePage& page);

// The start times a schedule offers, as the form writes, the save accepts and the poller reads
// them: "0:00:00", "0:30:00" ... "23:30:00".
inline constexpr int kTimeSlots = 48;
std::string TimeSlotText(int slot);
// True when `text` is one of the slot texts, exactly.
bool IsTimeSlot(std::string_view text);

}  // namespace qv::pages::timing
