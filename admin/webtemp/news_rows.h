// The rows of the news category-list and detail templates, which both news editors show first:
// the list row's first line also closes the title row, and one joined line ends it and opens
// the detail row. Data shared by the two editor files; built at start-up.
#pragma once

#include <string>
#include <vector>

#include "admin/webtemp/template_editor_page.h"

namespace qv::pages::webtemp {

// The two rows; `detail_close` is the detail row's last line.
inline std::vector<Pieces> NewsListAndDetailRows(std::string detail_close) {
  return {Row({.column = "info_list",
               .label = "商业资讯分类模版：",
               .package = "info_1.rar",
               .open = "    </tr><tr> ",
               .wide_resize = true,
               .close = "    </tr><tr> "}),
          Row({.column = "info_detail",
               .label = "商业资讯详细信息模版：",
               .package = "info_2.rar",
               .open = "",
               .wide_resize = true,
               .close = std::move(detail_close)})};
}

}  // namespace qv::pages::webtemp
