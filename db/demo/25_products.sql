-- Demo data of the public product pages: the company-card lookup tables (company types, staff
-- sizes, registered capital), certificates and evaluations of the demo members, more products
-- and sell offers so that the category lists and the detail pages have something to show, and
-- the product-detail and product-list templates of the template store's row (id 1).
-- Rows refer to a member by its login name, since member ids come from the database.

INSERT INTO Qv_cor_format (id, title) VALUES (1, '有限责任公司');
INSERT INTO Qv_cor_format (id, title) VALUES (2, '股份有限公司');
INSERT INTO Qv_cor_format (id, title) VALUES (3, '个人独资企业');
INSERT INTO Qv_cor_format (id, title) VALUES (4, '合伙企业');
INSERT INTO Qv_cor_format (id, title) VALUES (5, '外商投资企业');
INSERT INTO Qv_cor_format (id, title) VALUES (6, '个体经营');

INSERT INTO Qv_cor_total (id, title) VALUES (1, '5人以下');
INSERT INTO Qv_cor_total (id, title) VALUES (2, '5-50人');
INSERT INTO Qv_cor_total (id, title) VALUES (3, '51-100人');
INSERT INTO Qv_cor_total (id, title) VALUES (4, '101-500人');
INSERT INTO Qv_cor_total (id, title) VALUES (5, '501-1000人');
INSERT INTO Qv_cor_total (id, title) VALUES (6, '1000人以上');

INSERT INTO Qv_cor_bank (id, title) VALUES (1, '10万元以下');
INSERT INTO Qv_cor_bank (id, title) VALUES (2, '10万-50万元');
INSERT INTO Qv_cor_bank (id, title) VALUES (3, '50万-100万元');
INSERT INTO Qv_cor_bank (id, title) VALUES (4, '100万-500万元');
INSERT INTO Qv_cor_bank (id, title) VALUES (5, '500万-1000万元');
INSERT INTO Qv_cor_bank (id, title) VALUES (6, '1000万元以上');

-- Certificates of the paid member: three approved, one waiting for review.
INSERT INTO Qv_bizre (gsid, title, sh) SELECT id, '营业执照', 1 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO Qv_bizre (gsid, title, sh) SELECT id, 'ISO9001质量管理体系认证', 1 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO Qv_bizre (gsid, title, sh) SELECT id, '高新技术企业证书', 1 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO Qv_bizre (gsid, title, sh) SELECT id, '深圳市知名品牌', 0 FROM Qv_User WHERE "user" = 'vipdemo';

-- Evaluations of the paid member, written by the ordinary member.
INSERT INTO trustadv (bprid, pjrid, content, dateandtime)
  SELECT b.id, p.id, '发货及时，产品质量稳定。', '2008-06-18 15:00:00'
  FROM Qv_User b, Qv_User p WHERE b."user" = 'vipdemo' AND p."user" = 'demo';
INSERT INTO trustadv (bprid, pjrid, content, dateandtime)
  SELECT b.id, p.id, '技术支持很专业，值得长期合作。', '2008-06-25 10:20:00'
  FROM Qv_User b, Qv_User p WHERE b."user" = 'vipdemo' AND p."user" = 'demo';

