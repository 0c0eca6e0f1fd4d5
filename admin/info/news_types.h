// NewsTypeOptions: the news types as the options of a type selector, one block for the news list
// and the news-type grid. Stateless; it runs as a block of the calling page, so its ErrorLog
// lines carry that page's path and block name.
#pragma once

#include "frame/page_object.h"

namespace qv::pages::news {

// The page field that holds the types while the options are written (declare it on the page).
extern const frame::Field rs1;

// Executes "select * from newsType" on conn and writes, in the order the database returns the
// rows, "<option value='TYPEID'>TYPE 类信息</option>" and CR LF per type, the name as stored;
// no option is selected. No type writes nothing.
frame::BlockFn NewsTypeOptions();

}  // namespace qv::pages::news
