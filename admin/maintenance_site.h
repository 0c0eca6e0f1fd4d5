// What the site-maintenance pages expect to find in a site: the folders the disk-space page
// measures and the type icons the uploaded-file manager's listing shows. A new site gets them
// (with the file manager's roots, frame::FileManagerRoots) so its pages list and measure
// without an error. Constants only; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::pages {

// The folders of the disk-space page, relative to the page's folder ("../bizrepic"), in the
// order the page shows them.
std::span<const std::string_view> SpaceFolders();

// The listing's type icons: file name under "admin/images/sc/" ("folder.gif") and GIF bytes.
std::vector<std::pair<std::string, std::string>> FileManagerIcons();

}  // namespace qv::pages
