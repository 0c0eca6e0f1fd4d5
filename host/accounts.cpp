// Accounts on the site database through the data access layer, so the host works on either
// engine. Every value is bound; an unknown name costs one hash check like a known one, so the
// answer time does not tell which names exist.
#include "host/accounts.h"

#include <future>
#include <iostream>

#include "frame/prologue.h"
#include "host/crypto.h"
#include "platform/ado/ado.h"

namespace qv::host {

namespace {

ado::ConnectionRef Open(const std::string& connstr) {
  auto conn = std::make_shared<ado::Connection>();
  conn->Open(connstr);
  return conn;
}

// A stored form that no password matches, hashed with the default count, for unknown names.
const std::string& DummyHash() {
  static const std::string hash = HashPassword(RandomHex(16));
  return hash;
}

std::optional<std::string> StoredHash(ado::Connection& conn, const char* sql, const std::string& user,
                                      std::string* extra) {
  auto rs = conn.Execute(sql, {vb::Variant(user)});
  if (!rs || rs->Eof()) return std::nullopt;
  std::string hash = rs->Get(0).Text();
  if (extra) *extra = rs->Get(1).Text();
  return hash;
}

// After a login confirmed against `old_hash`: a hash made with fewer iterations than new ones
// is replaced by a new hash of the same password. Only the row still holding `old_hash` changes,
// so a password set meanwhile stays. A failure here leaves the old hash, which still works.
void UpgradeHash(const std::string& connstr, const char* table, const std::string& user,
                 const std::string& password, const std::string& old_hash) {
  if (!NeedsRehash(old_hash)) return;
  try {
    auto conn = Open(connstr);
    conn->Execute("update " + std::string(table) + " set password_hash=? where username=? and password_hash=?",
                  {vb::Variant(HashPassword(password)), vb::Variant(user), vb::Variant(old_hash)});
    conn->Close();
  } catch (const vb::ScriptError& e) {
    std::cerr << "password hash of " << table << " not renewed: " << e.description() << "\n";
  }
}

}  // namespace

void Accounts::SetAdmin(const std::string& user, const std::string& password,
                        const std::string& permissions) const {
  auto conn = Open(connstr_);
  const std::string hash = HashPassword(password);
  conn->Execute("update Qv_host_admin set password_hash=?, permissions=? where username=?",
                {vb::Variant(hash), vb::Variant(permissions), vb::Variant(user)});
  if (conn->RecordsAffected() == 0) {
    conn->Execute("insert into Qv_host_admin (username, password_hash, permissions) values (?,?,?)",
                  {vb::Variant(user), vb::Variant(hash), vb::Variant(permissions)});
  }
  conn->Execute("delete from Qv_host_admin_login where username=?", {vb::Variant(user)});
  conn->Close();
}

void Accounts::RecordAdminLogin(const std::string& login_id, const std::string& user, int64_t issued,
                                int64_t expired_before) const {
  auto conn = Open(connstr_);
  conn->Execute("delete from Qv_host_admin_login where issued < ?", {vb::Variant(expired_before)});
  conn->Execute("delete from Qv_host_admin_login where login_id=?", {vb::Variant(login_id)});
  conn->Execute("insert into Qv_host_admin_login (login_id, username, issued) values (?,?,?)",
                {vb::Variant(login_id), vb::Variant(user), vb::Variant(issued)});
  conn->Close();
}

bool Accounts::AdminLoginLive(const std::string& login_id, const std::string& user) const {
  // Asked on every request of an administrator, on a connection of the pool the pages share: with
  // the pages' command timeout the pooled connection is not set to another one and back each time.
  // The check reads in the request's shared read: on SQLite the page's Open that follows gets this
  // connection with the read still open (one read transaction a request, not two), and the read
  // ends with the request when nothing opens again.
  auto conn = std::make_shared<ado::Connection>();
  conn->SetCommandTimeout(frame::kPageCommandTimeout);
  conn->Open(connstr_);
  conn->ShareReadSnapshot();
  auto rs = conn->Execute("select username from Qv_host_admin_login where login_id=?", {vb::Variant(login_id)});
  const bool live = rs && !rs->Eof() && rs->Get(0).Text() == user;
  conn->Close();
  return live;
}

void Accounts::RevokeAdminLogin(const std::string& login_id) const {
  auto conn = Open(connstr_);
  conn->Execute("delete from Qv_host_admin_login where login_id=?", {vb::Variant(login_id)});
  conn->Close();
}

std::optional<std::string> Accounts::CheckAdmin(const std::string& user, const std::string& password) const {
  auto conn = Open(connstr_);
  std::string permissions;
  auto hash = StoredHash(*conn, "select password_hash, permissions from Qv_host_admin where username=?", user,
                         &permissions);
  conn->Close();
  if (!hash) {
    VerifyPassword(password, DummyHash());
    return std::nullopt;
  }
  if (!VerifyPassword(password, *hash)) return std::nullopt;
  UpgradeHash(connstr_, "Qv_host_admin", user, password, *hash);
  return permissions;
}

std::vector<MemberAccount> Accounts::Members() const {
  auto conn = Open(connstr_);
  std::vector<MemberAccount> out;
  std::shared_ptr<ado::Recordset> rs;
  try {
    rs = conn->Execute("select id, flag, [user] from Qv_User order by id");
  } catch (const vb::ScriptError& e) {
    std::cerr << "members: " << e.description() << "\n";  // no member table yet, say
    return out;
  }
  while (rs && !rs->Eof()) {
    out.push_back({rs->Get(0), rs->Get(1), rs->Get(2).Text()});
    rs->MoveNext();
  }
  conn->Close();
  return out;
}

void Accounts::SetMemberPassword(const std::string& user, const std::string& password) const {
  StoreMemberHash(user, HashPassword(password));
}

void Accounts::SetMemberPasswords(const std::vector<std::string>& users, const std::string& password) const {
  std::vector<std::future<std::string>> hashes;
  for (std::size_t i = 0; i < users.size(); ++i) {
    hashes.push_back(std::async(std::launch::async, [&password] { return HashPassword(password); }));
  }
  for (std::size_t i = 0; i < users.size(); ++i) StoreMemberHash(users[i], hashes[i].get());
}

void Accounts::StoreMemberHash(const std::string& user, const std::string& hash) const {
  auto conn = Open(connstr_);
  conn->Execute("update Qv_host_member_password set password_hash=? where username=?",
                {vb::Variant(hash), vb::Variant(user)});
  if (conn->RecordsAffected() == 0) {
    conn->Execute("insert into Qv_host_member_password (username, password_hash) values (?,?)",
                  {vb::Variant(user), vb::Variant(hash)});
  }
  conn->Close();
}

std::optional<MemberAccount> Accounts::CheckMember(const std::string& user, const std::string& password) const {
  auto conn = Open(connstr_);
  std::optional<MemberAccount> member;
  try {
    auto rs = conn->Execute("select id, flag, [user] from Qv_User where [user]=?", {vb::Variant(user)});
    if (rs && !rs->Eof()) member = MemberAccount{rs->Get(0), rs->Get(1), rs->Get(2).Text()};
  } catch (const vb::ScriptError& e) {
    // No member table yet, say: nobody can log in.
    std::cerr << "member login: " << e.description() << "\n";
  }
  auto hash = member ? StoredHash(*conn,
                                  "select password_hash from Qv_host_member_password "
                                  "where username=?",
                                  user, nullptr)
                     : std::nullopt;
  conn->Close();
  if (!hash) {
    VerifyPassword(password, DummyHash());
    return std::nullopt;
  }
  if (!VerifyPassword(password, *hash)) return std::nullopt;
  UpgradeHash(connstr_, "Qv_host_member_password", user, password, *hash);
  return member;
}

}  // namespace qv::host
