// Class8, "\admin\about\add_3.asp": the add page of about-us entries of type 3.
#include "admin/about/add_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass8{AboutAddPage("Class8", "\\admin\\about\\add_3.asp")};
QV_PAGE_CLASS(kClass8);

}  // namespace
}  // namespace qv::pages
