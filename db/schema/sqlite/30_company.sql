-- What else a member company owns, and what the member administration reads and deletes: the
-- business-partner links between two members by login name (memberRelation), the guest-book
-- entries between members (book), the offer mail subscriptions (emailorder), the enquiries
-- between members in two tables (getprice, getprice1), a member's own product categories
-- (productclass) and its job posts (work). The site's member pages write these rows; the
-- administrator lists delete them with their member (on the columns indexed below), and the
-- job post list reads work newest first. Evaluations (trustadv) are in 25_products.sql.

-- "user" and secuser are login names (Qv_User."user").
CREATE TABLE memberRelation (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  "user"      VARCHAR(50) NOT NULL,
  secuser     VARCHAR(50) NOT NULL,
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX memberRelation_user ON memberRelation ("user");
CREATE INDEX memberRelation_secuser ON memberRelation (secuser);

-- bookid is the member written to, gsid the member who wrote.
CREATE TABLE book (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  bookid      INTEGER,
  gsid        INTEGER,
  title       VARCHAR(200),
  content     TEXT,
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX book_bookid ON book (bookid);
CREATE INDEX book_gsid ON book (gsid);

-- The words of offers a member wants mailed.
CREATE TABLE emailorder (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  gsid        INTEGER NOT NULL,
  keywords    VARCHAR(200),
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX emailorder_gsid ON emailorder (gsid);

-- Enquiries: mycid is the member who receives one, sendcid the member who sends it.
CREATE TABLE getprice (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  mycid       INTEGER,
  sendcid     INTEGER,
  title       VARCHAR(200),
  content     TEXT,
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX getprice_mycid ON getprice (mycid);
CREATE INDEX getprice_sendcid ON getprice (sendcid);

CREATE TABLE getprice1 (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  mycid       INTEGER,
  sendcid     INTEGER,
  title       VARCHAR(200),
  content     TEXT,
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX getprice1_mycid ON getprice1 (mycid);
CREATE INDEX getprice1_sendcid ON getprice1 (sendcid);

-- A member's own categories of its products.
CREATE TABLE productclass (
  id        INTEGER PRIMARY KEY AUTOINCREMENT,
  gsid      INTEGER NOT NULL,
  classname VARCHAR(100) NOT NULL DEFAULT ''
);

CREATE INDEX productclass_gsid ON productclass (gsid);

-- Job posts; gsid is the posting member.
CREATE TABLE work (
  Info_ID     INTEGER PRIMARY KEY AUTOINCREMENT,
  showname    VARCHAR(200),
  gsid        INTEGER,
  content     TEXT,
  dateandtime DATETIME DEFAULT (datetime('now','localtime'))
);

CREATE INDEX work_gsid ON work (gsid);

-- The member lists: the paid members (flag 1) newest first, and the views by approval,
-- application and service marks.
CREATE INDEX Qv_User_flag ON Qv_User (flag, id);
CREATE INDEX Qv_User_views ON Qv_User (uflag, hybz, flag, id);
