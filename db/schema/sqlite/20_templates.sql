-- Templates of the public pages and the texts of the custom labels.
-- Qv_pelk_Temp is the template store: one row (id 1), installed with the database, one text
-- column per template slot. The template editors under /admin/webtemp/ update their own columns
-- "where id=1" and the public pages read their column from the first row. No page inserts or
-- deletes a row. A column left NULL reads as the empty text.
-- Qv_cuslabel holds the stored text of each custom label "{Qv_DFT_name}": lname is the whole
-- label, braces included, and lcontent the HTML that replaces it. The site's administration writes
-- it and the label engine only reads it.
-- vipinfo holds the special business opportunities that the site statistics count. No page of
-- this system writes it.

CREATE TABLE Qv_pelk_Temp (
  id INTEGER PRIMARY KEY,
  -- about-us pages
  about_index TEXT,
  about_products TEXT,
  about_service TEXT,
  about_job TEXT,
  about_copyright TEXT,
  about_sitmap TEXT,
  about_pop TEXT,
  about_link TEXT,
  about_contact TEXT,
  about_Fwtk TEXT,
  about_fali TEXT,
  about_yssm TEXT,
  about_copy TEXT,
  -- company directory
  corporation_sort TEXT,
  corporation_type TEXT,
  corporation_type2 TEXT,
  corporation_detail TEXT,
  -- style sheets ({Qv_css1} to {Qv_css5})
  css1 TEXT,
  css2 TEXT,
  css3 TEXT,
  css4 TEXT,
  css5 TEXT,
  -- custom blocks ({Qv_custom(N)}) and their names
  custom1 TEXT,
  custom_name1 TEXT,
  custom2 TEXT,
  custom_name2 TEXT,
  custom3 TEXT,
  custom_name3 TEXT,
  custom4 TEXT,
  custom_name4 TEXT,
  custom5 TEXT,
  custom_name5 TEXT,
  custom6 TEXT,
  custom_name6 TEXT,
  custom7 TEXT,
  custom_name7 TEXT,
  custom8 TEXT,
  custom_name8 TEXT,
  custom9 TEXT,
  custom_name9 TEXT,
  custom10 TEXT,
  custom_name10 TEXT,
  custom11 TEXT,
  custom_name11 TEXT,
  custom12 TEXT,
  custom_name12 TEXT,
  custom13 TEXT,
  custom_name13 TEXT,
  custom14 TEXT,
  custom_name14 TEXT,
  custom15 TEXT,
  custom_name15 TEXT,
  custom16 TEXT,
  custom_name16 TEXT,
  custom17 TEXT,
  custom_name17 TEXT,
  custom18 TEXT,
  custom_name18 TEXT,
  custom19 TEXT,
  custom_name19 TEXT,
  custom20 TEXT,
  custom_name20 TEXT,
  -- exhibitions
  expo_type TEXT,
  expo_detail TEXT,
  expoinfo_type TEXT,
  expoinfo_detail TEXT,
  -- help centre
  help_list TEXT,
  help_detail TEXT,
  -- home pages of the site and its sections
  home_index TEXT,
  tradeinfo_index TEXT,
  seller_index TEXT,
  corporation_index TEXT,
  productshow_index TEXT,
  vipinfo_index TEXT,
  expo_index TEXT,
  info_index TEXT,
  help_index TEXT,
  feedback_index TEXT,
  -- business news
  info_list TEXT,
  info_detail TEXT,
  info_hot TEXT,
  -- product library
  productshow_sort TEXT,
  productshow_type TEXT,
  productshow_type2 TEXT,
  productshow_detail TEXT,
  -- buy offers
  seller_sort TEXT,
  seller_type TEXT,
  seller_type2 TEXT,
  seller_detail TEXT,
  -- sell offers
  tradeinfo_sort TEXT,
  tradeinfo_type TEXT,
  tradeinfo_type2 TEXT,
  tradeinfo_detail TEXT,
  -- special business opportunities
  vipinfo_detail TEXT
);

-- The store's single row (the demo data fills in its templates).
INSERT INTO Qv_pelk_Temp (id) VALUES (1);

CREATE TABLE Qv_cuslabel (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  lname    VARCHAR(100) NOT NULL,
  lcontent TEXT
);

CREATE INDEX Qv_cuslabel_lname ON Qv_cuslabel (lname);

CREATE TABLE vipinfo (
  vipinfo_id  INTEGER PRIMARY KEY AUTOINCREMENT,
  title       VARCHAR(200),
  content     TEXT,
  dateandtime DATETIME NOT NULL DEFAULT (datetime('now','localtime')),
  html_pass   INTEGER NOT NULL DEFAULT 0
);
