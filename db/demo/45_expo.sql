-- Demo exhibition information: four categories (so the category grid wraps to a second row),
-- articles in three of them (one recommended, one with a picture), and an exhibition posted
-- from the back office that awaits review.
-- On a fresh database the categories are 1 to 4 and the articles 1 to 5 in the order below.

INSERT INTO expoinfotype ("type") VALUES ('展会新闻');
INSERT INTO expoinfotype ("type") VALUES ('展会动态');
INSERT INTO expoinfotype ("type") VALUES ('参展指南');
INSERT INTO expoinfotype ("type") VALUES ('展馆介绍');

INSERT INTO expoinfo (title, typeid, content, nform, picture, tj, dateandtime, html_pass)
VALUES ('华南电子元器件博览会十月开幕', 1, '<p>本届博览会预计吸引八百家展商参展。</p>', '本站编辑部',
  'nopicture.gif', 1, '2008-06-21 09:00:00', 0);
INSERT INTO expoinfo (title, typeid, content, nform, picture, tj, dateandtime, html_pass)
VALUES ('农业机械展览会展位预订火热', 1, '<p>主办方表示标准展位已预订过半。</p>', '本站编辑部',
  'expoinfo2.gif', 0, '2008-06-26 14:00:00', 0);
INSERT INTO expoinfo (title, typeid, content, nform, picture, tj, dateandtime, html_pass)
VALUES ('下半年国内重点展会一览', 2, '<p>汇总下半年国内机械、电子、纺织类重点展会。</p>', '本站编辑部',
  'nopicture.gif', 0, '2008-06-28 10:30:00', 0);
INSERT INTO expoinfo (title, typeid, content, nform, picture, tj, dateandtime, html_pass)
VALUES ('首次参展企业的准备清单', 3, '<p>从展位设计到样品运输，首次参展需要提前准备的事项。</p>', '本站编辑部',
  'nopicture.gif', 0, '2008-07-01 16:00:00', 0);
INSERT INTO expoinfo (title, typeid, content, nform, picture, tj, dateandtime, html_pass)
VALUES ('如何评估展会的参展效果', 3, '<p>以询盘数量和成交意向衡量参展收益。</p>', '本站编辑部',
  'nopicture.gif', 0, '2008-07-03 11:00:00', 0);

INSERT INTO expo (title, holdCountry, beginDate, endDate, expireDate, place, authorize, frontFor,
  undertake, aidance, brief, product, charge, activity, linkman, company, country1, province, city,
  address, zip, phone, fax, mobile, email, homepage, dateandtime, gsid, sh, tj, picture, html_pass)
  VALUES ('2008长三角纺织面料交易会', 'CN', '2008-12-02', '2008-12-04', '2008-11-15', '上海新国际博览中心',
    '', '上海市纺织工业协会', '', '', '面向长三角地区的纺织面料专业交易会。', '面料、辅料、纺织机械',
    '', '', '陈静', '', '中国', '上海', '浦东新区', '龙阳路2345号', '201204', '021-68880000', '', '', '', '',
    '2008-07-02 09:30:00', 0, 0, 0, 'nopicture.gif', 0);
