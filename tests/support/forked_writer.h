// A write to a SQLite file by another process, for the tests of what a page sees of it.
#pragma once

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qv::testing {

// Runs `sql` on the SQLite file at `path` from a process of its own (forked: its own handle, its
// own locks) and waits for it to end; true when the statement ran.
inline bool WriteFromAnotherProcess(const std::string& path, const std::string& sql) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(handle, 10000);
    if (rc == SQLITE_OK) rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    _exit(rc == SQLITE_OK ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qv::testing