-- More approved products: four more in the category 集成电路 (2/21/211), one of them posted by
-- the ordinary member, one waiting for review, and one product of 电工电气 (2/22) without a
-- third level.
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT 'USB接口控制芯片', 'HT-USB20', '广东深圳', '', '华通', '20000片', '防静电托盘', '量大从优', '5.8', '片',
    '<p>USB 2.0 全速接口控制芯片，外围电路简单。</p><ul><li>工作电压 3.3V</li><li>封装 SSOP-28</li></ul>', 'USB接口控制芯片', 'nopicture.gif', 'nopicture.gif', 2, 21, 211,
    '', '', 1, id, '2008-06-11 00:00:00', 1, '', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '电源管理芯片', 'HT-PM3406', '广东深圳', '', '华通', '50000片', '卷盘', '', '1.2', '片',
    '<p>同步降压型直流转换芯片，效率高达 95%。</p>', '电源管理芯片', 'nopicture.gif', 'nopicture.gif', 2, 21, 211,
    '', '', 1, id, '2008-06-13 00:00:00', 1, '', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '音频功放芯片', 'TDA-2030', '浙江杭州', '', '明达', '3000片', '盒装', '含税价', '2.6', '片',
    '<p>单声道音频功率放大芯片。</p>', '音频功放芯片', 'nopicture.gif', 'nopicture.gif', 2, 21, 211,
    '', '', 1, id, '2008-06-14 00:00:00', 1, '', 0 FROM Qv_User WHERE "user" = 'demo';
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '存储芯片', 'HT-24C02', '广东深圳', '', '华通', '', '', '', '0.8', '片',
    '<p>串行存储芯片，待审核。</p>', '存储芯片', 'nopicture.gif', 'nopicture.gif', 2, 21, 211,
    '', '', 1, id, '2008-06-16 00:00:00', 0, '', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO productshow (cpmc, cpgg, cpcd, cpjp, cpsb, Quantity, Packaging, Cpjg, Cpbh, Jysm, xxsm,
  keywords, picture, picture_summ, Sortid, typeid, typeid_2, bigclassid, smallclassid, FeedbackFlag,
  gsid, idate, flag, zsbz, html_pass)
  SELECT '工业插座', 'K16-3', '广东深圳', '', '华通', '2000个', '纸箱', '', '12', '个',
    '<p>16A 三孔工业插座，防尘防水。</p>', '工业插座', 'nopicture.gif', 'nopicture.gif', 2, 22, 0,
    '', '', 1, id, '2008-06-17 00:00:00', 1, '', 0 FROM Qv_User WHERE "user" = 'vipdemo';

-- Two more approved sell offers of the paid member, for the box of its other offers.
INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '卖', '供应USB接口芯片', 2, 21, 211, '芯片', '<p>原厂直供，现货充足。</p>',
    '90', 'nopicture.gif', 'nopicture.gif', '', 0, '', '', '', 1, '', '', '', '', '', '',
    id, 1, '2008-06-12 09:30:00', 0 FROM Qv_User WHERE "user" = 'vipdemo';
INSERT INTO info ("type", showname, sortid, typeid, typeid_2, keywords, content, period, picture,
  picture_summ, Specifications, jinji, Quantity, Packaging, PriceTerms, FeedbackFlag, picsample_0,
  picsample_1, picsample_2, draw, draw1, draw2, gsid, flag, dateandtime, html_pass)
  SELECT '卖', '供应电源管理芯片', 2, 21, 211, '芯片', '<p>原厂直供，现货充足。</p>',
    '90', 'nopicture.gif', 'nopicture.gif', '', 0, '', '', '', 1, '', '', '', '', '', '',
    id, 1, '2008-06-15 14:00:00', 0 FROM Qv_User WHERE "user" = 'vipdemo';

