-- Rows with and without a static copy in every kind the console counts (html_pass 1 and 0).
-- The demo site serves every page on request (html_off 0), so a row marked here leads nowhere
-- but to its mark and to the counts: no page redirects to a copy while static pages are off.
UPDATE help SET html_pass = 1 WHERE id = 1;

-- An approved sell offer and an approved buy offer with a copy; the other approved offers of
-- each type have none.
UPDATE info SET html_pass = 1 WHERE showname = '大量供应贴片电容';
INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '买', '求购铝电解电容', 2, 21, 212, '电容', '<p>长期求购铝电解电容，量大从优。</p>',
    '30', 'nopicture.gif', 'nopicture.gif', '', 0, '10万只', '', '', 1, '', '', '', '', '', '',
    id, 1, '2008-06-07 10:15:00', 1 FROM Qv_User WHERE "user" = 'vipdemo';

-- An approved product, an ordinary listed company, a reviewed exhibition, an exhibition
-- article and a news item with a copy.
UPDATE productshow SET html_pass = 1 WHERE cpmc = '音频功放芯片';
UPDATE Qv_User SET html_pass = 1 WHERE "user" = 'lianhe';
UPDATE expo SET html_pass = 1 WHERE id = 2;
UPDATE expoinfo SET html_pass = 1 WHERE title = '农业机械展览会展位预订火热';
UPDATE news SET html_pass = 1 WHERE newsid = 8;
