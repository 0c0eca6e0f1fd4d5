-- The site's advertisements, kept by the administrator's advertisement pages and shown to
-- visitors by the ad server page and the advertisement scripts, which find a row by ADID.
-- ADID is the public number of an advertisement: the add page gives one more than the highest
-- stored number, and the unique index makes two adds at the same moment take different ones.
-- id is the row key that only the edit page uses. ADViews and ADHits are counted outside.

CREATE TABLE Qv_ad (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  ADID        INTEGER NOT NULL,
  Name        VARCHAR(100),
  ADType      INTEGER,
  ADSrc       TEXT,
  ADWidth     INTEGER,
  ADHeight    INTEGER,
  ADLink      VARCHAR(255),
  ADAlt       VARCHAR(255),
  ADStopViews INTEGER DEFAULT 0,
  ADStopHits  INTEGER DEFAULT 0,
  ADStopDate  DATETIME,
  ADNote      VARCHAR(255),
  ADViews     INTEGER NOT NULL DEFAULT 0,
  ADHits      INTEGER NOT NULL DEFAULT 0
);

CREATE UNIQUE INDEX Qv_ad_ADID ON Qv_ad (ADID);
CREATE INDEX Qv_ad_Name ON Qv_ad (Name);