-- The product-detail and product-list templates; they use the site's style sheets and its
-- header, footer and side blocks (custom blocks 1, 2, 3, 5 and 6). The detail page counts no
-- statistics, so it takes the footer without them (custom block 7).
UPDATE Qv_pelk_Temp SET productshow_detail = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>{Qv_L_TRADEINFO} - {Qv_Title}</title>
<style type="text/css">
{Qv_css1}
{Qv_css2}
.trail { padding: 8px 10px; }
.title { font-size: 16px; font-weight: bold; color: #1d4f91; padding: 4px 0 8px 0; }
.cardNormal { background: #eef3fa; border: 1px solid #cdd; border-bottom: 1px solid #9ab; cursor: pointer; }
.cardSelected1 { cursor: pointer; }
.boardMain { border: 1px solid #9ab; border-top: 0; }
.text13 { line-height: 20px; }
</style>
<script type="text/javascript">
// Presence of the members'' messenger numbers ({Qv_TM_H}); 0 = not online.
var online = new Array(0);
function SendMsg(address) { window.location.href = address; }
function secCard(n) {
  var tabs = document.getElementById(''secTable'').getElementsByTagName(''td'');
  for (var i = 0, k = 1; i < tabs.length; i++) {
    if (tabs[i].className == ''cardSpace'') continue;
    tabs[i].className = (k == n) ? ''cardSelected1'' : ''cardNormal'';
    k++;
  }
}
function secBoard(n) {
  var parts = document.getElementById(''mainTable'').tBodies;
  for (var i = 0; i < parts.length; i++) parts[i].style.display = (i == n) ? '''' : ''none'';
}
</script>
</head>
<body>
{Qv_custom(1)}
<div class="wrap">
<div class="box trail">您的位置：<a href="{Qv_Web_Url}">首页</a> <small>></small> {Qv_L_SORT}{Qv_L_TYPE} <small>></small> {Qv_L_TRADEINFO}</div>
<table width="100%" border=0 cellspacing=0 cellpadding=8>
  <tr>
    <td valign="top">
      <div class="title">{Qv_L_TRADEINFO}</div>
      <table width="100%" border=0 cellspacing=0 cellpadding=4>
        <tr>
          <td width="90" valign="top" align="center"><table class=porductborder width=70 height=70><tr><td align=center>{Qv_TR_PIC}</td></tr></table></td>
          <td valign="top">{Qv_TR_BC}</td>
        </tr>
      </table>
      <div class="box">
        <div class="boxtitle">产品详细说明</div>
        <div style="padding:8px">{Qv_TR_COUNTINFO}</div>
        {Qv_TR_INFOPICTURE}
      </div>
      {Qv_TR_XG}
    </td>
    <td width="300" valign="top">
      <div class="box">
        <div class="boxtitle">供应商信息</div>
        <div style="padding:8px">
          <div style="font-size:14px;font-weight:bold">{Qv_TR_CORNAME}</div>
          <div style="padding:6px 0">联系人：{Qv_TR_LIANXI}</div>
          <div style="padding:6px 0">{Qv_TM_ONLINE}</div>
          {Qv_TR_CORCOUNT}
        </div>
      </div>
      {Qv_custom(6)}
    </td>
  </tr>
</table>
</div>
{Qv_custom(7)}
</body>
</html>
'
WHERE id = 1;

UPDATE Qv_pelk_Temp SET productshow_type2 = '<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>{Qv_L_TITLE} - {Qv_L_TYPE} - {Qv_Title}</title>
<style type="text/css">
{Qv_css1}
{Qv_css2}
{Qv_css3}
{Qv_css4}
.trail { padding: 8px 10px; }
.listhead td { background: #eef3fa; font-weight: bold; color: #1d4f91; height: 26px; }
.text13 { line-height: 20px; }
</style>
<script type="text/javascript">
// Presence of the messenger numbers of the rows shown ({Qv_TM_ONLINE}); 0 = not online.
var online = new Array(0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0);
function SendMsg(address) { window.location.href = address; }
</script>
</head>
<body>
{Qv_custom(1)}
<div class="wrap">
{Qv_custom(3)}
<div class="box trail">您的位置：<a href="{Qv_Web_Url}">首页</a> <small>></small> <a href="/tradeinfo/trade/{Qv_href(1,{Qv_L_LINKSORTID},0,0,0)}">{Qv_L_SORT}</a> <small>></small> {Qv_L_TYPE} <small>></small> {Qv_L_TITLE}</div>
<table width="100%" border=0 cellspacing=0 cellpadding=8>
  <tr>
    <td valign="top">
      <div class="box"><div class="boxtitle">{Qv_L_TITLE}</div>
      <div style="padding-bottom:6px">本类供应信息 {Qv_L_TOTALREC} &nbsp; 本类产品 {Qv_L_TOTALPRO} &nbsp; 本类企业 {Qv_L_TOTALCOR}</div>
      <table width="100%" border=0 cellspacing=0 cellpadding=0 class="listhead">
        <tr>
          <td width="15%" align="center">图片</td>
          <td width="40%">产品名称 / 供应商</td>
          <td width="10%" align="center">{Qv_L_TRUST}</td>
          <td width="15%" align="center">所在地</td>
          <td width="12%" align="center">联系</td>
        </tr>
      </table>
      {Qv_L_BODY}
      </div>
    </td>
    <td width="220" valign="top">
      {Qv_custom(5)}
      {Qv_custom(6)}
    </td>
  </tr>
</table>
</div>
{Qv_custom(2)}
</body>
</html>
'
WHERE id = 1;
