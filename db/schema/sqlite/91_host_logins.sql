-- The administrator logins the host has issued and not yet revoked. A login's id is the SHA-256
-- of its cookie's signature (the cookie itself is never stored); logout deletes the row, a new
-- password deletes every row of the administrator, and a cookie without a row counts as none.
CREATE TABLE Qv_host_admin_login (
  login_id  VARCHAR(64) PRIMARY KEY,
  username  VARCHAR(50) NOT NULL,
  issued    BIGINT NOT NULL
);
CREATE INDEX Qv_host_admin_login_username ON Qv_host_admin_login (username);
CREATE INDEX Qv_host_admin_login_issued ON Qv_host_admin_login (issued);
