-- What the company card of the product detail page reads besides the member row: the three
-- lookup tables a member's company type, staff size and registered capital point into, the
-- member's certificates and honours (counted when approved, sh 1) and the evaluations members
-- write about each other (counted per member evaluated, bprid). The site's member and
-- administration pages write these rows; the public pages only read them.

CREATE TABLE Qv_cor_format (
  id    INTEGER PRIMARY KEY,
  title VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE TABLE Qv_cor_total (
  id    INTEGER PRIMARY KEY,
  title VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE TABLE Qv_cor_bank (
  id    INTEGER PRIMARY KEY,
  title VARCHAR(100) NOT NULL DEFAULT ''
);

-- gsid is the member's Qv_User id; sh is the review state (1 = approved).
CREATE TABLE Qv_bizre (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  gsid  INTEGER NOT NULL,
  title VARCHAR(200),
  sh    INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX Qv_bizre_gsid ON Qv_bizre (gsid, sh);

-- bprid is the member evaluated, pjrid the member who wrote the evaluation.
CREATE TABLE trustadv (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  bprid       INTEGER NOT NULL,
  pjrid       INTEGER,
  content     TEXT,
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX trustadv_bprid ON trustadv (bprid);
CREATE INDEX trustadv_pjrid ON trustadv (pjrid);
