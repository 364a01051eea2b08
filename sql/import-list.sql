-- Varnok Ticket Reader: the import list, one row for every AIR file a reader read.
--
-- What was read, kept with the books: the file (reader, number, name, the machine that read it,
-- when), what kind of record it was, the tickets it listed and those posted (their document
-- numbers and passengers), their total, the outcome (posted, flagged, not a ticketing event, or
-- waiting while the file is being read), for a flag its reason in full with the line, columns and
-- field, and the record's own bytes, so that it can be looked at after the AIR folder was
-- cleaned, from any machine. A file's row is written in the same transaction as its tickets'
-- rows: it never says "posted" for a ticket that is not in the books. A read cut off (a kill, an
-- outage) goes on in the same row; a file number read again later (after 9999 wrapped to 0000,
-- or a manual read) gets a row of its own.
--
-- Run it once, as a user that may create tables in the agency's database, for example
--   mariadb varnokdata < /usr/share/varnok-reader/sql/import-list.sql
-- and let the reader's user read and write it:
--   GRANT SELECT, INSERT, UPDATE ON varnokdata.varnok_import TO 'reader'@'%';
-- "varnok-reader check" says when it is missing.
CREATE TABLE IF NOT EXISTS varnok_import (
  id             BIGINT        NOT NULL AUTO_INCREMENT PRIMARY KEY,
  reader         VARCHAR(20)   NOT NULL,              -- automatic, foreign or manual
  file_number    INT           NOT NULL,
  file_name      VARCHAR(255)  NOT NULL,
  host           VARCHAR(255)  NOT NULL,              -- the machine that read it
  first_read     DATETIME(3)   NOT NULL,
  last_read      DATETIME(3)   NOT NULL,
  record_kind    VARCHAR(20)   NOT NULL DEFAULT '',   -- sale, refund, void, ...
  tickets_listed INT           NOT NULL DEFAULT 0,
  tickets_posted INT           NOT NULL DEFAULT 0,
  documents      TEXT          NOT NULL,              -- a line per ticket posted: "235-1234567890 NAME/PAX MR"
  total          DECIMAL(18,3) NOT NULL DEFAULT 0,    -- of the tickets posted
  outcome        VARCHAR(30)   NOT NULL DEFAULT 'waiting',
  reason         TEXT          NULL,                  -- a flag's or a failure's, in full
  flag_line      INT           NULL,
  flag_columns   VARCHAR(20)   NULL,
  flag_field     VARCHAR(64)   NULL,
  record         LONGBLOB      NULL,                  -- the file's bytes as read
  still_open     TINYINT       NOT NULL DEFAULT 1,    -- being read: a read cut off goes on here
  KEY by_file (reader, file_number),
  KEY by_day (first_read)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
