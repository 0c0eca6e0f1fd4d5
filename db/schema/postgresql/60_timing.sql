-- The timed jobs' schedules and the generation options.
-- YK_timing holds one schedule per timed job: row 1 the collection run, row 2 the generation of
-- the section index pages. Both rows come with the database; the schedule pages only read and
-- update them (by id). Timing_SetDate: 0 every day, 1 every week; Timing_SetWeekday: 1 Sunday
-- to 7 Saturday; Timing_Time: the start time as text ("8:30:00"); Flag: 1 when the form's option
-- box was ticked. A row left NULL never fires.
-- timingsz holds the generation options (row 1), written by the generation schedule page's save
-- and read by nothing in the library.

CREATE TABLE YK_timing (
  id                integer PRIMARY KEY,
  Timing_SetDate    integer,
  Timing_SetWeekday integer,
  Timing_Time       varchar(50),
  Flag              integer
);
INSERT INTO YK_timing (id) VALUES (1);
INSERT INTO YK_timing (id) VALUES (2);

CREATE TABLE timingsz (
  id      integer PRIMARY KEY,
  homesz  integer,
  onesz   text,
  twosz   text,
  threesz text
);
INSERT INTO timingsz (id) VALUES (1);
