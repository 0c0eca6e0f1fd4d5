// Accounts: the host's administrators and member passwords in the site database (tables
// Qv_host_admin and Qv_host_member_password), and the member rows of Qv_User the member login
// reads. Every call opens its own connection, so one Accounts may be used from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/vb/variant.h"

namespace qv::host {

// A member as the login and init see it.
struct MemberAccount {
  vb::Variant id;    // Qv_User.id
  vb::Variant flag;  // Qv_User.flag (1 = paid member)
  std::string user;  // Qv_User.user, the login name
};

class Accounts {
 public:
  // Works on the database of `connstr`.
  explicit Accounts(std::string connstr) : connstr_(std::move(connstr)) {}

  // Creates or replaces administrator `user` with a new hash of `password` and the permission
  // list `permissions`; every login of `user` is revoked.
  void SetAdmin(const std::string& user, const std::string& password, const std::string& permissions) const;
  // The permission list of `user` when `password` is right; nullopt otherwise (also for an
  // unknown user, after the same amount of work). A right password stored with fewer
  // iterations than new hashes get is stored anew (crypto.h), for members as well.
  std::optional<std::string> CheckAdmin(const std::string& user, const std::string& password) const;

  // Records a new administrator login `login_id` of `user` issued at `issued` (seconds since
  // 1970), and forgets the logins issued before `expired_before`.
  void RecordAdminLogin(const std::string& login_id, const std::string& user, int64_t issued,
                        int64_t expired_before) const;
  // True when login `login_id` of `user` was recorded and not revoked.
  bool AdminLoginLive(const std::string& login_id, const std::string& user) const;
  // Revokes one login (logout).
  void RevokeAdminLogin(const std::string& login_id) const;

  // The members of Qv_User in id order; empty when the table does not exist yet.
  std::vector<MemberAccount> Members() const;
  // Stores a new hash of `password` for member `user`.
  void SetMemberPassword(const std::string& user, const std::string& password) const;
  // Stores `password` for every member of `users`, each with its own salt; the slow hashes are
  // computed side by side.
  void SetMemberPasswords(const std::vector<std::string>& users, const std::string& password) const;
  // The member's row when `user` is in Qv_User and `password` matches its stored hash.
  std::optional<MemberAccount> CheckMember(const std::string& user, const std::string& password) const;

 private:
  void StoreMemberHash(const std::string& user, const std::string& hash) const;

  std::string connstr_;
};

}  // namespace qv::host
