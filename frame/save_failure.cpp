// The store-or-tell of a write; see save_failure.h.
#include "frame/save_failure.h"

#include "frame/page_object.h"
#include "platform/web/web.h"

namespace qv::frame {

void TellSaveFailed(const SaveFailure& told) {
  // Telling must not hide the error that made it necessary.
  resume_next([&] {
    web::Response& out = Response();
    out.Write(vb::Variant(told.text));
    if (told.end_response) out.End();
  });
}

void StoreOrTell(const std::function<void()>& store, const SaveFailure& told) {
  try {
    store();
  } catch (const vb::ScriptError& e) {
    if (!IsAbort(e)) TellSaveFailed(told);
    throw;
  } catch (...) {
    TellSaveFailed(told);
    throw;
  }
}

}  // namespace qv::frame
