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
  '2008-06-20 09:00:00', '行业协会', 'news1.gif', 1, 1, 1, 1, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (1, '电子元器件价格小幅回落',
  '<p>受原材料价格影响，本月常用电子元器件报价普遍下调百分之三左右。</p>',
  '2008-06-25 14:30:00', '本站编辑部', 'nopicture.gif', 0, 0, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (1, '物流成本上升促使企业调整采购策略',
  '<p>多家采购商表示将增加就近采购比例，以降低运输成本和交货风险。</p>',
  '2008-07-01 10:15:00', '本站编辑部', 'news3.gif', 0, 1, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (2, '杭州明达机械获评年度诚信企业',
  '<p>杭州明达机械有限公司凭借良好的交易记录，获评本年度诚信示范企业。</p>',
  '2008-06-18 16:00:00', '企业供稿', 'nopicture.gif', 0, 1, 0, 0, 0);
INSERT INTO news (typeid, title, content, dateandtime, nform, picture, homehot, tjnews, tjhome, homepic, html_pass)
VALUES (2, '深圳华通电子新生产线投产',
  '<p>深圳华通电子有限公司新建的贴片生产线正式投产，月产能提高一倍。</p>',
  '2008-07-02 11:20:00', '企业供稿', 'news5.gif', 1, 0, 0, 1, 0);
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

-- The news templates share the site's style sheets, header and footer with the product pages;
-- the detail page counts no statistics and takes the footer without them.
UPDATE Qv_pelk_Temp SET info_index = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>商业资讯 - {Qv_Title}</title>
<meta name="keywords" content="{Qv_Web_keywords}">
<meta name="description" content="{Qv_Web_description}">
<style type="text/css">
{Qv_css1}
{Qv_css2}
{Qv_css3}
.trail { padding: 8px 10px; }
.news li { line-height: 24px; }
.newsbody { padding: 10px 14px; line-height: 24px; font-size: 14px; }
</style>
</head>
<body>
{Qv_custom(1)}
<div class="wrap">
<div class="box trail">您的位置：<a href="{Qv_Web_Url}">首页</a> <small>></small> 商业资讯 &nbsp; {Qv_FormatDatedate}</div>
<div class="box"><div class="boxtitle">资讯分类</div>
<div style="padding:8px">
<a href="/info/community/{Qv_href(2,0,1,0,0)}">行业动态</a> |
<a href="/info/community/{Qv_href(2,0,2,0,0)}">企业新闻</a> |
<a href="/info/community/{Qv_href(2,0,3,0,0)}">展会报道</a> |
<a href="/info/community/{Qv_href(2,0,4,0,0)}">政策法规</a> |
<a href="/info/hot/">热点资讯</a>
</div></div>
<div class="box"><div class="boxtitle">最新资讯</div>
<ul class="news">
<li><a href="/info/detail/{Qv_href(4,0,3,0,7)}">电子展观众登记开始</a></li>
<li><a href="/info/detail/{Qv_href(4,0,2,0,5)}">深圳华通电子新生产线投产</a></li>
<li><a href="/info/detail/{Qv_href(4,0,1,0,3)}">物流成本上升促使企业调整采购策略</a></li>
</ul></div>
<div class="box"><div class="boxtitle">网站统计</div>
<div style="padding:8px;line-height:22px">本站共有资讯 {Qv_zixun_all} 条，最近7天新增 {Qv_zixun_datetime} 条；
供应信息 {Qv_formatnumbersale} 条，求购信息 {Qv_formatnumberbuy} 条，今日新增 {Qv_todayinfot} 条；
企业会员 {Qv_formatnumberUser} 家。<br>
电话：{Qv_tel}　传真：{Qv_hotfax}　地址：{Qv_add}　邮编：{Qv_yb}　{Qv_SystemEmail}</div></div>
</div>
{Qv_custom(2)}
</body>
</html>' WHERE id = 1;
UPDATE Qv_pelk_Temp SET info_hot = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>热点资讯 - {Qv_Title}</title>
<meta name="keywords" content="{Qv_Web_keywords}">
<meta name="description" content="{Qv_Web_description}">
<style type="text/css">
{Qv_css1}
{Qv_css2}
{Qv_css3}
.trail { padding: 8px 10px; }
.news li { line-height: 24px; }
.newsbody { padding: 10px 14px; line-height: 24px; font-size: 14px; }
</style>
</head>
<body>
{Qv_custom(1)}
<div class="wrap">
<div class="box trail">您的位置：<a href="{Qv_Web_Url}">首页</a> <small>></small> <a href="/info/">商业资讯</a> <small>></small> 热点资讯</div>
<div class="box"><div class="boxtitle">热点资讯</div>
<ul class="news">
<li><a href="/info/detail/{Qv_href(4,0,1,0,1)}">上半年机械配件出口保持稳定增长</a></li>
<li><a href="/info/detail/{Qv_href(4,0,2,0,5)}">深圳华通电子新生产线投产</a></li>
<li><a href="/info/detail/{Qv_href(4,0,4,0,8)}">出口退税率部分调整的通知解读</a></li>
</ul>
<div style="padding:8px">本站共有资讯 {Qv_zixun_all} 条，最近7天新增 {Qv_zixun_datetime} 条。</div></div>
</div>
{Qv_custom(2)}
</body>
</html>' WHERE id = 1;
UPDATE Qv_pelk_Temp SET info_list = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>{Qv_L_TITLE} - {Qv_Title}</title>
<meta name="keywords" content="{Qv_Web_keywords}">
<meta name="description" content="{Qv_Web_description}">
<style type="text/css">
{Qv_css1}
{Qv_css2}
{Qv_css3}
.trail { padding: 8px 10px; }
.news li { line-height: 24px; }
.newsbody { padding: 10px 14px; line-height: 24px; font-size: 14px; }
</style>
</head>
<body>
{Qv_custom(1)}
<div class="wrap">
<div class="box trail">您的位置：<a href="{Qv_Web_Url}">首页</a> <small>></small> <a href="/info/">商业资讯</a> <small>></small> {Qv_L_TITLE}（最近7天 {Qv_L_DATE} 条）</div>
<div class="box">{Qv_L_NEW}</div>
<table width="100%" border="0" cellspacing="0" cellpadding="0"><tr>
<td valign="top"><div class="box"><div class="boxtitle">{Qv_L_TITLE}</div><div class="list">{Qv_L_BODY}</div></div></td>
<td width="10"></td>
<td width="240" valign="top">
<div class="box"><div class="boxtitle">图片资讯</div>{Qv_L_PICPT}</div>
<div class="box"><div class="boxtitle">推荐图片</div>{Qv_L_PICTJ}</div>
<div class="box"><div class="boxtitle">本栏推荐</div>{Qv_L_HOT}</div>
</td></tr></table>
</div>
{Qv_custom(2)}
</body>
</html>' WHERE id = 1;
UPDATE Qv_pelk_Temp SET info_detail = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>{Qv_L_TITLE} - {Qv_Title}</title>
<meta name="keywords" content="{Qv_Web_keywords}">
<meta name="description" content="{Qv_Web_description}">
<style type="text/css">
{Qv_css1}
{Qv_css2}
{Qv_css3}
.trail { padding: 8px 10px; }
.news li { line-height: 24px; }
.newsbody { padding: 10px 14px; line-height: 24px; font-size: 14px; }
</style>
</head>
<body>
{Qv_custom(1)}
<div class="wrap">
<div class="box trail">您的位置：<a href="{Qv_Web_Url}">首页</a> <small>></small> <a href="/info/">商业资讯</a> <small>></small> {Qv_L_TYPE}</div>
<div class="box">
<h1 style="text-align:center;font-size:20px;color:#1d4f91">{Qv_L_TITLE}</h1>
<div style="text-align:center;color:#777">发布时间：{Qv_L_DATE}　来源：{Qv_L_NFORM}　编号：{Qv_L_TTID}</div>
<div class="newsbody">{Qv_L_BODY}</div>
<div style="padding:8px">{Qv_L_PL}</div>
</div>
</div>
{Qv_custom(7)}
</body>
</html>' WHERE id = 1;
