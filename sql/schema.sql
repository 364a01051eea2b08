-- Tables and the stored procedure of the agency database that the reader reads and writes.
-- The accounting application owns the real schema; this one serves tests and the demo.
-- Texts are latin1 columns holding Windows-1256 bytes, as the accounting application reads them.

-- ---------------------------------------------------------------- reference tables

CREATE TABLE geninfo (
  genCompID     INT NOT NULL PRIMARY KEY,
  compname      VARCHAR(100), footer VARCHAR(255), iataid VARCHAR(20), logo VARCHAR(100),
  amadeusid     VARCHAR(20), compename VARCHAR(100),
  airfilepath   VARCHAR(255), airfileformat VARCHAR(50), AirFileSuffix VARCHAR(20),
  AirFilelong   VARCHAR(10), trprint INT,
  at1 VARCHAR(100), at2 VARCHAR(100), at3 VARCHAR(100), at4 VARCHAR(100),
  et1 VARCHAR(100), et2 VARCHAR(100), et3 VARCHAR(100), et4 VARCHAR(100),
  af1 VARCHAR(100), af2 VARCHAR(100), af3 VARCHAR(100), af4 VARCHAR(100),
  ef1 VARCHAR(100), ef2 VARCHAR(100), ef3 VARCHAR(100), ef4 VARCHAR(100),
  AgentPath     VARCHAR(255), isexzero INT, RFAccFT VARCHAR(20), RFAccGL VARCHAR(20)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE agencies (
  agencyid    INT NOT NULL PRIMARY KEY,
  Agency      VARCHAR(100),
  genaccno    VARCHAR(20),
  NoComm      TINYINT(1) NOT NULL DEFAULT 0,
  Comp_Status TINYINT(1) NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE vendors (
  code         INT NOT NULL PRIMARY KEY,
  name         VARCHAR(100),
  glaccno      VARCHAR(20),
  officecomm   DOUBLE NOT NULL DEFAULT 0,
  agentcomm    DOUBLE NOT NULL DEFAULT 0,
  domcomm      DOUBLE NOT NULL DEFAULT 0,
  domAgentcomm DOUBLE NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE spcomm (
  id           INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  airlineid    INT NOT NULL,
  agencyid     INT NOT NULL,
  agencycomm   DOUBLE NOT NULL DEFAULT 0,
  agencydomcom DOUBLE NOT NULL DEFAULT 0,
  KEY spcomm_airline_agency (airlineid, agencyid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE subagent (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  userid    VARCHAR(20),
  usersign  VARCHAR(10),
  rizft     VARCHAR(20),
  agentpath VARCHAR(255),
  KEY subagent_usersign (usersign)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE operators (
  id       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  usersign VARCHAR(10),
  officeid INT,
  KEY operators_usersign (usersign)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE login (
  id       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  usersign VARCHAR(10),
  officeid INT,
  KEY login_usersign (usersign)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE tkthistory (
  id            INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tktno         VARCHAR(20),
  airlineid     INT,
  Agentid       VARCHAR(20),
  tktype        VARCHAR(20),
  frx  VARCHAR(10),
  tox1 VARCHAR(10), tox2 VARCHAR(10), tox3 VARCHAR(10), tox4 VARCHAR(10), tox5 VARCHAR(10),
  tox6 VARCHAR(10), tox7 VARCHAR(10), tox8 VARCHAR(10), tox9 VARCHAR(10), tox10 VARCHAR(10),
  tox11 VARCHAR(10),
  clientglaccno VARCHAR(20),
  KEY tkthistory_ticket (tktno, airlineid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- ---------------------------------------------------------------- reader bookkeeping

CREATE TABLE airfileseqsn (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  xdate     DATE,
  airfileid INT NOT NULL,
  KEY airfileseqsn_file (airfileid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE airfileseqforetrans (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  airfileid INT NOT NULL,
  KEY airfileseqforetrans_file (airfileid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE airfilestkt (
  id     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  crrid  VARCHAR(10),
  tktno  VARCHAR(20),
  fileno VARCHAR(20),
  status VARCHAR(5),
  xdate  VARCHAR(20),
  KEY airfilestkt_ticket (tktno, crrid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE trace (
  id    INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  xdate DATE,
  xtime TIME
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE traceop (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  OpID      VARCHAR(20),
  XDate     DATE,
  XTime     TIME,
  Operation VARCHAR(45),
  Details   VARCHAR(45),
  PC        VARCHAR(45),
  more1     VARCHAR(25),
  more2     VARCHAR(25),
  GenCompID VARCHAR(11),
  usn       INT,
  seqsn     INT
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- ---------------------------------------------------------------- the books

CREATE TABLE foreigntrans (
  sn             INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tr             INT,
  xdate          DATE,
  vendglaccno    INT,
  clientglaccno  INT,
  srvscode       VARCHAR(5),
  docno          VARCHAR(20),
  status         VARCHAR(5),
  paxage         VARCHAR(5),
  Paxname        VARCHAR(150),
  xfrom          DATE,
  xto            DATE,
  remarks        VARCHAR(255),
  xcurr          VARCHAR(5),
  xrate          DOUBLE,
  fcrvendprice   DOUBLE,
  fcvendctype    INT,
  fcvendcvalue   DOUBLE,
  fcvendcamount  DOUBLE,
  fccompctype    INT,
  fccompcvalue   DOUBLE,
  fccompcamount  DOUBLE,
  fcagentdtype   INT,
  fcagentdvalue  DOUBLE,
  fcagentdamount DOUBLE,
  lccompcamount  DOUBLE,
  lcagentdamount DOUBLE,
  clientdue      DOUBLE,
  description    VARCHAR(255),
  usersign       VARCHAR(10),
  refno          VARCHAR(20),
  vendtax        DOUBLE,
  vdiscount      DOUBLE,
  vdiscountype   INT,
  vdisvalue      DOUBLE,
  carrier        VARCHAR(5),
  isair          INT,
  salecurr       VARCHAR(5),
  saleaddamount  DOUBLE,
  officeid       INT,
  fmcomm         DOUBLE,
  seqsn          INT,
  exchangetkt    VARCHAR(20),
  KEY foreigntrans_doc (docno, carrier),
  KEY foreigntrans_seqsn (seqsn)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE foretax (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  usn       INT,
  airlineid VARCHAR(5),
  docno     VARCHAR(20),
  Status    VARCHAR(5),
  wv DOUBLE, yr DOUBLE, yq DOUBLE, libya DOUBLE, xt DOUBLE, cp DOUBLE, penalty DOUBLE, fare DOUBLE,
  seqsn     INT,
  KEY foretax_usn (usn),
  KEY foretax_doc (docno, airlineid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE foredetails (
  id        INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  usn       INT,
  airlineid VARCHAR(5),
  docno     VARCHAR(20),
  Status    VARCHAR(5),
  r1 VARCHAR(10), r2 VARCHAR(10), r3 VARCHAR(10), r4 VARCHAR(10), r5 VARCHAR(10), r6 VARCHAR(10),
  r7 VARCHAR(10), r8 VARCHAR(10), r9 VARCHAR(10), r10 VARCHAR(10), r11 VARCHAR(10), r12 VARCHAR(10),
  tktype    INT,
  tktclass  VARCHAR(5),
  flightno  VARCHAR(10),
  papertkt  INT,
  seqsn     INT,
  KEY foredetails_usn (usn),
  KEY foredetails_doc (docno, airlineid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE vendorstatment (
  id          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vendorid    INT,
  Agentid     INT,
  airlineid   INT,
  srvstype    INT,
  XDate       DATE,
  Docno       VARCHAR(20),
  invoiceno   INT,
  status      VARCHAR(5),
  Debit       DOUBLE,
  Credit      DOUBLE,
  Balance     DOUBLE,
  Description VARCHAR(255),
  xcurr       VARCHAR(5),
  xrate       DOUBLE,
  amount      DOUBLE,
  usn         INT,
  officeid    INT,
  seqsn       INT,
  KEY vendorstatment_doc (Docno, airlineid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE agentmove (
  id             INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  agentid        INT,
  GenAccno       VARCHAR(20),
  XDate          DATE,
  Docno          VARCHAR(20),
  Orderno        VARCHAR(20),
  PrcComm        DOUBLE,
  MonyComm       DOUBLE,
  Debit          DOUBLE,
  Credit         DOUBLE,
  Balance        DOUBLE,
  Remarks        VARCHAR(255),
  OpID           INT,
  GenCompID      INT,
  GenOfficeID    INT,
  Status         VARCHAR(5),
  paxage         VARCHAR(5),
  exchangetkt    VARCHAR(20),
  fare           DOUBLE,
  grandtot       DOUBLE,
  paxname        VARCHAR(150),
  routex         VARCHAR(255),
  airlineid      VARCHAR(5),
  tr             VARCHAR(20),
  usn            INT,
  seqsn          INT,
  exchangeamount DOUBLE,
  extracomm      DOUBLE,
  RFstatus       INT,
  penalty        DOUBLE,
  Srvcode        INT,
  oldagentid     VARCHAR(20),
  xcurr          VARCHAR(5),
  KEY agentmove_doc (Docno, airlineid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE cashier (
  id            INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  receiptno     VARCHAR(20),
  xdate         DATE,
  xtime         TIME,
  custid        INT,
  servcode      INT,
  airlineid     INT,
  docno         VARCHAR(20),
  paxname       VARCHAR(150),
  total         DOUBLE,
  grandtot      DOUBLE,
  officecomm    DOUBLE,
  paidcomm      DOUBLE,
  dueamount     DOUBLE,
  opid          VARCHAR(10),
  cashierid     VARCHAR(10),
  Gencompid     INT,
  genofficeid   INT,
  genaccno      VARCHAR(20),
  status        INT,
  agentname     VARCHAR(150),
  extstatus     VARCHAR(10),
  description   VARCHAR(255),
  invstatus     TINYINT(1),
  tr            INT,
  docstatus     VARCHAR(5),
  usn           INT,
  vendorglaccno VARCHAR(20),
  seqsn         INT,
  KEY cashier_doc (docno, airlineid)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE trlist (
  id       INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  xdate    DATE,
  trno     INT,
  servtype VARCHAR(50),
  usersign VARCHAR(10),
  vendor   VARCHAR(100),
  customer VARCHAR(150),
  servcode VARCHAR(10),
  seqsn    INT
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE trsn (
  trsn INT NOT NULL,
  KEY trsn_number (trsn)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE tktdetails (
  id         INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  airlineid  VARCHAR(5),  tktno VARCHAR(20), tktstatus VARCHAR(5),
  fairport   VARCHAR(10), transient VARCHAR(10), toairport VARCHAR(10),
  fcity      VARCHAR(50), tocity VARCHAR(50), carrier VARCHAR(10), flightno VARCHAR(10),
  fclass     VARCHAR(5),  depdate VARCHAR(20), deptime VARCHAR(10), arrivedate VARCHAR(20),
  arrivetime VARCHAR(10), bstatus VARCHAR(10), bstatus2 VARCHAR(10), desc0 VARCHAR(100),
  airplane   VARCHAR(20), bagweight VARCHAR(20), desc1 VARCHAR(100), bagcount VARCHAR(20),
  Ticketype  VARCHAR(20), desc2 VARCHAR(100), desc3 VARCHAR(100), milage VARCHAR(20),
  milefrom   VARCHAR(20), mileto VARCHAR(20)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE persondetails (
  id          INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  xdate       DATE,
  airlineid   VARCHAR(5), tktno VARCHAR(20), tktstatus VARCHAR(5),
  paxname     VARCHAR(150), passportno VARCHAR(30), fulladdress VARCHAR(255),
  email1 VARCHAR(100), email2 VARCHAR(100), email3 VARCHAR(100), email4 VARCHAR(100),
  tel1 VARCHAR(30), mobile VARCHAR(30), routex VARCHAR(255), opsign VARCHAR(10)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

-- ---------------------------------------------------------------- posting serial numbers

-- One counter per kind; the procedure hands out the next value of a kind and returns it
-- as the single column "@Pusn". It leaves LAST_INSERT_ID() alone, because posting reads
-- that right after its own insert into foreigntrans.
CREATE TABLE genusn (
  kind    INT NOT NULL PRIMARY KEY,
  lastusn BIGINT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

DELIMITER //
CREATE PROCEDURE spGetGenUSN(IN pkind INT, OUT pusn BIGINT)
BEGIN
  INSERT INTO genusn (kind, lastusn) VALUES (pkind, 1)
    ON DUPLICATE KEY UPDATE lastusn = lastusn + 1;
  SELECT lastusn INTO pusn FROM genusn WHERE kind = pkind;
  SELECT pusn AS `@Pusn`;
END //
DELIMITER ;
