// Registration of the data access objects with the component registry, so that
// Server.CreateObject("ADODB.Connection") and ("ADODB.Recordset") make ours.
#include "platform/ado/ado.h"
#include "platform/com/com.h"

namespace qv::ado {

void RegisterComponents() {
  com::RegisterClass(
      "ADODB.Connection", [] { return std::make_shared<Connection>(); },
      com::ComponentTexts{.version = "Quelvarin 0.1", .about = ""});
  com::RegisterClass("ADODB.Recordset", [] { return std::make_shared<Recordset>(); });
}

}  // namespace qv::ado
