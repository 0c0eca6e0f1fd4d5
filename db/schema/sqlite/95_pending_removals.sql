-- Files a delete will remove once its rows are gone (the static copies of a deleted member's
-- offers and products, of a deleted offer or product): written in the transaction that deletes
-- the rows, removed with the file after the commit, and finished by the host at its start when
-- the process stopped in between. path is relative to the site root.
CREATE TABLE Qv_pending_removal (
  id   INTEGER PRIMARY KEY AUTOINCREMENT,
  path VARCHAR(255) NOT NULL
);

CREATE INDEX Qv_pending_removal_path ON Qv_pending_removal (path);
