// Durable file removals. What must stay true here:
// - a record is written in the transaction of the rows it belongs to, so it exists exactly when
//   the rows' delete committed;
// - a file is removed only after its record committed, only inside the site root (the
//   file-system object refuses any other path), and its record goes only once the file is gone;
// - paths reach SQL only as bound values.
#include "frame/pending_removals.h"

#include <mutex>

#include "frame/page_object.h"
#include "platform/fso/fso.h"
#include "platform/vb/script_error.h"
#include "platform/web/web.h"

namespace qv::frame {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecord = "insert into Qv_pending_removal (path) values (?)";
constexpr std::string_view kForget = "delete from Qv_pending_removal where path=?";
constexpr std::string_view kAll = "select path from Qv_pending_removal order by id";

std::mutex g_hook_mutex;
std::function<void()> g_hook;

// Removes the file at `path` (relative to the root); true when it is gone afterwards.
bool Remove(fso::FileSystemObject& files, const std::string& path) {
  try {
    files.DeleteFile(path, true);
    return true;
  } catch (const vb::ScriptError& e) {
    return e.number() == vb::err::kFileNotFound || e.number() == vb::err::kPathNotFound;
  }
}

}  // namespace

void PendingRemovals::Record(ado::Connection& conn, const std::vector<std::string>& site_paths) {
  if (site_paths.empty()) return;
  const web::Server& server = Server();
  root_ = server.SiteRoot();
  for (const std::string& site_path : site_paths) {
    std::string physical;
    try {
      physical = server.MapPath(site_path);
    } catch (const vb::ScriptError&) {
      continue;
    }
    const std::string relative = fs::path(physical).lexically_relative(root_).generic_string();
    if (relative.empty() || relative.starts_with("..")) continue;
    conn.Execute(kRecord, {vb::Variant(relative)});
    paths_.push_back(relative);
  }
}

void PendingRemovals::Finish(ado::Connection& conn) noexcept {
  if (paths_.empty()) return;
  try {
    fso::FileSystemObject files(root_);
    for (const std::string& path : paths_) {
      if (Remove(files, path)) conn.Execute(kForget, {vb::Variant(path)});
    }
  } catch (...) {
    // The records stay for the next start.
  }
  paths_.clear();
}

void DeleteWithRemovals(ado::Connection& conn, const std::function<void(PendingRemovals&)>& deletes) {
  PendingRemovals removals;
  ado::Transaction transaction(conn);
  const bool began = transaction.Began();  // a transaction someone else opened is not ours to end
  deletes(removals);
  transaction.Commit();
  if (!began) return;
  AfterCommitHook();
  removals.Finish(conn);
}

int32_t FinishPendingRemovals(ado::Connection& conn, const fs::path& site_root) {
  std::vector<std::string> paths;
  for (auto rs = conn.Execute(kAll); rs && !rs->Eof(); rs->MoveNext()) paths.push_back(rs->Get(0).Text());
  if (paths.empty()) return 0;
  fso::FileSystemObject files(site_root);
  int32_t finished = 0;
  for (const std::string& path : paths) {
    if (!Remove(files, path)) continue;
    conn.Execute(kForget, {vb::Variant(path)});
    ++finished;
  }
  return finished;
}

void SetAfterCommitHookForTests(std::function<void()> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}

void AfterCommitHook() {
  std::function<void()> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (hook) hook();
}

}  // namespace qv::frame
