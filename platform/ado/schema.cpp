// The schema loader: the SQL files under db/ run in file-name order on one connection, the
// engine's own schema first, then the portable demo data. On PostgreSQL the identity sequences
// are moved past the ids that the demo rows set by hand, so that later inserts get fresh keys.
#include "platform/ado/schema.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qv::ado {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> SqlFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".sql") files.push_back(entry.path());
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return files;
}

void RunFile(Connection& conn, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw vb::ScriptError(vb::err::kFileNotFound, "Cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  try {
    conn.ExecuteScript(text.str());
  } catch (const vb::ScriptError& e) {
    throw vb::ScriptError(e.number(), file.filename().string() + ": " + e.description());
  }
}

// Sets every identity or serial sequence of the current schema to the largest id in use.
constexpr const char* kResetSequences = R"sql(
DO $$
DECLARE r record; m bigint;
BEGIN
  FOR r IN SELECT c.relname, a.attname, pg_get_serial_sequence(quote_ident(c.relname), a.attname) AS seq
           FROM pg_class c
           JOIN pg_namespace n ON n.oid = c.relnamespace
           JOIN pg_attribute a ON a.attrelid = c.oid
           WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped
  LOOP
    IF r.seq IS NOT NULL THEN
      EXECUTE format('SELECT max(%I) FROM %I', r.attname, r.relname) INTO m;
      IF m IS NOT NULL THEN PERFORM setval(r.seq, m); END IF;
    END IF;
  END LOOP;
END $$;
)sql";

}  // namespace

void BuildDatabase(Connection& conn, const std::filesystem::path& db_dir, bool with_demo) {
  const bool pg = conn.Engine() == "PostgreSQL";
  const fs::path schema = db_dir / "schema" / (pg ? "postgresql" : "sqlite");
  if (!fs::is_directory(schema))
    throw vb::ScriptError(vb::err::kPathNotFound, "No schema folder " + schema.string());
  for (const auto& file : SqlFiles(schema)) RunFile(conn, file);
  if (with_demo)
    for (const auto& file : SqlFiles(db_dir / "demo")) RunFile(conn, file);
  if (pg) conn.ExecuteScript(kResetSequences);
}

}  // namespace qv::ado
