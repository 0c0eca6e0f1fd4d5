-- The collection items. The schedule page lists them all and its poller reads the timed ones
-- ("where Timing=1"), which the index on Timing serves in ItemID order.
CREATE TABLE Item (
  ItemID   INTEGER PRIMARY KEY AUTOINCREMENT,
  itemname VARCHAR(100) NOT NULL DEFAULT '',
  Timing   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX Item_Timing ON Item (Timing, ItemID);
