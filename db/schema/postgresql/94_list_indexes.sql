-- The product list's count of a category reads only this index and the members' keys: the
-- category's approved products with their member ids, without a visit to each product row.
CREATE INDEX productshow_typeid_2_flag_gsid ON productshow (typeid_2, flag, gsid);
