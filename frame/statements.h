// Statements: the statements of a method that from some point on passes over its failures.
// Until PassOverFailures() a failing statement leaves the method through its error exit, as any
// statement does; from then on each statement passes over its own failure (frame::resume_next,
// no log line) and the method goes on with the next one. A test (an end-of-rows check, say)
// whose evaluation fails then counts as the result its caller names. One per method call, on
// the page object's thread.
//
//   frame::Statements run;
//   if (!frame::Request()("page2").Text().empty()) run.PassOverFailures();
//   run([&] { frame::Append(page[Qv_L_BODY], kHead); });
//   while (run.Test([&] { return !list->Eof(); }, /*on_failure=*/false)) { ... }
#pragma once

#include "frame/page_object.h"

namespace qv::frame {

class Statements {
 public:
  // From now on every statement and test passes over its own failure.
  void PassOverFailures() { passing_ = true; }
  bool passing() const { return passing_; }

  // Runs `statement` (any callable, called in place); true when it completed (before
  // PassOverFailures a failure propagates).
  template <class F>
  bool operator()(F&& statement) const {
    if (!passing_) {
      statement();
      return true;
    }
    return resume_next(statement);
  }

  // Evaluates `test`; once failures are passed over, a test that fails counts as `on_failure`.
  template <class F>
  bool Test(F&& test, bool on_failure) const {
    bool result = on_failure;
    if (!(*this)([&] { result = static_cast<bool>(test()); })) return on_failure;
    return result;
  }

 private:
  bool passing_ = false;
};

}  // namespace qv::frame
