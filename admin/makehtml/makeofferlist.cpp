// Class191, "\admin\makehtml\makeofferlist.asp": the console of the generation of the third-level
// category list pages.
#include "admin/makehtml/run_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass191{GenerationRunPage("Class191", "\\admin\\makehtml\\makeofferlist.asp")};
QV_PAGE_CLASS(kClass191);

}  // namespace
}  // namespace qv::pages
