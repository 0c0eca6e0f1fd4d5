// The news-type options of the news list and the news-type grid.
#include "admin/info/news_types.h"

#include "admin/lists/category_lists.h"

namespace qv::pages::news {

const frame::Field rs1{"rs1"};

namespace {

constexpr lists::OptionList kNewsTypes{
    .query = "select * from newsType", .value_column = "typeid", .text_column = "type", .text_suffix = " 类信息"};

}  // namespace

frame::BlockFn NewsTypeOptions() { return lists::OptionsBlock(rs1, kNewsTypes); }

}  // namespace qv::pages::news
