-- Help articles with and without a static copy, for the console's counts.
INSERT INTO help (id, sortid, typeid, html_pass) VALUES (1, 1, 1, 1);
INSERT INTO help (id, sortid, typeid, html_pass) VALUES (2, 1, 1, 0);
