// Class189, "\admin\makehtml\makeindex.asp": the index-generation page, which a firing generation
// schedule opens.
#include "admin/makehtml/run_page.h"

namespace qv::pages {
namespace {

const frame::PageClass kClass189{GenerationRunPage("Class189", "\\admin\\makehtml\\makeindex.asp")};
QV_PAGE_CLASS(kClass189);

}  // namespace
}  // namespace qv::pages
