// The dialect translator on any statement text: it either refuses with a ScriptError or gives
// a statement in which the engine finds exactly one parameter per bound value. On SQLite the
// engine itself checks: what it prepares asks for that many parameters.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ado/dialect.h"
#include "platform/vb/script_error.h"

using namespace qv;

namespace {

sqlite3* Db() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK) std::abort();
    sqlite3_exec(d, "create table t (a, b, c, \"user\", \"add\"); create table news (typeid, title, NewsID)",
                 nullptr, nullptr, nullptr);
    return d;
  }();
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ado::detail::Engine engine = data[0] & 1 ? ado::detail::Engine::PostgreSQL : ado::detail::Engine::SQLite;
  const std::string sql(reinterpret_cast<const char*>(data + 1), size - 1);
  // One value for every "?" of the text: the usual page statement.
  std::vector<vb::Variant> params;
  for (char c : sql)
    if (c == '?' && params.size() < 100) params.emplace_back(int32_t{1});
  ado::detail::Translation tr;
  try {
    tr = ado::detail::Translate(sql, params, engine, vb::DateValue{39634.4375});
  } catch (const vb::ScriptError&) {
    return 0;  // refused: the clear data-layer error
  }
  if (ado::detail::EngineParameters(tr.sql, engine).size() != tr.params.size()) std::abort();
  if (engine == ado::detail::Engine::SQLite) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(Db(), tr.sql.c_str(), static_cast<int>(tr.sql.size()), &stmt, &tail) == SQLITE_OK &&
        stmt) {
      if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt)) != tr.params.size()) std::abort();
      sqlite3_finalize(stmt);
    }
  }
  return 0;
}
