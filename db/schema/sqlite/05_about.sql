-- About-us entries and their types, kept by the administrator's about-us pages.
-- Entries are added and edited by the site's entry forms; the list reads and deletes them.
-- A type's id is fixed (types 1 to 3 carry their own administrator permissions), so it is
-- assigned by hand; an entry's id comes from the database.

CREATE TABLE Qv_tarvoni_about_class (
  id   INTEGER PRIMARY KEY,
  type VARCHAR(50) NOT NULL DEFAULT ''
);

CREATE TABLE Qv_tarvoni_about (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  title       VARCHAR(200),
  typeid      INTEGER NOT NULL DEFAULT 1,
  tj          INTEGER NOT NULL DEFAULT 0,
  content     TEXT,
  dateandtime DATETIME NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE INDEX Qv_tarvoni_about_typeid ON Qv_tarvoni_about (typeid);
