-- A category's approved products with their member ids (and, as in every index here, their keys,
-- the rowid). The product list reads its pages from this index alone: its count, and the keys of
-- a page, stepping over the rows before the page without a visit to each product row (the
-- members' keys are read for the join); a narrower index on (typeid_2, flag) would draw the
-- planner away from it, so there is none.
CREATE INDEX productshow_typeid_2_flag_gsid ON productshow (typeid_2, flag, gsid);
