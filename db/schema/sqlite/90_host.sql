-- The web host's own accounts: administrators with their permission codes, and the password
-- hashes of members (a member's other data lives in Qv_User). Passwords are stored only as
-- salted PBKDF2 hashes ("pbkdf2-sha256$iterations$salt$hash").
CREATE TABLE Qv_host_admin (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  username      VARCHAR(50) NOT NULL UNIQUE,
  password_hash VARCHAR(200) NOT NULL,
  permissions   TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Qv_host_member_password (
  username      VARCHAR(50) PRIMARY KEY,
  password_hash VARCHAR(200) NOT NULL
);
