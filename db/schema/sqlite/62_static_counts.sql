-- The help articles the static-page console counts (the help centre owns the table; this is the
-- part the console reads), and the indexes behind the console's counts of rows with and without
-- a static copy.
CREATE TABLE IF NOT EXISTS help (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  sortid      INTEGER,
  typeid      INTEGER,
  html_pass   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS help_html_pass ON help (html_pass);
CREATE INDEX IF NOT EXISTS info_html_pass ON info (html_pass, flag, "type");
CREATE INDEX IF NOT EXISTS productshow_html_pass ON productshow (html_pass, flag);
CREATE INDEX IF NOT EXISTS vipinfo_html_pass ON vipinfo (html_pass);
CREATE INDEX IF NOT EXISTS qv_user_html_pass ON Qv_User (html_pass, flag, cflag);
CREATE INDEX IF NOT EXISTS expo_html_pass ON expo (sh, html_pass);
CREATE INDEX IF NOT EXISTS expoinfo_html_pass ON expoinfo (html_pass);
CREATE INDEX IF NOT EXISTS news_html_pass ON news (html_pass);
