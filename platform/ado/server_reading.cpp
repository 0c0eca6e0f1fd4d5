// The snapshot reading's client: libpq in its non-blocking mode. The statement is the one the
// drivers take their snapshots with, prepared once a connection is made; each reading is one
// run of it (one round trip), stamped just before it is sent with this process's write count
// and the clock, as a driver stamps the snapshot it takes.
#include "platform/ado/server_reading.h"

#include <libpq-fe.h>

#include "platform/ado/ado.h"
#include "platform/ado/connstr.h"
#include "platform/ado/driver.h"

namespace qv::ado {

namespace {

constexpr const char* kStatement = "qv_reading";

}  // namespace

ServerReader::ServerReader(std::string_view connstr) {
  detail::ConnSpec spec = detail::ParseConnectionString(connstr);
  if (spec.engine != detail::Engine::PostgreSQL)
    throw vb::ScriptError(err::kProvider, "Snapshot readings need a PostgreSQL connection string.");
  keywords_ = std::move(spec.pg);
  // The server is named alike (PQhost, PQport) from the same keywords as the drivers'; the
  // application's name tells these backends (one for each I/O thread) from the pool's.
  keywords_.emplace_back("client_encoding", "UTF8");
  keywords_.emplace_back("application_name", "quelvarin-readings");
}

ServerReader::~ServerReader() { Close(); }

int ServerReader::socket() const { return conn_ ? PQsocket(conn_) : -1; }

ServerReader::Wait ServerReader::Connect() {
  if (state_ != State::kClosed) return Wait::kNothing;
  std::vector<const char*> keys, values;
  for (const auto& [k, v] : keywords_) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectStartParams(keys.data(), values.data(), 1);
  if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) return Fail();
  state_ = State::kConnecting;
  prepared_ = false;
  return Wait::kWrite;  // as libpq asks before the first PQconnectPoll
}

ServerReader::Wait ServerReader::Send() {
  if (state_ != State::kIdle) return Wait::kNothing;
  reading_.epoch = detail::ProcessWrites();
  reading_.at = std::chrono::steady_clock::now();
  if (PQsendQueryPrepared(conn_, kStatement, 0, nullptr, nullptr, nullptr, 0) != 1) return Fail();
  state_ = State::kReading;
  return Flushed();
}

ServerReader::Wait ServerReader::Step() {
  if (state_ == State::kClosed || state_ == State::kIdle) return Wait::kNothing;
  if (state_ == State::kConnecting && !prepared_ && PQstatus(conn_) != CONNECTION_OK) {
    switch (PQconnectPoll(conn_)) {
      case PGRES_POLLING_READING: return Wait::kRead;
      case PGRES_POLLING_WRITING: return Wait::kWrite;
      case PGRES_POLLING_OK: break;
      default: return Fail();
    }
    if (PQsetnonblocking(conn_, 1) != 0) return Fail();
    reading_.server = detail::PgServerOf(conn_);
    const std::string sql = std::string("SELECT ") + detail::PgSnapshotFunction(conn_);
    if (PQsendPrepare(conn_, kStatement, sql.c_str(), 0, nullptr) != 1) return Fail();
    return Flushed();
  }
  // Preparing or reading: what has come, then whatever is left to send.
  if (PQconsumeInput(conn_) != 1) return Fail();
  const Wait flushed = Flushed();
  if (flushed != Wait::kRead) return flushed;
  if (PQisBusy(conn_)) return Wait::kRead;
  bool ok = false;
  std::string snapshot;
  while (PGresult* res = PQgetResult(conn_)) {
    const ExecStatusType status = PQresultStatus(res);
    if (state_ == State::kConnecting) {
      ok = status == PGRES_COMMAND_OK;
    } else if (status == PGRES_TUPLES_OK && PQntuples(res) == 1 && PQnfields(res) == 1 &&
               !PQgetisnull(res, 0, 0)) {
      snapshot.assign(PQgetvalue(res, 0, 0), static_cast<size_t>(PQgetlength(res, 0, 0)));
      ok = !snapshot.empty();
    }
    PQclear(res);
  }
  if (!ok || PQstatus(conn_) != CONNECTION_OK) return Fail();
  if (state_ == State::kConnecting) {
    prepared_ = true;
  } else {
    reading_.snapshot = std::move(snapshot);
    answered_ = true;
  }
  state_ = State::kIdle;
  return Wait::kNothing;
}

bool ServerReader::TakeAnswer(ServerReading& out) {
  if (!answered_) return false;
  answered_ = false;
  out = reading_;
  return true;
}

void ServerReader::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  state_ = State::kClosed;
  prepared_ = false;
  answered_ = false;
}

// What is left of a statement sent: kWrite while some of it is not sent yet, kRead once all is.
ServerReader::Wait ServerReader::Flushed() {
  const int left = PQflush(conn_);
  if (left < 0) return Fail();
  return left == 1 ? Wait::kWrite : Wait::kRead;
}

ServerReader::Wait ServerReader::Fail() {
  Close();
  return Wait::kNothing;
}

}  // namespace qv::ado
