// Class192, "\admin\makehtml\maketrade.asp": the console of the generation of the top-level
// category pages.
#include "admin/makehtml/run_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass192{GenerationRunPage("Class192", "\\admin\\makehtml\\maketrade.asp")};
QV_PAGE_CLASS(kClass192);

}  // namespace
}  // namespace qv::pages
