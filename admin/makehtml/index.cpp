// Class186, "\admin\makehtml\index.asp": the start page of the static-page section (the console
// shell; admin/makehtml/console_page.h).
#include "admin/makehtml/console_page.h"

namespace qv::pages {
namespace {
const frame::PageClass kClass186{ConsolePage("Class186", "\\admin\\makehtml\\index.asp")};
QV_PAGE_CLASS(kClass186);
}  // namespace
}  // namespace qv::pages
