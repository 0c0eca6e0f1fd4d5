-- The site's business news: its items (news) and categories (newstype).
-- Items and categories are added and edited by the site's news administration; the back-office
-- news list deletes items, and the public news pages only read them, except for the detail
-- page, which marks an item's static page as produced (html_pass = 1) when it builds the item's
-- page on request. News has no review state: a row is public as soon as it exists.
-- An item of typeid 0 belongs to the general category, which needs no newstype row.
-- Flags hold 0 or 1 and are compared as numbers; picture is a file name in /UploadFile/, and
-- "nopicture.gif" means the item has none.

CREATE TABLE newstype (
  typeid INTEGER PRIMARY KEY,
  type   VARCHAR(50) NOT NULL DEFAULT ''
);

CREATE TABLE news (
  newsid      INTEGER PRIMARY KEY AUTOINCREMENT,
  typeid      INTEGER DEFAULT 0,
  title       VARCHAR(255),
  content     TEXT,
  dateandtime DATETIME NOT NULL DEFAULT (datetime('now','localtime')),
  nform       VARCHAR(100),
  picture     VARCHAR(100) DEFAULT 'nopicture.gif',
  homehot     INTEGER DEFAULT 0,
  tjnews      INTEGER DEFAULT 0,
  tjhome      INTEGER DEFAULT 0,
  homepic     INTEGER DEFAULT 0,
  html_pass   INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX news_typeid ON news (typeid);
CREATE INDEX news_dateandtime ON news (dateandtime);
