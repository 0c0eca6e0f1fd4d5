// Class7, "\admin\about\add_2.asp": the add page of about-us entries of type 2.
#include "admin/about/add_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass7{AboutAddPage("Class7", "\\admin\\about\\add_2.asp")};
QV_PAGE_CLASS(kClass7);

}  // namespace
}  // namespace qv::pages
