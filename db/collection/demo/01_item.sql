-- Demo collection items; three of them take part in the timed run.
INSERT INTO Item (ItemID, itemname, Timing) VALUES (1, '行业新闻采集', 1);
INSERT INTO Item (ItemID, itemname, Timing) VALUES (2, '展会信息采集', 0);
INSERT INTO Item (ItemID, itemname, Timing) VALUES (3, '供应信息采集', 1);
INSERT INTO Item (ItemID, itemname, Timing) VALUES (4, '求购信息采集', 0);
INSERT INTO Item (ItemID, itemname, Timing) VALUES (5, '产品报价采集', 1);
