-- Members and what they publish from the member centre: member companies (Qv_User), their
-- company names (corporation), trade offers (info), products (productshow) and exhibitions
-- (expo). Member rows are written by registration and administration pages; offers, products
-- and exhibitions are inserted by the member-centre save pages with html_pass 0.
-- Review and recommendation marks are integer columns holding 0 or 1 and are compared as
-- numbers; category ids are whole numbers. Login passwords are not kept here (Qv_host_member_password).

CREATE TABLE Qv_User (
  id                   INTEGER PRIMARY KEY AUTOINCREMENT,
  "user"               VARCHAR(50) NOT NULL UNIQUE,
  email                VARCHAR(100),
  name                 VARCHAR(50),
  ch                   VARCHAR(20),
  zw                   VARCHAR(50),
  phone                VARCHAR(50),
  fax                  VARCHAR(50),
  mobile               VARCHAR(50),
  tm                   VARCHAR(50),
  qymc                 VARCHAR(200),
  qyjj                 TEXT,
  qylb                 VARCHAR(100),
  p_z_Z_LegalStatus    INTEGER,
  p_z_Z_EmployeesCount INTEGER,
  p_z_Z_RegCapital     INTEGER,
  typeid_2             INTEGER,
  Country              VARCHAR(50),
  sf                   VARCHAR(50),
  city                 VARCHAR(50),
  address              VARCHAR(200),
  post                 VARCHAR(20),
  web                  VARCHAR(200),
  url                  VARCHAR(200),
  idate                DATETIME DEFAULT (datetime('now','localtime')),
  uflag                INTEGER DEFAULT 0,
  hybz                 INTEGER DEFAULT 0,
  flag                 INTEGER DEFAULT 0,
  begindate            DATETIME,
  enddate              DATETIME,
  tjbz                 VARCHAR(50),
  trust_score          INTEGER DEFAULT 0,
  cflag                INTEGER DEFAULT 0,
  html_pass            INTEGER DEFAULT 0
);

CREATE INDEX Qv_User_typeid_2 ON Qv_User (typeid_2);

-- The company name of a member; id is the member's Qv_User id.
CREATE TABLE corporation (
  id   INTEGER PRIMARY KEY,
  qymc TEXT
);

-- Trade offers: type is '卖' (sell) or '买' (buy); flag is the review state; jinji 1 marks an
-- urgent offer.
CREATE TABLE info (
  info_id        INTEGER PRIMARY KEY AUTOINCREMENT,
  "type"         TEXT,
  showname       TEXT,
  sortid         INTEGER,
  typeid         INTEGER,
  typeid_2       INTEGER,
  keywords       TEXT,
  content        TEXT,
  period         TEXT,
  picture        TEXT,
  picture_summ   TEXT,
  Specifications TEXT,
  jinji          INTEGER NOT NULL DEFAULT 0,
  Quantity       TEXT,
  Packaging      TEXT,
  PriceTerms     TEXT,
  TrustpassFlag  INTEGER,
  FeedbackFlag   INTEGER NOT NULL DEFAULT 0,
  picsample_0    TEXT,
  picsample_1    TEXT,
  picsample_2    TEXT,
  draw           TEXT,
  draw1          TEXT,
  draw2          TEXT,
  gsid           INTEGER,
  flag           INTEGER NOT NULL DEFAULT 0,
  dateandtime    DATETIME,
  html_pass      INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX info_gsid_showname ON info (gsid, showname);
CREATE INDEX info_typeid_2 ON info (typeid_2);

-- Products of paid members: flag is the review state, zsbz the recommendation codes.
CREATE TABLE productshow (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  cpmc         TEXT,
  cpgg         TEXT,
  cpcd         TEXT,
  cpjp         TEXT,
  cpsb         TEXT,
  Quantity     TEXT,
  Packaging    TEXT,
  Cpjg         TEXT,
  Cpbh         TEXT,
  Jysm         TEXT,
  xxsm         TEXT,
  keywords     TEXT,
  picture      TEXT,
  picture_summ TEXT,
  Sortid       INTEGER,
  typeid       INTEGER,
  typeid_2     INTEGER,
  bigclassid   TEXT,
  smallclassid TEXT,
  FeedbackFlag INTEGER NOT NULL DEFAULT 0,
  gsid         INTEGER,
  idate        DATETIME,
  flag         INTEGER NOT NULL DEFAULT 0,
  zsbz         TEXT NOT NULL DEFAULT '',
  html_pass    INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX productshow_gsid ON productshow (gsid, cpmc);
CREATE INDEX productshow_typeid_2 ON productshow (typeid_2);

-- Exhibitions: sh is the review state, tj the recommendation mark; gsid is empty or 0 for an
-- exhibition added in the back office. The three dates are kept as entered.
CREATE TABLE expo (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  title       TEXT,
  holdCountry TEXT,
  beginDate   TEXT,
  endDate     TEXT,
  expireDate  TEXT,
  place       TEXT,
  authorize  TEXT,
  frontFor    TEXT,
  undertake   TEXT,
  aidance     TEXT,
  brief       TEXT,
  product     TEXT,
  charge      TEXT,
  activity    TEXT,
  linkman     TEXT,
  company     TEXT,
  country1    TEXT,
  province    TEXT,
  city        TEXT,
  address     TEXT,
  zip         TEXT,
  phone       TEXT,
  fax         TEXT,
  mobile      TEXT,
  email       TEXT,
  homepage    TEXT,
  dateandtime DATETIME,
  gsid        INTEGER,
  sh          INTEGER NOT NULL DEFAULT 0,
  tj          INTEGER DEFAULT 0,
  picture     TEXT,
  html_pass   INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX expo_title ON expo (title);
