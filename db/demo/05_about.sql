-- Demo about-us types and entries.

INSERT INTO Qv_tarvoni_about_class (id, type) VALUES (1, '关于我们');
INSERT INTO Qv_tarvoni_about_class (id, type) VALUES (2, '服务条款');
INSERT INTO Qv_tarvoni_about_class (id, type) VALUES (3, '帮助说明');
INSERT INTO Qv_tarvoni_about_class (id, type) VALUES (4, '合作伙伴');

INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('公司简介', 1, 1, '<p>本站是面向企业的网上贸易平台，为买卖双方提供供求信息发布、产品展示和企业推广服务。</p>', '2008-03-01 09:00:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('联系我们', 1, 0, '<p>客服电话：0571-88888888　传真：0571-88888889</p>', '2008-03-01 09:10:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('广告服务', 1, 0, '<p>首页横幅、栏目推荐位及关键词排名，欢迎垂询。</p>', '2008-03-05 14:30:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('会员服务条款', 2, 1, '<p>注册成为会员即表示您同意遵守本站的各项服务条款。</p>', '2008-03-10 10:00:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('隐私保护声明', 2, 0, '<p>本站尊重并保护所有会员的个人隐私。</p>', '2008-03-12 16:20:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('如何发布供求信息', 3, 0, '<p>登录会员中心后，点击“发布供求信息”，填写标题和内容后提交即可。</p>', '2008-04-02 11:00:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('如何成为Zuv会员', 3, 1, '<p>在会员中心选择“升级Zuv会员”，按提示付款后由客服开通。</p>', '2008-04-03 15:45:00');
INSERT INTO Qv_tarvoni_about (title, typeid, tj, content, dateandtime) VALUES
  ('友情链接', 4, 0, '<p>欢迎同类网站交换友情链接。</p>', '2008-04-20 08:30:00');
