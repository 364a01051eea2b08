-- Varnok Ticket Reader: the reader's lease, one row per agency database.
--
-- Only one reader may post into a database at a time, from any machine and of either kind (the
-- automatic and the foreign-transaction reader). The reader that posts holds this row: it takes
-- it in a transaction, renews it with every ticket and, while none comes, once a third of its
-- time has gone (each ticket's transaction checks, by updating it, that the lease is still its
-- own: a reader that lost it writes nothing), and gives it up when it stops. A lease not renewed for lease_seconds (reader.conf,
-- default 120) may be taken by another reader: a machine that died or lost its network does not
-- hold the database for hours. On a Galera cluster the row is what two readers on two nodes
-- conflict on, where a server's named locks would not.
--
-- The agency's database belongs to its accounting program: run this once, as a user that may
-- create tables there, for example
--   mariadb varnokdata < /usr/share/varnok-reader/sql/reader-lease.sql
-- and let the reader's user read and write it:
--   GRANT SELECT, INSERT, UPDATE, DELETE ON varnokdata.varnok_reader_lease TO 'reader'@'%';
-- "varnok-reader check" says when it is missing.
CREATE TABLE IF NOT EXISTS varnok_reader_lease (
  name          VARCHAR(64)  NOT NULL PRIMARY KEY,  -- 'reader': the database's one reader
  holder        VARCHAR(100) NOT NULL,              -- the holding process's own token
  host          VARCHAR(255) NOT NULL,              -- the machine it runs on
  kind          VARCHAR(20)  NOT NULL,              -- automatic or foreign
  node          VARCHAR(255) NOT NULL,              -- the database server it holds it through
  connection_id BIGINT       NOT NULL,              -- its connection there
  db_user       VARCHAR(100) NOT NULL,              -- the database account it holds it as
  taken_at      DATETIME(3)  NOT NULL,
  renewed_at    DATETIME(3)  NOT NULL,
  expires_at    DATETIME(3)  NOT NULL,
  renewals      BIGINT       NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=latin1;
