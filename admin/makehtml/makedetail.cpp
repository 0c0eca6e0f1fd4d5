// Class187, "\admin\makehtml\makedetail.asp": the static-page section's page for detail pages
// (the console shell; admin/makehtml/console_page.h).
#include "admin/makehtml/console_page.h"

namespace qv::pages {
namespace {
const frame::PageClass kClass187{ConsolePage("Class187", "\\admin\\makehtml\\makedetail.asp")};
QV_PAGE_CLASS(kClass187);
}  // namespace
}  // namespace qv::pages
