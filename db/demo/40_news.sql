-- Demo business news: four categories, items in each and one of the general category 0, and
-- the templates of the news home, hot-news, category list and detail pages.
-- Ids come from the database: on a fresh database the categories are 1 to 4 and the items 1 to
-- 9 in the order below.

INSERT INTO newstype ("type") VALUES ('行业动态');
INSERT INTO newstype ("type") VALUES ('企业新闻');
INSERT INTO newstype ("type") VALUES ('展会报道');
INSERT INTO newstype ("type") VALUES ('政策法规');

INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (1, '上半年机械配件出口保持稳定增长',
  '<p>据行业协会统计，今年上半年机械配件出口额同比增长一成以上，中小企业订单明显回升。</p>',
  '2008-06-20 09:00:00', '行业协会', 'news1.jpg', 1, 1, 1, 1, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (1, '电子元器件价格小幅回落',
  '<p>受原材料价格影响，本月常用电子元器件报价普遍下调百分之三左右。</p>',
  '2008-06-25 14:30:00', '本站编辑部', 'nopicture.gif', 0, 0, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (1, '物流成本上升促使企业调整采购策略',
  '<p>多家采购商表示将增加就近采购比例，以降低运输成本和交货风险。</p>',
  '2008-07-01 10:15:00', '本站编辑部', 'news3.jpg', 0, 1, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (2, '杭州明达机械获评年度诚信企业',
  '<p>杭州明达机械有限公司凭借良好的交易记录，获评本年度诚信示范企业。</p>',
  '2008-06-18 16:00:00', '企业供稿', 'nopicture.gif', 0, 1, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (2, '深圳华通电子新生产线投产',
  '<p>深圳华通电子有限公司新建的贴片生产线正式投产，月产能提高一倍。</p>',
  '2008-07-02 11:20:00', '企业供稿', 'news5.jpg', 1, 0, 0, 1, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (3, '秋季国际五金博览会九月开幕',
  '<p>本届博览会设标准展位八百个，展出五金工具、建筑五金和日用五金三大类产品。</p>',
  '2008-06-28 08:45:00', '展会组委会', 'nopicture.gif', 0, 0, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (3, '电子展观众登记开始',
  '<p>专业观众可在线预先登记，现场凭登记号换取参观证。</p>',
  '2008-07-03 09:30:00', '展会组委会', 'nopicture.gif', 0, 0, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (4, '出口退税率部分调整的通知解读',
  '<p>本次调整涉及部分机电产品，企业应核对商品编码并及时调整报价。</p>',
  '2008-06-15 15:00:00', '本站编辑部', 'nopicture.gif', 0, 1, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (0, '本站会员服务升级公告',
  '<p>即日起会员可在会员中心同时发布供求信息、产品和展会信息。</p>',
  '2008-07-04 17:00:00', '本站', 'nopicture.gif', 0, 0, 0, 0, 0);

UPDATE Qv_pelk_Temp SET info_index = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>商业资讯 - {Qv_Title}</title>
<meta name="keywords" content="{Qv_Web_keywords}">
<meta name="description" content="{Qv_Web_description}">
</head>
<body>
<table width="960" border="0" align="center" cellpadding="0" cellspacing="0">
<tr><td><a href="{Qv_Web_Url}">{Qv_Webname}</a> &gt; 商业资讯　{Qv_FormatDatedate}</td></tr>
<tr><td>
<b>资讯分类：</b>
<a href="/info/community/{Qv_href(2,0,1,0,0)}">行业动态</a> |
<a href="/info/community/{Qv_href(2,0,2,0,0)}">企业新闻</a> |
<a href="/info/community/{Qv_href(2,0,3,0,0)}">展会报道</a> |
<a href="/info/community/{Qv_href(2,0,4,0,0)}">政策法规</a> |
<a href="/info/hot/">热点资讯</a>
</td></tr>
<tr><td>
<b>最新资讯：</b>
<a href="/info/detail/{Qv_href(4,0,3,0,7)}">电子展观众登记开始</a>　
<a href="/info/detail/{Qv_href(4,0,2,0,5)}">深圳华通电子新生产线投产</a>　
<a href="/info/detail/{Qv_href(4,0,1,0,3)}">物流成本上升促使企业调整采购策略</a>
</td></tr>
<tr><td>
本站共有资讯 {Qv_zixun_all} 条，最近7天新增 {Qv_zixun_datetime} 条；
供应信息 {Qv_formatnumbersale} 条，求购信息 {Qv_formatnumberbuy} 条，今日新增 {Qv_todayinfot} 条；
企业会员 {Qv_formatnumberUser} 家。
</td></tr>
<tr><td>{Qv_custom(1)}</td></tr>
<tr><td>电话：{Qv_tel}　传真：{Qv_hotfax}　地址：{Qv_add}　邮编：{Qv_yb}　{Qv_SystemEmail}</td></tr>
</table>
</body>
</html>' WHERE id = 1;

UPDATE Qv_pelk_Temp SET info_hot = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>热点资讯 - {Qv_Title}</title>
</head>
<body>
<table width="960" border="0" align="center" cellpadding="0" cellspacing="0">
<tr><td><a href="{Qv_Web_Url}">{Qv_Webname}</a> &gt; <a href="/info/">商业资讯</a> &gt; 热点资讯</td></tr>
<tr><td>
<ul>
<li><a href="/info/detail/{Qv_href(4,0,1,0,1)}">上半年机械配件出口保持稳定增长</a></li>
<li><a href="/info/detail/{Qv_href(4,0,2,0,5)}">深圳华通电子新生产线投产</a></li>
<li><a href="/info/detail/{Qv_href(4,0,4,0,8)}">出口退税率部分调整的通知解读</a></li>
</ul>
</td></tr>
<tr><td>本站共有资讯 {Qv_zixun_all} 条，最近7天新增 {Qv_zixun_datetime} 条。</td></tr>
<tr><td>电话：{Qv_tel}　传真：{Qv_hotfax}　{Qv_SystemEmail}</td></tr>
</table>
</body>
</html>' WHERE id = 1;

UPDATE Qv_pelk_Temp SET info_list = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>{Qv_L_TITLE} - {Qv_Title}</title>
</head>
<body>
<table width="960" border="0" align="center" cellpadding="0" cellspacing="0">
<tr><td colspan="2"><a href="{Qv_Web_Url}">{Qv_Webname}</a> &gt; <a href="/info/">商业资讯</a> &gt; {Qv_L_TITLE}（最近7天 {Qv_L_DATE} 条）</td></tr>
<tr><td colspan="2" bgcolor="#3D362B">{Qv_L_NEW}</td></tr>
<tr>
<td width="720" valign="top">{Qv_L_BODY}</td>
<td width="240" valign="top">
<div>图片资讯</div>{Qv_L_PICPT}
<div>推荐图片</div>{Qv_L_PICTJ}
<div>本栏推荐</div>{Qv_L_HOT}
</td>
</tr>
<tr><td colspan="2">电话：{Qv_tel}　传真：{Qv_hotfax}　{Qv_SystemEmail}</td></tr>
</table>
</body>
</html>' WHERE id = 1;

UPDATE Qv_pelk_Temp SET info_detail = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>{Qv_L_TITLE} - {Qv_Title}</title>
</head>
<body>
<table width="960" border="0" align="center" cellpadding="0" cellspacing="0">
<tr><td><a href="{Qv_Web_Url}">{Qv_Webname}</a> &gt; <a href="/info/">商业资讯</a> &gt; {Qv_L_TYPE}</td></tr>
<tr><td align="center"><h1>{Qv_L_TITLE}</h1></td></tr>
<tr><td align="center">发布时间：{Qv_L_DATE}　来源：{Qv_L_NFORM}　编号：{Qv_L_TTID}</td></tr>
<tr><td>{Qv_L_BODY}</td></tr>
<tr><td>{Qv_L_PL}</td></tr>
<tr><td>电话：{Qv_tel}　传真：{Qv_hotfax}　{Qv_SystemEmail}</td></tr>
</table>
</body>
</html>' WHERE id = 1;
