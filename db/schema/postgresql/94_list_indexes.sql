-- A category's approved products with their member ids and their keys. The product list reads
-- its pages from this index alone: its count, and the keys of a page, stepping over the rows
-- before the page without a visit to each product row (the members' keys are read for the
-- join). Within one category the entries stand in the order of the rows in the table, the order
-- in which a scan of the table or of productshow_typeid_2 gives them; the member id is therefore
-- an included column and not a key column, which would order a category's products by member.
CREATE INDEX productshow_typeid_2_flag_keys ON productshow (typeid_2, flag) INCLUDE (gsid, id);
