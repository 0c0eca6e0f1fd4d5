-- A category's approved products with their member ids. The product list's count reads only this
-- index and the members' keys, and its window steps over the rows before a page the same way,
-- without a visit to each product row; a narrower index on (typeid_2, flag) would draw the planner
-- away from it, so there is none.
CREATE INDEX productshow_typeid_2_flag_gsid ON productshow (typeid_2, flag, gsid);
