-- Help articles with and without a static copy, for the console's counts.
UPDATE help SET html_pass = 1 WHERE id = 1;
