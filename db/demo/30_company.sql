-- Demo members in each view of the member list, and job posts. Besides "demo" (registered,
-- profile entered, not yet approved) and "vipdemo" (a paid member, service until 2009), there
-- are: a member without a company profile, an approved member, a member who applied for the
-- paid service before approval, an approved applicant waiting for the service, and a
-- recommended paid member whose service runs for decades. Ids come from the database, so rows refer
-- to a member by its login name.

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, qymc, qyjj, qylb, typeid_2, Country, sf,
  city, address, post, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag,
  html_pass)
VALUES ('newco', 'info@newco.example.com', '赵磊', '先生', '经理', '020-87000001', '广州新启贸易有限公司',
  NULL, '贸易型', 321, '中国', '广东', '广州', '天河区体育西路1号', '510620', 'company/newco',
  '2008-06-28 16:10:00', 0, 0, 0, NULL, NULL, '', 0, 0, 0);

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, qymc, qyjj, qylb, typeid_2, Country, sf,
  city, address, post, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag,
  html_pass)
VALUES ('lianhe', 'sales@lianhe.example.com', '孙婷', '女士', '销售主管', '0512-65000001',
  '苏州联合纺织品有限公司', '棉纺织品与家纺产品的生产和出口。', '生产型', 321, '中国', '江苏', '苏州',
  '工业园区星湖街18号', '215021', 'company/lianhe', '2008-04-20 11:00:00', 1, 0, 0, NULL, NULL, '', 12,
  1, 0);

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, qymc, qyjj, qylb, typeid_2, Country, sf,
  city, address, post, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag,
  html_pass)
VALUES ('jinghua', 'info@jinghua.example.com', '周强', '先生', '总经理', '0574-87000001',
  '宁波精华模具有限公司', '注塑模具与五金模具的设计制造。', '生产型', 111, '中国', '浙江', '宁波',
  '鄞州区天童南路5号', '315100', 'company/jinghua', '2008-06-02 09:15:00', 0, 1, 0, NULL, NULL, '', 0,
  0, 0);

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, qymc, qyjj, qylb, typeid_2, Country, sf,
  city, address, post, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag,
  html_pass)
VALUES ('taida', 'contact@taida.example.com', '吴芳', '女士', '外贸经理', '022-23000001',
  '天津泰达化工有限公司', '精细化工原料的生产与销售。', '生产型、贸易型', 212, '中国', '天津', '天津',
  '滨海新区第三大街9号', '300457', 'company/taida', '2008-03-30 14:40:00', 1, 1, 0, NULL, NULL, '', 30,
  1, 0);

INSERT INTO Qv_User ("user", email, name, ch, zw, phone, qymc, qyjj, qylb, typeid_2, Country, sf,
  city, address, post, url, idate, uflag, hybz, flag, begindate, enddate, tjbz, trust_score, cflag,
  html_pass)
VALUES ('hengtong', 'vip@hengtong.example.com', '郑伟', '先生', '董事长', '0769-22000001',
  '东莞恒通五金制品有限公司', '五金冲压件、紧固件的专业制造商。', '生产型', 111, '中国', '广东', '东莞',
  '长安镇振安路66号', '523850', 'company/hengtong', '2008-01-10 08:20:00', 1, 1, 1,
  '2008-02-01 00:00:00', '2099-01-31 00:00:00', '02', 96, 1, 0);

INSERT INTO corporation (id, qymc)
  SELECT id, qymc FROM Qv_User WHERE "user" IN ('newco', 'lianhe', 'jinghua', 'taida', 'hengtong');

INSERT INTO work (showname, gsid, content, dateandtime)
  SELECT '招聘机械设计工程师', id, '<p>机械相关专业，三年以上设计经验。</p>', '2008-06-18 10:00:00'
  FROM Qv_User WHERE "user" = 'demo';
INSERT INTO work (showname, gsid, content, dateandtime)
  SELECT '招聘电子工程师', id, '<p>熟悉单片机开发，有消费电子经验者优先。</p>', '2008-06-22 09:30:00'
  FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO work (showname, gsid, content, dateandtime)
  SELECT '诚聘外贸业务员', id, '<p>英语熟练，能独立开发海外客户。</p>', '2008-06-25 15:00:00'
  FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO work (showname, gsid, content, dateandtime)
  SELECT '招聘冲压车间主管', id, '<p>五年以上冲压车间管理经验。</p>', '2008-07-01 08:45:00'
  FROM Qv_User WHERE "user" = 'hengtong';

INSERT INTO memberRelation ("user", secuser, dateandtime)
  VALUES ('vipdemo', 'hengtong', '2008-06-05 10:00:00');
INSERT INTO getprice (mycid, sendcid, title, content, dateandtime)
  SELECT r.id, s.id, '询价：贴片电容', '请报0805规格贴片电容的价格。', '2008-06-08 13:00:00'
  FROM Qv_User r, Qv_User s WHERE r."user" = 'vipdemo' AND s."user" = 'hengtong';
INSERT INTO productclass (gsid, classname)
  SELECT id, '集成电路' FROM Qv_User WHERE "user" = 'vipdemo';
