// Reference rows of a small agency for posting and reading tests: agencies, airlines,
// special rates and operators, with every table the readers write emptied.
#pragma once

namespace varnok::testsupport {

// Emptying every written table first makes each load start from the same rows. Run through
// TestDatabase::sql, the Arabic names become Windows-1256 bytes. Vendor 148 has domestic rates 5
// and 2, while 235 has none. spcomm gives agency 100236 its own rates on 235 (12 and 4). 'AH' is
// in both operators and login, with different office ids.
inline constexpr const char* kReferenceRows = R"SQL(
DELETE FROM agencies; DELETE FROM vendors; DELETE FROM spcomm; DELETE FROM subagent;
DELETE FROM operators; DELETE FROM login; DELETE FROM tkthistory;
DELETE FROM foreigntrans; DELETE FROM foretax; DELETE FROM foredetails; DELETE FROM vendorstatment;
DELETE FROM agentmove; DELETE FROM cashier; DELETE FROM trlist; DELETE FROM trsn; DELETE FROM traceop;
DELETE FROM genusn; DELETE FROM airfilestkt; DELETE FROM airfileseqsn; DELETE FROM varnok_import;
INSERT INTO agencies (agencyid, Agency, genaccno, NoComm, Comp_Status) VALUES
  (998899, 'زبائن نقدي', '1201001', 0, 0),
  (778877, 'وكلاء موقوفون', '1201002', 0, 0),
  (100234, 'مكتب النخيل للسفر', '1202034', 0, 0),
  (100235, 'وكالة البحر المتوسط', '1202035', 1, 0),
  (100236, 'Sahara Gate Travel', '1202036', 0, 0),
  (100237, 'مكتب الجبل الأخضر', '1202037', 0, 1),
  (5001, 'Refund Desk', '13100', 0, 0);
INSERT INTO vendors (code, name, glaccno, officecomm, agentcomm, domcomm, domAgentcomm) VALUES
  (235, 'Turkish Airlines', '2101235', 9, 5, 0, 0),
  (148, 'Libyan Airlines', '2101148', 7, 5, 5, 2),
  (77, 'Afriqiyah Airways', '2101077', 7, 5, 5, 3),
  (176, 'Emirates', '2101176', 7, 5, 0, 0);
INSERT INTO spcomm (airlineid, agencyid, agencycomm, agencydomcom) VALUES (235, 100236, 12, 4);
INSERT INTO operators (usersign, officeid) VALUES ('AH', 1), ('MK', 1);
INSERT INTO login (usersign, officeid) VALUES ('AH', 9), ('RB', 3);
)SQL";

}  // namespace varnok::testsupport
