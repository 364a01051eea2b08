-- Demo data of a small Libyan travel agency. Written in UTF-8; scripts convert it to the
-- stored code page (Windows-1256) before loading it through a latin1 connection.

INSERT INTO geninfo (genCompID, compname, footer, iataid, logo, amadeusid, compename,
  airfilepath, airfileformat, AirFileSuffix, AirFilelong, trprint,
  at1, at2, at3, at4, et1, et2, et3, et4, af1, af2, af3, af4, ef1, ef2, ef3, ef4,
  AgentPath, isexzero, RFAccFT, RFAccGL)
VALUES (7, 'شركة الواحة للسياحة والسفر', 'طرابلس - شارع عمر المختار', '12345675', 'logo.png',
  'TIPL12345', 'Al Waha Travel & Tourism',
  '_var_lib_varnok_air_', 'AIR', '.AIR', '0000', 1,
  'تذكرة', 'ايصال', 'فاتورة', 'كشف حساب', 'Ticket', 'Receipt', 'Invoice', 'Statement',
  '', '', '', '', '', '', '', '',
  '_var_lib_varnok_agents_', 1, '', '');

INSERT INTO agencies (agencyid, Agency, genaccno, NoComm, Comp_Status) VALUES
  (998899, 'زبائن نقدي', '1201001', 0, 0),
  (778877, 'وكلاء موقوفون', '1201002', 0, 0),
  (100234, 'مكتب النخيل للسفر', '1202034', 0, 0),
  (100235, 'وكالة البحر المتوسط', '1202035', 1, 0),
  (100236, 'Sahara Gate Travel', '1202036', 0, 0),
  (100237, 'مكتب الجبل الأخضر', '1202037', 0, 1);

INSERT INTO vendors (code, name, glaccno, officecomm, agentcomm, domcomm, domAgentcomm) VALUES
  (148, 'Libyan Airlines', '2101148', 7, 5, 5, 3),
  (77,  'Afriqiyah Airways', '2101077', 7, 5, 5, 3),
  (176, 'Emirates', '2101176', 7, 5, 0, 0),
  (235, 'Turkish Airlines', '2101235', 5, 3, 0, 0),
  (57,  'Air France', '2101057', 5, 3, 0, 0);

INSERT INTO spcomm (airlineid, agencyid, agencycomm, agencydomcom) VALUES
  (235, 100236, 4, 0),
  (148, 100234, 6, 4);

INSERT INTO subagent (userid, usersign, rizft, agentpath) VALUES
  ('SG01', 'SG', '100236', '/var/lib/varnok/agents/sahara/');

INSERT INTO operators (usersign, officeid) VALUES ('AH', 1), ('MK', 1), ('FS', 2);
INSERT INTO login (usersign, officeid) VALUES ('AH', 1), ('RB', 3);
