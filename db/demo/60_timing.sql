-- Demo schedules: the collection run every day at half past eight with the area collection
-- ticked, the index generation every Monday at half past eleven at night; the generation options
-- as the generation page's own form saves them.
UPDATE YK_timing SET Timing_SetDate = 0, Timing_SetWeekday = 1, Timing_Time = '8:30:00', Flag = 1 WHERE id = 1;
UPDATE YK_timing SET Timing_SetDate = 1, Timing_SetWeekday = 2, Timing_Time = '23:30:00', Flag = 0 WHERE id = 2;
UPDATE timingsz SET homesz = 0, onesz = '0', twosz = '0', threesz = '0' WHERE id = 1;
