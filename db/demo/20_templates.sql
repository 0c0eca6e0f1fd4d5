-- Demo templates: the style sheets, the custom blocks and their names, and the product detail
-- (productshow_detail) and product list (productshow_type2) templates of the template store,
-- two custom labels, and three special business opportunities.
-- The product pages and the news pages keep their own demo template texts in their own demo
-- files as UPDATE statements of Qv_pelk_Temp row 1, in files that sort after this one so that
-- their texts win (the store's row itself comes with the schema).

UPDATE Qv_pelk_Temp SET
  css1 = 'body{margin:0;font-family:"Microsoft YaHei",SimSun,Arial,sans-serif;font-size:12px;color:#333;background:#f4f6f9}
a{color:#1d4f91;text-decoration:none}a:hover{color:#e4393c;text-decoration:underline}
.wrap{width:960px;margin:0 auto}
.top{background:#1d4f91;color:#fff;height:28px;line-height:28px}.top a{color:#fff}
.head{background:#fff;border-bottom:3px solid #1d4f91;padding:12px 0}
.logo{font-size:26px;font-weight:bold;color:#1d4f91}
.nav{background:#2b65b3;height:34px;line-height:34px}.nav a{color:#fff;font-size:14px;padding:0 16px}
.box{background:#fff;border:1px solid #d8e0ea;margin-top:10px}
.boxtitle{background:#eef3fa;border-bottom:1px solid #d8e0ea;height:30px;line-height:30px;padding-left:10px;font-weight:bold;color:#1d4f91}
.foot{text-align:center;color:#777;padding:16px 0;line-height:22px}',
  css2 = '.porductborder{border:1px solid #d8e0ea;background:#fff}
.prmcontentborder{border:1px solid #d8e0ea;margin-top:10px}
.smallheader{background:#eef3fa;color:#1d4f91;font-weight:bold;height:28px}
.M{color:#1d4f91;font-weight:bold}.C{color:#555}.s{color:#555}.cate{line-height:20px}.lh15{line-height:15px}
.cardFont{font-size:12px}.cardSpace{border-bottom:1px solid #9ab}.cardSelected1{background:#fff;border:1px solid #9ab;border-bottom:0;font-weight:bold}
.cardUnSelected1{background:#eef3fa;border:1px solid #cdd;border-bottom:1px solid #9ab;cursor:pointer}',
  css3 = '.list td{border-bottom:1px dashed #d8e0ea;padding:6px 4px}
.pager{text-align:center;padding:12px 0;line-height:24px}.pager a{border:1px solid #d8e0ea;padding:2px 6px;margin:0 2px}',
  css4 = '.search{padding:10px 0}.search input{border:1px solid #9ab;height:22px;width:360px}.search button{height:26px;background:#e4393c;color:#fff;border:0;padding:0 14px}',
  css5 = '.stat{color:#e4393c;font-weight:bold}.white{color:#fff}.S1{font-size:12px}',
  custom1 = '<div class="top"><div class="wrap">欢迎来到{Qv_Title}！今天是{Qv_FormatDatedate} &nbsp; <a href="/login/login1.asp">会员登录</a> | <a href="/member/">会员中心</a></div></div>
<div class="head"><div class="wrap"><span class="logo">{Qv_Title}</span> &nbsp; {Qv_DFT_slogan}</div></div>
<div class="nav"><div class="wrap"><a href="{Qv_Web_Url}">首页</a><a href="/productshow/trade/list.asp">供应信息</a><a href="/info/">商业资讯</a><a href="/info/hot/">热点资讯</a><a href="/member/">会员中心</a></div></div>',
  custom_name1 = '页头',
  custom2 = '<div class="foot wrap">本站现有供应信息 <span class="stat">{Qv_formatnumbersale}</span> 条，求购信息 <span class="stat">{Qv_formatnumberbuy}</span> 条，注册企业 <span class="stat">{Qv_formatnumberUser}</span> 家，今日新增 <span class="stat">{Qv_todayinfot}</span> 条<br>
<a href="/about/">关于我们</a> | <a href="/about/contact.asp">联系我们</a> | <a href="/about/pop.asp">广告服务</a> | {Qv_DFT_hotline}<br>
Copyright &copy; 2005-2008 {Qv_Title} All Rights Reserved</div>',
  custom_name2 = '页脚',
  custom3 = '<div class="box search" style="padding:10px"><form action="/search/searchproduct.asp" method="get"><input name="keywords" value=""> <button type="submit">搜 索</button> &nbsp; 热门：<a href="/search/searchproduct.asp?keywords=%E6%8C%96%E6%8E%98%E6%9C%BA">挖掘机</a> <a href="/search/searchproduct.asp?keywords=%E7%94%B5%E5%AE%B9%E5%99%A8">电容器</a></form></div>',
  custom_name3 = '搜索框',
  custom4 = '<div class="box" style="text-align:center;padding:8px;color:#1d4f91;font-size:14px">诚信通会员 · 让生意更简单 &nbsp; 咨询热线 {Qv_tel}</div>',
  custom_name4 = '首页广告',
  custom5 = '<div class="box"><div class="boxtitle">网站统计</div><div style="padding:8px;line-height:22px">行业分类：{Qv_sort_all} 个大类，{Qv_type_all} 个小类<br>专项商机：{Qv_formatnumberall} 条<br>商业资讯：{Qv_zixun_all} 条（本周 {Qv_zixun_datetime} 条）</div></div>',
  custom_name5 = '网站统计',
  custom6 = '<div class="box"><div class="boxtitle">免费发布信息</div><div style="padding:8px;line-height:22px"><a href="/member/tradeinfo/add_info.asp">发布供求信息</a><br><a href="/member/productshow/add_product.asp">发布产品</a><br><a href="/member/myexpo/add_post.asp">发布展会</a></div></div>',
  custom_name6 = '信息发布',
  custom7 = '<div class="foot wrap"><a href="/about/">关于我们</a> | <a href="/about/contact.asp">联系我们</a> | <a href="/about/pop.asp">广告服务</a> | {Qv_DFT_hotline}<br>
Copyright &copy; 2005-2008 {Qv_Title} All Rights Reserved</div>',
  custom_name7 = '页脚（无统计，用于不计数的页面）',
  custom8 = '',
  custom_name8 = '',
  custom9 = '',
  custom_name9 = '',
  custom10 = '',
  custom_name10 = '',
  custom11 = '',
  custom_name11 = '',
  custom12 = '',
  custom_name12 = '',
  custom13 = '',
  custom_name13 = '',
  custom14 = '',
  custom_name14 = '',
  custom15 = '',
  custom_name15 = '',
  custom16 = '',
  custom_name16 = '',
  custom17 = '',
  custom_name17 = '',
  custom18 = '',
  custom_name18 = '',
  custom19 = '',
  custom_name19 = '',
  custom20 = '',
  custom_name20 = '',
  productshow_detail = '<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{Qv_L_TRADEINFO} - {Qv_Title}</title>
<meta name="keywords" content="{Qv_L_TRADEINFO},{Qv_Web_keywords}"><meta name="description" content="{Qv_Web_description}">
<style>{Qv_css1}
{Qv_css2}</style>
<script type="text/javascript">
var online = new Array();
function SendMsg(url) { window.location.href = url; }
function secBoard(n) { for (var i = 1; i <= 3; i++) { var t = document.getElementById(''card'' + i); if (t) t.style.display = (i == n ? ''block'' : ''none''); } }
function secCard(n) { secBoard(n); }
</script>
</head><body>
{Qv_custom(1)}
<div class="wrap">
<div class="box" style="padding:8px">您现在的位置：<a href="{Qv_Web_Url}">首页</a> &gt; <a href="/productshow/">产品库</a> &gt; {Qv_L_SORT}{Qv_L_TYPE}</div>
<table width="100%" cellspacing="0" cellpadding="0" border="0"><tr>
<td width="700" valign="top">
<div class="box"><div class="boxtitle">{Qv_L_TRADEINFO}</div>
<table width="100%" cellpadding="8"><tr><td width="120" align="center" valign="top">{Qv_TR_PIC}</td><td valign="top">{Qv_TR_BC}</td></tr></table>
</div>
<div class="box"><div class="boxtitle">详细说明</div><div style="padding:10px;line-height:22px">{Qv_TR_COUNTINFO}</div>{Qv_TR_INFOPICTURE}</div>
{Qv_TR_XG}
</td>
<td width="10"></td>
<td valign="top">
<div class="box"><div class="boxtitle">公司信息</div><div style="padding:8px;line-height:22px">{Qv_TR_CORNAME}<br>联系人：{Qv_TR_LIANXI}<br>{Qv_TR_CORCOUNT}</div>
<div style="padding:8px;text-align:center">{Qv_TM_ONLINE}</div></div>
{Qv_custom(6)}
</td></tr></table>
</div>
{Qv_custom(7)}
</body></html>',
  productshow_type2 = '<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{Qv_L_TITLE} - 产品库 - {Qv_Title}</title>
<meta name="keywords" content="{Qv_L_TITLE},{Qv_Web_keywords}"><meta name="description" content="{Qv_Web_description}">
<style>{Qv_css1}
{Qv_css2}
{Qv_css3}
{Qv_css4}</style>
<script type="text/javascript">
var online = new Array();
function SendMsg(url) { window.location.href = url; }
function secBoard(n) { for (var i = 1; i <= 3; i++) { var t = document.getElementById(''card'' + i); if (t) t.style.display = (i == n ? ''block'' : ''none''); } }
function secCard(n) { secBoard(n); }
</script>
</head><body>
{Qv_custom(1)}
<div class="wrap">
{Qv_custom(3)}
<div class="box" style="padding:8px">您现在的位置：<a href="{Qv_Web_Url}">首页</a> &gt; <a href="/productshow/">产品库</a> &gt; {Qv_L_SORT} &gt; {Qv_L_TYPE} &gt; <b>{Qv_L_TITLE}</b></div>
<table width="100%" cellspacing="0" cellpadding="0" border="0"><tr>
<td width="700" valign="top">
<div class="box"><div class="boxtitle">{Qv_L_TITLE} 产品 {Qv_L_TOTALPRO} &nbsp; <span style="font-weight:normal">供应 {Qv_L_TOTALREC} · 企业 {Qv_L_TOTALCOR} · {Qv_L_TRUST}</span></div>
<div class="list">{Qv_L_BODY}</div></div>
</td>
<td width="10"></td>
<td valign="top">
{Qv_custom(5)}
{Qv_custom(6)}
</td></tr></table>
</div>
{Qv_custom(2)}
</body></html>'
WHERE id = 1;

INSERT INTO Qv_cuslabel (lname, lcontent) VALUES ('{Qv_DFT_slogan}', '<span style="color:#777">企业间的网上贸易平台</span>');
INSERT INTO Qv_cuslabel (lname, lcontent) VALUES ('{Qv_DFT_hotline}', '客服热线：{Qv_tel}');

INSERT INTO vipinfo (title, content, dateandtime, html_pass) VALUES ('大型工程机械设备采购项目', '某建设集团拟采购挖掘机、起重机等工程机械三十台，欢迎有实力的供应商联系。', '2008-07-01 09:00:00', 1);
INSERT INTO vipinfo (title, content, dateandtime, html_pass) VALUES ('电子元器件长期代理合作', '华东地区电子元器件贸易商寻求集成电路、电容器品牌的长期代理合作。', '2008-07-03 14:20:00', 0);
INSERT INTO vipinfo (title, content, dateandtime, html_pass) VALUES ('纺织面料出口订单', '外贸公司承接欧洲棉布面料订单，寻找稳定的生产厂家。', '2008-07-04 16:45:00', 0);
