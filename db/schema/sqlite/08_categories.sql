-- The three levels of trade categories. Offers, products and member companies carry their
-- place in the tree as sortid / typeid / typeid_2 (a typeid_2 of 0 ends the path at the second
-- level). Category ids are assigned by the category administration, so they are keys given by
-- hand; sortorder is the display position of a top-level category.

CREATE TABLE Qv_Class_1 (
  sortid    INTEGER PRIMARY KEY,
  "sort"    TEXT NOT NULL DEFAULT '',
  sortorder INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Qv_Class_2 (
  typeid   INTEGER PRIMARY KEY,
  sortid   INTEGER NOT NULL,
  typename TEXT NOT NULL DEFAULT ''
);

CREATE INDEX Qv_Class_2_sortid ON Qv_Class_2 (sortid);

CREATE TABLE Qv_Class_3 (
  typeid_2   INTEGER PRIMARY KEY,
  typeid     INTEGER NOT NULL,
  sortid     INTEGER NOT NULL,
  typename_2 TEXT NOT NULL DEFAULT ''
);

CREATE INDEX Qv_Class_3_typeid ON Qv_Class_3 (typeid);
