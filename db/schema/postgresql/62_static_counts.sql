-- The indexes behind the static-page console's counts of rows with and without a static copy
-- (the special offers' index, vipinfo_html_pass, is among the page indexes).
CREATE INDEX IF NOT EXISTS help_html_pass ON help (html_pass);
CREATE INDEX IF NOT EXISTS info_html_pass ON info (html_pass, flag, "type");
CREATE INDEX IF NOT EXISTS productshow_html_pass ON productshow (html_pass, flag);
CREATE INDEX IF NOT EXISTS qv_user_html_pass ON Qv_User (html_pass, flag, cflag);
CREATE INDEX IF NOT EXISTS expo_html_pass ON expo (sh, html_pass);
CREATE INDEX IF NOT EXISTS expoinfo_html_pass ON expoinfo (html_pass);
CREATE INDEX IF NOT EXISTS news_html_pass ON news (html_pass);
