-- Demo trade categories: three top-level categories, each with two second-level and some
-- third-level categories. The member forms of the demo site offer these ids.

INSERT INTO Qv_Class_1 (sortid, "sort", sortorder) VALUES (1, '机械设备', 1);
INSERT INTO Qv_Class_1 (sortid, "sort", sortorder) VALUES (2, '电子电工', 2);
INSERT INTO Qv_Class_1 (sortid, "sort", sortorder) VALUES (3, '纺织服装', 3);

INSERT INTO Qv_Class_2 (typeid, sortid, typename) VALUES (11, 1, '工程机械');
INSERT INTO Qv_Class_2 (typeid, sortid, typename) VALUES (12, 1, '农业机械');
INSERT INTO Qv_Class_2 (typeid, sortid, typename) VALUES (21, 2, '电子元器件');
INSERT INTO Qv_Class_2 (typeid, sortid, typename) VALUES (22, 2, '电工电气');
INSERT INTO Qv_Class_2 (typeid, sortid, typename) VALUES (31, 3, '服装');
INSERT INTO Qv_Class_2 (typeid, sortid, typename) VALUES (32, 3, '纺织面料');

INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (111, 11, 1, '挖掘机');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (112, 11, 1, '起重机');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (121, 12, 1, '拖拉机');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (211, 21, 2, '集成电路');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (212, 21, 2, '电容器');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (221, 22, 2, '开关插座');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (311, 31, 3, '男装');
INSERT INTO Qv_Class_3 (typeid_2, typeid, sortid, typename_2) VALUES (321, 32, 3, '棉布');
