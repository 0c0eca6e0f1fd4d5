// The schema loader shared by the host's database initialisation and every database-backed test:
// it builds the site's tables from the SQL files under db/ on an open connection.
// Stateless; call it from any thread with a connection that thread owns.
#pragma once

#include <filesystem>

#include "platform/ado/ado.h"

namespace qv::ado {

// Runs db_dir/schema/<sqlite|postgresql>/*.sql (by the engine of `conn`) in file-name order,
// then, when `with_demo`, db_dir/demo/*.sql (portable SQL for both engines) in file-name order.
// Each file may hold several statements. A failing statement raises a vb::ScriptError whose
// description names the file.
void BuildDatabase(Connection& conn, const std::filesystem::path& db_dir, bool with_demo);

}  // namespace qv::ado
