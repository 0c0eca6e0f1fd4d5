// Class6, "\admin\about\add_1.asp": the add page of about-us entries of type 1.
#include "admin/about/add_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass6{AboutAddPage("Class6", "\\admin\\about\\add_1.asp")};
QV_PAGE_CLASS(kClass6);

}  // namespace
}  // namespace qv::pages
