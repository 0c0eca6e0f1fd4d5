-- The display order of the top-level categories: the category-order page lists them by it,
-- reads its highest value and finds the categories before or after one, and the moves renumber
-- the categories they pass by it.
CREATE INDEX Qv_Class_1_sortorder ON Qv_Class_1 (sortorder);
