-- Exhibition information: the articles (expoinfo) and their categories (expoinfotype), and the
-- index of the back-office exhibition list's review views on expo.
-- Articles and categories are written by site pages outside this library (the article save and
-- edit pages, the category editor); the back-office list reads and deletes articles, the list,
-- the add form and the category grid read the categories.
-- Every article's typeid names a category; tj and html_pass hold 0 or 1 and are compared as
-- numbers; picture is a file name in /UploadFile/, "nopicture.gif" when the article has none.

CREATE TABLE expoinfotype (
  id   INTEGER PRIMARY KEY AUTOINCREMENT,
  type VARCHAR(50) NOT NULL DEFAULT ''
);

CREATE TABLE expoinfo (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  title       VARCHAR(255),
  typeid      INTEGER NOT NULL DEFAULT 0,
  content     TEXT,
  nform       VARCHAR(100),
  picture     VARCHAR(100) DEFAULT 'nopicture.gif',
  tj          INTEGER DEFAULT 0,
  dateandtime DATETIME NOT NULL DEFAULT (datetime('now','localtime')),
  html_pass   INTEGER NOT NULL DEFAULT 0
);

-- The list of one category, newest first.
CREATE INDEX expoinfo_typeid ON expoinfo (typeid, id);
-- The back-office exhibition list by review state, newest first.
CREATE INDEX expo_sh ON expo (sh, id);
