-- The three levels of trade categories. Offers, products and member companies carry their
-- place in the tree as sortid / typeid / typeid_2 (a typeid_2 of 0 ends the path at the second
-- level). Category ids are assigned by the category administration, so they are keys given by
-- hand; sortorder is the display position of a top-level category.

CREATE TABLE Qv_Class_1 (
  sortid    integer PRIMARY KEY,
  "sort"    text NOT NULL DEFAULT '',
  sortorder integer NOT NULL DEFAULT 0
);

CREATE TABLE Qv_Class_2 (
  typeid   integer PRIMARY KEY,
  sortid   integer NOT NULL,
  typename text NOT NULL DEFAULT ''
);

CREATE INDEX Qv_Class_2_sortid ON Qv_Class_2 (sortid);

CREATE TABLE Qv_Class_3 (
  typeid_2   integer PRIMARY KEY,
  typeid     integer NOT NULL,
  sortid     integer NOT NULL,
  typename_2 text NOT NULL DEFAULT ''
);

CREATE INDEX Qv_Class_3_typeid ON Qv_Class_3 (typeid);
