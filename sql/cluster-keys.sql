-- Varnok Ticket Reader: what a Galera cluster needs of the tables the reader writes.
--
-- Galera replicates a row by its primary key: a table without one is replicated slowly and, worse,
-- two nodes writing the same rows of it are never found to conflict. Each table the reader writes
-- that has no primary key gets one here, a column of its own at the end (varnok_row_id); a table
-- that has one is left as it is, so the file may be run again. Tables of another engine than
-- InnoDB are not replicated by Galera at all: they are converted.
--
-- Nothing of the reader or of its rules depends on these ids: on a cluster they step by the
-- number of nodes (auto_increment_increment), not by one. An accounting program that inserts
-- into these tables without naming its columns ("INSERT INTO trsn VALUES (42)") must name them
-- first: the new column would make its values one short.
--
-- Run it once, as a user that may alter the tables, on any one node (the change reaches all):
--   mariadb varnokdata < /usr/share/varnok-reader/sql/cluster-keys.sql
-- "varnok-reader check" lists the tables that still lack a key.
DELIMITER //
BEGIN NOT ATOMIC
  FOR t IN (SELECT x.TABLE_NAME AS name, x.ENGINE AS engine
              FROM information_schema.TABLES x
             WHERE x.TABLE_SCHEMA = DATABASE() AND x.TABLE_TYPE = 'BASE TABLE'
               AND x.TABLE_NAME IN ('agentmove', 'airfileseqforetrans', 'airfileseqsn', 'airfilestkt', 'cashier',
                                    'foredetails', 'foreigntrans', 'foretax', 'genusn', 'persondetails',
                                    'tktdetails', 'trace', 'traceop', 'trlist', 'trsn', 'vendorstatment',
                                    'varnok_reader_lease', 'varnok_import'))
  DO
    IF t.engine <> 'InnoDB' THEN
      EXECUTE IMMEDIATE CONCAT('ALTER TABLE `', t.name, '` ENGINE=InnoDB');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM information_schema.TABLE_CONSTRAINTS c
                    WHERE c.TABLE_SCHEMA = DATABASE() AND c.TABLE_NAME = t.name
                      AND c.CONSTRAINT_TYPE = 'PRIMARY KEY') THEN
      EXECUTE IMMEDIATE CONCAT('ALTER TABLE `', t.name,
                               '` ADD COLUMN varnok_row_id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY');
    END IF;
  END FOR;
END //
DELIMITER ;
