-- Demo advertisements: a picture banner in a fixed slot and a movable text dialog.

INSERT INTO Qv_ad (id, ADID, Name, ADType, ADSrc, ADWidth, ADHeight, ADLink, ADAlt, ADStopViews, ADStopHits, ADStopDate, ADNote, ADViews, ADHits) VALUES
  (1, 1, '首页通栏一', 1, '/UploadFile/aduppic/banner_home.gif', 760, 90, 'http://www.example.com/', '欢迎访问', 0, 0, '2030-12-31 00:00:00', '首页顶部通栏', 0, 0);
INSERT INTO Qv_ad (id, ADID, Name, ADType, ADSrc, ADWidth, ADHeight, ADLink, ADAlt, ADStopViews, ADStopHits, ADStopDate, ADNote, ADViews, ADHits) VALUES
  (2, 2, '客服提示框', 7, '<b>诚招代理</b>：欢迎来电洽谈，客服热线 0571-88888888', 200, 120, 'http://www.example.com/about/', '联系我们', 0, 0, '2030-12-31 00:00:00', '右下角文字对话框', 0, 0);
