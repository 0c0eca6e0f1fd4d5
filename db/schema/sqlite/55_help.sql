-- The help centre: categories (help_sort), their sub-categories (help_type) and the articles
-- (help). No reference is enforced: deleting a category removes it and its sub-categories and
-- leaves its articles, which keep ids that name no row any more.
-- Category names are stored as the administrator typed them; a sub-category name is stored
-- HTML-encoded by an add and as typed (trimmed) by a rename. Articles are written by site pages
-- outside this library; html_pass holds 0 or 1 (static page written).

CREATE TABLE help_sort (
  sortid INTEGER PRIMARY KEY AUTOINCREMENT,
  "sort" VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE TABLE help_type (
  typeid   INTEGER PRIMARY KEY AUTOINCREMENT,
  typename VARCHAR(100) NOT NULL DEFAULT '',
  sortid   INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE help (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  showname    VARCHAR(255),
  sortid      INTEGER NOT NULL DEFAULT 0,
  typeid      INTEGER NOT NULL DEFAULT 0,
  content     TEXT,
  dateandtime DATETIME NOT NULL DEFAULT (datetime('now','localtime')),
  html_pass   INTEGER NOT NULL DEFAULT 0
);

-- The duplicate test of a category add.
CREATE INDEX help_sort_sort ON help_sort ("sort");
-- A category's sub-categories (the duplicate test, the category delete, the sub-category list).
CREATE INDEX help_type_sortid ON help_type (sortid, typename);
-- The article list of one category (and sub-category) and of one sub-category, newest first.
CREATE INDEX help_sortid ON help (sortid, typeid, id);
CREATE INDEX help_typeid ON help (typeid, id);
