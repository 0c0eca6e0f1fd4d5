-- Visitors' sessions when several host processes serve one site (PostgreSQL sites): the named
-- values of a session, encoded by the host, and the time of its last request in seconds since
-- 1970. The host deletes the rows idle past the session timeout.
CREATE TABLE qv_host_session (
  id        varchar(32) PRIMARY KEY,
  data      text NOT NULL,
  last_used bigint NOT NULL
);
CREATE INDEX qv_host_session_last_used ON qv_host_session (last_used);
