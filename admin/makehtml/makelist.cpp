// Class190, "\admin\makehtml\makelist.asp": the console of the generation of the second-level
// category list pages.
#include "admin/makehtml/run_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass190{GenerationRunPage("Class190", "\\admin\\makehtml\\makelist.asp")};
QV_PAGE_CLASS(kClass190);

}  // namespace
}  // namespace qv::pages
