-- Demo help centre: four categories with two sub-categories each and 25 articles, so the
-- article list has two pages. On a fresh database the categories are 1 to 4, the
-- sub-categories 1 to 8 (two a category, in order) and the articles 1 to 25 in the order below.

INSERT INTO help_sort ("sort") VALUES ('新手入门');
INSERT INTO help_sort ("sort") VALUES ('会员服务');
INSERT INTO help_sort ("sort") VALUES ('信息发布');
INSERT INTO help_sort ("sort") VALUES ('常见问题');

INSERT INTO help_type (typename, sortid) VALUES ('注册与登录', 1);
INSERT INTO help_type (typename, sortid) VALUES ('账号安全', 1);
INSERT INTO help_type (typename, sortid) VALUES ('Zuv会员', 2);
INSERT INTO help_type (typename, sortid) VALUES ('企业名片', 2);
INSERT INTO help_type (typename, sortid) VALUES ('供求信息', 3);
INSERT INTO help_type (typename, sortid) VALUES ('产品展示', 3);
INSERT INTO help_type (typename, sortid) VALUES ('付款方式', 4);
INSERT INTO help_type (typename, sortid) VALUES ('其它问题', 4);

INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何注册成为会员', 1, 1, '<p>如何注册成为会员：请参阅本站帮助中心的说明。</p>', '2008-06-01 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('忘记密码怎么办', 1, 2, '<p>忘记密码怎么办：请参阅本站帮助中心的说明。</p>', '2008-06-02 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何修改登录密码', 2, 3, '<p>如何修改登录密码：请参阅本站帮助中心的说明。</p>', '2008-06-03 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何保护账号安全', 2, 4, '<p>如何保护账号安全：请参阅本站帮助中心的说明。</p>', '2008-06-04 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('Zuv会员有哪些服务', 3, 5, '<p>Zuv会员有哪些服务：请参阅本站帮助中心的说明。</p>', '2008-06-05 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何申请Zuv会员', 3, 6, '<p>如何申请Zuv会员：请参阅本站帮助中心的说明。</p>', '2008-06-06 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何完善企业名片', 4, 7, '<p>如何完善企业名片：请参阅本站帮助中心的说明。</p>', '2008-06-07 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('企业名片的展示规则', 4, 8, '<p>企业名片的展示规则：请参阅本站帮助中心的说明。</p>', '2008-06-08 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何发布供应信息', 1, 1, '<p>如何发布供应信息：请参阅本站帮助中心的说明。</p>', '2008-06-09 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何发布求购信息', 1, 2, '<p>如何发布求购信息：请参阅本站帮助中心的说明。</p>', '2008-06-10 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('供求信息的审核时间', 2, 3, '<p>供求信息的审核时间：请参阅本站帮助中心的说明。</p>', '2008-06-11 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('信息被删除的原因', 2, 4, '<p>信息被删除的原因：请参阅本站帮助中心的说明。</p>', '2008-06-12 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何上传产品图片', 3, 5, '<p>如何上传产品图片：请参阅本站帮助中心的说明。</p>', '2008-06-13 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('产品展示的排列顺序', 3, 6, '<p>产品展示的排列顺序：请参阅本站帮助中心的说明。</p>', '2008-06-14 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('支持哪些付款方式', 4, 7, '<p>支持哪些付款方式：请参阅本站帮助中心的说明。</p>', '2008-06-15 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('银行汇款的注意事项', 4, 8, '<p>银行汇款的注意事项：请参阅本站帮助中心的说明。</p>', '2008-06-16 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何联系客服', 1, 1, '<p>如何联系客服：请参阅本站帮助中心的说明。</p>', '2008-06-17 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('网站使用的浏览器建议', 1, 2, '<p>网站使用的浏览器建议：请参阅本站帮助中心的说明。</p>', '2008-06-18 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何订阅行业资讯', 2, 3, '<p>如何订阅行业资讯：请参阅本站帮助中心的说明。</p>', '2008-06-19 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何举报虚假信息', 2, 4, '<p>如何举报虚假信息：请参阅本站帮助中心的说明。</p>', '2008-06-20 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何设置紧急信息', 3, 5, '<p>如何设置紧急信息：请参阅本站帮助中心的说明。</p>', '2008-06-21 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('会员资料的修改', 3, 6, '<p>会员资料的修改：请参阅本站帮助中心的说明。</p>', '2008-06-22 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('如何参加展会', 4, 7, '<p>如何参加展会：请参阅本站帮助中心的说明。</p>', '2008-06-23 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('信息的静态页面', 4, 8, '<p>信息的静态页面：请参阅本站帮助中心的说明。</p>', '2008-06-24 10:00:00', 0);
INSERT INTO help (showname, sortid, typeid, content, dateandtime, html_pass) VALUES ('网站积分说明', 1, 1, '<p>网站积分说明：请参阅本站帮助中心的说明。</p>', '2008-06-25 10:00:00', 0);
