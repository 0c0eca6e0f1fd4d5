-- Indexes for the conditions and orders of the pages' statements on the tables that grow
-- (news, offers, products, members, paid-member notes): a category's list, its side boxes and counters, and the
-- site-wide counts of the statistics prologue read index ranges, never a whole category or
-- table. tests/platform/ado/query_plan_test.cpp checks each statement's plan.
CREATE INDEX news_typeid_newsid ON news (typeid, newsid);
CREATE INDEX news_typeid_homehot ON news (typeid, homehot, newsid);
CREATE INDEX news_typeid_tjnews ON news (typeid, tjnews, newsid);
CREATE INDEX news_typeid_dateandtime ON news (typeid, dateandtime);
CREATE INDEX info_type_flag_dateandtime ON info (type, flag, dateandtime);
CREATE INDEX info_flag_dateandtime ON info (flag, dateandtime);
CREATE INDEX info_typeid_2_flag_type ON info (typeid_2, flag, type);
CREATE INDEX info_gsid_flag_type ON info (gsid, flag, type);
CREATE INDEX Qv_User_cflag ON Qv_User (cflag);
CREATE INDEX Qv_User_typeid_2_cflag ON Qv_User (typeid_2, cflag);
CREATE INDEX vipinfo_html_pass ON vipinfo (html_pass);
