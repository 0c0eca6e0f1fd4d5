// Files removed because rows went, made durable: a delete records the files it will remove in
// the transaction that deletes the rows (table Qv_pending_removal), removes them once that
// transaction has committed and then forgets them. A process that stops in between leaves the
// records, and the host finishes them at its next start, so a file never outlives its rows for
// good and never goes while its rows stay. Files are named by their path relative to the site
// root and removed only inside it. Stateless apart from the test hook; the functions run on the
// calling thread with the connection it owns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"

namespace qv::frame {

// The files one delete records, between the record and the removal after the commit.
class PendingRemovals {
 public:
  // Records the files at the site paths `site_paths` (as Server.MapPath takes them) in the open
  // transaction of `conn`; a path that MapPath refuses is not recorded (nothing removes it).
  void Record(ado::Connection& conn, const std::vector<std::string>& site_paths);
  // After the commit: removes the recorded files of this delete and their records. A file that
  // cannot be removed keeps its record for the next start. Never raises.
  void Finish(ado::Connection& conn) noexcept;

 private:
  std::filesystem::path root_;  // the site root the paths are relative to
  std::vector<std::string> paths_;
};

// Runs `deletes` in one transaction on `conn` with the removals it records, then, once that
// transaction committed, removes the recorded files. Inside a transaction the caller opened,
// `deletes` runs in it and the files wait for the host's next start (they may go only after the
// caller's commit). A failure rolls back what this call began and is raised on.
void DeleteWithRemovals(ado::Connection& conn, const std::function<void(PendingRemovals&)>& deletes);

// Removes every recorded file under `site_root` and forgets its record; a file that cannot be
// removed keeps its record. Returns the records finished. The host calls it at start.
int32_t FinishPendingRemovals(ado::Connection& conn, const std::filesystem::path& site_root);

// Test hook: called after a delete's commit and before its files are removed. A hook that
// raises stands for a process that stops there. Empty by default.
void SetAfterCommitHookForTests(std::function<void()> hook);
// Runs the hook, when one is set.
void AfterCommitHook();

}  // namespace qv::frame
