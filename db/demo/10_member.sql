-- Demo members and what they have published. "demo" is an ordinary member (no mark set),
-- "vipdemo" a paid member (flag 1). Their login passwords are set by the host's database
-- initialisation. Ids come from the database, so rows refer to a member by its login name.

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, fax, mobile, tm, qymc, qyjj, qylb,
  p_z_Z_LegalStatus, p_z_Z_EmployeesCount, p_z_Z_RegCapital, typeid_2, Country, sf, city, address,
  post, web, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag, html_pass)
VALUES ('demo', 'demo@example.com', '张明', '先生', '销售经理', '0571-86000001', '0571-86000002',
  '13800000001', '', '杭州明达机械有限公司', '专业生产小型工程机械配件。', '生产型',
  1, 1, 1, 111, '中国', '浙江', '杭州', '西湖区文三路100号', '310012', 'http://www.example.com',
  'company/demo', '2008-05-01 10:00:00', 0, 0, 0, NULL, NULL, '', 0, 1, 0);

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, fax, mobile, tm, qymc, qyjj, qylb,
  p_z_Z_LegalStatus, p_z_Z_EmployeesCount, p_z_Z_RegCapital, typeid_2, Country, sf, city, address,
  post, web, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag, html_pass)
VALUES ('vipdemo', 'vip@example.com', '李华', '女士', '总经理', '0755-83000001', '0755-83000002',
  '13900000001', '10001', '深圳华通电子有限公司', '集成电路与电子元器件的研发、生产和销售。', '生产型、贸易型',
  2, 2, 2, 211, '中国', '广东', '深圳', '南山区科技园北区8号', '518057', 'http://www.example.org',
  'company/vipdemo', '2008-03-15 09:30:00', 1, 1, 1, '2008-04-01 00:00:00', '2009-03-31 00:00:00',
  '01', 85, 1, 0);

INSERT INTO corporation (id, qymc)
  SELECT id, qymc FROM Qv_User WHERE "user" IN ('demo', 'vipdemo');

INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '卖', '供应小型挖掘机配件', 1, 11, 111, '挖掘机,配件', '<p>长期供应各型号小型挖掘机配件，质量可靠。</p>',
    '30', 'nopicture.gif', 'nopicture.gif', '标准件', 0, '1000件', '木箱', '面议', 1, '', '', '', '', '', '',
    id, 1, '2008-06-01 09:00:00', 0 FROM Qv_User WHERE "user" = 'demo';
INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '买', '求购拖拉机齿轮', 1, 12, 121, '拖拉机,齿轮', '<p>求购拖拉机变速箱齿轮一批，请报价。</p>',
    '3', 'nopicture.gif', 'nopicture.gif', '', 1, '500套', '', '', 0, '', '', '', '', '', '',
    id, 0, '2008-06-03 14:20:00', 0 FROM Qv_User WHERE "user" = 'demo';
INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '卖', '大量供应贴片电容', 2, 21, 212, '电容,贴片', '<p>原装正品贴片电容，现货供应。</p>',
    '90', 'nopicture.gif', 'nopicture.gif', '0805', 0, '100万只', '卷盘', 'FOB深圳', 1, '', '', '', '', '', '',
    id, 1, '2008-06-05 11:00:00', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '买', '求购纯棉布料', 3, 32, 321, '棉布', '<p>长期求购纯棉坯布，欢迎供应商联系。</p>',
    '30', 'nopicture.gif', 'nopicture.gif', '', 0, '', '', '', 1, '', '', '', '', '', '',
    id, 1, '2008-06-06 16:45:00', 0 FROM Qv_User WHERE "user" = 'vipdemo';

INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '单片机控制芯片', 'HT-8051', '广东深圳', '', '华通', '10000片', '防静电包装', '批量优惠', '3.5', '片',
    '<p>低功耗八位单片机，适用于家电控制。</p>', '单片机,芯片', 'nopicture.gif', 'nopicture.gif', 2, 21, 211,
    '', '', 1, id, '2008-06-10 00:00:00', 1, '01', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '铝电解电容', 'CD110-16V', '广东深圳', '', '华通', '50000只', '袋装', '', '0.2', '只',
    '<p>通用型铝电解电容。</p>', '电容', 'nopicture.gif', 'nopicture.gif', 2, 21, 212,
    '', '', 0, id, '2008-06-12 00:00:00', 1, '', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '墙壁开关', 'K86-1', '广东深圳', '', '华通', '', '纸盒', '', '6', '个',
    '<p>86型单联墙壁开关，待审核。</p>', '开关', 'nopicture.gif', 'nopicture.gif', 2, 22, 0,
    '', '', 0, id, '2008-06-15 00:00:00', 0, '', 0 FROM Qv_User WHERE "user" = 'vipdemo';

INSERT INTO expo (title, holdCountry, beginDate, endDate, expireDate, place, authorize, frontFor,
  undertake, aidance, brief, product, charge, activity, linkman, company, country1, province, city,
  address, zip, phone, fax, mobile, email, homepage, dateandtime, gsid, sh, tj, picture, html_pass)
  SELECT '2008华南国际电子元器件博览会', 'CN', '2008-10-15', '2008-10-17', '2008-09-30', '深圳会展中心',
    '', '深圳市电子行业协会', '', '', '华南地区规模最大的电子元器件专业展会。', '集成电路、电子元器件、电子材料',
    '标准展位 8000 元', '', '李华', '深圳华通电子有限公司', '中国', '广东', '深圳', '南山区科技园北区8号',
    '518057', '0755-83000001', '0755-83000002', '', 'vip@example.com', '', '2008-06-20 10:00:00',
    id, 1, 0, 'nopicture.gif', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO expo (title, holdCountry, beginDate, endDate, expireDate, place, authorize, frontFor,
  undertake, aidance, brief, product, charge, activity, linkman, company, country1, province, city,
  address, zip, phone, fax, mobile, email, homepage, dateandtime, gsid, sh, tj, picture, html_pass)
  VALUES ('2008中国国际农业机械展览会', 'CN', '2008-11-05', '2008-11-07', '2008-10-20', '北京国际展览中心',
    '', '中国农业机械协会', '', '', '展示国内外最新的农业机械产品与技术。', '拖拉机、收获机械、农机配件',
    '', '', '王强', '', '中国', '北京', '朝阳区', '北三环东路6号', '100028', '010-84600000', '', '', '', '',
    '2008-06-25 15:30:00', 0, 1, 1, 'nopicture.gif', 0);
