// Access log lines. The path is written as requested, without the query string, so values such
// as passwords in a query never reach the log; control characters are replaced.
#include "host/access_log.h"

#include <cstdio>

namespace qv::host {

std::string AccessLog::Line(std::string_view address, std::string_view method, std::string_view path, int status,
                            double ms) {
  std::string line;
  line.reserve(address.size() + method.size() + path.size() + 24);
  line.append(address);
  line.push_back(' ');
  line.append(method);
  line.push_back(' ');
  for (char c : path) line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
  char tail[40];
  std::snprintf(tail, sizeof tail, " %d %.1fms", status, ms);
  line.append(tail);
  return line;
}

void AccessLog::Write(std::string_view address, std::string_view method, std::string_view path, int status,
                      double ms) {
  if (!enabled_) return;
  std::string line = Line(address, method, path, status, ms);
  line.push_back('\n');
  std::lock_guard<std::mutex> lock(mu_);
  out_ << line;
  out_.flush();
}

}  // namespace qv::host
